/*
 * Turns a filter expression into a tree of nodes and evaluates that tree against one dataset row
 * at a time. The Filter constructor runs Parser once, which resolves column names to indexes and
 * checks date and numeric literals, so a bad expression raises before a row is tested. matches()
 * then hands the tree to eval(), which reads cells through QueryPrivate::cellAt() and compares
 * them by column type. Since the tree keeps column indexes, a Filter fits only the columns it was
 * parsed against.
 */
#include "session/db/db_p.h"

#include <charconv>

namespace ardel::db {

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// Tries the patterns in order and keeps the first that fits, day before month: 03/04/2026 is 3
// April whatever the session's DateStyle. 5/3/2026 fails the padded patterns and is caught by
// d/M/yyyy. A pattern without a time gives midnight; text that fits none gives an invalid
// QDateTime, which comparison() refuses.
QDateTime readLiteralDate(const QString &t)
{
    for (const char *fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
        if (dt.isValid())
            return dt;
    }
    return {};
}

template <class T>
bool compare(const T &a, const T &b, Op op)
{
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return a != b;
    case Op::Lt:
        return a < b;
    case Op::Gt:
        return a > b;
    case Op::Le:
        return a <= b;
    case Op::Ge:
        return a >= b;
    }
    return false;
}

} // namespace

// Deeper nesting of parentheses and NOT is refused: parsing, evaluating and
// freeing the tree recurse once per level.
constexpr int kMaxNesting = 256;

// Which fields count depends on kind: terms for Or and And, a for Not, col and negate for IsNull,
// and col, op and the literal's readings for Cmp.
struct Filter::Node
{
    enum Kind { Or, And, Not, Cmp, IsNull } kind = Cmp;
    // Or / And: the terms of the whole chain, so that a long chain is flat.
    std::vector<std::unique_ptr<Node>> terms;
    std::unique_ptr<Node> a; // Not
    int col = -1;
    Op op = Op::Eq;
    bool negate = false; // IS NOT NULL
    QString text;
    double number = 0;
    bool numberOk = false;
    QDateTime date;
    bool boolean = false;
};

namespace {

// Recursive descent with one method per precedence level, so A = 1 OR B = 2 AND C = 3 groups as A
// = 1 OR (B = 2 AND C = 3). It holds references to the text and the query and must not outlive
// them.
class Parser
{
public:
    Parser(const QString &s, const QueryPrivate &q) : s(s), q(q) {}

    std::unique_ptr<Filter::Node> parse()
    {
        auto n = orExpr();
        skip();
        // Text left after a complete expression is an error: A = 1 B = 2 stops at B.
        if (i < s.size())
            fail();
        return n;
    }

private:
    using Node = Filter::Node;
    const QString &s;
    const QueryPrivate &q;
    int i = 0;
    int depth = 0; // open parentheses and NOTs around the current term

    [[noreturn]] void fail() const
    {
        throwDbError(QStringLiteral("Expressão de filtro inválida: %1").arg(s));
    }
    void skip()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
    }
    // Consumes the word only when it stands whole, so OR does not match the start of ORDEM. On a
    // mismatch just the leading whitespace has been skipped, and the caller can try something else
    // at the same place.
    bool keyword(const char *kw)
    {
        skip();
        const QString k = QString::fromLatin1(kw);
        if (s.mid(i, k.size()).compare(k, Qt::CaseInsensitive) != 0)
            return false;
        const int end = i + int(k.size());
        if (end < s.size() && (s[end].isLetterOrNumber() || s[end] == u'_'))
            return false;
        i = end;
        return true;
    }
    void enter()
    {
        if (++depth > kMaxNesting)
            throwDbError(QStringLiteral("Expressão de filtro aninhada demais (mais de %1 níveis de parênteses ou NOT): %2")
                             .arg(QString::number(kMaxNesting), s.left(60) + (s.size() > 60 ? QStringLiteral("...") : QString())));
    }
    // A lone term is returned without a wrapper node, and A OR B OR C becomes one Or node with
    // three terms, so an Or or And node has at least two.
    std::unique_ptr<Node> chain(Node::Kind kind, const char *word, std::unique_ptr<Node> (Parser::*term)())
    {
        auto first = (this->*term)();
        if (!keyword(word))
            return first;
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->terms.push_back(std::move(first));
        do
            n->terms.push_back((this->*term)());
        while (keyword(word));
        return n;
    }
    std::unique_ptr<Node> orExpr() { return chain(Node::Or, "OR", &Parser::andExpr); }
    std::unique_ptr<Node> andExpr() { return chain(Node::And, "AND", &Parser::unary); }
    std::unique_ptr<Node> unary()
    {
        // NOT takes only the next unary term: NOT A = 1 AND B = 2 means (NOT A = 1) AND B = 2.
        if (keyword("NOT")) {
            enter();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->a = unary();
            --depth;
            return n;
        }
        skip();
        if (i < s.size() && s[i] == u'(') {
            ++i;
            enter();
            auto n = orExpr();
            --depth;
            skip();
            if (i >= s.size() || s[i] != u')')
                fail();
            ++i;
            return n;
        }
        return comparison();
    }
    QString identifier()
    {
        skip();
        if (i < s.size() && (s[i] == u'[' || s[i] == u'"')) {
            const QChar close = s[i] == u'[' ? u']' : u'"';
            const int end = s.indexOf(close, i + 1);
            if (end < 0)
                fail();
            QString id = s.mid(i + 1, end - i - 1);
            i = end + 1;
            return id;
        }
        const int start = i;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'$' || s[i] == u'#'))
            ++i;
        if (i == start)
            fail();
        return s.mid(start, i - start);
    }
    std::unique_ptr<Node> comparison()
    {
        auto n = std::make_unique<Node>();
        const QString name = identifier();
        // The first column whose name matches wins when the result repeats a name.
        for (size_t c = 0; c < q.columns.size(); ++c) {
            if (q.columns[c].name.compare(name, Qt::CaseInsensitive) == 0) {
                n->col = int(c);
                break;
            }
        }
        if (n->col < 0)
            throwDbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
        if (keyword("IS")) {
            n->kind = Node::IsNull;
            n->negate = keyword("NOT");
            if (!keyword("NULL"))
                fail();
            return n;
        }
        skip();
        // Two-character operators come first; otherwise <= would match as < and leave the = in the
        // value.
        static const std::pair<const char *, Op> ops[] = {{"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
                                                          {"!=", Op::Ne}, {"=", Op::Eq},  {"<", Op::Lt},
                                                          {">", Op::Gt}};
        bool found = false;
        for (const auto &[text, op] : ops) {
            const QString t = QString::fromLatin1(text);
            if (s.mid(i, t.size()) == t) {
                n->op = op;
                i += int(t.size());
                found = true;
                break;
            }
        }
        if (!found)
            fail();
        skip();
        if (i < s.size() && s[i] == u'\'') {
            QString v;
            ++i;
            while (true) {
                if (i >= s.size())
                    fail();
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'D''Oeste' yields
                    // D'Oeste. A single one ends it.
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        v += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            n->text = v;
        } else {
            const int start = i;
            while (i < s.size() && !s[i].isSpace() && s[i] != u')')
                ++i;
            if (i == start)
                fail();
            n->text = s.mid(start, i - start);
        }
        n->number = n->text.trimmed().toDouble(&n->numberOk);
        const QString t = n->text.trimmed();
        n->boolean = t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1" || t.compare(u"t", Qt::CaseInsensitive) == 0;
        const FieldType ft = q.columns[size_t(n->col)].type;
        // Reading a date tries several patterns: only for date columns.
        if (ft == FieldType::Date || ft == FieldType::DateTime)
            n->date = readLiteralDate(t);
        if ((ft == FieldType::Date || ft == FieldType::DateTime) && !n->date.isValid())
            throwDbError(QStringLiteral("'%1' não é uma data válida").arg(n->text));
        if ((ft == FieldType::Integer || ft == FieldType::Float) && !n->numberOk)
            throwDbError(QStringLiteral("'%1' não é um valor numérico válido").arg(n->text));
        return n;
    }
};

} // namespace

Filter::Filter(const QString &text, const QueryPrivate &q) : m_q(q)
{
    // Blank text leaves m_root null, which matches() takes as passing the row.
    if (!text.trimmed().isEmpty())
        m_root = Parser(text, q).parse();
}

Filter::~Filter() = default;

namespace {

// A comparison on a null cell is plain false, not SQL's unknown, so NOT A = 1 holds for a row
// where A is null. Or and And stop at the first term that settles the result.
bool eval(const Filter::Node &n, const QueryPrivate &q, int row)
{
    using Node = Filter::Node;
    switch (n.kind) {
    case Node::Or:
        for (const auto &t : n.terms)
            if (eval(*t, q, row))
                return true;
        return false;
    case Node::And:
        for (const auto &t : n.terms)
            if (!eval(*t, q, row))
                return false;
        return true;
    case Node::Not:
        return !eval(*n.a, q, row);
    case Node::IsNull:
        // Comparing against negate flips the test for IS NOT NULL: a null cell gives true != true,
        // hence false.
        return (q.cellAt(row, n.col) == nullptr) != n.negate;
    case Node::Cmp:
        break;
    }
    int len = 0;
    const char *v = q.cellAt(row, n.col, &len);
    if (!v)
        return false;
    switch (q.columnType(n.col)) {
    case FieldType::Date:
        // The date is widened to midnight so it can meet the literal: a cell of 14/12/2026 equals
        // '14/12/2026' but is less than '14/12/2026 10:00'.
        return compare(QDateTime(parseServerDate(v, q.dateStyle), QTime(0, 0)), n.date, n.op);
    case FieldType::DateTime:
        return compare(parseServerDateTime(v, q.dateStyle), n.date, n.op);
    case FieldType::Integer:
    case FieldType::Float: {
        double x = 0;
        // std::from_chars does not accept a leading plus sign, so it is stepped over.
        const char *b = (len > 0 && *v == '+') ? v + 1 : v;
        auto r = std::from_chars(b, v + len, x);
        if (r.ec != std::errc())
            return false;
        return compare(x, n.number, n.op);
    }
    case FieldType::Boolean:
        return compare(*v == 't', n.boolean, n.op);
    default:
        // Text compares by character code, with case and surrounding spaces counting: '10' sorts
        // before '9'.
        return compare(QString::fromUtf8(v, len), n.text, n.op);
    }
}

} // namespace

bool Filter::matches(int row) const
{
    return !m_root || eval(*m_root, m_q, row);
}

} // namespace ardel::db
