#pragma once

#include "session/variant.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ardel::db {
class Field;
} // namespace ardel::db

namespace ardel {

// Small database tasks shared by the forms. Each runs one statement on
// "Data_Base" and lets database errors propagate (LogotipoDaEmpresa aside).

// "<Todas>" for 0 or less; the company's name in upper case ("" when unknown).
QString NomeDaEmpresa(double empresa);

// The current company's logo (a BMP in the database); a null image when there
// is none or anything fails. Never raises.
QImage LogotipoDaEmpresa();

// SELECT <coluna> FROM <tabela> WHERE <campoChave> = :1 [AND (<filtro>)]
// tabela, coluna, campoChave and filtro become statement text: pass only
// fixed names and expressions from code, never what a user typed. The user's
// value travels in chave, bound as text (null and "" match nothing).
// Null when no row matches.
Variant BuscaCampo(const QString &tabela, const QString &coluna, const QString &campoChave, const QString &filtro,
                   const Variant &chave);

// A column of the configuration row. coluna becomes statement text: fixed
// names from code only. Null when there is no row.
Variant ValorConfiguracao(const QString &coluna);

// The session's current company as an integer (0 when none is set).
Variant EmpresaAtual();

// The database server's clock, to the second.
QDateTime DataHoraServidor();

// The keyed IN-list: replace a list by deleting its key and inserting the
// values again.
void ApagaClausulaIn(int chave);
// Numbers go to NUMERO, dates to DATA, texts to CARACTER; any other kind
// raises "Tipo de dado inválido!" before touching the database (a 64-bit
// integer too: pass codes as Variant(int) or Variant(double)).
void InsereClausulaIn(int chave, const Variant &valor);
// A whole list of numbers (their text, as InsereClausulaIn writes them) in
// one statement: a list of thousands of codes is one round trip, not one
// per code.
void InsereClausulaInNumeros(int chave, const QStringList &numeros);

Variant IIf(const Variant &condicao, const Variant &seVerdadeiro, const Variant &seFalso);

// Upper case of the letters a to z only; accented letters keep their case.
QString upperAZ(const QString &s);

// The value of a field of the current row as a variant (null for null).
Variant fieldValue(const db::Field &f);

} // namespace ardel
