/*
 * Turns SQL with :name parameters into the $1, $2 form PostgreSQL takes, and writes string lists
 * as array text. The parser walks the statement once and copies literals, quoted identifiers,
 * comments and dollar-quoted bodies unchanged, so a colon inside them is never taken for a
 * parameter. Each branch moves the position forward, which is what ends the loop.
 */
#include "session/db/sqlparams.h"

namespace ardel::db {
namespace {

// Letters and digits beyond ASCII count as well, so a parameter may be called :código.
bool isNameChar(QChar c)
{
    return c == u'_' || (c.unicode() < 128 && (c.isLetterOrNumber())) || (c.unicode() >= 128 && c.isLetterOrNumber());
}

bool isIdentStart(QChar c)
{
    return c == u'_' || c.isLetter();
}

// Length of a dollar-quote tag ("$tag$" or "$$") starting at i, 0 if none.
int dollarTag(const QString &s, int i)
{
    // A tag cannot start with a digit: "$1" gives 0 and stays an ordinary placeholder, while "$$"
    // gives 2 and "$a$" gives 3.
    int j = i + 1;
    if (j < s.size() && isIdentStart(s[j])) {
        while (j < s.size() && (s[j] == u'_' || s[j].isLetterOrNumber()))
            ++j;
    }
    if (j < s.size() && s[j] == u'$')
        return j - i + 1;
    return 0;
}

} // namespace

ParsedStatement parseNamedParams(const QString &sql)
{
    ParsedStatement out;
    QString &t = out.text;
    t.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    // Copies from the current position up to end and moves there, so text and position stay in
    // step.
    auto copyUntil = [&](int end) {
        t += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Literal or quoted identifier; doubled quotes stay inside. An E''
            // literal also takes backslash escapes.
            const bool escapes = c == u'\'' && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e')
                && (i < 2 || !isNameChar(sql[i - 2]));
            int j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == u'\\') {
                    // Skips the escaped character too, so \' does not end the literal. This can
                    // step past the end of the text, hence the qMin below.
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(qMin(j + 1, n));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The line break itself is left for the next round; a comment on the last line runs to
            // the end.
            int j = sql.indexOf(u'\n', i);
            copyUntil(j < 0 ? n : j);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int depth = 1;
            int j = i + 2;
            while (j < n && depth > 0) {
                if (sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*') {
                    ++depth;
                    j += 2;
                } else if (sql[j] == u'*' && j + 1 < n && sql[j + 1] == u'/') {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            copyUntil(j);
        } else if (c == u'$' && (i == 0 || !isNameChar(sql[i - 1]))) {
            const int len = dollarTag(sql, i);
            if (len == 0) {
                copyUntil(i + 1);
                continue;
            }
            const QString tag = sql.mid(i, len);
            int end = sql.indexOf(tag, i + len);
            // The body ends at the same tag it began with; without one, the rest of the statement
            // is copied as it stands.
            copyUntil(end < 0 ? n : end + len);
        } else if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') {
                // A "::" cast is taken as a pair, otherwise its second colon would turn x::text
                // into a parameter called text.
                copyUntil(i + 2);
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (j == i + 1) {
                // A colon with no name after it, as in ":=" or "[1: 2]", is plain text.
                copyUntil(i + 1);
                continue;
            }
            const QString name = sql.mid(i + 1, j - i - 1);
            int idx = -1;
            for (int k = 0; k < out.names.size(); ++k) {
                // Names match without regard to case and share one number: ":a, :B, :A" becomes
                // "$1, $2, $1" with the names a and B.
                if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) {
                    idx = k;
                    break;
                }
            }
            if (idx < 0) {
                out.names << name;
                idx = out.names.size() - 1;
            }
            t += u'$';
            t += QString::number(idx + 1);
            i = j;
        } else if (isNameChar(c)) {
            // A whole word at once: a "$" inside a name never starts a dollar quote.
            int j = i + 1;
            while (j < n && (isNameChar(sql[j]) || sql[j] == u'$'))
                ++j;
            copyUntil(j);
        } else {
            copyUntil(i + 1);
        }
    }
    return out;
}

// Only the quote and the backslash need escaping inside a quoted element: the two strings a"b and
// c,d give {"a\"b","c,d"}. An empty list gives {}, the empty array, and an empty string gives "".
QString textArrayLiteral(const QStringList &elements)
{
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar c : elements.at(i)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace ardel::db
