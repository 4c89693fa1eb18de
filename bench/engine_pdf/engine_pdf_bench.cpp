// Writes a long report (22 columns of 5 pt numbers, groups with sums) to PDF
// through the engine, and the same pages and cells with plain QPainter calls
// on QPdfWriter (the floor), in the same run. Prints pages per second and
// the ratio engine time / floor time (goal: at most 1.5).
//
// Then, in child processes, the peak memory of writing N and 10*N pages:
// printing streams pages, so the peak must not grow with the page count.
//
//   engine_pdf_bench [pages=2000] [memoryPages=5000]
//   engine_pdf_bench --memory <pages> <pdf|screen>   (child)

#include "printing/engine/fonts.h"
#include "printing/engine/page.h"
#include "printing/engine/report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace reportengine;

namespace {

// Data columns have the indexes 0 to 21, and the next index, 22, stands for the "grupo" field in
// SyntheticPipeline.
constexpr int kColumns = 22;
constexpr int kGroupRows = 25;
// Left edges in millimetres inside the margins. The last column ends at 277.0 + 6.6 = 283.6,
// within the 284.3 mm the bands use.
constexpr double kLeft[kColumns] = {0.3,   10.6,  41.3,  54.5,  60.9,  75.1,  85.3,  92.1,  103.4, 110.6, 128.1,
                                    140.8, 152.4, 164.3, 177.5, 189.7, 203.7, 218.3, 233.9, 245.3, 263.0, 277.0};
constexpr double kWidth[kColumns] = {9.8,  30.7, 12.4, 6.6,  13.8, 9.3,  6.3,  10.8, 6.3,  16.9, 12.2,
                                     11.1, 11.4, 12.2, 11.1, 12.7, 13.5, 14.6, 10.6, 15.9, 12.2, 6.6};

// Numbers made up from the row and column: no data held in memory.
class SyntheticPipeline : public Pipeline
{
public:
    explicit SyntheticPipeline(int rows) : m_rows(rows) {}
    int recordCount() const override { return m_rows; }
    int recordIndex() const override { return m_pos; }
    // The position may equal m_rows, one past the last row. That is the end state, in which
    // isNull() reports every field as null.
    void moveTo(int i) override { m_pos = std::clamp(i, 0, m_rows); }
    int fieldIndex(const QString &name) const override
    {
        if (name == QLatin1String("grupo"))
            return kColumns;
        // Drops the leading letter, so "c17" is field 17.
        return name.mid(1).toInt();
    }
    FieldKind fieldKind(int) const override { return FieldKind::Number; }
    bool isNull(int) const override { return m_pos >= m_rows; }
    QString text(int f) const override { return number(f).toString(); }
    // The value depends only on row and column, so reading a row again gives the same number. The
    // group number is a whole division: rows 0 to 24 are group 0, row 25 starts group 1.
    Decimal number(int f) const override
    {
        if (f == kColumns)
            return Decimal(m_pos / kGroupRows);
        // The 64-bit product matters for long reports: 5000 pages are 220000 rows, and 220000 *
        // 7919 is about 1.74 billion, already near the 32-bit limit.
        const long long v = ((long long)m_pos * 7919 + f * 104729) % 99999989;
        // Columns divisible by three are negative. Odd columns take 2 decimals and even ones 3, in
        // step with fmtFor(). Row 1, column 3 gives 7919 + 314187 = 322106, negated, with 2
        // decimals.
        return Decimal::fromParts((f % 3 == 0 ? -1 : 1) * (v % 10000000), f % 2 ? 2 : 3);
    }
    QDateTime dateTime(int) const override { return {}; }
    QByteArray bytes(int) const override { return {}; }
    using Pipeline::number;

private:
    int m_rows;
    int m_pos = 0;
};

QString fmtFor(int c) { return c % 2 ? QStringLiteral("#,0.00;-#,0.00") : QStringLiteral("#,0.000;-#,0.000"); }

// The report and its elements keep pointers to the pipeline, so callers declare the pipeline first
// and it is destroyed last.
void buildReport(Report &r, SyntheticPipeline &p)
{
    r.pipeline = &p;
    // The paper is given upright and turned by the orientation. The 284.3 mm used below is 297
    // less a margin of 6.35 on each side.
    r.page.paper = QSizeF(210, 297);
    r.page.orientation = Orientation::Landscape;
    r.pageHeader().height = 12;
    auto *title = r.pageHeader().add<Label>(QString(), QStringLiteral("Demonstrativo de Resultado de Venda"));
    title->setGeometry(150, 1, 134.3, 7);
    title->font.size = 16;
    title->font.bold = true;
    title->alignment = Align::Right;
    auto *rule = r.pageHeader().add<Line>();
    rule->setGeometry(0, 10, 284.3, 1);
    // A new group starts when "grupo" changes, which is every kGroupRows rows.
    Group &g = r.addGroup(QStringLiteral("grupo"));
    g.header().height = 5;
    auto *bar = g.header().add<Shape>();
    bar->setGeometry(0, 0, 284.3, 4.5);
    bar->brush = QColor(0xE6, 0xE6, 0xE6);
    bar->penWidth = 0;
    auto *gl = g.header().add<DBText>(QString(), &p, QStringLiteral("grupo"), QStringLiteral("000000"));
    gl->setGeometry(2, 0.5, 20, 3.5);
    gl->font.size = 8;
    gl->font.bold = true;
    r.detail().height = 3.7;
    g.footer().height = 4.5;
    for (int c = 0; c < kColumns; ++c) {
        auto *t = r.detail().add<DBText>(QString(), &p, QStringLiteral("c%1").arg(c), fmtFor(c));
        t->setGeometry(kLeft[c], 0, kWidth[c], 3.7);
        t->font.size = 5;
        t->alignment = Align::Right;
        // The sum belongs to group g and uses the left edge and width of its detail column, so it
        // prints right under the numbers it adds up.
        auto *s = g.footer().add<DBCalc>(QString(), &p, QStringLiteral("c%1").arg(c), CalcKind::Sum, &g, fmtFor(c));
        s->setGeometry(kLeft[c], 0.5, kWidth[c], 3.7);
        s->font.size = 5;
        s->font.bold = true;
    }
    r.pageFooter().height = 5;
    auto *pl = r.pageFooter().add<Label>(QString(), QStringLiteral("Página:"));
    pl->setGeometry(255, 1, 12, 4);
    pl->font.size = 8;
    auto *pn = r.pageFooter().add<SystemVariable>(QString(), SystemValue::PageNumber);
    pn->setGeometry(267, 1, 17, 4);
    pn->font.size = 8;
    pn->alignment = Align::Right;
}

// Paints each page as it comes and counts its text cells.
struct EngineSink : PageSink
{
    QPdfWriter &writer;
    QPainter painter;
    std::vector<int> cells;
    explicit EngineSink(QPdfWriter &w) : writer(w) {}
    void addPage(Page &&page) override
    {
        // Beginning the painter opens the PDF's first page, so newPage() is called only for the
        // later ones.
        if (!painter.isActive())
            painter.begin(&writer);
        else
            writer.newPage();
        paintPage(page, painter, writer.resolution() / 25.4);
        int n = 0;
        for (const auto &it : page.items)
            n += std::holds_alternative<TextItem>(it);
        cells.push_back(n);
    }
    void end() override { painter.end(); }
};

// Shared by the engine and the floor, so both write at the same resolution and page size. Margins
// are zero, and positions count from the paper's edge.
void setUp(QPdfWriter &w)
{
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
}

// Only an estimate: 2000 pages ask for 88000 rows, and the pages really made are counted by the
// sink.
int rowsForPages(int pages) { return pages * 44; } // about 44 detail lines a page

double runEngine(const QString &file, int pages, std::vector<int> *cells, int *pagesOut)
{
    SyntheticPipeline p(rowsForPages(pages));
    Report r;
    buildReport(r, p);
    // The clock starts after the report is built, so only the writer's set-up, the fill and the
    // painting are timed.
    QElapsedTimer t;
    t.start();
    QPdfWriter w(file);
    setUp(w);
    EngineSink sink(w);
    r.run(sink);
    const double s = t.nsecsElapsed() / 1e9;
    *cells = sink.cells;
    *pagesOut = int(sink.cells.size());
    return s;
}

// The same number of pages and text cells, drawn directly: numbers
// formatted by QLocale, right-aligned in their column boxes.
double runFloor(const QString &file, const std::vector<int> &cells)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter w(file);
    setUp(w);
    QPainter painter(&w);
    const double s = w.resolution() / 25.4;
    QFont f(resolveFamily(QStringLiteral("Arial")));
    f.setPointSizeF(5);
    QFont title = f;
    title.setPointSizeF(16);
    title.setBold(true);
    // Takes the default locale set in main, so numbers get Brazilian separators.
    const QLocale loc;
    long long n = 0;
    for (size_t pg = 0; pg < cells.size(); ++pg) {
        if (pg)
            w.newPage();
        painter.setFont(title);
        // The engine's positions with the 6.35 mm margin added: 150 + 6.35 across and 1 + 6.35
        // down. The rule below follows the same way from 0 and 10.
        painter.drawText(QRectF(156.35 * s, 7.35 * s, 134.3 * s, 7 * s), Qt::AlignRight,
                         QStringLiteral("Demonstrativo de Resultado de Venda"));
        painter.drawLine(QPointF(6.35 * s, 16.35 * s), QPointF(290.65 * s, 16.35 * s));
        painter.setFont(f);
        // Starts at 1 because the title above already counts as one cell. The rest fill a plain
        // grid, whatever they were in the report: cell 23 is row 1, column 1.
        for (int i = 1; i < cells[pg]; ++i) {
            const int row = i / kColumns, c = i % kColumns;
            const double v = ((long long)(n++) * 7919 % 99999989) / 100.0;
            // Rows start at 18.35 mm, which is the 6.35 margin plus the 12 mm page header, and are
            // 3.7 mm apart like the detail band.
            painter.drawText(QRectF((6.35 + kLeft[c]) * s, (18.35 + row * 3.7) * s, kWidth[c] * s, 3.7 * s),
                             Qt::AlignRight | Qt::AlignTop, loc.toString(c % 3 ? v : -v, 'f', c % 2 ? 2 : 3));
        }
    }
    painter.end();
    return t.nsecsElapsed() / 1e9;
}

// VmHWM is the highest resident memory of the process so far, in KiB. A line such as "VmHWM: 5120
// kB" gives 5120, and -1 means it could not be read.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Prints "pages peak" on one line, which the child lambda in main splits by position. It runs in
// its own process because the peak never falls and would carry over from earlier work.
int memoryChild(int pages, bool screen)
{
    SyntheticPipeline p(rowsForPages(pages));
    Report r;
    buildReport(r, p);
    QTemporaryDir dir;
    int made = 0;
    if (screen) {
        // The document keeps all its pages, unlike writePdf(), so this peak shows the cost of
        // holding them.
        auto doc = r.generate();
        made = doc->pageCount();
        std::printf("%d %ld\n", made, peakKb());
        return 0;
    }
    r.writePdf(dir.filePath(QStringLiteral("m.pdf")));
    made = r.pageCount();
    std::printf("%d %ld\n", made, peakKb());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object, which picks the platform then. Child processes
    // inherit it, so none needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList args = app.arguments();
    // Checked before the arguments are read as page counts, since a child is this same program.
    if (args.size() >= 4 && args[1] == QLatin1String("--memory"))
        return memoryChild(args[2].toInt(), args[3] == QLatin1String("screen"));

    const int pages = args.size() > 1 ? args[1].toInt() : 2000;
    const int memPages = args.size() > 2 ? args[2].toInt() : 5000;
    QTemporaryDir dir;

    std::vector<int> cells;
    int made = 0;
    // Warm up fonts and the PDF engine once.
    runEngine(dir.filePath(QStringLiteral("warm.pdf")), 5, &cells, &made);
    runFloor(dir.filePath(QStringLiteral("warmf.pdf")), cells);

    // The engine runs first because it fills cells, from which the floor takes its number of pages
    // and texts.
    const double te = runEngine(dir.filePath(QStringLiteral("engine.pdf")), pages, &cells, &made);
    const double tf = runFloor(dir.filePath(QStringLiteral("floor.pdf")), cells);
    long long totalCells = 0;
    for (int c : cells)
        totalCells += c;
    std::printf("pdf render: %d pages, %lld text cells\n", made, totalCells);
    std::printf("  floor (plain QPainter on QPdfWriter): %.2f s, %.1f pages/s\n", tf, made / tf);
    std::printf("  engine:                               %.2f s, %.1f pages/s\n", te, made / te);
    // Both sides made the same number of pages, so the ratio of times is also the ratio of speeds.
    // Going over the goal changes only the printed word, not the exit code.
    std::printf("  ratio engine/floor: %.2f (goal <= 1.50) %s\n", te / tf, te / tf <= 1.5 ? "OK" : "OVER");

    auto child = [&](int n, const char *device) {
        QProcess p;
        p.start(app.applicationFilePath(), {QStringLiteral("--memory"), QString::number(n), QString::fromLatin1(device)});
        // Waits without a time limit, as a long report may pass the default of 30 seconds.
        p.waitForFinished(-1);
        const QStringList out = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ');
        // value() gives an empty string for a missing field, so a child that printed nothing reads
        // as 0 pages and 0 KiB.
        return std::make_pair(out.value(0).toInt(), out.value(1).toLong());
    };
    // By default this compares about 500 and 5000 pages. Memory that grew with the pages would
    // push the ratio well above 1.
    const auto small = child(memPages / 10, "pdf");
    const auto large = child(memPages, "pdf");
    const auto screen = child(memPages / 10, "screen");
    std::printf("peak memory writing a PDF: %d pages %ld KiB, %d pages %ld KiB (ratio %.2f, bounded if ~1)\n",
                small.first, small.second, large.first, large.second, double(large.second) / small.second);
    std::printf("peak memory on screen (pages kept): %d pages %ld KiB\n", screen.first, screen.second);
    return 0;
}
