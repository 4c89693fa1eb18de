// Where a batch run of the statement spends its time, phase by phase, in
// one process (the program's own start is left out: time `--help` for it):
//   batch_profile <variant 0..3> <first dd/mm/yyyy> <last dd/mm/yyyy>
// prints "phase seconds" lines: the connection with its session set-up, the
// form's checks, loading the layouts, the run (checks and statements), then
// each statement the run left open timed again alone, and the printing to a
// PDF (with what the band handlers open). The database comes from the libpq
// environment; ARDEL_ROLE_PASSWORD enables the role as in the program.

#include "printing/engine/report.h"
#include "reports/sales_result/batch/batch_run.h"
#include "reports/sales_result/query_catalog.h"
#include "reports/sales_result/run.h"
#include "reports/sales_result/sales_layouts.h"
#include "session/datamodule.h"
#include "session/db/query.h"
#include "session/guard.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace ardel;

namespace {

class NoUi final : public sales_result::FormUi
{
public:
    void show(const sales_result::Dialog &d) override { throw std::runtime_error(d.text.toStdString()); }
    void focus(const QString &) override {}
};

class Chosen final : public sales_result::ReportOutput
{
public:
    QString layout;
    void preview(const QString &l) override { layout = l; }
    void print(const QString &l) override { layout = l; }
};

class Clock
{
public:
    Clock() { m_t.start(); }
    void lap(const char *phase, const QString &detail = {})
    {
        std::printf("%-40s %8.3f\n", qPrintable(QString::fromLatin1(phase) + detail), m_t.nsecsElapsed() / 1e9);
        m_t.restart();
    }

    void reset() { m_t.restart(); }

private:
    QElapsedTimer m_t;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: batch_profile <variant 0..3> <first> <last>\n");
        return 2;
    }
    try {
        Clock clock;
        TDataModule_Library dataModule;
        dataModule.Database1.open();
        clock.lap("connect and session set-up");

        batch::Request r;
        r.variant = args[1].toInt();
        r.from = args[2];
        r.to = args[3];
        r.warehouse = 1;
        r.companies = QStringList();
        r.out = QStringLiteral("x.pdf");
        sales_result::FormState s = batch::formState(r);
        clock.lap("field checks");

        sales_result::SalesResultRun runner;
        if (r.variant == 0)
            runner.setOpening({sales_result::Opening::Print, r.fetchRows});
        sales_result::SalesLayouts layouts(runner);
        clock.lap("statements and layouts loaded");

        NoUi ui;
        Chosen chosen;
        if (runner.execute(s, true, ui, layouts, chosen).outcome != sales_result::RunResult::Outcome::Sent)
            throw std::runtime_error(sales_result::NoDataText.toStdString());
        clock.lap("run (checks, IN-lists, statements)");

        QTemporaryDir dir;
        reportengine::Report *report = layouts.report(chosen.layout);
        report->writePdf(dir.filePath(QStringLiteral("p.pdf")));
        clock.lap("print to PDF, pages ", QString::number(report->pageCount()));

        // Each statement left open, alone (warm: the run read it once).
        for (const QString &name : sales_result::queryNames()) {
            db::Query &q = runner.query(name);
            if (!q.isActive() || q.forwardOnly())
                continue;
            q.close();
            clock.reset();
            q.open();
            clock.lap("  again: ", name + QStringLiteral(" (") + QString::number(q.recordCount()) + u')');
        }
        return 0;
    } catch (const SilentAbort &) {
        std::fprintf(stderr, "stopped\n");
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
