// The ERP's stand-in: connects to PostgreSQL, leaves its connection
// parameters in the handshake table, loads the report plug-in and drives it
// from a menu or from the command line (for scripts and tests).

#include "host/erp_session.h"
#include "host/host_session.h"

#include "plugin/exports.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <dlfcn.h>
#include <libpq-fe.h>

#include <cstdio>
#include <memory>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Each line is flushed at once, so a script reading a pipe sees it in step with the run, and
// nothing printed so far is lost if the process dies later.
void say(const QString &line)
{
    out() << line << '\n';
    out().flush();
}

QString oneLine(QString s)
{
    // Backslashes go first; done last, they would double the ones the other two replacements add.
    // A line break becomes \n, while a backslash and n already in the text become \\n, so the two
    // stay distinct.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return s;
}

// The loaded plug-in.
struct Plugin
{
    // Null means not loaded. The three function pointers below point into the library and must not
    // be called once it is closed.
    void *lib = nullptr;
    DBSyncFn dbSync = nullptr;
    ExReportFn report = nullptr;
    LibExitFn libExit = nullptr;
    bool exited = false;

    bool load(const QString &path, QString &error)
    {
        // RTLD_NOW makes an unresolved symbol fail here, with a message, and not at some later
        // call; RTLD_LOCAL keeps the plug-in's symbols from satisfying those of libraries loaded
        // afterwards.
        lib = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            error = QString::fromLocal8Bit(dlerror());
            return false;
        }
        dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
        report = reinterpret_cast<ExReportFn>(dlsym(lib, "Ex_F_RDemonstrativoResultadoVendaFaturamento"));
        libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
        if (!dbSync || !report || !libExit) {
            error = QStringLiteral("the library lacks an entry point");
            return false;
        }
        return true;
    }
    // The module's application object (for the self-test steps).
    QObject *module() const { return qApp->property("ardelModule").value<QObject *>(); }
    // LibExit, as often as asked (the module must refuse the repeats).
    void exit()
    {
        // The flag goes up before the call and the result is just printed, so unload() does not
        // call LibExit again even after a refusal. Without a library nothing happens.
        if (lib) {
            exited = true;
            say(QStringLiteral("RESULT LibExit=%1").arg(libExit()));
        }
    }
    // dlclose alone.
    void closeLibrary()
    {
        if (lib) {
            dlclose(lib);
            lib = nullptr;
        }
    }
    // LibExit has to run while the library is still mapped, hence before dlclose. After a libexit
    // step only dlclose is left to do, and a second unload finds lib null and does nothing, which
    // lets the end of the run call it after an unload step.
    void unload()
    {
        if (!exited)
            exit();
        if (lib) {
            dlclose(lib);
            lib = nullptr;
        }
    }
};

// Self-test mode: reports every window the module shows and closes the modal
// ones, so scripts run without anyone at the screen.
class Probe : public QObject
{
public:
    Probe(QWidget *hostWindow, bool copy)
        : m_host(hostWindow)
        , m_copy(copy)
    {
        // Modal windows run an event loop of their own inside the report call. The timer keeps
        // firing in that loop, so scan() can see the window and have it closed while the step that
        // opened it is still waiting.
        connect(&m_timer, &QTimer::timeout, this, &Probe::scan);
        m_timer.start(20);
    }

    // One pass forgets hidden windows, hooks up newly found F_ windows, then reports the visible
    // ones not yet in m_seen. m_seen holds windows already reported in their current showing;
    // m_tracked holds those whose destruction is being watched, visible or not.
    void scan()
    {
        const auto widgets = QApplication::topLevelWidgets();
        // A window shown again (the error window is reused) is reported again.
        for (QWidget *w : widgets)
            if (!w->isVisible())
                m_seen.remove(w);
        for (QWidget *w : widgets) {
            // The module's windows, shown or not: report when they go.
            if (w->objectName().startsWith(QLatin1String("F_")) && !m_tracked.contains(w)) {
                m_tracked.insert(w);
                // Copied now because destroyed is emitted from the QObject destructor, when the
                // widget part is already gone. In the handler w serves just as a key; taking it
                // out of both sets lets a new window at the same address be noticed.
                const QString name = w->objectName();
                connect(w, &QObject::destroyed, this, [this, w, name] {
                    m_tracked.remove(w);
                    m_seen.remove(w);
                    say(QStringLiteral("GONE ") + name);
                });
            }
            if (w == m_host || !w->isVisible() || m_seen.contains(w))
                continue;
            // Menus, tool tips and combo box lists are top-level widgets too and are passed over
            // here.
            if (!qobject_cast<QDialog *>(w) && !w->inherits("QMainWindow"))
                continue;
            m_seen.insert(w);
            // Needed for windows without the F_ prefix, such as message boxes, which the tracking
            // above leaves out.
            connect(w, &QObject::destroyed, this, [this, w] { m_seen.remove(w); });
            report(w);
        }
    }

private:
    // Prints one SHOWN line, adding fields for the parts the window turns out to have, then copies
    // the technical text if asked and schedules the closing. Children are looked up by object
    // name, so renaming one in the module makes its field vanish from the line.
    void report(QWidget *w)
    {
        QString line = QStringLiteral("SHOWN class=%1 name=%2 title=%3 modal=%4")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                oneLine(w->windowTitle()))
                           .arg(w->isModal() || QApplication::activeModalWidget() == w ? 1 : 0);
        if (auto *box = qobject_cast<QMessageBox *>(w))
            line += QStringLiteral(" text=") + oneLine(box->text());
        if (auto *view = w->findChild<QToolButton *>(QStringLiteral("B_Visualiza")))
            line += QStringLiteral(" visualiza=") + oneLine(view->text());
        if (w->objectName() == QLatin1String("F_Erro")) {
            if (auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")))
                line += QStringLiteral(" memo=") + oneLine(memo->toPlainText());
        }
        if (w->objectName() == QLatin1String("F_ProcessarContabilizacaoInconsistencia")) {
            if (auto *grid = w->findChild<QTableView *>(QStringLiteral("cxGrid1"))) {
                line += QStringLiteral(" rows=%1").arg(grid->model()->rowCount());
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    line += QStringLiteral(" col%1=%2:%3")
                                .arg(c)
                                .arg(grid->model()->headerData(c, Qt::Horizontal).toString())
                                .arg(grid->columnWidth(c));
                if (grid->model()->rowCount() > 0)
                    line += QStringLiteral(" desc0len=%1").arg(grid->model()->index(0, 5).data().toString().size());
            }
            if (auto *footer = w->findChild<QLabel *>(QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESAFooter")))
                line += QStringLiteral(" footer=") + footer->text();
        }
        say(line);
        if (m_copy && w->objectName() == QLatin1String("F_Erro")) {
            if (auto *copy = w->findChild<QAction *>(QStringLiteral("Copiarinformaestcnicas1"))) {
                copy->trigger();
                say(QStringLiteral("CLIPBOARD ") + oneLine(QGuiApplication::clipboard()->text()));
            }
        }
        // Close what blocks; a window shown without blocking stays open.
        QPointer<QWidget> guard(w);
        // Closing waits for the next turn of the event loop, so scan() can finish walking its
        // widget list before this window goes. The guard covers a window destroyed in between.
        QTimer::singleShot(0, this, [this, guard] {
            if (!guard || !guard->isModal())
                return;
            // A reused window may close and show again between two scans without being seen
            // hidden; forgetting it here gets the new showing reported.
            m_seen.remove(guard.data());
            // The window's own button comes first, so its click code runs. A QMessageBox is a
            // QDialog as well, so it has to be tested before the general case, which would reject
            // it.
            if (auto *ok = guard->findChild<QToolButton *>(QStringLiteral("SpeedButton1")))
                ok->click();
            else if (auto *box = qobject_cast<QMessageBox *>(guard.data()))
                box->accept();
            else if (auto *d = qobject_cast<QDialog *>(guard.data()))
                d->reject();
        });
    }

    QWidget *m_host;
    bool m_copy;
    QTimer m_timer;
    QSet<QWidget *> m_seen;
    QSet<QWidget *> m_tracked;
};

// Text is never drawn against the window's edge.
int hostLabelMargin()
{
    return qApp->style()->pixelMetric(QStyle::PM_LayoutLeftMargin) * 2;
}

// Has to run before LibExit, since an object destroyed earlier can no longer announce itself. It
// covers top-level windows whose names start with F_ and the direct children of the module object;
// deeper children are not followed.
void watchDestruction(QObject *module)
{
    // Remembers across calls what is already hooked, so a libexit step followed by unload prints
    // one DESTROYED line per object, not two.
    static QSet<QObject *> already;
    QList<QObject *> watched;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->objectName().startsWith(QLatin1String("F_")))
            watched << w;
    if (module)
        for (QObject *c : module->children())
            watched << c;
    for (QObject *o : watched) {
        if (already.contains(o))
            continue;
        already.insert(o);
        // Frees the address for reuse: a later object may be allocated at the same place and must
        // be hooked afresh.
        QObject::connect(o, &QObject::destroyed, [o] { already.remove(o); });
        // Taken now, because by the time destroyed is emitted the object's own class can no longer
        // be asked for.
        const QString name = o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                                       : o->objectName();
        QObject::connect(o, &QObject::destroyed, [name] { say(QStringLiteral("DESTROYED ") + name); });
    }
}

} // namespace

// Connects, sets up the session, loads the plug-in and writes the handshake, in that order, then
// runs the menu or the steps. Failures before the event loop return 2 for the connection, 4 for
// the session set-up, 3 for the plug-in and 5 for the handshake; otherwise the loop's own result
// is returned.
int main(int argc, char **argv)
{
    // On the heap so that unload-after-app can destroy it before main ends; the same goes for
    // windowHolder.
    auto appHolder = std::make_unique<QApplication>(argc, argv);
    QApplication &app = *appHolder;
    QApplication::setApplicationName(QStringLiteral("ardel-host"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral(
        "Plays the ERP for the sales result statement plug-in. The database comes from the libpq "
        "environment (PGHOST, PGDATABASE, ...) or --conninfo; a password only from libpq's own sources "
        "(PGPASSWORD, the password file), never from the command line."));
    cli.addHelpOption();
    cli.addOptions({
        {QStringLiteral("conninfo"), QStringLiteral("libpq connection string without password."), QStringLiteral("string")},
        {QStringLiteral("plugin"), QStringLiteral("Path of the plug-in library."), QStringLiteral("path"),
         QStringLiteral(ARDEL_PLUGIN_PATH)},
        {QStringLiteral("language"), QStringLiteral("LANGUAGE handed to the module (1, 2, 3)."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("company"), QStringLiteral("DEFAULT COMPANY handed to the module."), QStringLiteral("n"),
         QStringLiteral("1")},
        {QStringLiteral("param"), QStringLiteral("Extra or replaced handshake parameter."), QStringLiteral("NAME=value")},
        {QStringLiteral("no-handshake"), QStringLiteral("Write no handshake rows at start.")},
        {QStringLiteral("step"),
         QStringLiteral("Scripted step, in order: dbsync, dbsync-null, handshake, modal, nonmodal, libexit, unload, "
                        "state, raise:<text>, abort, sql:<statement>, query:<statement>, wait:<ms>. "
                        "With steps the program exits when they are done."),
         QStringLiteral("step")},
        {QStringLiteral("probe"), QStringLiteral("Report the module's windows on stdout and close the modal ones.")},
        {QStringLiteral("copy"), QStringLiteral("With --probe: copy the technical text of each error window.")},
        {QStringLiteral("raw-session"),
         QStringLiteral("Hand the module the session as it logged in: no role, date style or company set up.")},
        {QStringLiteral("show-report"), QStringLiteral("Without steps: open the report as soon as the window shows.")},
        {QStringLiteral("unload-after-app"),
         QStringLiteral("After the steps destroy the QApplication first and then unload the library (LibExit "
                        "only if a step called it).")},
        {QStringLiteral("leave-loaded"),
         QStringLiteral("After the steps end the program without LibExit (unless a step called it) and without "
                        "unloading the library, as a host that just exits.")},
    });
    cli.process(app);

    QString error;
    ardelhost::HostSession session;
    if (!session.connect(cli.value(QStringLiteral("conninfo")), error)) {
        std::fprintf(stderr, "ardel-host: %s\n", qPrintable(error));
        return 2;
    }

    // The ERP sets its session up before any module sees it.
    if (!cli.isSet(QStringLiteral("raw-session"))
        && !ardelhost::setUpErpSession(session.handle(), qEnvironmentVariable("ARDEL_ROLE_PASSWORD"),
                                       qEnvironmentVariableIsSet("ARDEL_ROLE_PASSWORD"),
                                       cli.value(QStringLiteral("company")), error)) {
        std::fprintf(stderr, "ardel-host: %s\n", qPrintable(error));
        return 4;
    }

    // Plugin has no destructor, so returning from main does not close the library; leave-loaded
    // depends on that.
    Plugin plugin;
    if (!plugin.load(cli.value(QStringLiteral("plugin")), error)) {
        std::fprintf(stderr, "ardel-host: %s\n", qPrintable(error));
        return 3;
    }

    auto params = ardelhost::HostSession::handshakeParams(session, cli.value(QStringLiteral("language")),
                                                          cli.value(QStringLiteral("company")),
                                                          cli.values(QStringLiteral("param")));
    auto writeHandshake = [&] {
        if (session.writeHandshake(params, error))
            return true;
        error = ardelhost::handshakeFailureMessage(error, session.login());
        say(QStringLiteral("ERROR handshake: ") + oneLine(error));
        return false;
    };
    if (!cli.isSet(QStringLiteral("no-handshake")) && !writeHandshake()) {
        // Without its parameters the module would run on wrong settings.
        std::fprintf(stderr, "ardel-host: %s\n", qPrintable(error));
        plugin.unload();
        return 5;
    }

    auto windowHolder = std::make_unique<QMainWindow>();
    QMainWindow &window = *windowHolder;
    window.setWindowTitle(QStringLiteral("ERP — Ardel"));
    std::unique_ptr<Probe> probe;
    if (cli.isSet(QStringLiteral("probe")))
        probe = std::make_unique<Probe>(&window, cli.isSet(QStringLiteral("copy")));

    const QStringList steps = cli.values(QStringLiteral("step"));
    if (steps.isEmpty()) {
        // Interactive: synchronise once, then the menu.
        say(QStringLiteral("RESULT DBSync=%1").arg(plugin.dbSync(0, session.handle(), 0)));
        QMenu *menu = window.menuBar()->addMenu(QStringLiteral("&Relatórios"));
        // The second argument selects the blocking form with 1 and the non-blocking one with 0, as
        // the modal and nonmodal steps also do.
        QObject::connect(menu->addAction(QStringLiteral("Demonstrativo de Resultado de Vendas")), &QAction::triggered,
                         [&] { plugin.report(0, 1); });
        QObject::connect(menu->addAction(QStringLiteral("Demonstrativo de Resultado de Vendas (sem bloquear)")),
                         &QAction::triggered, [&] { plugin.report(0, 0); });
        menu->addSeparator();
        QObject::connect(menu->addAction(QStringLiteral("&Sair")), &QAction::triggered, &window, &QWidget::close);
        auto *label = new QLabel(QStringLiteral("Ardel — Sistemas Corporativos"), &window);
        label->setMargin(hostLabelMargin());
        window.setCentralWidget(label);
        window.statusBar()->showMessage(QStringLiteral(
            "Relatórios › Demonstrativo de Resultado de Vendas abre o relatório; Relatórios › Sair encerra."));
        window.resize(640, 400);
        // Fixed before the window exists: platforms without size hints
        // (offscreen) would warn when the layout sets it on showing.
        window.setMinimumSize(window.minimumSizeHint());
        window.show();
        if (cli.isSet(QStringLiteral("show-report")))
            QTimer::singleShot(0, &window, [&] { plugin.report(0, 1); });
        const int rc = app.exec();
        plugin.unload();
        return rc;
    }

    // Posted with a zero timer so that the steps run inside app.exec(): quit() has no effect
    // before the loop starts. Steps run one after another, a modal one holding up the rest until
    // its window closes. A failure reported by a step is printed and the next step still runs.
    QTimer::singleShot(0, &app, [&] {
        for (const QString &step : steps) {
            if (step == QLatin1String("dbsync")) {
                say(QStringLiteral("RESULT DBSync=%1").arg(plugin.dbSync(0, session.handle(), 0)));
            } else if (step == QLatin1String("dbsync-null")) {
                say(QStringLiteral("RESULT DBSync=%1").arg(plugin.dbSync(0, nullptr, 0)));
            } else if (step == QLatin1String("handshake")) {
                writeHandshake();
            } else if (step == QLatin1String("modal")) {
                say(QStringLiteral("RESULT Report=%1").arg(plugin.report(0, 1)));
            } else if (step == QLatin1String("nonmodal")) {
                say(QStringLiteral("RESULT Report=%1").arg(plugin.report(0, 0)));
            } else if (step == QLatin1String("libexit")) {
                watchDestruction(plugin.module());
                plugin.exit();
            } else if (step == QLatin1String("unload")) {
                watchDestruction(plugin.module());
                plugin.unload();
                int left = 0;
                // topLevelWidgets() includes hidden windows, so a form left behind unseen is
                // counted. The host's window and menus are left out.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w != &window && !w->inherits("QMenu"))
                        ++left;
                say(QStringLiteral("UNLOADED windows=%1").arg(left));
            } else if (step == QLatin1String("state")) {
                QStringList state;
                // Called by name through the meta-object, so the host needs no declaration of the
                // module's class. Without a module the list stays empty and just STATE end is
                // printed, which tells a reader where the variable-length answer stops.
                if (QObject *m = plugin.module())
                    QMetaObject::invokeMethod(m, "selfTestState", Q_RETURN_ARG(QStringList, state));
                for (const QString &l : state)
                    say(QStringLiteral("STATE ") + oneLine(l));
                say(QStringLiteral("STATE end"));
            } else if (step.startsWith(QLatin1String("raise:"))) {
                if (QObject *m = plugin.module())
                    QMetaObject::invokeMethod(m, "selfTestRaise", Q_ARG(QString, step.mid(6)));
                say(QStringLiteral("RAISED"));
            } else if (step == QLatin1String("abort")) {
                if (QObject *m = plugin.module())
                    QMetaObject::invokeMethod(m, "selfTestAbort");
                say(QStringLiteral("RAISED"));
            } else if (step.startsWith(QLatin1String("sql:"))) {
                if (!session.exec(step.mid(4), error))
                    say(QStringLiteral("ERROR sql: ") + oneLine(error));
            } else if (step.startsWith(QLatin1String("query:"))) {
                QStringList rows;
                if (!session.query(step.mid(6), rows, error))
                    say(QStringLiteral("ERROR query: ") + oneLine(error));
                // After an error rows is empty, so the reply is the error line followed by QUERY
                // end.
                for (const QString &r : rows)
                    say(QStringLiteral("QUERY ") + oneLine(r));
                say(QStringLiteral("QUERY end"));
            } else if (step.startsWith(QLatin1String("wait:"))) {
                // A nested loop, unlike a sleep, keeps timers, painting and the probe going during
                // the wait. Text that is no number turns into 0 and ends the wait almost at once.
                QEventLoop loop;
                QTimer::singleShot(step.mid(5).toInt(), &loop, &QEventLoop::quit);
                loop.exec();
            } else {
                say(QStringLiteral("ERROR unknown step ") + step);
            }
            // What a step left on the screen is reported before the next one.
            if (probe)
                probe->scan();
        }
        if (cli.isSet(QStringLiteral("leave-loaded")) || cli.isSet(QStringLiteral("unload-after-app")))
            say(QStringLiteral("LEFT LOADED"));
        else
            plugin.unload();
        app.quit();
    });
    const int rc = app.exec();
    if (cli.isSet(QStringLiteral("unload-after-app"))) {
        // The order matters: the probe refers to the window and uses a timer, the window must go
        // before the QApplication, and the library is closed last. closeLibrary() is used since
        // unload() would call LibExit if no step had. The references app and window must not be
        // used from here on.
        probe.reset();
        windowHolder.reset();
        appHolder.reset();
        plugin.closeLibrary();
        say(QStringLiteral("UNLOADED after the application"));
    }
    say(QStringLiteral("EXIT %1").arg(rc));
    return rc;
}
