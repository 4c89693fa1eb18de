/*
 * Fills the header parts that the layouts share from the form's state: logo, head office, currency
 * and sale types. The functions keep no state of their own, and only the logo remembers, in the
 * image's tag, that it was handled. The currency captions query the database for the symbol and,
 * when converting at a date, for the rate.
 */
#include "reports/sales_result/header_captions.h"

#include "printing/engine/displayformat.h"
#include "printing/engine/report.h"
#include "printing/query_pipeline.h"
#include "reports/sales_result/form_state.h"
#include "session/db/query.h"
#include "session/lang_dispatcher.h"
#include "session/routines.h"

namespace ardel::sales_result {

namespace {

QString currencySymbol(double code)
{
    return BuscaCampo(QStringLiteral("ARDEL_FIN.INDICE"), QStringLiteral("CIFRA"),
                      QStringLiteral("CODIGO_INDICE"), QString(), Variant(code))
        .toString();
}

// The quotation of a currency on a day, as the statements convert with it;
// 0 when it has none.
reportengine::Decimal quotationOn(double code, const QDate &day)
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT ardel_fin.valor_indice(:codigo, :dia) AS valor /*PRG # 8906*/"));
    q.paramByName(QStringLiteral("codigo")).setFloat(code);
    // Bound as the start of the day, so no time of day reaches the lookup.
    q.paramByName(QStringLiteral("dia")).setDateTime(day.startOfDay());
    q.open();
    // Read before the close, while the row is still there.
    const reportengine::Decimal v = decimalOf(q, QStringLiteral("valor"));
    q.close();
    return v;
}

} // namespace

void loadLogo(reportengine::Image &image)
{
    // An invisible image keeps tag 0, so a later call can still load the logo once it is shown.
    if (!image.visible || image.tag != 0)
        return;
    // Set before loading, so a logo that fails to load is not tried again for each header.
    image.tag = 1;
    // Never raises; a missing or unreadable picture leaves the image empty.
    image.image = LogotipoDaEmpresa();
}

void setHeadOfficeCaption(reportengine::Label &label, const FormState &s)
{
    // The number decides, but the text as displayed is printed.
    if (s.edtMatriz != 0)
        label.caption = s.edtMatrizText + QStringLiteral(" - ") + s.txtMatriz;
    else
        label.caption = s.txtMatriz;
}

void setCurrencyCaptions(reportengine::Label &caption, reportengine::Label &text, const FormState &s)
{
    if (s.rgMoeda != 0) {
        caption.caption = QStringLiteral("Moeda Convertida:");
        QString t = currencySymbol(s.edtConverterPara) + QStringLiteral(" - ") + s.txtConverterPara;
        const reportengine::NumberSeparators sep =
            reportengine::NumberSeparators::of(LangDispatcher::locale(s.language));
        // With a typed rate the date is left blank. With a dated one, an invalid date skips the
        // lookup and the rate prints as zero.
        if (s.rgConverterPara != 0) {
            // The value as typed into the form: a double of the edit.
            t += QStringLiteral("      Data:           ");
            t += QStringLiteral("      Valor Cotação: ") +
                 reportengine::formatFloat(QStringLiteral("0.00"),
                                           reportengine::Decimal::fromDouble(s.edtValorCotacao), sep);
        } else {
            // The edit holds today's quotation; the figures were converted
            // at the chosen date's.
            const reportengine::Decimal rate = s.edtDataCotacao.isValid()
                                                   ? quotationOn(s.edtConverterPara, s.edtDataCotacao)
                                                   : reportengine::Decimal();
            t += QStringLiteral("      Data: ") + s.edtDataCotacaoText;
            t += QStringLiteral("      Valor Cotação: ") + reportengine::formatFloat(QStringLiteral("0.00"), rate, sep);
        }
        text.caption = t;
    } else {
        caption.caption = QStringLiteral("Moeda:");
        text.caption = currencySymbol(s.edtFiltrarMoeda) + QStringLiteral(" - ") + s.txtFiltrarMoeda;
    }
}

void markSaleTypes(reportengine::CheckBox &vendas, reportengine::CheckBox &transferencia, const FormState &s)
{
    // Each known choice sets both boxes, so a mark left from an earlier run cannot remain.
    switch (s.rdjVendas) {
    case 0:
        vendas.checked = true;
        transferencia.checked = false;
        break;
    case 1:
        vendas.checked = false;
        transferencia.checked = true;
        break;
    case 2:
        vendas.checked = true;
        transferencia.checked = true;
        break;
    default:
        break;
    }
}

} // namespace ardel::sales_result
