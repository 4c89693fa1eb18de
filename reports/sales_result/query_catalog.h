#pragma once

#include <QString>
#include <QStringList>

namespace ardel::db {
class Query;
}

namespace ardel::sales_result {

// The statements of the sales result report, kept one per file under
// queries/ and compiled into the library. Names are the query components'
// names ("Q_Relatorio", "Q_Devolucoes", ...), compared without regard to case.
QStringList queryNames();

// Statement text of a query; throws std::invalid_argument for an unknown name.
QString querySql(const QString &name);

// Gives q the named statement (closing it if open).
void loadQuery(ardel::db::Query &q, const QString &name);

} // namespace ardel::sales_result
