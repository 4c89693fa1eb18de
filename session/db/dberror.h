#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace ardel::db {

// Every failure of the database layer. what() is the server's message text
// (or libpq's, for a failed login or a lost connection); sqlState() is empty
// when the failure did not come from the server or the link to it. The layer
// never puts a password or a bound value into it; the server's own text does
// quote the input of a failed conversion (22P02), bound or not.
//
// Raised as one of the kinds below when its SQLSTATE names one, else as a
// plain DbError; catch (const DbError &) catches them all. Raise through
// throwDbError() so that the kind always matches the state.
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

// Class 08: the connection is not usable.
//  - lost: the server went away or ended the session (pg_terminate_backend,
//    restart), before a statement, during one or while its rows were being
//    read: always 08006, whatever code the server sent on its way out
//    (57P01, say), and the text is the last one libpq or the server gave;
//  - a failed login: 08001 with libpq's text (libpq hands out no SQLSTATE
//    for a refused connection, so an unknown database, a wrong password and
//    an unreachable server all read 08001; the text tells them apart);
//  - a handle received from the host that is closed or busy: 08003.
// A lost connection stays lost: every later statement on it raises this
// again until it is closed; the next query then logs in anew (an adopted
// handle belongs to the host, which has to replace it).
class ConnectionLost : public DbError
{
public:
    using DbError::DbError;
};

// Class 23: unique, foreign key, not null, check or exclusion constraint.
class IntegrityViolation : public DbError
{
public:
    using DbError::DbError;
};

// Class 22: a value that does not fit: division by zero, text that is not
// valid for its type, a number out of range, a string too long.
class DataException : public DbError
{
public:
    using DbError::DbError;
};

// 42501 only: the role lacks a privilege on the object. The rest of class 42
// (syntax, unknown table or column) is a mistake in the statement, not
// something to handle at run time, and stays a plain DbError.
class InsufficientPrivilege : public DbError
{
public:
    using DbError::DbError;
};

// The error of the kind that sqlState names, ready for std::rethrow_exception
// (an empty or unlisted state gives a plain DbError).
std::exception_ptr makeDbError(const QString &message, const QString &sqlState = {},
                               const QString &statement = {});
[[noreturn]] void throwDbError(const QString &message, const QString &sqlState = {},
                               const QString &statement = {});

} // namespace ardel::db
