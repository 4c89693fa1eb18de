#pragma once

#include <QString>

#include <stdexcept>

namespace ardel::db {

// Every failure of the database layer. what() is the server's message text
// (or libpq's, for a failed login); sqlState() is empty when the failure did
// not come from the server. Never carries a password or a bound value.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &message, const QString &sqlState = {}, const QString &statement = {});

    QString message() const { return m_message; }
    QString sqlState() const { return m_sqlState; }
    // The statement as the caller wrote it (named parameters, no values).
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_sqlState;
    QString m_statement;
};

} // namespace ardel::db
