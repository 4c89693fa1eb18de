#pragma once

#include "services/dados_para_json.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace ardel {

// A name-keyed list that owns its items. Keys are compared without regard to
// case; the first of equal keys wins, as in a plain string list.
class TListaMapeamento final
{
public:
    void add(const QString &key, std::unique_ptr<TDeDadosParaJSON> item);
    // The item under the key; nullptr when there is none.
    const TDeDadosParaJSON *find(const QString &key) const;
    int count() const { return int(m_items.size()); }
    const QString &key(int index) const { return m_items.at(std::size_t(index)).first; }
    const TDeDadosParaJSON &item(int index) const { return *m_items.at(std::size_t(index)).second; }

private:
    std::vector<std::pair<QString, std::unique_ptr<TDeDadosParaJSON>>> m_items;
};

// The PlugBoleto bank-slip field mappings: title fields (keyed by our column,
// or by the service's field where we have no column), print type, issuer,
// account and agreement (keyed by the service's field). Null before
// CriaMapeamentosPlugBoleto and after LiberaMapeamentosPlugBoleto.
extern TListaMapeamento *ListaCamposTitulo;
extern TListaMapeamento *ListaTipoImpressao;
extern TListaMapeamento *ListaCedente;
extern TListaMapeamento *ListaConta;
extern TListaMapeamento *ListaConvenio;

// Builds the five lists (a second call builds them afresh). Does not fail.
void CriaMapeamentosPlugBoleto();
// Frees the lists and their items; nothing happens when they are gone.
void LiberaMapeamentosPlugBoleto();

} // namespace ardel
