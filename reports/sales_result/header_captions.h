#pragma once

// The four things every layout's header handlers do with the form's
// choices: the company logo, the head-office caption, the currency captions
// and the sale-type check boxes.

namespace reportengine {
class CheckBox;
class Image;
class Label;
} // namespace reportengine

namespace ardel::sales_result {

struct FormState;

// Loads the current company's logo into image, once in the image's life:
// only while it is visible and its tag is 0; the tag then stays 1, also when
// there is no logo or it does not load (the report prints without it).
void loadLogo(reportengine::Image &image);

// "<head office code> - <name>" when a head office is chosen, else the name
// text alone ("<Todos>").
void setHeadOfficeCaption(reportengine::Label &label, const FormState &s);

// "Moeda:" and "<symbol> - <name>" when filtering by a currency;
// "Moeda Convertida:" and the symbol, name, date and rate when converting.
// With the day's quotation the rate shown is the one of the chosen date,
// the rate the figures were converted at, read exactly; the rate prints with
// two decimals in the conventions of the run's language. Looks the symbol
// (and that rate) up on Data_Base; database errors propagate.
void setCurrencyCaptions(reportengine::Label &caption, reportengine::Label &text, const FormState &s);

// Marks "Vendas" and "Transferência" after the sale types chosen; an
// unknown choice leaves both as they are.
void markSaleTypes(reportengine::CheckBox &vendas, reportengine::CheckBox &transferencia, const FormState &s);

} // namespace ardel::sales_result
