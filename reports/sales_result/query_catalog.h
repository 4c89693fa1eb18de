#pragma once

#include <QString>
#include <QStringList>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel::sales_result {

// The statements of the sales result report, kept one per file under
// queries/ and compiled into the library. Names are the query components'
// names ("Q_Relatorio", "Q_Devolucoes", ...), compared without regard to case.
QStringList queryNames();

// Statement text of a query, its shared parts spliced in (see
// expandIncludes); throws std::invalid_argument for an unknown name.
QString querySql(const QString &name);

// Splices the shared parts that a statement file names, so that what several
// statements share (set-up sections, filter blocks, source levels, rounding
// rules) is written once, under queries/include/. Markers, each on a line of
// its own:
//   --#include NAME [key=value ...]   replaced by include/NAME.sql, in which
//                                     every ${key} takes its value
//   --#define key value...           a value (to the end of the line) for
//                                     the lines and includes below it in
//                                     the same text
//   --#import NAME                    the defines of include/NAME.sql (a
//                                     file of defines and comments only),
//                                     for the lines below it
// Every ${key} of a line takes its value, a statement's own lines included;
// a defined value is taken as written, so its own ${key}s take their values
// where it is used. Values given on the marker line win over defined ones;
// an include may hold markers itself and sees the values of the one that
// named it. origin names the text in messages. Throws std::invalid_argument
// naming an unknown include and std::runtime_error naming the include and
// key of a ${key} without a value, an import that holds more than defines,
// or an include that names itself.
QString expandIncludes(const QString &text, const QString &origin);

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
