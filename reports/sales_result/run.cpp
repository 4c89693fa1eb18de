/*
 * Carries out one report run: copies the form's state, checks it, resolves the listed companies,
 * product lines and price tables into codes and header texts, opens the variant's queries and
 * hands the resulting layout to the printer or the preview. The steps share m_state and the query
 * set's IN clauses, so the lists must be complete before the variant's queries open. A check that
 * fails shows its dialog and throws Refusal, which execute catches, so no later step runs.
 */
#include "reports/sales_result/run.h"

#include "reports/sales_result/panel_checks.h"
#include "reports/sales_result/query_catalog.h"
#include "session/datamodule.h"
#include "session/db/query.h"
#include "session/db/sqlparams.h"
#include "session/routines.h"

#include <functional>
#include <stdexcept>

namespace ardel::sales_result {

namespace {

using Kind = Dialog::Kind;

// A check refused the panel: ends the run, past the remaining steps.
struct Refusal
{
};

// Never returns, so callers need no return after it. Thrown from inside a list walk, the Refusal
// also leaves the walk and the fill method, before the IN clause is inserted.
[[noreturn]] void stop(FormUi &ui, const Dialog &d, const QString &focus = {})
{
    ui.show(d);
    if (!focus.isEmpty())
        ui.focus(focus);
    throw Refusal();
}

// A final newline ends the last line and does not start another: "1\n2\n" gives "1" and "2". Blank
// lines in between are kept, and an empty memo gives no lines instead of one empty one.
QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList l = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        l.removeLast();
    return l;
}

// A lone "0" counts as no filter, like a blank memo; "0" followed by another line is still a list.
bool listed(const QString &memo)
{
    const QString t = memo.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

// Lines are kept untrimmed. A line's place in this result is what ordem is matched against, so the
// list sent to the lookup and the one walked must be the same.
QStringList nonEmptyLines(const QString &memo)
{
    QStringList lines;
    for (const QString &line : memoLines(memo))
        if (!line.trimmed().isEmpty())
            lines << line;
    return lines;
}

// Walks the memo's lines in order beside a lookup's rows, which come one per
// line found, ordered by the line's place (column ordem, from 1); the row of
// a found line is current while visit runs.
void walkListed(db::Query &q, const QStringList &lines, const std::function<void(const QString &, bool)> &visit)
{
    q.first();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool found = !q.eof() && q.fieldByName(QStringLiteral("ordem")).asInteger() == i + 1;
        visit(lines.at(i), found);
        if (found)
            q.next();
    }
}

} // namespace

SalesResultRun::SalesResultRun(const QString &databaseName)
    : QuerySet(FormState(), databaseName.isEmpty() ? reportDatabaseName() : databaseName)
{
}

SalesResultRun::~SalesResultRun() = default;

// Works on its own copy of state and hands the filled lists back in the result. Only Refusal is
// caught here; a database error passes to the caller.
RunResult SalesResultRun::execute(const FormState &state, bool print, FormUi &ui, LayoutSet &layouts,
                                  ReportOutput &output)
{
    m_state = state;
    m_result = RunResult();
    RunResult &r = m_result;
    try {
        checkPanel(ui);
        fillCompanies(ui);
        fillProductLines(ui);
        fillPriceTables(ui);
    } catch (const Refusal &) {
        // The lists go back as far as they got: after an unknown company, the product line and
        // price table lists are still those that came in with state.
        r.lists = m_state.lists;
        return r;
    }
    r.lists = m_state.lists;
    // Every layout, not only the one that runs: a returns-only stand-in may
    // take its place.
    const ListFilters &l = m_state.lists;
    applyHeaderTexts(layouts, l.EmpresasCabecalho, l.LinhaProdutoCabecalho, l.TabelaPrecoCabecalho);
    applyPriceColumn(layouts, m_state.CkBExibiTabelaPreco);
    QString layout;
    // Captures layout by reference and layout is read straight afterwards, so m_background must
    // not return before the function it was given has finished.
    const auto statements = [&] { layout = openVariantQueries(*this); };
    if (m_background)
        m_background(statements);
    else
        statements();
    // An empty name means there is nothing to show; the output is not called.
    if (layout.isEmpty()) {
        r.outcome = RunResult::Outcome::NoData;
        return r;
    }
    r.outcome = RunResult::Outcome::Sent;
    r.layout = layout;
    if (print)
        output.print(layout);
    else
        output.preview(layout);
    return m_result;
}

void SalesResultRun::checkPanel(FormUi &ui)
{
    const FormState &s = m_state;
    // The warehouse is mandatory: a code for which no name is found, 0 included if there is none,
    // refuses the panel before the dates are looked at.
    if (BuscaCampo(QStringLiteral("ardel_mat.almoxarifado"), QStringLiteral("nome"),
                   QStringLiteral("codigo_almoxarifado"), QString(), Variant(codeText(s.dbeAlmoxarifado)))
            .isClear())
        stop(ui, {Kind::Warning, QStringLiteral("Atenção"), QStringLiteral("Almoxarifado de Custo Inválido!")});
    if (s.cxDataInicialText == EmptyDate || s.cxDataFinalText == EmptyDate)
        stop(ui, standardDialog(Kind::Information, QStringLiteral("É necessário informar um período válido!")));
    // Compares only two valid dates, because an invalid QDate sorts before every valid one and
    // would bring up the wrong message; the next check handles those. Equal dates pass as a
    // one-day period.
    if (s.cxDataInicial.isValid() && s.cxDataFinal.isValid() && s.cxDataFinal < s.cxDataInicial)
        stop(ui, standardDialog(Kind::Information, QStringLiteral("Data Inicial não pode ser maior que Data Final!")));
    if (!s.cxDataInicial.isValid() || !s.cxDataFinal.isValid())
        stop(ui, standardDialog(Kind::Information, QStringLiteral("Período não informado corretamente!")));
    // A conversion needs its quotation: a date to look it up or a value
    // above 0.
    bool moeda = s.edtFiltrarMoeda != 0;
    // Converting needs a target currency and its quotation: with rgConverterPara at 1, a value of
    // 0 is refused and 5.2 passes. The filter currency is not looked at in this mode.
    if (s.rgMoeda == 1)
        moeda = s.edtConverterPara != 0
             && (s.rgConverterPara == 0 ? s.edtDataCotacao.isValid() : s.edtValorCotacao > 0);
    if (!moeda)
        stop(ui, standardDialog(Kind::Information, QStringLiteral("ATENÇÃO! Moeda não informado corretamente!")));
}

void SalesResultRun::fillCompanies(FormUi &ui)
{
    FormState &s = m_state;
    s.lists.EmpresasCabecalho.clear();
    // Clause 2 is removed before anything else, so a blank memo does not inherit the companies of
    // the previous run.
    ApagaClausulaIn(2);
    s.lists.empresasSelecionadas.clear();
    // Only a blank memo means all companies; a lone "0" is looked up like any other code, unlike
    // in the other two lists.
    if (s.dbeEmpresa.trimmed().isEmpty()) {
        s.lists.Empresa = 0;
        s.lists.EmpresasCabecalho = QStringLiteral("<Todas>");
        return;
    }
    s.lists.Empresa = 1;
    const QStringList lines = nonEmptyLines(s.dbeEmpresa);
    db::Query &q = query(QStringLiteral("Q_Empresa"));
    q.close();
    q.paramByName(QStringLiteral("codigos_empresa")).setString(db::textArrayLiteral(lines));
    q.open();
    QString razaoSocial;
    QStringList codes;
    walkListed(q, lines, [&](const QString &line, bool found) {
        // Companies are all or nothing: one unknown line ends the run, with empresasSelecionadas
        // still empty.
        if (!found)
            stop(ui, standardDialog(Kind::Error, QStringLiteral("Empresa (") + line + QStringLiteral(") não cadastrada!")),
                 QStringLiteral("dbeEmpresa"));
        const int codigo = int(q.fieldByName(QStringLiteral("codigo_empresa")).asInteger());
        codes << Variant(codigo).toString();
        if (!s.lists.EmpresasCabecalho.isEmpty())
            s.lists.EmpresasCabecalho += QStringLiteral(" - ");
        s.lists.EmpresasCabecalho += QString::number(codigo);
        razaoSocial = q.fieldByName(QStringLiteral("razao_social")).asString();
    });
    // The list in one statement: thousands of codes stay one round trip.
    InsereClausulaInNumeros(2, codes);
    s.lists.empresasSelecionadas = codes;
    // One company is captioned by its name; several keep their codes, such as "1 - 3".
    if (codes.size() == 1)
        s.lists.EmpresasCabecalho = razaoSocial;
}

// Unlike the other two lists, each line is looked up by itself and an unknown one does not end the
// run.
void SalesResultRun::fillProductLines(FormUi &ui)
{
    FormState &s = m_state;
    s.lists.vFiltraLinhaProduto = 0;
    s.lists.LinhaProdutoCabecalho.clear();
    ApagaClausulaIn(5);
    s.lists.linhasSelecionadas.clear();
    if (!listed(s.dbeMemoLinhaProdutos)) {
        s.lists.LinhaProdutoCabecalho = QStringLiteral("<Todos>");
        return;
    }
    QStringList sequenciais;
    for (const QString &line : memoLines(s.dbeMemoLinhaProdutos)) {
        if (line.trimmed().isEmpty())
            continue;
        // An unknown line is reported and left out; the filter stays on.
        s.lists.vFiltraLinhaProduto = 1;
        const Variant seq = BuscaCampo(QStringLiteral("ardel_ven.linha"), QStringLiteral("sequencial_linha"),
                                       QStringLiteral("codigo_linha"), QString(), Variant(line.trimmed()));
        bool ok = false;
        // A lookup result that is not a number marks the line as unknown. For A, X and B with X
        // unknown, a dialog names X and the caption reads "A, B". If none is known, the flag is 1
        // and linhasSelecionadas stays empty.
        const double sequencial = seq.toString().toDouble(&ok);
        if (!ok) {
            ui.show(standardDialog(Kind::Warning, QStringLiteral("Campo Inválido: ") + line));
            continue;
        }
        sequenciais << Variant(sequencial).toString();
        if (s.lists.LinhaProdutoCabecalho.isEmpty())
            s.lists.LinhaProdutoCabecalho = line;
        else
            s.lists.LinhaProdutoCabecalho += QStringLiteral(", ") + line.trimmed();
    }
    InsereClausulaInNumeros(5, sequenciais);
    s.lists.linhasSelecionadas = sequenciais;
}

// Follows fillCompanies: the old clause goes first, one lookup covers the whole list, and an
// unknown table ends the run with the focus on its field.
void SalesResultRun::fillPriceTables(FormUi &ui)
{
    FormState &s = m_state;
    s.lists.TabelaPrecoCabecalho.clear();
    ApagaClausulaIn(4);
    s.lists.tabelasSelecionadas.clear();
    if (!listed(s.dbeTabelaPreco)) {
        s.lists.TabelaPreco = 0;
        s.lists.TabelaPrecoCabecalho = QStringLiteral("<Todas>");
        return;
    }
    s.lists.TabelaPreco = 1;
    const QStringList lines = nonEmptyLines(s.dbeTabelaPreco);
    db::Query &q = query(QStringLiteral("Q_TabelaPreco"));
    q.close();
    q.paramByName(QStringLiteral("numeros_tabela")).setString(db::textArrayLiteral(lines));
    q.open();
    QString numero;
    QStringList tabelas;
    walkListed(q, lines, [&](const QString &line, bool found) {
        if (!found)
            stop(ui,
                 standardDialog(Kind::Error,
                                QStringLiteral("Tabela de Preço ( ") + line + QStringLiteral(" ) não cadastrada!")),
                 QStringLiteral("dbeTabelaPreco"));
        // The filter works on the table's sequence number, while the caption shows the number the
        // user typed it by.
        tabelas << Variant(int(q.fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).asInteger())).toString();
        numero = q.fieldByName(QStringLiteral("NUMERO_TABELA")).asString();
        if (!s.lists.TabelaPrecoCabecalho.isEmpty())
            s.lists.TabelaPrecoCabecalho += QStringLiteral(" - ");
        s.lists.TabelaPrecoCabecalho += numero;
    });
    InsereClausulaInNumeros(4, tabelas);
    s.lists.tabelasSelecionadas = tabelas;
    if (tabelas.size() == 1)
        s.lists.TabelaPrecoCabecalho = numero;
}

} // namespace ardel::sales_result
