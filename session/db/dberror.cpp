#include "dberror.h"

namespace ardel::db {

DbError::DbError(const QString &message, const QString &sqlState, const QString &statement)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState), m_statement(statement)
{
}

} // namespace ardel::db
