#pragma once

// What the search dialogs share: the statement frame edited line by line,
// the case conversion of the searched value and the comparison of the WHERE
// line.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel::pesquisa {

// Marker comments that locate the editable lines inside the statement frame.
inline constexpr char MarcadorWhere[] = "/* Clausula WHERE */";
inline constexpr char MarcadorOrderBy[] = "/* Clausula ORDER BY */";

// Name of the bound parameter that carries the searched value.
inline constexpr char ParametroValor[] = "valor_pesquisa";

// A value the caller binds to a named parameter of its own statement
// (":nome" in the text it hands to the dialog). Values never become
// statement text, so quotes and wildcards in them are plain characters.
struct Vinculo
{
    QString nome;
    QVariant valor;
};
using Vinculos = QList<Vinculo>;

// Binds every value onto q's parameter of that name (letter case ignored):
// null or invalid as null, Booleans, integers, floating numbers, dates and
// date-times as such, anything else as its text (untyped: the server reads
// it in the context). Throws std::invalid_argument, before binding anything,
// for the name ParametroValor (the dialogs' own) or a text holding a NUL
// character (the server would cut it there); DbError when the statement has
// no parameter of a given name.
void vincula(ardel::db::Query &q, const Vinculos &vinculos);

// Whether a text holds a NUL character, which no statement can carry.
bool temNulo(const QString &texto);

// What the dialogs tell the user who searches for such a text.
QString mensagemNulo();

// Comparison entries in the order of TF_PesquisaGlobal5.
QStringList operadores5();
// Comparison entries in the order of TF_PesquisaGlobal2.
QStringList operadores2();

// Only the letters a to z change case: accented letters stay as typed.
QString maiusculas(const QString &s);
QString minusculas(const QString &s);

// Column name as a quoted identifier, embedded double quotes doubled.
QString identificador(const QString &nome);

// LIKE pattern text that matches the value literally (backslash escapes).
QString escapaLike(const QString &valor);

// Where a LIKE search looks for the value.
enum class Posicao { Contendo, Iniciado, Finalizado };

// LIKE pattern that finds the trimmed value literally at that place: its own
// wildcards and the escape character are escaped, then the wildcards added.
QString padraoLike(const QString &valor, Posicao posicao);

enum class Caixa { Maiuscula, Minuscula, Identico };

// The comparison part of the WHERE line for one entry of the fixed list:
// the value itself travels as the parameter ParametroValor. Throws
// std::invalid_argument for an entry outside the list.
QString predicado(const QString &operador);
// The bound value for that comparison: trimmed, wrapped in wildcards for the
// LIKE entries (the value's own wildcards escaped).
QString valorPredicado(const QString &operador, const QString &valor);

// Column expression for the case choice. The column is made text for the
// case functions and for LIKE, so numeric and date columns compare as text.
QString expressaoColuna(const QString &coluna, Caixa caixa, const QString &operador);

// The value after the case choice.
QString valorCaixa(const QString &valor, Caixa caixa);

// The statement frame of the single-selection dialogs: the caller's
// statement as a derived table, the two markers and, when orderField is not
// empty, "ORDER BY <orderField trimmed, quoted>".
QStringList quadro(const QString &sql, const QString &orderField = {});
// The frame of the multi-selection dialog (never an ordering line).
QStringList quadroReport(const QString &sql);

// "WHERE <column expression> <comparison>" for the search controls. Throws
// std::invalid_argument for an operator outside the list.
QString linhaWhere(const QString &coluna, Caixa caixa, const QString &operador);

// The extra line of the active-flag filter: "AND <coluna> = 1" with only
// ativos, "= 0" with only inativos, empty with both (no restriction).
QString linhaAtivo(const QString &coluna, bool ativos, bool inativos);

// Index of the last line containing marker, or -1.
int ultimaLinha(const QStringList &linhas, const QString &marcador);

// Replaces the WHERE line of the frame (steps shared by every dialog): the
// ORDER BY lines stay. Returns the index of the new WHERE line.
int trocaWhere(QStringList &linhas, const QString &linhaWhere);

// Replaces everything from the ORDER BY marker on with the marker and
// "ORDER BY <coluna quoted>".
void trocaOrderBy(QStringList &linhas, const QString &coluna);

// TF_PesquisaGlobal's title click: the statement text (ending with a line
// break or not) rewritten as one line ordered by coluna, toggling between
// " ASC /* ORDER ASC */" and " DESC /* ORDER DESC */" on successive calls.
// The statement's own WHERE and ORDER BY are the first ones outside
// parentheses, literals ('' and E'' with their escapes, dollar-quoted text),
// quoted names and comments, as whole words (not "somewhere", nor a
// ":where" parameter) with the letters A to Z in either case; ORDER and BY
// may stand apart by blanks and comments. A subquery's or a window's ORDER BY
// is never the statement's. They are found at their offsets in texto itself
// (never in a case-converted copy, whose length may differ); the text before
// the WHERE (or the ORDER BY) is kept as written, the condition trimmed, the
// old order dropped; a line comment at the end gets a line break before the
// new order. No ordering is appended when the old order is exactly the
// quoted column; DESC follows when it is that column's ASC.
QString ordenaSql(const QString &texto, const QString &coluna);

// ---- the multi-selection grid ----------------------------------------------

// View columns of the multi-selection grid: 0 the check column, 1 to
// ColunasDados data, ColunaAtivoGrade the hidden flag.
inline constexpr int ColunasDados = 9;
inline constexpr int ColunaAtivoGrade = 10;

// The flag column's name for a use: the caller's, else "ATIVO" when the
// upper-cased statement mentions it anywhere, else empty.
QString nomeCampoAtivo(const QString &dadoPeloChamador, const QString &sql);

// How the output columns of a statement sit in the multi-selection grid.
struct MapaGrade
{
    // View column -> dataset column, -1 when unbound (ColunaAtivoGrade + 1
    // entries). In multi-selection the data columns are the output columns
    // by position (SEL first); otherwise output column i sits in view
    // column i + 1. Output columns past the ninth data column are not shown.
    std::vector<int> mapa;
    // Dataset column of the flag; -1 when there is none (no flag panel).
    int campoAtivo = -1;
    // Dataset column SEL in multi-selection; -1 otherwise.
    int campoSel = -1;
    // The search-column list: the output columns less the flag and SEL.
    QStringList busca;
    // Data view columns 1 .. visiveis - 1 are shown, the rest hidden.
    int visiveis = 0;
    // More than three entries (SEL counted): size columns to their content
    // instead of fitting them to the window.
    bool ajustaConteudo = false;
};

// nomeCampo is the upper-case flag name (empty: none). A flag the statement
// does not return gives no flag column.
MapaGrade mapaGrade(const QStringList &colunas, bool multipla, const QString &nomeCampo);

} // namespace ardel::pesquisa
