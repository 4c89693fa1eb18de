#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

struct pg_conn;

namespace ardel {

class TDataModule_Library;
class TF_Erro;
class TF_RDemonstrativoResultadoVendaFaturamento;

} // namespace ardel

namespace ardel::plugin {

// The module's application object: owns its windows and its data module for
// as long as the library is loaded. Widgets cannot have a plain QObject as
// parent, so it keeps them in a list and deletes what is left when it goes.
class TModuleApplication final : public QObject
{
    Q_OBJECT
public:
    TModuleApplication();
    ~TModuleApplication() override;

    static TModuleApplication *instance();

    // Creates a window owned by the module.
    template <class T>
    T *createForm()
    {
        T *w = new T(nullptr);
        own(w);
        return w;
    }
    void own(QWidget *w);
    // Closes and destroys the windows it owns, except the error window.
    void closeWindows();

    // Diagnostics for the host program's self-test: they run inside the
    // same guard as every event handler of the module.
    Q_INVOKABLE void selfTestRaise(const QString &message);
    Q_INVOKABLE void selfTestAbort();
    // "connected=0|1", "adopted=0|1", "language=N", then "param=NAME=value"
    // lines in order (the password's value masked).
    Q_INVOKABLE QStringList selfTestState() const;

private:
    QList<QPointer<QWidget>> m_owned;
};

// Module-level instances (the search dialogs live with their own code).
extern TF_Erro *F_Erro;
extern TDataModule_Library *DataModule_Library;
extern TF_RDemonstrativoResultadoVendaFaturamento *F_RDemonstrativoResultadoVendaFaturamento;

// The module's own short date format ("dd/mm/yyyy" in the ERP's notation).
QString shortDateFormat();

// Load sequence: the web-service definitions, the application object (and,
// for a host without one, a QApplication), the shared windows, the data
// module, the date format.
void loadModule();
// What is still alive at unload. When the host destroys its QApplication
// without unloading the library, the module's Qt objects go at that moment
// instead (a post routine of the application), never later.
void unloadModule();

// The exports' bodies; they raise, the boundary catches. After LibExit every
// one of them raises (only unloading may follow); LibExit inside another
// export's call (a modal report's event loop) raises too.
void DBSync(pg_conn *handle);
void Ex_F_RDemonstrativoResultadoVendaFaturamento(bool modal);
void LibExit();

// Handshake rows of the host, consumed: "NAME=value\n" per row in n_value
// order, "*BDE*" removed from the names. Rows with a line break in name or
// value, an equals sign in the name, or a name already given (without regard
// to case and surrounding blanks) are consumed too, but the whole list is
// refused: raises, naming the parameter and never its value.
QString ParametrosSessaoBDE();
// Clock check and showing of a created report form.
void ExibeRelatorio(QWidget *form, bool modal);
// Whether two clocks are too far apart for the modal report (both read to the
// second; exactly 3 hours is still fine).
bool clocksTooFarApart(const QDateTime &server, const QDateTime &local);

} // namespace ardel::plugin
