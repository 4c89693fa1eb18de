// The plug-in's load sequence fills the web-service registries and LibExit
// empties them; loading again in the same process finds nothing left over.

#include "plugin/module.h"
#include "services/client_definitions.h"
#include "services/mapeamento_plugboleto.h"

#include <QApplication>
#include <QSet>
#include <QTest>

using namespace ardel;
using namespace ardel::soap;

// Takes the module through load, LibExit and unload, and after each step compares the registry and
// the five global mapping lists with what clientUnits() has on record. The registry is shared by
// the whole process, so each test has to leave it empty for the next.
class ClientDefinitionsLifecycleTest final : public QObject
{
    Q_OBJECT
private slots:
    void loadAndExitTwice();
    void unloadWithoutLibExit();

private:
    static void checkRegisteredOnce();
    static void checkEmpty();
};

void ClientDefinitionsLifecycleTest::checkRegisteredOnce()
{
    const Registry &r = Registry::instance();
    std::size_t interfaces = 0, types = 0;
    for (const ClientUnit &u : clientUnits()) {
        interfaces += u.interfaces.size();
        types += u.types.size();
    }
    QVERIFY(interfaces > 0 && types > 0);
    QCOMPARE(r.interfaces().size(), interfaces);
    QCOMPARE(r.types().size(), types);
    // A set drops repeats, so its size equals the sum only if no name occurs twice, not even once
    // as an interface and once as a type.
    QSet<QString> seen;
    for (const InterfaceEntry &e : r.interfaces())
        seen.insert(e.name);
    for (const TypeEntry &t : r.types())
        seen.insert(t.className);
    QCOMPARE(std::size_t(seen.size()), interfaces + types);
    QVERIFY(ListaCamposTitulo && ListaTipoImpressao && ListaCedente && ListaConta && ListaConvenio);
    QCOMPARE(ListaTipoImpressao->count(), 1);
}

void ClientDefinitionsLifecycleTest::checkEmpty()
{
    QVERIFY(Registry::instance().interfaces().empty());
    QVERIFY(Registry::instance().types().empty());
    QVERIFY(!ListaCamposTitulo && !ListaTipoImpressao && !ListaCedente && !ListaConta && !ListaConvenio);
}

void ClientDefinitionsLifecycleTest::loadAndExitTwice()
{
    checkEmpty();
    for (int round = 1; round <= 2; ++round) {
        plugin::loadModule();
        checkRegisteredOnce();
        plugin::LibExit();
        checkEmpty();
        plugin::unloadModule();
        // A failed check inside a helper returns from the helper alone, so the loop has to ask
        // before it goes on to the next round.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("round %1").arg(round)));
        checkEmpty();
    }
}

void ClientDefinitionsLifecycleTest::unloadWithoutLibExit()
{
    plugin::loadModule();
    checkRegisteredOnce();
    // No LibExit() before this: unloadModule() alone has to leave everything empty.
    plugin::unloadModule();
    QVERIFY(!QTest::currentTestFailed());
    checkEmpty();
}

QTEST_MAIN(ClientDefinitionsLifecycleTest)
#include "client_definitions_lifecycle_test.moc"
