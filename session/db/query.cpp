/*
 * Runs statements through libpq and presents their rows as a dataset with a current position.
 * open() closes what was open, parses and binds the named parameters, then either copies the whole
 * result into rows or starts a cursor that holds only part of it; execSql() keeps no rows.
 * Navigation moves pos, a position among the visible rows, which currentRow() turns into an index
 * in rows. An open query stays registered with its connection until close() detaches it.
 */
#include "session/db/db_p.h"
#include "session/db/result_p.h"
#include "session/db/sqlparams.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace ardel::db {

// ---------------------------------------------------------------- QueryPrivate

void QueryPrivate::parse()
{
    // Runs once until setSql(), addSql() or clearSql() resets parsed, so Param references stay
    // valid between repeated calls.
    if (parsed)
        return;
    const ParsedStatement p = parseNamedParams(sql.join(u'\n'));
    pgText = p.text;
    std::vector<std::unique_ptr<Param>> next;
    for (const QString &n : p.names) {
        std::unique_ptr<Param> np(new Param(n));
        for (auto &old : params) {
            // Values move over to the parameter of the same name, ignoring case: a value set for
            // :Id survives a change of the SQL to :id.
            if (old && old->name().compare(n, Qt::CaseInsensitive) == 0) {
                np->m_kind = old->m_kind;
                np->m_text = old->m_text;
            }
        }
        next.push_back(std::move(np));
    }
    // The old Param objects die here; references and pointers taken from param() or findParam()
    // before the SQL changed dangle.
    params = std::move(next);
    parsed = true;
}

Connection &QueryPrivate::connection()
{
    if (fixed)
        return *fixed;
    return connectionByName(dbName);
}

void QueryPrivate::detach()
{
    if (!openOn)
        return;
    auto &v = openOn->d->openQueries;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    openOn = nullptr;
}

// pos counts visible rows, while the result is an index in rows. When filtered, visible maps one
// to the other; otherwise base, the number of rows already dropped, is subtracted: with base 1000,
// pos 1004 is row 4. -1 means no current row.
int QueryPrivate::currentRow() const
{
    if (visibleCount() == 0)
        return -1;
    return filtered ? visible[size_t(pos)] : pos - base;
}

// Demands an open query, not a current row: an empty dataset passes, and cell() deals with that
// itself.
void QueryPrivate::requireRow() const
{
    if (!active)
        throwDbError(QStringLiteral("A consulta não está aberta"), {}, sql.join(u'\n'));
}

// A cached edit hides the stored value, and an edit without a value reads as null. row is an index
// in rows, not a visible position, so edits keep their cell when the filter changes.
const char *QueryPrivate::cellAt(int row, int col, int *len) const
{
    if (!edits.empty()) {
        auto it = edits.find({row, col});
        if (it != edits.end()) {
            if (!it->second) {
                if (len)
                    *len = 0;
                return nullptr;
            }
            if (len)
                *len = int(it->second->size());
            return it->second->constData();
        }
    }
    if (rows.isNull(row, col)) {
        if (len)
            *len = 0;
        return nullptr;
    }
    if (len)
        *len = rows.length(row, col);
    return rows.value(row, col);
}

const char *QueryPrivate::cell(int col, int *len) const
{
    requireRow();
    const int row = currentRow();
    if (row < 0) {
        if (len)
            *len = 0;
        return nullptr;
    }
    return cellAt(row, col, len);
}

// Rebuilds visible from the start and returns to the first row. Cells are read through cellAt(),
// so cached edits decide whether a row passes.
void QueryPrivate::applyFilter()
{
    visible.clear();
    if (filtered && active) {
        Filter f(filterText, *this);
        visible.reserve(size_t(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            if (f.matches(r))
                visible.push_back(r);
        }
    }
    pos = 0;
    bof = true;
    eof = visibleCount() == 0;
}

// ---------------------------------------------------------------- Query

Query::Query(const QString &databaseName) : d(std::make_unique<QueryPrivate>(this))
{
    d->dbName = databaseName;
}

Query::Query(Connection &connection) : d(std::make_unique<QueryPrivate>(this))
{
    d->fixed = &connection;
    d->dbName = connection.databaseName();
}

// Closing takes this object off the connection's openQueries, which would otherwise keep a pointer
// to freed memory.
Query::~Query() { close(); }

QString Query::databaseName() const { return d->dbName; }
void Query::setDatabaseName(const QString &name)
{
    close();
    d->fixed = nullptr;
    d->dbName = name;
}

void Query::setConnection(Connection &connection)
{
    close();
    d->fixed = &connection;
    d->dbName = connection.databaseName();
}

void Query::setLocalSettings(std::vector<std::pair<QString, QString>> settings)
{
    close();
    d->localSettings = std::move(settings);
}

QStringList Query::sql() const { return d->sql; }
void Query::setSql(const QString &text)
{
    close();
    d->sql = text.split(u'\n');
    d->parsed = false;
}
void Query::addSql(const QString &line)
{
    close();
    d->sql << line;
    d->parsed = false;
}
void Query::clearSql()
{
    close();
    d->sql.clear();
    d->parsed = false;
}
QString Query::sqlText() const { return d->sql.join(u'\n'); }

int Query::paramCount() const
{
    d->parse();
    return int(d->params.size());
}

Param &Query::param(int i)
{
    d->parse();
    if (i < 0 || i >= int(d->params.size()))
        throwDbError(QStringLiteral("Parâmetro %1 fora do intervalo").arg(i), {}, sqlText());
    return *d->params[size_t(i)];
}

Param *Query::findParam(const QString &name)
{
    d->parse();
    QString n = name.startsWith(u':') ? name.mid(1) : name;
    for (auto &p : d->params) {
        if (p->name().compare(n, Qt::CaseInsensitive) == 0)
            return p.get();
    }
    return nullptr;
}

Param &Query::paramByName(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    throwDbError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name), {}, sqlText());
}

// Leaves the parameters unbound, not null: open() and execSql() refuse to run until each is set
// again.
void Query::clearParams()
{
    d->parse();
    for (auto &p : d->params)
        p->clear();
}

// ---------------------------------------------------------------- statements

Failure failureOf(PGconn *c, const PGresult *res)
{
    // res is null when a command could not even be sent; the text then comes from the connection.
    // Errors raised by libpq itself may carry no fields, hence the fallback to the whole message
    // and an empty SQLSTATE.
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char *text = primary ? primary : (res ? PQresultErrorMessage(res) : PQerrorMessage(c));
    QString msg = QString::fromUtf8(text).trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("Falha na execução do comando");
    return {msg, QString::fromLatin1(state ? state : "")};
}

// A lost link is reported as 08006 whatever state the result carried. The failure holds copies of
// the texts, so results may be freed before this call.
void raiseFailure(PGconn *c, const Failure &f, const QString &statement)
{
    if (PQstatus(c) == CONNECTION_BAD)
        throwDbError(f.message, QStringLiteral("08006"), statement);
    throwDbError(f.message, f.sqlState, statement);
}

namespace {

// values points into the Param texts, so the parameters must not change until libpq has taken
// them.
struct Prepared
{
    std::vector<unsigned> types;
    std::vector<const char *> values;
};

Prepared bindValues(QueryPrivate &d, const QString &statement)
{
    Prepared p;
    for (auto &param : d.params) {
        if (!param->isBound())
            throwDbError(QStringLiteral("O parâmetro '%1' não tem valor").arg(param->name()), {}, statement);
        p.types.push_back(param->typeOid());
        p.values.push_back(param->isNull() ? nullptr : param->text().constData());
    }
    return p;
}

void drain(PGconn *c)
{
    while (PGresult *r = PQgetResult(c))
        PQclear(r);
}

// Ends the statement's own transaction; false with the failure when COMMIT failed.
bool endOwnTransaction(PGconn *c, bool commit, Failure *failure)
{
    ResultGuard g{PQexec(c, commit ? "COMMIT" : "ROLLBACK")};
    if (PQresultStatus(g.r) == PGRES_COMMAND_OK)
        return true;
    if (failure)
        *failure = failureOf(c, g.r);
    return false;
}

} // namespace

// True means a transaction was begun here and the caller must end it with endOwnTransaction() once
// the results are read. Without settings, or inside a transaction already open, nothing is sent.
bool QueryPrivate::beginOwnTransaction(PGconn *c, const QString &statement)
{
    if (localSettings.empty() || PQtransactionStatus(c) != PQTRANS_IDLE)
        return false;
    {
        ResultGuard g{PQexec(c, "BEGIN READ ONLY")};
        if (PQresultStatus(g.r) != PGRES_COMMAND_OK)
            raiseFailure(c, failureOf(c, g.r), statement);
    }
    for (const auto &[name, value] : localSettings) {
        const QByteArray n = name.toUtf8(), v = value.toUtf8();
        // The third argument of set_config, true, limits the setting to this transaction, so it
        // lapses at COMMIT or ROLLBACK.
        const char *values[] = {n.constData(), v.constData()};
        // Bound, so a value never becomes statement text.
        ResultGuard g{PQexecParams(c, "SELECT set_config($1, $2, true)", 2, nullptr, values, nullptr, nullptr, 0)};
        if (PQresultStatus(g.r) != PGRES_TUPLES_OK) {
            // Copied first, so that the rollback cannot replace the error to report.
            const Failure f = failureOf(c, g.r);
            endOwnTransaction(c, false, nullptr);
            raiseFailure(c, f, statement);
        }
    }
    return true;
}

void Query::open()
{
    close();
    d->parse();
    const QString statement = sqlText();
    Connection &conn = d->connection();
    PGconn *c = conn.handle();
    // Done before a transaction or cursor starts, so a parameter without a value raises with
    // nothing to undo.
    Prepared b = bindValues(*d, statement);
    if (d->forwardOnly) {
        d->openCursor(c, b.types, b.values, statement);
        d->active = true;
        d->openOn = &conn;
        conn.d->openQueries.push_back(d.get());
        d->pos = 0;
        d->bof = true;
        d->eof = d->visibleCount() == 0;
        d->readAhead();
        return;
    }
    const QByteArray text = d->pgText.toUtf8();
    const bool own = d->beginOwnTransaction(c, statement);
    if (!PQsendQueryParams(c, text.constData(), int(b.values.size()), b.types.data(), b.values.data(), nullptr,
                           nullptr, 0)) {
        const Failure f = failureOf(c, nullptr);
        if (own)
            endOwnTransaction(c, false, nullptr);
        raiseFailure(c, f, statement);
    }
    // Row by row, so the whole result never sits in libpq and in the dataset
    // at the same time.
    PQsetSingleRowMode(c);
    d->columns.clear();
    d->edits.clear();
    bool haveColumns = false;
    std::optional<Failure> failure;
    // The loop runs on after a failure, because leaving early would strand results on the
    // connection and block its next command.
    while (PGresult *r = PQgetResult(c)) {
        ResultGuard g{r};
        const auto st = PQresultStatus(r);
        if (failure)
            continue;
        // In single-row mode each row comes as its own result, followed by an empty
        // PGRES_TUPLES_OK: three rows arrive as four results. An empty result set still brings
        // that last one, and with it the columns.
        if (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK) {
            if (!haveColumns) {
                const int n = PQnfields(r);
                d->columns.resize(size_t(n));
                for (int i = 0; i < n; ++i) {
                    d->columns[size_t(i)].name = QString::fromUtf8(PQfname(r, i));
                    d->columns[size_t(i)].oid = PQftype(r, i);
                    d->columns[size_t(i)].type = fieldTypeOf(PQftype(r, i));
                }
                d->rows.reset(n);
                haveColumns = true;
            }
            // An exception escaping here would skip the remaining results and the end of the
            // transaction, so it is turned into a failure and raised below.
            try {
                const int nr = PQntuples(r);
                for (int row = 0; row < nr; ++row)
                    d->rows.append(r, row);
                conn.d->rowsRead.fetch_add(nr, std::memory_order_relaxed);
            } catch (const DbError &e) {
                failure = Failure{e.message(), e.sqlState()};
            } catch (const std::bad_alloc &) {
                failure = Failure{QStringLiteral("Memória insuficiente para o resultado"), QString()};
            }
        } else if (st == PGRES_COMMAND_OK) {
            if (!haveColumns)
                d->rows.reset(0);
            haveColumns = true;
        } else {
            // The first failure is the one to report; a lost link is only
            // known once libpq has given up (see raiseFailure()).
            failure = failureOf(c, r);
        }
    }
    if (own) {
        Failure f;
        // A failed COMMIT counts as the failure only when nothing went wrong before it.
        if (!endOwnTransaction(c, !failure, &f) && !failure)
            failure = f;
    }
    if (failure) {
        d->columns.clear();
        d->rows.reset(0);
        raiseFailure(c, *failure, statement);
    }
    // Remembered with the rows, because the server wrote their dates in this style; a later change
    // in the session does not alter them.
    const char *ds = PQparameterStatus(c, "DateStyle");
    d->dateStyle = QString::fromLatin1(ds ? ds : "ISO, MDY");
    d->active = true;
    d->rowsAffected = d->rows.size();
    d->openOn = &conn;
    conn.d->openQueries.push_back(d.get());
    try {
        d->applyFilter();
    } catch (...) {
        // A bad filter expression throws after the query was registered and marked active; closing
        // undoes both before the error goes on.
        close();
        throw;
    }
}

// This path never calls beginOwnTransaction(), so local settings have no effect on it.
void Query::execSql()
{
    close();
    d->parse();
    const QString statement = sqlText();
    PGconn *c = d->connection().handle();
    Prepared b = bindValues(*d, statement);
    const QByteArray text = d->pgText.toUtf8();
    ResultGuard g{PQexecParams(c, text.constData(), int(b.values.size()), b.types.data(), b.values.data(), nullptr,
                               nullptr, 0)};
    const auto st = PQresultStatus(g.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        raiseFailure(c, failureOf(c, g.r), statement);
    // PQcmdTuples() gives the count as text, 3 for UPDATE 3, and an empty string for commands that
    // have none, which becomes 0.
    const char *n = PQcmdTuples(g.r);
    d->rowsAffected = (n && *n) ? std::atoi(n) : 0;
    drain(c);
}

// SQL, parameters, filter and rowsAffected outlive closing, so the query can be opened again. The
// cursor is closed before detach() forgets the connection.
void Query::close()
{
    d->closeCursor();
    d->base = 0;
    d->detach();
    d->active = false;
    d->columns.clear();
    d->rows.reset(0);
    d->edits.clear();
    d->visible.clear();
    d->pos = 0;
    d->bof = d->eof = true;
}

bool Query::isActive() const { return d->active; }
int Query::rowsAffected() const { return d->rowsAffected; }

int Query::fieldCount() const { return int(d->columns.size()); }

Field Query::field(int i) const
{
    if (i < 0 || i >= int(d->columns.size()))
        throwDbError(QStringLiteral("Campo %1 fora do intervalo").arg(i), {}, sqlText());
    return Field(d.get(), i);
}

bool Query::hasField(const QString &name) const
{
    for (const Column &c : d->columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Field Query::fieldByName(const QString &name) const
{
    for (size_t i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return Field(d.get(), int(i));
    throwDbError(QStringLiteral("Campo '%1' não encontrado").arg(name), {}, sqlText());
}

QStringList Query::fieldNames() const
{
    QStringList out;
    for (const Column &c : d->columns)
        out << c.name;
    return out;
}

void Query::first()
{
    d->requireRow();
    // The rows behind were dropped: read them again.
    if (d->forwardOnly && d->base > 0) {
        // The statement runs anew, so its rows may differ from the first pass, and cached edits
        // are lost.
        open();
        return;
    }
    d->pos = 0;
    d->bof = true;
    d->eof = d->visibleCount() == 0;
}

// eof turns true only on a step past the last row: with three rows, the third call sets it and
// leaves pos at 2. A loop that runs until eof therefore visits the last row too.
void Query::next()
{
    d->requireRow();
    if (d->pos + 1 < d->visibleCount()) {
        ++d->pos;
        d->eof = false;
        d->readAhead();
    } else {
        d->eof = true;
    }
    d->bof = false;
}

void Query::prior()
{
    d->requireRow();
    // base is the oldest position still held. With pos and base both 1000, the target 999 is gone;
    // the message numbers rows from 1 and so shows 1000.
    if (d->forwardOnly && d->pos > 0 && d->pos - 1 < d->base)
        throwDbError(QStringLiteral("Conjunto de dados somente para frente: a linha %1 já foi descartada").arg(d->pos),
                     {}, sqlText());
    if (d->pos > 0) {
        --d->pos;
        d->bof = false;
    } else {
        d->bof = true;
    }
    d->eof = false;
}

void Query::last()
{
    d->requireRow();
    // Seeking past the end reads the remaining blocks, so that the count below is final.
    if (d->forwardOnly)
        d->seek(std::numeric_limits<int>::max());
    const int n = d->visibleCount();
    d->pos = n > 0 ? n - 1 : 0;
    d->eof = true;
    d->bof = n == 0;
}

bool Query::eof() const { return !d->active || d->eof; }
bool Query::bof() const { return !d->active || d->bof; }
int Query::recordCount() const { return d->active ? d->visibleCount() : 0; }
bool Query::isEmpty() const { return recordCount() == 0; }
int Query::recNo() const { return recordCount() == 0 ? 0 : d->pos + 1; }

void Query::setRecNo(int n)
{
    d->requireRow();
    if (d->forwardOnly) {
        if (n <= 1 && d->base > 0) {
            first();
            return;
        }
        if (n - 1 < d->base)
            throwDbError(QStringLiteral("Conjunto de dados somente para frente: a linha %1 já foi descartada").arg(n),
                         {}, sqlText());
        d->seek(n - 1);
    }
    const int count = d->visibleCount();
    if (count == 0)
        return;
    // A number beyond the end lands on the last row: with 10 visible rows, 25 gives pos 9.
    d->pos = std::clamp(n, 1, count) - 1;
    d->bof = false;
    d->eof = false;
    if (d->forwardOnly)
        d->readAhead();
}

QString Query::filter() const { return d->filterText; }

void Query::setForwardOnly(bool on, int blockSize)
{
    // Tested before close(), so a refusal leaves the open dataset untouched. setFiltered() holds
    // the other half of this rule.
    if (on && d->filtered)
        throwDbError(QStringLiteral("Conjunto de dados somente para frente não aceita filtro"), {}, sqlText());
    close();
    d->forwardOnly = on;
    d->blockSize = std::max(blockSize, 2);
}

bool Query::forwardOnly() const { return d->forwardOnly; }

void Query::setFilter(const QString &expression)
{
    // Only stored unless filtering is on and the query open; a bad expression then surfaces at a
    // later open() or setFiltered(true).
    d->filterText = expression;
    if (d->filtered && d->active)
        d->applyFilter();
}

bool Query::filtered() const { return d->filtered; }

void Query::setFiltered(bool on)
{
    if (on && d->forwardOnly)
        throwDbError(QStringLiteral("Conjunto de dados somente para frente não aceita filtro"), {}, sqlText());
    d->filtered = on;
    if (d->active)
        d->applyFilter();
}

void Query::cancelUpdates()
{
    d->edits.clear();
    // Dropping edits can change which rows pass, so the filter runs again and the position returns
    // to the first row; without a filter it stays.
    if (d->filtered && d->active)
        d->applyFilter();
}

} // namespace ardel::db
