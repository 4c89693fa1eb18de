#include "plugin/module.h"

#include "errors/error_form.h"
#include "session/guard.h"
#include "forms/pesquisas.h"
#include "printing/print_dialog_provider.h"
#include "reports/sales_result/report_form.h"
#include "session/datamodule.h"
#include "session/db/query.h"
#include "session/routines.h"
#include "services/client_definitions.h"

#include <QApplication>
#include <QMessageBox>
#include <QSet>
#include <QVariant>

#include <memory>

namespace ardel::plugin {

TF_Erro *F_Erro = nullptr;
TDataModule_Library *DataModule_Library = nullptr;
TF_RDemonstrativoResultadoVendaFaturamento *F_RDemonstrativoResultadoVendaFaturamento = nullptr;

namespace {

// Property of the QApplication through which the host's self-test finds us.
constexpr char kAppProperty[] = "ardelModule";

TModuleApplication *g_app = nullptr;
QApplication *g_ownQApp = nullptr; // only when the host had none
QString *g_dateFormat = nullptr;
// After LibExit only unloading may follow: every export refuses.
bool g_exited = false;
// Exports running right now (a modal report runs the host's events inside).
int g_callDepth = 0;
// Whether the module's post routine sits in the host's QApplication.
bool g_postRoutine = false;

struct CallScope
{
    CallScope() { ++g_callDepth; }
    ~CallScope() { --g_callDepth; }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
};

// Refuses an export the module can no longer serve.
void checkCallable()
{
    if (g_exited)
        throw std::runtime_error("O módulo já foi finalizado (LibExit): nenhuma chamada é aceita antes de ser "
                                 "carregado de novo.");
    if (!g_app || !DataModule_Library)
        throw std::runtime_error("O módulo não foi carregado.");
}

void applicationGoing();

// Everything of the module that is a Qt object, gone while Qt still works:
// at unload, or from the host's QApplication destructor when the host never
// unloads the library.
void releaseQtObjects()
{
    if (g_postRoutine) {
        qRemovePostRoutine(applicationGoing);
        g_postRoutine = false;
    }
    if (!QCoreApplication::instance()) {
        // Nothing left to release against; the pointers must not be followed.
        g_app = nullptr;
        return;
    }
    // Windows that asked to be released must go while their code is loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (g_app && qApp->property(kAppProperty).value<QObject *>() == g_app)
        qApp->setProperty(kAppProperty, QVariant());
    setExceptionHook({});
    uninstallPrintDialog();
    F_RDemonstrativoResultadoVendaFaturamento = nullptr;
    F_Erro = nullptr;
    DataModule_Library = nullptr;
    delete g_app; // whatever is still alive: non-modal reports, shared windows
    g_app = nullptr;
}

// The host's QApplication is being destroyed with the library still loaded.
void applicationGoing()
{
    g_postRoutine = false; // Qt drops the routine itself after calling it
    releaseQtObjects();
}


int g_argc = 1;
char g_arg0[] = "ardel-plugin";
char *g_argv[] = {g_arg0, nullptr};

template <class T>
void destroyVariable(T *&variable)
{
    T *instance = variable;
    variable = nullptr;
    delete instance;
}

} // namespace

TModuleApplication::TModuleApplication()
{
    setObjectName(QStringLiteral("ArdelModuleApplication"));
}

TModuleApplication::~TModuleApplication()
{
    // Newest first: a report form goes before the shared windows.
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
        delete it->data();
}

TModuleApplication *TModuleApplication::instance() { return g_app; }

void TModuleApplication::own(QWidget *w)
{
    // Closing a window of the module never ends the host's event loop.
    w->setAttribute(Qt::WA_QuitOnClose, false);
    m_owned.removeAll(QPointer<QWidget>());
    m_owned.append(QPointer<QWidget>(w));
}

void TModuleApplication::closeWindows()
{
    const QList<QPointer<QWidget>> owned = m_owned;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        QWidget *w = it->data();
        if (!w || w == static_cast<QWidget *>(F_Erro))
            continue;
        w->close();
        delete w;
    }
    m_owned.removeAll(QPointer<QWidget>());
}

void TModuleApplication::selfTestRaise(const QString &message)
{
    guarded(this, [&] { throw std::runtime_error(message.toStdString()); });
}

void TModuleApplication::selfTestAbort()
{
    guarded(this, [] { throw SilentAbort(); });
}

QStringList TModuleApplication::selfTestState() const
{
    QStringList out;
    if (!DataModule_Library) {
        out << QStringLiteral("datamodule=0");
        return out;
    }
    db::Connection &c = DataModule_Library->Database1;
    out << QStringLiteral("connected=%1").arg(c.isConnected() ? 1 : 0)
        << QStringLiteral("adopted=%1").arg(c.isAdopted() ? 1 : 0)
        << QStringLiteral("language=%1").arg(DataModule_Library->siLangDispatcher_Main->activeLanguage());
    for (const QString &line : c.params()) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        if (name.trimmed().compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
            out << QStringLiteral("param=") + name + QStringLiteral("=***");
        else
            out << QStringLiteral("param=") + line;
    }
    return out;
}

QString shortDateFormat()
{
    return g_dateFormat ? *g_dateFormat : QStringLiteral("dd/MM/yyyy");
}

void loadModule()
{
    // The web-service definitions are there before anything else runs.
    soap::registerClientDefinitions();
    if (!QCoreApplication::instance())
        g_ownQApp = new QApplication(g_argc, g_argv);
    else if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("O programa hospedeiro não tem interface gráfica (QApplication).");
    g_exited = false;
    if (!g_ownQApp) {
        // A host may end without unloading us: our windows must go before
        // its QApplication does.
        qAddPostRoutine(applicationGoing);
        g_postRoutine = true;
    }

    g_app = new TModuleApplication;
    qApp->setProperty(kAppProperty, QVariant::fromValue<QObject *>(g_app));

    CriaPesquisas(g_app);
    F_Erro = g_app->createForm<TF_Erro>();
    DataModule_Library = new TDataModule_Library(g_app);

    g_dateFormat = new QString(QStringLiteral("dd/MM/yyyy"));
    // The report engine shows no dialog itself: printing asks here.
    installPrintDialog();
}

void unloadModule()
{
    releaseQtObjects();
    setExceptionHook({});
    delete g_dateFormat;
    g_dateFormat = nullptr;
    delete g_ownQApp;
    g_ownQApp = nullptr;
    soap::unregisterClientDefinitions(); // a host may unload without LibExit
}

QString ParametrosSessaoBDE()
{
    QString list;
    // The list is one text of lines: a line break (or an equals sign in a
    // name) would let one row pose as another parameter, and a name given
    // twice could mean one thing to the login and another to the reader.
    QString refused;
    QSet<QString> names;
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select * from ardel.ardel_session where name like '*BDE*%' order by n_value"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(QStringLiteral("*BDE*"));
        const QString value = q.fieldByName(QStringLiteral("c_value")).asString();
        if (refused.isEmpty()) {
            const auto hasBreak = [](const QString &t) { return t.contains(u'\n') || t.contains(u'\r'); };
            QString shown = name.trimmed();
            shown.replace(u'\n', u' ').replace(u'\r', u' ');
            if (hasBreak(name) || hasBreak(value))
                refused = QStringLiteral("O parâmetro de conexão \"%1\" recebido do sistema contém uma quebra de linha.")
                              .arg(shown);
            else if (name.contains(u'='))
                refused = QStringLiteral("O nome do parâmetro de conexão \"%1\" recebido do sistema contém o sinal "
                                         "de igual.")
                              .arg(shown);
            else if (names.contains(name.trimmed().toCaseFolded()))
                refused = QStringLiteral("O parâmetro de conexão \"%1\" foi recebido do sistema mais de uma vez.")
                              .arg(shown);
            names.insert(name.trimmed().toCaseFolded());
        }
        list += name + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    q.close();
    // Consumed even when refused: the next DBSync must not meet them again.
    q.setSql(QStringLiteral("delete from ardel.ardel_session where name like '*BDE*%'"));
    q.execSql();
    if (!refused.isEmpty())
        throw std::runtime_error((refused + QStringLiteral(" Os parâmetros de conexão não foram aceitos."))
                                     .toStdString());
    return list;
}

void DBSync(pg_conn *handle)
{
    checkCallable();
    CallScope scope;
    setExceptionHook([](QObject *sender, const std::exception &e) {
        if (!F_Erro)
            throw std::runtime_error(e.what()); // the default box shows the raw text
        F_Erro->Translate(sender, e);
    });
    db::Connection &db = DataModule_Library->Database1;
    db.closeDataSets();
    db.close();
    db.adopt(handle);
    QString params;
    try {
        params = ParametrosSessaoBDE();
    } catch (...) {
        // Without a handle the query logged in by itself: nothing stays open.
        if (!handle)
            db.close();
        throw;
    }
    db.release();
    db.setParamsText(params);
    db.adopt(handle);

    bool ok = false;
    int language = db.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok)
        language = 1;
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(language);
}

bool clocksTooFarApart(const QDateTime &server, const QDateTime &local)
{
    // The server's clock comes to the second; read the local one the same way.
    QDateTime localSecond = local.addMSecs(500);
    localSecond.setTime(QTime(localSecond.time().hour(), localSecond.time().minute(), localSecond.time().second()));
    const qint64 threeHours = 3 * 3600;
    return server.addSecs(-threeHours) > localSecond || server.addSecs(threeHours) < localSecond;
}

void ExibeRelatorio(QWidget *form, bool modal)
{
    // Both clocks are read whatever the flag says.
    const QDateTime server = DataHoraServidor();
    const QDateTime local = QDateTime::currentDateTime();
    if (!modal) {
        form->show();
        return;
    }
    std::unique_ptr<QWidget> owned(form);
    if (clocksTooFarApart(server, local)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Aviso"),
                        QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                        QMessageBox::Ok);
        box.setObjectName(QStringLiteral("ardelClockWarning"));
        box.exec();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(form))
        dialog->exec();
}

void Ex_F_RDemonstrativoResultadoVendaFaturamento(bool modal)
{
    checkCallable();
    CallScope scope;
    F_RDemonstrativoResultadoVendaFaturamento = g_app->createForm<TF_RDemonstrativoResultadoVendaFaturamento>();
    ExibeRelatorio(F_RDemonstrativoResultadoVendaFaturamento, modal);
}

void LibExit()
{
    checkCallable();
    if (g_callDepth > 0)
        throw std::runtime_error("LibExit chamado enquanto outra chamada do módulo está em andamento.");
    g_exited = true;
    // Reports still open without blocking close now, while the shared
    // windows and the data module they use are still there.
    g_app->closeWindows();
    F_RDemonstrativoResultadoVendaFaturamento = nullptr;
    LiberaPesquisas();
    destroyVariable(F_Erro);
    destroyVariable(DataModule_Library);
    soap::unregisterClientDefinitions();
    // F_Erro is gone: failures from now on get the plain box.
    setExceptionHook({});
}

} // namespace ardel::plugin
