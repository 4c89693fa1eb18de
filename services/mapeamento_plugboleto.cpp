/*
 * Builds and frees the five global lists that pair each bank-slip field with its JSON kind and,
 * where one exists, the column feeding it. Building first releases any earlier lists, then fills
 * new ones through two helpers that differ in what they use as key. The lists own their items, so
 * a pointer taken from them dangles after the next build or release. Nothing here locks, so
 * callers on several threads must serialise access themselves.
 */
#include "services/mapeamento_plugboleto.h"

#include <algorithm>

namespace ardel {

TListaMapeamento *ListaCamposTitulo = nullptr;
TListaMapeamento *ListaTipoImpressao = nullptr;
TListaMapeamento *ListaCedente = nullptr;
TListaMapeamento *ListaConta = nullptr;
TListaMapeamento *ListaConvenio = nullptr;

void TListaMapeamento::add(const QString &key, std::unique_ptr<TDeDadosParaJSON> item)
{
    // Appends without looking for the key: a repeated one still counts and is reachable by index,
    // though find stops at the earlier.
    m_items.emplace_back(key, std::move(item));
}

const TDeDadosParaJSON *TListaMapeamento::find(const QString &key) const
{
    // Linear scan in insertion order, so "valor" finds the item stored under "VALOR". The result
    // points at the heap item, not into the vector, and therefore survives later calls to add.
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto &entry) {
        return entry.first.compare(key, Qt::CaseInsensitive) == 0;
    });
    return it == m_items.end() ? nullptr : it->second.get();
}

namespace {

using enum TJSONTipoCampo;

// Keyed by our column.
void porColuna(TListaMapeamento &lista, const char *coluna, const char *campoApi,
               TJSONTipoCampo tipo = tpString)
{
    // The column serves as both key and stored name: "VALOR" leads to an item with column "VALOR"
    // and field "TituloValor".
    lista.add(
        QString::fromLatin1(coluna),
        std::make_unique<TDeDadosParaJSON>(QString::fromLatin1(coluna), QString::fromLatin1(campoApi), tipo));
}

// Keyed by the service's field; no column of ours feeds it.
void porCampoApi(TListaMapeamento &lista, const char *campoApi, TJSONTipoCampo tipo = tpString)
{
    lista.add(QString::fromLatin1(campoApi),
              std::make_unique<TDeDadosParaJSON>(QString(), QString::fromLatin1(campoApi), tipo));
}

template <class T> void libera(T *&variavel)
{
    // The reference parameter lets the caller's own pointer be cleared before the list is
    // destroyed. Deleting null does nothing, which makes a repeated release harmless.
    T *instancia = variavel;
    variavel = nullptr;
    delete instancia;
}

} // namespace

void CriaMapeamentosPlugBoleto()
{
    // Without this, a second call would overwrite the five pointers and leak the earlier lists.
    LiberaMapeamentosPlugBoleto();

    ListaCamposTitulo = new TListaMapeamento;
    porColuna(*ListaCamposTitulo, "LOCAL_PAGAMENTO", "TituloLocalPagamento");
    porColuna(*ListaCamposTitulo, "CONTA_CORRENTE_DEFAULT", "CedenteContaNumero");
    porColuna(*ListaCamposTitulo, "CNPJ_CLIENTE", "SacadoCPFCNPJ");
    porColuna(*ListaCamposTitulo, "VALOR", "TituloValor", tpMoney);
    porColuna(*ListaCamposTitulo, "CODIGO_PROTESTO", "titulocodprotesto");
    // Sits among column-keyed items but is looked up by the service's name, and its column is
    // empty.
    porCampoApi(*ListaCamposTitulo, "hibrido", tpBoolean);

    ListaTipoImpressao = new TListaMapeamento;
    porColuna(*ListaTipoImpressao, "TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger);

    ListaCedente = new TListaMapeamento;
    porCampoApi(*ListaCedente, "CedenteRazaoSocial");
    porCampoApi(*ListaCedente, "CedenteEmail");

    ListaConta = new TListaMapeamento;
    porCampoApi(*ListaConta, "ContaCodigoBanco");
    porCampoApi(*ListaConta, "ContaValidacaoAtiva", tpBoolean);
    porCampoApi(*ListaConta, "ContaImpressaoAtualizada", tpBoolean);

    ListaConvenio = new TListaMapeamento;
    porCampoApi(*ListaConvenio, "ConvenioNumero");
    porCampoApi(*ListaConvenio, "Conta", tpInteger);
    porCampoApi(*ListaConvenio, "ConvenioDensidaDeRemessa", tpInteger);
    porCampoApi(*ListaConvenio, "ConvenioReiniciarDiariamente", tpBoolean);
    porCampoApi(*ListaConvenio, "ConvenioUtilizaVan", tpBoolean);
    porCampoApi(*ListaConvenio, "ConvenioNossoNumeroBanco", tpBoolean);
}

void LiberaMapeamentosPlugBoleto()
{
    libera(ListaCamposTitulo);
    libera(ListaTipoImpressao);
    libera(ListaCedente);
    libera(ListaConta);
    libera(ListaConvenio);
}

} // namespace ardel
