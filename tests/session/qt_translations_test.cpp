// Qt's own texts follow the module's language while the data module lives.

#include "session/datamodule.h"
#include "session/qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace ardel;

namespace {

// Builds a new button box on each call, because the buttons take their texts when they are
// created; a box kept from before would not show the current translation. The order is Yes,
// Cancel, Save, and the tests below pick entries by that index.
QStringList standardTexts()
{
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    return {box.button(QDialogButtonBox::Yes)->text(), box.button(QDialogButtonBox::Cancel)->text(),
            box.button(QDialogButtonBox::Save)->text()};
}

} // namespace

class QtTranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void followsTheModuleLanguage_data();
    void followsTheModuleLanguage();
    void goneWithTheModule();
    void unknownLanguageKeepsTheCatalogue();
};

void QtTranslationsTest::followsTheModuleLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Portuguese") << 1 << QStringList{"&Sim", "Cancelar", "Salvar"};
    QTest::newRow("Spanish") << 2 << QStringList{"&Sí", "Cancelar", "Guardar"};
    QTest::newRow("English") << 3 << QStringList{"&Yes", "Cancel", "Save"};
}

void QtTranslationsTest::followsTheModuleLanguage()
{
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    TDataModule_Library dm;
    // From another language, so the switch itself is what loads it.
    dm.siLangDispatcher_Main->setActiveLanguage(language == 2 ? 3 : 2);
    // Language 2 is reached from 3, and languages 1 and 3 from 2, so this call is a real change in
    // each row.
    dm.siLangDispatcher_Main->setActiveLanguage(language);
    QCOMPARE(standardTexts(), texts);
    // The translations object is found among the module's QObject children, which ties its
    // lifetime to the module.
    auto *qt = dm.findChild<QtTranslations *>();
    QVERIFY(qt);
    QVERIFY2(qt->installedFile().endsWith(QtTranslations::catalogue(language) + ".qm"),
             qPrintable(qt->installedFile()));
}

void QtTranslationsTest::goneWithTheModule()
{
    {
        TDataModule_Library dm;
        // Portuguese from the start, before any language switch.
        QCOMPARE(standardTexts().value(1), QString("Cancelar"));
    }
    // Leaving the block destroyed the module, so the texts must be back to Qt's built-in English.
    // A translator still installed here would also colour whatever runs next in the process.
    QCOMPARE(standardTexts(), (QStringList{"&Yes", "Cancel", "Save"}));
}

void QtTranslationsTest::unknownLanguageKeepsTheCatalogue()
{
    QtTranslations qt;
    QVERIFY(qt.apply(2));
    // A refused language must leave the earlier one installed: after 2 and then 7, Save still
    // reads Guardar.
    QVERIFY(!qt.apply(7));
    QCOMPARE(standardTexts().value(2), QString("Guardar"));
}

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
