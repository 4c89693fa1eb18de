#pragma once

// What the report form and the seven layouts agree on: the layouts' names,
// the components the run writes into every layout before printing, the
// services the band handlers may call while printing, and the one seam
// through which a run hands its chosen layout to preview or print.

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel::sales_result {

struct FormState;

// A run's request beside the panel: what it opens and how it reads.
struct Opening
{
    enum Scope {
        // What the chosen layout prints from and the run is to open, as the form.
        Print,
        // Only the chosen layout's own statement: all a file export writes.
        MainOnly,
    };
    Scope scope = Print;
    // Rows per block when statements stream forward-only; 0 reads them
    // whole. What streams is the variant's own statement and, for a file,
    // its returns-only stand-in's: a file walks its rows once, while the
    // layouts' handlers move about in the returns they print.
    int blockRows = 0;

    // Whether the statement of the variant's own layout, or of its
    // returns-only stand-in, reads forward-only.
    bool streams(bool returnsOnly = false) const
    {
        return blockRows > 0 && (!returnsOnly || scope == MainOnly);
    }
};

// What the user is told when a run has nothing to print.
inline const QString NoDataText = QStringLiteral("Não há dados para a Impressão do Relatório!");

// The seven layouts, one per variant and its returns-only stand-in.
inline constexpr char PPR_ResultadoVenda[] = "PPR_ResultadoVenda";
inline constexpr char PPR_ResultadoVendaSintetico[] = "PPR_ResultadoVendaSintetico";
inline constexpr char PPR_ResultadoVendaSinteticoCliente[] = "PPR_ResultadoVendaSinteticoCliente";
inline constexpr char PPR_ResultadoVendaResumo[] = "PPR_ResultadoVendaResumo";
inline constexpr char ppReportDevAnalitico[] = "ppReportDevAnalitico";
inline constexpr char ppReportDevSintetico[] = "ppReportDevSintetico";
inline constexpr char ppReportDevSinteticoCliente[] = "ppReportDevSinteticoCliente";
QStringList layoutNames(); // in the order above

// The statement a layout prints its rows from (its main pipeline's query),
// and the variant (rdgTipoRel) whose run chooses the layout: the variant's
// own when it has sales, else its returns-only stand-in.
struct LayoutStatement
{
    const char *layout;
    int variant;
    bool returnsOnly;
    const char *query;
};
extern const std::array<LayoutStatement, 7> layoutStatements;
// The statement of a layout; empty for an unknown layout.
QString layoutQuery(const QString &layout);
// The variant's own layout, or its returns-only stand-in; empty when there
// is none (the summary-only variant has no stand-in) or for an unknown
// variant.
QString variantLayout(int variant, bool returnsOnly = false);

// A label the run captions, and the layout that holds it.
struct NamedComponent
{
    const char *layout;
    const char *component;
};

// Companies, product lines and price tables heading texts: one label in
// each of the seven layouts.
extern const std::array<NamedComponent, 7> empresaLabels;
extern const std::array<NamedComponent, 7> linhaLabels;
extern const std::array<NamedComponent, 7> tabelaPrecoLabels;

// The currency or price-table column: where the column appears (the three
// sales layouts, their three returns sub-reports and the three returns-only
// layouts), its upper heading "Tabela", its lower heading and its field.
// The billing-summary tables by product line are not among them: they
// always show the currency.
struct PriceColumn
{
    const char *layout;
    const char *part;       // sub-report name, or empty for the layout's own grid
    const char *tabelaLabel;
    const char *captionLabel;
    const char *field;
};
extern const std::array<PriceColumn, 9> priceColumns;

// Gives the layouts by name: nullptr for a name the set does not hold.
class LayoutSet
{
public:
    virtual ~LayoutSet() = default;
    virtual reportengine::Report *report(const QString &name) = 0;
};

// Writes the three heading texts into every layout. Throws std::logic_error
// naming the layout or component the set lacks.
void applyHeaderTexts(LayoutSet &layouts, const QString &empresas, const QString &linhas,
                      const QString &tabelas);
// Switches the currency or price-table column of every layout. Throws
// std::logic_error as above.
void applyPriceColumn(LayoutSet &layouts, bool exibeTabelaPreco);

// What band handlers may use while a layout prints. The form owns the
// queries; a run leaves them open, bound, until the next run.
class RunContext
{
public:
    virtual ~RunContext() = default;
    // The form's state as the run saw it (its run values included).
    virtual const FormState &state() const = 0;
    // How the run was asked to open and read its statements.
    virtual Opening opening() const = 0;
    // One of the report's queries by component name ("Q_Relatorio",
    // "Q_Devolucoes", "Q_Total", ...); throws std::invalid_argument for
    // another name.
    virtual db::Query &query(const QString &name) = 0;
    // Closes q, binds the run's full parameter set for the period and opens it.
    virtual db::Query &AbrirConsulta(db::Query &q, const QDate &dataInicial, const QDate &dataFinal) = 0;
};

// A row of the analytic statement that stands for a billing day with only
// returns or bonuses ("Não há vendas nesta data"): it has no operation
// category (nor agent). Such a row is no sale.
bool isPlaceholderRow(const db::Query &relatorio);

// Opens the variant's queries (state().rdgTipoRel) through ctx for the
// state's period, as ctx.opening() asks, and names the layout to print:
// the variant's own, or its returns-only stand-in when it has no sales but
// has returns (the analytic statement's placeholder rows of days with only
// returns are no sales). Empty when there is nothing to print. Sets how
// the two statements read on every run, and clears the returns' filter
// before an analytic run. A streamed analytic run leaves Q_Devolucoes
// closed when there are sales: the date footer then reads each day's
// returns by itself, so that a long period never holds all of them. Throws
// std::invalid_argument for an unknown variant; database errors propagate.
QString openVariantQueries(RunContext &ctx);

// Where a run sends its chosen layout. The form's own output previews or
// prints; tests record the choice.
class ReportOutput
{
public:
    virtual ~ReportOutput() = default;
    virtual void preview(const QString &layout) = 0;
    virtual void print(const QString &layout) = 0;
};

} // namespace ardel::sales_result
