/*
 * Reads a sectioned translation file into one key-to-text table per language and looks texts up in
 * the chosen one. Loading always switches the localizer off and forgets the index, so the caller
 * has to pick a language and activate it again afterwards. Until then text() returns the fallback.
 */
#include "session/localizer.h"

#include <QFile>

#include <stdexcept>

namespace ardel {

void Localizer::loadFromFile(const QString &fileName)
{
    m_active = false;
    m_fileName = fileName;
    m_names.clear();
    m_texts.clear();
    m_index = -1;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo de tradução \"%1\": %2")
                                     .arg(fileName, f.errorString())
                                     .toStdString());
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo de tradução \"%1\": %2")
                                     .arg(fileName, f.errorString())
                                     .toStdString());
    QString text = QString::fromUtf8(data);
    // A byte order mark would keep the first line from being recognised as a section or comment.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // Names and tables grow together, so one index serves both.
            m_names << line.mid(1, line.size() - 2).trimmed();
            m_texts.emplace_back();
            continue;
        }
        // Only the first '=' separates, so "Key=a=b" gives the text "a=b". Lines without a key, or
        // ahead of the first section, are skipped.
        const int eq = line.indexOf(u'=');
        if (eq <= 0 || m_texts.empty())
            continue;
        QString value = line.mid(eq + 1).trimmed();
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // A key repeated within a section keeps its last text.
        m_texts.back().insert(line.left(eq).trimmed(), value);
    }
}

void Localizer::setLanguageIndex(int index)
{
    // With no languages loaded this is -1, so an index of 0 becomes -1 and text() falls back.
    const int last = int(m_names.size()) - 1;
    m_index = index > last ? last : index;
}

QString Localizer::text(const QString &key, const QString &fallback) const
{
    if (!m_active || m_index < 0 || m_index >= int(m_texts.size()))
        return fallback;
    return m_texts[size_t(m_index)].value(key, fallback);
}

} // namespace ardel
