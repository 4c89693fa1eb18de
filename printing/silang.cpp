/*
 * Holds a form's captions and hints in three languages and puts them on its widgets, found by
 * object name. The add calls only store; the screen changes when apply() runs, which happens on
 * binding a dispatcher and on each language change it reports. apply() also copies the component's
 * dialog texts into one table for the whole process, so the component applied last decides their
 * wording. messageDlg() reads caption and buttons from that table and falls back to English
 * defaults.
 */
#include "printing/silang.h"

#include "session/lang_dispatcher.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace ardel {
namespace {

struct DialogTexts
{
    QHash<int, QString> buttons;  // by QMessageBox::StandardButton
    QHash<int, QString> captions; // by MsgDlgType
};

// Built on first use. It has no lock, so its readers and writers must stay on one thread.
DialogTexts &dialogTexts()
{
    static DialogTexts texts;
    return texts;
}

// The ampersand marks the shortcut letter: "N&o to All" takes O because "&No" has N. Buttons not
// listed give an empty text, which makes messageDlg() leave Qt's own.
QString defaultButtonText(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Yes: return QStringLiteral("&Yes");
    case QMessageBox::No: return QStringLiteral("&No");
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QStringLiteral("Cancel");
    case QMessageBox::Abort: return QStringLiteral("&Abort");
    case QMessageBox::Retry: return QStringLiteral("&Retry");
    case QMessageBox::Ignore: return QStringLiteral("&Ignore");
    case QMessageBox::YesToAll: return QStringLiteral("Yes to &All");
    case QMessageBox::NoToAll: return QStringLiteral("N&o to All");
    case QMessageBox::Help: return QStringLiteral("&Help");
    default: return {};
    }
}

QString defaultCaption(MsgDlgType t)
{
    switch (t) {
    case MsgDlgType::Warning: return QStringLiteral("Warning");
    case MsgDlgType::Error: return QStringLiteral("Error");
    case MsgDlgType::Information: return QStringLiteral("Information");
    case MsgDlgType::Confirmation: return QStringLiteral("Confirm");
    }
    return {};
}

// Icons without a kind of their own, NoIcon among them, count as Information.
MsgDlgType typeOfIcon(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning: return MsgDlgType::Warning;
    case QMessageBox::Critical: return MsgDlgType::Error;
    case QMessageBox::Question: return MsgDlgType::Confirmation;
    default: return MsgDlgType::Information;
    }
}

} // namespace

// As a child of the form the component is destroyed with it, which keeps the plain m_form pointer
// valid.
TsiLang::TsiLang(QWidget *form) : QObject(form), m_form(form) {}

void TsiLang::setDispatcher(LangDispatcher *dispatcher)
{
    // Without this the form would go on reacting to the language changes of the earlier
    // dispatcher.
    if (m_connection)
        disconnect(m_connection);
    m_dispatcher = dispatcher;
    if (dispatcher)
        m_connection = connect(dispatcher, &LangDispatcher::languageChanged, this, [this] { apply(); });
    apply();
}

int TsiLang::activeLanguage() const
{
    // m_dispatcher is a QPointer, so a dispatcher that has been destroyed also leads to
    // Portuguese.
    return m_dispatcher ? m_dispatcher->activeLanguage() : int(LangDispatcher::Portuguese);
}

QString TsiLang::pick(const LangTexts &texts, int language)
{
    // Languages count from 1 and the array from 0; values out of range go to the nearest end, so 0
    // gives index 0 and 5 gives index 2. Only a null text falls back to Portuguese: one that is
    // empty but not null is used as it is.
    const int i = std::clamp(language, 1, 3) - 1;
    return texts[i].isNull() ? texts[0] : texts[i];
}

// A second entry for the same name and item replaces the first. It shows only after the next
// apply().
void TsiLang::add(const QString &objectName, Item item, const LangTexts &texts)
{
    (item == Item::Caption ? m_captions : m_hints).insert(objectName, texts);
}

QString TsiLang::text(const QString &objectName, Item item) const
{
    const auto &table = item == Item::Caption ? m_captions : m_hints;
    const auto it = table.constFind(objectName);
    return it == table.constEnd() ? QString() : pick(*it, activeLanguage());
}

void TsiLang::addDialogText(QMessageBox::StandardButton button, const LangTexts &texts)
{
    m_buttons.insert(int(button), texts);
}

void TsiLang::addDialogCaption(QMessageBox::Icon icon, const LangTexts &texts)
{
    // Stored by kind and not by icon, so icons that map to the same kind share one entry.
    m_iconCaptions.insert(int(typeOfIcon(icon)), texts);
}

void TsiLang::addConfirmCaption(const LangTexts &texts)
{
    m_confirm = texts;
    // The array exists even when nobody filled it; the flag keeps apply() from overwriting the
    // shared caption with null texts.
    m_hasConfirm = true;
}

void TsiLang::apply()
{
    const int lang = activeLanguage();
    for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it) {
        const QString t = pick(it.value(), lang);
        if (it.key().isEmpty() || it.key() == m_form->objectName()) {
            m_form->setWindowTitle(t);
            continue;
        }
        // Searches all descendants. A name that matches nothing gives null, which fails every cast
        // below, so the entry is passed over.
        QObject *o = m_form->findChild<QObject *>(it.key());
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            b->setText(t);
        else if (auto *l = qobject_cast<QLabel *>(o))
            l->setText(t);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setText(t);
        else if (auto *g = qobject_cast<QGroupBox *>(o))
            g->setTitle(t);
        else if (o)
            o->setProperty("text", t);
    }
    for (auto it = m_hints.cbegin(); it != m_hints.cend(); ++it) {
        const QString t = pick(it.value(), lang);
        if (it.key().isEmpty()) {
            m_form->setToolTip(t);
            continue;
        }
        QObject *o = m_form->findChild<QObject *>(it.key());
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setToolTip(t);
        else if (auto *a = qobject_cast<QAction *>(o))
            a->setToolTip(t);
    }
    DialogTexts &d = dialogTexts();
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        d.buttons.insert(it.key(), pick(it.value(), lang));
    for (auto it = m_iconCaptions.cbegin(); it != m_iconCaptions.cend(); ++it)
        d.captions.insert(it.key(), pick(it.value(), lang));
    // Comes after the icon captions on purpose of order: both may write the Confirmation entry,
    // and this one wins.
    if (m_hasConfirm)
        d.captions.insert(int(MsgDlgType::Confirmation), pick(m_confirm, lang));
}

QString msgDlgCaption(MsgDlgType type)
{
    const auto &c = dialogTexts().captions;
    const auto it = c.constFind(int(type));
    return it == c.constEnd() ? defaultCaption(type) : *it;
}

QString msgDlgButtonText(QMessageBox::StandardButton button)
{
    const auto &b = dialogTexts().buttons;
    const auto it = b.constFind(int(button));
    return it == b.constEnd() ? defaultButtonText(button) : *it;
}

QMessageBox::StandardButton messageDlg(QWidget *parent, const QString &message, MsgDlgType type,
                                       QMessageBox::StandardButtons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(msgDlgCaption(type));
    box.setText(message);
    switch (type) {
    case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setStandardButtons(buttons);
    // Each standard button is a single bit, so shifting visits them one by one; button() is null
    // for those the box lacks. The loop must follow setStandardButtons(), which creates the
    // buttons.
    for (uint b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1) {
        const auto sb = QMessageBox::StandardButton(b);
        if (QAbstractButton *button = box.button(sb)) {
            const QString t = msgDlgButtonText(sb);
            if (!t.isEmpty())
                button->setText(t);
        }
    }
    box.exec();
    // On Esc this is the box's escape button, such as a lone OK; if it has none, the result is
    // NoButton, which callers must expect.
    return box.standardButton(box.clickedButton());
}

} // namespace ardel
