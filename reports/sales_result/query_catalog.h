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

// The names of the columns a statement returns (lower case, in order),
// read from its text: the select list of its outermost SELECT, each item
// named by its alias or, for a bare column, by the column. Lets layouts be
// checked against a statement without running it. Throws
// std::invalid_argument for an unknown name and std::runtime_error for an
// item it cannot name (a '*').
QStringList queryColumns(const QString &name);

// Gives q the named statement (closing it if open).
void loadQuery(ardel::db::Query &q, const QString &name);

} // namespace ardel::sales_result
