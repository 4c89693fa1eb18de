/*
 * Turns the text of a report layout into a tree of report, bands, groups and components, or throws
 * a LayoutError that names the file and line at fault. The text is first expanded: included
 * fragments are spliced in and their parameters substituted, which gives a flat list of lines that
 * remember their origin. The parser then splits these lines into statements and walks them with
 * one shared cursor, each nested block reading up to its own 'end'. References to things that may
 * be defined further down are collected on the way and resolved when the enclosing block ends.
 * Statements keep pointers into the expanded lines, so that list must be complete before the
 * parser is built and must outlive it.
 */
#include "printing/engine/layoutfile.h"

#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <vector>

namespace reportengine {

LayoutError::LayoutError(QString file, int line, QString name, const QString &message)
    : std::runtime_error(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message).toStdString()),
      m_file(std::move(file)), m_line(line), m_name(std::move(name))
{
}

namespace {

// One line of the expanded text, with where it came from.
struct SourceLine
{
    // After parameter substitution, with a trailing carriage return removed.
    QString text;
    QString file;
    // Counted from 1 within its own file, not within the expanded text.
    int line = 0;
    // Empty for lines of the outermost file; with nested includes the nearest one comes first.
    QString chain; // " (included from a.layout:3)" ...
};

struct Stmt
{
    const SourceLine *src = nullptr;
    QString keyword;                                // lower case
    QStringList args;                               // positional words after the keyword
    // A key may occur more than once here, since nothing merges duplicates.
    std::vector<std::pair<QString, QString>> props; // key lower case, in order
    // The comparison is exact, so k has to be given in lower case.
    bool has(const QString &k) const
    {
        for (auto &p : props)
            if (p.first == k)
                return true;
        return false;
    }
};

// The include chain goes after the message, so an error inside a fragment also shows which lines
// pulled it in. Being noreturn, it lets value functions such as boolean() and choice() end in a
// call to it without a return.
[[noreturn]] void fail(const SourceLine *src, const QString &name, const QString &message)
{
    throw LayoutError(src->file, src->line, name, message + src->chain);
}

// Splits a line into words; returns false for a line without any. For each
// word, keyLen is the length of an unquoted "key" before '=' (-1 if none).
struct Word
{
    // Quotes are already removed, but a key and its '=' are still part of the text.
    QString text;
    // 0 means that the word starts with '=', which callers reject as a property without a name.
    int keyLen = -1;
};

// Blank and comment lines give an empty list. Quotes may open in the middle of a word: text="a b"
// is one word with the text "text=a b" and keyLen 4, so the value starts at position 5.
std::vector<Word> tokenize(const SourceLine &src)
{
    std::vector<Word> words;
    const QString &s = src.text;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        while (i < n && s[i].isSpace())
            ++i;
        if (i >= n)
            break;
        // Tested only at the start of a word, so color=#ff0000 keeps its '#', while a '#' after a
        // space ends the line.
        if (s[i] == u'#')
            break;
        Word w;
        // Once a quote has been seen, a later '=' no longer makes a key. That way "a=b" in quotes
        // stays a plain word.
        bool quotedSeen = false;
        while (i < n && !s[i].isSpace()) {
            const QChar c = s[i];
            if (c == u'"') {
                quotedSeen = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (s[i] == u'"') {
                        // A doubled quote inside quotes stands for one quote character: "say
                        // ""hi""" gives say "hi".
                        if (i + 1 < n && s[i + 1] == u'"') {
                            w.text += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    w.text += s[i++];
                }
                // Lines are tokenized one at a time, so a quoted text cannot run on into the next
                // line.
                if (!closed)
                    fail(&src, QString(), QStringLiteral("unclosed quote"));
                // The closing quote does not end the word; only a space does, so "ab"cd becomes
                // abcd.
                continue;
            }
            // Only the first '=' separates key and value: a=b=c has keyLen 1 and the value b=c.
            if (c == u'=' && w.keyLen < 0 && !quotedSeen)
                w.keyLen = int(w.text.size());
            w.text += c;
            ++i;
        }
        // A pair of quotes with nothing between them also arrives here, as a word with empty text.
        // This is how an empty positional word can be written.
        words.push_back(std::move(w));
    }
    return words;
}

// Collects the expanded lines of a file and, by recursion, of the fragments it includes. It keeps
// a reference to the resolver, which therefore has to outlive it.
class Expander
{
public:
    explicit Expander(const LayoutResolver &r) : m_res(r) {}

    // params holds only what the include line of this file passed. A fragment does not see the
    // parameters of the file around it; to hand one on, its include line must repeat it, as in
    // title=${title}, which works because substitution comes before the line is split into words.
    void expand(const QString &file, const QString &text, const QHash<QString, QString> &params,
                const QString &chain, int depth)
    {
        // A "${" that is not followed by letters, digits or underscores and a closing brace does
        // not match and stays in the text as it is.
        static const QRegularExpression param(QStringLiteral("\\$\\{([A-Za-z0-9_]+)\\}"));
        static const QRegularExpression includeRe(QStringLiteral("^\\s*include\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            QString t = lines[i];
            // Splitting at the newline leaves the carriage return of CRLF files at the end of each
            // line.
            if (t.endsWith(u'\r'))
                t.chop(1);
            // File, line and chain are set before the text is known, so that a failure during
            // substitution can already be located.
            SourceLine src{QString(), file, i + 1, chain};
            // ${key} of the include that brought this file in.
            QString out;
            // pos is the end of the last placeholder copied. Matching runs over t and not over
            // out, so a "${...}" that comes in through a value is not expanded again.
            qsizetype pos = 0;
            auto it = param.globalMatch(t);
            while (it.hasNext()) {
                const auto m = it.next();
                const QString key = m.captured(1);
                // Tests for presence and not for an empty value, as key="" is a valid parameter.
                // Comments have not been stripped yet, so a placeholder inside one must be defined
                // too.
                if (!params.contains(key))
                    fail(&src, key, QStringLiteral("undefined parameter '%1'").arg(key));
                out += t.mid(pos, m.capturedStart() - pos);
                out += params.value(key);
                pos = m.capturedEnd();
            }
            out += t.mid(pos);
            src.text = out;
            // Blank and comment lines are kept as well; the parser drops them when they yield no
            // words.
            if (!includeRe.match(out).hasMatch()) {
                m_lines.push_back(std::move(src));
                continue;
            }
            const std::vector<Word> words = tokenize(src);
            // The name must be a plain word: in "include title=Sales" the second word is a
            // parameter, so the name is missing.
            if (words.size() < 2 || words[1].keyLen >= 0)
                fail(&src, QString(), QStringLiteral("include without a fragment name"));
            const QString name = words[1].text;
            // The outermost file has depth 0, so fragments can nest eight deep and an include in
            // the eighth fails. This is also what stops a fragment that includes itself.
            if (depth >= 8)
                fail(&src, name, QStringLiteral("fragments included too deeply at '%1'").arg(name));
            // A resolver without a fragment callback is treated like one that does not know the
            // name.
            std::optional<QString> body = m_res.fragment ? m_res.fragment(name) : std::nullopt;
            if (!body)
                fail(&src, name, QStringLiteral("unknown fragment '%1'").arg(name));
            QHash<QString, QString> sub;
            for (size_t w = 2; w < words.size(); ++w) {
                // Rejects plain words (-1) as well as a word that begins with '=' (0).
                if (words[w].keyLen <= 0)
                    fail(&src, words[w].text,
                         QStringLiteral("include takes key=value, not '%1'").arg(words[w].text));
                // For title=Sales keyLen is 5, giving the key "title" and the value "Sales".
                // Parameter keys keep their case, unlike property keys, and a repeated key takes
                // its last value.
                sub.insert(words[w].text.left(words[w].keyLen), words[w].text.mid(words[w].keyLen + 1));
            }
            // The include line itself is not stored; the lines of the fragment are appended in its
            // place, before the loop goes on to the next line.
            expand(name, *body, sub, QStringLiteral(" (included from %1:%2)").arg(file).arg(i + 1) + chain,
                   depth + 1);
        }
    }

    // In reading order, with fragments in place. Read by the parser once expand() has returned.
    std::vector<SourceLine> m_lines;

private:
    const LayoutResolver &m_res;
};

// What a property value may be.
double number(const Stmt &st, const QString &key, const QString &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        fail(st.src, key, QStringLiteral("%1=%2 is not a number").arg(key, v));
    return d;
}

// Case is ignored. An empty value is an error and does not count as false; the short form of a
// flag arrives here as "true".
bool boolean(const Stmt &st, const QString &key, const QString &v)
{
    const QString l = v.toLower();
    if (l == QLatin1String("true") || l == QLatin1String("yes") || l == QLatin1String("1"))
        return true;
    if (l == QLatin1String("false") || l == QLatin1String("no") || l == QLatin1String("0"))
        return false;
    fail(st.src, key, QStringLiteral("%1=%2 is not true or false").arg(key, v));
}

QColor color(const Stmt &st, const QString &key, const QString &v)
{
    // Takes what QColor understands, such as #rrggbb and the SVG colour names.
    QColor c = QColor::fromString(v);
    if (!c.isValid())
        fail(st.src, key, QStringLiteral("%1=%2 is not a colour").arg(key, v));
    return c;
}

template <class E>
E choice(const Stmt &st, const QString &key, const QString &v,
         std::initializer_list<std::pair<const char *, E>> opts)
{
    // Only the value is lowered, so the option names in opts must be written in lower case or they
    // can't match.
    const QString l = v.toLower();
    for (auto &o : opts)
        if (l == QLatin1String(o.first))
            return o.second;
    // Reached only when nothing matched. The error lists the options in the order given, for
    // example "align=middle: expected one of left|center|right".
    QStringList names;
    for (auto &o : opts)
        names << QLatin1String(o.first);
    fail(st.src, v, QStringLiteral("%1=%2: expected one of %3").arg(key, v, names.join(u'|')));
}

// Reads for example Arial,10,bold,italic. Family and size are required and come first, the styles
// may follow in any order. The colour stays at the default of Font, so callers have to apply
// color= afterwards.
Font font(const Stmt &st, const QString &v)
{
    const QStringList parts = v.split(u',');
    Font f;
    if (parts.size() < 2)
        fail(st.src, v, QStringLiteral("font=%1: expected family,size[,bold][,italic][,underline]").arg(v));
    f.family = parts[0].trimmed();
    f.size = number(st, QStringLiteral("font"), parts[1].trimmed());
    for (int i = 2; i < parts.size(); ++i) {
        const QString s = parts[i].trimmed().toLower();
        if (s == QLatin1String("bold"))
            f.bold = true;
        else if (s == QLatin1String("italic"))
            f.italic = true;
        else if (s == QLatin1String("underline"))
            f.underline = true;
        else
            fail(st.src, parts[i], QStringLiteral("font=%1: unknown style '%2'").arg(v, parts[i]));
    }
    return f;
}

// A shift= that waits until its whole band or region has been read, because the target may stand
// below the component that names it.
struct PendingShift
{
    Component *component;
    QString target;
    const SourceLine *src;
};

// A reset= of a dbcalc, kept until the report ends, since the group may be defined after the band
// that holds the calculation.
struct PendingReset
{
    DBCalc *calc;
    QString group;
    const SourceLine *src;
};

// A headings= of a band or region, resolved when its report is read.
struct PendingHeadings
{
    // Address of the field to fill in, so one list can serve bands and regions alike.
    Region **target;
    QString region;
    const SourceLine *src;
};

// A report being read, with its pipeline.
struct Scope
{
    Report *report;
    QString pipelineName; // empty: none
    // Each report has its own lists, so a reset= or headings= inside a sub-report is looked up
    // among that sub-report's groups and regions only.
    std::vector<PendingReset> resets;
    std::vector<PendingHeadings> headings;
};

// A region of the report's own bands (not of its sub-reports) by name.
Region *ownRegion(Report &r, const QString &name)
{
    std::vector<Band *> bands;
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::Detail, BandKind::Summary,
                       BandKind::PageFooter})
        if (r.hasBand(k))
            bands.push_back(k == BandKind::Title        ? &r.title()
                            : k == BandKind::PageHeader ? &r.pageHeader()
                            : k == BandKind::Detail     ? &r.detail()
                            : k == BandKind::Summary    ? &r.summary()
                                                        : &r.pageFooter());
    // Group headers and footers come last in the search.
    for (auto &g : r.groups()) {
        bands.push_back(&g->header());
        bands.push_back(&g->footer());
    }
    // A std::function because the lambda calls itself for nested regions. The search goes depth
    // first and checks a region before its children; it descends only into regions, which is what
    // keeps sub-reports out.
    std::function<Region *(const std::vector<std::unique_ptr<Component>> &)> search =
        [&](const std::vector<std::unique_ptr<Component>> &list) -> Region * {
        for (auto &c : list)
            if (auto *rg = dynamic_cast<Region *>(c.get())) {
                if (rg->name.compare(name, Qt::CaseInsensitive) == 0)
                    return rg;
                if (Region *inner = search(rg->children()))
                    return inner;
            }
        return nullptr;
    };
    for (Band *b : bands)
        if (Region *rg = search(b->components()))
            return rg;
    return nullptr;
}

// The constructor splits all lines into statements, so a malformed word anywhere is reported
// before any error of structure. parse() then consumes the statements; cursor and claimed names
// are not reset, so one object reads one layout.
class Parser
{
public:
    Parser(const std::vector<SourceLine> &lines, const LayoutResolver &res) : m_res(res)
    {
        for (const SourceLine &l : lines) {
            const std::vector<Word> words = tokenize(l);
            if (words.empty())
                continue;
            Stmt st;
            st.src = &l;
            // Also catches a line starting with '=', whose keyLen is 0.
            if (words[0].keyLen >= 0)
                fail(&l, words[0].text,
                     QStringLiteral("a line must start with a keyword, not '%1'").arg(words[0].text));
            st.keyword = words[0].text.toLower();
            for (size_t i = 1; i < words.size(); ++i) {
                const Word &w = words[i];
                if (w.keyLen == 0)
                    fail(&l, w.text, QStringLiteral("property without a name: '%1'").arg(w.text));
                // The key is lowered, the value keeps its case. A bare flag word counts as a
                // property only after another word or property, or in a group's header or footer.
                // In "label border 0 0 10 5 border" the first border is therefore the name and the
                // last one means border=true. Any other plain word after a property is an error.
                if (w.keyLen > 0)
                    st.props.emplace_back(w.text.left(w.keyLen).toLower(), w.text.mid(w.keyLen + 1));
                else if (isFlag(w.text) && (!st.args.isEmpty() || !st.props.empty() || takesNoWords(st.keyword)))
                    st.props.emplace_back(w.text.toLower(), QStringLiteral("true"));
                else if (!st.props.empty())
                    fail(&l, w.text, QStringLiteral("'%1' after the properties").arg(w.text));
                else
                    st.args << w.text;
            }
            m_stmts.push_back(std::move(st));
        }
    }

    std::unique_ptr<Report> parse(const QString &fileName)
    {
        // There is no statement to blame here, hence the direct throw. The check also guards
        // next(), which takes the last statement for its error and needs at least one.
        if (m_stmts.empty())
            throw LayoutError(fileName, 1, QString(), fileName + QStringLiteral(": empty layout"));
        const Stmt &first = next();
        if (first.keyword != QLatin1String("report"))
            fail(first.src, first.keyword,
                 QStringLiteral("expected 'report', found '%1'").arg(first.keyword));
        auto report = std::make_unique<Report>();
        if (first.args.size() != 1)
            fail(first.src, QString(), QStringLiteral("report takes one name"));
        report->name = first.args[0];
        // The report's name shares one set with the names of groups, bands and components.
        claim(first, report->name);
        Scope scope{report.get(), QString(), {}, {}};
        // Comes before the body, because groups and data components are checked against the
        // report's pipeline as they are read.
        applyReportProps(first, *report, scope);
        parseReportBody(scope, /*sub*/ false);
        // The body stops at the 'end' of the report, so whatever is left does not belong to it.
        if (m_pos < m_stmts.size())
            fail(m_stmts[m_pos].src, m_stmts[m_pos].keyword,
                 QStringLiteral("'%1' after the end of the report").arg(m_stmts[m_pos].keyword));
        return report;
    }

private:
    // Words that read as flags when they come after the geometry.
    static bool isFlag(const QString &w)
    {
        // Only these may be written without a value. Other booleans, such as visible and center,
        // need one: visible=no.
        static const QSet<QString> flags{QStringLiteral("wrap"),         QStringLiteral("stretch"),
                                         QStringLiteral("autosize"),     QStringLiteral("border"),
                                         QStringLiteral("twopass"),      QStringLiteral("keeptogether"),
                                         QStringLiteral("reprintheader"), QStringLiteral("keepwithprevious")};
        return flags.contains(w.toLower());
    }

    // A group's header and footer: no name or kind, only properties.
    static bool takesNoWords(const QString &keyword)
    {
        return keyword == QLatin1String("header") || keyword == QLatin1String("footer");
    }

    // Hands out the next statement and moves the cursor on. The reference stays valid through
    // nested calls, since m_stmts does not change after the constructor; parseComponent relies on
    // this when it returns to its statement after reading a region's children.
    const Stmt &next()
    {
        if (m_pos >= m_stmts.size()) {
            // Running out of statements means that a block is still open, and the last line read
            // is the closest place to point to.
            const SourceLine *last = m_stmts.back().src;
            fail(last, QStringLiteral("end"), QStringLiteral("missing 'end'"));
        }
        return m_stmts[m_pos++];
    }

    // Reserves a name for the whole layout, sub-reports included and ignoring case, so "Total" and
    // "total" clash. An empty name or "-" means unnamed and may occur any number of times.
    void claim(const Stmt &st, const QString &name)
    {
        if (name.isEmpty() || name == QLatin1String("-"))
            return;
        const QString key = name.toLower();
        if (m_names.contains(key))
            fail(st.src, name, QStringLiteral("the name '%1' is used twice").arg(name));
        m_names.insert(key);
    }

    // Run before the properties are applied, so that a misspelt key fails instead of being passed
    // over by the loops that read them.
    void allow(const Stmt &st, std::initializer_list<const char *> keys)
    {
        for (auto &p : st.props) {
            bool ok = false;
            for (const char *k : keys)
                if (p.first == QLatin1String(k)) {
                    ok = true;
                    break;
                }
            if (!ok)
                fail(st.src, p.first, QStringLiteral("unknown property '%1' of %2").arg(p.first, st.keyword));
        }
    }

    // Asks the resolver once per name and keeps the answer under the lower-case name, so "Orders"
    // and "orders" share one pipeline. An unknown name throws and is not stored.
    const PipelineRef &pipelineRef(const Stmt &st, const QString &name)
    {
        auto it = m_pipelines.find(name.toLower());
        if (it != m_pipelines.end())
            return it->second;
        std::optional<PipelineRef> ref = m_res.pipeline ? m_res.pipeline(name) : std::nullopt;
        if (!ref || !ref->pipeline)
            fail(st.src, name, QStringLiteral("unknown pipeline '%1'").arg(name));
        return m_pipelines.emplace(name.toLower(), *ref).first->second;
    }

    void checkField(const Stmt &st, const QString &pipelineName, const QString &field)
    {
        if (field.isEmpty())
            fail(st.src, QString(), QStringLiteral("%1 without field=").arg(st.keyword));
        const PipelineRef &ref = pipelineRef(st, pipelineName);
        // The comparison ignores case and nothing is corrected: the component or group later gets
        // the field name as the layout spells it.
        for (const QString &f : ref.fields)
            if (f.compare(field, Qt::CaseInsensitive) == 0)
                return;
        fail(st.src, field, QStringLiteral("unknown field '%1' of pipeline %2").arg(field, pipelineName));
    }

    // The pipeline a data component reads: its own or its report's.
    Pipeline *dataPipeline(const Stmt &st, Scope &scope, QString *nameOut)
    {
        // The report's pipeline is the default. A pipeline= on the statement replaces it, for this
        // component only.
        QString name = scope.pipelineName;
        for (auto &p : st.props)
            if (p.first == QLatin1String("pipeline"))
                name = p.second;
        // value(0) gives an empty string when the statement has no words, where indexing would not
        // be valid.
        if (name.isEmpty())
            fail(st.src, st.args.value(0), QStringLiteral("%1 has no pipeline").arg(st.keyword));
        *nameOut = name;
        return pipelineRef(st, name).pipeline;
    }

    // The pipeline goes to two places: its name into the scope, for checking fields and as the
    // default of data components, and its pointer into the report.
    void applyReportProps(const Stmt &st, Report &r, Scope &scope)
    {
        allow(st, {"pipeline", "paper", "orientation", "margins", "twopass", "printwhenempty"});
        for (auto &[k, v] : st.props) {
            if (k == QLatin1String("pipeline")) {
                scope.pipelineName = v;
                r.pipeline = pipelineRef(st, v).pipeline;
            } else if (k == QLatin1String("paper")) {
                // Sizes are portrait width and height in millimetres. Orientation is stored apart
                // from them, so the two properties can come in any order.
                r.page.paper =
                    choice<QSizeF>(st, k, v, {{"a4", QSizeF(210, 297)}, {"letter", QSizeF(215.9, 279.4)}});
            } else if (k == QLatin1String("orientation")) {
                r.page.orientation = choice<Orientation>(
                    st, k, v, {{"portrait", Orientation::Portrait}, {"landscape", Orientation::Landscape}});
            } else if (k == QLatin1String("margins")) {
                // One number sets all four sides.
                const double m = number(st, k, v);
                r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = m;
            } else if (k == QLatin1String("twopass")) {
                r.twoPass = boolean(st, k, v);
            } else if (k == QLatin1String("printwhenempty")) {
                r.printWhenEmpty = boolean(st, k, v);
            }
        }
    }

    // Reads bands and groups up to the report's 'end', then resolves what was left open. With sub
    // set, page headers and footers are refused as unknown bands.
    void parseReportBody(Scope &scope, bool sub)
    {
        Report &r = *scope.report;
        for (;;) {
            const Stmt &st = next();
            // Belongs to this report, since nested bands and groups have consumed their own 'end'
            // by now.
            if (st.keyword == QLatin1String("end"))
                break;
            if (st.keyword == QLatin1String("band")) {
                if (st.args.size() != 1)
                    fail(st.src, QString(), QStringLiteral("band takes its kind"));
                const QString kind = st.args[0].toLower();
                Band *b = nullptr;
                if (kind == QLatin1String("title"))
                    b = &r.title();
                else if (kind == QLatin1String("pageheader") && !sub)
                    b = &r.pageHeader();
                else if (kind == QLatin1String("detail"))
                    b = &r.detail();
                else if (kind == QLatin1String("summary"))
                    b = &r.summary();
                else if (kind == QLatin1String("pagefooter") && !sub)
                    b = &r.pageFooter();
                else
                    fail(st.src, st.args[0], QStringLiteral("unknown band '%1'").arg(st.args[0]));
                parseBand(st, *b, scope);
            } else if (st.keyword == QLatin1String("group")) {
                parseGroup(st, scope);
            } else {
                fail(st.src, st.keyword,
                     QStringLiteral("unknown statement '%1' in a report").arg(st.keyword));
            }
        }
        // All groups are known at this point, so the order of bands and groups in the layout does
        // not matter to reset=.
        for (const PendingReset &p : scope.resets) {
            Group *found = nullptr;
            for (auto &g : r.groups())
                if (g->name.compare(p.group, Qt::CaseInsensitive) == 0)
                    found = g.get();
            if (!found)
                fail(p.src, p.group, QStringLiteral("unknown group '%1'").arg(p.group));
            p.calc->resetGroup = found;
        }
        // Likewise, a headings= may name a region that stands further down than the band using it.
        for (const PendingHeadings &p : scope.headings) {
            Region *found = ownRegion(r, p.region);
            if (!found)
                fail(p.src, p.region, QStringLiteral("headings=%1: no region of that name in %2").arg(p.region, r.name));
            *p.target = found;
        }
    }

    void parseGroup(const Stmt &st, Scope &scope)
    {
        allow(st, {"field", "keeptogether", "reprintheader"});
        if (st.args.size() != 1)
            fail(st.src, QString(), QStringLiteral("group takes one name"));
        QString field;
        for (auto &p : st.props)
            if (p.first == QLatin1String("field"))
                field = p.second;
        // Checked first, because checkField would otherwise ask for a pipeline with an empty name
        // and report that instead.
        if (scope.pipelineName.isEmpty())
            fail(st.src, st.args[0],
                 QStringLiteral("group %1 in a report without a pipeline").arg(st.args[0]));
        // Field and name are both checked before the group is added to the report.
        checkField(st, scope.pipelineName, field);
        claim(st, st.args[0]);
        Group &g = scope.report->addGroup(field);
        g.name = st.args[0];
        for (auto &[k, v] : st.props) {
            if (k == QLatin1String("keeptogether"))
                g.keepTogether = boolean(st, k, v);
            else if (k == QLatin1String("reprintheader"))
                g.reprintHeader = boolean(st, k, v);
        }
        // Header and footer are both optional and may come in either order; a group may also end
        // at once.
        for (;;) {
            const Stmt &s = next();
            if (s.keyword == QLatin1String("end"))
                return;
            if (s.keyword == QLatin1String("header"))
                parseBand(s, g.header(), scope);
            else if (s.keyword == QLatin1String("footer"))
                parseBand(s, g.footer(), scope);
            else
                fail(s.src, s.keyword,
                     QStringLiteral("unknown band '%1' of group %2").arg(s.keyword, g.name));
        }
    }

    // Reads the properties and components of a report band or of a group's header or footer; the
    // statement that opens it has been consumed already.
    void parseBand(const Stmt &st, Band &b, Scope &scope)
    {
        // Page headers and footers take neither keepwithprevious nor headings.
        if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter)
            allow(st, {"name", "height", "visible"});
        else
            allow(st, {"name", "height", "visible", "keepwithprevious", "headings"});
        // Presence is tracked apart from the value, because height=0 is accepted while leaving
        // height out is an error.
        bool hasHeight = false;
        for (auto &[k, v] : st.props) {
            if (k == QLatin1String("name")) {
                claim(st, v);
                b.name = v;
            } else if (k == QLatin1String("height")) {
                b.height = number(st, k, v);
                hasHeight = true;
            } else if (k == QLatin1String("visible")) {
                b.visible = boolean(st, k, v);
            } else if (k == QLatin1String("keepwithprevious")) {
                b.keepWithPrevious = boolean(st, k, v);
            } else if (k == QLatin1String("headings")) {
                scope.headings.push_back({&b.headings, v, st.src});
            }
        }
        if (!hasHeight)
            fail(st.src, b.name, QStringLiteral("band without height="));
        // The list is local to the band, so a shift= can refer only to components of the same
        // band.
        std::vector<PendingShift> shifts;
        parseComponents(b, scope, shifts);
        resolveShifts(b.components(), shifts);
    }

    // Looks only at the direct children of the container, not inside nested regions, and refuses a
    // component that names itself.
    void resolveShifts(const std::vector<std::unique_ptr<Component>> &comps,
                       const std::vector<PendingShift> &shifts)
    {
        for (const PendingShift &p : shifts) {
            Component *target = nullptr;
            for (auto &c : comps)
                if (c->name.compare(p.target, Qt::CaseInsensitive) == 0)
                    target = c.get();
            if (!target || target == p.component)
                fail(p.src, p.target,
                     QStringLiteral("shift=%1: no such component in this band").arg(p.target));
            p.component->shiftRelativeTo = target;
        }
    }

    // A template because bands and regions both hold components and both offer add<T>().
    template <class C> void parseComponents(C &container, Scope &scope, std::vector<PendingShift> &shifts)
    {
        for (;;) {
            const Stmt &st = next();
            if (st.keyword == QLatin1String("end"))
                return;
            parseComponent(st, container, scope, shifts);
        }
    }

    // Checks the properties, creates the component, reads nested content if its kind has any, then
    // applies geometry and the common properties. A new kind has to set c and list its keys
    // through allowText or allowCommon.
    template <class C>
    void parseComponent(const Stmt &st, C &container, Scope &scope, std::vector<PendingShift> &shifts)
    {
        const QString &kind = st.keyword;
        // For example: label title 0 0 50 6 text="Sales". Flags and properties are not counted
        // here, as they are stored apart from the words.
        if (st.args.size() != 5)
            fail(st.src, kind, QStringLiteral("%1 takes a name, left, top, width and height").arg(kind));
        const QString name = st.args[0];
        double geo[4];
        for (int i = 0; i < 4; ++i)
            geo[i] = number(st, QStringLiteral("geometry"), st.args[i + 1]);
        // "-" creates a component without a name.
        const QString compName = name == QLatin1String("-") ? QString() : name;

        Component *c = nullptr;
        if (kind == QLatin1String("label")) {
            allowText(st, {"text"});
            // The container owns what add() creates; l and c merely borrow it. The word template
            // is needed because the type of container is not known until instantiation.
            auto *l = container.template add<Label>(compName);
            l->caption = prop(st, "text");
            c = l;
        } else if (kind == QLatin1String("dbtext") || kind == QLatin1String("dbmemo")) {
            const bool memo = kind == QLatin1String("dbmemo");
            // A memo has no format=, so giving one is an error.
            if (memo)
                allowText(st, {"field", "pipeline"});
            else
                allowText(st, {"field", "format", "pipeline"});
            QString pname;
            Pipeline *p = dataPipeline(st, scope, &pname);
            const QString field = prop(st, "field");
            // Checked against the pipeline the component really uses, which need not be the
            // report's.
            checkField(st, pname, field);
            DBText *t = memo ? container.template add<DBMemo>(compName, p, field)
                             : container.template add<DBText>(compName, p, field, prop(st, "format"));
            c = t;
        } else if (kind == QLatin1String("dbcalc")) {
            allowText(st, {"field", "calc", "reset", "format", "pipeline"});
            QString pname;
            Pipeline *p = dataPipeline(st, scope, &pname);
            const QString field = prop(st, "field");
            // A dbcalc without calc= sums.
            CalcKind k = CalcKind::Sum;
            if (st.has(QStringLiteral("calc")))
                k = choice<CalcKind>(st, QStringLiteral("calc"), prop(st, "calc"),
                                     {{"sum", CalcKind::Sum},
                                      {"average", CalcKind::Average},
                                      {"count", CalcKind::Count},
                                      {"min", CalcKind::Minimum},
                                      {"max", CalcKind::Maximum}});
            // Only count may do without field=. If one is given, it is checked for count as well.
            if (k != CalcKind::Count || !field.isEmpty())
                checkField(st, pname, field);
            // The null group stays in place unless reset= is given; then parseReportBody fills it
            // in at the end of the report.
            auto *d = container.template add<DBCalc>(compName, p, field, k, nullptr, prop(st, "format"));
            if (st.has(QStringLiteral("reset")))
                scope.resets.push_back({d, prop(st, "reset"), st.src});
            c = d;
        } else if (kind == QLatin1String("variable")) {
            allowText(st, {"type", "format"});
            // A variable without type= holds a real number.
            VariableType t = VariableType::Real;
            if (st.has(QStringLiteral("type")))
                t = choice<VariableType>(st, QStringLiteral("type"), prop(st, "type"),
                                         {{"integer", VariableType::Integer},
                                          {"real", VariableType::Real},
                                          {"text", VariableType::Text},
                                          {"date", VariableType::Date}});
            c = container.template add<Variable>(compName, t, prop(st, "format"));
        } else if (kind == QLatin1String("system")) {
            allowText(st, {"value", "format"});
            // There is no default: without value= the empty string reaches choice(), which fails
            // and lists the valid names.
            const SystemValue v = choice<SystemValue>(st, QStringLiteral("value"), prop(st, "value"),
                                                      {{"printdatetime", SystemValue::PrintDateTime},
                                                       {"printdate", SystemValue::PrintDate},
                                                       {"page", SystemValue::PageNumber},
                                                       {"pagecount", SystemValue::PageCount},
                                                       {"pageofm", SystemValue::PageNofM}});
            c = container.template add<SystemVariable>(compName, v, prop(st, "format"));
        } else if (kind == QLatin1String("image") || kind == QLatin1String("dbimage")) {
            // The pointer is to the base type, so fit and center are handled once for both kinds.
            Image *img = nullptr;
            if (kind == QLatin1String("image")) {
                allowCommon(st, {"fit", "center"});
                img = container.template add<Image>(compName);
            } else {
                allowCommon(st, {"fit", "center", "field", "pipeline"});
                QString pname;
                Pipeline *p = dataPipeline(st, scope, &pname);
                const QString field = prop(st, "field");
                checkField(st, pname, field);
                img = container.template add<DBImage>(compName, p, field);
            }
            if (st.has(QStringLiteral("fit")))
                img->fit = choice<ImageFit>(st, QStringLiteral("fit"), prop(st, "fit"),
                                            {{"keepaspect", ImageFit::KeepAspect},
                                             {"stretch", ImageFit::Stretch},
                                             {"original", ImageFit::Original}});
            if (st.has(QStringLiteral("center")))
                img->center = boolean(st, QStringLiteral("center"), prop(st, "center"));
            c = img;
        } else if (kind == QLatin1String("line")) {
            allowCommon(st, {"position", "weight", "color"});
            auto *l = container.template add<Line>(compName);
            for (auto &[k, v] : st.props) {
                if (k == QLatin1String("position"))
                    l->position = choice<LinePosition>(st, k, v,
                                                       {{"top", LinePosition::Top},
                                                        {"bottom", LinePosition::Bottom},
                                                        {"left", LinePosition::Left},
                                                        {"right", LinePosition::Right}});
                else if (k == QLatin1String("weight"))
                    l->weight = number(st, k, v);
                else if (k == QLatin1String("color"))
                    l->color = color(st, k, v);
            }
            c = l;
        } else if (kind == QLatin1String("shape")) {
            allowCommon(st, {"kind", "brush", "pen", "penwidth"});
            auto *s = container.template add<Shape>(compName);
            for (auto &[k, v] : st.props) {
                if (k == QLatin1String("kind"))
                    s->kind = choice<ShapeKind>(st, k, v,
                                                {{"rectangle", ShapeKind::Rectangle},
                                                 {"roundrect", ShapeKind::RoundRect},
                                                 {"ellipse", ShapeKind::Ellipse}});
                else if (k == QLatin1String("brush"))
                    s->brush = color(st, k, v);
                else if (k == QLatin1String("pen"))
                    s->pen = color(st, k, v);
                else if (k == QLatin1String("penwidth"))
                    s->penWidth = number(st, k, v);
            }
            c = s;
        } else if (kind == QLatin1String("checkbox")) {
            allowCommon(st, {"text", "font", "color", "boxsize"});
            auto *b = container.template add<CheckBox>(compName, prop(st, "text"));
            for (auto &[k, v] : st.props) {
                if (k == QLatin1String("font"))
                    b->font = font(st, v);
                else if (k == QLatin1String("boxsize"))
                    b->boxSize = number(st, k, v);
            }
            // A second pass, because font= replaces the whole Font together with its colour. With
            // a single pass, color=red font=Arial,9 would lose the red.
            for (auto &[k, v] : st.props)
                if (k == QLatin1String("color"))
                    b->font.color = color(st, k, v);
            c = b;
        } else if (kind == QLatin1String("region")) {
            allowCommon(st, {"brush", "penwidth", "keepwithprevious", "headings"});
            auto *rg = container.template add<Region>(compName);
            for (auto &[k, v] : st.props) {
                if (k == QLatin1String("brush"))
                    rg->brush = color(st, k, v);
                else if (k == QLatin1String("penwidth"))
                    rg->penWidth = number(st, k, v);
                else if (k == QLatin1String("keepwithprevious"))
                    rg->keepWithPrevious = boolean(st, k, v);
                else if (k == QLatin1String("headings"))
                    scope.headings.push_back({&rg->headings, v, st.src});
            }
            // Claimed before the children are read, so that a child using the same name is
            // reported on its own line and not on the region's.
            claim(st, name);
            // Children shift relative to their siblings inside the region. The scope is passed on
            // unchanged, so reset= and headings= in here still belong to the surrounding report.
            std::vector<PendingShift> inner;
            parseComponents(*rg, scope, inner);
            resolveShifts(rg->children(), inner);
            c = rg;
        } else if (kind == QLatin1String("subreport")) {
            allowCommon(st, {"pipeline", "keeptogether"});
            auto *s = container.template add<SubReport>(compName);
            // Used when a headings= inside the sub-report can't be resolved, to say where the
            // region was looked for.
            s->report().name = compName;
            claim(st, name);
            // The fresh scope does not inherit the outer pipeline. Data components in a sub-report
            // need a pipeline= there or on themselves, and groups need it on the sub-report.
            Scope inner{&s->report(), QString(), {}, {}};
            for (auto &[k, v] : st.props) {
                if (k == QLatin1String("pipeline")) {
                    inner.pipelineName = v;
                    s->report().pipeline = pipelineRef(st, v).pipeline;
                } else if (k == QLatin1String("keeptogether")) {
                    s->keepTogether = boolean(st, k, v);
                }
            }
            // Consumes everything up to the sub-report's own 'end' and resolves its resets and
            // headings before returning.
            parseReportBody(inner, /*sub*/ true);
            c = s;
        } else {
            fail(st.src, kind, QStringLiteral("unknown component kind '%1'").arg(kind));
        }

        // These two have claimed their names above; a second claim would always fail as a
        // duplicate.
        if (kind != QLatin1String("region") && kind != QLatin1String("subreport"))
            claim(st, name);
        c->setGeometry(geo[0], geo[1], geo[2], geo[3]);
        // For a region, shifts is the list of the container around it and not the inner one, so
        // the region itself moves relative to its siblings.
        for (auto &[k, v] : st.props) {
            if (k == QLatin1String("visible"))
                c->visible = boolean(st, k, v);
            else if (k == QLatin1String("shift"))
                shifts.push_back({c, v, st.src});
        }
        if (auto *t = dynamic_cast<TextComponent *>(c))
            applyText(st, *t);
    }

    // Gives the first value of key, or an empty string when it is missing. Where a missing and an
    // empty value must be told apart, callers ask has() first.
    static QString prop(const Stmt &st, const char *key)
    {
        for (auto &p : st.props)
            if (p.first == QLatin1String(key))
                return p.second;
        return {};
    }

    // The keys accepted for all component kinds, plus those of the kind at hand.
    void allowCommon(const Stmt &st, std::initializer_list<const char *> extra)
    {
        std::vector<const char *> keys{"visible", "shift"};
        keys.insert(keys.end(), extra.begin(), extra.end());
        check(st, keys);
    }

    // Keys listed here have to be handled in applyText or parseComponent. One that is only listed
    // would be accepted and then have no effect.
    void allowText(const Stmt &st, std::initializer_list<const char *> extra)
    {
        std::vector<const char *> keys{"visible",    "shift",  "font",        "color",
                                       "align",      "wrap",   "stretch",     "autosize",
                                       "background", "border", "borderwidth", "padding"};
        keys.insert(keys.end(), extra.begin(), extra.end());
        check(st, keys);
    }

    // Does the work of allow() for a list that is put together at run time, which an
    // initializer_list can't be.
    void check(const Stmt &st, const std::vector<const char *> &keys)
    {
        for (auto &p : st.props) {
            bool ok = false;
            for (const char *k : keys)
                if (p.first == QLatin1String(k))
                    ok = true;
            if (!ok)
                fail(st.src, p.first, QStringLiteral("unknown property '%1' of %2").arg(p.first, st.keyword));
        }
    }

    // Works in two passes so that the order of font= and color= on the line does not matter.
    void applyText(const Stmt &st, TextComponent &t)
    {
        for (auto &[k, v] : st.props) {
            if (k == QLatin1String("font")) {
                // font() returns a Font with the default colour; the component's own colour is put
                // back, so font= alone does not change it.
                const QColor keep = t.font.color;
                t.font = font(st, v);
                t.font.color = keep;
            }
        }
        // Flags written without a value arrive here as "true" and go through boolean() like the
        // rest.
        for (auto &[k, v] : st.props) {
            if (k == QLatin1String("color"))
                t.font.color = color(st, k, v);
            else if (k == QLatin1String("align"))
                t.alignment = choice<Align>(
                    st, k, v, {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}});
            else if (k == QLatin1String("wrap"))
                t.wordWrap = boolean(st, k, v);
            else if (k == QLatin1String("stretch"))
                t.stretch = boolean(st, k, v);
            else if (k == QLatin1String("autosize"))
                t.autoSize = boolean(st, k, v);
            else if (k == QLatin1String("background"))
                t.background = color(st, k, v);
            else if (k == QLatin1String("border"))
                t.border = boolean(st, k, v);
            else if (k == QLatin1String("borderwidth"))
                t.borderWidth = number(st, k, v);
            else if (k == QLatin1String("padding"))
                t.padding = number(st, k, v);
        }
    }

    const LayoutResolver &m_res;
    std::vector<Stmt> m_stmts;
    // Index of the next statement to read, shared by the parse methods at every level of nesting.
    size_t m_pos = 0;
    // Lower-case names claimed so far.
    QSet<QString> m_names;
    // A std::map because its elements stay where they are when others are added, which keeps the
    // references returned by pipelineRef valid.
    std::map<QString, PipelineRef> m_pipelines;
};

} // namespace

// Fails by exception only: either the complete report is returned, or a LayoutError leaves the
// function and the unfinished report is destroyed with its unique_ptr.
std::unique_ptr<Report> loadLayout(const QString &fileName, const QString &text,
                                   const LayoutResolver &resolver)
{
    Expander ex(resolver);
    // The outermost file gets no parameters, so a ${key} in it is reported as undefined.
    ex.expand(fileName, text, {}, QString(), 0);
    Parser parser(ex.m_lines, resolver);
    return parser.parse(fileName);
}

} // namespace reportengine
