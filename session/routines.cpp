/*
 * Runs short database tasks, one db::Query per call, and hands the answer back as a Variant,
 * string, image or date. Lookups that return a column of unknown type pass it through fieldValue,
 * which picks the Variant kind from the field type. The current company lives in the database
 * session and is read there with PKG_ARDEL.GET_EMPRESA. IN-list rows are grouped by CHAVE, and the
 * insert routines only add rows, so a list is replaced by calling ApagaClausulaIn first.
 */
#include "session/routines.h"

#include "session/db/dberror.h"
#include "session/db/query.h"

#include <stdexcept>

namespace ardel {

// Works on a copy and shifts only a to z, so "Ação" becomes "AçãO".
QString upperAZ(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return out;
}

Variant fieldValue(const db::Field &f)
{
    // Tested before the type, so a null column gives Null and not a 0 or an empty text from a
    // typed getter.
    if (f.isNull())
        return Variant::null();
    switch (f.type()) {
    case db::FieldType::Integer: {
        const qint64 v = f.asInteger();
        // Both limits count as 32-bit: 2147483647 becomes Integer, 2147483648 becomes Int64. The
        // kind matters later, because InsereClausulaIn takes Integer but raises on Int64.
        if (v >= INT32_MIN && v <= INT32_MAX)
            return Variant::integer(qint32(v));
        return Variant(v);
    }
    case db::FieldType::Float:
        return Variant(f.asFloat());
    case db::FieldType::Date:
    case db::FieldType::DateTime:
        return Variant(f.asDateTime());
    case db::FieldType::Boolean:
        return Variant(f.asBoolean());
    case db::FieldType::Blob:
        return Variant::bytes(f.asBlob());
    case db::FieldType::String:
        return Variant(f.asString());
    }
    return Variant::null();
}

QString NomeDaEmpresa(double empresa)
{
    // Leaves before a query is built, so zero and negative codes need no database.
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    db::Query q;
    q.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from ARDEL_FIS.EMPRESA WHERE Codigo_Empresa=:empresa /*PRG # 8906*/"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.open();
    // NOME is the alias set in the statement above; the two must change together.
    return upperAZ(q.fieldByName(QStringLiteral("NOME")).asString());
}

QImage LogotipoDaEmpresa()
{
    // The try block covers building the query as well as running and decoding it, so an error at
    // any of these points ends as a null image.
    try {
        db::Query q;
        q.addSql(QStringLiteral("SELECT LOGOTIPO FROM ARDEL_FIS.EMPRESA"));
        q.addSql(QStringLiteral(" WHERE CODIGO_EMPRESA = PKG_ARDEL.GET_EMPRESA()"));
        q.open();
        if (q.isEmpty())
            return {};
        const db::Field f = q.fieldByName(QStringLiteral("LOGOTIPO"));
        if (f.isNull())
            return {};
        QImage img;
        if (!img.loadFromData(f.asBlob(), "BMP"))
            return {};
        return img;
    } catch (...) {
        return {};
    }
}

Variant BuscaCampo(const QString &tabela, const QString &coluna, const QString &campoChave, const QString &filtro,
                   const Variant &chave)
{
    db::Query q;
    q.addSql(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ")
             + campoChave + QStringLiteral(" = :1"));
    // The brackets keep an OR inside filtro from widening the search: with "A = 1 OR B = 2" the
    // key must still match in both cases.
    if (!filtro.isEmpty())
        q.addSql(QStringLiteral("AND (") + filtro + QStringLiteral(")"));
    // An empty text is no value, as on the host's original server.
    const QString texto = chave.toString();
    // In SQL a comparison with NULL is never true, so the statement still runs but finds no row,
    // and the caller gets Null.
    if (texto.isEmpty())
        q.paramByName(QStringLiteral("1")).setNull();
    else
        q.paramByName(QStringLiteral("1")).setString(texto);
    q.open();
    if (q.isEmpty())
        return Variant::null();
    // Only the first row is read; without an ORDER BY the database decides which one that is when
    // several match.
    return fieldValue(q.field(0));
}

Variant ValorConfiguracao(const QString &coluna)
{
    db::Query q;
    // There is no WHERE clause: whichever row comes first is taken as the configuration.
    q.setSql(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ARDEL.CONFIG_ARDEL"));
    q.open();
    if (q.isEmpty())
        return Variant::null();
    return fieldValue(q.field(0));
}

Variant EmpresaAtual()
{
    db::Query q;
    q.setSql(QStringLiteral("select PKG_ARDEL.Get_Empresa() EMPRESA from dual"));
    q.open();
    const db::Field f = q.fieldByName(QStringLiteral("EMPRESA"));
    // A null company becomes 0, which NomeDaEmpresa in turn shows as "<Todas>".
    return Variant::integer(qint32(f.isNull() ? 0 : f.asInteger()));
}

QDateTime DataHoraServidor()
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT LOCALTIMESTAMP(0) \"Data\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

void ApagaClausulaIn(int chave)
{
    db::Query q;
    q.setSql(QStringLiteral("DELETE FROM ARDEL.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.paramByName(QStringLiteral("Chave")).setInteger(chave);
    q.execSql();
}

void InsereClausulaIn(int chave, const Variant &valor)
{
    // Holds the column name together with the bracket that closes the column list, so an Integer
    // gives "( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )".
    QString coluna;
    switch (valor.kind()) {
    case Variant::Kind::SmallInt:
    case Variant::Kind::Integer:
    case Variant::Kind::Single:
    case Variant::Kind::Double:
    case Variant::Kind::Currency:
    case Variant::Kind::Byte:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case Variant::Kind::Date:
        coluna = QStringLiteral("DATA )");
        break;
    case Variant::Kind::String:
    case Variant::Kind::UString:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        // OleStr, Boolean, Empty and Null are among the kinds that end here.
        throw std::runtime_error("Tipo de dado inválido!");
    }
    db::Query q;
    q.addSql(QStringLiteral("INSERT INTO ARDEL.CLAUSULA_IN ( CHAVE , "));
    q.addSql(coluna);
    q.addSql(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q.paramByName(QStringLiteral("CHAVE")).setInteger(chave);
    // Numbers are bound as text like strings are; toString writes a decimal point, so a Currency
    // of 15000 goes out as "1.5".
    if (valor.kind() == Variant::Kind::Date)
        // Typed, so the value never depends on the session's DateStyle.
        q.paramByName(QStringLiteral("DADOS")).setDateTime(valor.toDateTime());
    else
        q.paramByName(QStringLiteral("DADOS")).setString(valor.toString());
    q.execSql();
}

void InsereClausulaInNumeros(int chave, const QStringList &numeros)
{
    if (numeros.isEmpty())
        return;
    db::Query q;
    q.setSql(QStringLiteral("INSERT INTO ARDEL.CLAUSULA_IN ( CHAVE , NUMERO ) "
                            "SELECT :CHAVE , UNNEST( CAST( :DADOS AS NUMERIC[] ) )"));
    q.paramByName(QStringLiteral("CHAVE")).setInteger(chave);
    // Builds an array literal: "10" and "2.5" give "{10,2.5}", hence two rows. The items are not
    // quoted, so each must be plain number text; "1,5" would count as two numbers.
    q.paramByName(QStringLiteral("DADOS")).setString(QLatin1Char('{') + numeros.join(QLatin1Char(',')) + QLatin1Char('}'));
    q.execSql();
}

// Both values are evaluated before the call, unlike with the ?: operator, and a Null condition
// raises in toBool.
Variant IIf(const Variant &condicao, const Variant &seVerdadeiro, const Variant &seFalso)
{
    return condicao.toBool() ? seVerdadeiro : seFalso;
}

} // namespace ardel
