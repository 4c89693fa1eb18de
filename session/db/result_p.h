#pragma once

// Internal to the database layer: a libpq result's lifetime, and what a
// failed statement reports.

#include <QString>

#include <libpq-fe.h>

namespace ardel::db {

struct ResultGuard
{
    PGresult *r;
    ~ResultGuard() { PQclear(r); }
};

struct Failure
{
    QString message;
    QString sqlState;
};

// The server's text and code; libpq's text when nothing came back.
Failure failureOf(PGconn *c, const PGresult *res);

// Call once libpq has nothing more to return. A link that is gone is what the
// caller has to deal with, whatever the server said on its way out (57P01)
// or libpq made of it (no code at all).
[[noreturn]] void raiseFailure(PGconn *c, const Failure &f, const QString &statement);

} // namespace ardel::db
