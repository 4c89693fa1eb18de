#include "query_catalog.h"

#include "session/db/query.h"

#include <QFile>

#include <stdexcept>

static void initQueryResources()
{
    // The statements live in a static library's resources.
    Q_INIT_RESOURCE(sales_result_queries);
}

namespace ardel::sales_result {

namespace {

const QStringList &names()
{
    static const QStringList list{
        QStringLiteral("Q_Relatorio"),
        QStringLiteral("Q_Devolucoes"),
        QStringLiteral("Q_RelatorioSintetico"),
        QStringLiteral("Q_DevolucaoSintetico"),
        QStringLiteral("Q_RelatorioSinteticoCliente"),
        QStringLiteral("Q_DevolucaoSinteticoCliente"),
        QStringLiteral("Q_RelatorioSomenteResumo"),
        QStringLiteral("Q_ResumoFaturamento"),
        QStringLiteral("Q_Total"),
        QStringLiteral("Q_Empresa"),
        QStringLiteral("Q_TabelaPreco"),
    };
    return list;
}

} // namespace

QStringList queryNames()
{
    return names();
}

QString querySql(const QString &name)
{
    static const bool loaded = (initQueryResources(), true);
    Q_UNUSED(loaded);
    for (const QString &n : names()) {
        if (n.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QFile f(QStringLiteral(":/sales_result/queries/%1.sql").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("statement resource missing: " + n.toStdString());
        return QString::fromUtf8(f.readAll());
    }
    throw std::invalid_argument("unknown query: " + name.toStdString());
}

void loadQuery(ardel::db::Query &q, const QString &name)
{
    q.close();
    q.setSql(querySql(name));
}

} // namespace ardel::sales_result
