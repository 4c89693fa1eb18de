/*
 * Checks the registry that SOAP interfaces and types are entered in: how an action string comes
 * from a pattern and an operation name, what a second registration under a known name does, and
 * what unloading a unit takes away. Two of the tests work on the shared singleton, which is
 * emptied before each test function. The pattern test builds a local entry and passes it to a
 * static call.
 */
#include "services/soap_registry.h"

#include <QTest>

using namespace ardel::soap;

class SoapRegistryTest final : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and data row. The exact size check in
    // reRegistrationReplaces needs the empty start.
    void init() { Registry::instance().clear(); }

    void actionPattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("urn") << "urn:ATMWebSvr#%operationName%" << "averbaCTe" << "urn:ATMWebSvr#averbaCTe";
        QTest::newRow("wcf") << "http://tempuri.org/ICargas/%operationName%" << "BuscarCarga"
                             << "http://tempuri.org/ICargas/BuscarCarga";
        // An empty pattern gives an empty action; the operation name does not step in for it.
        QTest::newRow("none") << "" << "execute" << "";
    }
    void actionPattern()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        InterfaceEntry e;
        e.name = QStringLiteral("I");
        e.soapAction = pattern;
        QCOMPARE(Registry::soapActionFor(e, operation), expected);
    }

    void reRegistrationReplaces()
    {
        auto &r = Registry::instance();
        r.registerInterface({QStringLiteral("ISDMCep"), QStringLiteral("WS_CEP"), QStringLiteral("urn:a"), {}, {},
                             InvokeStyle::Rpc, {{.name = QStringLiteral("ConsultaCep")}}});
        // Same name and unit as before but another namespace, so the lookup below shows which of
        // the two was kept.
        r.registerInterface({QStringLiteral("ISDMCep"), QStringLiteral("WS_CEP"), QStringLiteral("urn:U_SDM-ISDMCep"),
                             {}, QStringLiteral("utf-8"), InvokeStyle::Rpc, {{.name = QStringLiteral("ConsultaCep")}}});
        QCOMPARE(r.interfaces().size(), std::size_t(1));
        QCOMPARE(r.findInterface(QStringLiteral("ISDMCep"))->nameSpace, QStringLiteral("urn:U_SDM-ISDMCep"));
        QVERIFY(hasOperation(*r.findInterface(QStringLiteral("ISDMCep")), QStringLiteral("ConsultaCep")));
        // Operation names match by exact case.
        QVERIFY(!hasOperation(*r.findInterface(QStringLiteral("ISDMCep")), QStringLiteral("consultacep")));
    }

    void unloadRemovesOnlyItsUnit()
    {
        auto &r = Registry::instance();
        r.registerInterface({QStringLiteral("ICargas"), QStringLiteral("WSCargas"), {}, {}, {}, InvokeStyle::Document, {}});
        r.registerInterface({QStringLiteral("INFe"), QStringLiteral("WSNFe"), {}, {}, {}, InvokeStyle::Document, {}});
        r.registerType({.className = QStringLiteral("Carga2"), .unit = QStringLiteral("WSCargas"),
                        .externalName = QStringLiteral("Carga")});
        // WS_MDE is the unit of neither interface, so this type must outlive the unloading of
        // WSCargas.
        r.registerType({.className = QStringLiteral("NFeStruct"), .unit = QStringLiteral("WS_MDE"),
                        .nameSpace = QStringLiteral("urn:U_SDM"), .externalName = QStringLiteral("NFeStruct")});
        r.unregisterUnit(QStringLiteral("WSCargas"));
        QVERIFY(!r.findInterface(QStringLiteral("ICargas")));
        QVERIFY(!r.findType(QStringLiteral("Carga2")));
        QVERIFY(r.findInterface(QStringLiteral("INFe")));
        QVERIFY(r.findType(QStringLiteral("NFeStruct")));
    }
};

QTEST_GUILESS_MAIN(SoapRegistryTest)
#include "soap_registry_test.moc"
