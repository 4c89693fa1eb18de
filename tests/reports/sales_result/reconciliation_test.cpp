// Every printed total adds up, and one period gives one result in every
// variant. The four statements of a small month are printed and read back
// from their PDF column by column: each totals line is checked against the
// lines it totals, the analytic, synthetic, by-client and summary-only
// statements against each other for the period's sales, returns and net, and
// the batch program's CSV files against the figures the PDFs print. A plain
// run and a run converted into currency 1 both go through every check.
//
// The checks are tables: how a statement's lines are read (their captions,
// the column grid they print under) and which line totals which.

#include "tests/reports/sales_result/fixture.h"
#include "tests/reports/sales_result/layout_test_base.h"
#include "tests/reports/sales_result/printed_lines.h"

#include "printing/engine/decimal.h"
#include "printing/engine/displayformat.h"
#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "tests/printing/engine/pdfwords.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

using namespace salesfx;
using namespace ardel::sales_result;
using namespace printedlines;
namespace re = reportengine;

namespace {

// ---------------------------------------------------------------------------
// Figures as printed

// A number as the layouts print it ("1.234,56", "-0,300", "3"): its exact
// value and its decimal places.
struct Figure
{
    re::Decimal value;
    int places = 0;
};

std::optional<Figure> figureOf(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*(,(\\d+))?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString plain = text;
    plain.remove(u'.').replace(u',', u'.');
    return Figure{re::Decimal::fromString(plain), int(m.capturedLength(3))};
}

// An exact amount as it prints at the given places (half away from zero).
QString shown(const re::Decimal &v, int places)
{
    const QString zeros(places, u'0');
    const QString mask =
        places == 0 ? QStringLiteral("#,0;-#,0") : QStringLiteral("#,0.%1;-#,0.%1").arg(zeros);
    return re::NumberFormat(mask).format(v, printedSeparators());
}

QString shown(const Figure &f)
{
    return shown(f.value, f.places);
}

// Does the exact amount print as the figure?
bool printsAs(const re::Decimal &exact, const Figure &printed)
{
    return exact.rounded(printed.places) == printed.value;
}

// ---------------------------------------------------------------------------
// Column grids: where each column's figures end (mm from the margin). Every
// column is read, so that a figure out of place shows; which of them a line
// totals is the kinds' business (averages, prices and percentages are none).

struct Column
{
    const char *name;
    double right;
};

struct Grid
{
    double from; // figures start here; captions, codes and descriptions lie left of it
    QVector<Column> columns;
};

const Grid kAnalytic{41.3,
                     {{"Documento", 53.7},
                      {"Qtde", 61.1},
                      {"Peso", 74.7},
                      {"Peso Médio", 84.4},
                      {"Preço", 102.9},
                      {"Prazo", 109.7},
                      {"Venda Bruta", 127.5},
                      {"Frete", 140.3},
                      {"Comissão", 151.9},
                      {"ICMS", 163.8},
                      {"PIS/COFINS", 176.5},
                      {"ST/IPI", 188.6},
                      {"Desconto", 202.4},
                      {"Acréscimo", 217.2},
                      {"Venda Líquida", 232.9},
                      {"Custo", 244.5},
                      {"Custo Total", 261.2},
                      {"Margem", 275.2},
                      {"%", 283.6}}};

// The analytic returns block; its "Despesas Acessórias" are the sales'
// "Acréscimo".
const Grid kAnalyticReturns{54.5,
                            {{"Qtde", 63.2},
                             {"Peso", 77.6},
                             {"Peso Médio", 87.4},
                             {"Preço", 105.5},
                             {"Venda Bruta", 127.5},
                             {"Frete", 140.3},
                             {"Comissão", 151.9},
                             {"ICMS", 163.8},
                             {"PIS/COFINS", 176.5},
                             {"ST/IPI", 188.6},
                             {"Acréscimo", 217.2},
                             {"Venda Líquida", 232.9},
                             {"Custo", 244.5},
                             {"Custo Total", 261.2}}};

// The synthetic and by-client grid, their returns blocks included.
const Grid kSynthetic{46.6,
                      {{"Qtde", 56.1},
                       {"Peso", 70.2},
                       {"Peso Médio", 78.9},
                       {"Preço", 97.4},
                       {"Prazo", 105.8},
                       {"Venda Bruta", 123.8},
                       {"Frete", 136.3},
                       {"Comissão", 148.4},
                       {"ICMS", 161.1},
                       {"PIS/COFINS", 174.4},
                       {"ST/IPI", 186.8},
                       {"Desconto", 202.4},
                       {"Acréscimo", 215.9},
                       {"Venda Líquida", 231.3},
                       {"Custo", 242.9},
                       {"Custo Total", 260.3},
                       {"Margem", 275.4},
                       {"%", 283.9}}};

// The billing summary by product line (bordered boxes, 0.6 mm padding):
// billed (+), returned (-) and net (=). Its headings name the gross and the
// net "Venda", "Valor" and "Total"; here they are one name each.
const Grid kBillingSummary{64.3,
                           {{"(+) Qtde", 77.7},
                            {"(+) Peso", 94.7},
                            {"(+) Venda Bruta", 113.2},
                            {"(+) Venda Líquida", 131.7},
                            {"(-) Qtde", 145.7},
                            {"(-) Peso", 162.7},
                            {"(-) Venda Bruta", 181.2},
                            {"(-) Venda Líquida", 199.7},
                            {"(=) Qtde", 213.7},
                            {"(=) Peso", 230.7},
                            {"(=) Venda Bruta", 249.2},
                            {"(=) Venda Líquida", 267.7},
                            {"Médio Bruto", 283.7}}};

// ---------------------------------------------------------------------------
// Printed lines

struct PrintedLine
{
    QString kind;
    int page = 0;
    double y = 0;
    QString text;
    std::map<QString, Figure> figures;
    QStringList strays; // numbers under no column

    QString where() const { return QStringLiteral("p%1 \"%2\"").arg(page).arg(text.left(48)); }
};

// How a line is known: by the caption it starts with, or, without one, as a
// row of its block (figures after a code or a name) or as a block's
// uncaptioned totals (a figure first).
enum class Match { Caption, Row, FigureFirst };

struct Kind
{
    const char *name;
    const char *region;
    Match match;
    const char *caption;
    QStringList prints; // the summed columns a line of this kind must print
};

struct Region
{
    const char *name;
    const Grid *grid;
};

// A line that starts with `text` starts (or is the first line after) a region.
struct Switch
{
    const char *text;
    const char *region;
};

// Each `total` line is the sum of the `part` lines since the previous
// `total` line or any `resetBy` line.
struct SumRule
{
    const char *total, *part;
    QStringList resetBy;
};

// Each `result` line is the last `minuend` line before it less the last
// `subtrahend` line between them (none: nothing to subtract).
struct DiffRule
{
    const char *result, *minuend, *subtrahend;
    QStringList skip;
};

// On every line of the kinds: result = plus - minus.
struct Identity
{
    QStringList kinds;
    QString result, plus, minus;
};

struct Statement
{
    const char *name;
    int variant;
    double header;           // page header height: its lines are no figures
    QVector<Region> regions; // the first is where a page's figures start
    QVector<Switch> switches;
    QVector<Kind> kinds;
    QVector<SumRule> sums;
    QVector<DiffRule> diffs;
    QVector<Identity> identities;

    const Grid *grid(const QString &region) const
    {
        for (const Region &r : regions)
            if (region == QLatin1String(r.name))
                return r.grid;
        return nullptr;
    }
    const Kind *kind(const QString &name) const
    {
        for (const Kind &k : kinds)
            if (name == QLatin1String(k.name))
                return &k;
        return nullptr;
    }
};

const QStringList kSalesSums{"Qtde",          "Peso",        "Venda Bruta", "Frete",    "Comissão",
                             "ICMS",          "PIS/COFINS",  "ST/IPI",      "Desconto", "Acréscimo",
                             "Venda Líquida", "Custo Total", "Margem"};
const QStringList kReturnsSums{"Qtde",       "Peso",   "Venda Bruta", "Frete",         "Comissão",   "ICMS",
                               "PIS/COFINS", "ST/IPI", "Acréscimo",   "Venda Líquida", "Custo Total"};
// The analytic net and period lines.
const QStringList kPeriodSums{"Qtde",       "Peso",   "Venda Bruta", "Comissão",      "ICMS",
                              "PIS/COFINS", "ST/IPI", "Acréscimo",   "Venda Líquida", "Custo Total"};
const QStringList kSyntheticNet{"Qtde",      "Peso",          "Venda Bruta", "Comissão",
                                "ICMS",      "PIS/COFINS",    "ST/IPI",      "Desconto",
                                "Acréscimo", "Venda Líquida", "Custo Total", "Margem"};
const QStringList kBillingSums{"(+) Qtde", "(+) Peso", "(+) Venda Bruta", "(+) Venda Líquida",
                               "(-) Qtde", "(-) Peso", "(-) Venda Bruta", "(-) Venda Líquida",
                               "(=) Qtde", "(=) Peso", "(=) Venda Bruta", "(=) Venda Líquida"};

// The billing summary's net is what was billed less what came back.
QVector<Identity> billedLessReturned(const QStringList &kinds)
{
    QVector<Identity> out;
    for (const QString c : {"Qtde", "Peso", "Venda Bruta", "Venda Líquida"})
        out << Identity{kinds, "(=) " + c, "(+) " + c, "(-) " + c};
    return out;
}

Identity margin(const QStringList &kinds)
{
    return Identity{kinds, "Margem", "Venda Líquida", "Custo Total"};
}

// The returns block's group totals, as every returns block prints them.
const QVector<SumRule> kReturnsGroups{{"reason total", "return", {"type total", "returns total"}},
                                      {"type total", "return", {"returns total"}},
                                      {"returns total", "return", {}}};

const Statement &analytic()
{
    static const Statement st{
        "analytic",
        0,
        50.3,
        {{"sales", &kAnalytic}, {"returns", &kAnalyticReturns}},
        {{"Data Faturamento:", "sales"},
         {"Devoluções / Bonificações", "returns"},
         {"Total Líquido:", "sales"}},
        {{"agent total", "sales", Match::Caption, "Total Agente:", kSalesSums},
         {"date total", "sales", Match::Caption, "Total Data:", kSalesSums},
         {"date net", "sales", Match::Caption, "Total Líquido:", kPeriodSums},
         {"period sales", "sales", Match::Caption, "Total Vendas Período:", kPeriodSums},
         {"period returns", "sales", Match::Caption, "Total Dev./Bonificações Período:", kPeriodSums},
         {"period net", "sales", Match::Caption, "Total Líquido Período:", kPeriodSums},
         {"sale", "sales", Match::Row, nullptr, {}},
         {"reason total", "returns", Match::Caption, "Total Motivo Devolução:", kReturnsSums},
         {"returns total", "returns", Match::Caption, "Total Devoluções/Bonificações:", kReturnsSums},
         {"type total", "returns", Match::Caption, "Total ", kReturnsSums},
         {"return", "returns", Match::Row, nullptr, {}}},
        QVector<SumRule>{{"agent total", "sale", {"date total"}},
                         {"date total", "agent total", {}},
                         {"period sales", "date total", {}},
                         {"period returns", "returns total", {}}} +
            kReturnsGroups,
        {{"date net", "date total", "returns total", {}},
         {"period net", "period sales", "period returns", {}}},
        {margin({"sale", "agent total", "date total"})}};
    return st;
}

// The synthetic statement and its billing summary by product line.
const Statement &synthetic()
{
    static const Statement st{
        "synthetic",
        1,
        60.6,
        {{"sales", &kSynthetic}, {"returns", &kSynthetic}, {"billing", &kBillingSummary}},
        {{"Devoluções / Bonificações", "returns"},
         {"Total Líquido:", "sales"},
         {"Resumo por Linha de Produção", "billing"}},
        {{"grand total", "sales", Match::Caption, "Total Geral:", kSalesSums},
         {"net", "sales", Match::Caption, "Total Líquido:", kSyntheticNet},
         {"sale", "sales", Match::Row, nullptr, {}},
         {"reason total", "returns", Match::Caption, "Total Motivo Devolução:", kReturnsSums},
         // The bonus of the period prints under the discount.
         {"returns total", "returns", Match::Caption,
          "Total Devoluções/Bonificações:", kReturnsSums + QStringList{"Desconto"}},
         {"type total", "returns", Match::Caption, "Total ", kReturnsSums},
         {"return", "returns", Match::Row, nullptr, {}},
         {"billing line", "billing", Match::Row, nullptr, {}},
         {"billing total", "billing", Match::FigureFirst, nullptr, kBillingSums}},
        QVector<SumRule>{{"grand total", "sale", {}}, {"billing total", "billing line", {}}} + kReturnsGroups,
        // The net margin is the net sale less the net cost, not a difference
        // of margins: the returns print none.
        {{"net", "grand total", "returns total", {"Margem"}}},
        QVector<Identity>{margin({"sale", "grand total", "net"})} +
            billedLessReturned({"billing line", "billing total"})};
    return st;
}

const Statement &byClient()
{
    static const Statement st{
        "by client",
        2,
        60.6,
        {{"sales", &kSynthetic}, {"returns", &kSynthetic}},
        {{"Devoluções / Bonificações", "returns"}, {"Total Líquido:", "sales"}},
        {{"client total", "sales", Match::Caption, "Total Cliente:", kSalesSums},
         {"grand total", "sales", Match::Caption, "Total Geral:", kSalesSums},
         {"net", "sales", Match::Caption, "Total Líquido:", kSyntheticNet},
         {"sale", "sales", Match::Row, nullptr, {}},
         {"returns client total", "returns", Match::Caption, "Total Cliente:", kReturnsSums},
         {"reason total", "returns", Match::Caption, "Total Motivo Devolução:", kReturnsSums},
         {"returns total", "returns", Match::Caption, "Total Devoluções/Bonificações:", kReturnsSums},
         {"type total", "returns", Match::Caption, "Total ", kReturnsSums},
         {"return", "returns", Match::Row, nullptr, {}}},
        QVector<SumRule>{
            {"client total", "sale", {}},
            {"grand total", "client total", {}},
            {"returns client total", "return", {"reason total", "type total", "returns total"}}} +
            kReturnsGroups,
        {{"net", "grand total", "returns total", {"Margem"}}},
        {margin({"sale", "client total", "grand total", "net"})}};
    return st;
}

const Statement &summaryOnly()
{
    static const Statement st{"summary only",
                              3,
                              69.8,
                              {{"billing", &kBillingSummary}},
                              {},
                              {{"billing line", "billing", Match::Row, nullptr, {}},
                               {"billing total", "billing", Match::FigureFirst, nullptr, kBillingSums}},
                              {{"billing total", "billing line", {}}},
                              {},
                              billedLessReturned({"billing line", "billing total"})};
    return st;
}

// By variant (rdgTipoRel).
const std::array<const Statement *, 4> kStatements{&analytic(), &synthetic(), &byClient(), &summaryOnly()};

// The printed lines of a statement with figures, in reading order: the page
// header and footer left out, each figure under the column its right edge
// ends at.
QVector<PrintedLine> readLines(const pdfwords::Doc &doc, const Statement &st)
{
    QVector<pdfwords::Word> words = doc.words;
    std::stable_sort(words.begin(), words.end(), [](const pdfwords::Word &a, const pdfwords::Word &b) {
        return a.page != b.page ? a.page < b.page : a.yMid() < b.yMid();
    });
    QVector<QVector<pdfwords::Word>> rows;
    for (const pdfwords::Word &w : words) {
        if (rows.isEmpty() || rows.last().first().page != w.page ||
            std::abs(rows.last().first().yMid() - w.yMid()) > 0.8)
            rows.append(QVector<pdfwords::Word>());
        rows.last() << w;
    }
    std::map<int, double> footer;
    for (const pdfwords::Word &w : doc.find(QStringLiteral("BREVANTA")))
        footer[w.page] = w.yMid();

    QVector<PrintedLine> out;
    QString region = QString::fromLatin1(st.regions.first().name);
    for (QVector<pdfwords::Word> &row : rows) {
        std::sort(row.begin(), row.end(),
                  [](const pdfwords::Word &a, const pdfwords::Word &b) { return a.xMin < b.xMin; });
        PrintedLine line;
        line.page = row.first().page;
        line.y = row.first().yMid();
        if (line.y < kLeft + st.header || (footer.count(line.page) && line.y > footer[line.page] - 0.8))
            continue;
        QStringList texts;
        for (const pdfwords::Word &w : row)
            texts << w.text;
        line.text = texts.join(u' ');
        for (const Switch &s : st.switches)
            if (line.text.startsWith(QString::fromUtf8(s.text)))
                region = QString::fromLatin1(s.region);
        const Grid &grid = *st.grid(region);
        bool figureFirst = false;
        for (const pdfwords::Word &w : row) {
            const std::optional<Figure> f = figureOf(w.text);
            if (!f || w.xMax < kLeft + grid.from)
                continue;
            const Column *under = nullptr;
            for (const Column &c : grid.columns)
                if (std::abs(w.xMax - (kLeft + c.right)) <= kTol)
                    under = &c;
            if (!under || line.figures.count(QString::fromUtf8(under->name))) {
                line.strays << QStringLiteral("%1 at %2 mm").arg(w.text).arg(w.xMax - kLeft, 0, 'f', 1);
                continue;
            }
            line.figures[QString::fromUtf8(under->name)] = *f;
            figureFirst = figureFirst || &w == &row.first();
        }
        for (const Kind &k : st.kinds) {
            if (region != QLatin1String(k.region))
                continue;
            const bool is = k.match == Match::Caption ? line.text.startsWith(QString::fromUtf8(k.caption))
                            : k.match == Match::Row   ? !line.figures.empty() && !figureFirst
                                                      : !line.figures.empty() && figureFirst;
            if (is) {
                line.kind = QString::fromLatin1(k.name);
                break;
            }
        }
        if (!line.kind.isEmpty())
            out << line;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The comparer: every mismatch names the line, the column and both figures.

using Amounts = std::map<QString, re::Decimal>;

void add(Amounts &to, const PrintedLine &line, int sign = 1)
{
    for (const auto &[column, f] : line.figures)
        to[column] += sign > 0 ? f.value : -f.value;
}

// The figures a line prints under `columns` against the exact amounts they
// should print. A blank stands for nothing to total.
void compare(const PrintedLine &line, const QStringList &columns, const Amounts &want, const QString &what,
             const QString &statement, QStringList &failures)
{
    for (const QString &column : columns) {
        const auto w = want.find(column);
        const re::Decimal expected = w == want.end() ? re::Decimal() : w->second;
        const auto got = line.figures.find(column);
        if (got == line.figures.end()) {
            if (!expected.isZero())
                failures << QStringLiteral("%1 %2 [%3] %4: nothing printed; %5 %6")
                                .arg(statement, line.where(), line.kind, column, what, expected.toString());
            continue;
        }
        if (!printsAs(expected, got->second))
            failures << QStringLiteral("%1 %2 [%3] %4: printed %5; %6 %7 (exact %8)")
                            .arg(statement, line.where(), line.kind, column, shown(got->second), what,
                                 shown(expected, got->second.places), expected.toString());
    }
}

// Within one printed statement: every totals line against what it totals.
QStringList checkStatement(const Statement &st, const QVector<PrintedLine> &lines)
{
    QStringList failures;
    const QString name = QString::fromLatin1(st.name);
    for (const PrintedLine &l : lines)
        for (const QString &stray : l.strays)
            failures << QStringLiteral("%1 %2 [%3]: figure %4, under no column")
                            .arg(name, l.where(), l.kind, stray);
    for (const SumRule &r : st.sums) {
        const QStringList &columns = st.kind(QString::fromLatin1(r.total))->prints;
        Amounts sum;
        int parts = 0, seen = 0;
        for (const PrintedLine &l : lines) {
            if (l.kind == QLatin1String(r.part)) {
                add(sum, l);
                ++parts;
            } else if (l.kind == QLatin1String(r.total)) {
                compare(l, columns, sum,
                        QStringLiteral("sum of %1 × %2").arg(parts).arg(QString::fromLatin1(r.part)), name,
                        failures);
                sum.clear();
                parts = 0;
                ++seen;
            } else if (r.resetBy.contains(l.kind)) {
                sum.clear();
                parts = 0;
            }
        }
        if (seen == 0)
            failures << QStringLiteral("%1: no %2 line printed").arg(name, QString::fromLatin1(r.total));
    }

    for (const DiffRule &r : st.diffs) {
        QStringList columns = st.kind(QString::fromLatin1(r.result))->prints;
        for (const QString &s : r.skip)
            columns.removeAll(s);
        const PrintedLine *minuend = nullptr, *subtrahend = nullptr;
        int seen = 0;
        for (const PrintedLine &l : lines) {
            if (l.kind == QLatin1String(r.minuend)) {
                minuend = &l;
                subtrahend = nullptr;
            } else if (l.kind == QLatin1String(r.subtrahend)) {
                subtrahend = &l;
            } else if (l.kind == QLatin1String(r.result)) {
                ++seen;
                if (!minuend) {
                    failures << QStringLiteral("%1 %2: no %3 line before it")
                                    .arg(name, l.where(), QString::fromLatin1(r.minuend));
                    continue;
                }
                Amounts net;
                add(net, *minuend);
                if (subtrahend)
                    add(net, *subtrahend, -1);
                compare(l, columns, net,
                        QStringLiteral("%1 less %2")
                            .arg(QString::fromLatin1(r.minuend),
                                 subtrahend ? QString::fromLatin1(r.subtrahend) : QStringLiteral("nothing")),
                        name, failures);
                minuend = subtrahend = nullptr;
            }
        }
        if (seen == 0)
            failures << QStringLiteral("%1: no %2 line printed").arg(name, QString::fromLatin1(r.result));
    }

    for (const Identity &i : st.identities) {
        const QString &result = i.result, &plus = i.plus, &minus = i.minus;
        for (const PrintedLine &l : lines) {
            if (!i.kinds.contains(l.kind) || l.figures.empty())
                continue;
            auto value = [&l](const QString &column) {
                const auto f = l.figures.find(column);
                return f == l.figures.end() ? re::Decimal() : f->second.value;
            };
            compare(l, {result}, {{result, value(plus) - value(minus)}},
                    QStringLiteral("%1 less %2").arg(plus, minus), name, failures);
        }
    }
    return failures;
}

// Each mismatch on a line of its own in the log (a test message is cut short).
bool noFailures(const QStringList &failures)
{
    for (const QString &f : failures)
        qWarning().noquote() << f;
    return failures.isEmpty();
}

// The lines of one kind.
QVector<const PrintedLine *> ofKind(const QVector<PrintedLine> &lines, const char *kind)
{
    QVector<const PrintedLine *> out;
    for (const PrintedLine &l : lines)
        if (l.kind == QLatin1String(kind))
            out << &l;
    return out;
}

// ---------------------------------------------------------------------------
// One period in every variant: where each statement prints the period's
// sales, returns and net.

struct PeriodLine
{
    const char *kind;
    const char *prefix; // of the column names
};

struct PeriodSource
{
    const char *name;
    const Statement &(*statement)();
    PeriodLine parts[3]; // sales, returns, net
    const QStringList &figures;
};

const char *const kPeriodParts[] = {"sales", "returns", "net"};
// Units, weight, gross and net in every variant; where the period prints them
// under the sales grid, the taxes, commission, expenses and cost too.
const QStringList kBillingFigures{"Qtde", "Peso", "Venda Bruta", "Venda Líquida"};

const PeriodSource kPeriodSources[] = {
    {"analytic", analytic, {{"period sales", ""}, {"period returns", ""}, {"period net", ""}}, kPeriodSums},
    {"synthetic", synthetic, {{"grand total", ""}, {"returns total", ""}, {"net", ""}}, kPeriodSums},
    {"synthetic billing summary",
     synthetic,
     {{"billing total", "(+) "}, {"billing total", "(-) "}, {"billing total", "(=) "}},
     kBillingFigures},
    {"by client", byClient, {{"grand total", ""}, {"returns total", ""}, {"net", ""}}, kPeriodSums},
    {"summary only",
     summaryOnly,
     {{"billing total", "(+) "}, {"billing total", "(-) "}, {"billing total", "(=) "}},
     kBillingFigures},
};

// ---------------------------------------------------------------------------
// The batch program's CSV files

// A column of a statement's rows, the column of its rows that repeats the
// period's total (none: not there), and what the PDF prints for it: the sum of
// its lines of a kind, under a column.
struct CsvColumn
{
    const char *column, *period;
    const char *kind;
    const char *printed;
};

struct CsvFile
{
    const Statement &(*statement)();
    const char *variant; // as the program takes it
    QVector<CsvColumn> columns;
};

// The analytic period lines print neither freight, discount nor margin: the
// date totals do.
const CsvFile kCsvFiles[] = {
    {analytic,
     "analitico",
     {{"QUANTIDADE", "QUANTIDADE_GERAL", "period sales", "Qtde"},
      {"PESO", "PESO_GERAL", "period sales", "Peso"},
      {"VENDA_BRUTA", "VENDA_BRUTA_GERAL", "period sales", "Venda Bruta"},
      {"FRETE", "FRETE_GERAL", "date total", "Frete"},
      {"COMISSAO", "COMISSAO_GERAL", "period sales", "Comissão"},
      {"ICMS", "ICMS_GERAL", "period sales", "ICMS"},
      {"PIS_COFINS", "PIS_COFINS_GERAL", "period sales", "PIS/COFINS"},
      {"STIPI", "STIPI_GERAL", "period sales", "ST/IPI"},
      {"DESCONTO", "DESCONTO_GERAL", "date total", "Desconto"},
      {"DESPESAS_ACESSORIAS", "DESPESAS_ACESSORIAS_GERAL", "period sales", "Acréscimo"},
      {"TOTAL_VENDA_LIQUIDA", "TOTAL_VENDA_LIQUIDA_GERAL", "period sales", "Venda Líquida"},
      {"CUSTO_TOTAL", "CUSTO_TOTAL_GERAL", "period sales", "Custo Total"},
      {"APURACAO", "APURACAO_GERAL", "date total", "Margem"}}},
    {synthetic,
     "sintetico",
     {{"QUANTIDADE", "QUANTIDADE_GERAL", "grand total", "Qtde"},
      {"PESO", "PESO_GERAL", "grand total", "Peso"},
      {"VENDA_BRUTA", "VENDA_BRUTA_GERAL", "grand total", "Venda Bruta"},
      {"FRETE", "FRETE_GERAL", "grand total", "Frete"},
      {"COMISSAO", "COMISSAO_GERAL", "grand total", "Comissão"},
      {"ICMS", "ICMS_GERAL", "grand total", "ICMS"},
      {"PIS_COFINS", "PIS_COFINS_GERAL", "grand total", "PIS/COFINS"},
      {"STIPI", "STIPI_GERAL", "grand total", "ST/IPI"},
      {"DESCONTO", "DESCONTO_GERAL", "grand total", "Desconto"},
      {"DESPESAS_ACESSORIAS", "DESP_ACESSORIAS_GERAL", "grand total", "Acréscimo"},
      {"TOTAL_VENDA_LIQUIDA", "TOTAL_VENDA_LIQUIDA_GERAL", "grand total", "Venda Líquida"},
      {"CUSTO_TOTAL", "CUSTO_TOTAL_GERAL", "grand total", "Custo Total"},
      {"APURACAO", "APURACAO_GERAL", "grand total", "Margem"}}},
    {byClient,
     "cliente",
     {{"QUANTIDADE", "QUANTIDADE_GERAL", "grand total", "Qtde"},
      {"PESO", "PESO_GERAL", "grand total", "Peso"},
      {"VENDA_BRUTA", "VENDA_BRUTA_GERAL", "grand total", "Venda Bruta"},
      {"FRETE", "FRETE_GERAL", "grand total", "Frete"},
      {"COMISSAO", "COMISSAO_GERAL", "grand total", "Comissão"},
      {"ICMS", "ICMS_GERAL", "grand total", "ICMS"},
      {"PIS_COFINS", "PIS_COFINS_GERAL", "grand total", "PIS/COFINS"},
      {"STIPI", "STIPI_GERAL", "grand total", "ST/IPI"},
      {"DESCONTO", "DESCONTO_GERAL", "grand total", "Desconto"},
      {"DESPESAS_ACESSORIAS", "DESPESAS_ACESSORIAS_GERAL", "grand total", "Acréscimo"},
      {"TOTAL_VENDA_LIQUIDA", "TOTAL_VENDA_LIQUIDA_GERAL", "grand total", "Venda Líquida"},
      {"CUSTO_TOTAL", "CUSTO_TOTAL_GERAL", "grand total", "Custo Total"},
      {"APURACAO", "APURACAO_GERAL", "grand total", "Margem"}}},
    {summaryOnly,
     "resumo",
     {{"QUANTIDADE_FAT", nullptr, "billing total", "(+) Qtde"},
      {"PESO_FAT", nullptr, "billing total", "(+) Peso"},
      {"TOTAL_VENDA_BRUTA_FAT", nullptr, "billing total", "(+) Venda Bruta"},
      {"TOTAL_VENDA_FAT", nullptr, "billing total", "(+) Venda Líquida"},
      {"QUANTIDADE_DEV", nullptr, "billing total", "(-) Qtde"},
      {"PESO_DEV", nullptr, "billing total", "(-) Peso"},
      {"TOTAL_VENDA_BRUTA_DEV", nullptr, "billing total", "(-) Venda Bruta"},
      {"TOTAL_VENDA_DEV", nullptr, "billing total", "(-) Venda Líquida"},
      {"QUANTIDADE_LIQUIDA", nullptr, "billing total", "(=) Qtde"},
      {"PESO_LIQUIDO", nullptr, "billing total", "(=) Peso"},
      {"TOTAL_VENDA_BRUTA", nullptr, "billing total", "(=) Venda Bruta"},
      {"TOTAL_VENDA_LIQUIDA", nullptr, "billing total", "(=) Venda Líquida"}}},
};

// A CSV file as a header and rows (quoted fields may hold commas and quotes).
QVector<QStringList> readCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QVector<QStringList> rows;
    for (QString line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList fields{QString()};
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == u'"' && quoted && i + 1 < line.size() && line[i + 1] == u'"')
                fields.last() += line[++i];
            else if (c == u'"')
                quoted = !quoted;
            else if (c == u',' && !quoted)
                fields << QString();
            else
                fields.last() += c;
        }
        rows << fields;
    }
    return rows;
}

// ---------------------------------------------------------------------------
// The runs

enum class Run { Plain, Converted };

const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);

// A run of a variant over March: filtered to currency 1, or every note
// converted into currency 1 at the quotation of 31/03 (currency 2 is 5).
FormState stateOf(Run run, int variant)
{
    FormState st = periodState(variant, kFrom, kTo);
    if (run == Run::Converted) {
        st.rgMoeda = 1;
        st.edtFiltrarMoeda = 0;
        st.txtFiltrarMoeda.clear();
        st.edtConverterPara = 1;
        st.txtConverterPara = QStringLiteral("Real");
        st.rgConverterPara = 0;
        st.edtDataCotacao = QDate(2026, 3, 31);
        st.edtDataCotacaoText = QStringLiteral("31/03/2026");
    }
    return st;
}

QString runName(Run run)
{
    return run == Run::Plain ? QStringLiteral("plain") : QStringLiteral("converted");
}

} // namespace

Q_DECLARE_METATYPE(Run)

class ReconciliationTest : public LayoutTestBase
{
    Q_OBJECT

private:
    std::unique_ptr<Db> m_db;
    struct Printed
    {
        pdfwords::Doc doc;
        QVector<PrintedLine> lines;
    };
    std::map<std::pair<Run, int>, Printed> m_printed;

    // A statement of a run, printed once and read back.
    const Printed &printedRun(Run run, const Statement &st)
    {
        const auto key = std::make_pair(run, st.variant);
        auto it = m_printed.find(key);
        if (it != m_printed.end())
            return it->second;
        QuerySet queries(stateOf(run, st.variant));
        SalesLayouts layouts(queries);
        const QString name = QStringLiteral("conciliacao_%1_%2").arg(runName(run)).arg(st.variant);
        Printed p;
        p.doc = print(queries, layouts, name);
        p.lines = readLines(p.doc, st);
        return m_printed[key] = p;
    }
    const QVector<PrintedLine> &printed(Run run, const Statement &st) { return printedRun(run, st).lines; }

    static void addRuns()
    {
        QTest::addColumn<Run>("run");
        QTest::newRow("plain") << Run::Plain;
        QTest::newRow("converted") << Run::Converted;
    }

private slots:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void fixturePrintsItsCases_data() { addRuns(); }
    void fixturePrintsItsCases();
    void everyTotalIsTheSumOfItsLines_data();
    void everyTotalIsTheSumOfItsLines();
    void aFigureOffByOneUnitIsNamed_data();
    void aFigureOffByOneUnitIsNamed();
    void everyVariantGivesOnePeriod_data() { addRuns(); }
    void everyVariantGivesOnePeriod();
    void batchFilesAddUpToThePrintedPeriod_data();
    void batchFilesAddUpToThePrintedPeriod();
};

// March 2026, company 5, cost warehouse 1 (7,50 a unit or kilo, product 104
// 279,9905). Every amount is exact at the places it prints; the one figure on
// a rounding tie is product 104's cost total, 10 x 279,9905 = 2.799,905,
// which sits where every margin that holds it is a loss, so that the lines
// and their totals round it the same way.
void ReconciliationTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<Db>();
    m_db->exec(
        QStringLiteral("insert into ardel_ven.produto values (4, '104', 'PRODUTO CUSTO EMPATE', 2, 'UN');"
                       "insert into ardel_mat.custo_medio values (5, 1, 4, '2026-01-01', 279.9905);"));
    auto s = [](const char *t) { return QString::fromUtf8(t); };

    // 10/03: agents 10 and 20. Agent 10's last line (by description) has no
    // commission, its first has; agent 20 sold without a client and sold
    // product 104 at a loss. Returns: a bonus delivery (with order and
    // client) and a return without a product value (freight and taxes alone).
    m_db->note({.seq = 1, .data = s("2026-03-10 10:00"), .representante = 10});
    m_db->item({.nota = 1,
                .produto = 1,
                .qtd = s("10"),
                .peso = s("100"),
                .valor = s("1000"),
                .comissao = s("30"),
                .frete = s("50"),
                .icms = s("120"),
                .st = s("3"),
                .ipi = s("2"),
                .pis = s("40"),
                .cofins = s("52.5"),
                .desconto = s("10"),
                .despesas = s("5")});
    m_db->item(
        {.nota = 1, .produto = 2, .qtd = s("3"), .peso = s("6"), .valor = s("450.5"), .icms = s("54.06")});
    m_db->note({.seq = 2,
                .data = s("2026-03-10 11:00"),
                .cliente = std::nullopt,
                .representante = 20,
                .pedido = 600});
    m_db->item({.nota = 2,
                .produto = 1,
                .qtd = s("2"),
                .peso = s("5"),
                .valor = s("60"),
                .comissao = s("1.8"),
                .icms = s("7.2")});
    m_db->note({.seq = 3, .data = s("2026-03-10 11:30"), .cliente = 200, .representante = 20, .pedido = 600});
    m_db->item({.nota = 3,
                .produto = 4,
                .qtd = s("10"),
                .peso = s("20"),
                .valor = s("2000"),
                .comissao = s("40"),
                .icms = s("240"),
                .pis = s("33"),
                .cofins = s("152")});
    m_db->note({.seq = 4, .data = s("2026-03-10 00:00"), .opcat = s("B")});
    m_db->item({.nota = 4, .produto = 2, .qtd = s("1"), .peso = s("2"), .valor = s("10"), .icms = s("1.2")});
    m_db->note({.seq = 5, .data = s("2026-03-10 00:00"), .opcat = s("D"), .motivo = 1});
    m_db->item({.nota = 5,
                .produto = 1,
                .valor = s("null"),
                .frete = s("6"),
                .st = s("1.5"),
                .ipi = s("1"),
                .pis = s("0.3"),
                .qdev = s("2"),
                .pdev = s("20")});

    // 11/03: a return and nothing sold.
    m_db->note({.seq = 6,
                .data = s("2026-03-11 00:00"),
                .opcat = s("D"),
                .cliente = 200,
                .pedido = 600,
                .motivo = 1});
    m_db->item({.nota = 6,
                .produto = 2,
                .valor = s("90"),
                .comissao = s("2.7"),
                .icms = s("10.8"),
                .pis = s("1.49"),
                .cofins = s("6.84"),
                .desconto = s("1"),
                .despesas = s("0.75"),
                .qdev = s("2"),
                .pdev = s("4")});

    // 12/03: a sale in currency 1 and a return in currency 2.
    m_db->note({.seq = 7, .data = s("2026-03-12 09:00"), .representante = 10});
    m_db->item({.nota = 7,
                .produto = 3,
                .qtd = s("4"),
                .peso = s("8"),
                .valor = s("80"),
                .comissao = s("2.4"),
                .frete = s("1.5"),
                .icms = s("9.6"),
                .pis = s("1.32"),
                .cofins = s("6.08"),
                .desconto = s("0.8"),
                .despesas = s("0.5")});
    m_db->note({.seq = 8, .data = s("2026-03-12 00:00"), .opcat = s("D"), .indice = 2, .motivo = 1});
    m_db->item({.nota = 8,
                .produto = 1,
                .valor = s("20"),
                .comissao = s("0.6"),
                .frete = s("1"),
                .icms = s("2.4"),
                .st = s("0.5"),
                .pis = s("0.33"),
                .cofins = s("1.52"),
                .desconto = s("0.4"),
                .despesas = s("0.2"),
                .qdev = s("1"),
                .pdev = s("10")});
    (void)m_db->connection();
}

// The cases are on the pages: a test that adds up nothing proves nothing.
void ReconciliationTest::fixturePrintsItsCases()
{
    QFETCH(Run, run);
    const QVector<PrintedLine> &lines = printed(run, analytic());
    auto find = [&](const QString &start) -> const PrintedLine * {
        for (const PrintedLine &l : lines)
            if (l.text.startsWith(start))
                return &l;
        return nullptr;
    };
    auto figure = [](const PrintedLine *l, const char *column) {
        return l && l->figures.count(QString::fromUtf8(column))
                   ? shown(l->figures.at(QString::fromUtf8(column)))
                   : QString();
    };
    // Three dates: 11/03 (returns only) with its placeholder line, 12/03
    // without one also when the currency 2 return joins it.
    QCOMPARE(ofKind(lines, "date total").size(), 3);
    QCOMPARE(ofKind(lines, "date net").size(), 3);
    const pdfwords::Doc &doc = printedRun(run, analytic()).doc;
    const QVector<Pos> dates = linesStarting(doc, QStringLiteral("Data Faturamento:"));
    const QVector<Pos> placeholders = linesStarting(doc, QStringLiteral("Não há vendas nesta data"));
    QCOMPARE(dates.size(), 3);
    QCOMPARE(lineText(doc, dates[1]), QStringLiteral("Data Faturamento: 11/03/2026"));
    QCOMPARE(placeholders.size(), 1);
    QVERIFY(dates[1] < placeholders[0] && placeholders[0] < dates[2]);
    // Agent 10 on 10/03: 30 of commission, on its first line only.
    const QVector<const PrintedLine *> sales = ofKind(lines, "sale");
    QVERIFY(sales.size() >= 5);
    QCOMPARE(figure(sales[0], "Comissão"), QStringLiteral("30,000"));
    QCOMPARE(figure(sales[1], "Comissão"), QStringLiteral("0,000"));
    QCOMPARE(figure(ofKind(lines, "agent total").value(0), "Comissão"), QStringLiteral("30,000"));
    // By client: clients 100 and 200 and the note without one.
    QCOMPARE(ofKind(printed(run, byClient()), "client total").size(), 3);
    // The tie prints half away from zero, on its line and in every statement.
    const PrintedLine *tie = find(QStringLiteral("104 "));
    QCOMPARE(figure(tie, "Custo Total"), QStringLiteral("2.799,91"));
    QCOMPARE(figure(tie, "Margem"), QStringLiteral("-1.264,91"));
    for (const Statement *st : {&synthetic(), &byClient()}) {
        const PrintedLine *line = nullptr;
        for (const PrintedLine &l : printed(run, *st))
            if (l.kind == QLatin1String("sale") && l.text.startsWith(QStringLiteral("104 ")))
                line = &l;
        QCOMPARE(figure(line, "Custo Total"), QStringLiteral("2.799,91"));
    }
    // The returns of 10/03: the bonus and the return without a product value
    // (6 of freight and 2,50 of ST+IPI make its gross).
    QVERIFY(find(QStringLiteral("Total BONIFICACAO:")));
    bool freightAndTaxes = false;
    for (const PrintedLine *r : ofKind(lines, "return"))
        freightAndTaxes = freightAndTaxes || (figure(r, "Venda Bruta") == QStringLiteral("8,50") &&
                                              figure(r, "Frete") == QStringLiteral("6,000"));
    QVERIFY(freightAndTaxes);
    // Converted, 12/03 has the currency 2 return, at 5: 100 of product value.
    const QVector<const PrintedLine *> returnTotals = ofKind(lines, "returns total");
    QCOMPARE(returnTotals.size(), run == Run::Plain ? 2 : 3);
    if (run == Run::Converted)
        QCOMPARE(figure(returnTotals.last(), "Venda Bruta"), QStringLiteral("108,50"));
}

void ReconciliationTest::everyTotalIsTheSumOfItsLines_data()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<int>("variant");
    for (Run run : {Run::Plain, Run::Converted})
        for (const Statement *st : kStatements)
            QTest::addRow("%s %s", qPrintable(runName(run)), st->name) << run << st->variant;
}

void ReconciliationTest::everyTotalIsTheSumOfItsLines()
{
    QFETCH(Run, run);
    QFETCH(int, variant);
    const Statement &st = *kStatements[size_t(variant)];
    const QStringList failures = checkStatement(st, printed(run, st));
    QVERIFY2(noFailures(failures),
             qPrintable(QStringLiteral("%1 mismatches, listed above").arg(failures.size())));
}

void ReconciliationTest::aFigureOffByOneUnitIsNamed_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("named"); // one mismatch each
    QTest::newRow("a sale's gross")
        << 0 << QStringLiteral("sale") << QStringLiteral("Venda Bruta")
        << QStringList{"[agent total] Venda Bruta: printed 1.510,50; sum of 2 × sale 1.510,51"};
    QTest::newRow("a day's returns net")
        << 0 << QStringLiteral("returns total") << QStringLiteral("Venda Líquida")
        << QStringList{"[returns total] Venda Líquida: printed 8,51; sum of 2 × return 8,50",
                       "[date net] Venda Líquida: printed 2.721,44; date total less returns total 2.721,43",
                       "[period returns] Venda Líquida: printed 75,67; sum of 2 × returns total 75,68"};
    QTest::newRow("a synthetic line's margin")
        << 1 << QStringLiteral("sale") << QStringLiteral("Margem")
        << QStringList{"[sale] Margem: printed 11,01; Venda Líquida less Custo Total 11,00",
                       "[grand total] Margem: printed -880,17; sum of 4 × sale -880,16"};
    QTest::newRow("a product line's net units")
        << 3 << QStringLiteral("billing line") << QStringLiteral("(=) Qtde")
        << QStringList{"[billing line] (=) Qtde: printed 11; (+) Qtde less (-) Qtde 10",
                       "[billing total] (=) Qtde: printed 24; sum of 3 × billing line 25"};
}

// The checks see a figure one unit of its last place off, and say where.
void ReconciliationTest::aFigureOffByOneUnitIsNamed()
{
    QFETCH(int, variant);
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QStringList, named);
    const Statement &st = *kStatements[size_t(variant)];
    QVector<PrintedLine> lines = printed(Run::Plain, st);
    auto line = std::find_if(lines.begin(), lines.end(), [&](const PrintedLine &l) { return l.kind == kind; });
    QVERIFY(line != lines.end() && line->figures.count(column));
    Figure &f = line->figures[column];
    f.value += re::Decimal::fromParts(1, f.places);
    const QStringList failures = checkStatement(st, lines);
    QCOMPARE(failures.size(), named.size());
    for (const QString &n : named)
        QVERIFY2(failures.filter(n).size() == 1, qPrintable(n + QStringLiteral("\n") + failures.join(u'\n')));
}

void ReconciliationTest::everyVariantGivesOnePeriod()
{
    QFETCH(Run, run);
    QStringList failures;
    // Every source's figure: its line and its value.
    struct Seen
    {
        const PrintedLine *line = nullptr;
        Figure figure;
    };
    auto take = [&](const PeriodSource &source, int part, const QString &fig) -> std::optional<Seen> {
        const QVector<PrintedLine> &lines = printed(run, source.statement());
        const QVector<const PrintedLine *> found = ofKind(lines, source.parts[part].kind);
        if (found.size() != 1) {
            failures << QStringLiteral("%1: %2 %3 lines where the period's %4 print")
                            .arg(QString::fromLatin1(source.name))
                            .arg(found.size())
                            .arg(QString::fromLatin1(source.parts[part].kind),
                                 QString::fromLatin1(kPeriodParts[part]));
            return std::nullopt;
        }
        const QString column = QString::fromUtf8(source.parts[part].prefix) + fig;
        const auto f = found[0]->figures.find(column);
        if (f == found[0]->figures.end()) {
            failures << QStringLiteral("%1 %2: %3 not printed")
                            .arg(QString::fromLatin1(source.name), found[0]->where(), column);
            return std::nullopt;
        }
        return Seen{found[0], f->second};
    };
    const PeriodSource &reference = kPeriodSources[0];
    for (int part = 0; part < 3; ++part)
        for (const QString &fig : reference.figures) {
            const std::optional<Seen> want = take(reference, part, fig);
            for (const PeriodSource &source : kPeriodSources) {
                if (&source == &reference || !source.figures.contains(fig))
                    continue;
                const std::optional<Seen> got = take(source, part, fig);
                if (want && got && got->figure.value != want->figure.value)
                    failures << QStringLiteral("period %1, %2: %3 %4 prints %5; %6 %7 prints %8")
                                    .arg(QString::fromLatin1(kPeriodParts[part]), fig,
                                         QString::fromLatin1(source.name), got->line->where(),
                                         shown(got->figure), QString::fromLatin1(reference.name),
                                         want->line->where(), shown(want->figure));
            }
        }
    failures.removeDuplicates();
    QVERIFY2(noFailures(failures),
             qPrintable(QStringLiteral("%1 mismatches, listed above").arg(failures.size())));
}

void ReconciliationTest::batchFilesAddUpToThePrintedPeriod_data()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<int>("file");
    for (Run run : {Run::Plain, Run::Converted})
        for (int f = 0; f < int(std::size(kCsvFiles)); ++f)
            QTest::addRow("%s %s", qPrintable(runName(run)), kCsvFiles[f].variant) << run << f;
}

// The program writes the rows of the statement the variant prints from; the
// rows of each amount add up to the period's figure the PDF prints, and the
// column that repeats the period's total on every row holds it.
void ReconciliationTest::batchFilesAddUpToThePrintedPeriod()
{
    QFETCH(Run, run);
    QFETCH(int, file);
    const CsvFile &csv = kCsvFiles[file];
    const QVector<PrintedLine> &lines = printed(run, csv.statement());

    const QString out =
        m_dir.filePath(QStringLiteral("%1_%2.csv").arg(QString::fromLatin1(csv.variant), runName(run)));
    QStringList args{QStringLiteral("--variant"),
                     QString::fromLatin1(csv.variant),
                     QStringLiteral("--from"),
                     kFrom.toString(QStringLiteral("dd/MM/yyyy")),
                     QStringLiteral("--to"),
                     kTo.toString(QStringLiteral("dd/MM/yyyy")),
                     QStringLiteral("--warehouse"),
                     QStringLiteral("1"),
                     QStringLiteral("--companies"),
                     QStringLiteral("all"),
                     QStringLiteral("--session-company"),
                     QStringLiteral("5"),
                     QStringLiteral("--format"),
                     QStringLiteral("csv"),
                     QStringLiteral("--out"),
                     out,
                     QStringLiteral("--quiet")};
    if (run == Run::Converted)
        args << QStringLiteral("--convert-to") << QStringLiteral("1") << QStringLiteral("--quotation-date")
             << QStringLiteral("31/03/2026");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGDATABASE"), QString::fromStdString(m_db->databaseName()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ARDEL_BATCH_PROGRAM), args);
    QVERIFY(p.waitForFinished(240000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(QString::fromUtf8(p.readAllStandardError())));

    const QVector<QStringList> rows = readCsv(out);
    QVERIFY(rows.size() >= 2);
    auto at = [&](const char *name) { return int(rows[0].indexOf(QString::fromLatin1(name).toUpper())); };
    QStringList failures;
    for (const CsvColumn &c : csv.columns) {
        const int col = at(c.column), period = c.period ? at(c.period) : -1;
        if (col < 0 || (c.period && period < 0)) {
            failures << QStringLiteral("%1 or %2: no such column")
                            .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.period));
            continue;
        }
        // What the PDF prints for the period: the sum of its lines of the kind.
        std::optional<Figure> printed;
        for (const PrintedLine *l : ofKind(lines, c.kind)) {
            const auto f = l->figures.find(QString::fromUtf8(c.printed));
            if (f == l->figures.end())
                continue;
            if (!printed)
                printed = Figure{re::Decimal(), f->second.places};
            printed->value += f->second.value;
        }
        if (!printed) {
            failures << QStringLiteral("%1: the PDF prints no %2 under %3")
                            .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.kind),
                                 QString::fromUtf8(c.printed));
            continue;
        }
        re::Decimal sum;
        for (int r = 1; r < rows.size(); ++r) {
            const QString v = rows[r].value(col);
            if (!v.isEmpty())
                sum += re::Decimal::fromString(v);
            const QString g = period >= 0 ? rows[r].value(period) : QString();
            if (!g.isEmpty() && !printsAs(re::Decimal::fromString(g), *printed))
                failures << QStringLiteral("%1 row %2: %3 %4 prints %5; the PDF's %6 %7 print %8")
                                .arg(QString::fromLatin1(csv.variant))
                                .arg(r)
                                .arg(QString::fromLatin1(c.period), g,
                                     shown(re::Decimal::fromString(g), printed->places),
                                     QString::fromLatin1(c.kind), QString::fromUtf8(c.printed),
                                     shown(*printed));
        }
        if (!printsAs(sum, *printed))
            failures << QStringLiteral("%1: the rows' %2 add up to %3 (prints %4); the PDF's %5 %6 print %7")
                            .arg(QString::fromLatin1(csv.variant), QString::fromLatin1(c.column),
                                 sum.toString(), shown(sum, printed->places), QString::fromLatin1(c.kind),
                                 QString::fromUtf8(c.printed), shown(*printed));
    }
    failures.removeDuplicates();
    QVERIFY2(noFailures(failures),
             qPrintable(QStringLiteral("%1 mismatches, listed above").arg(failures.size())));
}

QTEST_MAIN(ReconciliationTest)
#include "reconciliation_test.moc"
