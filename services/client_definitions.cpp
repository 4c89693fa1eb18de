/*
 * Describes a set of SOAP client units as data and enters them in the shared Registry. One builder
 * per unit fills a ClientUnit with interfaces and types, helped by small functions that supply
 * what services of the same style have in common, such as the action pattern, the encoding and the
 * reply names. buildUnits collects the results in a fixed order and clientUnits keeps that single
 * list, built on first use. Registration walks the list forwards and then creates the PlugBoleto
 * mappings; removal releases those mappings first and walks the list backwards.
 */
#include "services/client_definitions.h"

#include "services/mapeamento_plugboleto.h"

#include <cstddef>

namespace ardel::soap {

namespace {

// Namespaces of the outside services: the WCF default target namespace or
// the provider's own. Nothing in the module calls these services, so the
// providers' own are kept here only; check them against the provider's
// service description before the first call. Functions, not globals: the
// library's load step runs before other files' globals are built.
QString wcfDefault()
{
    // Ends in a slash, so action patterns append to it directly. The provider namespace that is
    // used for an action below has none and gets its slash there.
    return QStringLiteral("http://tempuri.org/");
}
QString ravexNamespace()
{
    return QStringLiteral("http://www.ravex.com.br/SiviraFullWebService");
}
QString pamCardNamespace()
{
    return QStringLiteral("http://webservice.pamcard.jee.pamcary.com.br");
}
QString safeTraceNamespace()
{
    return QStringLiteral("http://www.safetrace.com.br/LeitorCarnesWS");
}
// Data contracts of the WCF services (not the services' own namespace).
QString tmsContracts()
{
    // Given to types only: wcfInterface puts the interface itself under wcfDefault().
    return QStringLiteral("http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService");
}
QString apisulContracts()
{
    return QStringLiteral("http://schemas.datacontract.org/2004/07/Apisul.SMP.Integracao");
}

QString utf8()
{
    return QStringLiteral("utf-8");
}
QString operationPlaceholder()
{
    // Stored in the action as literal text and not replaced in this code, so an interface carries
    // one pattern for all its operations instead of one action for each.
    return QStringLiteral("%operationName%");
}

// Operations in the order the services declare them.
// clang-format off
const char *const kCargasOperations[] = {
    "GerarEncaixeRetira", "AtualizarPLPeObejtoPostalCorreios", "RecebimentoBooking",
    "SolicitarPreCalculoCarga", "InformarRotaCarga", "IntegrarValePedagioCarga",
    "InformarDadosTransporteCarga", "InformarEmbarqueContainer", "GerarCarregamento", "AjustarDatasPedido",
    "CallbackIntegracaoBooking", "SalvarDocumentoTransporte", "AdicionarCargaCompleta",
    "EnviarCancelamentoCarga", "EnviarCargaDocumentos", "ConfirmarFrete", "InformarSeparacaoMercadoria",
    "SalvarNavioViagemDirecao", "AlterarQuantidadeContainerBooking", "BuscarCargasPorTransportador",
    "BuscarCargasPorTransportadorV2", "ConfirmarIntegracaoCargaTransportador", "EncerrarCarga",
    "BuscaTiposDeOperacao", "BuscarModelosVeiculares", "BuscarTiposDeCargaEmbarcador",
    "ConsultarCargaAtivaPorNumero", "AtualizarPedido", "AdicionarCarga", "AdicionarAgrupamentoDeCargas",
    "AgruparCargas", "AtualizarCarga", "AtualizarValorFrete", "AtualizarStatusPreCarga",
    "AtualizarRolagemCarga", "BuscarCarga", "BuscarCargasAgrupadasAguardandoIntegracao",
    "ConfirmarIntegracaoCargasAgrupadas", "BuscarSituacaoCarga", "BuscarDocumentacao",
    "BuscarDocumentacoesPendentesIntegracao", "BuscarCargasPendentesIntegracao",
    "BuscarCargasRedespachoPendenteIntegracao", "AdicionarPedido", "TransferirPedidoEntreCargas",
    "RemoverPedido", "ConfirmarIntegracaoCarga", "FecharCarga", "AverbarCarga", "BloquearCancelamentoCarga",
    "InformarSinitroAvariaCarga", "BuscarCargasAguardandoConfirmacaoCancelamento",
    "ConfirmarRecebimentoCancelamentoCarga", "SolicitarCancelamentoDaCarga",
    "SolicitarCancelamentoDosDocumentosDaCarga", "SolicitarCancelamentoDoPedido",
    "ConsultarDetalhesCancelamentoDaCarga", "ConsultarDetalhesCancelamentoDocumentosDaCarga",
    "ConsultarRateioFreteProdutos", "BuscarCargaPorCodigosIntegracao",
    "BuscarResumoCargaPorCodigosIntegracao", "BuscarCarregamentoEmMontagemPendenteIntegracao",
    "BuscarCarregamentosPendentesIntegracao", "BuscarPreCarga", "ConfirmarIntegracaoCarregamento",
    "ConfirmarIntegracaoCarregamentoEmMontagem", "VincularCargas", "BloquearCargaFilaCarregamento",
    "LiberarCargaFilaCarregamento", "LiberarEmissaoSemNFe", "SolicitarEnvioEmailDocumentosDaCarga",
    "ConfirmarImpressaoCarga", "ConfirmarIntegracaoCargaComCanhotosDigitalizados", "AlterarNumeroCarga",
    "RemoverOutrosNumerosCarga", "ConsultarCargaPedido", "InformarInicioViagemCarga",
    "BuscarCargasCanceladasPorTransportador", "ConfirmarIntegracaoCancelamentoTransportador",
    "BuscarDiarioBordo", "AlterarPedido", "AtualizarModeloVeicularCarga", "BuscarReciboValePedagio",
    "BuscarListaReciboValePedagio", "BuscarDocumentoCIOT", "ConsultarAlteracoesPedidosFinalizadas",
    "BuscarCargasComCanhotosDigitalizados", "CriarFaixaTemperatura", "AtualizarFaixaTemperatura",
    "BuscarEDINotfisCargas", "BuscarAgrupamentoCarga", "ConfirmarConsultaAlteracoesPedidosFinalizadas",
    "BuscarCargaPedidoDestinado", "BuscarDetalhesValePedagio", "ConfirmarIntegracaoCargaPedidoDestinado",
    "DisponibilizarCargaPedidosDestinadoParaSeparacao", "BuscarCargaPorTransportador", "SalvarProduto",
    "IniciarViagem", "FinalizarViagem", "AtualizarPrevisaoEntrega"};
// SolicitarCancelamentoDoPedido also stands in kCargasOperations. The two entries belong to
// different interfaces and units, so a change to one list does not carry over to the other.
const char *const kNFeOperations[] = {
    "BuscarNotasFiscaisVinculadas", "EnviarStreamImagemCanhoto", "EnviarImagemCanhotoLeituraOCR",
    "EnviarImagemCanhoto", "BuscarCargasAguardandoNotasFiscais",
    "ConfirmarRecebimentoCargaAguardandoNotasFiscais", "EnviarArquivoXMLNFe", "IntegrarNotasFiscais",
    "IntegrarNotasFiscaisComAverbacaoeValePedagio", "IntegrarNotaFiscal", "InformarCancelamentoNotaFiscal",
    "IntegrarNotaFiscalPorPedido", "SolicitarNotasFiscais", "BuscarCanhotosAvulsos",
    "BuscarNotasFiscaisComRecebimentoConfirmadoNoDestinatario",
    "ConfirmarRecebimentoNotaFiscalComRecebimentoConfirmadoNoDestinatario", "ExcluirNotaFiscalPorChave",
    "ExcluirNotaFiscal", "RemoverNotaFiscal", "InformarNotasFiscaisPorNumeroControle",
    "InformarDadosContabeisNotaFiscal", "IntegrarDadosNotasFiscais", "EnviarStreamImagemOcorrencia",
    "EnviarDigitalizacaoCanhoto", "EnviarImagemOcorrencia", "BuscarCanhotosNotasFiscaisDigitalizados",
    "ConfirmarIntegracaoDigitalizacaoCanhotoNotasFiscais", "BuscarCanhoto", "BuscarCanhotoPorChaveNFe",
    "SolicitarCancelamentoDoPedido", "EnvioNFeColeta", "BuscarNotasPorNumeroCarga", "EnviarXMLNotaFiscal",
    "VincularNotaFiscal"};
const char *const kCTeOperations[] = {
    "BuscarAverbacaoCTes", "BuscarCTes", "BuscarCTesTk", "BuscarCTesPorCarga", "BuscarCTesPorOcorrencia",
    "BuscarCTesPorBoleto", "BuscarCTesPorPeriodo", "BuscarCTesPorPeriodoTk",
    "BuscarCTesComplementaresAguardandoIntegracao", "ConfirmarIntegracaoCTeComplementar", "GerarCCe",
    "EnviarCCe", "ConfirmarRecebimentoCancelamentoCTeComplementar", "BuscarCTePorProtocolo",
    "InformarPrevisaoPagamentoCTe", "ConfirmarPagamentoCTe",
    "BuscarProtocoloCTesCanceladosAguardandoConfirmacaoConsulta", "BuscarTitulosPorPeriodo",
    "BuscarCTeCanceladoPorProtocolo", "ConfirmarConsultaCTeCancelado", "BuscarOutrosDocsPorPeriodo",
    "BuscarFaturaCTes", "QuitarTituloCTe", "BuscarFaturasCTePorProtocolo", "BuscarNotaFiscal",
    "BuscarCTesFaturadosPendenteDeIntegracao", "ConfirmarIntegracaoCTeFaturado", "VerificarSituacaoCTe",
    "EnviarArquivoXMLCTe", "AnularCTe", "IntegrarDadosCTesAnteriores", "IntegrarCTesAnteriores",
    "ReemitirCTesRejeitados", "RetornarIntegracaoPagamento", "BuscarCTePorChave", "EnviarCTeAnterior",
    "EnviarDadosAverbacao", "BuscarDadosAverbacao", "SalvarDadosDoMercante", "IntegrarDadosCTeAnteriores",
    "RealizarAnulacaoGerencial", "EnviarCTe"};
const char *const kMDFeOperations[] = {
    "BuscarMDFes", "BuscarMDFesPorCarga", "BuscarMDFesPorPeriodo", "BuscarMDFePorProtocolo",
    "SolicitarEncerramentoMDFePorChaveCTe", "EnviarArquivoXMLMDFe", "ConsultaStatusMDFePorChaveCTe",
    "SolicitarEmissaoMDFe", "BuscarMDFesPorMDFeManual", "EnviarMDFeAquaviario",
    "AtualizarSituacaoMDFeAquaviario"};
const char *const kSmpOperations[] = {
    "InsereSMP", "BuscaSMP", "BuscaListaSMP", "CancelaSMP", "InserePontoSMP", "FinalizaSMP",
    "BuscaTiposCarga", "BuscaTipoCarga", "BuscaSMPPlanoViagem", "AtualizaPreSMPCarregamento", "ReprogramaSMP",
    "InserePreSMP"};
// The full list, for the Soap port type. Eleven of these names are written out again for the HTTP
// bindings in wsIntegracaoRavex; nothing ties the two lists together, so a renamed operation has
// to be changed in both.
const char *const kSiviraOperations[] = {
    "sgrImportarProgramacao", "sgrAdicionarProgramacao", "sgrCancelaProgramacao", "sgrEditarProgramacao",
    "sgrRetornaReservasCliente", "Autenticar", "ImportarViagem", "ImportarVendedor", "ImportarGerente",
    "ImportarSupervisor", "ImportarPromotor", "ImportarMotorista", "GravarLog", "ImportarCliente",
    "ImportarTransportadora", "ImportarProduto", "RetornarViagemDevolucao", "CancelarViagem",
    "ConsultaIndicadores", "ImportarRoteiroViagem", "RetornarAnomalias", "RetornarNFsEntregues",
    "RetornarStatusVeiculo", "ConsultarPlacaDisponivel", "ImportarViagemFaturada", "ImportarViagemPlanejada",
    "CancelarViagemPlanejada"};
// clang-format on

template <std::size_t N> QStringList names(const char *const (&list)[N])
{
    // The length N is deduced from the argument, so adding a name to a list needs no count to be
    // changed. It also lets callers pass a braced list directly, as in names({"xml"}). The order
    // of the list is kept.
    QStringList out;
    for (const char *n : list)
        out << QString::fromLatin1(n);
    return out;
}

// Sets the name and nothing else; the other fields of each entry keep their defaults. For services
// whose reply element is not recorded here.
std::vector<OperationEntry> plainOperations(const QStringList &list)
{
    std::vector<OperationEntry> out;
    for (const QString &n : list)
        out.push_back({.name = n});
    return out;
}

// WCF replies wrap the result in an element named after the operation.
std::vector<OperationEntry> wcfOperations(const QStringList &list)
{
    // BuscaSMP, for example, is entered with the return name BuscaSMPResult.
    std::vector<OperationEntry> out;
    for (const QString &n : list)
        out.push_back({.name = n, .returnName = n + QStringLiteral("Result")});
    return out;
}

// A port type of a WCF service: its actions are the namespace, the contract's
// name and the operation.
InterfaceEntry wcfInterface(const QString &unit, const QString &name, const QStringList &operations)
{
    // The interface name becomes part of the action: ISMP gives the namespace followed by
    // ISMP/%operationName%. Renaming an interface here therefore changes the action of all its
    // operations, not just a label.
    return {.name = name,
            .unit = unit,
            .nameSpace = wcfDefault(),
            .soapAction = wcfDefault() + name + QLatin1Char('/') + operationPlaceholder(),
            .encoding = utf8(),
            .style = InvokeStyle::Document,
            .operations = wcfOperations(operations)};
}

// A complex type of a WCF service comes as two classes: the type itself,
// registered under the name with the digit, and the global element derived
// from it. Both carry the provider's name outside.
void addWcfType(ClientUnit &unit, const QString &nameSpace, const QString &providerName)
{
    // RetornoModelo, for example, yields the class RetornoModelo2 and then RetornoModelo, which
    // names RetornoModelo2 as its base.
    const QString typeClass = providerName + QLatin1Char('2');
    // The base goes in first. Registration follows the order of this vector, so the derived class
    // is registered after the class its baseClass refers to.
    unit.types.push_back(
        {.className = typeClass, .unit = unit.name, .nameSpace = nameSpace, .externalName = providerName});
    // Namespace and external name are the same as in the entry above, so only the class name tells
    // the two apart.
    unit.types.push_back({.className = providerName,
                          .unit = unit.name,
                          .nameSpace = nameSpace,
                          .externalName = providerName,
                          .baseClass = typeClass});
}

// Describes a class without adding it: the caller pushes the result. Only the name of the unit is
// read, so it must be set before the call. Leaving out the properties enters the type by name
// alone.
TypeEntry dataClass(const ClientUnit &unit, const QString &nameSpace, const QString &className,
                    const QString &externalName, std::vector<PropertyEntry> properties = {})
{
    return {.className = className,
            .unit = unit.name,
            .nameSpace = nameSpace,
            .externalName = externalName,
            .properties = std::move(properties)};
}

// The array has the same name inside and outside. itemClass is the class name of the element, held
// as plain text; nothing here checks that such a type is entered, so a misspelling goes unnoticed
// at this point.
TypeEntry arrayType(const ClientUnit &unit, const QString &nameSpace, const QString &name,
                    const QString &itemClass)
{
    return {.className = name,
            .unit = unit.name,
            .nameSpace = nameSpace,
            .externalName = name,
            .kind = TypeKind::Array,
            .valueType = itemClass};
}

// Keeps the order of the list, which becomes the order of the properties.
std::vector<PropertyEntry> wideStrings(const QStringList &list)
{
    std::vector<PropertyEntry> out;
    for (const QString &n : list)
        out.push_back({.name = n, .type = QStringLiteral("WideString")});
    return out;
}

// Enters the port type alone; no types are described for this unit.
ClientUnit wsCargas()
{
    ClientUnit u{.name = QStringLiteral("WSCargas")};
    u.interfaces.push_back(wcfInterface(u.name, QStringLiteral("ICargas"), names(kCargasOperations)));
    return u;
}

// Built like wsCargas. The two names do different work: the unit name is the key by which
// unregisterClientDefinitions removes the entries, while the interface name goes into the actions.
ClientUnit wsNFe()
{
    ClientUnit u{.name = QStringLiteral("WSNFe")};
    u.interfaces.push_back(wcfInterface(u.name, QStringLiteral("INFe"), names(kNFeOperations)));
    return u;
}

// Again the port type alone, with the operations in the order of kCTeOperations and their reply
// names derived from them.
ClientUnit wsCTe()
{
    ClientUnit u{.name = QStringLiteral("WSCTe")};
    u.interfaces.push_back(wcfInterface(u.name, QStringLiteral("ICTe"), names(kCTeOperations)));
    return u;
}

// Adds one complex type to the port type, which makes two type entries, because addWcfType enters
// a pair.
ClientUnit wsMDFe()
{
    ClientUnit u{.name = QStringLiteral("WSMDFe")};
    u.interfaces.push_back(wcfInterface(u.name, QStringLiteral("IMDFe"), names(kMDFeOperations)));
    // A paged result of manifests, under the provider's mangled generic name.
    addWcfType(u, tmsContracts(), QStringLiteral("RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU"));
    return u;
}

ClientUnit apisulLog()
{
    ClientUnit u{.name = QStringLiteral("ApisulLog")};
    u.interfaces.push_back(wcfInterface(u.name, QStringLiteral("ISMP"), names(kSmpOperations)));
    // Six names give twelve type entries. baseClass links only the two classes of a pair; no
    // relation between the six is recorded, not even for BaseModeloIntegracao.
    for (const QString &t : names({"BaseModeloIntegracao", "RetornoModelo", "RetornoMensagemModelo",
                                   "SMPModeloIntegracao", "PreSMPModeloIntegracao", "RetornoInsereSMP"}))
        addWcfType(u, apisulContracts(), t);
    return u;
}

// Three port types share one namespace: the Soap one has document style, an action and the full
// list, while the two HTTP ones have Rpc style and a shorter list.
ClientUnit wsIntegracaoRavex()
{
    ClientUnit u{.name = QStringLiteral("WSIntegracaoRavex")};
    // Filled in by hand because asmxInterface is tied to the default namespace. This namespace has
    // no closing slash, so one is put in before the operation name.
    u.interfaces.push_back({.name = QStringLiteral("SiviraFullWebServiceSoap"),
                            .unit = u.name,
                            .nameSpace = ravexNamespace(),
                            .soapAction = ravexNamespace() + QLatin1Char('/') + operationPlaceholder(),
                            .encoding = utf8(),
                            .style = InvokeStyle::Document,
                            .operations = plainOperations(names(kSiviraOperations))});
    // The HTTP bindings offer the operations that take only simple values.
    const QStringList httpOperations =
        names({"sgrCancelaProgramacao", "sgrRetornaReservasCliente", "Autenticar", "GravarLog",
               "RetornarViagemDevolucao", "CancelarViagem", "RetornarAnomalias", "RetornarNFsEntregues",
               "RetornarStatusVeiculo", "ConsultarPlacaDisponivel", "CancelarViagemPlanejada"});
    // Both bindings get the same entry apart from the name. soapAction keeps its default: the
    // action belongs to the SOAP binding, and plain GET and POST requests have none.
    for (const char *binding : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"})
        u.interfaces.push_back({.name = QString::fromLatin1(binding),
                                .unit = u.name,
                                .nameSpace = ravexNamespace(),
                                .encoding = utf8(),
                                .style = InvokeStyle::Rpc,
                                .operations = plainOperations(httpOperations)});
    // Names that clash in the service description get a digit; outside they
    // keep the provider's name.
    for (const QString &t :
         names({"programacao", "Viagem", "ViagemPlanejada", "Entrega", "NotaFiscal", "Motorista", "Pessoa",
                "Cliente", "Produto", "Transportadora", "Anomalia"}))
        u.types.push_back(dataClass(u, ravexNamespace(), t, t));
    // One entry with a changed class name, unlike addWcfType, which enters two classes. The types
    // in the loop above need no digit, so there the same name is passed twice.
    u.types.push_back(
        dataClass(u, ravexNamespace(), QStringLiteral("StatusVeiculo2"), QStringLiteral("StatusVeiculo")));
    u.types.push_back(dataClass(u, ravexNamespace(), QStringLiteral("Retorno2"), QStringLiteral("Retorno")));
    return u;
}

// Neither an action nor an encoding is set for this interface, so both keep the defaults of
// InterfaceEntry.
ClientUnit wsPamCard()
{
    ClientUnit u{.name = QStringLiteral("WS_PamCard")};
    // The reply element is called return, and the items inside it are called fields. The parameter
    // has a name but no type here.
    OperationEntry execute{.name = QStringLiteral("execute"),
                           .returnName = QStringLiteral("return"),
                           .returnItemName = QStringLiteral("fields"),
                           .params = {{.name = QStringLiteral("arg0")}}};
    u.interfaces.push_back({.name = QStringLiteral("WSTransacional"),
                            .unit = u.name,
                            .nameSpace = pamCardNamespace(),
                            .style = InvokeStyle::Document,
                            .operations = {execute}});
    // The fields property has the type responseTO, so in spite of its name that array type serves
    // the request too. The link is by name: responseTO itself is entered further down.
    u.types.push_back(dataClass(u, pamCardNamespace(), QStringLiteral("requestTO"),
                                QStringLiteral("requestTO"),
                                {{.name = QStringLiteral("context"), .type = QStringLiteral("string")},
                                 {.name = QStringLiteral("fields"),
                                  .type = QStringLiteral("responseTO"),
                                  .itemName = QStringLiteral("fields")}}));
    // One key with its value, both text. Requests and replies are lists of these pairs.
    u.types.push_back(dataClass(u, pamCardNamespace(), QStringLiteral("fieldTO"), QStringLiteral("fieldTO"),
                                {{.name = QStringLiteral("key"), .type = QStringLiteral("string")},
                                 {.name = QStringLiteral("value"), .type = QStringLiteral("string")}}));
    // The array entry does not say what its items are called. That name, fields, is given where
    // the array is used: in requestTO and in the result of execute.
    u.types.push_back(
        arrayType(u, pamCardNamespace(), QStringLiteral("responseTO"), QStringLiteral("fieldTO")));
    return u;
}

// The remote data-provider protocol every SOAP data module offers first.
QStringList dataProviderOperations()
{
    // soapDataModule puts these seven in front of the service's own operations, so a change here
    // reaches both WS_CEP and WS_MDE.
    return names({"AS_ApplyUpdates", "AS_GetRecords", "AS_DataRequest", "AS_GetProviderNames", "AS_GetParams",
                  "AS_RowRequest", "AS_Execute"});
}

// A service built as a SOAP data module: RPC, "urn:<unit>-<interface>".
InterfaceEntry soapDataModule(const QString &unit, const QString &name, const QStringList &ownOperations)
{
    // U_SDM is fixed text and does not come from the unit argument, which only fills the unit
    // field. ISDMCep in WS_CEP gives urn:U_SDM-ISDMCep, and the action is that urn followed by
    // #%operationName%.
    const QString urn = QStringLiteral("urn:U_SDM-") + name;
    return {.name = name,
            .unit = unit,
            .nameSpace = urn,
            .soapAction = urn + QLatin1Char('#') + operationPlaceholder(),
            .encoding = utf8(),
            .style = InvokeStyle::Rpc,
            .operations = plainOperations(dataProviderOperations() + ownOperations)};
}

ClientUnit wsCep()
{
    ClientUnit u{.name = QStringLiteral("WS_CEP")};
    // The interface ends up with nine operations: the seven shared ones, then these two.
    u.interfaces.push_back(
        soapDataModule(u.name, QStringLiteral("ISDMCep"), names({"ConsultaCep", "ConsultaEndereco"})));
    // The types live in a namespace of their own, not in the urn that soapDataModule makes for the
    // interface.
    const QString ns = QStringLiteral("urn:ActionWebService");
    // All six properties are text, cep included, so leading zeros are kept.
    u.types.push_back(
        dataClass(u, ns, QStringLiteral("CepStruct"), QStringLiteral("CepStruct"),
                  wideStrings(names({"cod_munic", "cep", "endereco", "uf", "nome_munic", "bairro"}))));
    u.types.push_back(arrayType(u, ns, QStringLiteral("CepStructArray"), QStringLiteral("CepStruct")));
    return u;
}

ClientUnit wsMde()
{
    ClientUnit u{.name = QStringLiteral("WS_MDE")};
    u.interfaces.push_back(
        soapDataModule(u.name, QStringLiteral("ISDM"), names({"XmlArmazenado", "ConsultaNotasDestinadas"})));
    // Without the interface part: the types stand under urn:U_SDM, the interface under
    // urn:U_SDM-ISDM.
    const QString ns = QStringLiteral("urn:U_SDM");
    // The first nine of fourteen properties. The dt ones are text as well, so no date conversion
    // is asked for.
    std::vector<PropertyEntry> props =
        wideStrings(names({"chave", "situacao", "serie", "dtautorizacao", "dtemissao", "dtcancelamento",
                           "docdestinatario", "nomedestinatario", "cnpj"}));
    const QString integer = QStringLiteral("Integer");
    const QString wide = QStringLiteral("WideString");
    // The last five are pushed singly because integers and strings alternate here, and the order
    // of the pushes is the order of the properties.
    props.push_back({.name = QStringLiteral("nnf"), .type = integer});
    props.push_back({.name = QStringLiteral("codnf"), .type = integer});
    props.push_back({.name = QStringLiteral("xmldestinatario"), .type = wide});
    props.push_back({.name = QStringLiteral("eventos"), .type = integer});
    props.push_back({.name = QStringLiteral("email"), .type = wide});
    // props is moved from and must not be read after this line.
    u.types.push_back(
        dataClass(u, ns, QStringLiteral("NFeStruct"), QStringLiteral("NFeStruct"), std::move(props)));
    u.types.push_back(arrayType(u, ns, QStringLiteral("NFeStructArray"), QStringLiteral("NFeStruct")));
    return u;
}

// An ASMX port type on the WCF default namespace: the action is the namespace
// and the operation.
InterfaceEntry asmxInterface(const QString &unit, const QString &name, const QStringList &operations)
{
    // Differs from wcfInterface in two ways: the interface name is left out of the action, and no
    // reply names are derived. ObterDadosNFe therefore gets the namespace followed directly by the
    // operation name.
    return {.name = name,
            .unit = unit,
            .nameSpace = wcfDefault(),
            .soapAction = wcfDefault() + operationPlaceholder(),
            .encoding = utf8(),
            .style = InvokeStyle::Document,
            .operations = plainOperations(operations)};
}

// Besides the port type, enters two types of kind Simple, which have a value type in place of
// properties.
ClientUnit invoiceCare()
{
    ClientUnit u{.name = QStringLiteral("InvoiceCareServices1")};
    u.interfaces.push_back(asmxInterface(u.name, QStringLiteral("InvoiceCareServicesSoap"),
                                         names({"ObterDadosNFe", "ObterListagemNFe"})));
    // The results are plain wide strings under their own type names.
    for (const char *t : {"ObterDadosNFeResult", "ObterListagemNFeResult"})
        u.types.push_back({.className = QString::fromLatin1(t),
                           .unit = u.name,
                           .nameSpace = wcfDefault(),
                           .externalName = QString::fromLatin1(t),
                           .kind = TypeKind::Simple,
                           .valueType = QStringLiteral("WideString")});
    return u;
}

// The port type alone. Its name does not enter the action, which asmxInterface builds from the
// namespace and the operation.
ClientUnit visiLog()
{
    ClientUnit u{.name = QStringLiteral("U_RoterizacaoVisilogWS")};
    u.interfaces.push_back(asmxInterface(u.name, QStringLiteral("VisiLog_Rotas_PRO_WSSoap"),
                                         names({"getRotas", "deletePedidosLote", "getRotasPer"})));
    return u;
}

ClientUnit wsIntegracaoSafeTrace()
{
    ClientUnit u{.name = QStringLiteral("WSIntegracaoSafeTrace")};
    // No action is set, so the default stays. The single operation is itself called xml; that is
    // its name, not a format setting. The encoding is written in capitals here, unlike the value
    // utf8() returns.
    u.interfaces.push_back({.name = QStringLiteral("LeitorCarnesWS"),
                            .unit = u.name,
                            .nameSpace = safeTraceNamespace(),
                            .encoding = QStringLiteral("UTF-8"),
                            .style = InvokeStyle::Document,
                            .operations = plainOperations(names({"xml"}))});
    return u;
}

// The one unit here that names an encoding other than UTF-8; text outside ISO-8859-1 has no place
// in its messages. The action has the same # form as in soapDataModule, but the shared
// data-provider operations are not offered, so the entry is written out.
ClientUnit averbacaoSeguroAtm()
{
    ClientUnit u{.name = QStringLiteral("U_AverbacaoSeguroATM")};
    const QString urn = QStringLiteral("urn:ATMWebSvr");
    u.interfaces.push_back(
        {.name = QStringLiteral("ATMWebSvrPortType"),
         .unit = u.name,
         .nameSpace = urn,
         .soapAction = urn + QLatin1Char('#') + operationPlaceholder(),
         .encoding = QStringLiteral("ISO-8859-1"),
         .style = InvokeStyle::Rpc,
         .operations = plainOperations(names({"averbaCTe", "averbaCTe20", "averbaNFe", "averbaNFe20",
                                              "averbaATM", "listaErros", "AddBackMail"}))});
    return u;
}

// The order here is the order of registration, and in reverse that of removal. A new builder has
// to be added to this list, or its unit does not reach the Registry.
std::vector<ClientUnit> buildUnits()
{
    std::vector<ClientUnit> units;
    units.push_back(wsCargas());
    units.push_back(wsNFe());
    units.push_back(wsCTe());
    units.push_back(wsMDFe());
    units.push_back(apisulLog());
    units.push_back(wsIntegracaoRavex());
    units.push_back(wsPamCard());
    units.push_back(wsCep());
    units.push_back(wsMde());
    units.push_back(invoiceCare());
    units.push_back(visiLog());
    units.push_back(wsIntegracaoSafeTrace());
    units.push_back(averbacaoSeguroAtm());
    return units;
}

} // namespace

const std::vector<ClientUnit> &clientUnits()
{
    // A local static, built at the first call, so it is ready even when the load step runs before
    // the globals of other files are built. It is built once, and later calls return the same
    // list, so the reference stays valid between registering and unregistering.
    static const std::vector<ClientUnit> units = buildUnits();
    return units;
}

void registerClientDefinitions()
{
    Registry &r = Registry::instance();
    for (const ClientUnit &unit : clientUnits()) {
        // Within a unit the interfaces go in before the types, and both in the order in which the
        // builder pushed them.
        for (const InterfaceEntry &i : unit.interfaces)
            r.registerInterface(i);
        for (const TypeEntry &t : unit.types)
            r.registerType(t);
    }
    // Reached only when all the units are in: an exception from the loop above skips it.
    CriaMapeamentosPlugBoleto();
}

void unregisterClientDefinitions()
{
    // Released before the units, the reverse of the order in registerClientDefinitions.
    LiberaMapeamentosPlugBoleto();
    const std::vector<ClientUnit> &units = clientUnits();
    // Removal goes by unit name, not entry by entry. It relies on the builders having put the name
    // of their unit into the unit field of each interface and type; an entry with another name
    // there would not be matched by this call.
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        Registry::instance().unregisterUnit(it->name);
}

} // namespace ardel::soap
