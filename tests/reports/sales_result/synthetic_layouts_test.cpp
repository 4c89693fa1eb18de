// The synthetic and by-client statements printed over a small fixture on
// the real server and read back from their PDF: where the columns sit, and
// that every figure printed is the statements' figure (the net line worked
// out from the statements' period totals).

#include "tests/reports/sales_result/fixture.h"
#include "tests/reports/sales_result/layout_test_base.h"
#include "tests/reports/sales_result/printed_lines.h"

#include "printing/engine/decimal.h"
#include "printing/engine/displayformat.h"
#include "printing/engine/report.h"
#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "tests/printing/engine/pdfwords.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>

using namespace salesfx;
using namespace ardel::sales_result;
using namespace printedlines;
namespace re = reportengine;

namespace {

// The percentages line sits under money columns whose own format is M2, so its cells pass this one
// through Under::format.
const char *PC = "0.00 %";

// A detail cell as printed: numbers in the column's format, the currency
// symbol as it is.
QString text(const Rows &rows, int row, const char *field, const char *format)
{
    // The field arrives as a char pointer, and == on two of those would compare addresses;
    // wrapping both sides compares the text. The symbol is returned before fmt because its column
    // has no number format.
    if (QLatin1String(field) == QLatin1String("CIFRA_CONVERSAO"))
        return rows.v(row, field);
    return fmt(rows.v(row, field), format);
}

// The first of the lines linesStarting finds, or a default Pos when there is none. Callers test
// the result with valid() or hand it on to checkLine.
Pos lineStarting(const pdfwords::Doc &doc, const QString &start, Pos from = {}, Pos to = {})
{
    const QVector<Pos> all = linesStarting(doc, start, from, to);
    return all.isEmpty() ? Pos{} : all.first();
}

// Just under a line: where the search for the next one starts.
Pos after(Pos p)
{
    // One unit down is enough to keep the line just found out of the next search, and less than
    // the 3.7 to 5 units this test expects between a totals line and the line under it.
    return {p.page, p.y + 1.0};
}

// Columns of the synthetic grid by the field of its detail line: left
// edge, width, display format.
struct Col
{
    // Measured from the left margin, not from the paper's edge: a comparison with a raw word
    // position adds kLeft first.
    double left, width;
    const char *format;
    // The printed figures are right-aligned, so this is the edge the cells are checked against.
    // For QUANTIDADE it is 47.4 + 8.7 = 56.1, just short of PESO at 56.4.
    double right() const { return left + width; }
};

// One grid serves both layouts, their totals lines and the returns block, so a column moved here
// moves in every check that uses it. A null format is passed to fmt as it is for PRAZO_MEDIO;
// CIFRA_CONVERSAO never gets that far, since text() returns its symbol first.
const std::map<QString, Col> kGrid = {
    {s("QUANTIDADE"), {47.4, 8.7, M0}},        {s("PESO"), {56.4, 13.8, M3}},
    {s("PESO_MEDIO"), {70.4, 8.5, M2}},        {s("CIFRA_CONVERSAO"), {81.5, 6.6, nullptr}},
    {s("PRECO"), {89.2, 8.2, M3}},             {s("PRAZO_MEDIO"), {97.6, 8.2, nullptr}},
    {s("VENDA_BRUTA"), {106.1, 17.7, M2}},     {s("FRETE"), {124.1, 12.2, M3}},
    {s("COMISSAO"), {136.5, 11.9, M3}},        {s("ICMS"), {148.7, 12.4, M2}},
    {s("PIS_COFINS"), {161.4, 13.0, M2}},      {s("STIPI"), {174.6, 12.2, M2}},
    {s("DESCONTO"), {188.1, 14.3, M2}},        {s("DESPESAS_ACESSORIAS"), {202.9, 13.0, M2}},
    {s("TOTAL_VENDA_LIQUIDA"), {216.7, 14.6, M2}}, {s("CUSTO"), {232.3, 10.6, M3}},
    {s("CUSTO_TOTAL"), {243.4, 16.9, M2}},     {s("APURACAO"), {261.9, 13.5, M2}},
    {s("PERC_LIQUIDO_ITEM"), {276.5, 7.4, M2}},
};

// at() throws for a field the grid doesn't have, so a mistyped name in one of the tables stops the
// test instead of adding an empty column, as operator[] would on a map that isn't const.
const Col &col(const char *field)
{
    return kGrid.at(QString::fromLatin1(field));
}

// The sales columns of a detail line, left to right.
const char *const kSalesFields[] = {"QUANTIDADE", "PESO", "PESO_MEDIO", "CIFRA_CONVERSAO", "PRECO",
                                    "PRAZO_MEDIO", "VENDA_BRUTA", "FRETE", "COMISSAO", "ICMS",
                                    "PIS_COFINS", "STIPI", "DESCONTO", "DESPESAS_ACESSORIAS",
                                    "TOTAL_VENDA_LIQUIDA", "CUSTO", "CUSTO_TOTAL", "APURACAO",
                                    "PERC_LIQUIDO_ITEM"};

// A totals line: the statement's column printed under a grid column.
struct Under
{
    // A field of the statement, which need not resemble the column's name: PERC_LIQUIDA, for one,
    // prints under TOTAL_VENDA_LIQUIDA.
    const char *total;
    const char *column;
    const char *format = nullptr; // the column's when null
};

// Builds the expected cells of a totals line from one row of the statement, each ending at the
// right edge of its grid column. The cells keep the order of the list, and the callers list them
// from left to right.
QVector<Cell> cellsOf(const Rows &rows, int row, const QVector<Under> &under)
{
    QVector<Cell> cells;
    for (const Under &u : under) {
        const Col &c = col(u.column);
        // The column's format applies unless the entry brings its own, as the percentages do with
        // PC.
        cells << Cell{fmt(rows.v(row, u.total), u.format ? u.format : c.format), c.right()};
    }
    return cells;
}

// The returns block: columns it has (the expenses column a little narrower,
// same right edge), and the engine sums of its groups.
const char *const kReturnsFields[] = {"QUANTIDADE", "PESO",  "PESO_MEDIO", "CIFRA_CONVERSAO", "PRECO",
                                      "VENDA_BRUTA", "FRETE", "COMISSAO",  "ICMS",  "PIS_COFINS",
                                      "STIPI",  "DESPESAS_ACESSORIAS", "TOTAL_VENDA_LIQUIDA", "CUSTO",
                                      "CUSTO_TOTAL"};

// Works out a group footer from the rows themselves, given as indexes into dev, because the
// footers are sums made while printing and not figures of the statement. The list must not be
// empty, since the average divides by its size; checkReturns adds the current row before it closes
// a group.
QVector<Cell> returnsSums(const Rows &dev, const std::vector<int> &rows)
{
    // Currency, price and unit cost are left out: they print on the rows but have no group sum.
    // The net sale is summed from VENDA_LIQUIDA although the rows print TOTAL_VENDA_LIQUIDA, hence
    // separate names for field and column.
    const struct
    {
        const char *field, *column;
        bool average;
    } sums[] = {{"QUANTIDADE", "QUANTIDADE", false},  {"PESO", "PESO", false},
                {"PESO_MEDIO", "PESO_MEDIO", true},   {"VENDA_BRUTA", "VENDA_BRUTA", false},
                {"FRETE", "FRETE", false},            {"COMISSAO", "COMISSAO", false},
                {"ICMS", "ICMS", false},              {"PIS_COFINS", "PIS_COFINS", false},
                {"STIPI", "STIPI", false},            {"DESPESAS_ACESSORIAS", "DESPESAS_ACESSORIAS", false},
                {"VENDA_LIQUIDA", "TOTAL_VENDA_LIQUIDA", false}, {"CUSTO_TOTAL", "CUSTO_TOTAL", false}};
    QVector<Cell> cells;
    for (const auto &x : sums) {
        // Added and divided as decimals, and turned into text only once at the end, so no rounded
        // row figures go into the sum.
        re::Decimal sum;
        for (int r : rows)
            sum += dec(dev.v(r, x.field));
        // A plain mean over the rows, not weighted by quantity: averages of 10 and 2 give 6,
        // however many units each row stands for.
        if (x.average)
            sum = sum.divided(re::Decimal(qint64(rows.size())));
        const Col &c = col(x.column);
        cells << Cell{fmt(sum, c.format), c.right()};
    }
    return cells;
}

// The state of a synthetic run over March 2026.
FormState syntheticState(int variant)
{
    // Variant 1 is the synthetic layout and 2 the by-client one, the numbering that layoutOf,
    // returnsOf and salesOf go by. The fixture's April sales fall outside these dates.
    return periodState(variant, QDate(2026, 3, 1), QDate(2026, 3, 31));
}

// The queries of a run, counting how often each statement is opened.
class CountingQueries : public QuerySet
{
public:
    using QuerySet::QuerySet;
    // The statement arrives as a reference without its name, so it is recognised by address among
    // the set's queries. It is counted before the base class opens it, which means an opening that
    // fails is counted too.
    ardel::db::Query &AbrirConsulta(ardel::db::Query &q, const QDate &from, const QDate &to) override
    {
        for (const QString &n : queryNames())
            if (&q == &query(n))
                ++opens[n.toLower()];
        return QuerySet::AbrirConsulta(q, from, to);
    }
    // Looks the name up in lower case, as the counts are stored, so the caller's spelling of
    // capitals doesn't matter. A statement never opened gives 0.
    int opened(const char *name) const
    {
        auto it = opens.find(QString::fromLatin1(name).toLower());
        return it == opens.end() ? 0 : it->second;
    }
    // Keyed by lower-case name. The counts are never reset, so they add up over all the prints
    // made with the same object: a second print takes the returns from 1 to 2.
    std::map<QString, int> opens;
};

// Any variant other than 1 is taken as by client, here and in the two functions below. The three
// must agree, or a test would compare one layout with the other's statements.
const char *layoutOf(int variant)
{
    return variant == 1 ? PPR_ResultadoVendaSintetico : PPR_ResultadoVendaSinteticoCliente;
}

const char *returnsOf(int variant)
{
    return variant == 1 ? "Q_DevolucaoSintetico" : "Q_DevolucaoSinteticoCliente";
}

const char *salesOf(int variant)
{
    return variant == 1 ? "Q_RelatorioSintetico" : "Q_RelatorioSinteticoCliente";
}

} // namespace

// The figures tests run the statements directly for the expected rows, print the same period
// through a query set and SalesLayouts, and look the rows up in the PDF from top to bottom.
// netLine and checkReturns hold what the two layouts share. The remaining tests cover when the
// returns are opened, an empty returns block, the reason option and the page breaks.
class SyntheticLayoutsTest : public LayoutTestBase
{
    Q_OBJECT

private:
    // Filled once in initTestCase and shared by the tests that add no rows. totalsNeverStandAlone
    // inserts sales as it goes and therefore works on a database of its own.
    std::unique_ptr<Db> m_db;

    // The net line the statements give: the period's sales less its returns.
    QVector<Cell> netLine(const Rows &sales, const Rows &dev, bool byClient)
    {
        // One net figure: the sales total from the last sales row, less the returns total from the
        // first returns row. Nothing is taken off when `returns` is null or the period has no
        // returns. There must be at least one sales row.
        auto net = [&](const char *column, const char *returns) {
            re::Decimal v = dec(sales.v(sales.size() - 1, column));
            if (returns && dev.size() > 0)
                v = v - dec(dev.v(0, returns));
            return v;
        };
        // Rounded here and not just when printed, because the average weight below divides by this
        // rounded quantity. Half goes to the even neighbour: 14.5 becomes 14, not 15.
        const re::Decimal qtde = net("QUANTIDADE_GERAL", "QUANTIDADE_GERAL").roundedHalfEven(0);
        const re::Decimal peso = net("PESO_GERAL", "PESO_GERAL");
        const re::Decimal bruta = net("VENDA_BRUTA_GERAL", "VENDA_BRUTA_GERAL");
        const re::Decimal liquida = net("TOTAL_VENDA_LIQUIDA_GERAL", "TOTAL_VENDA_LIQUIDA_GERAL");
        const re::Decimal custo = net("CUSTO_TOTAL_GERAL", "CUSTO_TOTAL_GERAL");
        // The margin comes from the two net figures, so the returns have already been taken off
        // both the sales and the cost.
        const re::Decimal margem = liquida - custo;
        // The share of the net margin in the net gross sale, or 0 when either is zero, which also
        // avoids dividing by zero. A margin of 150 on a gross sale of 300 gives 50.
        const double perc = margem.isZero() || bruta.isZero() ? 0 : margem.toDouble() / bruta.toDouble() * 100;
        // Weight per unit after returns, with the same guard: a period whose returns cancel its
        // sales has a quantity of 0 and prints an average of 0.
        const double medio = qtde.isZero() || peso.isZero() ? 0 : peso.toDouble() / qtde.toDouble();
        // Keep the order: withoutReturnsTheNetLineIsTheSales reads the gross sale as cell 3 and
        // the total cost as cell 11. The expenses total has a different name in the two sales
        // statements, which is the one thing byClient decides here.
        return {
            {fmt(qtde, M0), col("QUANTIDADE").right()},
            {fmt(peso, M3), col("PESO").right()},
            {fmt(re::Decimal::fromDouble(medio), M2), col("PESO_MEDIO").right()},
            {fmt(bruta, M2), col("VENDA_BRUTA").right()},
            {fmt(net("COMISSAO_GERAL", "COMISSAO_GERAL"), M3), col("COMISSAO").right()},
            {fmt(net("ICMS_GERAL", "ICMS_GERAL"), M2), col("ICMS").right()},
            {fmt(net("PIS_COFINS_GERAL", "PIS_COFINS_GERAL"), M2), col("PIS_COFINS").right()},
            {fmt(net("STIPI_GERAL", "STIPI_GERAL"), M2), col("STIPI").right()},
            // The sales discount, not net of the returns.
            {fmt(net("DESCONTO_GERAL", nullptr), M2), col("DESCONTO").right()},
            {fmt(net(byClient ? "DESPESAS_ACESSORIAS_GERAL" : "DESP_ACESSORIAS_GERAL", "DESPESAS_ACESSORIAS_GERAL"),
                 M2),
             col("DESPESAS_ACESSORIAS").right()},
            {fmt(liquida, M2), col("TOTAL_VENDA_LIQUIDA").right()},
            {fmt(custo, M2), col("CUSTO_TOTAL").right()},
            {fmt(margem, M2), col("APURACAO").right()},
            {fmt(re::Decimal::fromDouble(perc), M2), col("PERC_LIQUIDO_ITEM").right()},
        };
    }

    // The returns block between from and to: its rows, its group footers by
    // type, reason (and client), and its summary of the statement's totals.
    void checkReturns(const pdfwords::Doc &doc, const Rows &dev, Pos from, Pos to, bool byClient)
    {
        // Rows in the statement's order, each under its column.
        Pos cursor = from;
        // The groups now open. They start empty, so the first row differs from them and each
        // heading is looked for before that row.
        QString tipo, motivo, cliente;
        // Indexes of the rows gathered so far for each open group, which returnsSums adds up when
        // the group closes.
        std::vector<int> ofTipo, ofMotivo, ofCliente;
        // Closes the groups that end before row `next`, from the innermost outwards, the order in
        // which their footers are printed. Each footer is looked for below the previous line
        // found, so a footer out of order is not found where it is expected.
        auto closeGroups = [&](int next) {
            auto changed = [&](const char *c, const QString &v) {
                // Past the last row everything counts as changed, which closes all the open groups
                // at the end of the block.
                return next >= dev.size() || dev.v(next, c) != v;
            };
            const bool tipoEnds = changed("DESCRICAO_TIPO", tipo);
            // An outer group that ends takes the inner ones with it. If the next row has another
            // type but the same reason, the reason total is still due first.
            const bool motivoEnds = tipoEnds || changed("MOTIVO_DEVOLUCAO_BO", motivo);
            const bool clienteEnds = byClient && (motivoEnds || changed("DESCRICAO_CLIENTE", cliente));
            if (clienteEnds) {
                const Pos at = lineStarting(doc, s("Total Cliente:"), after(cursor), to);
                checkLine(doc, at, s("Total Cliente:"), returnsSums(dev, ofCliente), "returns client total");
                cursor = at;
                // Emptied so that the next client's total starts from its own rows; the reason and
                // type lists keep theirs until those groups end.
                ofCliente.clear();
            }
            if (motivoEnds) {
                const Pos at = lineStarting(doc, s("Total Motivo Devolução:"), after(cursor), to);
                checkLine(doc, at, s("Total Motivo Devolução:"), returnsSums(dev, ofMotivo), "reason total");
                cursor = at;
                ofMotivo.clear();
            }
            if (tipoEnds) {
                // The type's name is part of the caption, as in "Total DEVOLUÇÃO:", so each type
                // has a footer of its own to search for.
                const QString caption = s("Total ") + tipo + u':';
                const Pos at = lineStarting(doc, caption, after(cursor), to);
                checkLine(doc, at, caption, returnsSums(dev, ofTipo), "type total");
                cursor = at;
                ofTipo.clear();
            }
        };
        for (int i = 0; i < dev.size(); ++i) {
            // A new type forgets the reason and the client, because their headings are printed
            // again under it even when their values stay the same.
            if (dev.v(i, "DESCRICAO_TIPO") != tipo) {
                tipo = dev.v(i, "DESCRICAO_TIPO");
                const Pos at = lineStarting(doc, tipo, after(cursor), to);
                QVERIFY2(at.valid(), qPrintable(tipo));
                // The heading must hold the type and nothing else; finding the line by its start
                // alone would let extra text through.
                QCOMPARE(doc.lineText(at.page, at.y), tipo);
                cursor = at;
                motivo.clear();
                cliente.clear();
            }
            if (dev.v(i, "MOTIVO_DEVOLUCAO_BO") != motivo) {
                motivo = dev.v(i, "MOTIVO_DEVOLUCAO_BO");
                const Pos at = lineStarting(doc, motivo, after(cursor), to);
                QVERIFY2(at.valid(), qPrintable(motivo));
                cursor = at;
                // The same client may have returns under two reasons, and its heading comes again
                // under the second.
                cliente.clear();
            }
            if (byClient && dev.v(i, "DESCRICAO_CLIENTE") != cliente) {
                cliente = dev.v(i, "DESCRICAO_CLIENTE");
                const Pos at = lineStarting(doc, s("Cliente: ") + cliente, after(cursor), to);
                QVERIFY2(at.valid(), qPrintable(cliente));
                cursor = at;
            }
            const QString code = dev.v(i, "CODIGO_PRODUTO");
            // The space after the code keeps 101 from matching a line that starts with 1010. The
            // search ends at `to`, so a missing row can't be mistaken for a line further down.
            const Pos at = lineStarting(doc, code + u' ', after(cursor), to);
            // The code ends at 9.8 and the description starts at 10.6, so the first is checked on
            // its right edge and the second on its left.
            QVector<Cell> cells{{code, 9.8}, {dev.v(i, "DESCRICAO_PRODUTO"), 10.6, Edge::Left}};
            for (const char *f : kReturnsFields) {
                const Col &c = col(f);
                cells << Cell{text(dev, i, f, c.format), c.right()};
            }
            checkLine(doc, at, QString(), cells, "returns row");
            cursor = at;
            // The row joins its three groups before closeGroups looks at the next one; the other
            // way round, a group's last row would be missing from its own total.
            ofTipo.push_back(i);
            ofMotivo.push_back(i);
            ofCliente.push_back(i);
            closeGroups(i + 1);
        }
        // The summary: the statement's own period totals, not sums, as its
        // last row gives them.
        const int end = dev.size() - 1;
        // This caption is written without spaces around the slash, while the block's title has
        // them, so the two are not confused in a search.
        const Pos at = lineStarting(doc, s("Total Devoluções/Bonificações:"), after(cursor), to);
        QVector<Cell> cells =
            cellsOf(dev, end,
                    {{"QUANTIDADE_GERAL", "QUANTIDADE"}, {"PESO_GERAL", "PESO"}, {"PESO_MEDIO_GERAL", "PESO_MEDIO"},
                     {"VENDA_BRUTA_GERAL", "VENDA_BRUTA"}, {"FRETE_GERAL", "FRETE"}, {"COMISSAO_GERAL", "COMISSAO"},
                     {"ICMS_GERAL", "ICMS"}, {"PIS_COFINS_GERAL", "PIS_COFINS"}, {"STIPI_GERAL", "STIPI"}});
        // 202.4 is the right edge of DESCONTO, 188.1 + 14.3. The returns rows print nothing in
        // that column; only this synthetic summary puts the bonus amount there.
        if (!byClient) // under the discount column
            cells << Cell{fmt(dev.v(end, "BONIFICACAO"), M2), 202.4};
        // Added after the bonus cell so that the list still runs from left to right.
        cells << cellsOf(dev, end,
                         {{"DESPESAS_ACESSORIAS_GERAL", "DESPESAS_ACESSORIAS"},
                          {"TOTAL_VENDA_LIQUIDA_GERAL", "TOTAL_VENDA_LIQUIDA"},
                          {"CUSTO_TOTAL_GERAL", "CUSTO_TOTAL"}});
        checkLine(doc, at, s("Total Devoluções/Bonificações:"), cells, "returns summary");
    }

private slots:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void syntheticPlacesAndFigures();
    void byClientPlacesAndFigures();
    void returnsOpenLateOnceARun_data();
    void returnsOpenLateOnceARun();
    void withoutReturnsTheNetLineIsTheSales_data();
    void withoutReturnsTheNetLineIsTheSales();
    void reasonOptionOff_data();
    void reasonOptionOff();
    void headingsAndBoxesOnEveryPage_data();
    void headingsAndBoxesOnEveryPage();
    void totalsNeverStandAlone_data();
    void totalsNeverStandAlone();
};

// Fills the database the tests share. An item belongs to the note whose seq it gives in .nota.
// March holds a few notes with figures worth checking, April a single note with many products. The
// row counts and sums the tests expect depend on these notes, so a change here reaches most of
// them.
void SyntheticLayoutsTest::initTestCase()
{
    // The pages print in the module's language (Portuguese), whatever the
    // process's locale says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<Db>();
    // March: sales to two clients; returns under two reasons, one of them of
    // a product line nothing was sold of (line 3), and a bonus delivery.
    m_db->note({.seq = 1, .data = s("2026-03-10 10:00")});
    m_db->note({.seq = 2, .data = s("2026-03-10 11:00"), .cliente = 200, .representante = 20, .pedido = 600});
    m_db->note({.seq = 3, .data = s("2026-03-11 09:00")});
    // This return and the next have the same product and reason but different clients. The
    // synthetic statement merges them, giving three rows for four returned or bonus items, while
    // the by-client layout groups by client as well.
    m_db->note({.seq = 4, .data = s("2026-03-12 00:00"), .opcat = s("D"), .motivo = 1});
    m_db->note({.seq = 5, .data = s("2026-03-12 00:00"), .opcat = s("D"), .cliente = 200, .pedido = 600,
                .motivo = 1});
    m_db->note({.seq = 6, .data = s("2026-03-13 00:00"), .opcat = s("D"), .cliente = 200, .pedido = 600,
                .motivo = 2});
    m_db->note({.seq = 7, .data = s("2026-03-13 00:00"), .opcat = s("B")});
    m_db->item({.nota = 1, .produto = 1, .qtd = s("10"), .peso = s("100"), .valor = s("1000"),
                .comissao = s("30"), .frete = s("50"), .icms = s("120"), .st = s("3"), .ipi = s("2"),
                .pis = s("40"), .cofins = s("52.5"), .desconto = s("10"), .despesas = s("5")});
    m_db->item({.nota = 1, .produto = 2, .qtd = s("3"), .peso = s("6"), .valor = s("450.5"), .icms = s("54.06")});
    // Product 1 again, for the second client: the synthetic statement has two rows, one per
    // product, and the by-client statement three.
    m_db->item({.nota = 2, .produto = 1, .qtd = s("4"), .peso = s("40"), .valor = s("300"), .comissao = s("9"),
                .desconto = s("7")});
    // A half unit: the net quantity rounds to the even neighbour.
    m_db->item({.nota = 3, .produto = 2, .qtd = s("2.5"), .peso = s("10"), .valor = s("500"),
                .desconto = s("25"), .despesas = s("3.25")});
    // Returned quantity and weight go into qdev and pdev; the bonus delivery below uses qtd and
    // peso, as a sale does.
    m_db->item({.nota = 4, .produto = 1, .valor = s("200"), .icms = s("24"), .despesas = s("1.5"),
                .qdev = s("2"), .pdev = s("20")});
    m_db->item({.nota = 5, .produto = 1, .valor = s("100"), .icms = s("12"), .qdev = s("1"), .pdev = s("10")});
    m_db->item({.nota = 6, .produto = 3, .valor = s("150"), .qdev = s("1"), .pdev = s("2")});
    m_db->item({.nota = 7, .produto = 2, .qtd = s("1"), .peso = s("2"), .valor = s("10")});
    // April: many products, for pages enough to see the page header repeat.
    m_db->exec(s("insert into ardel_ven.produto select p, (1000 + p)::text, 'PRODUTO NUMERO ' || p, 1, 'KG'"
                 "  from generate_series(10, 89) p;"
                 "insert into ardel_mat.custo_medio select 5, 1, p, '2026-01-01', 2 from generate_series(10, 89) p;"));
    m_db->note({.seq = 20, .data = s("2026-04-02 10:00")});
    // Must cover the same products as the two inserts above: 10 to 89, printed with the codes 1010
    // to 1089.
    for (int p = 10; p < 90; ++p)
        m_db->item({.nota = 20, .produto = p, .qtd = s("1"), .peso = s("1"), .valor = s("10")});
    (void)m_db->connection();
}

// Checks the synthetic page from top to bottom: frame, headings, detail, period totals, returns,
// net line and billing summary. The expected rows come from running the statements apart from the
// print, and each search starts where the last one ended, so the order on the page is checked
// along with the figures.
void SyntheticLayoutsTest::syntheticPlacesAndFigures()
{
    const FormState st = syntheticState(1);
    const Rows rel = m_db->run(s("Q_RelatorioSintetico"), st.params());
    const Rows dev = m_db->run(s("Q_DevolucaoSintetico"), st.params());
    const Rows res = m_db->run(s("Q_ResumoFaturamento"), st.params());
    QCOMPARE(rel.size(), 2);
    QCOMPARE(dev.size(), 3);
    CountingQueries queries(st);
    SalesLayouts layouts(queries);
    QString layout;
    const pdfwords::Doc doc = print(queries, layouts, s("sintetico"), &layout);
    QCOMPARE(layout, s(PPR_ResultadoVendaSintetico));

    // The frame as in every layout.
    QVERIFY(std::abs(doc.lineAt(1, doc.find(s("Demonstrativo"))[0].yMid()).last().xMax - (kLeft + 284.3)) <= kTol);
    QVERIFY(std::abs(doc.find(s("Empresa:"))[0].xMax - (kLeft + 23.3)) <= kTol);

    // The headings' last line, each right-aligned over its column, "Produto"
    // centred over code and description, in the page header.
    const Pos headings{1, doc.find(s("Contribuição"), 1).value(0).yMid()};
    // Between 57.65 and 66.95 down the page. A heading that isn't found gives an empty word from
    // value(0), at height 0, and fails here.
    QVERIFY(headings.y > 51.3 + 6.35 && headings.y < 60.6 + 6.35);
    QVector<Cell> heading{{s("Produto"), 23.3, Edge::Center}};
    // Runs parallel to kSalesFields, one heading for each field in the same order, so a column
    // added to one must be added to the other. "Médio" stands there twice, first for the weight
    // and then for the term.
    const char *lastLine[] = {"Qtde",     "Peso",      "Médio",   "Moeda",    "Venda",    "Médio",
                              "Bruta",    "Frete",     "Comissão", "ICMS",    "PIS/COFINS", "ST/IPI",
                              "Desconto", "Acréscimo", "Líquida", "Unitário", "Total",    "Contribuição", "%"};
    for (size_t i = 0; i < std::size(kSalesFields); ++i)
        heading << Cell{s(lastLine[i]), col(kSalesFields[i]).right()};
    checkLine(doc, headings, QString(), heading, "headings");
    // The distance between two lines of the heading, taken from "Margem" directly above
    // "Contribuição". Two such steps up must lie the heading's top line, "Valor Total".
    const double step = headings.y - doc.find(s("Margem"), 1).value(0).yMid();
    QVERIFY(step > 1.5 && step < 3.5);
    QCOMPARE(doc.lineText(1, headings.y - 2 * step), s("Valor Total"));

    // Detail rows in the statement's order, above the totals.
    const Pos geral = lineStarting(doc, s("Total Geral:"));
    // Starts below the headings, so nothing in the page header can be taken for a detail row.
    Pos cursor{1, headings.y + 1};
    for (int i = 0; i < rel.size(); ++i) {
        const QString code = rel.v(i, "CODIGO_PRODUTO");
        const Pos at = lineStarting(doc, code + u' ', after(cursor), geral);
        QVector<Cell> cells{{code, 9.8}, {rel.v(i, "DESCRICAO_PRODUTO"), 10.6, Edge::Left}};
        for (const char *f : kSalesFields) {
            const Col &c = col(f);
            cells << Cell{text(rel, i, f, c.format), c.right()};
        }
        checkLine(doc, at, QString(), cells, "detail");
        cursor = at;
    }

    // The period totals of the statement as its last row gives them (the
    // average unit cost differs from row to row), and the two percentages.
    const int end = rel.size() - 1;
    checkLine(doc, geral, s("Total Geral:"),
              cellsOf(rel, end,
                      {{"QUANTIDADE_GERAL", "QUANTIDADE"}, {"PESO_GERAL", "PESO"}, {"PESO_MEDIO_GERAL", "PESO_MEDIO"},
                       {"PRECO_GERAL", "PRECO"}, {"PRAZO_MEDIO_GERAL", "PRAZO_MEDIO"},
                       {"VENDA_BRUTA_GERAL", "VENDA_BRUTA"}, {"FRETE_GERAL", "FRETE"},
                       {"COMISSAO_GERAL", "COMISSAO"}, {"ICMS_GERAL", "ICMS"}, {"PIS_COFINS_GERAL", "PIS_COFINS"},
                       {"STIPI_GERAL", "STIPI"}, {"DESCONTO_GERAL", "DESCONTO"},
                       {"DESP_ACESSORIAS_GERAL", "DESPESAS_ACESSORIAS"},
                       {"TOTAL_VENDA_LIQUIDA_GERAL", "TOTAL_VENDA_LIQUIDA"}, {"CUSTO_GERAL", "CUSTO"},
                       {"CUSTO_TOTAL_GERAL", "CUSTO_TOTAL"}, {"APURACAO_GERAL", "APURACAO"},
                       {"PERC_APURACAO_GERAL", "PERC_LIQUIDO_ITEM"}}),
              "period totals");
    // The percentages have no caption to search for, so they are checked at a fixed distance, 4.3
    // below the totals line. In the by-client layout the distance under a client's total is 5.
    checkLine(doc, Pos{geral.page, geral.y + 4.3}, QString(),
              cellsOf(rel, end, {{"PERC_LIQUIDA", "TOTAL_VENDA_LIQUIDA", PC}, {"PORCENTAGEM_CUSTO", "CUSTO_TOTAL", PC}}),
              "period percentages");

    // Then the returns block, the net line under it, the billing summary
    // under that.
    const Pos devTitle = lineStarting(doc, s("Devoluções / Bonificações"), geral);
    // Each search starts from the line before it, so a caption is accepted only below the part of
    // the report it follows.
    const Pos liquido = lineStarting(doc, s("Total Líquido:"), devTitle);
    const Pos resumo = lineStarting(doc, s("Resumo por Linha de Produção"), liquido);
    QVERIFY(geral < devTitle && devTitle < liquido && liquido < resumo);
    // The gap has to hold the percentages line, 4.3 down, and still keep the returns close under
    // the totals.
    QVERIFY(devTitle.y - geral.y > 11 && devTitle.y - geral.y < 13.5);
    // The title and the net line bound the search, so the sales totals above and the billing
    // summary below can't answer for a line of the returns.
    checkReturns(doc, dev, devTitle, liquido, false);
    checkLine(doc, liquido, s("Total Líquido:"), netLine(rel, dev, false), "net line");

    // The billing summary: one row per product line, line 3 with returns only.
    QCOMPARE(lineText(doc, lineStarting(doc, s("(+) Faturamento"), resumo)),
             s("(+) Faturamento (-) Devolução/Bonificação (=) Total"));
    // Quantity, weight, gross and net sale, first as billed, then as returned, then as the
    // difference. The first twelve are summed for the last line; the thirteenth is an average and
    // is not.
    const char *resumoCols[][2] = {{"QUANTIDADE_FAT", M0},        {"PESO_FAT", M3},          {"TOTAL_VENDA_BRUTA_FAT", M2},
                                   {"TOTAL_VENDA_FAT", M2},       {"QUANTIDADE_DEV", M0},    {"PESO_DEV", M3},
                                   {"TOTAL_VENDA_BRUTA_DEV", M2}, {"TOTAL_VENDA_DEV", M2},   {"QUANTIDADE_LIQUIDA", M0},
                                   {"PESO_LIQUIDO", M3},          {"TOTAL_VENDA_BRUTA", M2}, {"TOTAL_VENDA_LIQUIDA", M2},
                                   {"TOTAL_MEDIO_BRUTO", M2}};
    // Set once the line with returns and no sales has been seen. Without that row in the result
    // the loop would pass and leave the case untested.
    bool onlyReturns = false;
    std::vector<re::Decimal> sums(12);
    Pos last;
    for (int i = 0; i < res.size(); ++i) {
        // The row is compared as a whole line of text, words joined by single spaces, which also
        // shows that nothing else is printed on it.
        QStringList expected{res.v(i, "DESCRICAO_LINHA"), res.v(i, "CIFRA_CONVERSAO")};
        for (int c = 0; c < 13; ++c) {
            expected << fmt(res.v(i, resumoCols[c][0]), resumoCols[c][1]);
            if (c < 12)
                sums[size_t(c)] += dec(res.v(i, resumoCols[c][0]));
        }
        // Searched from the summary's title each time and not from the row before, so this loop
        // doesn't check the order of the product lines.
        last = lineStarting(doc, res.v(i, "DESCRICAO_LINHA") + u' ', resumo);
        QVERIFY2(last.valid(), qPrintable(res.v(i, "DESCRICAO_LINHA")));
        QCOMPARE(lineText(doc, last), expected.join(u' '));
        onlyReturns = onlyReturns || (res.v(i, "DESCRICAO_LINHA") == s("LINHA TRES") &&
                                      dec(res.v(i, "TOTAL_VENDA_BRUTA_FAT")).isZero() &&
                                      !dec(res.v(i, "TOTAL_VENDA_BRUTA_DEV")).isZero());
    }
    QVERIFY(onlyReturns);
    QStringList expected;
    for (int c = 0; c < 12; ++c)
        expected << fmt(sums[size_t(c)], resumoCols[c][1]);
    // The overall average is read from the statement, which repeats it on its rows: averages of 10
    // and 20 on two lines say nothing about a total of 30.
    expected << fmt(res.v(0, "TOTAL_MEDIO_BRUTO_GERAL"), M2);
    // The totals line has no caption, so it is read 3.7 below the row of the statement's last
    // product line.
    QCOMPARE(doc.lineText(last.page, last.y + 3.7), expected.join(u' '));
    QVERIFY(std::abs(doc.lineAt(last.page, last.y).last().xMax - (kLeft + 284.3 - 0.6)) <= kTol);
}

// The by-client counterpart: the same grid and checks, with a heading and a total for each client,
// a larger heading font and no billing summary. What differs in position is checked here; the
// returns and the net line go through the shared helpers.
void SyntheticLayoutsTest::byClientPlacesAndFigures()
{
    const FormState st = syntheticState(2);
    const Rows rel = m_db->run(s("Q_RelatorioSinteticoCliente"), st.params());
    const Rows dev = m_db->run(s("Q_DevolucaoSinteticoCliente"), st.params());
    QCOMPARE(rel.size(), 3);
    CountingQueries queries(st);
    SalesLayouts layouts(queries);
    QString layout;
    const pdfwords::Doc doc = print(queries, layouts, s("cliente"), &layout);
    QCOMPARE(layout, s(PPR_ResultadoVendaSinteticoCliente));

    // 7 pt headings: taller than the 6 pt ones of the synthetic layout.
    const Pos headings{1, doc.find(s("Contribuição"), 1).value(0).yMid()};
    QVERIFY(headings.valid());
    const auto qtde = doc.find(s("Qtde"), 1).value(0);
    QVERIFY(std::abs(qtde.yMid() - headings.y) < 0.5);
    QVERIFY(std::abs(qtde.xMax - (kLeft + col("QUANTIDADE").right())) <= kTol);
    {
        // A second run, of the synthetic layout, only to measure its headings. It prints under
        // another file name, so the PDF of syntheticPlacesAndFigures is left alone.
        CountingQueries q6(syntheticState(1));
        SalesLayouts l6(q6);
        const pdfwords::Doc six = print(q6, l6, s("sintetico_titulos"));
        const auto sixQtde = six.find(s("Qtde"), 1).value(0);
        const double ratio = (qtde.yMax - qtde.yMin) / (sixQtde.yMax - sixQtde.yMin);
        // 7 pt over 6 pt is about 1.17; the limits leave room for how the word boxes are measured.
        QVERIFY2(ratio > 1.1 && ratio < 1.25, qPrintable(QString::number(ratio)));
    }

    // One group per client: its header, its rows (the code left-aligned),
    // and the client's totals as the statement repeats them on its rows.
    const Pos geral = lineStarting(doc, s("Total Geral:"));
    Pos cursor{1, headings.y + 1};
    QString cliente;
    for (int i = 0; i < rel.size(); ++i) {
        if (rel.v(i, "DESCRICAO_CLIENTE") != cliente) {
            cliente = rel.v(i, "DESCRICAO_CLIENTE");
            // The cursor takes the heading's place before the check, so on failure the test stops
            // here and doesn't go on searching from an invalid position.
            cursor = lineStarting(doc, s("Cliente: ") + cliente, after(cursor), geral);
            QVERIFY2(cursor.valid(), qPrintable(cliente));
            QCOMPARE(lineText(doc, cursor), s("Cliente: ") + cliente);
        }
        const QString code = rel.v(i, "CODIGO_PRODUTO");
        const Pos at = lineStarting(doc, code + u' ', after(cursor), geral);
        // Here the code starts at the margin and the description at 11.9, whereas the synthetic
        // layout right-aligns the code at 9.8.
        QVector<Cell> cells{{code, 0, Edge::Left}, {rel.v(i, "DESCRICAO_PRODUTO"), 11.9, Edge::Left}};
        for (const char *f : kSalesFields) {
            const Col &c = col(f);
            cells << Cell{text(rel, i, f, c.format), c.right()};
        }
        checkLine(doc, at, QString(), cells, "detail");
        cursor = at;
        // While the next row is the same client's, no total is due yet. The two rows must then
        // repeat the same client total, which is why the footer can be checked against the
        // client's last row alone.
        if (i + 1 < rel.size() && rel.v(i + 1, "DESCRICAO_CLIENTE") == cliente) {
            QCOMPARE(rel.v(i + 1, "VENDA_BRUTA_CLIENTE"), rel.v(i, "VENDA_BRUTA_CLIENTE"));
            continue;
        }
        const Pos total = lineStarting(doc, s("Total Cliente:"), after(cursor), geral);
        checkLine(doc, total, s("Total Cliente:"),
                  cellsOf(rel, i,
                          {{"QUANTIDADE_CLIENTE", "QUANTIDADE"}, {"PESO_CLIENTE", "PESO"},
                           {"PESO_MEDIO_CLIENTE", "PESO_MEDIO"}, {"PRECO_CLIENTE", "PRECO"},
                           {"PRAZO_MEDIO_GERAL_CLIENTE", "PRAZO_MEDIO"}, {"VENDA_BRUTA_CLIENTE", "VENDA_BRUTA"},
                           {"FRETE_CLIENTE", "FRETE"}, {"COMISSAO_CLIENTE", "COMISSAO"}, {"ICMS_CLIENTE", "ICMS"},
                           {"PIS_COFINS_CLIENTE", "PIS_COFINS"}, {"STIPI_CLIENTE", "STIPI"},
                           {"DESCONTO_CLIENTE", "DESCONTO"}, {"DESPESAS_ACESSORIAS_CLIENTE", "DESPESAS_ACESSORIAS"},
                           {"TOTAL_VENDA_LIQUIDA_CLIENTE", "TOTAL_VENDA_LIQUIDA"}, {"CUSTO_CLIENTE", "CUSTO"},
                           {"CUSTO_TOTAL_CLIENTE", "CUSTO_TOTAL"}, {"APURACAO_CLIENTE", "APURACAO"},
                           {"PERC_LIQUIDO_CLIENTE", "PERC_LIQUIDO_ITEM"}}),
                  "client totals");
        checkLine(doc, Pos{total.page, total.y + 5}, QString(),
                  cellsOf(rel, i,
                          {{"PERC_LIQUIDA_CLIENTE", "TOTAL_VENDA_LIQUIDA", PC},
                           {"PORCENTAGEM_CUSTO_CLIENTE", "CUSTO_TOTAL", PC}}),
                  "client percentages");
        // Moves on to the client's total and not to the percentages below it; the next search goes
        // by caption or code and passes over them.
        cursor = total;
    }
    // One group per client (the page header has its own "Cliente:").
    QCOMPARE(linesStarting(doc, s("Cliente:"), Pos{1, headings.y + 1}, geral).size(), 2);

    // The last row again, but the names are not all those of the synthetic statement: expenses and
    // the net percentage are DESPESAS_ACESSORIAS_GERAL and PERC_LIQUIDO_GERAL here.
    checkLine(doc, geral, s("Total Geral:"),
              cellsOf(rel, rel.size() - 1,
                      {{"QUANTIDADE_GERAL", "QUANTIDADE"}, {"PESO_GERAL", "PESO"}, {"PESO_MEDIO_GERAL", "PESO_MEDIO"},
                       {"PRECO_GERAL", "PRECO"}, {"PRAZO_MEDIO_GERAL", "PRAZO_MEDIO"},
                       {"VENDA_BRUTA_GERAL", "VENDA_BRUTA"}, {"FRETE_GERAL", "FRETE"},
                       {"COMISSAO_GERAL", "COMISSAO"}, {"ICMS_GERAL", "ICMS"}, {"PIS_COFINS_GERAL", "PIS_COFINS"},
                       {"STIPI_GERAL", "STIPI"}, {"DESCONTO_GERAL", "DESCONTO"},
                       {"DESPESAS_ACESSORIAS_GERAL", "DESPESAS_ACESSORIAS"},
                       {"TOTAL_VENDA_LIQUIDA_GERAL", "TOTAL_VENDA_LIQUIDA"}, {"CUSTO_GERAL", "CUSTO"},
                       {"CUSTO_TOTAL_GERAL", "CUSTO_TOTAL"}, {"APURACAO_GERAL", "APURACAO"},
                       {"PERC_LIQUIDO_GERAL", "PERC_LIQUIDO_ITEM"}}),
              "period totals");

    const Pos devTitle = lineStarting(doc, s("Devoluções / Bonificações"), geral);
    const Pos liquido = lineStarting(doc, s("Total Líquido:"), devTitle);
    QVERIFY(geral < devTitle && devTitle < liquido);
    // With true, the returns are also grouped by client and the summary has no bonus cell.
    checkReturns(doc, dev, devTitle, liquido, true);
    checkLine(doc, liquido, s("Total Líquido:"), netLine(rel, dev, true), "net line");
    // No billing summary by product line here.
    QVERIFY(doc.find(s("Resumo")).isEmpty());
}

void SyntheticLayoutsTest::returnsOpenLateOnceARun_data()
{
    // The column name must be the one QFETCH asks for in the test itself.
    QTest::addColumn<int>("variant");
    QTest::newRow("synthetic") << 1;
    QTest::newRow("by client") << 2;
}

// The run leaves the returns closed when there are sales; the summary opens
// them once a run, and a reprint starts over and prints the same page.
void SyntheticLayoutsTest::returnsOpenLateOnceARun()
{
    QFETCH(int, variant);
    CountingQueries queries(syntheticState(variant));
    SalesLayouts layouts(queries);
    QCOMPARE(prepareRun(queries, layouts), s(layoutOf(variant)));
    // prepareRun has opened the sales once and left the returns alone; only the printing below may
    // open them.
    QCOMPARE(queries.opened(salesOf(variant)), 1);
    QCOMPARE(queries.opened(returnsOf(variant)), 0);
    QVERIFY(!queries.query(s(returnsOf(variant))).isActive());
    re::Report *r = layouts.report(s(layoutOf(variant)));
    // Prints the same report object again and lists its words with page and position, to two
    // decimals, so equal lists mean equal pages and not just equal text. The file name changes
    // with each call.
    auto words = [&](const QString &name) {
        r->writePdf(pdf(name));
        const pdfwords::Doc doc = pdfwords::read(pdf(name));
        QStringList out;
        // The footer's height on the page where its word is first found is used for all pages.
        const double footer = doc.find(s("BREVANTA")).first().yMid();
        for (const auto &w : doc.words)
            if (std::abs(w.yMid() - footer) > 0.8) // the print time may change minute
                out << QStringLiteral("%1 %2 %3 %4").arg(w.page).arg(w.xMin, 0, 'f', 2).arg(w.yMin, 0, 'f', 2).arg(w.text);
        return out;
    };
    const QStringList first = words(s("vez1_%1").arg(variant));
    QCOMPARE(queries.opened(returnsOf(variant)), 1);
    QVERIFY(layouts.AbriuResumos());
    // Shows that the first print does contain the returns summary; two pages both lacking it would
    // be equal as well.
    QVERIFY(first.join(u' ').contains(s("Devoluções/Bonificações:")));
    const QStringList second = words(s("vez2_%1").arg(variant));
    QCOMPARE(queries.opened(returnsOf(variant)), 2);
    QCOMPARE(second, first);
}

void SyntheticLayoutsTest::withoutReturnsTheNetLineIsTheSales_data()
{
    QTest::addColumn<int>("variant");
    QTest::newRow("synthetic") << 1;
    QTest::newRow("by client") << 2;
}

// A period with sales and no returns: the returns block prints nothing (not
// even its summary caption), and the net line is the sales totals.
void SyntheticLayoutsTest::withoutReturnsTheNetLineIsTheSales()
{
    QFETCH(int, variant);
    FormState st = syntheticState(variant);
    // 11 March has one sale, of one product, and no returns, which gives the single sales row and
    // the empty returns checked below.
    st.cxDataInicial = st.cxDataFinal = QDate(2026, 3, 11);
    st.cxDataInicialText = st.cxDataFinalText = s("11/03/2026");
    const Rows rel = m_db->run(s(salesOf(variant)), st.params(), st.cxDataInicial, st.cxDataFinal);
    QCOMPARE(m_db->run(s(returnsOf(variant)), st.params(), st.cxDataInicial, st.cxDataFinal).size(), 0);
    QCOMPARE(rel.size(), 1);
    CountingQueries queries(st);
    SalesLayouts layouts(queries);
    const pdfwords::Doc doc = print(queries, layouts, s("sem_devolucoes_%1").arg(variant));
    // The returns are opened even though they turn out to be empty: the layout learns that there
    // is nothing to print by opening them.
    QCOMPARE(queries.opened(returnsOf(variant)), 1);
    QVERIFY(doc.find(s("Devoluções")).isEmpty());
    QVERIFY(doc.find(s("Devoluções/Bonificações:")).isEmpty());
    const Pos geral = lineStarting(doc, s("Total Geral:"));
    const Pos liquido = lineStarting(doc, s("Total Líquido:"), geral);
    // Right under the totals: the empty block takes no room.
    QVERIFY(geral.valid() && liquido.valid() && liquido.y - geral.y < 16);
    // An empty Rows makes netLine skip every subtraction, so what is left are the sales totals of
    // the period.
    const QVector<Cell> net = netLine(rel, Rows(), variant == 2);
    checkLine(doc, liquido, s("Total Líquido:"), net, "net line");
    // Each net value is the sales total of its column.
    QCOMPARE(net[3].text, fmt(rel.v(0, "VENDA_BRUTA_GERAL"), M2));
    QCOMPARE(net[11].text, fmt(rel.v(0, "CUSTO_TOTAL_GERAL"), M2));
}

void SyntheticLayoutsTest::reasonOptionOff_data()
{
    QTest::addColumn<int>("variant");
    QTest::newRow("synthetic") << 1;
    QTest::newRow("by client") << 2;
}

// With the reason option off, the type totals and the summary stay while the reason headings and
// totals disappear, both the word "Motivo" and a reason's own text.
void SyntheticLayoutsTest::reasonOptionOff()
{
    QFETCH(int, variant);
    FormState st = syntheticState(variant);
    st.ckbQuebraMotivoDevolucao = false;
    CountingQueries queries(st);
    SalesLayouts layouts(queries);
    const pdfwords::Doc doc = print(queries, layouts, s("sem_motivo_%1").arg(variant));
    QVERIFY(lineStarting(doc, s("Total DEVOLUÇÃO:")).valid());
    QVERIFY(lineStarting(doc, s("Total Devoluções/Bonificações:")).valid());
    QVERIFY(doc.find(s("Motivo")).isEmpty());
    QVERIFY(doc.find(s("AVARIA")).isEmpty());
    // Back on, the same layouts print the reasons again.
    queries.state().ckbQuebraMotivoDevolucao = true;
    const pdfwords::Doc on = print(queries, layouts, s("com_motivo_%1").arg(variant));
    // One total for each of the two return reasons and one for the bonus delivery, which forms a
    // reason group of its own.
    QCOMPARE(linesStarting(on, s("Total Motivo Devolução:")).size(), 3);
    QVERIFY(lineStarting(on, s("AVARIA")).valid());
}

void SyntheticLayoutsTest::headingsAndBoxesOnEveryPage_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("rdjVendas");
    QTest::addColumn<bool>("vendas");
    QTest::addColumn<bool>("transferencia");
    // Six cases: each layout with rdjVendas 0, 1 and 2, and the two boxes expected to be ticked
    // for it.
    for (int v : {1, 2}) {
        const char *name = v == 1 ? "synthetic" : "by client";
        QTest::addRow("%s, sales", name) << v << 0 << true << false;
        QTest::addRow("%s, transfers", name) << v << 1 << false << true;
        QTest::addRow("%s, both", name) << v << 2 << true << true;
    }
}

// April has pages enough: every page starts with the column headings and
// shows the sale types chosen.
void SyntheticLayoutsTest::headingsAndBoxesOnEveryPage()
{
    QFETCH(int, variant);
    QFETCH(int, rdjVendas);
    QFETCH(bool, vendas);
    QFETCH(bool, transferencia);
    FormState st = syntheticState(variant);
    st.cxDataInicial = QDate(2026, 4, 1);
    st.cxDataFinal = QDate(2026, 4, 30);
    CountingQueries queries(st);
    SalesLayouts layouts(queries);
    re::Report *r = layouts.report(prepareRun(queries, layouts));
    // Set after prepareRun has opened the sales, so what varies between the cases is the choice
    // shown in the boxes while the prepared sales remain.
    queries.state().rdjVendas = rdjVendas;
    auto pages = r->generate();
    // With a single page, "every page" would prove nothing about the header being repeated.
    QVERIFY(pages->pageCount() >= 2);
    for (int p = 0; p < pages->pageCount(); ++p) {
        QVector<re::CheckItem> boxes;
        for (const auto &it : pages->page(p).items)
            if (auto *c = std::get_if<re::CheckItem>(&it))
                boxes << *c;
        QCOMPARE(boxes.size(), 2);
        // Sorted by position because the order of a page's items isn't relied on: the left box is
        // sales, the right one transfers.
        std::sort(boxes.begin(), boxes.end(), [](auto &a, auto &b) { return a.rect.left() < b.rect.left(); });
        QCOMPARE(boxes[0].checked, vendas);
        QCOMPARE(boxes[1].checked, transferencia);
    }
    // The PDF is checked in one case per layout only; the headings don't depend on the sale types,
    // and the file name carries just the variant.
    if (rdjVendas != 2)
        return;
    const pdfwords::Doc doc = print(queries, layouts, s("paginas_%1").arg(variant));
    QCOMPARE(doc.pageCount(), pages->pageCount());
    const double y = doc.find(s("Contribuição"), 1).value(0).yMid();
    // PDF pages are counted from 1, the generated pages above from 0. The heading must be at the
    // same height on each as on the first.
    for (int p = 1; p <= doc.pageCount(); ++p) {
        const auto h = doc.find(s("Contribuição"), p);
        QVERIFY2(h.size() >= 1 && std::abs(h[0].yMid() - y) < 0.1, qPrintable(QString::number(p)));
    }
    // The billing summary is not split between pages.
    if (variant == 1) {
        // Title and first product line on the same page stand for the whole block here.
        const Pos title = lineStarting(doc, s("Resumo por Linha de Produção"));
        const Pos line = lineStarting(doc, s("LINHA UM "));
        QVERIFY(title.valid() && line.valid());
        QCOMPARE(line.page, title.page);
    }
}

// The generated code needs the full class, which is declared in this file and not in a header, so
// it is included after it. The slots defined below are already declared in the class and run like
// the others.
QTEST_MAIN(SyntheticLayoutsTest)
#include "synthetic_layouts_test.moc"

// However many lines the period has, no page holds totals without a line of
// what they close: one product line at a time, the page break sweeps across
// the client's total, "Total Geral:", the returns block and the net line
// (and, in the synthetic layout, the billing summary kept on one page). The
// column headings are in the page header.
void SyntheticLayoutsTest::totalsNeverStandAlone_data()
{
    QTest::addColumn<int>("variant");
    QTest::newRow("by client") << 2;
    QTest::newRow("synthetic") << 1;
}

void SyntheticLayoutsTest::totalsNeverStandAlone()
{
    QFETCH(int, variant);
    // May: a return, and a sale of one more product each step (products 10
    // to 89 are the April ones).
    Db db;
    db.exec(s("insert into ardel_ven.produto select p, (1000 + p)::text, 'PRODUTO NUMERO ' || p, 1, 'KG'"
              "  from generate_series(10, 89) p;"
              "insert into ardel_mat.custo_medio select 5, 1, p, '2026-01-01', 2 from generate_series(10, 89) p;"));
    // The return is dated after all the sales and stays the same throughout, so only the number of
    // sold products changes between steps.
    db.note({.seq = 1, .data = s("2026-05-20 00:00"), .opcat = s("D"), .motivo = 1});
    db.item({.nota = 1, .produto = 1, .valor = s("200"), .qdev = s("2"), .pdev = s("20")});
    FormState st = periodState(variant, QDate(2026, 5, 1), QDate(2026, 5, 31));
    // 210 is the height of the landscape A4 page in millimetres. Lines outside these limits belong
    // to the page header or footer and are skipped below.
    const double top = kLeft + 60.6, bottom = 210 - kLeft - 5; // the page body
    // products counts the sales inserted so far and carries over from step to step; breaks counts
    // the steps in which a page ended between "Total Geral:" and the net line.
    int products = 0, breaks = 0;
    // From 8 to 44 lines, one at a time, so that the page break falls on each successive line of
    // the closing blocks. The last step reaches product 53, within the products inserted above.
    for (int lines = 8; lines <= 44; ++lines) {
        // Adds just what is missing: eight sales on the first step, one on each step after it.
        while (products < lines) {
            db.note({.seq = 100 + products, .data = s("2026-05-04 10:00")});
            db.item({.nota = 100 + products, .produto = 10 + products, .qtd = s("1"), .peso = s("1"),
                     .valor = s("10")});
            ++products;
        }
        (void)db.connection(); // the rows reach the server
        // A new query set and new layouts for each step, so nothing read in the previous step can
        // be printed again.
        QuerySet queries(st);
        SalesLayouts layouts(queries);
        const pdfwords::Doc doc = print(queries, layouts, QStringLiteral("quebra_%1_%2").arg(variant).arg(lines));
        const QString run = QStringLiteral("%1 lines").arg(lines);
        const QVector<Line> printed = allLines(doc);
        for (int page = 1; page <= doc.pageCount(); ++page) {
            // Starts false on each page: a line beginning with "Total " fails until a line
            // beginning with a digit, such as a product's code, has appeared in that page's body.
            bool content = false;
            for (const Line &l : printed) {
                if (l.at.page != page || l.at.y < top || l.at.y > bottom)
                    continue;
                QVERIFY2(content || !l.text.startsWith(QLatin1String("Total ")),
                         qPrintable(QStringLiteral("%1, page %2 starts with totals: %3").arg(run).arg(page).arg(l.text)));
                content = content || (!l.text.isEmpty() && l.text[0].isDigit());
            }
        }
        // Every line once; the net line with the returns' total it follows.
        for (int k = 0; k < lines; ++k)
            QCOMPARE(countStarting(printed, QStringLiteral("%1 ").arg(1010 + k)), 1);
        QCOMPARE(countStarting(printed, s("101 ")), 1); // the returned product
        QCOMPARE(countStarting(printed, s("Total Geral:")), 1);
        Pos geral, returns, net;
        for (const Line &l : printed) {
            if (l.text.startsWith(s("Total Geral:")))
                geral = l.at;
            if (l.text.startsWith(s("Total Devoluções/Bonificações:")))
                returns = l.at;
            if (l.text.startsWith(s("Total Líquido:")))
                net = l.at;
        }
        // The net line must come after the returns summary and on the same page, so it never opens
        // a page alone.
        QVERIFY2(returns.valid() && returns < net && net.page == returns.page, qPrintable(run));
        // Counts the steps where the break fell after "Total Geral:" and before the net line, the
        // range the sweep is meant to cross.
        if (geral.page < net.page)
            ++breaks;
    }
    // The sweep did break inside the totals.
    QVERIFY(breaks > 0);
}
