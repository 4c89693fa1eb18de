// The statement's layouts printed over a small fixture on the real server,
// read back from their PDF: where every column sits, and that every figure
// on the page is the statements' figure.

#include "tests/reports/sales_result/fixture.h"
#include "tests/reports/sales_result/layout_test_base.h"
#include "tests/reports/sales_result/printed_lines.h"

#include "printing/engine/displayformat.h"
#include "printing/engine/layoutfile.h"
#include "printing/engine/report.h"
#include "printing/query_pipeline.h"
#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "tests/printing/engine/pdfwords.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <tuple>

using namespace salesfx;
using namespace ardel::sales_result;
using namespace printedlines;
namespace re = reportengine;

namespace {

// The column of the sales grid: left edge and width.
struct Col
{
    // Millimetres measured from the left margin, not from the paper's edge. The checks add kLeft
    // before they compare with a word's position in the PDF.
    double left, width;
    // Figures are right-aligned, so this edge is what identifies a column. Column 10 ends at 110.6
    // + 16.9 = 127.5. Left edges would not do, because a short number starts well inside its box.
    double right() const { return left + width; }
};

// Keyed by the column's number, which the tables of fields further down repeat in their col
// member. Neighbouring boxes can overlap: column 4 ends at 61.1 and column 5 starts at 60.9. The
// right edges are all different, though, which is why the checks match on them. Lookups use at(),
// so a column number that is not listed throws instead of adding an entry.
const std::map<int, Col> kGrid = {
    {1, {0.3, 9.8}},     {2, {10.6, 30.7}},   {3, {41.3, 12.4}},   {4, {54.5, 6.6}},    {5, {60.9, 13.8}},
    {6, {75.1, 9.3}},    {7, {85.3, 6.3}},    {8, {92.1, 10.8}},   {9, {103.4, 6.3}},   {10, {110.6, 16.9}},
    {11, {128.1, 12.2}}, {12, {140.8, 11.1}}, {13, {152.4, 11.4}}, {14, {164.3, 12.2}}, {15, {177.5, 11.1}},
    {16, {189.7, 12.7}}, {17, {203.7, 13.5}}, {18, {218.3, 14.6}}, {19, {233.9, 10.6}}, {20, {245.3, 15.9}},
    {21, {263.0, 12.2}}, {22, {277.0, 6.6}},
};

// The returns block: columns by the field they show.
const std::map<QString, Col> kReturns = {
    {s("CODIGO_PRODUTO"), {7.1, 9.8}},
    {s("DESCRICAO_PRODUTO"), {17.5, 36.0}},
    {s("QUANTIDADE"), {54.5, 8.7}},
    {s("PESO"), {63.8, 13.8}},
    {s("PESO_MEDIO"), {78.1, 9.3}},
    {s("CIFRA_CONVERSAO"), {88.1, 6.6}},
    {s("PRECO"), {94.7, 10.8}},
    {s("VENDA_BRUTA"), {110.6, 16.9}},
    {s("FRETE"), {128.1, 12.2}},
    {s("COMISSAO"), {140.8, 11.1}},
    {s("ICMS"), {152.4, 11.4}},
    {s("PIS_COFINS"), {164.3, 12.2}},
    {s("STIPI"), {177.5, 11.1}},
    {s("DESPESAS_ACESSORIAS"), {203.7, 13.5}},
    {s("TOTAL_VENDA_LIQUIDA"), {218.3, 14.6}},
    {s("CUSTO"), {233.9, 10.6}},
    {s("CUSTO_TOTAL"), {245.3, 15.9}},
};

// Position of one of the lines that begin with the given text. nth counts from 0 in the order
// linesStarting returns them, so nth = 1 asks for the second "Total Agente:". The footer checks
// rely on that order being the print order.
Pos lineStarting(const pdfwords::Doc &doc, const QString &start, int nth = 0)
{
    const QVector<Pos> all = linesStarting(doc, start);
    // Too few matches give a default Pos instead of an index out of range. Callers ask valid(),
    // and some of them use its being invalid as proof that a line was not printed.
    return nth < all.size() ? all[nth] : Pos{};
}

// The state of a plain analytic run over March 2026.
FormState analyticState()
{
    // The first argument is the report variant, the value kept in rdgTipoRel: 0 here, while the
    // summary-only tests set 3. Tests that need other options change the returned copy before they
    // build a QuerySet from it.
    return periodState(0, QDate(2026, 3, 1), QDate(2026, 3, 31));
}

} // namespace

// Most tests share one database filled by initTestCase, and each keeps to its own dates: March for
// the analytic runs, 14/04 for the zero-gross note, 21/04 for the rounding tie. A row added to
// March would change counts the tests state outright, such as the four sales rows. Tests that need
// a different March build a Db of their own.
class SalesLayoutsTest : public LayoutTestBase
{
    Q_OBJECT

private:
    // Created in initTestCase and dropped in cleanupTestCase, so its life is that of the run and
    // not of the test object. Tests with their own local Db leave it alone.
    std::unique_ptr<Db> m_db;

private slots:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void everyStatementsColumnsAreKnownWithoutRunningIt();
    void everyLayoutLoadsAndTakesTheRunsTexts();
    void badFieldInALayoutFileIsNamed();
    void analyticPlacesEveryColumn();
    void analyticFiguresAreTheStatements();
    void zeroGrossLineCostsItsFreight();
    void netLineOnARoundingTie();
    void reasonOptionOffPrintsNoReasonBands();
    void priceTableColumnSwitch();
    void twoPrintsGiveTheSameWords();
    void streamedSalesPrintTheSameWords();
    void returnsOnlyDayPrintsItsPlaceholderAlone();
    void totalsNeverStartAPageAlone();
    void summaryOnlyLayout();
    // Qt Test pairs a slot with its data slot by name: it calls the one ending in _data first,
    // then runs the other once for each row. Renaming one without the other would break the
    // pairing.
    void currencyCaptions_data();
    void currencyCaptions();
    void saleTypeBoxesOnEveryPage_data();
    void saleTypeBoxesOnEveryPage();
};

// Fills the shared fixture. The figures are chosen for the cases the tests look for: a description
// too long for its column, a half unit, a day with returns next to a day without, two agents on
// one day, and a sale whose gross is zero. The expected counts and literal figures further down
// depend on these rows.
void SalesLayoutsTest::initTestCase()
{
    // The process's locale says otherwise: the pages print in the module's
    // language (Portuguese here), never in the process's conventions.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A failed check here makes Qt Test skip the test functions, so none of them runs without a
    // directory to print into.
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<Db>();
    m_db->exec(s(
        "insert into ardel_ven.produto values (4, '104', 'PRODUTO COM UMA DESCRICAO BEM LONGA QUE NAO "
        "CABE EM UMA SO LINHA DA COLUNA FIM', 2, 'UN');"
        "insert into ardel_mat.custo_medio select e, 1, 4, '2026-01-01', 12.25 from unnest(array[5, 7, 9]) e;"
        "insert into ardel_fin.cotacao_indice values (2, '2026-03-20', 6.25);"));
    // 10/03: agents 10 and 20, returns and a bonus; 11/03: sales only.
    m_db->note({.seq = 1, .data = s("2026-03-10 10:00"), .representante = 10});
    // A second agent on the same day gives 10/03 two agent groups under one date total.
    m_db->note({.seq = 2, .data = s("2026-03-10 11:00"), .cliente = 200, .representante = 20, .pedido = 600});
    // The last sales day of March has no returns. It shows that a net line without returns equals
    // the sales, and that the layouts still move on to this date at the end of a run.
    m_db->note({.seq = 3, .data = s("2026-03-11 09:00"), .representante = 10});
    // Two returns with different reasons on one day, so the returns block has more than one reason
    // group to total. The bonus further down carries no reason and makes the second return type.
    m_db->note({.seq = 4, .data = s("2026-03-10 00:00"), .opcat = s("D"), .motivo = 1});
    m_db->note({.seq = 5, .data = s("2026-03-10 00:00"), .opcat = s("D"), .motivo = 2});
    m_db->note({.seq = 6, .data = s("2026-03-10 00:00"), .opcat = s("B")});
    // Freight, commission, taxes, discount and surcharge are all given a value here, so that these
    // columns print something other than zero on at least one row. A figure printed in a
    // neighbour's column would then show.
    m_db->item({.nota = 1,
                .produto = 1,
                .qtd = s("10"),
                .peso = s("100"),
                .valor = s("1000"),
                .comissao = s("30"),
                .frete = s("50"),
                .icms = s("120"),
                .pis = s("40"),
                .cofins = s("52.5"),
                .desconto = s("10"),
                .despesas = s("5")});
    m_db->item(
        {.nota = 1, .produto = 2, .qtd = s("3"), .peso = s("6"), .valor = s("450.5"), .icms = s("54.06")});
    // Product 4 is the one inserted above with the long description, code 104. This is its only
    // sale, so the code and the closing word FIM each point to one place on the page.
    m_db->item(
        {.nota = 2, .produto = 4, .qtd = s("2"), .peso = s("4"), .valor = s("80"), .comissao = s("2.4")});
    // A half unit: the net quantity rounds to even (2), the detail's to 3.
    m_db->item(
        {.nota = 3, .produto = 2, .qtd = s("2.5"), .peso = s("10"), .valor = s("500"), .desconto = s("25")});
    // A return gives its quantity and weight in qdev and pdev, while a sale uses qtd and peso.
    m_db->item(
        {.nota = 4, .produto = 1, .valor = s("200"), .icms = s("24"), .qdev = s("2"), .pdev = s("20")});
    m_db->item({.nota = 5, .produto = 2, .valor = s("150"), .qdev = s("1"), .pdev = s("2")});
    m_db->item({.nota = 6, .produto = 2, .qtd = s("1"), .peso = s("2"), .valor = s("10")});
    // 14/04, a day of its own: agent 10 sells 200 and a complementary note
    // moves 15 of a value into freight (gross 0); agent 20 sells 50.
    m_db->note({.seq = 31, .data = s("2026-04-14 09:00"), .representante = 10});
    // Category 2 makes this the complementary note. It belongs to agent 10, so it lands in the
    // same agent group as the sale of 200.
    m_db->note({.seq = 32, .data = s("2026-04-14 10:00"), .representante = 10, .categoria = 2});
    m_db->note({.seq = 33, .data = s("2026-04-14 11:00"), .cliente = 200, .representante = 20, .pedido = 600});
    m_db->item({.nota = 31, .produto = 2, .qtd = s("4"), .peso = s("8"), .valor = s("200")});
    // The value of -15 and the freight of 15 cancel to a gross of 0. Quantity and weight are not
    // given, and the page prints them as 1 and 1,000. The ICMS of 1.8 is there to show in its own
    // column without changing the net.
    m_db->item({.nota = 32, .produto = 2, .valor = s("-15"), .frete = s("15"), .icms = s("1.8")});
    m_db->item({.nota = 33, .produto = 2, .qtd = s("1"), .peso = s("2"), .valor = s("50")});
    (void)m_db->connection();
}

// The layouts are checked against the statements' columns without running
// them: the names read from each statement's text are the ones it returns.
void SalesLayoutsTest::everyStatementsColumnsAreKnownWithoutRunningIt()
{
    // Opens each statement for real and compares the column names it returns with those read from
    // its text. The layouts check their fields against the latter, so a difference would let a
    // layout load with a field the statement never delivers, or refuse one that it does.
    const ReportParams p = defaultParams();
    for (const QString &name : queryNames()) {
        ardel::db::Query q(m_db->connection());
        loadQuery(q, name);
        // This statement takes the sales totals as parameters besides the period. A default
        // SalesTotals is enough, because the names are compared and not the figures.
        if (name == QLatin1String("Q_Total")) {
            p.bind(q, QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 31).startOfDay());
            SalesTotals().bind(q);
        } else if (name == QLatin1String("Q_Empresa")) {
            // Bound as the text of an array with a single element. The price table statement below
            // takes its numbers in the same form.
            q.paramByName(s("codigos_empresa")).setString(s("{5}"));
        } else if (name == QLatin1String("Q_TabelaPreco")) {
            q.paramByName(s("numeros_tabela")).setString(s("{T1}"));
        } else {
            p.bind(q, QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 31).startOfDay());
        }
        q.open();
        QStringList fields;
        // Names are lowered before the comparison. The lists must then agree in order as well as
        // in content, since two QStringLists are equal only element by element.
        for (const QString &f : q.fieldNames())
            fields << f.toLower();
        QCOMPARE(queryColumns(name), fields);
    }
}

// Loads each layout by name, checks its page and its source of rows, then applies the texts a run
// puts in the headers. Nothing is opened or printed by the test itself, so a failure here concerns
// the layout or its wiring and not the figures.
void SalesLayoutsTest::everyLayoutLoadsAndTakesTheRunsTexts()
{
    // The layouts are built on the query set, so it is declared first. Locals are destroyed in
    // reverse order, which lets the queries outlive the layouts that use them. The other tests
    // keep the same order.
    QuerySet queries(analyticState());
    SalesLayouts layouts(queries);
    for (const QString &name : layoutNames()) {
        // An unknown name gives null instead of a report, as the check with PPR_Nada after the
        // loop confirms.
        re::Report *r = layouts.report(name);
        QVERIFY2(r, qPrintable(name));
        QCOMPARE(r->name, name);
        // A4 lying on its side, in millimetres. The positions checked in the other tests assume
        // this size together with the left margin of 6.35.
        QCOMPARE(r->page.pageSize(), QSizeF(297, 210));
        QCOMPARE(r->page.marginLeft, 6.35);
        QVERIFY(!r->twoPass); // nothing prints a page count
        // Its rows come from the statement the runs open for it.
        const auto *main = dynamic_cast<const ardel::QueryPipeline *>(r->pipeline);
        QVERIFY2(main, qPrintable(name));
        // Compares addresses, not names or text. A layout reading from another query object with
        // the same statement would print from one that the run does not open.
        QCOMPARE(&main->query(), &queries.query(layoutQuery(name)));
    }
    QVERIFY(!layouts.report(s("PPR_Nada")));
    applyHeaderTexts(layouts, s("5 - 7"), s("10, 20"), s("T1"));
    // Switches the layouts to the price table's number. For each entry of priceColumns the
    // "Tabela" label must have become visible and the text component must now read NUMERO_TABELA
    // instead of the currency.
    applyPriceColumn(layouts, true);
    for (const auto &c : priceColumns) {
        re::Report *r = layouts.report(QString::fromLatin1(c.layout));
        QVERIFY(r->findAs<re::Label>(QString::fromLatin1(c.tabelaLabel))->visible);
        QCOMPARE(r->findAs<re::DBText>(QString::fromLatin1(c.field))->field, s("NUMERO_TABELA"));
        // Entries that name no sub-report have an empty part, and the lookup is made just for the
        // others.
        if (*c.part)
            QVERIFY(r->findAs<re::SubReport>(QString::fromLatin1(c.part)));
    }
    // The company text appears in several layouts under different component names. The table
    // drives the check, so a label added to the table is covered here too.
    for (const auto &l : empresaLabels)
        QCOMPARE(layouts.report(QString::fromLatin1(l.layout))
                     ->findAs<re::Label>(QString::fromLatin1(l.component))
                     ->caption,
                 s("5 - 7"));
}

// A misspelt field stops the layout from loading, naming file, line and field.
void SalesLayoutsTest::badFieldInALayoutFileIsNamed()
{
    // Works on a copy of the layout's text held in memory, so the layout's source stays as it is
    // for the other tests.
    QString text = layoutSource(s("PPR_ResultadoVenda"));
    // The trailing space makes the search stop at the whole name. Without it, a longer field name
    // that begins the same way could be hit, and the X would then fall in the middle of that name.
    const qsizetype at = text.indexOf(s("field=PRAZO_MEDIO "));
    // indexOf gives -1 when nothing is found. This stops the test before text is inserted at a
    // meaningless place.
    QVERIFY(at > 0);
    // "field=" has 6 characters and PRAZO_MEDIO has 11, so 17 places on is the space behind the
    // name. The X goes in before it and the field reads PRAZO_MEDIOX.
    text.insert(at + 17, u'X');
    // Lines count from 1: the number of line breaks before the field, plus one. It is computed
    // instead of written down, so that editing the layout above the field does not break the test.
    const int line = int(text.left(at).count(u'\n') + 1);
    re::MemoryPipeline dummy;
    re::LayoutResolver resolver;
    // Gives the loader the column names known for the pipeline's statement, next to a pipeline
    // without data. Fields can then be checked without a query being opened.
    resolver.pipeline = [&dummy](const QString &n) -> std::optional<re::PipelineRef> {
        const QString q = pipelineQuery(n);
        // A pipeline that belongs to no statement is reported as unknown, not as one without
        // columns. The loader can tell the two cases apart.
        if (q.isEmpty())
            return std::nullopt;
        return re::PipelineRef{&dummy, queryColumns(q)};
    };
    // Fragments a layout refers to come from the same place as the layouts themselves, so the text
    // is resolved here as a whole layout would be.
    resolver.fragment = [](const QString &n) -> std::optional<QString> { return layoutSource(n); };
    try {
        re::loadLayout(s("PPR_ResultadoVenda.layout"), text, resolver);
        // Reached only when the loader accepted the misspelt field.
        QFAIL("loaded");
    } catch (const re::LayoutError &e) {
        // The whole message is compared, since file, line, field and pipeline together are what
        // leads a layout's editor to the mistake.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral(
                     "PPR_ResultadoVenda.layout:%1: unknown field 'PRAZO_MEDIOX' of pipeline ppBDEPipeline1")
                     .arg(line));
    }
}

// Checks positions, not figures: title, parameter block, footer and column headings. Places are
// given from the margin, so each expected position is kLeft plus an offset, and kLeft also serves
// as the offset from the top of the paper.
void SalesLayoutsTest::analyticPlacesEveryColumn()
{
    QuerySet queries(analyticState());
    SalesLayouts layouts(queries);
    QString layout;
    const pdfwords::Doc doc = print(queries, layouts, s("analitico"), &layout);
    QCOMPARE(layout, QString::fromLatin1(PPR_ResultadoVenda));
    QVERIFY(doc.pageCount() >= 1);
    // The printable width: 297 less a margin of 6.35 on each side is 284.3. Texts aligned to the
    // right margin end at kLeft plus this.
    const double right = 284.3;

    // Title, right-aligned at the right margin, 15.9 mm into the header.
    const auto title = doc.find(s("Demonstrativo"), 1);
    QCOMPARE(title.size(), 1);
    QCOMPARE(doc.lineText(1, title[0].yMid()), s("Demonstrativo de Resultado de Venda"));
    const auto venda = doc.lineAt(1, title[0].yMid()).last();
    QVERIFY(std::abs(venda.xMax - (kLeft + right)) <= kTol);
    QVERIFY2(std::abs(title[0].yMin - (kLeft + 15.9)) <= 0.6, qPrintable(QString::number(title[0].yMin)));

    // The parameter block: captions end at 23.3 and 167, values start at
    // 23.8 and 168, rows 3.4 mm apart.
    const QStringList left{s("Empresa:"), s("Agente:"), s("Matriz:"), s("Cliente:"),
                           s("Pedido:"),  s("Linha:"),  s("Produto:")};
    // Both caption lists are indexed by the same row number. "Pedido:" and "Cliente:" occur in
    // both, so text alone cannot tell a left caption from a right one, and the loop below uses the
    // horizontal position as well.
    const QStringList rightCaptions{s("Custo:"),  s("Período:"), s("Moeda:"), s("Venda:"),
                                    s("Pedido:"), s("Cliente:"), s("Preço:")};
    double firstRow = 0;
    for (int row = 0; row < 7; ++row) {
        // The caption of the header block (not an agent bar's "Agente:").
        QVector<pdfwords::Word> w;
        // The header block ends 50.3 mm below the top margin, which shuts out the agent bars. The
        // limit of 30 mm shuts out the right-hand captions, which end at 167.
        for (const auto &x : doc.find(left[row], 1))
            if (x.yMid() < kLeft + 50.3 && x.xMax < kLeft + 30)
                w << x;
        QVERIFY2(w.size() == 1, qPrintable(left[row]));
        const pdfwords::Word &cap = w[0];
        QVERIFY2(std::abs(cap.xMax - (kLeft + 23.3)) <= kTol, qPrintable(left[row]));
        // The first caption found sets the reference for the rest. Row 6, for example, must sit at
        // firstRow + 3.4 * 6 = firstRow + 20.4. The spacing is checked without fixing where the
        // block itself starts.
        if (row == 0)
            firstRow = cap.yMid();
        QVERIFY2(std::abs(cap.yMid() - (firstRow + 3.4 * row)) <= kTol, qPrintable(left[row]));
        const auto line = doc.lineAt(1, cap.yMid());
        int at = 0;
        // Finds the caption's place among the words of its line, so that the next word can be
        // taken as its value. Comparing the coordinates exactly works because both are the stored
        // position of the same word.
        while (at < line.size() && line[at].xMin != cap.xMin)
            ++at;
        QVERIFY2(std::abs(line[at + 1].xMin - (kLeft + 23.8)) <= kTol, qPrintable(line[at + 1].text));
        // The right caption ends at 167, its value starts at 168.
        int rc = -1;
        // Starts behind the left caption and asks for a right edge beyond 150 mm, so a value on
        // the left that happens to read like a caption is not taken for one.
        for (int i = at + 1; i < line.size(); ++i)
            if (line[i].text == rightCaptions[row] && line[i].xMax > kLeft + 150)
                rc = i;
        // The left caption stands before the right one, so a caption that was found has an index
        // above 0. The -1 of a failed search is rejected by the same test.
        QVERIFY2(rc > 0, qPrintable(rightCaptions[row]));
        QVERIFY2(std::abs(line[rc].xMax - (kLeft + 167)) <= kTol, qPrintable(rightCaptions[row]));
        QVERIFY2(std::abs(line[rc + 1].xMin - (kLeft + 168)) <= kTol, qPrintable(line[rc + 1].text));
    }
    QCOMPARE(doc.lineText(1, firstRow + 3.4), s("Agente: <Todos> Período: 01/03/2026 a 31/03/2026"));
    // The report code at the right margin, level with rows 6 and 7.
    const auto ven50 = doc.find(s("VEN50"), 1);
    QCOMPARE(ven50.size(), 1);
    QVERIFY(std::abs(ven50[0].xMax - (kLeft + right)) <= kTol);
    // The allowed band runs from firstRow + 15 to firstRow + 22.9, which covers rows 6 and 7 at 17
    // and 20.4 with room for the height of the text.
    QVERIFY(ven50[0].yMin > firstRow + 3.4 * 5 - 2 && ven50[0].yMax < firstRow + 3.4 * 6 + 2.5);

    // Footer: maker label at the left, user at 89.7, page number at the right.
    for (int page = 1; page <= doc.pageCount(); ++page) {
        // Exactly one maker label is expected on each page. Its height is then used to pick out
        // the footer line, and other tests use the same word to leave the footer out of a
        // comparison.
        const auto maker = doc.find(s("BREVANTA"), page);
        QCOMPARE(maker.size(), 1);
        QVERIFY(std::abs(maker[0].xMin - kLeft) <= kTol);
        const auto footer = doc.lineAt(page, maker[0].yMid());
        QVERIFY(std::abs(footer[2].xMin - (kLeft + 89.7)) <= kTol);
        // The page number is read from the end of the line. The words between the user and the
        // number can vary in count with the print time, so counting from the left would not be
        // dependable here.
        QCOMPARE(footer[footer.size() - 2].text, s("Página:"));
        QCOMPARE(footer.last().text, QString::number(page));
        QVERIFY(std::abs(footer.last().xMax - (kLeft + right)) <= kTol);
        QVERIFY(doc.lineText(page, maker[0].yMid()).contains(s("Emissão:")));
        QVERIFY(maker[0].yMax <= 210 - kLeft + kTol);
    }

    // Column headings of the agent header: each heading line right-aligned
    // over its column, "Produto" centred over the first two.
    const std::map<int, QStringList> headings = {
        {3, {s("Documento")}},
        {4, {s("Qtde")}},
        {5, {s("Peso")}},
        {6, {s("Peso"), s("Médio")}},
        {7, {s("Moeda")}},
        {8, {s("Preço"), s("Venda")}},
        {9, {s("Prazo"), s("Médio")}},
        {10, {s("Venda"), s("Bruta")}},
        {11, {s("Frete")}},
        {12, {s("Comissão")}},
        {13, {s("ICMS")}},
        {14, {s("PIS/COFINS")}},
        {15, {s("ST/IPI")}},
        {16, {s("Descontos")}},
        {17, {s("Acréscimo")}},
        {18, {s("Total"), s("Venda"), s("Líquida")}},
        {19, {s("Custo"), s("Unitário")}},
        {20, {s("Custo"), s("Total")}},
        {21, {s("de"), s("Contribuição")}},
        {22, {s("%")}},
    };
    const Pos agentBar = lineStarting(doc, s("Agente: 000010"));
    QVERIFY(agentBar.valid());
    for (const auto &[col, lines] : headings) {
        // Height of the previous heading line of the same column. It starts below zero so that the
        // first word always passes.
        double lastY = -1;
        for (const QString &h : lines) {
            bool found = false;
            // Words such as "Peso", "Custo" and "Venda" head more than one column. A match must
            // therefore lie within 14 mm under the agent bar and end at this column's right edge.
            // Column 6, for instance, accepts a "Peso" ending at 75.1 + 9.3 = 84.4, while the one
            // of column 5 ends at 74.7.
            for (const auto &w : doc.find(h, agentBar.page))
                if (w.yMid() > agentBar.y && w.yMid() < agentBar.y + 14 &&
                    std::abs(w.xMax - (kLeft + kGrid.at(col).right())) <= kTol) {
                    QVERIFY2(w.yMid() > lastY, qPrintable(h)); // stacked top to bottom
                    lastY = w.yMid();
                    found = true;
                    break;
                }
            QVERIFY2(found, qPrintable(QStringLiteral("heading %1 of column %2").arg(h).arg(col)));
        }
    }
    const auto produto = doc.find(s("Produto"), 1);
    bool centred = false;
    // The box starts at 0.3 and is 41.0 wide, so it ends at 41.3, the right edge of the
    // description column, and its middle is at 20.8. Other words "Produto" on the page may lie
    // elsewhere; one centred match is enough.
    for (const auto &w : produto)
        centred = centred || std::abs((w.xMin + w.xMax) / 2 - (kLeft + 0.3 + 41.0 / 2)) <= kTol;
    QVERIFY(centred);
    // The reversed headings of the returns block stay reversed.
    const Pos devTitle = lineStarting(doc, s("Devoluções / Bonificações"));
    // Collects the words within 10 mm under the block's title that end at 232.9, the right edge of
    // the net sales column. They come out as Total, Líquida, Venda, where the sales grid has
    // Total, Venda, Líquida. The test holds the layout to that order.
    QVERIFY(devTitle.valid());
    QStringList returnsHeadings;
    for (const auto &w : doc.words)
        if (w.page == devTitle.page && w.yMid() > devTitle.y + 1 && w.yMid() < devTitle.y + 10 &&
            std::abs(w.xMax - (kLeft + 232.9)) <= kTol)
            returnsHeadings << w.text;
    QCOMPARE(returnsHeadings, (QStringList{s("Total"), s("Líquida"), s("Venda")}));
}

// Runs the statements directly, prints the same period and compares the two figure by figure, from
// the detail rows through the agent, date and returns totals to the lines of the period. It ends
// with the state the run leaves behind in the queries and the layouts.
void SalesLayoutsTest::analyticFiguresAreTheStatements()
{
    const FormState st = analyticState();
    const Rows rel = m_db->run(s("Q_Relatorio"), st.params());
    const Rows dev = m_db->run(s("Q_Devolucoes"), st.params());
    // Two items on the first note and one on each of the next two. The return and bonus notes of
    // the same month must not appear among the sales.
    QCOMPARE(rel.size(), 4);
    QuerySet queries(st);
    SalesLayouts layouts(queries);
    const int totalsBefore = queries.requests(s("Q_Total"));
    const pdfwords::Doc doc = print(queries, layouts, s("analitico_valores"));
    QVERIFY(doc.pageCount() >= 2);

    // Detail rows, in the statement's order.
    const struct
    {
        // A null format marks a column that has none in the layout. The currency in column 7 is
        // compared as the statement's text. The average term in column 9 is a number and still
        // goes through fmt, and so the loop below treats it apart.
        int col;
        const char *field;
        const char *format;
    } detail[] = {{3, "NUMERO_NOTA_FISCAL", M0},
                  {4, "QUANTIDADE", M0},
                  {5, "PESO", M3},
                  {6, "PESO_MEDIO", M2},
                  {7, "CIFRA_CONVERSAO", nullptr},
                  {8, "PRECO", M3},
                  {9, "PRAZO_MEDIO", nullptr},
                  {10, "VENDA_BRUTA", M2},
                  {11, "FRETE", M3},
                  {12, "COMISSAO", M3},
                  {13, "ICMS", M2},
                  {14, "PIS_COFINS", M2},
                  {15, "STIPI", M2},
                  {16, "DESCONTO", M2},
                  {17, "DESPESAS_ACESSORIAS", M2},
                  {18, "TOTAL_VENDA_LIQUIDA", M2},
                  {19, "CUSTO", M3},
                  {20, "CUSTO_TOTAL", M2},
                  {21, "APURACAO", M2},
                  {22, "PERC_LIQUIDO_ITEM", M2}};
    // The returns block of 10/03 lies between its title and the net line.
    const Pos devFrom = lineStarting(doc, s("Devoluções / Bonificações"));
    // The first net line closes 10/03. The colon matters in the search: the period's line reads
    // "Total Líquido Período:" and must not be found here.
    const Pos devTo = lineStarting(doc, s("Total Líquido:"));
    QVERIFY(devFrom.valid() && devFrom < devTo);
    // Rows of one product in the sales grid. Codes such as 102 also begin lines in the returns
    // block, so what lies between its title and the net line is left out. The space after the code
    // prevents a match on a longer code.
    auto salesRows = [&](const QString &code) {
        QVector<Pos> out;
        for (const Pos &p : linesStarting(doc, code + u' '))
            if (p < devFrom || devTo < p)
                out << p;
        return out;
    };
    // How many rows of each code were already matched. Product 2 is sold on the 10th and again on
    // the 11th: its first row takes rows[0] and its second takes rows[1], so each printed line is
    // checked against one row of the statement.
    std::map<QString, int> seen;
    for (int i = 0; i < rel.size(); ++i) {
        const QString code = rel.v(i, "CODIGO_PRODUTO");
        const QVector<Pos> rows = salesRows(code);
        QVERIFY2(seen[code] < rows.size(), qPrintable(code));
        const Pos at = rows[seen[code]++];
        const double y = at.y;
        QVector<Cell> cells{{code, kGrid.at(1).right()}};
        const QString desc = rel.v(i, "DESCRICAO_PRODUTO");
        // Every word of the description is printed in its column, wrapped
        // when it is long; the row's first line holds its first words.
        double until = y + 0.5; // the next band's line
        // The long description runs over several lines. For code 104 the search goes down to just
        // above the agent total; for the other rows it stays within half a millimetre of the row's
        // own line, so that the next row's words are not collected.
        for (const Pos &p : linesStarting(doc, s("Total Agente:"), at))
            if (p.page == at.page && code == QLatin1String("104")) {
                until = p.y - 0.8;
                break;
            }
        QStringList all, first;
        // Gathers the words lying between the left edge of the description column and 41.3, its
        // right edge. The list named first keeps just those on the row's first line, because
        // checkLine compares a single line.
        for (const auto &w : doc.words)
            if (w.page == at.page && w.xMin >= kLeft + 10.6 - kTol && w.xMax <= kLeft + 41.3 + kTol &&
                w.yMid() > y - 0.5 && w.yMid() < until) {
                all << w.text;
                if (std::abs(w.yMid() - y) < 0.5)
                    first << w.text;
            }
        // Joining the lines again must give the whole description, so a wrap that drops or repeats
        // a word fails.
        QCOMPARE(all.join(u' '), desc);
        cells << Cell{first.join(u' '), 10.6, Edge::Left};
        for (const auto &d : detail)
            cells << Cell{d.format || d.col == 9 ? fmt(rel.v(i, d.field), d.format) : rel.v(i, d.field),
                          kGrid.at(d.col).right()};
        checkLine(doc, at, QString(), cells, "detail");
    }
    // The row after the long description starts under its last line.
    const Pos longRow = lineStarting(doc, s("104 "));
    // FIM is the last word of the long description. More than 3 mm below the row's first line
    // means the text did wrap, and its single occurrence rules out a cut or doubled text.
    const auto fim = doc.find(s("FIM"));
    QCOMPARE(fim.size(), 1);
    QCOMPARE(fim[0].page, longRow.page);
    QVERIFY(fim[0].yMid() > longRow.y + 3.0);
    const auto totalAgente = doc.find(s("Agente:"), longRow.page);
    bool below = false;
    for (const auto &w : totalAgente)
        below = below || (w.yMid() > fim[0].yMax && w.yMid() < fim[0].yMax + 4.5);
    QVERIFY(below); // the agent total follows right under the last line

    // Agent and date footers: the statement's totals of the group's rows.
    const struct
    {
        // The agent and date versions of a total do not follow one naming pattern
        // (VENDA_LIQUIDA_AGENTE beside TOTAL_VENDA_LIQUIDA_DATA), so both names are written out.
        // Column 7 is missing because a currency has no total.
        int col;
        const char *agente, *data, *format;
    } totals[] = {{4, "QUANTIDADE_GERAL_AGENTE", "QUANTIDADE_GERAL_DATA", M0},
                  {5, "PESO_GERAL_AGENTE", "PESO_GERAL_DATA", M3},
                  {6, "PESO_MEDIO_GERAL_AGENTE", "PESO_MEDIO_GERAL_DATA", M2},
                  {8, "PRECO_GERAL_AGENTE", "PRECO_GERAL_DATA", M3},
                  {9, "PRAZO_MEDIO_GERAL_AGENTE", "PRAZO_MEDIO_GERAL_DATA", nullptr},
                  {10, "VENDA_BRUTA_GERAL_AGENTE", "VENDA_BRUTA_GERAL_DATA", M2},
                  {11, "FRETE_GERAL_AGENTE", "FRETE_GERAL_DATA", M3},
                  {12, "COMISSAO_GERAL_AGENTE", "COMISSAO_GERAL_DATA", M3},
                  {13, "ICMS_GERAL_AGENTE", "ICMS_GERAL_DATA", M2},
                  {14, "PIS_COFINS_GERAL_AGENTE", "PIS_COFINS_GERAL_DATA", M2},
                  {15, "STIPI_GERAL_AGENTE", "STIPI_GERAL_DATA", M2},
                  {16, "DESCONTO_GERAL_AGENTE", "DESCONTO_GERAL_DATA", M2},
                  {17, "DESP_ACESSORIAS_GERAL_AGENTE", "DESP_ACESSORIAS_GERAL_DATA", M2},
                  {18, "VENDA_LIQUIDA_AGENTE", "TOTAL_VENDA_LIQUIDA_DATA", M2},
                  {19, "CUSTO_GERAL_AGENTE", "CUSTO_GERAL_DATA", M3},
                  {20, "CUSTO_TOTAL_GERAL_AGENTE", "CUSTO_TOTAL_GERAL_DATA", M2},
                  {21, "APURACAO_GERAL_AGENTE", "APURACAO_GERAL_DATA", M2},
                  {22, "PERC_GERAL_AGENTE", "PERC_GERAL_DATA", M2}};
    // The last row of each agent and of each date, in print order.
    QVector<int> agentEnds, dateEnds;
    // The statement repeats a group's totals on its rows, and the footer prints those of the last
    // one, so the test finds the last row of each group. A change of date also ends an agent
    // group, even if the same agent opens the next day. Four rows give three agent ends and two
    // date ends.
    for (int i = 0; i < rel.size(); ++i) {
        const bool lastOfDate =
            i + 1 == rel.size() || rel.v(i + 1, "DATA_FATURAMENTO") != rel.v(i, "DATA_FATURAMENTO");
        // When i is the last row, lastOfDate is already true and the row after it is not read.
        if (lastOfDate || rel.v(i + 1, "CODIGO_REPRESENTANTE") != rel.v(i, "CODIGO_REPRESENTANTE"))
            agentEnds << i;
        if (lastOfDate)
            dateEnds << i;
    }
    QCOMPARE(agentEnds.size(), 3);
    QCOMPARE(dateEnds.size(), 2);
    for (int k = 0; k < agentEnds.size(); ++k) {
        const int i = agentEnds[k];
        // The k-th agent footer on paper belongs to the k-th agent end, which works because both
        // are in print order.
        const Pos y = lineStarting(doc, s("Total Agente:"), k);
        QVector<Cell> cells;
        for (const auto &t : totals)
            cells << Cell{fmt(rel.v(i, t.agente), t.format), kGrid.at(t.col).right()};
        checkLine(doc, y, s("Total Agente:"), cells, "agent footer");
        // 5.3 mm lower, the two percentages.
        checkLine(doc, Pos{y.page, y.y + 5.3}, QString(),
                  {{fmt(rel.v(i, "PERC_TOTAL_VENDA_LIQ_AGENTE"), "0.00 %"), kGrid.at(18).right()},
                   {fmt(rel.v(i, "PORCENTAGEM_CUSTO_AGENTE"), "0.00 %"), kGrid.at(20).right()}},
                  "agent percentages");
    }
    // The agent code prints with six digits.
    QVERIFY(lineStarting(doc, s("Agente: 000010 - AGENTE DEZ")).valid());
    QVERIFY(lineStarting(doc, s("Agente: 000020 - AGENTE VINTE")).valid());

    for (int k = 0; k < dateEnds.size(); ++k) {
        const int i = dateEnds[k];
        const Pos y = lineStarting(doc, s("Total Data:"), k);
        QVector<Cell> cells;
        for (const auto &t : totals)
            cells << Cell{fmt(rel.v(i, t.data), t.format), kGrid.at(t.col).right()};
        checkLine(doc, y, s("Total Data:"), cells, "date footer");

        // Net line: the date's sales less the date's returns (last row of
        // the returns of that date), 11 columns.
        const QString day = rel.v(i, "DATA_FATURAMENTO").left(10);
        // The returns carry their running totals on the rows, and the last row of the day holds
        // the complete ones. It stays -1 on a day without returns.
        int lastReturn = -1;
        for (int r = 0; r < dev.size(); ++r)
            if (dev.v(r, "DATA_FATURAMENTO").left(10) == day)
                lastReturn = r;
        // Without returns the amount to take off is a decimal zero, so the same subtraction serves
        // both kinds of day.
        auto ret = [&](const char *c) { return lastReturn < 0 ? re::Decimal() : dec(dev.v(lastReturn, c)); };
        // Rounded to a whole number with halves going to the even neighbour, before the average is
        // taken. On 11/03 the 2.5 units become 2, and 10 kg over 2 gives an average of 5,00 where
        // the unrounded quantity would give 4,00.
        const re::Decimal qtde =
            (dec(rel.v(i, "QUANTIDADE_GERAL_DATA")) - ret("QUANTIDADE_GERAL")).roundedHalfEven(0);
        const re::Decimal peso = dec(rel.v(i, "PESO_GERAL_DATA")) - ret("PESO_GERAL");
        const struct
        {
            int col;
            const char *sales, *returns, *format;
        } net[] = {{10, "VENDA_BRUTA_GERAL_DATA", "VENDA_BRUTA_GERAL", M2},
                   {12, "COMISSAO_GERAL_DATA", "COMISSAO_GERAL", M3},
                   {13, "ICMS_GERAL_DATA", "ICMS_GERAL", M2},
                   {14, "PIS_COFINS_GERAL_DATA", "PIS_COFINS_GERAL", M2},
                   {15, "STIPI_GERAL_DATA", "STIPI_GERAL", M2},
                   {17, "DESP_ACESSORIAS_GERAL_DATA", "DESPESAS_ACESSORIAS_GERAL", M2},
                   {18, "TOTAL_VENDA_LIQUIDA_DATA", "TOTAL_VENDA_LIQUIDA_GERAL", M2},
                   {20, "CUSTO_TOTAL_GERAL_DATA", "CUSTO_TOTAL_GERAL", M2}};
        // The average weight is divided by the rounded quantity. When that is zero the cell is
        // zero, since there is nothing to divide by.
        QVector<Cell> netCells{{fmt(qtde, M0), kGrid.at(4).right()},
                               {fmt(peso, M3), kGrid.at(5).right()},
                               {fmt(qtde.isZero() ? re::Decimal() : peso.divided(qtde), M2), kGrid.at(6).right()}};
        for (const auto &n : net)
            netCells << Cell{fmt(dec(rel.v(i, n.sales)) - ret(n.returns), n.format), kGrid.at(n.col).right()};
        checkLine(doc, lineStarting(doc, s("Total Líquido:"), k), s("Total Líquido:"), netCells, "net line");
        if (k == 1) {
            // 11/03 has no returns: its net line is its sales, the average
            // weight over the rounded quantity.
            QCOMPARE(lastReturn, -1);
            // These literals keep the check from resting on the formula above alone. Index 0 is
            // the quantity, 2 the average weight, 3 the gross and 9 the net, following the order
            // in which netCells was filled.
            QCOMPARE(netCells[0].text, s("2"));
            QCOMPARE(netCells[2].text, s("5,00"));
            QCOMPARE(netCells[3].text, fmt(rel.v(i, "VENDA_BRUTA_GERAL_DATA"), M2));
            QCOMPARE(netCells[9].text, fmt(rel.v(i, "TOTAL_VENDA_LIQUIDA_DATA"), M2));
        } else {
            QVERIFY(lastReturn >= 0);
            // On the day with returns the net must differ from the gross sales. Otherwise a net
            // line that ignored the returns could pass.
            QVERIFY(netCells[3].text != fmt(rel.v(i, "VENDA_BRUTA_GERAL_DATA"), M2));
        }
    }
    QVERIFY(!lineStarting(doc, s("Devoluções / Bonificações"), 1).valid()); // only the 10th has returns

    // The returns of 10/03, by type and reason, with their sums.
    QVERIFY(dev.size() >= 3);
    // Counts the rows matched per code, as for the sales, but the search is confined to the
    // returns block.
    std::map<QString, int> seenReturns;
    for (int r = 0; r < dev.size(); ++r) {
        const QString code = fmt(dev.v(r, "CODIGO_PRODUTO"), nullptr);
        const QVector<Pos> rows = linesStarting(doc, code + u' ', devFrom, devTo);
        QVERIFY2(seenReturns[code] < rows.size(), qPrintable(code));
        const Pos y = rows[seenReturns[code]++];
        QVector<Cell> cells{{code, kReturns.at(s("CODIGO_PRODUTO")).right()},
                            {dev.v(r, "DESCRICAO_PRODUTO"), kReturns.at(s("DESCRICAO_PRODUTO")).left, Edge::Left}};
        const struct
        {
            const char *field, *format;
        } rd[] = {{"QUANTIDADE", "#,##0.00"},
                  {"PESO", M3},
                  {"PESO_MEDIO", M2},
                  {"CIFRA_CONVERSAO", nullptr},
                  {"PRECO", M3},
                  {"VENDA_BRUTA", M2},
                  {"FRETE", M3},
                  {"COMISSAO", M3},
                  {"ICMS", M2},
                  {"PIS_COFINS", M2},
                  {"STIPI", M2},
                  {"DESPESAS_ACESSORIAS", M2},
                  {"TOTAL_VENDA_LIQUIDA", M2},
                  {"CUSTO", M3},
                  {"CUSTO_TOTAL", M2}};
        for (const auto &d : rd)
            cells << Cell{d.format ? fmt(dev.v(r, d.field), d.format) : dev.v(r, d.field),
                          kReturns.at(QString::fromLatin1(d.field)).right()};
        checkLine(doc, y, QString(), cells, "returns detail");
    }
    // Returns quantities keep two decimals.
    QVERIFY(!doc.find(s("2,00")).isEmpty());
    // Each return type's total, captioned with the type.
    QVERIFY(lineStarting(doc, s("Total DEVOLUÇÃO:")).valid());
    QVERIFY(lineStarting(doc, s("Total BONIFICACAO:")).valid());
    QVERIFY(lineStarting(doc, s("Total Motivo Devolução:")).valid());
    // The sub-report's summary: the sums over the date's returns.
    re::Decimal qt, ps, vb;
    // Added up here from the detail rows, because the sub-report's last line prints its own sums
    // instead of a field of the statement.
    for (int r = 0; r < dev.size(); ++r) {
        qt += dec(dev.v(r, "QUANTIDADE"));
        ps += dec(dev.v(r, "PESO"));
        vb += dec(dev.v(r, "VENDA_BRUTA"));
    }
    const Pos sumAt = lineStarting(doc, s("Total Devoluções/Bonificações:"));
    QVERIFY(sumAt.valid());
    const auto sumLine = doc.lineAt(sumAt.page, sumAt.y);
    // The caption takes words 0 and 1, so the figures start at word 2. The right edges checked
    // below are those of the weight column, 63.8 + 13.8 = 77.6, and of the gross column, 110.6 +
    // 16.9 = 127.5.
    QCOMPARE(sumLine[2].text, fmt(qt, "#,##0.00"));
    QCOMPARE(sumLine[3].text, fmt(ps, "#,###0.000"));
    QVERIFY(std::abs(sumLine[3].xMax - (kLeft + 77.6)) <= kTol);
    QCOMPARE(sumLine[5].text, fmt(vb, "#,##0.00"));
    QVERIFY(std::abs(sumLine[5].xMax - (kLeft + 127.5)) <= kTol);

    // The period: sales from the main statement, returns and net from the
    // totals statement for the same run.
    const int last = rel.size() - 1;
    // Repeats what a run does: the totals statement takes the figures of the main statement's last
    // row as parameters. The query must therefore be opened and moved to that row before fromQuery
    // reads it.
    const Rows total = [&] {
        ardel::db::Query q(m_db->connection());
        loadQuery(q, s("Q_Relatorio"));
        st.params().AbrirConsulta(q, st.cxDataInicial, st.cxDataFinal);
        q.last();
        return m_db->runTotal(st.params(), SalesTotals::fromQuery(q));
    }();
    const struct
    {
        // Field names for the three lines of the period: sales, returns (d) and net (l). The unit
        // cost has a figure for the sales alone, and its null names keep the column out of the
        // other two lines.
        int col;
        const char *sales, *d, *l, *format;
    } period[] = {
        {4, "QUANTIDADE_GERAL", "QUANTIDADE_GERAL_D", "QUANTIDADE_GERAL_L", M0},
        {5, "PESO_GERAL", "PESO_GERAL_D", "PESO_GERAL_L", M3},
        {6, "PESO_MEDIO_GERAL", "PESO_MEDIO_D", "PESO_MEDIO_L", M2},
        {10, "VENDA_BRUTA_GERAL", "VENDA_BRUTA_GERAL_D", "VENDA_BRUTA_GERAL_L", M2},
        {12, "COMISSAO_GERAL", "COMISSAO_GERAL_D", "COMISSAO_GERAL_L", M3},
        {13, "ICMS_GERAL", "ICMS_GERAL_D", "ICMS_GERAL_L", M2},
        {14, "PIS_COFINS_GERAL", "PIS_COFINS_GERAL_D", "PIS_COFINS_GERAL_L", M2},
        {15, "STIPI_GERAL", "STIPI_GERAL_D", "STIPI_GERAL_L", M2},
        {17, "DESPESAS_ACESSORIAS_GERAL", "DESPESAS_ACESSORIAS_GERAL_D", "DESPESAS_ACESSORIAS_GERAL_L", M2},
        {18, "TOTAL_VENDA_LIQUIDA_GERAL", "TOTAL_VENDA_LIQUIDA_GERAL_D", "TOTAL_VENDA_LIQUIDA_GERAL_L", M2},
        {19, "CUSTO_GERAL", nullptr, nullptr, M3},
        {20, "CUSTO_TOTAL_GERAL", "CUSTO_TOTAL_GERAL_D", "CUSTO_TOTAL_GERAL_L", M2}};
    QVector<Cell> sales, returns, net;
    for (const auto &p : period) {
        sales << Cell{fmt(rel.v(last, p.sales), p.format), kGrid.at(p.col).right()};
        if (p.d) {
            returns << Cell{fmt(total.v(0, p.d), p.format), kGrid.at(p.col).right()};
            net << Cell{fmt(total.v(0, p.l), p.format), kGrid.at(p.col).right()};
        }
    }
    checkLine(doc, lineStarting(doc, s("Total Vendas Período:")), s("Total Vendas Período:"), sales,
              "period sales");
    checkLine(doc, lineStarting(doc, s("Total Dev./Bonificações Período:")),
              s("Total Dev./Bonificações Período:"), returns, "period returns");
    checkLine(doc, lineStarting(doc, s("Total Líquido Período:")), s("Total Líquido Período:"), net,
              "period net");
    // The totals statement was opened once, by the summary band.
    QCOMPARE(queries.requests(s("Q_Total")) - totalsBefore, 1);
    // Read after the print: the summaries count as opened, and the returns date is 11/03, the last
    // sales day, although that day has no returns.
    QVERIFY(layouts.AbriuResumos());
    QCOMPARE(layouts.DataDevolucao(), QDate(2026, 3, 11));
    // The returns stay restricted to the last date until the next run.
    ardel::db::Query &devolucoes = queries.query(s("Q_Devolucoes"));
    // Printing narrows the returns to one date at a time with a filter, so a printed query set
    // does not show the whole period. Anyone reading the returns after a print must expect that.
    QVERIFY(devolucoes.filtered());
    QCOMPARE(devolucoes.filter(), s("data_faturamento = '11/03/2026'"));
    // Preparing the next run lifts the filter. The record count is then again that of the full
    // statement, which the next print needs for its first day.
    prepareRun(queries, layouts);
    QVERIFY(!devolucoes.filtered());
    QCOMPARE(devolucoes.recordCount(), dev.size());
}

// A line whose gross is 0 still costs its freight: its net prints as minus
// the freight, and the agent's and the day's totals take it off.
void SalesLayoutsTest::zeroGrossLineCostsItsFreight()
{
    // A single day as the whole period, so the agent, date and period lines can be checked against
    // figures small enough to add up by hand.
    const FormState st = periodState(0, QDate(2026, 4, 14), QDate(2026, 4, 14));
    QuerySet queries(st);
    SalesLayouts layouts(queries);
    const pdfwords::Doc doc = print(queries, layouts, s("bruta_zero"));
    // The word printed with its right edge on a column of the grid.
    auto at = [&](Pos line, int col) {
        // Picks the word of a line by its right edge instead of its index, so an empty cell
        // further left does not shift the result. With no word there it gives an empty text, which
        // fails the comparison.
        for (const auto &w : doc.lineAt(line.page, line.y))
            if (std::abs(w.xMax - (kLeft + kGrid.at(col).right())) <= kTol)
                return w.text;
        return QString();
    };
    // The complementary note, the second line of agent 10.
    const Pos line = lineStarting(doc, s("102 PRODUTO UNIDADE 32 "));
    // Traced through: gross 0 less freight 15 is a net of -15, and less the cost of 7.50 it is a
    // result of -22.50. The ICMS of 1.80 prints but does not lower the net. The percentage prints
    // as 0,00, as a share of a gross of zero has no value.
    checkLine(doc, line, QString(),
              {{s("102"), kGrid.at(1).right()},
               {s("PRODUTO UNIDADE"), 10.6, Edge::Left},
               {s("32"), kGrid.at(3).right()},
               {s("1"), kGrid.at(4).right()},
               {s("1,000"), kGrid.at(5).right()},
               {s("1,00"), kGrid.at(6).right()},
               {s("R$"), kGrid.at(7).right()},
               {s("0,000"), kGrid.at(8).right()},
               {s("0"), kGrid.at(9).right()},
               {s("0,00"), kGrid.at(10).right()},
               {s("15,000"), kGrid.at(11).right()},
               {s("0,000"), kGrid.at(12).right()},
               {s("1,80"), kGrid.at(13).right()},
               {s("0,00"), kGrid.at(14).right()},
               {s("0,00"), kGrid.at(15).right()},
               {s("0,00"), kGrid.at(16).right()},
               {s("0,00"), kGrid.at(17).right()},
               {s("-15,00"), kGrid.at(18).right()},
               {s("7,500"), kGrid.at(19).right()},
               {s("7,50"), kGrid.at(20).right()},
               {s("-22,50"), kGrid.at(21).right()},
               {s("0,00"), kGrid.at(22).right()}},
              "zero-gross line");
    // Agent 10: gross 200, net 200 - 15, result 185 - 30 - 7.50.
    const Pos agent = lineStarting(doc, s("Total Agente:"), 0);
    QVERIFY(agent.valid());
    // Gross 200 and freight 15 give the net of 185. The costs are 4 * 7.50 = 30 and 7.50 for the
    // complementary note, which leaves 147.50, or 73.75 % of the gross.
    QCOMPARE(at(agent, 10), s("200,00"));
    QCOMPARE(at(agent, 11), s("15,000"));
    QCOMPARE(at(agent, 18), s("185,00"));
    QCOMPARE(at(agent, 21), s("147,50"));
    QCOMPARE(at(agent, 22), s("73,75"));
    // The first percentage is 185 of 200. The second agrees with (200 - 37.50) / 37.50, that is
    // 162.50 over a cost of 37.50.
    QCOMPARE(lineText(doc, Pos{agent.page, agent.y + 5.3}), s("92,50 % 433,33 %"));
    // Agent 20 adds its 50 to the day, and to the day's net line.
    QCOMPARE(at(lineStarting(doc, s("Total Agente:"), 1), 18), s("50,00"));
    const Pos date = lineStarting(doc, s("Total Data:"));
    QVERIFY(date.valid());
    // The day adds agent 20's sale of 50, whose cost is 7.50: gross 250, net 185 + 50 = 235,
    // result 147.50 + 42.50 = 190, and 190 of 250 is 76 %. With no returns on this day, the net
    // line and the period's sales show the same 235.
    QCOMPARE(at(date, 10), s("250,00"));
    QCOMPARE(at(date, 11), s("15,000"));
    QCOMPARE(at(date, 18), s("235,00"));
    QCOMPARE(at(date, 21), s("190,00"));
    QCOMPARE(at(date, 22), s("76,00"));
    QCOMPARE(at(lineStarting(doc, s("Total Líquido:")), 18), s("235,00"));
    QCOMPARE(at(lineStarting(doc, s("Total Vendas Período:")), 18), s("235,00"));
}

// A date's net line on rounding ties: the sales' PIS/COFINS 2.799,95 less
// the returns' 0,045 is 2.799,905, and 12,133 kg less 2,123 kg over the net
// 2 units is 5,005 kg. Both print their upper neighbour (half away from
// zero); taken in floating point they land just below the tie
// (2799.9049999999997) and print 2.799,90 and 5,00.
void SalesLayoutsTest::netLineOnARoundingTie()
{
    // Added during the test, on a date outside the periods of the others. The one sale and the one
    // return are alone in the run, so the net line is simply the first less the second.
    m_db->note({.seq = 41, .data = s("2026-04-21 10:00")});
    m_db->note({.seq = 42, .data = s("2026-04-21 00:00"), .opcat = s("D"), .motivo = 1});
    m_db->item({.nota = 41, .produto = 2, .qtd = s("3"), .peso = s("12.133"), .valor = s("3000"),
                .pis = s("2799.95")});
    m_db->item({.nota = 42, .produto = 2, .valor = s("0"), .pis = s("0.045"), .qdev = s("1"), .pdev = s("2.123")});
    const FormState st = periodState(0, QDate(2026, 4, 21), QDate(2026, 4, 21));
    const Rows rel = m_db->run(s("Q_Relatorio"), st.params(), st.cxDataInicial, st.cxDataFinal);
    const Rows dev = m_db->run(s("Q_Devolucoes"), st.params(), st.cxDataInicial, st.cxDataFinal);
    QCOMPARE(rel.size(), 1);
    QVERIFY(dev.size() >= 1);
    // The two operands are confirmed first. Should the statements deliver other values, the test
    // stops here and does not blame the rounding of the printed line.
    QCOMPARE(rel.v(0, "PIS_COFINS_GERAL_DATA"), s("2799.95"));
    QCOMPARE(dev.v(dev.size() - 1, "PIS_COFINS_GERAL"), s("0.045"));

    QuerySet queries(st);
    SalesLayouts layouts(queries);
    const pdfwords::Doc doc = print(queries, layouts, s("analitico_empate"));
    const Pos at = lineStarting(doc, s("Total Líquido:"));
    QVERIFY(at.valid());
    // Like the reader in the zero-gross test, but bound to this one line: it gives the word that
    // ends at the column's right edge, or an empty text.
    auto cellAt = [&](int col) {
        for (const pdfwords::Word &w : doc.lineAt(at.page, at.y))
            if (std::abs(w.xMax - (kLeft + kGrid.at(col).right())) <= kTol)
                return w.text;
        return QString();
    };
    // 3 units less 1 is 2, and 12.133 kg less 2.123 kg is 10.010 kg. The average, 10.010 / 2 =
    // 5.005, lies exactly between 5.00 and 5.01 and must print as 5,01.
    QCOMPARE(cellAt(4), s("2"));
    QCOMPARE(cellAt(5), s("10,010"));
    QCOMPARE(cellAt(6), s("5,01"));
    QCOMPARE(cellAt(14), s("2.799,91"));
    // The rest of the line is the statements' figures less each other, too.
    const int r = dev.size() - 1;
    // The sales side reads the day's only sales row. The returns side reads the last row, where
    // the running totals are complete.
    for (const auto &[col, sales, returns] :
         {std::tuple{10, "VENDA_BRUTA_GERAL_DATA", "VENDA_BRUTA_GERAL"},
          std::tuple{18, "TOTAL_VENDA_LIQUIDA_DATA", "TOTAL_VENDA_LIQUIDA_GERAL"},
          std::tuple{20, "CUSTO_TOTAL_GERAL_DATA", "CUSTO_TOTAL_GERAL"}})
        QCOMPARE(cellAt(col), fmt(dec(rel.v(0, sales)) - dec(dev.v(r, returns)), M2));
}

void SalesLayoutsTest::reasonOptionOffPrintsNoReasonBands()
{
    // Prints the same data with the option on and off. Running both shows that the reason bands
    // are absent because of the option and not because the data has none.
    for (bool reasons : {true, false}) {
        FormState st = analyticState();
        st.ckbQuebraMotivoDevolucao = reasons;
        QuerySet queries(st);
        SalesLayouts layouts(queries);
        const pdfwords::Doc doc = print(queries, layouts, s("motivo"));
        QCOMPARE(lineStarting(doc, s("Total Motivo Devolução:")).valid(), reasons);
        QCOMPARE(!doc.find(s("AVARIA")).isEmpty(), reasons);
        // The search distinguishes capitals: the column headings read "Peso" and do not count, so
        // the capital PESO comes from the reason's description.
        QCOMPARE(!doc.find(s("PESO")).isEmpty(), reasons); // "QUEBRA DE PESO"
        // The type groups print either way.
        QVERIFY(lineStarting(doc, s("Total DEVOLUÇÃO:")).valid());
    }
}

// With the price tables shown, column 7 of the sales grid and of the
// returns block reads "Tabela" / "Preço" and prints the table's number.
void SalesLayoutsTest::priceTableColumnSwitch()
{
    for (bool tabela : {false, true}) {
        FormState st = analyticState();
        st.CkBExibiTabelaPreco = tabela;
        const Rows rel = m_db->run(s("Q_Relatorio"), st.params());
        QuerySet queries(st);
        SalesLayouts layouts(queries);
        const pdfwords::Doc doc = print(queries, layouts, s("tabela"));
        // The rows of this fixture share one price table and one currency, so the value of the
        // first row is also what the other rows must show in the switched column.
        const QString value = tabela ? rel.v(0, "NUMERO_TABELA") : rel.v(0, "CIFRA_CONVERSAO");
        // A precondition of the test: the table's number and the currency must differ, or the page
        // would look alike with the option on and off.
        QVERIFY(!value.isEmpty() && value != rel.v(0, tabela ? "CIFRA_CONVERSAO" : "NUMERO_TABELA"));
        int sales = 0, returns = 0;
        for (const auto &w : doc.words) {
            // Column 7 of the sales grid ends at 85.3 + 6.3 = 91.6 and that of the returns at 88.1
            // + 6.6 = 94.7. The 3.1 mm between them is what tells the two blocks apart when the
            // same text is counted.
            if (w.text == value && std::abs(w.xMax - (kLeft + 91.6)) <= kTol)
                ++sales;
            if (w.text == value && std::abs(w.xMax - (kLeft + 94.7)) <= kTol)
                ++returns;
        }
        QCOMPARE(sales, rel.size());
        QVERIFY(returns >= 2);
        // The heading has two lines. The upper one, "Tabela", may appear just when the option is
        // on; the lower one must be there either way and changes from "Moeda" to "Preço". Limiting
        // both to this edge keeps the "Preço" over the sales price in column 8 out of it.
        for (const double edge : {91.6, 94.7}) {
            bool upper = false, lower = false;
            for (const auto &w : doc.words) {
                if (std::abs(w.xMax - (kLeft + edge)) > kTol)
                    continue;
                upper = upper || w.text == QLatin1String("Tabela");
                lower = lower || w.text == (tabela ? s("Preço") : s("Moeda"));
            }
            QCOMPARE(upper, tabela);
            QVERIFY(lower);
        }
    }
}

// A reprint recomputes everything and gives the same page.
void SalesLayoutsTest::twoPrintsGiveTheSameWords()
{
    QuerySet queries(analyticState());
    SalesLayouts layouts(queries);
    // Prepared once and printed twice. The second print starts from what the first one left in the
    // queries and in the layouts, and that must not leak into its figures.
    prepareRun(queries, layouts);
    const int totalsBefore = queries.requests(s("Q_Total"));
    re::Report *r = layouts.report(QString::fromLatin1(PPR_ResultadoVenda));
    // Turns a print into a list of page, position and word, so that a word that moved fails the
    // comparison as well as one that changed. The footer's height is taken from the first page and
    // holds for the others, as the footer sits at the same place on each.
    auto words = [&](const QString &name) {
        r->writePdf(pdf(name));
        const pdfwords::Doc doc = pdfwords::read(pdf(name));
        QStringList out;
        const double footer = doc.find(s("BREVANTA")).first().yMid();
        for (const auto &w : doc.words)
            if (std::abs(w.yMid() - footer) > 0.8) // the print time may change minute
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(w.page)
                           .arg(w.xMin, 0, 'f', 2)
                           .arg(w.yMin, 0, 'f', 2)
                           .arg(w.text);
        return out;
    };
    const QStringList first = words(s("vez1"));
    QCOMPARE(layouts.DataDevolucao(), QDate(2026, 3, 11));
    const QStringList second = words(s("vez2"));
    QCOMPARE(second, first);
    // Two more requests for two prints: the totals are asked for again each time and not kept from
    // the first.
    QCOMPARE(queries.requests(s("Q_Total")) - totalsBefore, 2); // reopened by the second run
    // Two empty lists would be equal too. The count makes sure there was a page to compare.
    QVERIFY(first.size() > 300);
}

// Sales read forward-only in small blocks, and each day's returns opened
// by its footer, print the page the whole period's rows print.
void SalesLayoutsTest::streamedSalesPrintTheSameWords()
{
    // Builds its own query set and layouts for each mode, so the two prints share nothing but the
    // data on the server.
    auto words = [&](bool streamed, const QString &name) {
        QuerySet queries(analyticState());
        // Blocks of 3 are smaller than the four sales rows, so reading must cross from one block
        // to the next during the print.
        if (streamed)
            queries.setOpening({Opening::Print, 3});
        SalesLayouts layouts(queries);
        QString layout;
        const pdfwords::Doc doc = print(queries, layouts, name, &layout);
        // A failing QCOMPARE leaves the function with a plain return, which does not compile in a
        // lambda that returns a list. The inner lambda gives it a function without a result to
        // leave; a failure is recorded and the outer one goes on.
        [&] { QCOMPARE(layout, QString::fromLatin1(PPR_ResultadoVenda)); }();
        // In this mode the returns are opened afresh for each day and not filtered from the whole
        // period. So the query ends without a filter, unlike after the ordinary print, and its
        // rows must carry the date the layouts stopped at.
        ardel::db::Query &dev = queries.query(s("Q_Devolucoes"));
        if (streamed) {
            // Left holding the last day alone, unfiltered.
            [&] {
                QVERIFY(!dev.filtered());
                for (dev.first(); !dev.eof(); dev.next())
                    QCOMPARE(dev.fieldByName(s("data_faturamento")).asDate(), layouts.DataDevolucao());
            }();
        }
        QStringList out;
        const double footer = doc.find(s("BREVANTA")).first().yMid();
        for (const auto &w : doc.words)
            if (std::abs(w.yMid() - footer) > 0.8) // the print time may change minute
                out << QStringLiteral("%1 %2 %3 %4").arg(w.page).arg(w.xMin, 0, 'f', 2).arg(w.yMin, 0, 'f', 2).arg(w.text);
        return out;
    };
    const QStringList whole = words(false, s("inteiro"));
    const QStringList streamed = words(true, s("fluxo"));
    QVERIFY(whole.size() > 300);
    // Makes sure the compared page has a returns block, since reading the returns day by day is
    // half of what is being tested.
    QVERIFY(whole.join(u'\n').contains(s("Devoluções")));
    QCOMPARE(streamed, whole);
}

// A billing day with only a return, between two days of sales: its
// placeholder row prints its description alone under the column headings,
// with no agent bar and no agent total; the day's sales total stays, and its
// net line is that total less the day's returns. Read forward-only, the
// same page.
void SalesLayoutsTest::returnsOnlyDayPrintsItsPlaceholderAlone()
{
    // A database of its own, because the shared fixture already has sales on other days of March
    // and the line counts below would not hold.
    Db db;
    db.note({.seq = 1, .data = s("2026-03-10 10:00"), .representante = 10});
    db.note({.seq = 2, .data = s("2026-03-12 00:00"), .opcat = s("D"), .motivo = 1});
    db.note({.seq = 3, .data = s("2026-03-13 09:00"), .cliente = 200, .representante = 20, .pedido = 600});
    db.item({.nota = 1, .produto = 1, .qtd = s("10"), .peso = s("100"), .valor = s("1000"), .icms = s("120")});
    db.item({.nota = 2, .produto = 2, .valor = s("150"), .icms = s("18"), .qdev = s("3"), .pdev = s("6")});
    db.item({.nota = 3, .produto = 2, .qtd = s("2"), .peso = s("4"), .valor = s("80")});
    const FormState st = analyticState();
    const Rows rel = db.run(s("Q_Relatorio"), st.params());
    const Rows dev = db.run(s("Q_Devolucoes"), st.params());
    // The placeholder is recognised by its null category. Rows gives a null as the text "<null>",
    // which is also how the missing agent is checked below.
    int ph = -1;
    for (int i = 0; i < rel.size(); ++i)
        if (rel.v(i, "OPERACAO_CATEGORIA") == QLatin1String("<null>"))
            ph = i;
    QVERIFY(ph >= 0);
    QCOMPARE(rel.v(ph, "DESCRICAO_PRODUTO"), s("Não há vendas nesta data"));
    QCOMPARE(rel.v(ph, "CODIGO_REPRESENTANTE"), s("<null>"));

    // Prints the period in either mode with a fresh query set. With blocks of 2, the three rows of
    // the period (two sales and the placeholder) do not fit in one read.
    auto run = [&](bool streamed, const QString &name) {
        QuerySet queries(st);
        if (streamed)
            queries.setOpening({Opening::Print, 2});
        SalesLayouts layouts(queries);
        QString layout;
        const pdfwords::Doc doc = print(queries, layouts, name, &layout);
        [&] { QCOMPARE(layout, QString::fromLatin1(PPR_ResultadoVenda)); }();
        return doc;
    };
    const pdfwords::Doc doc = run(false, s("so_devolucoes"));

    // The row: its description alone, where descriptions start.
    const QVector<Pos> row = linesStarting(doc, s("Não há vendas nesta data"));
    QCOMPARE(row.size(), 1);
    // The whole line must be the description, so a zero or a currency printed in another column
    // would fail here.
    QCOMPARE(lineText(doc, row[0]), s("Não há vendas nesta data"));
    QVERIFY(std::abs(doc.lineAt(row[0].page, row[0].y).first().xMin - (kLeft + kGrid.at(2).left)) <= kTol);
    // Its day: the column headings in place of the agent bar, the row, the
    // day's totals, then its returns block and net line; no agent bar, no
    // agent total.
    const Pos day = lineStarting(doc, s("Data Faturamento: 12/03/2026"));
    // The next day's bar closes the stretch of the document that belongs to 12/03. The checks
    // below search between the two bars, since the same captions occur on the days around it.
    const Pos next = lineStarting(doc, s("Data Faturamento: 13/03/2026"));
    QVERIFY(day.valid() && next.valid());
    QVERIFY(day < row[0] && row[0] < next);
    // If the day runs over a page break, the new page's header brings its own "Agente:" caption.
    // Lines within the top 50.3 mm are therefore accepted and lower ones are not.
    for (const Pos &p : linesStarting(doc, s("Agente:"), day, next)) // the page header has its own
        QVERIFY2(p.y < kLeft + 50.3, qPrintable(lineText(doc, p)));
    QVERIFY(linesStarting(doc, s("Total Agente:"), day, next).isEmpty());
    QCOMPARE(linesStarting(doc, s("Agente: 0000")).size(), 2);
    QCOMPARE(linesStarting(doc, s("Total Agente:")).size(), 2);
    QVector<Pos> headings;
    for (const auto &w : doc.find(s("Documento")))
        if (Pos here{w.page, w.yMid()}; day < here && here < next)
            headings << here;
    QCOMPARE(headings.size(), 1);
    QVERIFY(headings[0] < row[0]);
    QVERIFY(headings[0].y - day.y < 12); // right under the date bar
    // value(0) gives a default Pos when nothing was found, where indexing an empty list would be
    // out of range.
    const Pos total = linesStarting(doc, s("Total Data:"), day, next).value(0);
    const Pos returns = linesStarting(doc, s("Devoluções / Bonificações"), day, next).value(0);
    const Pos net = linesStarting(doc, s("Total Líquido:"), day, next).value(0);
    QVERIFY(row[0] < total && total < returns && returns < net);

    // A day without sales prints its totals caption alone: no stray zeros.
    checkLine(doc, total, s("Total Data:"), {}, "returns-only day's totals");

    // The net line: that total less the sum of the day's returns.
    auto returned = [&](const char *field) {
        // Adds the detail rows of the day and does not read their running totals, so the expected
        // net line is reached by another way than in the analytic test. The first 10 characters
        // are the date without its time.
        re::Decimal sum;
        for (int r = 0; r < dev.size(); ++r)
            if (dev.v(r, "DATA_FATURAMENTO").left(10) == rel.v(ph, "DATA_FATURAMENTO").left(10))
                sum += dec(dev.v(r, field));
        return sum;
    };
    // With a return of zero the net line would equal the day's total, and the subtraction would go
    // unproved.
    QVERIFY(!returned("VENDA_BRUTA").isZero());
    auto less = [&](const char *sales, const char *field) { return dec(rel.v(ph, sales)) - returned(field); };
    // The same rule as on ordinary days: the quantity is rounded to a whole number, halves to
    // even, and the average weight is then divided by the rounded figure.
    const re::Decimal qtde = less("QUANTIDADE_GERAL_DATA", "QUANTIDADE").roundedHalfEven(0);
    const re::Decimal peso = less("PESO_GERAL_DATA", "PESO");
    checkLine(doc, net, s("Total Líquido:"),
              {{fmt(qtde, M0), kGrid.at(4).right()},
               {fmt(peso, M3), kGrid.at(5).right()},
               {fmt(qtde.isZero() ? re::Decimal() : peso.divided(qtde), M2), kGrid.at(6).right()},
               {fmt(less("VENDA_BRUTA_GERAL_DATA", "VENDA_BRUTA"), M2), kGrid.at(10).right()},
               {fmt(less("COMISSAO_GERAL_DATA", "COMISSAO"), M3), kGrid.at(12).right()},
               {fmt(less("ICMS_GERAL_DATA", "ICMS"), M2), kGrid.at(13).right()},
               {fmt(less("PIS_COFINS_GERAL_DATA", "PIS_COFINS"), M2), kGrid.at(14).right()},
               {fmt(less("STIPI_GERAL_DATA", "STIPI"), M2), kGrid.at(15).right()},
               {fmt(less("DESP_ACESSORIAS_GERAL_DATA", "DESPESAS_ACESSORIAS"), M2), kGrid.at(17).right()},
               {fmt(less("TOTAL_VENDA_LIQUIDA_DATA", "VENDA_LIQUIDA"), M2), kGrid.at(18).right()},
               {fmt(less("CUSTO_TOTAL_GERAL_DATA", "CUSTO_TOTAL"), M2), kGrid.at(20).right()}},
              "returns-only day's net line");

    // The sales rows around it keep every cell.
    for (const char *code : {"101 ", "102 "}) {
        // Searches before the returns-only day and after it, which leaves out the return of
        // product 102 printed inside it.
        const QVector<Pos> sales = linesStarting(doc, s(code), {}, day) + linesStarting(doc, s(code), next);
        QVERIFY2(!sales.isEmpty(), code);
        QVERIFY2(doc.lineAt(sales[0].page, sales[0].y).size() >= 20, qPrintable(lineText(doc, sales[0])));
    }

    // Read forward-only, the same words in the same places.
    const pdfwords::Doc streamed = run(true, s("so_devolucoes_fluxo"));
    // Checked before the loop, which walks both lists with one index and would otherwise read past
    // the shorter one.
    QCOMPARE(streamed.words.size(), doc.words.size());
    const double footer = doc.find(s("BREVANTA")).first().yMid();
    for (int i = 0; i < doc.words.size(); ++i) {
        if (std::abs(doc.words[i].yMid() - footer) < 0.8)
            continue; // the print time may change minute
        QCOMPARE(streamed.words[i].text, doc.words[i].text);
        QVERIFY(std::abs(streamed.words[i].yMin - doc.words[i].yMin) < 0.01);
    }
}

// However long the first day runs, no page starts with totals under no
// column headings, and none holds totals without a line of what they
// close: one sales line at a time, the page break sweeps across the last
// days' totals, the returns-only last day, its returns and net line, and
// the period's lines.
void SalesLayoutsTest::totalsNeverStartAPageAlone()
{
    // The sale of 11/03 and the return of 12/03 stay fixed while the first day grows by a line per
    // round. Their numbers start at 1000, clear of the numbers given to the growing day.
    Db db;
    db.note({.seq = 1000, .data = s("2026-03-11 09:00"), .cliente = 200, .representante = 20, .pedido = 600});
    db.item({.nota = 1000, .produto = 2, .qtd = s("2"), .peso = s("4"), .valor = s("80")});
    db.note({.seq = 1001, .data = s("2026-03-12 00:00"), .opcat = s("D"), .motivo = 1});
    db.item({.nota = 1001, .produto = 1, .valor = s("150"), .qdev = s("1"), .pdev = s("2")});
    const FormState st = analyticState();
    // The body starts under the 50.3 mm page header and stops above the footer, for which the last
    // 5 mm inside the bottom margin are left out.
    const double top = kLeft + 50.3, bottom = 210 - kLeft - 5; // the page body
    int notes = 0, insideLastDay = 0;
    // Each round adds one line and so pushes what follows down by one row. From 18 to 58 lines the
    // page break passes through the closing blocks step by step. The rows stay in the database
    // between rounds; the first round alone inserts 18 of them.
    for (int lines = 18; lines <= 58; ++lines) {
        while (notes < lines) {
            ++notes;
            db.note({.seq = notes, .data = s("2026-03-10 10:00")});
            db.item({.nota = notes, .produto = 1 + notes % 2, .qtd = s("1"), .peso = s("1"), .valor = s("10")});
        }
        (void)db.connection(); // the rows reach the server
        QuerySet queries(st);
        SalesLayouts layouts(queries);
        const pdfwords::Doc doc = print(queries, layouts, QStringLiteral("quebra_%1").arg(lines));
        const QString run = QStringLiteral("%1 lines").arg(lines);
        const QVector<Line> printed = allLines(doc);
        for (int page = 1; page <= doc.pageCount(); ++page) {
            // The page body, top to bottom, up to its first totals line.
            bool headed = false, content = false;
            for (const Line &l : printed) {
                // Words of the page header and footer are skipped, as they would otherwise count
                // as headings or content on each page.
                if (l.at.page != page || l.at.y < top || l.at.y > bottom)
                    continue;
                // Only the first totals line of a page needs checking: what stands above it also
                // stands above the later ones. The test comes before the two flags are updated, so
                // a totals line cannot vouch for itself.
                if (l.text.startsWith(QLatin1String("Total "))) {
                    const QString where = QStringLiteral("%1, page %2: %3").arg(run).arg(page).arg(l.text);
                    QVERIFY2(headed, qPrintable(QStringLiteral("no headings above ") + where));
                    QVERIFY2(content, qPrintable(QStringLiteral("totals alone: ") + where));
                    break;
                }
                // "Qtde" stands for the column headings. A detail row of product 101 or 102, sold
                // or returned, or the placeholder's text counts as content.
                headed = headed || l.text.contains(QLatin1String("Qtde"));
                content = content || l.text.startsWith(QLatin1String("101 ")) || l.text.startsWith(QLatin1String("102 "))
                          || l.text.startsWith(s("Não há vendas nesta data"));
            }
        }
        // Every line printed once, wherever it went.
        QCOMPARE(countStarting(printed, s("101 ")) + countStarting(printed, s("102 ")), lines + 2);
        // The product rows counted above are the first day's lines plus two, the sale of 11/03 and
        // the return of 12/03. The placeholder adds one line without a code. More would mean a row
        // repeated at a page break, fewer a row lost.
        QCOMPARE(countStarting(printed, s("Não há vendas nesta data")), 1);
        // Two agent totals against three date totals: the returns-only day has a date total and a
        // net line but no agent.
        QCOMPARE(countStarting(printed, s("Total Agente:")), 2);
        QCOMPARE(countStarting(printed, s("Total Data:")), 3);
        QCOMPARE(countStarting(printed, s("Total Líquido:")), 3);
        for (const char *period : {"Total Vendas Período:", "Total Dev./Bonificações Período:", "Total Líquido Período:"})
            QCOMPARE(countStarting(printed, s(period)), 1);
        // The period's lines stay together, under the last day's net line.
        auto at = [&](const QString &start, bool last = false) {
            // Gives the first line with that start, or the last one when asked. Without a match it
            // stays a default Pos.
            Pos found;
            for (const Line &l : printed)
                if (l.text.startsWith(start) && (last || !found.valid()))
                    found = l.at;
            return found;
        };
        const Pos period = at(s("Total Vendas Período:"));
        QVERIFY2(at(s("Total Líquido:"), true) < period, qPrintable(run));
        QCOMPARE(at(s("Total Líquido Período:")).page, period.page);
        // Counts the rounds in which the last day's bar is on an earlier page than the period's
        // lines. If there were none, the sweep would have missed the break it is meant to test.
        if (at(s("Data Faturamento: 12/03/2026")).page < period.page)
            ++insideLastDay;
    }
    // The sweep did break inside the last day's block.
    QVERIFY(insideLastDay > 0);
}

// Prints the variant that has only the summary by product line and checks the rows, the sums under
// them and the page frame it shares with the analytic layout.
void SalesLayoutsTest::summaryOnlyLayout()
{
    FormState st = analyticState();
    st.rdgTipoRel = 3;
    const Rows res = m_db->run(s("Q_RelatorioSomenteResumo"), st.params());
    // At least two product lines are needed for the sums to differ from a single row.
    QVERIFY(res.size() >= 2);
    QuerySet queries(st);
    SalesLayouts layouts(queries);
    QString layout;
    const pdfwords::Doc doc = print(queries, layouts, s("resumo"), &layout);
    QCOMPARE(layout, QString::fromLatin1(PPR_ResultadoVendaResumo));
    QCOMPARE(doc.pageCount(), 1);
    // The shared frame in the same places as in the analytic layout.
    QVERIFY(std::abs(doc.lineAt(1, doc.find(s("Demonstrativo"))[0].yMid()).last().xMax - (kLeft + 284.3)) <=
            kTol);
    QVERIFY(std::abs(doc.find(s("Empresa:"))[0].xMax - (kLeft + 23.3)) <= kTol);
    QVERIFY(std::abs(doc.find(s("BREVANTA"))[0].xMin - kLeft) <= kTol);
    QVERIFY(lineStarting(doc, s("Resumo por Linha de Produção")).valid());
    // Three groups of columns under their own titles: billed, returned and the difference. The
    // line below repeats Qtde and Peso once for each group.
    QCOMPARE(doc.lineText(1, doc.find(s("Faturamento"))[0].yMid()),
             s("(+) Faturamento (-) Devolução/Bonificação (=) Total"));
    QCOMPARE(lineText(doc, lineStarting(doc, s("Linha Produto"))),
             s("Linha Produto Moeda Qtde Peso Venda Bruta Venda Líquida Qtde Peso Valor Bruto Valor Líquido "
               "Qtde Peso Total Bruto Total Líquido Médio Bruto"));
    const struct
    {
        // The fields in column order, after the description and the currency. The order matters:
        // it fixes both the expected text of a row and which entries are summed.
        const char *field, *format;
    } cols[] = {{"QUANTIDADE_FAT", M0},        {"PESO_FAT", M3},          {"TOTAL_VENDA_BRUTA_FAT", M2},
                {"TOTAL_VENDA_FAT", M2},       {"QUANTIDADE_DEV", M0},    {"PESO_DEV", M3},
                {"TOTAL_VENDA_BRUTA_DEV", M2}, {"TOTAL_VENDA_DEV", M2},   {"QUANTIDADE_LIQUIDA", M0},
                {"PESO_LIQUIDO", M3},          {"TOTAL_VENDA_BRUTA", M2}, {"TOTAL_VENDA_LIQUIDA", M2},
                {"TOTAL_MEDIO_BRUTO", M2}};
    // One sum for each of the first 12 fields. The thirteenth is an average, which cannot be added
    // up, so the summary takes it from the statement's own overall field.
    std::vector<re::Decimal> sums(12);
    for (int i = 0; i < res.size(); ++i) {
        QStringList expected{res.v(i, "DESCRICAO_LINHA"), res.v(i, "CIFRA_CONVERSAO")};
        for (int c = 0; c < 13; ++c) {
            expected << fmt(res.v(i, cols[c].field), cols[c].format);
            if (c < 12)
                sums[size_t(c)] += dec(res.v(i, cols[c].field));
        }
        // The space after the description keeps a product line whose name begins with another's
        // from being taken for it.
        const Pos y = lineStarting(doc, res.v(i, "DESCRICAO_LINHA") + u' ');
        QVERIFY2(y.valid(), qPrintable(res.v(i, "DESCRICAO_LINHA")));
        QCOMPARE(lineText(doc, y), expected.join(u' '));
    }
    // The summary: sums of columns 3 to 14 and the statement's overall average.
    QStringList expected;
    for (int c = 0; c < 12; ++c)
        expected << fmt(sums[size_t(c)], cols[c].format);
    expected << fmt(res.v(0, "TOTAL_MEDIO_BRUTO_GERAL"), M2);
    // The summary has no caption to search for, so it is found by its place, 3.7 mm below the last
    // row.
    const Pos lastRow = lineStarting(doc, res.v(res.size() - 1, "DESCRICAO_LINHA") + u' ');
    QCOMPARE(doc.lineText(1, lastRow.y + 3.7), expected.join(u' '));
    // Values right-aligned in their boxes, the last one at the right margin.
    QVERIFY(std::abs(doc.lineAt(1, lastRow.y).last().xMax - (kLeft + 284.3 - 0.6)) <= kTol);
}

void SalesLayoutsTest::currencyCaptions_data()
{
    QTest::addColumn<int>("rgMoeda");
    QTest::addColumn<int>("rgConverterPara");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // Nothing is converted here: the caption names the currency the run is filtered by, and no
    // date or rate is printed.
    QTest::newRow("filter") << 0 << 0 << s("Moeda:") << s("R$ - Real");
    // The rate of the chosen date (5 until 20/03), not the edit's 9.99.
    QTest::newRow("day's quotation") << 1 << 0 << s("Moeda Convertida:")
                                     << s("US$ - Dólar      Data: 15/03/2026      Valor Cotação: 5,00");
    // With a given value there is no quotation date, but its label and blanks stay in the text.
    // The pieces are written apart so that the runs of blanks can be read.
    QTest::newRow("given value") << 1 << 1 << s("Moeda Convertida:")
                                 << s("US$ - Dólar") + s("      Data:           ") +
                                        s("      Valor Cotação: 9,99");
}

void SalesLayoutsTest::currencyCaptions()
{
    QFETCH(int, rgMoeda);
    QFETCH(int, rgConverterPara);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    FormState st = analyticState();
    st.rgMoeda = rgMoeda;
    // The conversion fields are filled for the converting rows alone; the filter row keeps the
    // defaults of the state.
    if (rgMoeda) {
        st.edtFiltrarMoeda = 0;
        st.edtConverterPara = 2;
        st.txtConverterPara = s("Dólar");
        st.rgConverterPara = rgConverterPara;
        st.edtDataCotacao = QDate(2026, 3, 15);
        st.edtDataCotacaoText = s("15/03/2026");
        // Set in both converting cases. Where the day's quotation is asked for, the text must
        // still show 5,00, which proves that this edit is ignored there.
        st.edtValorCotacao = 9.99;
    }
    st.edtMatriz = 100;
    st.edtMatrizText = s("100");
    st.txtMatriz = s("CLIENTE CEM LTDA");
    // The same state is printed through both layouts. Their components have different names for
    // the same texts, hence the choice by analytic further down.
    for (const char *name : {PPR_ResultadoVenda, PPR_ResultadoVendaResumo}) {
        st.rdgTipoRel = QString::fromLatin1(name) == QLatin1String(PPR_ResultadoVenda) ? 0 : 3;
        QuerySet queries(st);
        SalesLayouts layouts(queries);
        // prepareRun picks the layout from rdgTipoRel and returns its name, so the value set just
        // above must match the layout being tested.
        QCOMPARE(prepareRun(queries, layouts), QString::fromLatin1(name));
        re::Report *r = layouts.report(QString::fromLatin1(name));
        r->generate();
        const bool analytic = st.rdgTipoRel == 0;
        QCOMPARE(
            r->findAs<re::Label>(analytic ? s("ppLblMoedaResultadoVenda") : s("ppLblMoedaResumo"))->caption,
            caption);
        QCOMPARE(
            r->findAs<re::Label>(analytic ? s("ppTxtMoedaResultadoVenda") : s("ppTxtMoedaResumo"))->caption,
            text);
        QCOMPARE(
            r->findAs<re::Label>(analytic ? s("ppLblMatrizResultadoVenda") : s("ppTxtEmpresaMatrizResumo"))
                ->caption,
            s("100 - CLIENTE CEM LTDA"));
        // Tried once, kept for the form's life even without a logo.
        QCOMPARE(r->findAs<re::Image>(analytic ? s("ppImage1") : s("ppImage7"))->tag, 1);
    }
}

void SalesLayoutsTest::saleTypeBoxesOnEveryPage_data()
{
    // The two expected values follow the boxes from left to right, sales first and transfers
    // second.
    QTest::addColumn<int>("rdjVendas");
    QTest::addColumn<bool>("vendas");
    QTest::addColumn<bool>("transferencia");
    QTest::newRow("sales") << 0 << true << false;
    QTest::newRow("transfers") << 1 << false << true;
    QTest::newRow("both") << 2 << true << true;
}

void SalesLayoutsTest::saleTypeBoxesOnEveryPage()
{
    QFETCH(int, rdjVendas);
    QFETCH(bool, vendas);
    QFETCH(bool, transferencia);
    // Variants 0 and 3 use different layouts, and both have the boxes in their page header.
    for (int variant : {0, 3}) {
        FormState st = analyticState();
        st.rdgTipoRel = variant;
        QuerySet queries(st);
        SalesLayouts layouts(queries);
        re::Report *r = layouts.report(prepareRun(queries, layouts));
        // Set after the run was prepared: the page header reads the state
        // as it is when each page starts.
        queries.state().rdjVendas = rdjVendas;
        // The pages are inspected as drawn items and not through a PDF, because a check mark is
        // not text and would not appear among the words read back.
        auto pages = r->generate();
        for (int p = 0; p < pages->pageCount(); ++p) {
            QVector<re::CheckItem> boxes;
            for (const auto &it : pages->page(p).items)
                if (auto *c = std::get_if<re::CheckItem>(&it))
                    boxes << *c;
            // Exactly two boxes per page; a page whose header lacked them would fail here before
            // the boxes are indexed.
            QCOMPARE(boxes.size(), 2);
            // Sorted from left to right, so the test does not depend on the order in which the
            // layout draws them.
            std::sort(boxes.begin(), boxes.end(),
                      [](auto &a, auto &b) { return a.rect.left() < b.rect.left(); });
            QCOMPARE(boxes[0].checked, vendas);
            QCOMPARE(boxes[1].checked, transferencia);
        }
        // An unknown choice leaves them as they were.
        queries.state().rdjVendas = 7;
        // The same report is generated again, so the boxes still carry the state of the previous
        // print, and that is what must be found on the first page.
        pages = r->generate();
        // Without sorting this time: the box within 100 mm of the left margin is the one for
        // sales, the other is for transfers.
        for (const auto &it : pages->page(0).items)
            if (auto *c = std::get_if<re::CheckItem>(&it))
                QVERIFY(c->checked == (c->rect.left() < kLeft + 100 ? vendas : transferencia));
    }
}

// Supplies the main function that runs the private slots. The class is declared in a .cpp with
// Q_OBJECT, so the file moc generates has to be included after it.
QTEST_MAIN(SalesLayoutsTest)
#include "sales_layouts_test.moc"
