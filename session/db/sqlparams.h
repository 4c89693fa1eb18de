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

} // namespace ardel::db
