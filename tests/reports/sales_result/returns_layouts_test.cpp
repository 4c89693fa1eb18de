// The returns-only statements, printed when a period has returns but no
// sales, over a small fixture on the real server and read back from their
// PDF: where every column sits, that every figure is the returns
// statement's (lines, totals per type, reason and client, the period), the
// reason option, the sale-type boxes and a reprint.

#include "tests/reports/sales_result/fixture.h"
#include "tests/reports/sales_result/layout_test_base.h"
#include "tests/reports/sales_result/printed_lines.h"

#include "printing/engine/displayformat.h"
#include "printing/engine/report.h"
#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "tests/printing/engine/pdfwords.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace salesfx;
using namespace ardel::sales_result;
using namespace printedlines;
namespace re = reportengine;

namespace {

// A printed column in millimetres, measured from the printed area's left edge, so kLeft is added
// before comparing with a word's place on the page. Figures and codes are right-aligned and
// checked by right(): QUANTIDADE in the analytic layout starts at 48.7, is 10.8 wide and so must
// end at 59.5.
struct Col
{
    double left, width;
    double right() const { return left + width; }
};

// One returns-only layout: its variant, its statement and its columns as
// the layout places them.
struct Layout
{
    // Equals the entry's position in layouts(), because layoutOf() uses the variant as an index.
    int variant;
    const char *name;
    // Name of the statement the expected figures are read from, run by the test itself apart from
    // the printing.
    const char *query;
    // Keyed by field name and read with at(), so a field missing here throws instead of passing as
    // a column at zero.
    std::map<QString, Col> cols;
    QStringList groups; // fields of its groups, outermost first
};

// Built once on first use and shared by all the tests. The order of the entries matters: entry 0
// is the analytic layout, 1 the synthetic and 2 the one by client. The positions differ slightly
// between them (CIFRA_CONVERSAO ends at 103.5, 104.0 and 105.6), so each layout needs its own
// table.
const std::vector<Layout> &layouts()
{
    static const std::vector<Layout> all = {
        {0,
         ppReportDevAnalitico,
         "Q_Devolucoes",
         {{s("CODIGO_PRODUTO"), {0.0, 9.8}},       {s("DESCRICAO_PRODUTO"), {10.3, 36.0}},
          {s("QUANTIDADE"), {48.7, 10.8}},         {s("PESO"), {60.6, 16.7}},
          {s("PESO_MEDIO"), {78.1, 12.2}},         {s("CIFRA_CONVERSAO"), {91.3, 12.2}},
          {s("PRECO"), {104.2, 12.2}},             {s("VENDA_BRUTA"), {117.2, 16.9}},
          {s("FRETE"), {134.4, 12.2}},             {s("COMISSAO"), {146.8, 14.3}},
          {s("ICMS"), {161.4, 14.3}},              {s("PIS_COFINS"), {177.0, 11.9}},
          {s("STIPI"), {190.0, 10.1}},             {s("DESPESAS_ACESSORIAS"), {214.3, 14.6}},
          {s("TOTAL_VENDA_LIQUIDA"), {230.2, 15.3}}, {s("CUSTO"), {250.8, 6.9}},
          {s("CUSTO_TOTAL"), {259.3, 12.2}}},
         {s("DESCRICAO_TIPO"), s("MOTIVO_DEVOLUCAO_BO")}},
        {1,
         ppReportDevSintetico,
         "Q_DevolucaoSintetico",
         {{s("CODIGO_PRODUTO"), {0.0, 9.8}},       {s("DESCRICAO_PRODUTO"), {10.8, 41.5}},
          {s("QUANTIDADE"), {54.2, 10.8}},         {s("PESO"), {66.1, 16.7}},
          {s("PESO_MEDIO"), {83.6, 12.2}},         {s("CIFRA_CONVERSAO"), {97.4, 6.6}},
          {s("PRECO"), {106.1, 12.2}},             {s("VENDA_BRUTA"), {119.1, 16.9}},
          {s("FRETE"), {136.5, 12.2}},             {s("COMISSAO"), {149.0, 14.3}},
          {s("ICMS"), {163.5, 14.3}},              {s("PIS_COFINS"), {179.4, 11.9}},
          {s("STIPI"), {192.6, 10.1}},             {s("DESPESAS_ACESSORIAS"), {216.7, 10.1}},
          {s("TOTAL_VENDA_LIQUIDA"), {227.8, 15.3}}, {s("CUSTO"), {245.0, 10.3}},
          {s("CUSTO_TOTAL"), {256.9, 12.7}}},
         {s("DESCRICAO_TIPO"), s("MOTIVO_DEVOLUCAO_BO")}},
        {2,
         ppReportDevSinteticoCliente,
         "Q_DevolucaoSinteticoCliente",
         {{s("CODIGO_PRODUTO"), {0.0, 9.8}},       {s("DESCRICAO_PRODUTO"), {10.8, 41.5}},
          {s("QUANTIDADE"), {54.2, 10.8}},         {s("PESO"), {66.1, 16.7}},
          {s("PESO_MEDIO"), {83.6, 12.2}},         {s("CIFRA_CONVERSAO"), {99.0, 6.6}},
          {s("PRECO"), {106.1, 12.2}},             {s("VENDA_BRUTA"), {118.8, 16.9}},
          {s("FRETE"), {136.3, 12.2}},             {s("COMISSAO"), {148.7, 14.3}},
          {s("ICMS"), {163.5, 14.3}},              {s("PIS_COFINS"), {179.1, 11.9}},
          {s("STIPI"), {192.4, 10.1}},             {s("DESPESAS_ACESSORIAS"), {216.7, 10.1}},
          {s("TOTAL_VENDA_LIQUIDA"), {227.8, 15.3}}, {s("CUSTO"), {245.0, 10.3}},
          {s("CUSTO_TOTAL"), {256.9, 12.7}}},
         {s("DESCRICAO_TIPO"), s("MOTIVO_DEVOLUCAO_BO"), s("DESCRICAO_CLIENTE")}},
    };
    return all;
}

// Throws for a variant outside 0 to 2, since at() checks the range.
const Layout &layoutOf(int variant)
{
    return layouts().at(size_t(variant));
}

// Detail columns after code and description, left to right, with formats.
const struct
{
    // A null format means the value is expected just as the statement gives it, which is the case
    // for the currency symbol. The order of the entries also matters to
    // returnWithoutReasonPrintsUnderDevolucao(), which pairs its list of 15 expected texts with
    // this table by index.
    const char *field, *format;
} kDetail[] = {{"QUANTIDADE", M0},  {"PESO", M3},
               {"PESO_MEDIO", M2},  {"CIFRA_CONVERSAO", nullptr},
               {"PRECO", M3},       {"VENDA_BRUTA", M2},
               {"FRETE", M3},       {"COMISSAO", M3},
               {"ICMS", M2},        {"PIS_COFINS", M2},
               {"STIPI", M2},       {"DESPESAS_ACESSORIAS", M2},
               {"TOTAL_VENDA_LIQUIDA", M2}, {"CUSTO", M3},
               {"CUSTO_TOTAL", M2}};

// The sums of a group or of the period: the field summed, the column it
// prints under, whether it is an average.
const struct
{
    // The field and the column differ for the net value: VENDA_LIQUIDA is summed but printed under
    // TOTAL_VENDA_LIQUIDA. Other code relies on the order by index: the list of period totals, the
    // expected sums of the single return, the two period texts set apart (0 and 1) and the bonus
    // figure placed after index 8.
    const char *field, *column, *format;
    bool average;
} kSums[] = {{"QUANTIDADE", "QUANTIDADE", M0, false},
             {"PESO", "PESO", M3, false},
             {"PESO_MEDIO", "PESO_MEDIO", M2, true},
             {"VENDA_BRUTA", "VENDA_BRUTA", M2, false},
             {"FRETE", "FRETE", M3, false},
             {"COMISSAO", "COMISSAO", M3, false},
             {"ICMS", "ICMS", M2, false},
             {"PIS_COFINS", "PIS_COFINS", M2, false},
             {"STIPI", "STIPI", M2, false},
             {"DESPESAS_ACESSORIAS", "DESPESAS_ACESSORIAS", M2, false},
             {"VENDA_LIQUIDA", "TOTAL_VENDA_LIQUIDA", M2, false},
             {"CUSTO_TOTAL", "CUSTO_TOTAL", M2, false}};

// A period of March 2026 with returns and bonuses only.
FormState returnsState(int variant)
{
    // Leaves out the fixture's sale of 10/03, which would bring up a sales statement, and the lone
    // return of 25/03, which has a test of its own.
    return periodState(variant, QDate(2026, 3, 20), QDate(2026, 3, 22));
}

} // namespace

// Most tests here follow one path: build a form state, give it to a QuerySet and SalesLayouts, let
// the run choose its report, then compare the output with expected cells. Which statement gets
// chosen is itself checked, since a wrong choice would make the later comparisons meaningless. The
// database is filled once and only read by the tests, so their order does not matter.
class ReturnsLayoutsTest : public LayoutTestBase
{
    Q_OBJECT

private:
    // Created in initTestCase() and shared by the tests. It is released in cleanupTestCase(),
    // before the test object itself is destroyed.
    std::unique_ptr<Db> m_db;

private slots:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void placesEveryColumnAndFigure_data();
    void placesEveryColumnAndFigure();
    void reasonOptionOffPrintsNoReasonBands_data();
    void reasonOptionOffPrintsNoReasonBands();
    void returnWithoutReasonPrintsUnderDevolucao_data();
    void returnWithoutReasonPrintsUnderDevolucao();
    void headerMarkedOnceARun_data();
    void headerMarkedOnceARun();
    void twoPrintsGiveTheSameWords();
};

void ReturnsLayoutsTest::initTestCase()
{
    // The pages print in the module's language (Portuguese), whatever the
    // process's locale says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A failure here ends initTestCase(), and QtTest then runs none of the tests.
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<Db>();
    // A sale on 10/03, then 20/03 to 22/03 with only returns and a bonus:
    // two reasons and a return without one, two clients under one reason.
    m_db->note({.seq = 1, .data = s("2026-03-10 10:00")});
    // Reason 1 is used by this note and again by note 15 for another client, which gives the
    // by-client layout two client groups inside one reason.
    m_db->note({.seq = 11, .data = s("2026-03-20 00:00"), .opcat = s("D"), .motivo = 1});
    m_db->note({.seq = 12,
                .data = s("2026-03-21 00:00"),
                .opcat = s("D"),
                .cliente = 200,
                .representante = 20,
                .pedido = 600,
                .motivo = 2});
    // The bonus gives the period a second type, so there are two type groups and two type totals
    // to check.
    m_db->note({.seq = 13, .data = s("2026-03-21 00:00"), .opcat = s("B")});
    // No reason is set here, while the client is the same as in notes 12 and 15: the same client
    // then falls under several reasons.
    m_db->note({.seq = 14, .data = s("2026-03-22 00:00"), .opcat = s("D"), .cliente = 200, .representante = 20,
                .pedido = 600});
    m_db->note({.seq = 15,
                .data = s("2026-03-22 00:00"),
                .opcat = s("D"),
                .cliente = 200,
                .representante = 20,
                .pedido = 600,
                .motivo = 1});
    m_db->item({.nota = 1, .produto = 1, .qtd = s("10"), .peso = s("100"), .valor = s("1000")});
    // Returned items carry their quantity and weight in qdev and pdev, while the sale and the
    // bonus use qtd and peso.
    m_db->item({.nota = 11,
                .produto = 1,
                .valor = s("200"),
                .comissao = s("6"),
                .icms = s("24"),
                .qdev = s("2"),
                .pdev = s("20")});
    m_db->item({.nota = 11,
                .produto = 2,
                .valor = s("150"),
                .pis = s("3"),
                .cofins = s("4.5"),
                .qdev = s("1"),
                .pdev = s("2")});
    m_db->item({.nota = 12, .produto = 1, .valor = s("300"), .st = s("9"), .ipi = s("1"), .qdev = s("3"),
                .pdev = s("30")});
    m_db->item({.nota = 13, .produto = 2, .qtd = s("1"), .peso = s("2"), .valor = s("10")});
    m_db->item({.nota = 14,
                .produto = 3,
                .valor = s("80"),
                .frete = s("5"),
                .desconto = s("1.5"),
                .despesas = s("2"),
                .qdev = s("4"),
                .pdev = s("8")});
    // Product 2 under reason 1 once more, as in note 11 but for another client, so a layout that
    // groups by product without the client has two items to bring together.
    m_db->item({.nota = 15, .produto = 2, .valor = s("75"), .qdev = s("1"), .pdev = s("2")});
    // 25/03, a day of its own: one return without a reason, with no ST, IPI
    // or discount, whose net is the same under either rule for a return's.
    m_db->note({.seq = 21, .data = s("2026-03-25 00:00"), .opcat = s("D")});
    m_db->item({.nota = 21,
                .produto = 2,
                .valor = s("60"),
                .comissao = s("1.2"),
                .icms = s("7.2"),
                .pis = s("0.99"),
                .cofins = s("4.56"),
                .qdev = s("2"),
                .pdev = s("4")});
    (void)m_db->connection();
}

void ReturnsLayoutsTest::placesEveryColumnAndFigure_data()
{
    // The value is both the form's variant and the index into layouts(). Two other tests call this
    // function for their own data, so a row added here runs in those as well.
    QTest::addColumn<int>("variant");
    QTest::newRow("analytic") << 0;
    QTest::newRow("synthetic") << 1;
    QTest::newRow("by client") << 2;
}

void ReturnsLayoutsTest::placesEveryColumnAndFigure()
{
    QFETCH(int, variant);
    const Layout &lay = layoutOf(variant);
    const FormState st = returnsState(variant);
    // The expected rows come straight from the layout's statement, run with the same parameters
    // and dates as the print. The comparison below therefore follows the statement's own row order
    // and values, and no figure is written out by hand.
    const Rows dev = m_db->run(QString::fromLatin1(lay.query), st.params(), st.cxDataInicial, st.cxDataFinal);
    // The period holds six items. Two of them are product 2 under reason 1, so a statement that
    // joins those two still returns five rows.
    QVERIFY(dev.size() >= 5);
    QuerySet queries(st);
    SalesLayouts set(queries);
    QString chosen;
    const pdfwords::Doc doc = print(queries, set, QString::fromLatin1(lay.name), &chosen);
    // The period has no sales: the variant's returns-only statement prints.
    QCOMPARE(chosen, QString::fromLatin1(lay.name));
    QVERIFY(doc.pageCount() >= 1);
    // Gives the right edge relative to the printed area; the heading checks add kLeft themselves,
    // while cells take the value as it is.
    auto right = [&](const char *field) { return lay.cols.at(QString::fromLatin1(field)).right(); };

    // Under the frame, the silver bar; the frame's values come from the
    // returns statement.
    const QVector<Pos> bar = linesStarting(doc, s("Devoluções / Bonificações"));
    QCOMPARE(bar.size(), doc.pageCount()); // in the page header
    for (const Pos &p : bar) {
        const pdfwords::Word barWord = doc.lineAt(p.page, p.y).first();
        // kLeft serves as the top margin too: the word must lie within a band from 50.2 to 54.6 mm
        // below it, and the next check wants it to start 1 mm in from the left.
        QVERIFY2(barWord.yMin >= kLeft + 50.2 - kTol && barWord.yMax <= kLeft + 54.6 + kTol,
                 qPrintable(QString::number(barWord.yMin - kLeft)));
        QVERIFY(std::abs(barWord.xMin - (kLeft + 1)) <= kTol);
    }
    QVERIFY(doc.pageText(1).contains(s("Período: 20/03/2026 a 22/03/2026")));
    QVERIFY(doc.pageText(1).contains(s("Agente: <Todos>")));
    QVERIFY(doc.pageText(1).contains(s("Moeda: R$ - Real")));

    // Column headings, each line right-aligned over its column and stacked
    // top to bottom, between the bar and the first line.
    const bool analytic = variant == 0;
    // Several columns share a heading word ("Peso", "Venda", "Custo", "Total"), so a word alone
    // proves nothing and the right edge decides which column it belongs to. The analytic layout
    // stacks the two words of the cost headings in the opposite order from the other two.
    const std::vector<std::pair<const char *, QStringList>> headings = {
        {"QUANTIDADE", {s("Qtde")}},
        {"PESO", {s("Peso")}},
        {"PESO_MEDIO", {s("Peso"), s("Médio")}},
        {"CIFRA_CONVERSAO", {s("Moeda")}},
        {"PRECO", {s("Preço"), s("Venda")}},
        {"VENDA_BRUTA", {s("Venda"), s("Bruta")}},
        {"FRETE", {s("Frete")}},
        {"COMISSAO", {s("Comissão")}},
        {"ICMS", {s("ICMS")}},
        {"PIS_COFINS", {s("PIS/COFINS")}},
        {"STIPI", {s("ST/IPI")}},
        {"DESPESAS_ACESSORIAS", {s("Acréscimo")}},
        {"TOTAL_VENDA_LIQUIDA", {s("Total"), s("Venda"), s("Líquida")}},
        {"CUSTO", analytic ? QStringList{s("Unitário"), s("Custo")} : QStringList{s("Custo"), s("Unitário")}},
        {"CUSTO_TOTAL", analytic ? QStringList{s("Total"), s("Custo")} : QStringList{s("Custo"), s("Total")}},
    };
    const QString firstCode = fmt(dev.v(0, "CODIGO_PRODUTO"), nullptr);
    // The space after the code keeps a longer code with the same beginning from matching. value(0)
    // yields an invalid position when nothing is found, which the next check reports.
    const Pos firstLine = linesStarting(doc, firstCode + u' ').value(0);
    QVERIFY(firstLine.valid());
    for (const auto &[field, lines] : headings) {
        // Starts at the bar and moves down with each word found, so "Total", "Venda" and "Líquida"
        // must appear in that order, each below the last, and all above the first detail line.
        double lastY = bar[0].y;
        for (const QString &h : lines) {
            bool found = false;
            for (const auto &w : doc.find(h, 1))
                if (w.yMid() > lastY && w.yMid() < firstLine.y &&
                    std::abs(w.xMax - (kLeft + right(field))) <= kTol) {
                    lastY = w.yMid();
                    found = true;
                    break;
                }
            QVERIFY2(found, qPrintable(QStringLiteral("heading %1 over %2").arg(h, QLatin1String(field))));
        }
    }
    // This heading spans the code and description columns together. As the code starts at 0, its
    // centre is half the description's right edge: in the analytic layout (10.3 + 36.0) / 2 =
    // 23.15 mm. One matching word is enough, since the same word may stand elsewhere on the page.
    bool centred = false;
    for (const auto &w : doc.find(s("Produto"), 1))
        centred = centred || std::abs((w.xMin + w.xMax) / 2 - (kLeft + right("DESCRICAO_PRODUTO") / 2)) <= kTol;
    QVERIFY(centred);

    // Every line of the statement in its order, with the totals of each
    // group as it closes (innermost first) and the period's at the end.
    // A group header repeated on a new page may come in between.
    int lineNo = 0;
    // Position of the last line accepted. Each search starts after it, so a line that exists but
    // is printed too early counts as missing.
    Pos previous;
    // Finds the first line after the last accepted one that starts with the given text, or an
    // invalid position. Lines in between are skipped, which is what lets a repeated header pass.
    // It does not move the position itself; inOrder() does.
    auto next = [&](const QString &start) {
        for (const Pos &p : linesStarting(doc, start))
            if (previous < p)
                return p;
        return Pos{};
    };
    // A failed check inside a lambda returns only from the lambda, so the loops below ask
    // QTest::currentTestFailed() after each call and stop there. The position moves on only when
    // the line was found.
    auto inOrder = [&](Pos p, const QString &what) {
        QVERIFY2(p.valid(), qPrintable(what + QStringLiteral(" not printed in its place")));
        previous = p;
    };
    const int levels = int(lay.groups.size());
    // For each level, the first row of the group now open. It is set when the header is met and
    // read when the footer is, to know which rows the footer sums.
    std::vector<int> groupStart(size_t(levels), 0);
    // Builds the expected cells of a totals line from rows from to to, both included. Nulls are
    // left out of the sum and of the count. The average is the plain mean of the lines, not total
    // weight over total quantity: lines of 10, 2 and 2 give 4.67. With no values at all it is 0.
    auto sumsOf = [&](int from, int to) {
        QVector<Cell> cells;
        for (const auto &sm : kSums) {
            re::Decimal sum;
            int n = 0;
            for (int r = from; r <= to; ++r)
                if (dev.v(r, sm.field) != QLatin1String("<null>")) {
                    sum += re::Decimal::fromString(dev.v(r, sm.field));
                    ++n;
                }
            const double value = sm.average ? (n ? sum.toDouble() / n : 0.0) : sum.toDouble();
            cells << Cell{fmt(sm.average ? re::Decimal::fromDouble(value) : sum, sm.format), right(sm.column)};
        }
        return cells;
    };
    int typeFooters = 0, reasonFooters = 0, clientFooters = 0;
    for (int r = 0; r < dev.size(); ++r) {
        // Group headers that open on this row.
        for (int g = 0; g < levels; ++g) {
            // A group opens on the first row, or when its own field or that of an outer group
            // changes. The outer ones must count: when client 200 goes on from one reason to the
            // next, the client is unchanged but a new client header is due.
            bool opens = r == 0;
            for (int o = 0; o <= g && r > 0; ++o)
                opens = opens || dev.v(r, lay.groups[o].toLatin1()) != dev.v(r - 1, lay.groups[o].toLatin1());
            if (!opens)
                continue;
            groupStart[size_t(g)] = r;
            const QString value = dev.v(r, lay.groups[g].toLatin1());
            // Only the client header has a caption before its value; type and reason print the
            // bare value.
            const QString header = g == 2 ? s("Cliente: ") + value : value;
            inOrder(next(header), header);
            if (QTest::currentTestFailed())
                return;
        }
        // The code is searched with a trailing space, for the same reason as the first line above,
        // but checked as a cell without it.
        const QString code = fmt(dev.v(r, "CODIGO_PRODUTO"), nullptr);
        const Pos at = next(code + u' ');
        inOrder(at, code);
        // The code ends at its column's right edge and the description starts at its column's left
        // one. Cells given no edge are right-aligned.
        QVector<Cell> cells{{code, right("CODIGO_PRODUTO")},
                            {dev.v(r, "DESCRICAO_PRODUTO"), lay.cols.at(s("DESCRICAO_PRODUTO")).left, Edge::Left}};
        for (const auto &d : kDetail)
            cells << Cell{d.format ? fmt(dev.v(r, d.field), d.format) : dev.v(r, d.field), right(d.field)};
        checkLine(doc, at, QString(), cells, QStringLiteral("line %1").arg(lineNo++));
        if (QTest::currentTestFailed())
            return;
        // Footers of the groups that close on this row, innermost first.
        for (int g = levels - 1; g >= 0; --g) {
            // Mirrors the opening test but looks at the next row: the last row closes every group,
            // and a change in an outer field closes the inner groups too. Counting levels down
            // gives the printed order, client, then reason, then type.
            bool closes = r + 1 == dev.size();
            for (int o = 0; o <= g && !closes; ++o)
                closes = dev.v(r, lay.groups[o].toLatin1()) != dev.v(r + 1, lay.groups[o].toLatin1());
            if (!closes)
                continue;
            // Row r still belongs to the closing group, so its type is the one named in the
            // caption. The reason and client captions are fixed and name no value.
            const QString caption = g == 0   ? s("Total ") + dev.v(r, "DESCRICAO_TIPO") + u':'
                                    : g == 1 ? s("Total Motivo Devolução")
                                             : s("Total Cliente");
            (g == 0 ? typeFooters : g == 1 ? reasonFooters : clientFooters)++;
            const Pos f = next(caption);
            inOrder(f, caption);
            checkLine(doc, f, caption, sumsOf(groupStart[size_t(g)], r), caption);
            if (QTest::currentTestFailed())
                return;
        }
    }
    // These counts make sure the fixture really exercised the loop: the returns and the bonus give
    // at least two types, and the two reasons and the return without one at least three reason
    // groups.
    QVERIFY(typeFooters >= 2);
    QVERIFY(reasonFooters >= 3);
    QCOMPARE(clientFooters > 0, variant == 2);
    // Only the type's totals carry a colon.
    QVERIFY(linesStarting(doc, s("Total Motivo Devolução:")).isEmpty());

    // The period: engine sums in the analytic statement, the statement's own
    // period totals in the other two (and the bonus figure in the synthetic).
    const QString total = s("Total Devoluções/Bonificações");
    const Pos sumAt = next(total);
    inOrder(sumAt, total);
    QVector<Cell> period;
    if (analytic) {
        // Reuses sumsOf() over all rows for the cell positions; the texts are then replaced,
        // because this band has formats of its own. Freight and commission, for example, show
        // three decimals in the group totals but two here, so 6 reads "6,00" instead of "6,000".
        period = sumsOf(0, dev.size() - 1);
        re::Decimal q, w;
        // Quantity and weight are added without a test for null, so this relies on every row
        // having both.
        for (int r = 0; r < dev.size(); ++r) {
            q += re::Decimal::fromString(dev.v(r, "QUANTIDADE"));
            w += re::Decimal::fromString(dev.v(r, "PESO"));
        }
        period[0].text = fmt(q, M0);
        period[1].text = fmt(w, "#,###0.000");
        // Starts at 2 because quantity and weight were set just above with their own formats.
        for (int c = 2; c < period.size(); ++c) {
            const auto &sm = kSums[c];
            re::Decimal sum;
            int n = 0;
            for (int r = 0; r < dev.size(); ++r)
                if (dev.v(r, sm.field) != QLatin1String("<null>")) {
                    sum += re::Decimal::fromString(dev.v(r, sm.field));
                    ++n;
                }
            period[c].text = fmt(sm.average ? re::Decimal::fromDouble(sum.toDouble() / n) : sum, "#,##0.00");
        }
    } else {
        // One name for each entry of kSums, in the same order. The values are columns of the
        // statement's rows and are read from the last one, with nothing added up here.
        const char *geral[] = {"QUANTIDADE_GERAL",   "PESO_GERAL",       "PESO_MEDIO_GERAL",
                               "VENDA_BRUTA_GERAL",  "FRETE_GERAL",      "COMISSAO_GERAL",
                               "ICMS_GERAL",         "PIS_COFINS_GERAL", "STIPI_GERAL",
                               "DESPESAS_ACESSORIAS_GERAL", "TOTAL_VENDA_LIQUIDA_GERAL", "CUSTO_TOTAL_GERAL"};
        for (size_t c = 0; c < std::size(kSums); ++c) {
            period << Cell{fmt(dev.v(dev.size() - 1, geral[c]), kSums[c].format), right(kSums[c].column)};
            // Index 8 is STIPI. The bonus figure has no entry in the column table; its right edge
            // is 205.6 + 10.1 = 215.7, between STIPI, which ends at 202.7, and
            // DESPESAS_ACESSORIAS, which starts at 216.7. Adding it at this point keeps the cells
            // in left-to-right order.
            if (c == 8 && variant == 1) // after ST/IPI, at 205.6 mm
                period << Cell{fmt(dev.v(0, "BONIFICACAO"), M2), 205.6 + 10.1};
        }
        // The totals are the statement's, not sums of the lines printed.
        QVERIFY(dev.d(0, "TOTAL_VENDA_LIQUIDA_GERAL") != 0);
    }
    checkLine(doc, sumAt, total, period, total);
}

void ReturnsLayoutsTest::reasonOptionOffPrintsNoReasonBands_data()
{
    placesEveryColumnAndFigure_data();
}

void ReturnsLayoutsTest::reasonOptionOffPrintsNoReasonBands()
{
    QFETCH(int, variant);
    // The run with the option on is the control: it proves that the texts searched for do print in
    // this period, so their absence with the option off means something.
    for (bool reasons : {true, false}) {
        FormState st = returnsState(variant);
        st.ckbQuebraMotivoDevolucao = reasons;
        QuerySet queries(st);
        SalesLayouts set(queries);
        QString chosen;
        const pdfwords::Doc doc = print(queries, set, s("motivo"), &chosen);
        QCOMPARE(chosen, QString::fromLatin1(layoutOf(variant).name));
        // Both sides are booleans: no such line may be found exactly when reasons are not split.
        // The two reason names are checked too, so a band that lost only its caption or only its
        // total would still be noticed.
        QCOMPARE(linesStarting(doc, s("Total Motivo Devolução")).isEmpty(), !reasons);
        QCOMPARE(doc.find(s("AVARIA")).isEmpty(), !reasons);
        QCOMPARE(linesStarting(doc, s("QUEBRA DE PESO")).isEmpty(), !reasons);
        // The type groups print either way.
        QVERIFY(!linesStarting(doc, s("Total DEVOLUÇÃO:")).isEmpty());
        QVERIFY(!linesStarting(doc, s("Total BONIFICACAO:")).isEmpty());
    }
}

void ReturnsLayoutsTest::returnWithoutReasonPrintsUnderDevolucao_data()
{
    placesEveryColumnAndFigure_data();
}

// With reasons split, a return without one prints under the reason
// "DEVOLUÇÃO" inside its type "DEVOLUÇÃO", with its figures and sums.
void ReturnsLayoutsTest::returnWithoutReasonPrintsUnderDevolucao()
{
    QFETCH(int, variant);
    const Layout &lay = layoutOf(variant);
    // A single day holding a single returned item, so every total must repeat that one line.
    QuerySet queries(periodState(variant, QDate(2026, 3, 25), QDate(2026, 3, 25)));
    SalesLayouts set(queries);
    QString chosen;
    const pdfwords::Doc doc = print(queries, set, s("sem_motivo"), &chosen);
    QCOMPARE(chosen, QString::fromLatin1(lay.name));
    auto right = [&](const char *field) { return lay.cols.at(QString::fromLatin1(field)).right(); };

    // The type's header, then the reason's.
    const QVector<Pos> headers = linesStarting(doc, s("DEVOLUÇÃO"));
    // Type and reason carry the same text, so only the count and the order tell them apart: the
    // first is the type's header and the second the reason's. Later searches start after the
    // second.
    QCOMPARE(headers.size(), 2);
    QCOMPARE(lineText(doc, headers[0]), s("DEVOLUÇÃO"));
    QCOMPARE(lineText(doc, headers[1]), s("DEVOLUÇÃO"));
    if (variant == 2)
        QCOMPARE(lineText(doc, linesStarting(doc, s("Cliente: "), headers[1]).value(0)),
                 s("Cliente: 100 - CLIENTE CEM LTDA"));

    // 60 less commission 1.20, ICMS 7.20 and PIS+COFINS 5.55; 2 units at 7.50.
    const QStringList detail{s("2"),     s("4,000"), s("2,00"), s("R$"),   s("30,000"),
                             s("60,00"), s("0,000"), s("1,200"), s("7,20"), s("5,55"),
                             s("0,00"),  s("0,00"),  s("46,05"), s("7,500"), s("15,00")};
    QVector<Cell> cells{{s("102"), right("CODIGO_PRODUTO")},
                        {s("PRODUTO UNIDADE"), lay.cols.at(s("DESCRICAO_PRODUTO")).left, Edge::Left}};
    // Pairs the texts with kDetail by index, so the two must stay in the same order. In the list,
    // the price of 30,000 is 60 over 2 units and the average weight of 2,00 is 4 over 2.
    for (size_t c = 0; c < std::size(kDetail); ++c)
        cells << Cell{detail[int(c)], right(kDetail[c].field)};
    const Pos line = linesStarting(doc, s("102 "), headers[1]).value(0);
    checkLine(doc, line, QString(), cells, "return without reason");

    // The reason's and the type's sums are the one line's.
    const QStringList sums{s("2"),     s("4,000"), s("2,00"), s("60,00"), s("0,000"), s("1,200"),
                           s("7,20"), s("5,55"),  s("0,00"), s("0,00"),  s("46,05"), s("15,00")};
    QVector<Cell> sumCells;
    for (size_t c = 0; c < std::size(kSums); ++c)
        sumCells << Cell{sums[int(c)], right(kSums[c].column)};
    // Each footer is searched after the line before it, which checks the order as well: detail,
    // then reason total, then type total.
    const Pos reason = linesStarting(doc, s("Total Motivo Devolução"), line).value(0);
    checkLine(doc, reason, s("Total Motivo Devolução"), sumCells, "reason footer");
    const Pos type = linesStarting(doc, s("Total DEVOLUÇÃO:"), reason).value(0);
    checkLine(doc, type, s("Total DEVOLUÇÃO:"), sumCells, "type footer");
}

void ReturnsLayoutsTest::headerMarkedOnceARun_data()
{
    QTest::addColumn<int>("rdjVendas");
    QTest::addColumn<bool>("vendas");
    QTest::addColumn<bool>("transferencia");
    // The columns are the form's choice and the expected state of the two boxes: 0 marks only
    // sales, 1 only transfers and 2 both.
    QTest::newRow("sales") << 0 << true << false;
    QTest::newRow("transfers") << 1 << false << true;
    QTest::newRow("both") << 2 << true << true;
}

// The sale-type boxes are marked as the run starts, not page by page: a
// choice changed once the run has started does not reach them. The
// captions and the logo are set then too.
void ReturnsLayoutsTest::headerMarkedOnceARun()
{
    QFETCH(int, rdjVendas);
    QFETCH(bool, vendas);
    QFETCH(bool, transferencia);
    // Component names of each layout, indexed by variant like layouts().
    const char *const matriz[] = {"ppLblMatrizDevAnalitico", "ppLblMatrizDevSintetico",
                                  "ppLblMatrizDevSinteticoCliente"};
    const char *const moeda[] = {"ppTxtMoedaDevAnalitico", "ppTxtMoedaDevSintetico", "ppTxtMoedaDevSinteticoCliente"};
    const char *const logo[] = {"ppImage4", "ppImage5", "ppImage6"};
    for (int variant = 0; variant < 3; ++variant) {
        FormState st = returnsState(variant);
        st.rdjVendas = rdjVendas;
        // The number, its text and the client's name are all filled in; the caption is expected to
        // read "100 - CLIENTE CEM LTDA".
        st.edtMatriz = 100;
        st.edtMatrizText = s("100");
        st.txtMatriz = s("CLIENTE CEM LTDA");
        QuerySet queries(st);
        SalesLayouts set(queries);
        re::Report *r = set.report(prepareRun(queries, set));
        QCOMPARE(r->name, QString::fromLatin1(layoutOf(variant).name));
        // The report's own handler is kept so that the wrapper below can call it, and is put back
        // after the run. The wrapper captures local variables by reference, so it must not stay on
        // the report once this pass of the loop ends.
        const auto start = r->beforePrint;
        r->beforePrint = [&] {
            start();
            // Moves to a different choice (0 to 1, 1 to 2, 2 to 0) right after the boxes were
            // marked. Each of these moves changes at least one box, so code reading the state
            // while the page is printed would give another result.
            queries.state().rdjVendas = (rdjVendas + 1) % 3;
        };
        const auto pages = r->generate();
        r->beforePrint = start;
        // The boxes are looked up among the items generated for the first page, not in a PDF.
        // Sorting them by left edge makes the comparison independent of drawing order: the left
        // box is sales, the right one transfers.
        QVector<re::CheckItem> boxes;
        for (const auto &it : pages->page(0).items)
            if (auto *c = std::get_if<re::CheckItem>(&it))
                boxes << *c;
        QCOMPARE(boxes.size(), 2);
        std::sort(boxes.begin(), boxes.end(), [](auto &a, auto &b) { return a.rect.left() < b.rect.left(); });
        QCOMPARE(boxes[0].checked, vendas);
        QCOMPARE(boxes[1].checked, transferencia);
        QCOMPARE(r->findAs<re::Label>(QString::fromLatin1(matriz[variant]))->caption, s("100 - CLIENTE CEM LTDA"));
        QCOMPARE(r->findAs<re::Label>(QString::fromLatin1(moeda[variant]))->caption, s("R$ - Real"));
        QCOMPARE(r->findAs<re::Image>(QString::fromLatin1(logo[variant]))->tag, 1);
    }
}

// A reprint gives the same page, and every run starts its flags over,
// also after a sales statement of the same form.
void ReturnsLayoutsTest::twoPrintsGiveTheSameWords()
{
    for (int variant = 0; variant < 3; ++variant) {
        FormState st = returnsState(variant);
        // Starting on 1 March takes in the sale of 10/03, so the first run of variant 0 chooses
        // the sales statement. The date and its text are separate fields of the form and have to
        // change together.
        st.cxDataInicial = QDate(2026, 3, 1);
        st.cxDataInicialText = s("01/03/2026");
        QuerySet queries(st);
        SalesLayouts set(queries);
        // The analytic sales statement leaves its flag set.
        if (variant == 0) {
            // prepareRun() comes before generate(), as it picks the report to run for the current
            // state.
            QCOMPARE(prepareRun(queries, set), QString::fromLatin1(PPR_ResultadoVenda));
            set.report(QString::fromLatin1(PPR_ResultadoVenda))->generate();
            QVERIFY(set.AbriuResumos());
        }
        // Changes the state inside the same QuerySet, so the next run uses the same objects, with
        // whatever the sales statement left behind. Fresh objects would hide a flag that is not
        // reset.
        queries.state().cxDataInicial = QDate(2026, 3, 20);
        queries.state().cxDataInicialText = s("20/03/2026");
        const QString name = prepareRun(queries, set);
        QCOMPARE(name, QString::fromLatin1(layoutOf(variant).name));
        re::Report *r = set.report(name);
        // Prints to a file, reads it back and lists each word as page, left, top and text, so a
        // shift in position shows up as well as a changed figure. Words at the height of the
        // footer line are dropped on every page.
        auto words = [&](const QString &file) {
            r->writePdf(pdf(file));
            const pdfwords::Doc doc = pdfwords::read(pdf(file));
            QStringList out;
            const double footer = doc.find(s("BREVANTA")).first().yMid();
            for (const auto &w : doc.words)
                if (std::abs(w.yMid() - footer) > 0.8) // the print time may change minute
                    out << QStringLiteral("%1 %2 %3 %4").arg(w.page).arg(w.xMin, 0, 'f', 2).arg(w.yMin, 0, 'f', 2).arg(w.text);
            return out;
        };
        const QStringList first = words(s("vez1"));
        // Checked between the two prints: the flag that the sales statement set must be off after
        // a returns run.
        QVERIFY(!set.AbriuResumos());
        const QStringList second = words(s("vez2"));
        QCOMPARE(second, first);
        // Two empty lists would also be equal, so this makes sure there was a real page to
        // compare.
        QVERIFY(first.size() > 150);
    }
}

QTEST_MAIN(ReturnsLayoutsTest)

#include "returns_layouts_test.moc"
