/*
 * Builds the SQL text and bound values for the search dialogs and maps result columns to grid
 * columns. A statement can be rewritten in two ways: as a list of lines, with the caller's SQL
 * wrapped as a subquery and the clauses replaced after marker lines, or as raw text, where
 * ordenaSql scans for the statement's own WHERE and ORDER BY. The first way must start from quadro
 * or quadroReport, because trocaWhere and trocaOrderBy throw when a marker is missing. Column
 * names go into the text through identificador, while the searched value stays a parameter that
 * predicado names and valorPredicado fills. The functions keep no state between calls.
 */
#include "forms/pesquisa_comum.h"

#include "session/db/query.h"

#include <QDate>
#include <QDateTime>

#include <stdexcept>

namespace ardel::pesquisa {

bool temNulo(const QString &texto)
{
    return texto.contains(QChar(u'\0'));
}

QString mensagemNulo()
{
    return QStringLiteral("O texto da pesquisa contém um caractere nulo e não pode ser pesquisado.");
}

// Sets the caller's own parameters on a query whose statement is already in place. The type held
// by each QVariant picks the setter, so an integer is bound as a number and not as text.
void vincula(ardel::db::Query &q, const Vinculos &vinculos)
{
    // Everything is checked before anything is bound, so a refused entry leaves the query's
    // parameters untouched. The search's own parameter name is reserved whatever its letter case.
    for (const Vinculo &v : vinculos) {
        if (v.nome.compare(QLatin1String(ParametroValor), Qt::CaseInsensitive) == 0)
            throw std::invalid_argument("Parâmetro reservado à pesquisa: " + v.nome.toStdString());
        if (temNulo(v.valor.toString()))
            throw std::invalid_argument("Valor com caractere nulo no parâmetro " + v.nome.toStdString());
    }
    for (const Vinculo &v : vinculos) {
        ardel::db::Param &p = q.paramByName(v.nome);
        const QVariant &x = v.valor;
        // Null is tested first; otherwise a null integer, for example, would be bound as 0.
        if (x.isNull()) {
            p.setNull();
            continue;
        }
        switch (x.typeId()) {
        case QMetaType::Bool:
            p.setBoolean(x.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            p.setInteger(x.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            p.setFloat(x.toDouble());
            break;
        case QMetaType::QDate:
            p.setDate(x.toDate());
            break;
        case QMetaType::QDateTime:
            p.setDateTime(x.toDateTime());
            break;
        // Types without a case of their own are bound as their text form.
        default:
            p.setString(x.toString());
            break;
        }
    }
}

// The entries are also the keys that predicado and valorPredicado compare against, so a changed or
// translated word must change there too. The first entry is what a newly filled combo box shows.
QStringList operadores5()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

// The same nine comparisons as operadores5, but with "Contendo" first and so preselected.
QStringList operadores2()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

// Changes only a to z, one character for one, so the length stays the same and accented letters
// are left alone: "ação" gives "AçãO".
QString maiusculas(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return r;
}

QString minusculas(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
    return r;
}

// Quotes a name for SQL and doubles any quote inside it: a"b becomes "a""b". Letter case is kept,
// and in a quoted name it counts.
QString identificador(const QString &nome)
{
    QString r = nome;
    r.replace(u'"', QStringLiteral("\"\""));
    return u'"' + r + u'"';
}

// Makes the LIKE wildcards in the user's text match literally: 50%_a becomes 50\%\_a. The
// backslash is escaped too, or one typed by the user would change the meaning of the character
// after it.
QString escapaLike(const QString &valor)
{
    QString r;
    r.reserve(valor.size() + 4);
    for (QChar c : valor) {
        if (c == u'\\' || c == u'%' || c == u'_')
            r += u'\\';
        r += c;
    }
    return r;
}

// The text is trimmed and escaped before the wildcards are added, so only the added ones act as
// wildcards. Empty text gives "%" or "%%", which matches any non-null value.
QString padraoLike(const QString &valor, Posicao posicao)
{
    const QString v = escapaLike(valor.trimmed());
    switch (posicao) {
    case Posicao::Iniciado:
        return v + u'%';
    case Posicao::Finalizado:
        return u'%' + v;
    case Posicao::Contendo:
        break;
    }
    return u'%' + v + u'%';
}

static bool ehLike(const QString &operador)
{
    return operador == u"Contendo" || operador == u"Iniciado" || operador == u"Finalizado";
}

// The operator becomes part of the SQL text, so it must be on the fixed list; anything else
// throws. The three LIKE forms share one predicate, and their difference lies only in the value
// from valorPredicado.
QString predicado(const QString &operador)
{
    const QString param = u':' + QLatin1String(ParametroValor);
    if (ehLike(operador))
        return QStringLiteral("LIKE ") + param;
    static const QStringList comparacoes = {QStringLiteral("="),  QStringLiteral("<"),
                                            QStringLiteral("<="), QStringLiteral(">"),
                                            QStringLiteral(">="), QStringLiteral("<>")};
    if (comparacoes.contains(operador))
        return operador + u' ' + param;
    throw std::invalid_argument("Operador de pesquisa desconhecido");
}

// Counterpart of predicado: "Finalizado" with "ana" gives "%ana", while "=" gives plain "ana". An
// unknown operator is not refused here but in predicado.
QString valorPredicado(const QString &operador, const QString &valor)
{
    if (operador == u"Contendo")
        return padraoLike(valor, Posicao::Contendo);
    if (operador == u"Iniciado")
        return padraoLike(valor, Posicao::Iniciado);
    if (operador == u"Finalizado")
        return padraoLike(valor, Posicao::Finalizado);
    return valor.trimmed();
}

// The cast to text lets Upper, Lower and LIKE work on columns that are not text, such as numbers.
// The case chosen here must match the one given to valorCaixa, or both sides of the comparison
// would differ in case.
QString expressaoColuna(const QString &coluna, Caixa caixa, const QString &operador)
{
    const QString id = identificador(coluna);
    switch (caixa) {
    case Caixa::Maiuscula:
        return QStringLiteral("Upper(CAST(%1 AS text))").arg(id);
    case Caixa::Minuscula:
        return QStringLiteral("Lower(CAST(%1 AS text))").arg(id);
    case Caixa::Identico:
        break;
    }
    // Bare column for the ordinary comparisons: the server converts the value
    // to the column's type.
    return ehLike(operador) ? QStringLiteral("CAST(%1 AS text)").arg(id) : id;
}

QString valorCaixa(const QString &valor, Caixa caixa)
{
    switch (caixa) {
    case Caixa::Maiuscula:
        return maiusculas(valor);
    case Caixa::Minuscula:
        return minusculas(valor);
    case Caixa::Identico:
        break;
    }
    return valor;
}

// The caller's SQL sits on a line of its own, so a "--" comment at its end cannot swallow the
// closing parenthesis once the lines are joined by line breaks. The markers come after it, in the
// order WHERE then ORDER BY, which trocaWhere relies on.
QStringList quadro(const QString &sql, const QString &orderField)
{
    QStringList l = {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") T"), QLatin1String(MarcadorWhere),
                     QLatin1String(MarcadorOrderBy)};
    if (!orderField.isEmpty())
        l.append(QStringLiteral("ORDER BY ") + identificador(orderField.trimmed()));
    return l;
}

QStringList quadroReport(const QString &sql)
{
    return {QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "), QLatin1String(MarcadorWhere),
            QLatin1String(MarcadorOrderBy)};
}

// The column side and the predicate are built from the same operator, so a LIKE always meets an
// expression cast to text.
QString linhaWhere(const QString &coluna, Caixa caixa, const QString &operador)
{
    return QStringLiteral("WHERE ") + expressaoColuna(coluna, caixa, operador) + u' ' + predicado(operador);
}

// Starts with AND, so it only fits after a WHERE line. With both flags set, or neither, there is
// nothing to filter and the result is empty.
QString linhaAtivo(const QString &coluna, bool ativos, bool inativos)
{
    if (ativos && !inativos)
        return QStringLiteral("AND %1 = 1").arg(identificador(coluna));
    if (inativos && !ativos)
        return QStringLiteral("AND %1 = 0").arg(identificador(coluna));
    return {};
}

// Searches from the end because the caller's SQL comes before the frame's markers: should it
// contain the same text, the frame's own marker still wins.
int ultimaLinha(const QStringList &linhas, const QString &marcador)
{
    for (int i = int(linhas.size()) - 1; i >= 0; --i)
        if (linhas.at(i).contains(marcador))
            return i;
    return -1;
}

int trocaWhere(QStringList &linhas, const QString &linhaWhere)
{
    const QString mw = QLatin1String(MarcadorWhere);
    const int w = ultimaLinha(linhas, mw);
    const int o = ultimaLinha(linhas, QLatin1String(MarcadorOrderBy));
    if (w < 0 || o < 0)
        throw std::logic_error("Pesquisa sem marcadores de clausula");
    if (o > w)
        linhas.remove(w, o - w);
    linhas.insert(w, mw);
    linhas.insert(w + 1, linhaWhere);
    return w + 1;
}

// Cuts the list at the ORDER BY marker and writes the marker and the new order again, so the
// marker survives for the next call. The WHERE lines before it are untouched.
void trocaOrderBy(QStringList &linhas, const QString &coluna)
{
    const QString mo = QLatin1String(MarcadorOrderBy);
    const int p = ultimaLinha(linhas, mo);
    if (p < 0)
        throw std::logic_error("Pesquisa sem marcadores de clausula");
    linhas.resize(p);
    linhas.append(mo);
    linhas.append(QStringLiteral("ORDER BY ") + identificador(coluna));
}

namespace {

bool letraDeNome(QChar c)
{
    return c == u'_' || c.isLetterOrNumber();
}

// Whether the word is the ASCII lower-case keyword, its letters A to Z in
// either case (a Unicode case fold would also take the Kelvin sign for k).
bool ehPalavra(QStringView palavra, QStringView chave)
{
    if (palavra.size() != chave.size())
        return false;
    for (qsizetype k = 0; k < palavra.size(); ++k) {
        QChar c = palavra.at(k);
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
        if (c != chave.at(k))
            return false;
    }
    return true;
}

// End of the word starting at i: a "$" inside a name is part of it.
qsizetype fimPalavra(const QString &s, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < s.size() && (letraDeNome(s.at(j)) || s.at(j) == u'$'))
        ++j;
    return j;
}

// End of the literal, quoted name, comment or dollar-quoted text that starts
// at i (the end of the text when it is never closed); i when none starts
// there. The same rules as the parameter scan of the data layer.
qsizetype fimTrecho(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    // Doubled quotes are skipped as a pair, so 'a''b' is one literal.
    if (c == u'\'' || c == u'"') {
        // Doubled quotes stay inside; an E'' literal also takes backslash escapes.
        const bool barra = c == u'\'' && i > 0 && (s.at(i - 1) == u'E' || s.at(i - 1) == u'e')
                           && (i < 2 || !letraDeNome(s.at(i - 2)));
        // In E'a\'b' the scan jumps over the backslash and the quote after it, and ends at the
        // last quote. An E that closes a longer word does not count as the prefix.
        qsizetype j = i + 1;
        while (j < n) {
            if (barra && s.at(j) == u'\\') {
                j += 2;
                continue;
            }
            if (s.at(j) == c) {
                if (j + 1 < n && s.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
        // Stops at the line break and not past it, which is how acabaEmComentarioDeLinha tells a
        // closed comment from an open one.
        const qsizetype j = s.indexOf(u'\n', i);
        return j < 0 ? n : j;
    }
    if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
        // Block comments nest.
        int nivel = 1;
        qsizetype j = i + 2;
        while (j < n && nivel > 0) {
            if (s.at(j) == u'/' && j + 1 < n && s.at(j + 1) == u'*') {
                ++nivel;
                j += 2;
            } else if (s.at(j) == u'*' && j + 1 < n && s.at(j + 1) == u'/') {
                --nivel;
                j += 2;
            } else {
                ++j;
            }
        }
        return j;
    }
    if (c == u'$' && (i == 0 || !letraDeNome(s.at(i - 1)))) {
        // "$tag$" or "$$"; "$1" is a parameter.
        qsizetype j = i + 1;
        if (j < n && (s.at(j) == u'_' || s.at(j).isLetter()))
            while (j < n && letraDeNome(s.at(j)))
                ++j;
        // No second "$" follows, as in "$1", so this is not a quoted text and the caller reads on
        // from here.
        if (j >= n || s.at(j) != u'$')
            return i;
        const QStringView tag = QStringView(s).mid(i, j - i + 1);
        // The closing tag must be the same as the opening one: in $a$x$a$ the tag is $a$, found
        // again at 4, and the end is 7.
        const qsizetype fim = s.indexOf(tag, j + 1);
        return fim < 0 ? n : fim + tag.size();
    }
    return i;
}

// Past the blanks and comments from i.
qsizetype pulaBrancos(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    for (;;) {
        while (i < n && s.at(i).isSpace())
            ++i;
        if (i + 1 < n && ((s.at(i) == u'-' && s.at(i + 1) == u'-') || (s.at(i) == u'/' && s.at(i + 1) == u'*')))
            i = fimTrecho(s, i);
        else
            return i;
    }
}

// The statement's own WHERE and ORDER BY (start and end of the words; -1
// when absent): the first ones at parenthesis depth 0, outside literals,
// quoted names, comments and parameter names. A subquery's or a window's
// ORDER BY and a "where" inside a name are not the statement's.
struct Clausulas
{
    qsizetype where = -1, fimWhere = -1;
    qsizetype order = -1, fimOrder = -1;
};

// One pass over the text that skips whole stretches, so a keyword inside a literal or comment is
// never looked at. Words are consumed whole, which is why "somewhere" is not taken for "where".
Clausulas clausulas(const QString &s)
{
    Clausulas c;
    const qsizetype n = s.size();
    int nivel = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype fim = fimTrecho(s, i);
        if (fim > i) {
            i = fim;
            continue;
        }
        const QChar ch = s.at(i);
        if (ch == u'(') {
            ++nivel;
        } else if (ch == u')') {
            // A surplus closing parenthesis does not push the depth below 0, where no later clause
            // would match.
            if (nivel > 0)
                --nivel;
        } else if (ch == u':' && i + 1 < n && s.at(i + 1) == u':') {
            // A "::" is stepped over as a pair, so its second colon is not taken for the start of
            // a parameter.
            i += 2;
            continue;
        } else if (ch == u':' && i + 1 < n && letraDeNome(s.at(i + 1))) {
            // The name after the colon is skipped, so a parameter called :where is not taken for
            // the clause.
            i = fimPalavra(s, i + 1);
            continue;
        } else if (letraDeNome(ch)) {
            qsizetype j = fimPalavra(s, i);
            const QStringView palavra = QStringView(s).mid(i, j - i);
            if (nivel == 0 && c.where < 0 && ehPalavra(palavra, u"where")) {
                c.where = i;
                c.fimWhere = j;
            } else if (nivel == 0 && c.order < 0 && ehPalavra(palavra, u"order")) {
                // "order" counts only when "by" is the next word, with blanks or comments allowed
                // between, so a column named order is passed over.
                const qsizetype k = pulaBrancos(s, j);
                if (k < n && letraDeNome(s.at(k))) {
                    const qsizetype e = fimPalavra(s, k);
                    if (ehPalavra(QStringView(s).mid(k, e - k), u"by")) {
                        c.order = i;
                        c.fimOrder = e;
                        j = e;
                    }
                }
            }
            i = j;
            continue;
        }
        ++i;
    }
    return c;
}

// Whether the text ends inside a "--" comment, which would swallow whatever
// follows on its line.
bool acabaEmComentarioDeLinha(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype fim = fimTrecho(s, i);
        // Only an unclosed "--" comment both starts with "-" and reaches the end of the text; a
        // lone minus at the end gives its own position back.
        if (fim == s.size() && s.at(i) == u'-')
            return true;
        i = fim > i ? fim : i + 1;
    }
    return false;
}

} // namespace

QString ordenaSql(const QString &texto, const QString &coluna)
{
    QString corpo = texto;
    if (corpo.endsWith(u'\n'))
        corpo.chop(1);
    // Offsets found in the text itself: a case-converted copy may differ
    // in length ('İ' lower-cases to two characters).
    const Clausulas c = clausulas(corpo);
    const qsizetype pw = c.where;
    const qsizetype po = c.order;
    QString cabeca = corpo;
    QString condicao;
    QString ordemAntiga;
    if (pw >= 0)
        cabeca = corpo.left(pw);
    else if (po >= 0)
        cabeca = corpo.left(po);
    // The condition runs from after the word WHERE to ORDER BY, or to the end when no order
    // follows.
    if (pw >= 0)
        condicao = (po > pw) ? corpo.mid(c.fimWhere, po - c.fimWhere) : corpo.mid(c.fimWhere);
    if (po >= 0) {
        ordemAntiga = corpo.mid(c.fimOrder);
        // Drops the single blank after BY so that the old order can be compared with the quoted
        // name.
        if (!ordemAntiga.isEmpty() && ordemAntiga.front().isSpace())
            ordemAntiga.remove(0, 1);
    }

    QString novo = cabeca;
    if (pw >= 0)
        novo += QStringLiteral(" where ") + condicao.trimmed();
    const QString q = identificador(coluna);
    // The statement's own order, not a text that merely looks like it.
    const bool descendente = ordemAntiga.trimmed() == q + QStringLiteral(" ASC /* ORDER ASC */");
    // The trimming above may have removed the line break that ended a comment, so one is put back
    // before the order.
    if (ordemAntiga != q && acabaEmComentarioDeLinha(novo))
        novo += u'\n';
    if (ordemAntiga != q)
        novo += QStringLiteral(" order by ") + q
              + (descendente ? QStringLiteral(" DESC /* ORDER DESC */") : QStringLiteral(" ASC /* ORDER ASC */"));
    return novo;
}

// A name given by the caller wins. Otherwise the letters ATIVO anywhere in the SQL, in either
// case, select that name.
QString nomeCampoAtivo(const QString &dadoPeloChamador, const QString &sql)
{
    if (dadoPeloChamador.isEmpty() && maiusculas(sql).contains(u"ATIVO"))
        return QStringLiteral("ATIVO");
    return dadoPeloChamador;
}

// Each grid column maps to a result column, or to -1 for none. With single selection the data
// starts at grid column 1: CODIGO, NOME, ATIVO map from 1, 2, 3 to 0, 1, 2, and ColunaAtivoGrade
// also points to 2. The result names are upper-cased for comparison but nomeCampo is not, so it
// must be given in upper case.
MapaGrade mapaGrade(const QStringList &colunas, bool multipla, const QString &nomeCampo)
{
    MapaGrade m;
    m.mapa.assign(ColunaAtivoGrade + 1, -1);
    for (int i = 0; i < colunas.size(); ++i) {
        const QString nome = maiusculas(colunas.at(i));
        if (!nomeCampo.isEmpty() && nome == nomeCampo)
            m.campoAtivo = i;
        if (multipla && nome == u"SEL")
            m.campoSel = i;
        const int coluna = multipla ? i : i + 1;
        // Columns past the ninth data column are searchable, not shown.
        if (coluna <= ColunasDados)
            m.mapa[coluna] = i;
    }
    if (m.campoAtivo >= 0)
        m.mapa[ColunaAtivoGrade] = m.campoAtivo;
    // With multiple selection, grid column 0 belongs to SEL, whatever its position in the result,
    // or to nothing when the result has no such column.
    if (multipla)
        m.mapa[0] = m.campoSel;

    QStringList entradas = colunas;
    if (m.campoAtivo >= 0)
        entradas.removeAt(m.campoAtivo);
    // Counted after the active column is taken out but while SEL is still in. Single selection
    // adds one for grid column 0, which has no result column.
    m.visiveis = int(entradas.size()) + (multipla ? 0 : 1);
    m.ajustaConteudo = entradas.size() > 3;
    if (m.campoSel >= 0)
        entradas.removeAt(m.campoSel - (m.campoAtivo >= 0 && m.campoAtivo < m.campoSel ? 1 : 0));
    m.busca = entradas;
    return m;
}

} // namespace ardel::pesquisa
