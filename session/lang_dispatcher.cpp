/*
 * Holds the active interface language and announces changes to it. A change goes through
 * setActiveLanguage(), which stores the new value before emitting the signal, so a connected form
 * that asks for the name or locale already gets the new one.
 */
#include "session/lang_dispatcher.h"

namespace ardel {

LangDispatcher::LangDispatcher(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
}

void LangDispatcher::setActiveLanguage(int language)
{
    // Setting the current language again emits nothing, which spares the forms a needless refresh.
    if (language < Portuguese || language > English || language == m_active)
        return;
    m_active = language;
    emit languageChanged(m_active);
}

QString LangDispatcher::languageName() const { return languageName(m_active); }

QString LangDispatcher::languageName(int language)
{
    switch (language) {
    case Portuguese:
        return QStringLiteral("Portuguese");
    case Spanish:
        return QStringLiteral("Spanish");
    case English:
        return QStringLiteral("English");
    // An unknown number has no name, though locale() still answers for it.
    default:
        return {};
    }
}

QLocale LangDispatcher::locale(int language)
{
    switch (language) {
    case Spanish:
        return QLocale(QLocale::Spanish, QLocale::Paraguay);
    case English:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    default:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

} // namespace ardel
