#pragma once

#include <QString>
#include <QStringList>

namespace ardel::db {

// A statement with its named parameters replaced by $1, $2, ... in the order
// of first occurrence. names[i] is the spelling of the first occurrence of
// parameter $(i+1).
struct ParsedStatement
{
    QString text;
    QStringList names;
};

ParsedStatement parseNamedParams(const QString &sql);

// The text of a PostgreSQL array of the given strings, for a parameter cast
// to text[]: every element quoted, so a comma, brace, quote, backslash or the
// word NULL in a user's input stays part of its element.
QString textArrayLiteral(const QStringList &elements);

} // namespace ardel::db
