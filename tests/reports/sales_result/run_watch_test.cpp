// A run of the report form watched and stopped, offscreen against a real
// server: progress while the statement runs, cancel during the statement
// (by the button, Esc and Sair) leaving nothing running on the server,
// cancel during the fill, the guard cleared and the next run printing the
// same pages, a print's progress and its cancel, and memory given back
// over ten runs. A statement is made slow by wrapping it with pg_sleep in
// the test; a fill by a pause in the detail band's handler.

#include "tests/printing/engine/pdfwords.h"
#include "tests/reports/sales_result/fixture.h"

#include "forms/date_edit.h"
#include "forms/numedit.h"
#include "forms/pesquisas.h"
#include "forms/radio_group.h"
#include "printing/engine/report.h"
#include "printing/page_viewer.h"
#include "printing/preview.h"
#include "printing/preview_source.h"
#include "printing/run_progress.h"
#include "reports/sales_result/report_form.h"
#include "reports/sales_result/run.h"
#include "session/datamodule.h"
#include "session/db/connection.h"
#include "session/db/query.h"
#include "session/guard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ARDEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARDEL_ASAN 1
#endif
#endif
#ifndef ARDEL_ASAN
#define ARDEL_ASAN 0
#endif
#if ARDEL_ASAN
// From the sanitizer's runtime (its header is not installed with GCC's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using namespace ardel;
using namespace ardel::sales_result;
using Form = TF_RDemonstrativoResultadoVendaFaturamento;

namespace {

QString s(const char *t)
{
    return QString::fromUtf8(t);
}

constexpr int Items = 600;

qint64 residentBytes()
{
    QFile f(s("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> v = f.readAll().split(' ');
    return v.size() > 1 ? v[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// What the process holds after a run. The address sanitizer's allocator
// keeps freed blocks in quarantine, so there the resident size says nothing
// of what was given back; its count of live heap bytes does.
qint64 heldBytes()
{
#if ARDEL_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return residentBytes();
#endif
}

// Statements running on the fixture's database (its own), seen from a
// connection of its own: the run's is busy on the run's thread. The
// analytic statement runs as a cursor: its pause shows as a FETCH.
int runningStatements()
{
    db::Query q(s("Observador"));
    q.setSql(s("select count(*) as n from pg_stat_activity"
               " where state = 'active' and datname = current_database() and pid <> pg_backend_pid()"));
    q.open();
    return int(q.fieldByName(s("n")).asInteger());
}

// The variant's statement waits that long before its first row.
class SlowStatement
{
public:
    SlowStatement(Form &form, const QString &name, int seconds) : m_q(form.run().query(name)), m_sql(m_q.sqlText())
    {
        m_q.setSql(s("with pausa as materialized (select pg_sleep(%1))\nselect x.* from pausa cross join lateral (\n")
                       .arg(seconds)
                   + m_sql + s("\n) x"));
    }
    ~SlowStatement() { m_q.setSql(m_sql); }

private:
    db::Query &m_q;
    QString m_sql;
};

// Every detail band of the layout pauses and is counted.
class SlowFill
{
public:
    SlowFill(reportengine::Report &r, int ms) : m_band(r.detail()), m_old(r.detail().beforePrint)
    {
        m_band.beforePrint = [this, ms] {
            ++details;
            QThread::msleep(ms);
            if (m_old)
                m_old();
        };
    }
    ~SlowFill() { m_band.beforePrint = m_old; }
    std::atomic<int> details{0};

private:
    reportengine::Band &m_band;
    std::function<void()> m_old;
};

struct Shown
{
    Form form;

    Shown()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
        form.dbeAlmoxarifado->setText(s("1"));
        form.cxDataInicial->setDate(QDate(2026, 3, 1));
        form.cxDataFinal->setDate(QDate(2026, 3, 31));
        form.rdgTipoRel->setItemIndex(0);
    }

    RunProgress *line() { return form.findChild<RunProgress *>(s("RunProgress")); }
    bool inputFrozen() { return !form.dbeAlmoxarifado->isEnabled(); }
};

// Calls f every 10 ms while the run goes on (the form's nested loops serve
// the timer: a frozen window would starve it).
class Watch
{
public:
    explicit Watch(std::function<void()> f)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(f));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

PreviewSource *shownSource()
{
    return F_Preview && F_Preview->isVisible() ? F_Preview->ppViewer1->source() : nullptr;
}

} // namespace

class RunWatchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<salesfx::Db> m_db;
    std::unique_ptr<db::Connection> m_observer;
    QObject m_owner;
    QStringList m_hooked;

    // The analytic layout printed to a PDF by the form's Imprime.
    pdfwords::Doc printed(Shown &f, const QString &file)
    {
        reportengine::PdfPrinterProvider pdf(file);
        reportengine::PrinterProvider *before = reportengine::Report::setPrinterProvider(&pdf);
        QTest::mouseClick(f.form.B_Imprime, Qt::LeftButton);
        reportengine::Report::setPrinterProvider(before);
        return QFile::exists(file) ? pdfwords::read(file) : pdfwords::Doc();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<salesfx::Db>();
        // A sale a day over the month, enough lines for several pages.
        for (int i = 1; i <= Items; ++i) {
            m_db->note({.seq = i, .data = s("2026-03-%1 10:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
            salesfx::Item it;
            it.nota = i;
            it.produto = 1 + i % 2;
            it.qtd = QString::number(1 + i % 7);
            it.peso = QString::number(10 + i % 13);
            it.valor = QString::number(100 + i) + s(".25");
            m_db->item(it);
        }
        m_observer = std::make_unique<db::Connection>(s("Observador"));
        m_observer->setParams(m_db->connection().params());
        db::Query q(s("Data_Base"));
        q.setSql(s("call pkg_ardel.set_empresa(5)"));
        q.execSql();
        CriaPesquisas(&m_owner);
        setExceptionHook([this](QObject *, const std::exception &e) { m_hooked << QString::fromUtf8(e.what()); });
    }

    void cleanupTestCase()
    {
        setExceptionHook({});
        LiberaPesquisas();
        m_observer.reset();
        m_db.reset();
    }

    void init() { m_hooked.clear(); }
    void cleanup() { QCOMPARE(m_hooked, QStringList()); }

    // The window answers while the statement runs: the progress line and
    // the busy pointer are up, the filters take no input; then the preview
    // shows the pages, and after it everything is as it was.
    void progressWhileTheStatementRuns()
    {
        Shown f;
        const SlowStatement slow(f.form, s("Q_Relatorio"), 1);
        int ticks = 0;
        QString progress;
        bool frozen = false, busy = false, guarded = false;
        int pages = 0;
        const Watch w([&] {
            if (F_Preview && F_Preview->isVisible()) {
                PreviewSource *src = F_Preview->ppViewer1->source();
                if (src && src->pageCount() > 0 && !src->filling()) {
                    pages = src->pageCount();
                    F_Preview->B_Sair->click();
                }
                return;
            }
            if (f.line() && f.line()->isVisible()) {
                ++ticks;
                progress = f.line()->L_Progresso->text();
                frozen = frozen || f.inputFrozen();
                busy = busy || (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor);
                guarded = guarded || f.form.actionRunning();
            }
        });
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        // A second of pause: many ticks, none if the window had been frozen.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(progress.startsWith(s("Lendo os dados: ")) && progress.contains(s("linhas lidas")), qPrintable(progress));
        QVERIFY(frozen);
        QVERIFY(busy);
        QVERIFY(guarded);
        QVERIFY(pages > 1);
        QVERIFY(!f.form.actionRunning());
        QVERIFY(!f.inputFrozen());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!F_Preview);
    }

    void cancelDuringTheStatement_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("slowStatement");
        QTest::addColumn<int>("seconds");
        QTest::newRow("Cancelar") << s("button") << 0 << s("Q_Relatorio") << 20;
        QTest::newRow("Esc") << s("esc") << 0 << s("Q_Relatorio") << 20;
        QTest::newRow("Sair") << s("sair") << 0 << s("Q_Relatorio") << 20;
        // The billing summary runs on a session of its own beside the
        // synthetic's statement: the cancel must reach that one too.
        QTest::newRow("Cancelar, a statement beside") << s("button") << 1 << s("Q_ResumoFaturamento") << 120;
    }

    // The server's statement is cancelled, nothing stays open, the form
    // stays and returns as it was; the next Visualiza works.
    void cancelDuringTheStatement()
    {
        QFETCH(QString, how);
        QFETCH(int, variant);
        QFETCH(QString, slowStatement);
        QFETCH(int, seconds);
        // Sessions beside the ERP's come from the data module.
        QTemporaryDir noIni;
        std::optional<TDataModule_Library> dm;
        if (variant == 1) {
            dm.emplace(nullptr, noIni.path());
            dm->Database1.adopt(m_db->connection().handle());
        }
        Shown f;
        f.form.rdgTipoRel->setItemIndex(variant);
        bool previewed = false, cancelled = false;
        QElapsedTimer clock;
        clock.start();
        {
            const SlowStatement slow(f.form, slowStatement, seconds);
            const Watch w([&] {
                if (F_Preview && F_Preview->isVisible()) {
                    previewed = true;
                    F_Preview->reject();
                    return;
                }
                if (cancelled || !f.line() || !f.line()->isVisible() || runningStatements() == 0)
                    return;
                cancelled = true;
                if (how == s("button"))
                    QTest::mouseClick(f.line()->B_Cancelar, Qt::LeftButton);
                else if (how == s("esc"))
                    QTest::keyClick(&f.form, Qt::Key_Escape);
                else
                    QTest::mouseClick(f.form.B_Sair, Qt::LeftButton);
            });
            QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        }
        QVERIFY(cancelled);
        QVERIFY(!previewed);
        // Ended by the cancel, not by the pause running out.
        QVERIFY2(clock.elapsed() < seconds * 1000 / 2, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(runningStatements(), 0);
        QVERIFY(f.form.isVisible());
        QVERIFY(!f.form.actionRunning());
        QVERIFY(!f.inputFrozen());
        QVERIFY(!f.line()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!f.form.run().query(slowStatement).isActive());
        if (variant == 1)
            QVERIFY(f.form.run().connections().size() > 1);

        // The next run goes through to its pages.
        int pages = 0;
        const Watch w([&] {
            if (PreviewSource *src = shownSource(); src && src->pageCount() > 0 && !src->filling()) {
                pages = src->pageCount();
                F_Preview->B_Sair->click();
            }
        });
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        QVERIFY(pages > (variant == 0 ? 1 : 0));
    }

    // Pages come while the fill goes on; closing the preview stops it at
    // once, and page 1 was shown before the last was filled.
    void closingThePreviewStopsTheFill()
    {
        Shown f;
        SlowFill slow(*f.form.layouts().report(s(PPR_ResultadoVenda)), 10);
        int firstShown = -1, atClose = -1;
        QString status;
        const Watch w([&] {
            PreviewSource *src = shownSource();
            // Once the window has taken the first page in.
            if (!src || !F_Preview->L_Status->text().startsWith(s("Página")))
                return;
            if (firstShown < 0) {
                firstShown = slow.details;
                status = F_Preview->L_Status->text();
                QVERIFY(src->filling());
                // Its export would share the connection the fill reads.
                QVERIFY(!F_Preview->B_Exportar->isEnabled());
                atClose = slow.details;
                F_Preview->B_Sair->click();
            }
        });
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        QVERIFY(firstShown > 0);
        QVERIFY2(status.startsWith(s("Página 1 de ")) && status.contains(QChar(0x2026)), qPrintable(status));
        const int stopped = slow.details;
        QTest::qWait(200);
        QCOMPARE(int(slow.details), stopped);
        // It stopped within a page or two of the close, far from the end.
        QVERIFY2(stopped - atClose < 200 && stopped < Items, qPrintable(QString::number(stopped)));
        QVERIFY(!f.form.actionRunning());
        QVERIFY(!f.form.run().query(s("Q_Relatorio")).isActive());
    }

    // A jump to the last page while pages come lands on the last one once
    // it is filled; the window's print then prints what it showed.
    void lastPageWaitsForTheFillAndThePreviewPrints()
    {
        QTemporaryDir dir;
        Shown f;
        const QString file = dir.filePath(s("preview.pdf"));
        reportengine::PdfPrinterProvider pdf(file);
        reportengine::PrinterProvider *before = reportengine::Report::setPrinterProvider(&pdf);
        int pages = 0, onPage = 0;
        bool jumped = false, busy = false;
        {
            SlowFill slow(*f.form.layouts().report(s(PPR_ResultadoVenda)), 3);
            const Watch w([&] {
                PreviewSource *src = shownSource();
                if (busy || !src || src->pageCount() == 0)
                    return;
                if (!jumped) {
                    jumped = true;
                    QVERIFY(src->filling());
                    F_Preview->SpeedButton6->click();
                    return;
                }
                // Ended, and the window has taken the end in.
                if (src->filling() || F_Preview->L_Status->text().contains(QChar(0x2026)))
                    return;
                busy = true;
                pages = src->pageCount();
                onPage = F_Preview->ppViewer1->absolutePageNo();
                F_Preview->B_Imprime->click();
                F_Preview->B_Sair->click();
            });
            QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        }
        reportengine::Report::setPrinterProvider(before);
        QVERIFY(pages > 1);
        QCOMPARE(onPage, pages);
        QVERIFY(QFile::exists(file));
        QCOMPARE(pdfwords::read(file).pageCount(), pages);
    }

    // A print shows its pages as it goes and says when it is done; a
    // cancelled one (during the statement or between pages) leaves no file;
    // the next one prints the same pages as one never cancelled.
    void cancelledPrintsLeaveNothingAndTheNextPrintsTheSame()
    {
        QTemporaryDir dir;
        Shown f;
        const pdfwords::Doc first = printed(f, dir.filePath(s("first.pdf")));
        QVERIFY(first.pageCount() > 1);
        QCOMPARE(f.line()->L_Progresso->text(), s("Impressão concluída: %1 páginas.").arg(first.pageCount()));

        {
            const SlowStatement slow(f.form, s("Q_Relatorio"), 20);
            bool cancelled = false;
            const Watch w([&] {
                if (!cancelled && f.line() && f.line()->isVisible() && runningStatements() > 0) {
                    cancelled = true;
                    QTest::mouseClick(f.line()->B_Cancelar, Qt::LeftButton);
                }
            });
            QCOMPARE(printed(f, dir.filePath(s("statement.pdf"))).pageCount(), 0);
            QVERIFY(cancelled);
        }
        QCOMPARE(runningStatements(), 0);
        {
            SlowFill slow(*f.form.layouts().report(s(PPR_ResultadoVenda)), 10);
            QString progress;
            const Watch w([&] {
                const QString t = f.line() && f.line()->isVisible() ? f.line()->L_Progresso->text() : QString();
                if (progress.isEmpty() && t.startsWith(s("Imprimindo: ")) && !t.contains(s(" 0 páginas"))
                    && t.contains(s("página"))) {
                    progress = t;
                    QTest::keyClick(&f.form, Qt::Key_Escape);
                }
            });
            QCOMPARE(printed(f, dir.filePath(s("fill.pdf"))).pageCount(), 0);
            QVERIFY2(!progress.isEmpty(), "no page progress seen");
            QVERIFY(slow.details < Items);
        }
        QVERIFY(!QFile::exists(dir.filePath(s("statement.pdf"))));
        QVERIFY(!QFile::exists(dir.filePath(s("fill.pdf"))));
        QVERIFY(!f.form.actionRunning());

        const pdfwords::Doc again = printed(f, dir.filePath(s("again.pdf")));
        QCOMPARE(again.pageCount(), first.pageCount());
        // The print time aside, word for word in the same places.
        auto words = [](const pdfwords::Doc &d) {
            QStringList out;
            static const QRegularExpression clock(s("^\\d\\d:\\d\\d(:\\d\\d)?$"));
            for (const pdfwords::Word &w : d.words)
                if (!clock.match(w.text).hasMatch())
                    out << s("%1 %2 %3 %4").arg(w.page).arg(w.xMin, 0, 'f', 1).arg(w.yMin, 0, 'f', 1).arg(w.text);
            return out;
        };
        QCOMPARE(words(again), words(first));
    }

    // Ten previews in a row end within a few MB of the first: the pages go
    // with the preview, the rows with the run.
    void tenRunsGiveBackTheirMemory()
    {
        Shown f;
        auto run = [&] {
            int pages = 0;
            const Watch w([&] {
                if (PreviewSource *src = shownSource(); src && src->pageCount() > 0 && !src->filling()) {
                    pages = src->pageCount();
                    F_Preview->B_Sair->click();
                }
            });
            QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
            return pages;
        };
        // Pages are freed off the window's thread.
        QVERIFY(run() > 1);
        QThreadPool::globalInstance()->waitForDone();
        const qint64 first = heldBytes();
        for (int i = 0; i < 9; ++i)
            QVERIFY(run() > 1);
        QThreadPool::globalInstance()->waitForDone();
        const qint64 tenth = heldBytes();
        QVERIFY2(tenth - first < 8 * 1024 * 1024,
                 qPrintable(s("%1 MB after the first, %2 MB after ten").arg(first >> 20).arg(tenth >> 20)));
    }
};

QTEST_MAIN(RunWatchTest)
#include "run_watch_test.moc"
