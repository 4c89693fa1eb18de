// The web-service client definitions the module registers: interfaces with
// their namespaces, actions, encodings and styles; data classes and arrays
// with their external names; the bank-slip mapping lists.

#include "services/client_definitions.h"
#include "services/mapeamento_plugboleto.h"

#include <QSet>
#include <QTest>

using namespace ardel;
using namespace ardel::soap;

namespace {

// The namespace several services share. When a row gives no exact namespace, interfaces() and
// types() use this as the value the registered one must not have.
const QString kTempuri = QStringLiteral("http://tempuri.org/");

// The interfaces whose replies wrap the result in "<operation>Result".
const QStringList kWcfInterfaces = {QStringLiteral("ICargas"), QStringLiteral("INFe"), QStringLiteral("ICTe"),
                                    QStringLiteral("IMDFe"), QStringLiteral("ISMP")};

// Looks an interface up for callers that need a reference. QVERIFY cannot be used here, since it
// returns without a value, so a missing interface ends the whole test program through qFatal, with
// its name in the message. Do not keep the reference past cleanup(), which takes the definitions
// out of the registry.
const InterfaceEntry &iface(const QString &name)
{
    const InterfaceEntry *e = Registry::instance().findInterface(name);
    if (!e)
        qFatal("interface %s not registered", qPrintable(name));
    return *e;
}

// Adds up what the units declare, without asking the registry, so the two totals can be held
// against each other. The rows of typeCountsPerUnit_data(), for instance, add up to 36 types: 2 +
// 12 + 13 + 3 + 2 + 2 + 2.
std::size_t definitionsOnRecord(bool interfaces)
{
    std::size_t n = 0;
    for (const ClientUnit &u : clientUnits())
        n += interfaces ? u.interfaces.size() : u.types.size();
    return n;
}

} // namespace

// Registers the real definitions afresh for each test and compares the shared registry and the
// global mapping lists with values written out here. The data-driven tests look one entry up by
// name and check its fields; the others check totals, clashes between units, repeated registration
// and removal. Because init() and cleanup() surround each row, a test may change the registry or
// free the lists without spoiling the next one.
class ClientDefinitionsTest final : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, not just once per test function.
    void init()
    {
        // Needed although cleanup() has run: unregisterClientDefinitions() leaves foreign entries
        // alone, so the "IOutro" and "Outro2" that unloadRemovesExactlyEachUnit() adds would
        // otherwise still be there and upset the totals.
        Registry::instance().clear();
        registerClientDefinitions();
    }
    // Runs after a failed row too. A test may already have unregistered the definitions itself,
    // since a second call finds nothing to remove.
    void cleanup() { unregisterClientDefinitions(); }

    void interfaces_data();
    void interfaces();
    void operationLists_data();
    void operationLists();
    void resultElements();
    void types_data();
    void types();
    void typeCountsPerUnit_data();
    void typeCountsPerUnit();
    void properties_data();
    void properties();
    void eachDefinitionOnce();
    void unloadRemovesExactlyEachUnit();
    void mappings_data();
    void mappings();
    void mappingLists();
};

// One row per registered interface, 15 in total. The operation column names a single sample whose
// action is compared, while the last column is the number of operations the interface must have.
// An empty action or encoding is an expected value and is compared as such; only an empty
// namespace relaxes the check.
void ClientDefinitionsTest::interfaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("nameSpace"); // empty: the provider's own, checked through the action
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("action"); // "{ns}" stands for the registered namespace
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("document");
    QTest::addColumn<int>("operations");

    const QString wcf = QStringLiteral("http://tempuri.org/");
    const QString utf8 = QStringLiteral("utf-8");
    QTest::newRow("ICargas") << "ICargas"
                             << "WSCargas" << wcf << "BuscarCarga"
                             << "http://tempuri.org/ICargas/BuscarCarga" << utf8 << true << 101;
    QTest::newRow("INFe") << "INFe"
                          << "WSNFe" << wcf << "IntegrarNotaFiscal"
                          << "http://tempuri.org/INFe/IntegrarNotaFiscal" << utf8 << true << 34;
    QTest::newRow("ICTe") << "ICTe"
                          << "WSCTe" << wcf << "EnviarCTe"
                          << "http://tempuri.org/ICTe/EnviarCTe" << utf8 << true << 42;
    QTest::newRow("IMDFe") << "IMDFe"
                           << "WSMDFe" << wcf << "BuscarMDFes"
                           << "http://tempuri.org/IMDFe/BuscarMDFes" << utf8 << true << 11;
    QTest::newRow("ISMP") << "ISMP"
                          << "ApisulLog" << wcf << "InsereSMP"
                          << "http://tempuri.org/ISMP/InsereSMP" << utf8 << true << 12;
    // With the namespace left open, the action is tied to whatever is registered: for a namespace
    // N it must be N + "/Autenticar". The slash belongs to the action, which is why interfaces()
    // refuses a namespace that already ends in one.
    QTest::newRow("Ravex soap") << "SiviraFullWebServiceSoap"
                                << "WSIntegracaoRavex"
                                << ""
                                << "Autenticar"
                                << "{ns}/Autenticar" << utf8 << true << 27;
    // Same unit and sample operation as the soap row, but no action, not document style, and 11
    // operations instead of 27.
    QTest::newRow("Ravex get") << "SiviraFullWebServiceHttpGet"
                               << "WSIntegracaoRavex"
                               << ""
                               << "Autenticar"
                               << "" << utf8 << false << 11;
    QTest::newRow("Ravex post") << "SiviraFullWebServiceHttpPost"
                                << "WSIntegracaoRavex"
                                << ""
                                << "Autenticar"
                                << "" << utf8 << false << 11;
    // Both the action and the encoding must be registered as empty here, yet the style is still
    // document.
    QTest::newRow("PamCard") << "WSTransacional"
                             << "WS_PamCard"
                             << ""
                             << "execute"
                             << ""
                             << "" << true << 1;
    // This service joins namespace and operation with '#' instead of a slash: "urn:U_SDM-ISDMCep"
    // + "#" + "ConsultaCep". The MDE and ATM rows do the same.
    QTest::newRow("CEP") << "ISDMCep"
                         << "WS_CEP"
                         << "urn:U_SDM-ISDMCep"
                         << "ConsultaCep"
                         << "urn:U_SDM-ISDMCep#ConsultaCep" << utf8 << false << 9;
    QTest::newRow("MDE") << "ISDM"
                         << "WS_MDE"
                         << "urn:U_SDM-ISDM"
                         << "ConsultaNotasDestinadas"
                         << "urn:U_SDM-ISDM#ConsultaNotasDestinadas" << utf8 << false << 9;
    QTest::newRow("InvoiceCare") << "InvoiceCareServicesSoap"
                                 << "InvoiceCareServices1" << wcf << "ObterDadosNFe"
                                 << "http://tempuri.org/ObterDadosNFe" << utf8 << true << 2;
    QTest::newRow("VisiLog") << "VisiLog_Rotas_PRO_WSSoap"
                             << "U_RoterizacaoVisilogWS" << wcf << "getRotasPer"
                             << "http://tempuri.org/getRotasPer" << utf8 << true << 3;
    // The encoding is in capitals here and in small letters in other rows. The comparison minds
    // case, so the two spellings are not interchangeable.
    QTest::newRow("SafeTrace") << "LeitorCarnesWS"
                               << "WSIntegracaoSafeTrace"
                               << ""
                               << "xml"
                               << ""
                               << "UTF-8" << true << 1;
    // The one row whose encoding is not a spelling of UTF-8.
    QTest::newRow("ATM") << "ATMWebSvrPortType"
                         << "U_AverbacaoSeguroATM"
                         << "urn:ATMWebSvr"
                         << "averbaCTe"
                         << "urn:ATMWebSvr#averbaCTe"
                         << "ISO-8859-1" << false << 7;
}

void ClientDefinitionsTest::interfaces()
{
    // QFETCH finds a column by the variable's name and needs the same type, so a column renamed in
    // interfaces_data() has to be renamed here as well.
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, nameSpace);
    QFETCH(QString, operation);
    QFETCH(QString, action);
    QFETCH(QString, encoding);
    QFETCH(bool, document);
    QFETCH(int, operations);

    const InterfaceEntry &e = iface(name);
    QCOMPARE(e.unit, unit);
    QVERIFY(!e.nameSpace.isEmpty());
    // Without an exact value the namespace must still be non-empty, differ from the shared one and
    // not end in a slash. A final slash would turn "{ns}/Autenticar" into an action with two
    // slashes.
    if (!nameSpace.isEmpty())
        QCOMPARE(e.nameSpace, nameSpace);
    else
        QVERIFY2(e.nameSpace != kTempuri && !e.nameSpace.endsWith(QLatin1Char('/')), qPrintable(e.nameSpace));
    // Comes before the action check, so a missing operation is reported as such and not as a wrong
    // action.
    QVERIFY(hasOperation(e, operation));
    // replace() changes the string in place, hence the copy. Actions without "{ns}" pass through
    // unchanged.
    QCOMPARE(Registry::soapActionFor(e, operation),
             QString(action).replace(QStringLiteral("{ns}"), e.nameSpace));
    QCOMPARE(e.encoding, encoding);
    // The column is a plain yes or no: false accepts whatever style is not Document, without
    // saying which.
    QCOMPARE(e.style == InvokeStyle::Document, document);
    QCOMPARE(int(e.operations.size()), operations);
    // Catches a repeated name that the count alone would miss: if one of the 101 operations of
    // ICargas were listed twice, the count would still be 101 but the set would hold 100.
    const QStringList names = operationNames(e);
    QCOMPARE(int(QSet<QString>(names.begin(), names.end()).size()), operations);
}

// The order in the lists matters. Rows marked false give only the start and the end of a long
// list; for those interfaces the total number comes from interfaces_data(), so a changed name in
// the middle is not noticed by either.
void ClientDefinitionsTest::operationLists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected"); // a whole list, or first, second, ..., last
    QTest::addColumn<bool>("whole");

    // Three names stand for 101: the first two operations and the last one.
    QTest::newRow("ICargas ends and provider spelling")
        << "ICargas"
        << QStringList{"GerarEncaixeRetira", "AtualizarPLPeObejtoPostalCorreios", "AtualizarPrevisaoEntrega"}
        << false;
    QTest::newRow("INFe ends") << "INFe"
                               << QStringList{"BuscarNotasFiscaisVinculadas", "EnviarStreamImagemCanhoto",
                                              "VincularNotaFiscal"}
                               << false;
    QTest::newRow("ICTe ends") << "ICTe" << QStringList{"BuscarAverbacaoCTes", "BuscarCTes", "EnviarCTe"}
                               << false;
    QTest::newRow("IMDFe") << "IMDFe"
                           << QStringList{"BuscarMDFes",
                                          "BuscarMDFesPorCarga",
                                          "BuscarMDFesPorPeriodo",
                                          "BuscarMDFePorProtocolo",
                                          "SolicitarEncerramentoMDFePorChaveCTe",
                                          "EnviarArquivoXMLMDFe",
                                          "ConsultaStatusMDFePorChaveCTe",
                                          "SolicitarEmissaoMDFe",
                                          "BuscarMDFesPorMDFeManual",
                                          "EnviarMDFeAquaviario",
                                          "AtualizarSituacaoMDFeAquaviario"}
                           << true;
    // Twelve names written in two columns; they read from left to right, so "BuscaSMP" is second.
    QTest::newRow("ISMP") << "ISMP" << QStringList{"InsereSMP",           "BuscaSMP",
                                                   "BuscaListaSMP",       "CancelaSMP",
                                                   "InserePontoSMP",      "FinalizaSMP",
                                                   "BuscaTiposCarga",     "BuscaTipoCarga",
                                                   "BuscaSMPPlanoViagem", "AtualizaPreSMPCarregamento",
                                                   "ReprogramaSMP",       "InserePreSMP"}
                          << true;
    QTest::newRow("Ravex soap ends") << "SiviraFullWebServiceSoap"
                                     << QStringList{"sgrImportarProgramacao", "sgrAdicionarProgramacao",
                                                    "CancelarViagemPlanejada"}
                                     << false;
    // Used by both the get and the post row, so the two interfaces must list the same 11
    // operations in the same order.
    const QStringList http{"sgrCancelaProgramacao",
                           "sgrRetornaReservasCliente",
                           "Autenticar",
                           "GravarLog",
                           "RetornarViagemDevolucao",
                           "CancelarViagem",
                           "RetornarAnomalias",
                           "RetornarNFsEntregues",
                           "RetornarStatusVeiculo",
                           "ConsultarPlacaDisponivel",
                           "CancelarViagemPlanejada"};
    QTest::newRow("Ravex get") << "SiviraFullWebServiceHttpGet" << http << true;
    QTest::newRow("Ravex post") << "SiviraFullWebServiceHttpPost" << http << true;
    // Seven operations starting with AS_ and then two of the service's own. The MDE row has the
    // same seven in the same order, followed by its own two.
    QTest::newRow("CEP") << "ISDMCep"
                         << QStringList{"AS_ApplyUpdates",     "AS_GetRecords", "AS_DataRequest",
                                        "AS_GetProviderNames", "AS_GetParams",  "AS_RowRequest",
                                        "AS_Execute",          "ConsultaCep",   "ConsultaEndereco"}
                         << true;
    QTest::newRow("MDE") << "ISDM"
                         << QStringList{"AS_ApplyUpdates",     "AS_GetRecords", "AS_DataRequest",
                                        "AS_GetProviderNames", "AS_GetParams",  "AS_RowRequest",
                                        "AS_Execute",          "XmlArmazenado", "ConsultaNotasDestinadas"}
                         << true;
    QTest::newRow("InvoiceCare") << "InvoiceCareServicesSoap"
                                 << QStringList{"ObterDadosNFe", "ObterListagemNFe"} << true;
    QTest::newRow("VisiLog") << "VisiLog_Rotas_PRO_WSSoap"
                             << QStringList{"getRotas", "deletePedidosLote", "getRotasPer"} << true;
    QTest::newRow("SafeTrace") << "LeitorCarnesWS" << QStringList{"xml"} << true;
    QTest::newRow("ATM") << "ATMWebSvrPortType"
                         << QStringList{"averbaCTe", "averbaCTe20", "averbaNFe",  "averbaNFe20",
                                        "averbaATM", "listaErros",  "AddBackMail"}
                         << true;
    QTest::newRow("PamCard") << "WSTransacional" << QStringList{"execute"} << true;
}

void ClientDefinitionsTest::operationLists()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QFETCH(bool, whole);

    const QStringList got = operationNames(iface(name));
    // A whole list is compared for names, order and length in one go.
    if (whole) {
        QCOMPARE(got, expected);
        return;
    }
    // Cuts the last name off the expected list and compares the rest with the start of the real
    // one. For ICargas, with three expected names, got.mid(0, 2) must be "GerarEncaixeRetira" and
    // "AtualizarPLPeObejtoPostalCorreios".
    QCOMPARE(got.mid(0, expected.size() - 1), expected.mid(0, expected.size() - 1));
    // last() needs a list that is not empty. The comparison above has already ended the test if
    // there were no names, because the rows in use expect at least two at the start.
    QCOMPARE(got.last(), expected.last());
}

// Checks how a reply is unwrapped for each interface. The five in kWcfInterfaces have a result
// name built from the operation, WSTransacional has its own names, and the rest have none.
void ClientDefinitionsTest::resultElements()
{
    // The provider's spellings are the operations' names on the wire.
    const InterfaceEntry &cargas = iface(QStringLiteral("ICargas"));
    QVERIFY(hasOperation(cargas, QStringLiteral("InformarSinitroAvariaCarga")));
    // Fails if someone adds the tidied spelling beside the registered one, which the check above
    // would not notice.
    QVERIFY(!hasOperation(cargas, QStringLiteral("InformarSinistroAvariaCarga")));
    // The result name carries the provider's spelling too, since it is the operation's name with
    // "Result" added.
    QCOMPARE(findOperation(cargas, QStringLiteral("AtualizarPLPeObejtoPostalCorreios"))->returnName,
             QStringLiteral("AtualizarPLPeObejtoPostalCorreiosResult"));

    // Goes through the registry and not through a list kept here, so a newly registered interface
    // is checked as well. If its replies are wrapped, it has to be added to kWcfInterfaces, or the
    // comparison below fails.
    for (const InterfaceEntry &e : Registry::instance().interfaces()) {
        const bool wcf = kWcfInterfaces.contains(e.name);
        for (const OperationEntry &o : e.operations) {
            // Has a result name, an item name and a parameter, which the three checks below would
            // refuse. It is checked on its own after the loop.
            if (e.name == QLatin1String("WSTransacional"))
                continue;
            // For "EnviarCTe" of ICTe this expects "EnviarCTeResult"; for "averbaCTe" of
            // ATMWebSvrPortType it expects nothing. A null and an empty QString compare equal, so
            // either will do.
            QCOMPARE(o.returnName, wcf ? o.name + QStringLiteral("Result") : QString());
            QVERIFY(o.returnItemName.isEmpty());
            QVERIFY(o.params.empty());
        }
    }

    const OperationEntry *execute =
        findOperation(iface(QStringLiteral("WSTransacional")), QStringLiteral("execute"));
    // findOperation() gives a pointer, so this stops the test before the lines below read through
    // it.
    QVERIFY(execute);
    QCOMPARE(execute->returnName, QStringLiteral("return"));
    // The same word is the item name of the "fields" property of requestTO in properties_data(),
    // so request and reply name their items alike.
    QCOMPARE(execute->returnItemName, QStringLiteral("fields"));
    // Must come before front(), which may not be called on an empty container.
    QCOMPARE(execute->params.size(), std::size_t(1));
    QCOMPARE(execute->params.front().name, QStringLiteral("arg0"));
}

// Class name and external name are separate columns because they can differ: the class name is the
// key in the registry, the external name is what the service calls the type. Two classes may share
// an external name, as the SMPModeloIntegracao pair does.
void ClientDefinitionsTest::types_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>(
        "nameSpace"); // "=<interface>": that interface's namespace; "*": any, not the services'
    QTest::addColumn<QString>("externalName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("valueType");
    QTest::addColumn<QString>("baseClass");

    // The kind column is an int, so the enum values are cast here and types() casts the entry's
    // kind in the same way.
    const int cls = int(TypeKind::Class), arr = int(TypeKind::Array), simple = int(TypeKind::Simple);
    QTest::newRow("CepStruct") << "CepStruct"
                               << "WS_CEP"
                               << "urn:ActionWebService"
                               << "CepStruct" << cls << ""
                               << "";
    // For an array the value type names the element class, here the CepStruct of the row above.
    // typeCountsPerUnit() also checks that such a class is registered.
    QTest::newRow("CepStructArray") << "CepStructArray"
                                    << "WS_CEP"
                                    << "urn:ActionWebService"
                                    << "CepStructArray" << arr << "CepStruct"
                                    << "";
    QTest::newRow("NFeStruct") << "NFeStruct"
                               << "WS_MDE"
                               << "urn:U_SDM"
                               << "NFeStruct" << cls << ""
                               << "";
    QTest::newRow("NFeStructArray") << "NFeStructArray"
                                    << "WS_MDE"
                                    << "urn:U_SDM"
                                    << "NFeStructArray" << arr << "NFeStruct"
                                    << "";
    // The '=' form compares with the namespace registered for WSTransacional, so the row stays
    // right if that namespace changes, as long as interface and type change together.
    QTest::newRow("requestTO") << "requestTO"
                               << "WS_PamCard"
                               << "=WSTransacional"
                               << "requestTO" << cls << ""
                               << "";
    QTest::newRow("fieldTO") << "fieldTO"
                             << "WS_PamCard"
                             << "=WSTransacional"
                             << "fieldTO" << cls << ""
                             << "";
    // An array in spite of its name: its elements are fieldTO, and the "fields" property of
    // requestTO has it as its type.
    QTest::newRow("responseTO") << "responseTO"
                                << "WS_PamCard"
                                << "=WSTransacional"
                                << "responseTO" << arr << "fieldTO"
                                << "";
    // A simple type has a value type as well, but "WideString" is not a registered class. That is
    // why the lookup in typeCountsPerUnit() is limited to arrays.
    QTest::newRow("ObterDadosNFeResult") << "ObterDadosNFeResult"
                                         << "InvoiceCareServices1"
                                         << "=InvoiceCareServicesSoap"
                                         << "ObterDadosNFeResult" << simple << "WideString"
                                         << "";
    QTest::newRow("ObterListagemNFeResult") << "ObterListagemNFeResult"
                                            << "InvoiceCareServices1"
                                            << "=InvoiceCareServicesSoap"
                                            << "ObterListagemNFeResult" << simple << "WideString"
                                            << "";
    QTest::newRow("Ravex Viagem") << "Viagem"
                                  << "WSIntegracaoRavex"
                                  << "=SiviraFullWebServiceSoap"
                                  << "Viagem" << cls << ""
                                  << "";
    QTest::newRow("Ravex programacao") << "programacao"
                                       << "WSIntegracaoRavex"
                                       << "=SiviraFullWebServiceSoap"
                                       << "programacao" << cls << ""
                                       << "";
    // The class is "StatusVeiculo2" but the service knows it as "StatusVeiculo". The row for
    // Retorno2 shows the same difference.
    QTest::newRow("Ravex StatusVeiculo2") << "StatusVeiculo2"
                                          << "WSIntegracaoRavex"
                                          << "=SiviraFullWebServiceSoap"
                                          << "StatusVeiculo" << cls << ""
                                          << "";
    QTest::newRow("Ravex Retorno2") << "Retorno2"
                                    << "WSIntegracaoRavex"
                                    << "=SiviraFullWebServiceSoap"
                                    << "Retorno" << cls << ""
                                    << "";
    // First half of a pair. This class has the 2 at the end and no base; the next row is the class
    // without the 2, which derives from it. Both have the external name "SMPModeloIntegracao", so
    // only the class name tells them apart.
    QTest::newRow("Apisul type class") << "SMPModeloIntegracao2"
                                       << "ApisulLog"
                                       << "*"
                                       << "SMPModeloIntegracao" << cls << ""
                                       << "";
    QTest::newRow("Apisul element class") << "SMPModeloIntegracao"
                                          << "ApisulLog"
                                          << "*"
                                          << "SMPModeloIntegracao" << cls << ""
                                          << "SMPModeloIntegracao2";
    // The base column is empty here, so a class whose name ends in 2 must not have gained a base
    // of its own.
    QTest::newRow("Apisul base") << "BaseModeloIntegracao2"
                                 << "ApisulLog"
                                 << "*"
                                 << "BaseModeloIntegracao" << cls << ""
                                 << "";
    QTest::newRow("Apisul result") << "RetornoInsereSMP2"
                                   << "ApisulLog"
                                   << "*"
                                   << "RetornoInsereSMP" << cls << ""
                                   << "";
    // The same kind of pair as SMPModeloIntegracao, in another unit: the class ending in 2 stands
    // alone and the one without it derives from it.
    QTest::newRow("MDFe paged result") << "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU2"
                                       << "WSMDFe"
                                       << "*"
                                       << "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU" << cls << ""
                                       << "";
    QTest::newRow("MDFe paged element") << "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU"
                                        << "WSMDFe"
                                        << "*"
                                        << "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU" << cls << ""
                                        << "RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU2";
}

void ClientDefinitionsTest::types()
{
    QFETCH(QString, className);
    QFETCH(QString, unit);
    QFETCH(QString, nameSpace);
    QFETCH(QString, externalName);
    QFETCH(int, kind);
    QFETCH(QString, valueType);
    QFETCH(QString, baseClass);

    const TypeEntry *t = Registry::instance().findType(className);
    // Ends the test before the pointer is read if the class is not registered.
    QVERIFY(t);
    QCOMPARE(t->unit, unit);
    QCOMPARE(t->externalName, externalName);
    QCOMPARE(int(t->kind), kind);
    QCOMPARE(t->valueType, valueType);
    QCOMPARE(t->baseClass, baseClass);
    // mid(1) drops the '=' and leaves the interface name. A name that is not registered ends the
    // program in iface(), so a typing error in a row shows at once.
    if (nameSpace.startsWith(QLatin1Char('=')))
        QCOMPARE(t->nameSpace, iface(nameSpace.mid(1)).nameSpace);
    else if (nameSpace == QLatin1String("*"))
        // WCF data contracts live apart from the service's own namespace.
        QVERIFY2(!t->nameSpace.isEmpty() && t->nameSpace != kTempuri, qPrintable(t->nameSpace));
    else
        QCOMPARE(t->nameSpace, nameSpace);
    // A derived class must name a registered base with the same namespace and external name. For
    // SMPModeloIntegracao the base is SMPModeloIntegracao2, and both must be called
    // "SMPModeloIntegracao" outside. Rows without a base skip this part.
    if (!t->baseClass.isEmpty()) {
        const TypeEntry *base = Registry::instance().findType(t->baseClass);
        QVERIFY(base);
        QCOMPARE(base->nameSpace, t->nameSpace);
        QCOMPARE(base->externalName, t->externalName);
    }
}

// Expected number of types by kind for 13 units. A type added to one of them makes its row fail
// until the number here is raised, and rows with three zeros fail as soon as the first type is
// registered.
void ClientDefinitionsTest::typeCountsPerUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("arrays");
    QTest::addColumn<int>("simple");
    // The units whose types the description names; the large services'
    // hundreds of others are not on record.
    QTest::newRow("WSCargas") << "WSCargas" << 0 << 0 << 0;
    QTest::newRow("WSNFe") << "WSNFe" << 0 << 0 << 0;
    QTest::newRow("WSCTe") << "WSCTe" << 0 << 0 << 0;
    // The two classes are the RetornoOfPaginacaoOfMDFe pair from types_data().
    QTest::newRow("WSMDFe") << "WSMDFe" << 2 << 0 << 0;
    QTest::newRow("ApisulLog") << "ApisulLog" << 12 << 0 << 0;
    QTest::newRow("WSIntegracaoRavex") << "WSIntegracaoRavex" << 13 << 0 << 0;
    // Two classes, requestTO and fieldTO, and one array, responseTO.
    QTest::newRow("WS_PamCard") << "WS_PamCard" << 2 << 1 << 0;
    QTest::newRow("WS_CEP") << "WS_CEP" << 1 << 1 << 0;
    QTest::newRow("WS_MDE") << "WS_MDE" << 1 << 1 << 0;
    // Two simple types and nothing else, the results of the interface's two operations.
    QTest::newRow("InvoiceCareServices1") << "InvoiceCareServices1" << 0 << 0 << 2;
    QTest::newRow("U_RoterizacaoVisilogWS") << "U_RoterizacaoVisilogWS" << 0 << 0 << 0;
    QTest::newRow("WSIntegracaoSafeTrace") << "WSIntegracaoSafeTrace" << 0 << 0 << 0;
    QTest::newRow("U_AverbacaoSeguroATM") << "U_AverbacaoSeguroATM" << 0 << 0 << 0;
}

void ClientDefinitionsTest::typeCountsPerUnit()
{
    QFETCH(QString, unit);
    QFETCH(int, classes);
    QFETCH(int, arrays);
    QFETCH(int, simple);
    // One counter for each kind. The expression below picks the counter first and then adds one to
    // it; a kind that is neither Class nor Array lands in the last one.
    int c = 0, a = 0, s = 0;
    for (const TypeEntry &t : Registry::instance().types()) {
        if (t.unit != unit)
            continue;
        (t.kind == TypeKind::Class ? c : t.kind == TypeKind::Array ? a : s)++;
        // An array is of no use without its element class, so "CepStructArray" passes only if
        // "CepStruct" can be found. The lookup covers the whole registry, not just this unit.
        if (t.kind == TypeKind::Array)
            QVERIFY2(Registry::instance().findType(t.valueType), qPrintable(t.valueType));
    }
    QCOMPARE(c, classes);
    QCOMPARE(a, arrays);
    QCOMPARE(s, simple);
}

// Each property is packed into one string so that a whole class can be compared at once. The third
// part appears only where the property has an item name.
void ClientDefinitionsTest::properties_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("expected"); // name:type or name:type:itemName, in order

    QTest::newRow("CepStruct") << "CepStruct" << QStringList{"cod_munic:WideString",  "cep:WideString",
                                                             "endereco:WideString",   "uf:WideString",
                                                             "nome_munic:WideString", "bairro:WideString"};
    // Most properties are text; the three Integer ones, nnf, codnf and eventos, are the ones to
    // watch when the list is edited.
    QTest::newRow("NFeStruct") << "NFeStruct"
                               << QStringList{"chave:WideString",
                                              "situacao:WideString",
                                              "serie:WideString",
                                              "dtautorizacao:WideString",
                                              "dtemissao:WideString",
                                              "dtcancelamento:WideString",
                                              "docdestinatario:WideString",
                                              "nomedestinatario:WideString",
                                              "cnpj:WideString",
                                              "nnf:Integer",
                                              "codnf:Integer",
                                              "xmldestinatario:WideString",
                                              "eventos:Integer",
                                              "email:WideString"};
    // Shows both forms: "context:string" has no item name, while "fields:responseTO:fields" is a
    // property of type responseTO whose items are also called "fields".
    QTest::newRow("requestTO") << "requestTO" << QStringList{"context:string", "fields:responseTO:fields"};
    QTest::newRow("fieldTO") << "fieldTO" << QStringList{"key:string", "value:string"};
}

void ClientDefinitionsTest::properties()
{
    QFETCH(QString, className);
    QFETCH(QStringList, expected);
    const TypeEntry *t = Registry::instance().findType(className);
    QVERIFY(t);
    // Rebuilds the notation of properties_data() in the order of registration, so a swapped pair
    // of properties fails just like a wrong type.
    QStringList got;
    for (const PropertyEntry &p : t->properties)
        got << (p.itemName.isEmpty() ? p.name + QLatin1Char(':') + p.type
                                     : p.name + QLatin1Char(':') + p.type + QLatin1Char(':') + p.itemName);
    QCOMPARE(got, expected);
}

// Shows that registering loses nothing and doubles nothing. The totals are compared first, then
// the owner of each name, and then the totals again after a second registration.
void ClientDefinitionsTest::eachDefinitionOnce()
{
    Registry &r = Registry::instance();
    // The fixed number is needed beside the next check: if an interface were dropped from its
    // unit, registry and record would shrink together and still agree.
    QCOMPARE(r.interfaces().size(), std::size_t(15));
    QCOMPARE(r.interfaces().size(), definitionsOnRecord(true));
    // No name is claimed by two units: a clash would have replaced an entry.
    QCOMPARE(r.types().size(), definitionsOnRecord(false));
    // Looks each declared name up and expects the entry to belong to the unit that declared it. If
    // two units claimed one name, the lookup could return one owner only, and the other unit's
    // check would fail.
    for (const ClientUnit &u : clientUnits()) {
        for (const InterfaceEntry &i : u.interfaces)
            QCOMPARE(r.findInterface(i.name)->unit, u.name);
        for (const TypeEntry &t : u.types)
            QCOMPARE(r.findType(t.className)->unit, u.name);
    }

    // init() has already registered everything, so this is the second time. The totals must stay
    // as they were, and the list must still hold 6 entries, not 12.
    registerClientDefinitions();
    QCOMPARE(r.interfaces().size(), definitionsOnRecord(true));
    QCOMPARE(r.types().size(), definitionsOnRecord(false));
    QCOMPARE(ListaCamposTitulo->count(), 6);
}

// Adds two foreign entries, takes the units out one by one, and then does a full register and
// unregister. The foreign entries have to survive both.
void ClientDefinitionsTest::unloadRemovesExactlyEachUnit()
{
    Registry &r = Registry::instance();
    // Someone else's definitions stay.
    r.registerInterface({.name = QStringLiteral("IOutro"), .unit = QStringLiteral("Outro")});
    // The foreign entries use a unit name of their own, which is what keeps them apart from the
    // module's units when those are removed.
    r.registerType({.className = QStringLiteral("Outro2"), .unit = QStringLiteral("Outro")});

    const std::vector<ClientUnit> &units = clientUnits();
    // Removes the units from last to first and checks after each one, so a failure shows at the
    // unit that took too much or too little.
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        // Taken before the removal, because the check is on the difference. For WS_PamCard the
        // registry must lose exactly one interface and three types; a larger loss would mean
        // entries of another unit went too.
        const std::size_t interfaces = r.interfaces().size(), types = r.types().size();
        r.unregisterUnit(it->name);
        QCOMPARE(r.interfaces().size(), interfaces - it->interfaces.size());
        QCOMPARE(r.types().size(), types - it->types.size());
    }
    // One of each is left, the foreign pair; the names are checked further down.
    QCOMPARE(r.interfaces().size(), std::size_t(1));
    QCOMPARE(r.types().size(), std::size_t(1));

    // Everything is registered again beside the foreign entries and then removed in a single call,
    // which must give the same result as removing unit by unit.
    registerClientDefinitions();
    unregisterClientDefinitions();
    QCOMPARE(r.interfaces().size(), std::size_t(1));
    QCOMPARE(r.interfaces().front().name, QStringLiteral("IOutro"));
    QCOMPARE(r.types().size(), std::size_t(1));
    QCOMPARE(r.types().front().className, QStringLiteral("Outro2"));
    // The mapping lists go with the definitions: all five pointers must be null afterwards, not
    // merely point at empty lists.
    QVERIFY(!ListaCamposTitulo && !ListaTipoImpressao && !ListaCedente && !ListaConta && !ListaConvenio);
    unregisterClientDefinitions(); // nothing left to remove
    QCOMPARE(r.interfaces().size(), std::size_t(1));
}

// Covers the 18 entries of the five lists, plus one row that repeats an entry with a different
// case. The column is empty where an entry has no data column; the key is then the name in the API
// column.
void ClientDefinitionsTest::mappings_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("api");
    QTest::addColumn<int>("type");

    // Field types travel as int, and mappings() casts the entry's type to match.
    const int str = int(TJSONTipoCampo::tpString), boolean = int(TJSONTipoCampo::tpBoolean),
              integer = int(TJSONTipoCampo::tpInteger), money = int(TJSONTipoCampo::tpMoney);
    QTest::newRow("local") << "titulo"
                           << "LOCAL_PAGAMENTO"
                           << "LOCAL_PAGAMENTO"
                           << "TituloLocalPagamento" << str;
    QTest::newRow("conta corrente") << "titulo"
                                    << "CONTA_CORRENTE_DEFAULT"
                                    << "CONTA_CORRENTE_DEFAULT"
                                    << "CedenteContaNumero" << str;
    QTest::newRow("cnpj") << "titulo"
                          << "CNPJ_CLIENTE"
                          << "CNPJ_CLIENTE"
                          << "SacadoCPFCNPJ" << str;
    QTest::newRow("valor") << "titulo"
                           << "VALOR"
                           << "VALOR"
                           << "TituloValor" << money;
    QTest::newRow("protesto") << "titulo"
                              << "CODIGO_PROTESTO"
                              << "CODIGO_PROTESTO"
                              << "titulocodprotesto" << str;
    // No data column here, so the entry is found under its API name. It is the only such entry in
    // this list.
    QTest::newRow("hibrido") << "titulo"
                             << "hibrido"
                             << ""
                             << "hibrido" << boolean;
    // The key "valor" must find the entry stored as "VALOR". The column that comes back keeps its
    // capitals, since only the lookup ignores case.
    QTest::newRow("key without regard to case") << "titulo"
                                                << "valor"
                                                << "VALOR"
                                                << "TituloValor" << money;
    QTest::newRow("impressao") << "impressao"
                               << "TIPO_IMPRESSAO_PLUGBOLETO"
                               << "TIPO_IMPRESSAO_PLUGBOLETO"
                               << "TipoImpressao" << integer;
    QTest::newRow("razao social") << "cedente"
                                  << "CedenteRazaoSocial"
                                  << ""
                                  << "CedenteRazaoSocial" << str;
    QTest::newRow("email") << "cedente"
                           << "CedenteEmail"
                           << ""
                           << "CedenteEmail" << str;
    QTest::newRow("banco") << "conta"
                           << "ContaCodigoBanco"
                           << ""
                           << "ContaCodigoBanco" << str;
    QTest::newRow("validacao") << "conta"
                               << "ContaValidacaoAtiva"
                               << ""
                               << "ContaValidacaoAtiva" << boolean;
    QTest::newRow("impressao atualizada") << "conta"
                                          << "ContaImpressaoAtualizada"
                                          << ""
                                          << "ContaImpressaoAtualizada" << boolean;
    QTest::newRow("convenio") << "convenio"
                              << "ConvenioNumero"
                              << ""
                              << "ConvenioNumero" << str;
    // This "Conta" is an entry of the convenio list and has nothing to do with the list called
    // "conta"; the loop at the end of mappings() requires that ListaConta does not know the key.
    QTest::newRow("conta do convenio") << "convenio"
                                       << "Conta"
                                       << ""
                                       << "Conta" << integer;
    // The odd capitals in the name are part of the expected value: the API column is compared with
    // regard to case, although the lookup is not.
    QTest::newRow("densidade") << "convenio"
                               << "ConvenioDensidaDeRemessa"
                               << ""
                               << "ConvenioDensidaDeRemessa" << integer;
    QTest::newRow("reiniciar") << "convenio"
                               << "ConvenioReiniciarDiariamente"
                               << ""
                               << "ConvenioReiniciarDiariamente" << boolean;
    QTest::newRow("van") << "convenio"
                         << "ConvenioUtilizaVan"
                         << ""
                         << "ConvenioUtilizaVan" << boolean;
    QTest::newRow("nosso numero") << "convenio"
                                  << "ConvenioNossoNumeroBanco"
                                  << ""
                                  << "ConvenioNossoNumeroBanco" << boolean;
}

void ClientDefinitionsTest::mappings()
{
    QFETCH(QString, list);
    QFETCH(QString, key);
    QFETCH(QString, column);
    QFETCH(QString, api);
    QFETCH(int, type);

    // Built inside the test because the pointers are set during init() and replaced for each row.
    // A table made once at start-up would hold null or outdated pointers.
    const QHash<QString, TListaMapeamento *> lists{{QStringLiteral("titulo"), ListaCamposTitulo},
                                                   {QStringLiteral("impressao"), ListaTipoImpressao},
                                                   {QStringLiteral("cedente"), ListaCedente},
                                                   {QStringLiteral("conta"), ListaConta},
                                                   {QStringLiteral("convenio"), ListaConvenio}};
    TListaMapeamento *l = lists.value(list);
    // value() gives null for a list name that is not in the table, so a typing error in a row ends
    // here, as does a list that was not created.
    QVERIFY(l);
    const TDeDadosParaJSON *m = l->find(key);
    QVERIFY(m);
    QCOMPARE(m->NomeColunaDataSet, column);
    QCOMPARE(m->NomeColunaAPI, api);
    QCOMPARE(int(m->TipoDoCampoJSON), type);
    // Only the list it belongs to has it.
    for (auto it = lists.begin(); it != lists.end(); ++it)
        if (it.key() != list)
            QVERIFY(!it.value()->find(key));
}

// Checks the lists as a whole: their sizes, the rule for keys, and that they can be freed and
// created again.
void ClientDefinitionsTest::mappingLists()
{
    // Together with the rows of mappings_data() these five numbers pin the contents: an entry
    // added without a row there fails here.
    QCOMPARE(ListaCamposTitulo->count(), 6);
    QCOMPARE(ListaTipoImpressao->count(), 1);
    QCOMPARE(ListaCedente->count(), 2);
    QCOMPARE(ListaConta->count(), 3);
    QCOMPARE(ListaConvenio->count(), 6);
    // A data column is its own key.
    for (TListaMapeamento *l :
         {ListaCamposTitulo, ListaTipoImpressao, ListaCedente, ListaConta, ListaConvenio})
        for (int i = 0; i < l->count(); ++i)
            QCOMPARE(l->key(i), l->item(i).NomeColunaDataSet.isEmpty() ? l->item(i).NomeColunaAPI
                                                                       : l->item(i).NomeColunaDataSet);

    // Frees the lists by hand; the pointers have to be reset to null, because the checks for a
    // missing list rely on that.
    LiberaMapeamentosPlugBoleto();
    QVERIFY(!ListaCamposTitulo && !ListaTipoImpressao && !ListaCedente && !ListaConta && !ListaConvenio);
    // Called twice on purpose. The first call builds the lists again after the release, and the
    // second must not add the entries once more: the count stays 6 instead of growing to 12.
    CriaMapeamentosPlugBoleto();
    CriaMapeamentosPlugBoleto();
    QCOMPARE(ListaCamposTitulo->count(), 6);
}

// Needs no display, as the definitions and lists are checked without a window.
QTEST_GUILESS_MAIN(ClientDefinitionsTest)
#include "client_definitions_test.moc"
