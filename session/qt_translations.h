#pragma once

#include <QObject>
#include <QString>

class QTranslator;

namespace ardel {

// Qt's own texts (standard buttons, the print dialog, key names in menus)
// in the module's interface language, from the catalogues Qt ships
// (qtbase_<lang>.qm in Qt's translations folder). One catalogue at a time is
// installed in the application; destroying this object removes it.
class QtTranslations final : public QObject
{
    Q_OBJECT
public:
    explicit QtTranslations(QObject *parent = nullptr);
    ~QtTranslations() override;

    // Language 1 Portuguese (Brazil), 2 Spanish, 3 English; other values are
    // ignored. Returns false (and leaves Qt's built-in English texts) when
    // the catalogue is not installed or there is no application object.
    bool apply(int language);

    // "qtbase_pt_BR", "qtbase_es", "qtbase_en"; empty for other values.
    static QString catalogue(int language);
    // The file of the installed catalogue, empty when none.
    QString installedFile() const;

private:
    QTranslator *m_translator = nullptr;
};

} // namespace ardel
