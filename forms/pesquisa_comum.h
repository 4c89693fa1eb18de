#pragma once

// What the search dialogs share: the statement frame edited line by line,
// the case conversion of the searched value and the comparison of the WHERE
// line.

#include <QString>
#include <QStringList>

namespace ardel::pesquisa {

// Marker comments that locate the editable lines inside the statement frame.
inline constexpr char MarcadorWhere[] = "/* Clausula WHERE */";
inline constexpr char MarcadorOrderBy[] = "/* Clausula ORDER BY */";

// Name of the bound parameter that carries the searched value.
inline constexpr char ParametroValor[] = "valor_pesquisa";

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

// Index of the last line containing marker, or -1.
int ultimaLinha(const QStringList &linhas, const QString &marcador);

// Replaces the WHERE line of the frame (steps shared by every dialog): the
// ORDER BY lines stay. Returns the index of the new WHERE line.
int trocaWhere(QStringList &linhas, const QString &linhaWhere);

// Replaces everything from the ORDER BY marker on with the marker and
// "ORDER BY <coluna quoted>".
void trocaOrderBy(QStringList &linhas, const QString &coluna);

} // namespace ardel::pesquisa
