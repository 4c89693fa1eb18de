/*
 * Turns a query name into the SQL to run by reading its text from the compiled-in resources and
 * splicing in the shared parts. querySql hands the text to expandIncludes, where expand goes
 * through it line by line, fills keys from the values gathered so far and calls itself for each
 * include. queryColumns works on that expanded text, first stripped by plainText, to find the
 * column names without a server. A define must stand above the lines that use it, since values are
 * collected in reading order.
 */
#include "reports/sales_result/query_catalog.h"

#include "session/db/query.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

// Kept outside the namespaces because Q_INIT_RESOURCE cannot be used inside one.
static void initQueryResources()
{
    // The statements live in a static library's resources.
    Q_INIT_RESOURCE(sales_result_queries);
}

namespace ardel::sales_result {

namespace {

// The list decides which names exist: querySql looks here before it opens a resource, and QuerySet
// builds one query per entry. A new statement needs both its file and its line here.
const QStringList &names()
{
    static const QStringList list{
        QStringLiteral("Q_Relatorio"),
        QStringLiteral("Q_Devolucoes"),
        QStringLiteral("Q_RelatorioSintetico"),
        QStringLiteral("Q_DevolucaoSintetico"),
        QStringLiteral("Q_RelatorioSinteticoCliente"),
        QStringLiteral("Q_DevolucaoSinteticoCliente"),
        QStringLiteral("Q_RelatorioSomenteResumo"),
        QStringLiteral("Q_ResumoFaturamento"),
        QStringLiteral("Q_Total"),
        QStringLiteral("Q_Empresa"),
        QStringLiteral("Q_TabelaPreco"),
    };
    return list;
}

using Values = QHash<QString, QString>;

// Every ${key} of line takes its value; origin and what name the line in
// the message of a key without one.
QString substituteOnce(const QString &line, const Values &values, const QString &origin, const QString &what)
{
    // A key starts with a letter or underscore, so text such as ${1} is no key and passes through
    // unchanged.
    static const QRegularExpression key(QStringLiteral("\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QString filled;
    qsizetype at = 0;
    for (auto it = key.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        const QString k = m.captured(1);
        if (!values.contains(k))
            throw std::runtime_error(what.toStdString() + " in " + origin.toStdString() + ": no value for ${" +
                                     k.toStdString() + "}");
        // Copies the text between the previous key and this one, then the value. With casas = 2,
        // "round(x, ${casas})" is built from "round(x, ", "2" and, after the loop, ")".
        filled += QStringView(line).mid(at, m.capturedStart() - at);
        filled += values.value(k);
        at = m.capturedEnd();
    }
    filled += QStringView(line).mid(at);
    return filled;
}

// A value may itself name keys (a rule built on a condition): filled again
// until none is left, a few levels deep at most.
QString substitute(const QString &line, const Values &values, const QString &origin, const QString &what)
{
    QString filled = line;
    for (int depth = 0; filled.contains(QLatin1String("${")); ++depth) {
        // Eight passes are allowed. With a = "${b} + 1" and b = "x", "${a}" becomes "${b} + 1" and
        // then "x + 1" in two; two values that name each other would never finish and end here.
        if (depth == 8)
            throw std::runtime_error(what.toStdString() + " in " + origin.toStdString() +
                                     ": values name each other without end");
        const QString next = substituteOnce(filled, values, origin, what);
        // What still holds "${" but no key would come back the same forever, so an unchanged pass
        // ends the loop.
        if (next == filled)
            break;
        filled = next;
    }
    return filled;
}

QString readInclude(const QString &name, const QString &origin)
{
    QFile f(QStringLiteral(":/sales_result/queries/include/%1.sql").arg(name));
    // An empty name is refused before the open, with the same error as an unknown file.
    if (name.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw std::invalid_argument("unknown include '" + name.toStdString() + "' in " + origin.toStdString());
    return QString::fromUtf8(f.readAll());
}

void define(const QString &marker, Values &values)
{
    // Nine is the length of "--#define". From "--#define filtro a = b" the key is "filtro" and the
    // value "a = b"; a key alone gets an empty value, and a repeated key replaces the earlier one.
    const QString rest = marker.mid(9).trimmed();
    const qsizetype sp = rest.indexOf(QLatin1Char(' '));
    values.insert(sp < 0 ? rest : rest.left(sp), sp < 0 ? QString() : rest.mid(sp + 1).trimmed());
}

bool isDefine(const QString &t)
{
    // The trailing space in the prefix keeps a longer word such as "--#defined" from passing as a
    // define.
    return t == QLatin1String("--#define") || t.startsWith(QLatin1String("--#define "));
}

// values is a copy, so what an include defines ends with it and never reaches the text that named
// it. chain is shared by all levels and holds the includes now being expanded, outermost first.
QString expand(const QString &text, const QString &origin, Values values, QStringList &chain)
{
    QString out;
    out.reserve(text.size());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype li = 0; li < lines.size(); ++li) {
        const QString raw = lines[li].trimmed();
        // A define's value is taken as it stands, so that a value may name a
        // key that the text defines later (an include's own defaults).
        const QString &line =
            isDefine(raw) ? lines[li] : substitute(lines[li], values, origin, QStringLiteral("a line"));
        // Markers are recognized after substitution, so an include or import line can take its
        // name or arguments from values defined above it.
        const QString t = line.trimmed();
        if (isDefine(t)) {
            define(t, values);
        } else if (t.startsWith(QLatin1String("--#import "))) {
            // Values shared by several statements (rules written once): the
            // file holds defines and comments only.
            const QString name = t.mid(10).trimmed();
            const QStringList defs = readInclude(name, origin).split(QLatin1Char('\n'));
            for (const QString &d : defs) {
                const QString dt = d.trimmed();
                if (isDefine(dt))
                    define(dt, values);
                else if (!dt.isEmpty() && !dt.startsWith(QLatin1String("--")))
                    throw std::runtime_error("import '" + name.toStdString() + "' in " + origin.toStdString() +
                                             ": holds more than defines");
            }
        } else if (t.startsWith(QLatin1String("--#include "))) {
            // Arguments are split at spaces, after the keys were filled, so a value containing a
            // space breaks into several words and the later ones fail as not key=value. Longer
            // values belong in a define.
            const QStringList words = t.mid(11).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString name = words.value(0);
            const QString body = readInclude(name, origin);
            // Only an include still open counts: the same part may be included twice in a row, but
            // A naming B naming A stops with "A > B" in the message.
            if (chain.contains(name))
                throw std::runtime_error("include '" + name.toStdString() + "' names itself through " +
                                         chain.join(QLatin1String(" > ")).toStdString());
            Values local = values;
            for (qsizetype w = 1; w < words.size(); ++w) {
                // The first equals sign divides the word, so "cond=a=b" gives cond the value
                // "a=b"; a missing sign or an empty key is refused.
                const qsizetype eq = words[w].indexOf(QLatin1Char('='));
                if (eq <= 0)
                    throw std::runtime_error("include '" + name.toStdString() + "' in " + origin.toStdString() +
                                             ": '" + words[w].toStdString() + "' is not key=value");
                local.insert(words[w].left(eq), words[w].mid(eq + 1));
            }
            QString filled =
                substitute(body, local, origin, QStringLiteral("include '%1'").arg(name));
            // The marker's own line break is added below, so the file's last one is dropped to
            // avoid an extra blank line.
            if (filled.endsWith(QLatin1Char('\n')))
                filled.chop(1);
            chain.append(name);
            out += expand(filled, name, local, chain);
            chain.removeLast();
        } else {
            out += line;
        }
        // Puts back the breaks that split removed, with none after the last line. Define and
        // import lines leave an empty line behind.
        if (li + 1 < lines.size())
            out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

QString expandIncludes(const QString &text, const QString &origin)
{
    static const bool loaded = (initQueryResources(), true);
    Q_UNUSED(loaded);
    QStringList chain;
    return expand(text, origin, {}, chain);
}

QStringList queryNames()
{
    return names();
}

QString querySql(const QString &name)
{
    static const bool loaded = (initQueryResources(), true);
    Q_UNUSED(loaded);
    for (const QString &n : names()) {
        if (n.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Built from the listed spelling, not the caller's, because resource paths are
        // case-sensitive.
        QFile f(QStringLiteral(":/sales_result/queries/%1.sql").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("statement resource missing: " + n.toStdString());
        return expandIncludes(QString::fromUtf8(f.readAll()), n);
    }
    throw std::invalid_argument("unknown query: " + name.toStdString());
}

namespace {

// The statement with comments blanked and string literals emptied, so that
// words and brackets can be read without a tokenizer.
QString plainText(const QString &sql)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // Stops at the line break, which the next round copies.
            while (i < n && sql[i] != u'\n')
                ++i;
            out += u' ';
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += u' ';
        } else if (c == u'\'' || c == u'"') {
            const QChar q = c;
            ++i;
            while (i < n) {
                if (sql[i] == q) {
                    // A doubled quote is part of the literal: 'it''s' is one literal and comes out
                    // as ''.
                    if (i + 1 < n && sql[i + 1] == q) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            out += q;
            out += q;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Matches a whole word only, so "from" is not found in "valor_from" or "from_date".
bool wordAt(const QString &s, qsizetype i, QLatin1String word)
{
    if (s.size() - i < word.size() || s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    if (i > 0 && isWord(s[i - 1]))
        return false;
    const qsizetype after = i + word.size();
    return after >= s.size() || !isWord(s[after]);
}

} // namespace

QStringList queryColumns(const QString &name)
{
    const QString s = plainText(querySql(name));
    // The outermost SELECT and its FROM, outside brackets.
    qsizetype start = -1, end = s.size();
    int depth = 0;
    // Counting brackets skips the selects of WITH parts and subqueries, as well as a FROM inside
    // extract(year from d). The first outer FROM ends the list; without one it runs to the end of
    // the text.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0) {
            if (start < 0 && wordAt(s, i, QLatin1String("select"))) {
                start = i + 6;
            } else if (start >= 0 && wordAt(s, i, QLatin1String("from"))) {
                end = i;
                break;
            }
        }
    }
    if (start < 0)
        throw std::runtime_error("no select list in " + name.toStdString());
    QStringList items;
    QString item;
    depth = 0;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = s[i];
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        // A comma inside brackets belongs to a call: "coalesce(a, b) AS x, t.Valor" gives two
        // items, not three.
        if (c == u',' && depth == 0) {
            items << item.trimmed();
            item.clear();
        } else {
            item += c;
        }
    }
    items << item.trimmed();
    static const QRegularExpression alias(QStringLiteral("\\bAS\\s+([A-Za-z_][A-Za-z0-9_]*)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
    QStringList columns;
    for (const QString &it : items) {
        // The alias goes first and must end the item, so an AS inside a cast is not taken for it.
        // "coalesce(a, b) AS x" gives x and "t.Valor" gives valor; a quoted alias was emptied by
        // plainText and cannot be named.
        auto m = alias.match(it);
        if (!m.hasMatch())
            m = bare.match(it);
        if (!m.hasMatch())
            throw std::runtime_error("cannot name the column '" + it.toStdString() + "' of " + name.toStdString());
        columns << m.captured(1).toLower();
    }
    return columns;
}

void loadQuery(ardel::db::Query &q, const QString &name)
{
    q.close();
    q.setSql(querySql(name));
}

} // namespace ardel::sales_result
