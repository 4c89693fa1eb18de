// xlsx_export_bench [conninfo]
// Opens the analytic statement (Q_Relatorio) for March 2026 and writes it to
// a workbook the way the export dialog does (writeRelatorioWorkbook: sheet
// "Relatório", header, typed cells, one empty sheet). The floor, timed in the
// same run: libxlsxwriter writing the same cells, already typed and held in
// memory, to a workbook of the same sheets in the same constant-memory mode.
// Each time is the best of three, export and floor alternating.
// Also the export's extra peak memory (over the resident size before it),
// which must stay bounded: rows go to the file as they are written.
// Then the same export with its chart sheet (the analytic statement's net
// sale and margin by billing day), against the export without it: pairs of
// the two, their order alternating so that a machine growing busier or
// quieter weighs on both alike, and the median of the pairs' ratios, which
// one disturbed pair cannot move. They are compared in the process's CPU
// time (the rows are already in memory: both do only their own work), which
// other programs on a shared machine hardly move; wall times are printed
// beside.
// Exits 1 when the export takes more than 1.5 x the floor, its extra peak
// passes 64 MiB or the charts add 5 % or more.

#include "printing/export/export_logic.h"
#include "printing/export/xlsx_export.h"
#include "reports/sales_result/chart_figures.h"
#include "reports/sales_result/query_catalog.h"
#include "reports/sales_result/report_params.h"
#include "session/db/connection.h"
#include "session/db/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.5;
constexpr double kChartsGoal = 1.05;
constexpr long kMemoryGoalKb = 64 * 1024;
constexpr int kChartPairs = 11;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long procStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the peak resident size to the current one.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A cell as the floor writes it: no query, no conversion left to do.
struct RawCell
{
    ardel::SheetCell::Kind kind = ardel::SheetCell::Kind::Empty;
    double number = 0;
    lxw_datetime dt{};
    std::string text;
};

struct RawSheet
{
    std::vector<std::string> header;
    std::vector<RawCell> cells; // row by row
    int cols = 0;
};

RawSheet rawCells(ardel::db::Query &q)
{
    RawSheet s;
    s.cols = q.fieldCount();
    for (int c = 0; c < s.cols; ++c)
        s.header.push_back(ardel::columnDisplayName(q.field(c).name()).toStdString());
    for (q.first(); !q.eof(); q.next())
        for (int c = 0; c < s.cols; ++c) {
            const ardel::SheetCell cell = ardel::relatorioCell(ardel::readFieldValue(q.field(c)));
            RawCell r;
            r.kind = cell.kind;
            r.number = cell.number;
            if (cell.date.isValid())
                r.dt = {cell.date.year(), cell.date.month(), cell.date.day(), cell.time.hour(), cell.time.minute(),
                        double(cell.time.second())};
            r.text = cell.text.toStdString();
            s.cells.push_back(std::move(r));
        }
    return s;
}

double writeFloor(const RawSheet &s, const QString &path)
{
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format *dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Relatório");
    workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c < s.cols; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), s.header[size_t(c)].c_str(), nullptr);
    lxw_row_t row = 1;
    int c = 0;
    for (const RawCell &cell : s.cells) {
        switch (cell.kind) {
        case ardel::SheetCell::Kind::Empty:
            break;
        case ardel::SheetCell::Kind::Number:
            worksheet_write_number(ws, row, lxw_col_t(c), cell.number, nullptr);
            break;
        case ardel::SheetCell::Kind::Date:
            worksheet_write_datetime(ws, row, lxw_col_t(c), const_cast<lxw_datetime *>(&cell.dt), date);
            break;
        case ardel::SheetCell::Kind::DateTime:
            worksheet_write_datetime(ws, row, lxw_col_t(c), const_cast<lxw_datetime *>(&cell.dt), dateTime);
            break;
        case ardel::SheetCell::Kind::Text:
            worksheet_write_string(ws, row, lxw_col_t(c), cell.text.c_str(), nullptr);
            break;
        }
        if (++c == s.cols) {
            c = 0;
            ++row;
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("the floor's workbook could not be written");
    return double(t.nsecsElapsed()) / 1e9;
}

double writeExport(ardel::db::Query &q, const QString &path)
{
    QElapsedTimer t;
    t.start();
    ardel::writeRelatorioWorkbook(q, path, 1);
    return double(t.nsecsElapsed()) / 1e9;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timed
{
    double wall, cpu;
};

Timed timedExport(ardel::db::Query &q, const QString &path, bool charts)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    if (charts) {
        ardel::sales_result::WorkbookChartFigures figures(0);
        ardel::writeRelatorioWorkbook(q, path, 1, {}, &figures);
    } else {
        ardel::writeRelatorioWorkbook(q, path, 1);
    }
    return {double(t.nsecsElapsed()) / 1e9, cpuSeconds() - cpu0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        ardel::db::Connection conn(QStringLiteral("Data_Base"));
        if (argc > 1)
            conn.setParams({QStringLiteral("SERVER NAME=") + QString::fromLocal8Bit(argv[1])});

        ardel::sales_result::ReportParams p;
        p.codigoAlmoxarifado = 1;
        p.saleKinds = ardel::sales_result::ReportParams::SaleKinds::SalesAndTransfers;
        p.converterNaData(1, QDate(2026, 6, 30));
        ardel::db::Query q;
        ardel::sales_result::loadQuery(q, QStringLiteral("Q_Relatorio"));
        p.AbrirConsulta(q, QDate(2026, 3, 1), QDate(2026, 3, 31));
        const long cells = long(q.recordCount()) * q.fieldCount();
        std::printf("Q_Relatorio, March 2026: %d rows x %d columns = %ld cells\n", q.recordCount(), q.fieldCount(),
                    cells);

        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("export.xlsx"));
        const QString floorFile = dir.filePath(QStringLiteral("floor.xlsx"));

        // Extra memory of one export, the query already in memory.
        const bool peakKnown = resetPeak();
        const long before = procStatusKb("VmRSS:");
        double best = writeExport(q, ours);
        const long extraKb = procStatusKb("VmHWM:") - before;

        const RawSheet raw = rawCells(q);
        double floor = writeFloor(raw, floorFile);
        for (int rep = 0; rep < 2; ++rep) {
            best = std::min(best, writeExport(q, ours));
            floor = std::min(floor, writeFloor(raw, floorFile));
        }
        const double ratio = best / floor;
        std::printf("export %.3f s (%.0f cells/s), floor %.3f s, ratio %.2f (goal %.1f)\n", best, cells / best, floor,
                    ratio, kGoal);
        std::printf("workbook %lld bytes (floor's %lld)\n", QFileInfo(ours).size(), QFileInfo(floorFile).size());
        if (peakKnown)
            std::printf("extra peak memory of the export: %ld KiB (goal %ld KiB)\n", extraKb, kMemoryGoalKb);
        else
            std::printf("extra peak memory of the export: unknown (no /proc/self/clear_refs)\n");

        // Charts against the plain export: paired, alternating, median.
        const QString charted = dir.filePath(QStringLiteral("charts.xlsx"));
        (void)timedExport(q, charted, true); // warms what only the charts use
        std::vector<double> plainCpu, chartsCpu, plainWall, chartsWall, ratios, wallRatios;
        for (int pair = 0; pair < kChartPairs; ++pair) {
            Timed plain{}, withCharts{};
            if (pair % 2 == 0) {
                plain = timedExport(q, ours, false);
                withCharts = timedExport(q, charted, true);
            } else {
                withCharts = timedExport(q, charted, true);
                plain = timedExport(q, ours, false);
            }
            plainCpu.push_back(plain.cpu);
            chartsCpu.push_back(withCharts.cpu);
            plainWall.push_back(plain.wall);
            chartsWall.push_back(withCharts.wall);
            ratios.push_back(withCharts.cpu / plain.cpu);
            wallRatios.push_back(withCharts.wall / plain.wall);
        }
        const double chartsRatio = median(ratios);
        std::printf("charts, %d alternating pairs: CPU with %.3f s, without %.3f s (medians), pair ratios "
                    "%.3f..%.3f, median ratio %.3f (goal under %.2f)\n",
                    kChartPairs, median(chartsCpu), median(plainCpu), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), chartsRatio, kChartsGoal);
        std::printf("charts, wall: with %.3f s, without %.3f s (medians), pair ratios %.3f..%.3f, median ratio "
                    "%.3f\n",
                    median(chartsWall), median(plainWall), *std::min_element(wallRatios.begin(), wallRatios.end()),
                    *std::max_element(wallRatios.begin(), wallRatios.end()), median(wallRatios));
        const bool ok = ratio <= kGoal && (!peakKnown || extraKb <= kMemoryGoalKb) && chartsRatio < kChartsGoal;
        return ok ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
