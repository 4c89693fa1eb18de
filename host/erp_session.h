#pragma once

#include <QString>

struct pg_conn;

namespace ardelhost {

// What the ERP does on its own session right after logging in, before it
// hands the session to a module: enables the role ARDEL_USER with the role
// password (a deployment setting, ARDEL_ROLE_PASSWORD) as the module does
// (in a transaction of its own, the statement log off where the login may
// turn it off, so the bound password is not logged), sets the national
// date style (dd/mm/yyyy text converts to dates) and makes `company` the
// session's current company. The module's own opening runs the same three
// steps; an adopted handle relies on these.
//
// rolePassword null: the setting is missing; the role step fails with the
// server's refusal like a wrong password would. Returns false with a
// Portuguese message naming the step that failed; the steps after it do not
// run.
bool setUpErpSession(pg_conn *conn, const QString &rolePassword, bool hasRolePassword, const QString &company,
                     QString &error);

// The company number the session is set to: "DEFAULT COMPANY" as the module
// reads it (1 when missing or not a number).
double companyNumber(const QString &company);

// A handshake row that could not be written, in words a user can act on.
QString handshakeFailureMessage(const QString &serverError, const QString &login);

} // namespace ardelhost
