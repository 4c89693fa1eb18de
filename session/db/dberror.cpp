/*
 * Turns a failure's message, SQLSTATE and statement into the matching exception type.
 * throwDbError() raises what makeDbError() builds, so both follow one mapping.
 */
#include "session/db/dberror.h"

namespace ardel::db {

DbError::DbError(const QString &message, const QString &sqlState, const QString &statement)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState), m_statement(statement)
{
}

std::exception_ptr makeDbError(const QString &message, const QString &sqlState, const QString &statement)
{
    const QStringView cls = QStringView(sqlState).left(2);
    // Only a full five-character state is mapped; an empty one falls through to DbError. Classes
    // go by the first two characters, but the privilege error needs the exact code: 08006 gives
    // ConnectionLost, 42501 InsufficientPrivilege and 42601 a plain DbError.
    if (sqlState.size() == 5) {
        if (cls == u"08")
            return std::make_exception_ptr(ConnectionLost(message, sqlState, statement));
        if (cls == u"23")
            return std::make_exception_ptr(IntegrityViolation(message, sqlState, statement));
        if (cls == u"22")
            return std::make_exception_ptr(DataException(message, sqlState, statement));
        if (sqlState == u"42501")
            return std::make_exception_ptr(InsufficientPrivilege(message, sqlState, statement));
    }
    return std::make_exception_ptr(DbError(message, sqlState, statement));
}

void throwDbError(const QString &message, const QString &sqlState, const QString &statement)
{
    std::rethrow_exception(makeDbError(message, sqlState, statement));
}

} // namespace ardel::db
