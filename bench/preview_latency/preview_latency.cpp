// The report form's preview on a generated year, as a person runs it:
// Visualiza for the analytic month, the analytic year and the synthetic
// year, the preview closed once its last page is in.
//   preview_latency
// For each case it prints the time to the first page against its floor,
// the statement's own time to its first block of rows (read alone, in the
// same run) plus one page's fill (the run's fill time over its pages), the
// longest stall of the event loop during the whole run (a 10 ms timer),
// and the peak of the process's resident memory over the form's. Goals:
// first page within 1.2 x the floor, no stall over 100 ms. The database
// comes from the libpq environment; the company and warehouse are 1.
// With ARDEL_SHOTS set to a folder (and a display), the screen is saved
// there once a second into the statement and once pages are coming.

#include "forms/date_edit.h"
#include "forms/memo.h"
#include "forms/numedit.h"
#include "forms/radio_group.h"
#include "printing/page_viewer.h"
#include "printing/preview.h"
#include "printing/preview_source.h"
#include "reports/sales_result/layout_contract.h"
#include "reports/sales_result/query_catalog.h"
#include "reports/sales_result/report_form.h"
#include "session/datamodule.h"
#include "session/db/query.h"
#include "session/guard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace ardel;
using Form = TF_RDemonstrativoResultadoVendaFaturamento;

namespace {

constexpr double FirstPageGoal = 1.2;
constexpr double StallGoalMs = 100;
constexpr int TickMs = 10;
constexpr int BlockRows = 1000;

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> v = f.readAll().split(' ');
    return v.size() > 1 ? v[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct Case
{
    const char *name;
    int variant;
    QDate from, to;
};

struct Measured
{
    double windowMs = -1, firstPageMs = -1, lastPageMs = -1, stallMs = 0, peakMb = 0, afterMb = 0;
    int pages = 0;
    const char *stallPhase = "";
};

void shot(const Case &c, const char *moment)
{
    const QString dir = qEnvironmentVariable("ARDEL_SHOTS");
    if (dir.isEmpty())
        return;
    QString name = QString::fromLatin1(c.name).replace(u' ', u'_');
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir(dir).filePath(name + u'_' + QString::fromLatin1(moment) + QStringLiteral(".png")));
}

// Visualiza, watched from a timer of the form's own event loop.
Measured preview(Form &form, const Case &c)
{
    bool statementShot = false, pagesShot = false;
    form.rdgTipoRel->setItemIndex(c.variant);
    form.cxDataInicial->setDate(c.from);
    form.cxDataFinal->setDate(c.to);
    Measured m;
    const double base = residentMb();
    QElapsedTimer clock, gap;
    QTimer tick;
    tick.setInterval(TickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double stall = double(gap.nsecsElapsed()) / 1e6 - TickMs;
        if (stall > m.stallMs) {
            m.stallMs = stall;
            m.stallPhase = !F_Preview ? (m.pages > 0 ? "closing" : "statement")
                         : m.firstPageMs < 0 ? "first page" : m.lastPageMs < 0 ? "pages" : "closing";
        }
        gap.restart();
        m.peakMb = std::max(m.peakMb, residentMb() - base);
        if (!F_Preview || !F_Preview->isVisible()) {
            if (!statementShot && clock.elapsed() > 1000) {
                statementShot = true;
                shot(c, "statement");
            }
            return;
        }
        if (m.windowMs < 0)
            m.windowMs = double(clock.nsecsElapsed()) / 1e6;
        PreviewSource *src = F_Preview->ppViewer1->source();
        const int pages = src ? src->pageCount() : 0;
        if (!pagesShot && pages > 2 && src->filling()) {
            pagesShot = true;
            shot(c, "pages");
        }
        if (pages > 0 && m.firstPageMs < 0)
            m.firstPageMs = double(clock.nsecsElapsed()) / 1e6;
        if (src && pages > 0 && !src->filling()) {
            m.lastPageMs = double(clock.nsecsElapsed()) / 1e6;
            m.pages = pages;
            F_Preview->B_Sair->click();
        }
    });
    clock.start();
    gap.start();
    tick.start();
    form.B_Visualiza->click();
    tick.stop();
    // Closing frees the pages on the pool's threads: what stays after them.
    QThreadPool::globalInstance()->waitForDone();
    m.afterMb = residentMb() - base;
    return m;
}

// The variant's own statement alone: opened as a cursor, to its first block.
double firstBlockMs(Form &form, const Case &c)
{
    sales_result::FormState s = form.snapshot();
    s.rdgTipoRel = c.variant;
    s.cxDataInicial = c.from;
    s.cxDataFinal = c.to;
    // Company 1, as the run lists it.
    s.lists.Empresa = 1;
    s.lists.empresasSelecionadas = {QStringLiteral("1")};
    db::Query q(reportDatabaseName());
    sales_result::loadQuery(q, sales_result::layoutQuery(sales_result::variantLayout(c.variant)));
    q.setForwardOnly(true, BlockRows);
    QElapsedTimer t;
    t.start();
    s.params().AbrirConsulta(q, c.from, c.to);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    q.close();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    setExceptionHook([](QObject *, const std::exception &e) { std::fprintf(stderr, "failure: %s\n", e.what()); });
    TDataModule_Library dataModule;
    dataModule.Database1.open();

    const int year = app.arguments().size() > 1 ? app.arguments()[1].toInt() : 2026;
    const Case cases[] = {
        {"analytic month", 0, QDate(year, 3, 1), QDate(year, 3, 31)},
        {"analytic year", 0, QDate(year, 1, 1), QDate(year, 12, 31)},
        {"synthetic year", 1, QDate(year, 1, 1), QDate(year, 12, 31)},
    };
    Form form;
    form.show();
    form.dbeEmpresa->setPlainText(QStringLiteral("1"));
    form.dbeAlmoxarifado->setText(QStringLiteral("1"));
    int status = 0;
    std::printf("%-16s %7s %10s %10s %10s %10s %8s %6s %9s %-11s %9s %9s\n", "case", "pages", "window ms",
                "first ms", "block ms", "floor ms", "ratio", "goal", "stall ms", "stalled in", "peak MB", "after MB");
    std::fflush(stdout);
    for (const Case &c : cases) {
        // The statement alone before and after the run, the quicker counts:
        // the run neither pays for a cold cache nor gains from a warm one.
        const double before = firstBlockMs(form, c);
        const Measured m = preview(form, c);
        if (m.firstPageMs < 0 || m.pages == 0) {
            std::printf("%-16s no page shown\n", c.name);
            status = 1;
            continue;
        }
        const double block = std::min(before, firstBlockMs(form, c));
        const double onePage = m.pages > 1 ? (m.lastPageMs - m.firstPageMs) / (m.pages - 1) : 0;
        const double floor = block + onePage;
        const double ratio = m.firstPageMs / floor;
        const bool ok = ratio <= FirstPageGoal && m.stallMs <= StallGoalMs;
        std::printf("%-16s %7d %10.0f %10.0f %10.0f %10.0f %8.2f %6s %9.1f %-11s %9.1f %9.1f\n", c.name, m.pages,
                    m.windowMs, m.firstPageMs, block, floor, ratio, ok ? "met" : "MISSED", m.stallMs, m.stallPhase,
                    m.peakMb, m.afterMb);
        std::fflush(stdout);
        if (!ok)
            status = 1;
    }
    return status;
}
