#include "reports/sales_result/query_set.h"

#include "printing/run_control.h"
#include "reports/sales_result/query_catalog.h"
#include "session/db/query.h"

#include <stdexcept>

namespace ardel::sales_result {

QuerySet::QuerySet(FormState state, const QString &databaseName)
    : m_state(std::move(state)), m_databaseName(databaseName)
{
    for (const QString &name : queryNames()) {
        auto q = std::make_unique<db::Query>(databaseName);
        loadQuery(*q, name);
        m_queries[name.toLower()] = std::move(q);
    }
}

QuerySet::~QuerySet() = default;

db::Query &QuerySet::query(const QString &name)
{
    auto it = m_queries.find(name.toLower());
    if (it == m_queries.end())
        throw std::invalid_argument("unknown query: " + name.toStdString());
    ++m_requests[name.toLower()];
    return *it->second;
}

int QuerySet::requests(const QString &name) const
{
    auto it = m_requests.find(name.toLower());
    return it == m_requests.end() ? 0 : it->second;
}

void QuerySet::closeAll()
{
    for (auto &q : m_queries)
        q.second->close();
}

db::Query &QuerySet::AbrirConsulta(db::Query &q, const QDate &dataInicial, const QDate &dataFinal)
{
    if (m_control)
        m_control->throwIfCancelled();
    return m_state.params().AbrirConsulta(q, dataInicial, dataFinal);
}

QString prepareRun(QuerySet &queries, LayoutSet &layouts)
{
    const FormState &s = queries.state();
    applyHeaderTexts(layouts, s.lists.EmpresasCabecalho, s.lists.LinhaProdutoCabecalho,
                     s.lists.TabelaPrecoCabecalho);
    applyPriceColumn(layouts, s.CkBExibiTabelaPreco);
    const QString layout = openVariantQueries(queries);
    if (layout.isEmpty())
        throw std::runtime_error(NoDataText.toStdString());
    return layout;
}

} // namespace ardel::sales_result
