#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

namespace ardel {

// The module's active interface language. Translated forms connect to
// languageChanged and re-apply their texts.
// 1 = "Portuguese", 2 = "Spanish", 3 = "English".
class LangDispatcher final : public QObject
{
    Q_OBJECT
public:
    enum Language { Portuguese = 1, Spanish = 2, English = 3 };

    explicit LangDispatcher(QObject *parent = nullptr);

    int activeLanguage() const { return m_active; }
    // Values outside 1..3 are ignored.
    void setActiveLanguage(int language);
    QString languageName() const;
    static QString languageName(int language);

    // How the module prints numbers and dates in a language: Portuguese as
    // in Brazil, Spanish as in Paraguay (the module's other country), English
    // as in the United States; any other value as Portuguese, the language a
    // session starts in. Every printed page takes its separators from here,
    // never from the process's locale.
    static QLocale locale(int language);
    QLocale locale() const { return locale(m_active); }

signals:
    void languageChanged(int language);

private:
    int m_active = Portuguese;
};

} // namespace ardel
