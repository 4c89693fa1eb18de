#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace ardel {

// Texts of the widget toolkit's own dialogs and captions, replaced from a
// translation file. The file is an INI text in UTF-8:
//
//   ; one section per language, in the order they count (from 0)
//   [Português (Brasil)]
//   Today=Hoje
//   Cancel=Cancelar
//   [English]
//   Today=Today
//
// Each line "Key=Text" maps a built-in text identifier to its translation;
// "\n" in a text is a line break. Blank lines and lines starting with ';' or
// '#' are skipped.
class Localizer
{
public:
    // Deactivates, remembers the file name and reads the file. A file that
    // cannot be read raises std::runtime_error; the localizer then stays
    // inactive.
    void loadFromFile(const QString &fileName);
    QString fileName() const { return m_fileName; }
    QStringList languages() const { return m_names; }

    // An index beyond the list is lowered to the last language.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }

    void setActive(bool on) { m_active = on; }
    bool isActive() const { return m_active; }

    // The active language's text for key, or fallback.
    QString text(const QString &key, const QString &fallback = {}) const;

private:
    QString m_fileName;
    QStringList m_names;
    std::vector<QHash<QString, QString>> m_texts;
    int m_index = -1;
    bool m_active = false;
};

} // namespace ardel
