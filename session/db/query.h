#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace ardel::db {

class Connection;
class QueryPrivate;

enum class FieldType { String, Integer, Float, Date, DateTime, Boolean, Blob };

// A named parameter of a statement. Values travel to the server as libpq
// parameters in text form, never inside the statement text.
class Param
{
public:
    enum class Kind { Unbound, Null, String, Integer, Float, Decimal, Date, DateTime, Boolean };

    const QString &name() const { return m_name; }
    Kind kind() const { return m_kind; }
    bool isBound() const { return m_kind != Kind::Unbound; }
    bool isNull() const { return m_kind == Kind::Null; }

    // Untyped: the server infers the type from the context, so '12' compares
    // with a numeric column and '14/12/2026' converts under the session's
    // DateStyle.
    void setString(const QString &v);
    // Null with string type: untyped, no value.
    void setNull();
    void setInteger(qint64 v);
    // Sent as numeric so that it mixes with numeric columns and functions.
    void setFloat(double v);
    // Exact decimal text ("-1234.56").
    void setDecimal(const QString &v);
    void setDate(const QDate &v);
    void setDateTime(const QDateTime &v);
    void setBoolean(bool v);
    void clear() { m_kind = Kind::Unbound; m_text.clear(); }

    // What goes to libpq.
    const QByteArray &text() const { return m_text; }
    unsigned typeOid() const;

private:
    friend class Query;
    friend class QueryPrivate;
    explicit Param(const QString &name) : m_name(name) {}
    QString m_name;
    Kind m_kind = Kind::Unbound;
    QByteArray m_text;
};

// A column of the open dataset, read at the dataset's current row. A light
// handle: valid while its query stays open.
class Field
{
public:
    QString name() const;
    int index() const { return m_col; }
    FieldType type() const;
    // True for numeric columns (type Float); asDecimal() reads them exactly.
    bool isNumeric() const;

    bool isNull() const;
    // Null reads as 0, "", an invalid date, false, an empty array.
    // asString: numbers without trailing fractional zeros ("12.5"), dates as
    // dd/mm/yyyy (plus " hh:mm:ss" when there is a time), Booleans True/False.
    double asFloat() const;
    qint64 asInteger() const;
    QString asString() const;
    // Exact decimal text of a number ("1234.50"); other types as asString().
    QString asDecimal() const;
    // Fixed point with four decimals (1.2345 -> 12345), rounded half away
    // from zero; exact for numeric columns.
    qint64 asCurrency() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;
    QByteArray asBlob() const;

    // Cached edit of the current row: kept in the dataset only, never written
    // to the database.
    void setString(const QString &v);
    void setInteger(qint64 v);
    void setFloat(double v);
    void setNull();

private:
    friend class Query;
    Field(QueryPrivate *d, int col) : d(d), m_col(col) {}
    QueryPrivate *d;
    int m_col;
};

// A statement on a named database. open() reads every row into the dataset
// (held compactly: one text arena per block of rows); execSql() runs a
// statement without a result. Errors raise DbError, as the kind its SQLSTATE
// names (dberror.h).
//
// Named parameters: ':name' of letters, digits and underscores (':1' too),
// compared without regard to case; repeated names share one value. Casts
// ('::'), string literals, quoted identifiers, dollar quotes and comments are
// left alone.
class Query
{
public:
    explicit Query(const QString &databaseName = QStringLiteral("Data_Base"));
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    QString databaseName() const;
    void setDatabaseName(const QString &name);
    // Runs on this connection from now on, whatever its name (closes first).
    void setConnection(Connection &connection);

    // Statement lines, joined with line breaks. Changing them closes the
    // query; parameter values of names still present are kept.
    QStringList sql() const;
    void setSql(const QString &text);
    void addSql(const QString &line);
    void clearSql();
    QString sqlText() const;

    int paramCount() const;
    Param &param(int i);
    // Throws DbError when the statement has no such parameter.
    Param &paramByName(const QString &name);
    Param *findParam(const QString &name);
    void clearParams();

    void open();
    void execSql();
    void close();
    bool isActive() const;
    int rowsAffected() const;

    int fieldCount() const;
    Field field(int i) const;
    // Throws DbError when there is no such field.
    Field fieldByName(const QString &name) const;
    bool hasField(const QString &name) const;
    QStringList fieldNames() const;

    // Navigation over the visible rows (all, or those passing the filter).
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    bool isEmpty() const;
    // 1-based position among the visible rows; 0 when empty.
    int recNo() const;
    // Moves to a 1-based visible row.
    void setRecNo(int n);

    // Local filter: "field op value" terms joined by AND / OR, with NOT,
    // parentheses and "field IS [NOT] NULL"; op is = <> < > <= >=. Values are
    // 'quoted' texts or numbers; against a date column a text is read as
    // dd/mm/yyyy [hh:mm[:ss]]. Switching it on or off moves to the first row.
    // A bad expression, or one nested deeper than 256 parentheses and NOTs,
    // raises DbError when the filter is applied.
    QString filter() const;
    void setFilter(const QString &expression);
    bool filtered() const;
    void setFiltered(bool on);

    // Cached edits are always on; kept for readers of the old API.
    bool cachedUpdates() const { return true; }
    void cancelUpdates();

    // Forward-only reading, for results too large to hold: set before
    // open(). open() then declares a server-side cursor (inside a
    // transaction it begins when none is open, committed when the rows run
    // out or the query closes; rolled back if a statement of the session
    // failed meanwhile) and reads it in blocks of blockSize rows, keeping
    // only the current block plus the row before the current one. Other
    // statements may run on the connection meanwhile.
    //   recordCount() counts the rows read so far; while more remain, the
    //   row after the current one has always been read, so a reader that
    //   walks until recNo() == recordCount() sees every row.
    //   Moving back to a row already dropped raises DbError, except first()
    //   (and setRecNo(1)), which run the statement again. last() reads
    //   to the end. A local filter raises DbError; cached edits last until
    //   their row's block is dropped.
    void setForwardOnly(bool on, int blockSize = 1000);
    bool forwardOnly() const;

    // Settings for this statement alone (name, value: SET LOCAL). With any,
    // open() runs the statement in a read-only transaction of its own when
    // the connection is in none, ended once the rows are read (for a
    // forward-only query, when its cursor closes); inside a transaction the
    // caller began, they are not applied. A value the server refuses raises
    // DbError.
    void setLocalSettings(std::vector<std::pair<QString, QString>> settings);

private:
    friend class Connection;
    friend class ConnectionPrivate;
    std::unique_ptr<QueryPrivate> d;
};

} // namespace ardel::db
