#include "reports/sales_result/query_set.h"

#include "reports/sales_result/query_catalog.h"
#include "session/db/query.h"

#include <stdexcept>

namespace ardel::sales_result {

QuerySet::QuerySet(FormState state, const QString &databaseName) : m_state(std::move(state))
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

db::Query &QuerySet::AbrirConsulta(db::Query &q, const QDate &dataInicial, const QDate &dataFinal)
{
    return m_state.params().AbrirConsulta(q, dataInicial, dataFinal);
}

QString prepareRun(QuerySet &queries, LayoutSet &layouts)
{
    const FormState &s = queries.state();
    applyHeaderTexts(layouts, s.EmpresasCabecalho, s.LinhaProdutoCabecalho, s.TabelaPrecoCabecalho);
    applyPriceColumn(layouts, s.CkBExibiTabelaPreco);
    const QDate from = s.cxDataInicial, to = s.cxDataFinal;
    auto open = [&](const char *name) -> db::Query & {
        return queries.AbrirConsulta(queries.query(QString::fromLatin1(name)), from, to);
    };
    auto noData = [] { return std::runtime_error("Não há dados para a Impressão do Relatório!"); };
    switch (s.rdgTipoRel) {
    case 0: {
        db::Query &devolucoes = queries.query(QStringLiteral("Q_Devolucoes"));
        devolucoes.close();
        devolucoes.setFilter(QString());
        devolucoes.setFiltered(false);
        const bool vendas = !open("Q_Relatorio").isEmpty();
        const bool retornos = !open("Q_Devolucoes").isEmpty();
        if (vendas)
            return QString::fromLatin1(PPR_ResultadoVenda);
        if (retornos)
            return QString::fromLatin1(ppReportDevAnalitico);
        throw noData();
    }
    case 1: {
        const bool vendas = !open("Q_RelatorioSintetico").isEmpty();
        open("Q_ResumoFaturamento");
        if (vendas)
            return QString::fromLatin1(PPR_ResultadoVendaSintetico);
        if (!open("Q_DevolucaoSintetico").isEmpty())
            return QString::fromLatin1(ppReportDevSintetico);
        throw noData();
    }
    case 2:
        if (!open("Q_RelatorioSinteticoCliente").isEmpty())
            return QString::fromLatin1(PPR_ResultadoVendaSinteticoCliente);
        if (!open("Q_DevolucaoSinteticoCliente").isEmpty())
            return QString::fromLatin1(ppReportDevSinteticoCliente);
        throw noData();
    case 3:
        if (!open("Q_RelatorioSomenteResumo").isEmpty())
            return QString::fromLatin1(PPR_ResultadoVendaResumo);
        throw noData();
    default:
        throw std::invalid_argument("unknown variant " + std::to_string(s.rdgTipoRel));
    }
}

} // namespace ardel::sales_result
