/*
 * Keeps at most one of Qt's own translation catalogues installed in the application. apply() takes
 * the old one out before loading the next, and m_translator is set only after a successful load,
 * so a non-null pointer means installed.
 */
#include "session/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ardel {

QtTranslations::QtTranslations(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("qtTranslations"));
}

QtTranslations::~QtTranslations()
{
    // The application object may already be gone at shutdown, and then there is nothing to remove
    // from.
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator);
}

QString QtTranslations::catalogue(int language)
{
    switch (language) {
    case 1:
        return QStringLiteral("qtbase_pt_BR");
    case 2:
        return QStringLiteral("qtbase_es");
    case 3:
        return QStringLiteral("qtbase_en");
    default:
        return {};
    }
}

bool QtTranslations::apply(int language)
{
    const QString name = catalogue(language);
    // Returns before anything is touched, so an unknown language leaves the current catalogue in
    // place.
    if (name.isEmpty())
        return false;
    if (m_translator) {
        if (QCoreApplication::instance())
            QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
    }
    if (!QCoreApplication::instance())
        return false;
    auto *t = new QTranslator(this);
    if (!t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    m_translator = t;
    return true;
}

QString QtTranslations::installedFile() const
{
    // QTranslator also tries shortened names while loading, so the path may be less specific than
    // the name catalogue() gives.
    return m_translator ? m_translator->filePath() : QString();
}

} // namespace ardel
