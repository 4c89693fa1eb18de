#pragma once

#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

#include "session/lang_dispatcher.h"

class QWidget;

namespace ardel {

// Texts of one item in Portuguese, Spanish and English.
using LangTexts = std::array<QString, 3>;

// A form's translation component: the stored texts of its items per language,
// applied to the form whenever the bound dispatcher changes language. Items
// without an entry keep the text the form gave them.
class TsiLang : public QObject
{
    Q_OBJECT
public:
    enum class Item { Caption, Hint };

    explicit TsiLang(QWidget *form);

    void setDispatcher(LangDispatcher *dispatcher);
    LangDispatcher *dispatcher() const { return m_dispatcher; }
    // Portuguese when no dispatcher is bound.
    int activeLanguage() const;

    // objectName empty: the form itself (its caption).
    void add(const QString &objectName, Item item, const LangTexts &texts);
    // The stored text of an item in the active language; empty if none.
    QString text(const QString &objectName, Item item) const;

    // Texts of the standard message dialogs (process-wide, like the run
    // time's own resource strings they stand for).
    void addDialogText(QMessageBox::StandardButton button, const LangTexts &texts);
    void addDialogCaption(QMessageBox::Icon icon, const LangTexts &texts);
    void addConfirmCaption(const LangTexts &texts);

    void apply();

private:
    static QString pick(const LangTexts &texts, int language);

    QWidget *m_form;
    QPointer<LangDispatcher> m_dispatcher;
    QMetaObject::Connection m_connection;
    QHash<QString, LangTexts> m_captions;
    QHash<QString, LangTexts> m_hints;
    QHash<int, LangTexts> m_buttons;
    QHash<int, LangTexts> m_iconCaptions;
    LangTexts m_confirm;
    bool m_hasConfirm = false;
};

// The standard message dialog: caption by kind ("Warning", "Error",
// "Information", "Confirm" as the active translation words them) and the
// given buttons with their translated texts. Returns the button pressed.
enum class MsgDlgType { Warning, Error, Information, Confirmation };
QMessageBox::StandardButton messageDlg(QWidget *parent, const QString &message, MsgDlgType type,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);
QString msgDlgCaption(MsgDlgType type);
QString msgDlgButtonText(QMessageBox::StandardButton button);

} // namespace ardel
