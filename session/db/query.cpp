#include "session/db/db_p.h"
#include "session/db/sqlparams.h"

#include <QLocale>
#include <QTimeZone>

#include <atomic>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>

namespace ardel::db {

namespace {

constexpr unsigned BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
                   Float4Oid = 700, Float8Oid = 701, NumericOid = 1700, DateOid = 1082, TimestampOid = 1114,
                   TimestamptzOid = 1184;

QByteArray doubleText(double v)
{
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

double parseDouble(const char *s, int len)
{
    double v = 0;
    const char *b = s;
    if (len > 0 && *b == '+')
        ++b;
    auto r = std::from_chars(b, s + len, v);
    if (r.ec != std::errc() || r.ptr != s + len) {
        if (len == 0)
            return 0;
        QByteArray t = QByteArray(s, len).trimmed().toLower();
        if (t == "nan")
            return std::nan("");
        if (t == "infinity" || t == "inf")
            return HUGE_VAL;
        if (t == "-infinity" || t == "-inf")
            return -HUGE_VAL;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            throwDbError(QStringLiteral("'%1' não é um valor numérico válido").arg(QString::fromUtf8(s, len)));
        return d;
    }
    return v;
}

// Exact fixed point with four decimals from a decimal text.
qint64 decimalToCurrency(const char *s, int len)
{
    int i = 0;
    bool neg = false;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    if (std::memchr(s, 'e', size_t(len)) || std::memchr(s, 'E', size_t(len)) || i >= len) {
        const double d = parseDouble(s, len);
        return qint64(std::llround(d * 10000.0));
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i, ++wholeDigits) {
        if (wholeDigits >= 14) // beyond what four decimals in 64 bits hold
            throwDbError(QStringLiteral("'%1' excede o valor monetário máximo").arg(QString::fromLatin1(s, len)));
        whole = whole * 10 + (s[i] - '0');
    }
    qint64 frac = 0;
    int digits = 0;
    bool roundUp = false;
    if (i < len && s[i] == '.') {
        ++i;
        for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (digits < 4) {
                frac = frac * 10 + (s[i] - '0');
                ++digits;
            } else if (digits == 4) {
                roundUp = s[i] >= '5';
                ++digits;
            }
        }
    }
    if (i != len) {
        const double d = parseDouble(s, len);
        return qint64(std::llround(d * 10000.0));
    }
    for (int k = std::min(digits, 4); k < 4; ++k)
        frac *= 10;
    qint64 v = whole * 10000 + frac + (roundUp ? 1 : 0);
    return neg ? -v : v;
}

qint64 parseInteger(const char *s, int len)
{
    qint64 v = 0;
    const char *b = s;
    if (len > 0 && *b == '+')
        ++b;
    auto r = std::from_chars(b, s + len, v);
    if (r.ec == std::errc() && r.ptr == s + len)
        return v;
    if (len == 0)
        return 0;
    return qint64(std::llround(parseDouble(s, len)));
}

// Numeric text without trailing fractional zeros ("12.50" -> "12.5").
QString trimDecimal(const char *s, int len)
{
    QByteArray t(s, len);
    if (t.contains('.') && !t.contains('e') && !t.contains('E')) {
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
        if (t == "-0")
            t = "0";
    }
    return QString::fromLatin1(t);
}

QString shortDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

// ---------------------------------------------------------------- types

FieldType fieldTypeOf(unsigned oid)
{
    switch (oid) {
    case BoolOid:
        return FieldType::Boolean;
    case ByteaOid:
        return FieldType::Blob;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return FieldType::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return FieldType::Float;
    case DateOid:
        return FieldType::Date;
    case TimestampOid:
    case TimestamptzOid:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
}

bool isNumericOid(unsigned oid) { return oid == NumericOid; }

namespace {

// Splits "a<sep>b<sep>c" of digits; returns false when it does not fit.
bool threeNumbers(QByteArrayView s, char sep, int &a, int &b, int &c)
{
    const auto parts = QByteArray(s.data(), s.size()).split(sep);
    if (parts.size() != 3)
        return false;
    bool ok1, ok2, ok3;
    a = parts[0].toInt(&ok1);
    b = parts[1].toInt(&ok2);
    c = parts[2].toInt(&ok3);
    return ok1 && ok2 && ok3;
}

QDate datePart(QByteArrayView s, const QString &style)
{
    int a, b, c;
    const bool dmy = style.contains(QStringLiteral("DMY"));
    if (s.size() >= 10 && s[4] == '-') { // ISO
        if (threeNumbers(s.first(10), '-', a, b, c))
            return QDate(a, b, c);
    }
    for (char sep : {'/', '.', '-'}) {
        if (s.size() >= 10 && s[2] == sep && threeNumbers(s.first(10), sep, a, b, c)) {
            // German is always day first; SQL and Postgres follow the order.
            if (sep == '.' || dmy)
                return QDate(c, b, a);
            return QDate(c, a, b);
        }
    }
    return {};
}

} // namespace

QDate parseServerDate(const char *s, const QString &dateStyle)
{
    return datePart(QByteArrayView(s, qstrlen(s)), dateStyle);
}

QDateTime parseServerDateTime(const char *s, const QString &dateStyle)
{
    QByteArrayView v(s, qstrlen(s));
    if (v.size() >= 3 && std::isalpha(static_cast<unsigned char>(v[0])) && v.size() > 20) {
        // Postgres style: "Mon Dec 14 10:11:12 2026 TZ"
        const auto parts = QByteArray(v.data(), v.size()).split(' ');
        if (parts.size() >= 5) {
            static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            int m = 0;
            for (int i = 0; i < 12; ++i)
                if (parts[1] == months[i])
                    m = i + 1;
            int day = parts[2].toInt();
            if (dateStyle.contains(QStringLiteral("DMY"))) {
                // "Mon 14 Dec ..."
                for (int i = 0; i < 12; ++i)
                    if (parts[2] == months[i])
                        m = i + 1;
                day = parts[1].toInt();
            }
            const QTime t = QTime::fromString(QString::fromLatin1(parts[3]), QStringLiteral("HH:mm:ss"));
            return QDateTime(QDate(parts[4].toInt(), m, day), t);
        }
        return {};
    }
    const QDate d = datePart(v, dateStyle);
    if (!d.isValid())
        return {};
    if (v.size() <= 11)
        return QDateTime(d, QTime(0, 0));
    QByteArrayView rest = v.sliced(11);
    // hh:mm:ss[.ffffff][+hh[:mm]] or " TZ"
    int h = 0, mi = 0, se = 0, ms = 0;
    auto num = [&](int at, int n) {
        int r = 0;
        for (int i = at; i < at + n && i < rest.size(); ++i)
            r = r * 10 + (rest[i] - '0');
        return r;
    };
    if (rest.size() < 8)
        return QDateTime(d, QTime(0, 0));
    h = num(0, 2);
    mi = num(3, 2);
    se = num(6, 2);
    int i = 8;
    if (i < rest.size() && rest[i] == '.') {
        int digits = 0;
        ++i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
            if (digits < 3) {
                ms = ms * 10 + (rest[i] - '0');
                ++digits;
            }
            ++i;
        }
        while (digits++ < 3)
            ms *= 10;
    }
    QDateTime dt(d, QTime(h, mi, se, ms));
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
        const int sign = rest[i] == '-' ? -1 : 1;
        int oh = num(i + 1, 2), om = 0;
        if (i + 3 < rest.size() && rest[i + 3] == ':')
            om = num(i + 4, 2);
        dt = QDateTime(d, QTime(h, mi, se, ms), QTimeZone(sign * (oh * 3600 + om * 60)))
                 .toLocalTime();
    }
    return dt;
}

// ---------------------------------------------------------------- Param

void Param::setString(const QString &v)
{
    m_kind = Kind::String;
    m_text = v.toUtf8();
}
void Param::setNull()
{
    m_kind = Kind::Null;
    m_text.clear();
}
void Param::setInteger(qint64 v)
{
    m_kind = Kind::Integer;
    m_text = QByteArray::number(v);
}
void Param::setFloat(double v)
{
    m_kind = Kind::Float;
    m_text = doubleText(v);
}
void Param::setDecimal(const QString &v)
{
    m_kind = Kind::Decimal;
    m_text = v.trimmed().toLatin1();
}
void Param::setDate(const QDate &v)
{
    if (!v.isValid())
        return setNull();
    m_kind = Kind::Date;
    m_text = v.toString(Qt::ISODate).toLatin1();
}
void Param::setDateTime(const QDateTime &v)
{
    if (!v.isValid())
        return setNull();
    m_kind = Kind::DateTime;
    m_text = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
}
void Param::setBoolean(bool v)
{
    m_kind = Kind::Boolean;
    m_text = v ? "true" : "false";
}

unsigned Param::typeOid() const
{
    switch (m_kind) {
    case Kind::Integer: {
        bool ok = false;
        const qint64 v = m_text.toLongLong(&ok);
        return (v >= INT32_MIN && v <= INT32_MAX) ? Int4Oid : Int8Oid;
    }
    case Kind::Float:
    case Kind::Decimal:
        return NumericOid;
    case Kind::Date:
        return DateOid;
    case Kind::DateTime:
        return TimestampOid;
    case Kind::Boolean:
        return BoolOid;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- QueryPrivate

void QueryPrivate::parse()
{
    if (parsed)
        return;
    const ParsedStatement p = parseNamedParams(sql.join(u'\n'));
    pgText = p.text;
    std::vector<std::unique_ptr<Param>> next;
    for (const QString &n : p.names) {
        std::unique_ptr<Param> np(new Param(n));
        for (auto &old : params) {
            if (old && old->name().compare(n, Qt::CaseInsensitive) == 0) {
                np->m_kind = old->m_kind;
                np->m_text = old->m_text;
            }
        }
        next.push_back(std::move(np));
    }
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

int QueryPrivate::currentRow() const
{
    if (visibleCount() == 0)
        return -1;
    return filtered ? visible[size_t(pos)] : pos - base;
}

void QueryPrivate::requireRow() const
{
    if (!active)
        throwDbError(QStringLiteral("A consulta não está aberta"), {}, sql.join(u'\n'));
}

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

Query::~Query() { close(); }

QString Query::databaseName() const { return d->dbName; }
void Query::setDatabaseName(const QString &name)
{
    close();
    d->fixed = nullptr;
    d->dbName = name;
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

void Query::clearParams()
{
    d->parse();
    for (auto &p : d->params)
        p->clear();
}

namespace {

struct ResultGuard
{
    PGresult *r;
    ~ResultGuard() { PQclear(r); }
};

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

struct Failure
{
    QString message;
    QString sqlState;
};

// The server's text and code; libpq's text when nothing came back.
Failure failureOf(PGconn *c, const PGresult *res)
{
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char *text = primary ? primary : (res ? PQresultErrorMessage(res) : PQerrorMessage(c));
    QString msg = QString::fromUtf8(text).trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("Falha na execução do comando");
    return {msg, QString::fromLatin1(state ? state : "")};
}

// Call once libpq has nothing more to return. A link that is gone is what the
// caller has to deal with, whatever the server said on its way out (57P01)
// or libpq made of it (no code at all).
[[noreturn]] void raiseFailure(PGconn *c, const Failure &f, const QString &statement)
{
    if (PQstatus(c) == CONNECTION_BAD)
        throwDbError(f.message, QStringLiteral("08006"), statement);
    throwDbError(f.message, f.sqlState, statement);
}

} // namespace

void Query::open()
{
    close();
    d->parse();
    const QString statement = sqlText();
    Connection &conn = d->connection();
    PGconn *c = conn.handle();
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
    if (!PQsendQueryParams(c, text.constData(), int(b.values.size()), b.types.data(), b.values.data(), nullptr,
                           nullptr, 0)) {
        raiseFailure(c, failureOf(c, nullptr), statement);
    }
    // Row by row, so the whole result never sits in libpq and in the dataset
    // at the same time.
    PQsetSingleRowMode(c);
    d->columns.clear();
    d->edits.clear();
    bool haveColumns = false;
    std::optional<Failure> failure;
    while (PGresult *r = PQgetResult(c)) {
        ResultGuard g{r};
        const auto st = PQresultStatus(r);
        if (failure)
            continue;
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
            try {
                for (int row = 0, nr = PQntuples(r); row < nr; ++row)
                    d->rows.append(r, row);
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
    if (failure) {
        d->columns.clear();
        d->rows.reset(0);
        raiseFailure(c, *failure, statement);
    }
    const char *ds = PQparameterStatus(c, "DateStyle");
    d->dateStyle = QString::fromLatin1(ds ? ds : "ISO, MDY");
    d->active = true;
    d->rowsAffected = d->rows.size();
    d->openOn = &conn;
    conn.d->openQueries.push_back(d.get());
    try {
        d->applyFilter();
    } catch (...) {
        close();
        throw;
    }
}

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
    const char *n = PQcmdTuples(g.r);
    d->rowsAffected = (n && *n) ? std::atoi(n) : 0;
    drain(c);
}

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
        open();
        return;
    }
    d->pos = 0;
    d->bof = true;
    d->eof = d->visibleCount() == 0;
}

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
    d->pos = std::clamp(n, 1, count) - 1;
    d->bof = false;
    d->eof = false;
    if (d->forwardOnly)
        d->readAhead();
}

QString Query::filter() const { return d->filterText; }

void Query::setForwardOnly(bool on, int blockSize)
{
    if (on && d->filtered)
        throwDbError(QStringLiteral("Conjunto de dados somente para frente não aceita filtro"), {}, sqlText());
    close();
    d->forwardOnly = on;
    d->blockSize = std::max(blockSize, 2);
}

bool Query::forwardOnly() const { return d->forwardOnly; }

// ---------------------------------------------------------------- forward-only reading

namespace {
std::atomic<int> g_cursorSerial{0};

// A statement of the cursor's own; false with the failure when it failed.
bool cursorStatement(PGconn *c, const QByteArray &sql, Failure *failure = nullptr)
{
    ResultGuard g{PQexec(c, sql.constData())};
    const auto st = PQresultStatus(g.r);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return true;
    if (failure)
        *failure = failureOf(c, g.r);
    return false;
}
} // namespace

void QueryPrivate::openCursor(PGconn *c, const std::vector<unsigned> &types, const std::vector<const char *> &values,
                              const QString &statement)
{
    columns.clear();
    edits.clear();
    rows.reset(0);
    base = 0;
    exhausted = false;
    Failure f;
    ownTransaction = PQtransactionStatus(c) == PQTRANS_IDLE;
    if (ownTransaction && !cursorStatement(c, "BEGIN", &f)) {
        ownTransaction = false;
        raiseFailure(c, f, statement);
    }
    // Planned for the whole result, as open() would read it, not for its
    // first rows (the planner's default for cursors).
    if (!cursorStatement(c, "SET LOCAL cursor_tuple_fraction = 1", &f)) {
        if (ownTransaction)
            cursorStatement(c, "ROLLBACK");
        ownTransaction = false;
        raiseFailure(c, f, statement);
    }
    cursorName = "ardel_cursor_" + QByteArray::number(++g_cursorSerial);
    const QByteArray text = "DECLARE " + cursorName + " NO SCROLL CURSOR FOR " + pgText.toUtf8();
    ResultGuard g{PQexecParams(c, text.constData(), int(values.size()), types.data(), values.data(), nullptr,
                               nullptr, 0)};
    if (PQresultStatus(g.r) != PGRES_COMMAND_OK) {
        f = failureOf(c, g.r);
        if (ownTransaction)
            cursorStatement(c, "ROLLBACK");
        ownTransaction = false;
        raiseFailure(c, f, statement);
    }
    cursorConn = c;
    rowsAffected = 0;
    const char *ds = PQparameterStatus(c, "DateStyle");
    dateStyle = QString::fromLatin1(ds ? ds : "ISO, MDY");
    try {
        fetchBlock(0);
    } catch (...) {
        closeCursor();
        columns.clear();
        rows.reset(0);
        throw;
    }
}

void QueryPrivate::fetchBlock(int keepFrom)
{
    if (!cursorConn || exhausted)
        return;
    PGconn *c = cursorConn;
    const QByteArray sqlText = "FETCH FORWARD " + QByteArray::number(blockSize) + " FROM " + cursorName;
    ResultGuard g{PQexec(c, sqlText.constData())};
    if (PQresultStatus(g.r) != PGRES_TUPLES_OK) {
        const Failure f = failureOf(c, g.r);
        exhausted = true;
        raiseFailure(c, f, sql.join(u'\n'));
    }
    const int n = PQntuples(g.r);
    if (columns.empty()) {
        const int nf = PQnfields(g.r);
        columns.resize(size_t(nf));
        for (int i = 0; i < nf; ++i) {
            columns[size_t(i)].name = QString::fromUtf8(PQfname(g.r, i));
            columns[size_t(i)].oid = PQftype(g.r, i);
            columns[size_t(i)].type = fieldTypeOf(PQftype(g.r, i));
        }
        rows.reset(nf);
    }
    RowStore next;
    next.reset(int(columns.size()));
    keepFrom = std::clamp(keepFrom, base, base + rows.size());
    for (int r = keepFrom - base; r < rows.size(); ++r)
        next.appendCopy(rows, r);
    for (int r = 0; r < n; ++r)
        next.append(g.r, r);
    rows = std::move(next);
    base = keepFrom;
    // Edits are keyed by the held rows' places, which just moved.
    edits.clear();
    rowsAffected += n;
    if (n < blockSize) {
        exhausted = true;
        // Every row is read: the transaction need not stay open.
        closeCursor();
    }
}

void QueryPrivate::closeCursor()
{
    PGconn *c = cursorConn;
    cursorConn = nullptr;
    exhausted = true;
    if (!c || PQstatus(c) != CONNECTION_OK)
        return;
    if (PQtransactionStatus(c) == PQTRANS_INERROR) {
        if (ownTransaction)
            cursorStatement(c, "ROLLBACK");
    } else {
        cursorStatement(c, "CLOSE " + cursorName);
        if (ownTransaction)
            cursorStatement(c, "COMMIT");
    }
    ownTransaction = false;
}

void QueryPrivate::seek(int index)
{
    while (!exhausted && index > base + rows.size() - 1)
        fetchBlock(std::max(base, base + rows.size() - 1));
}

void QueryPrivate::readAhead()
{
    while (!exhausted && pos >= base + rows.size() - 1)
        fetchBlock(std::max(base, pos - 1));
}

void Query::setFilter(const QString &expression)
{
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
    if (d->filtered && d->active)
        d->applyFilter();
}

// ---------------------------------------------------------------- Field

namespace {
const Column &columnOf(const QueryPrivate *d, int col)
{
    // A handle kept across close() must not read freed metadata.
    if (col < 0 || size_t(col) >= d->columns.size())
        throwDbError(QStringLiteral("A consulta não está aberta"));
    return d->columns[size_t(col)];
}
} // namespace

QString Field::name() const { return columnOf(d, m_col).name; }
FieldType Field::type() const { return columnOf(d, m_col).type; }
bool Field::isNumeric() const { return isNumericOid(columnOf(d, m_col).oid); }

bool Field::isNull() const { return d->cell(m_col) == nullptr; }

double Field::asFloat() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return 0;
    switch (type()) {
    case FieldType::Boolean:
        return *s == 't' ? 1 : 0;
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Blob:
        throwDbError(QStringLiteral("O campo '%1' não é numérico").arg(name()));
    default:
        return parseDouble(s, len);
    }
}

qint64 Field::asInteger() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return 0;
    if (type() == FieldType::Boolean)
        return *s == 't' ? 1 : 0;
    if (type() == FieldType::Date || type() == FieldType::DateTime || type() == FieldType::Blob)
        throwDbError(QStringLiteral("O campo '%1' não é numérico").arg(name()));
    return parseInteger(s, len);
}

QString Field::asString() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return {};
    switch (type()) {
    case FieldType::Float:
        return trimDecimal(s, len);
    case FieldType::Boolean:
        return *s == 't' ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return asDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        return shortDateTime(asDateTime());
    default:
        return QString::fromUtf8(s, len);
    }
}

QString Field::asDecimal() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return {};
    if (type() == FieldType::Float || type() == FieldType::Integer)
        return QString::fromLatin1(s, len);
    return asString();
}

qint64 Field::asCurrency() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return 0;
    if (type() == FieldType::Boolean)
        return *s == 't' ? 10000 : 0;
    return decimalToCurrency(s, len);
}

QDate Field::asDate() const
{
    const char *s = d->cell(m_col);
    if (!s)
        return {};
    if (type() == FieldType::Date)
        return parseServerDate(s, d->dateStyle);
    if (type() == FieldType::DateTime)
        return parseServerDateTime(s, d->dateStyle).date();
    const QDateTime dt = asDateTime();
    return dt.date();
}

QDateTime Field::asDateTime() const
{
    const char *s = d->cell(m_col);
    if (!s)
        return {};
    if (type() == FieldType::Date) {
        const QDate dd = parseServerDate(s, d->dateStyle);
        return dd.isValid() ? QDateTime(dd, QTime(0, 0)) : QDateTime();
    }
    if (type() == FieldType::DateTime)
        return parseServerDateTime(s, d->dateStyle);
    // Text as written by the module: dd/mm/yyyy [hh:mm[:ss]].
    const QString t = QString::fromUtf8(s).trimmed();
    for (const char *fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
        if (dt.isValid())
            return dt;
    }
    throwDbError(QStringLiteral("'%1' não é uma data válida").arg(t));
}

bool Field::asBoolean() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return false;
    switch (type()) {
    case FieldType::Boolean:
        return *s == 't';
    case FieldType::Integer:
    case FieldType::Float:
        return parseDouble(s, len) != 0;
    default: {
        const QString t = QString::fromUtf8(s, len).trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"t" || t == u"T" || t == u"1")
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"f" || t == u"F" || t == u"0" || t.isEmpty())
            return false;
        throwDbError(QStringLiteral("'%1' não é um valor lógico válido").arg(t));
    }
    }
}

QByteArray Field::asBlob() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return {};
    if (type() != FieldType::Blob)
        return QByteArray(s, len);
    size_t n = 0;
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &n);
    if (!raw)
        throwDbError(QStringLiteral("Memória insuficiente para o campo '%1'").arg(name()));
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(n));
    PQfreemem(raw);
    return out;
}

namespace {
void storeEdit(QueryPrivate *d, int col, std::optional<QByteArray> v)
{
    d->requireRow();
    const int row = d->currentRow();
    if (row < 0)
        throwDbError(QStringLiteral("Não há registro para editar"));
    d->edits[{row, col}] = std::move(v);
}
} // namespace

void Field::setString(const QString &v) { storeEdit(d, m_col, v.toUtf8()); }
void Field::setInteger(qint64 v) { storeEdit(d, m_col, QByteArray::number(v)); }
void Field::setFloat(double v) { storeEdit(d, m_col, doubleText(v)); }
void Field::setNull() { storeEdit(d, m_col, std::nullopt); }

} // namespace ardel::db
