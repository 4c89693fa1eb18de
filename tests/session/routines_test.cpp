/*
 * Runs the session's library routines against a scratch PostgreSQL database. The database and its
 * seed rows are made once for the suite, while each test, and each data row, gets its own data
 * module and connection. The routines and queries take no connection argument, so a module that
 * has adopted a connection must be alive before they are called. Tests that write to the shared
 * seed tables have to put the rows back, since later tests read them.
 */
#include "session/datamodule.h"
#include "session/db/dberror.h"
#include "session/db/query.h"
#include "session/routines.h"

#include "tests/support/scratchdb.h"

#include <libpq-fe.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <memory>

using namespace ardel;
// Lets Variant travel through QTest data columns and QFETCH, which store their values by
// meta-type.
Q_DECLARE_METATYPE(ardel::Variant)

class RoutinesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nomeDaEmpresa_data();
    void nomeDaEmpresa();
    void logotipo();
    void logotipoNeverRaises();
    void buscaCampo_data();
    void buscaCampo();
    void buscaCampoLetsErrorsThrough();
    void valorConfiguracao();
    void empresaAtual();
    void dataHoraServidor();
    void insereClausulaIn_data();
    void insereClausulaIn();
    void apagaClausulaIn();
    void insereClausulaInNumeros();
    void iif_data();
    void iif();
    void upperAZ_data();
    void upperAZ();

private:
    // Returns what the IN-list table holds for one key, as text to compare.
    QString clausulas(int chave);
    std::unique_ptr<testsupport::ScratchDb> m_db;
    std::unique_ptr<TDataModule_Library> m_dm;
    // Raw libpq handle that the module only borrows; cleanup() closes it.
    PGconn *m_host = nullptr;
    QImage m_logo;
};

void RoutinesTest::initTestCase()
{
    m_db = std::make_unique<testsupport::ScratchDb>();
    m_logo = QImage(5, 3, QImage::Format_RGB32);
    m_logo.fill(QColor(10, 200, 30));
    // One odd pixel in the last column and last row makes a flipped or shifted image show up when
    // the logo is read back.
    m_logo.setPixelColor(4, 2, QColor(255, 0, 0));
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    QVERIFY(m_logo.save(&buf, "BMP"));
    // The three companies cover the logo cases: a good image, a null column and bytes that do not
    // decode. The configuration row likewise has one filled and one null column for
    // valorConfiguracao(). The image goes in as hexadecimal text after \x, the input form of
    // bytea.
    m_db->exec("insert into ardel_fis.empresa (codigo_empresa, razao_social, logotipo) values"
               " (1, 'Comércio de Ações ltda', '\\x" + bmp.toHex().toStdString() + "'),"
               " (2, 'sem logotipo', null),"
               " (3, 'logotipo estragado', '\\x424d0000');"
               "insert into ardel.config_ardel (moeda_nacional, codigo_pais_empresa, nomenclatura_registro_exterior)"
               " values (1, 1058, null);");
}

void RoutinesTest::cleanupTestCase() { m_db.reset(); }

void RoutinesTest::init()
{
    // A new module per test keeps state such as the current company from leaking; empresaAtual()
    // depends on starting with none set.
    m_dm = std::make_unique<TDataModule_Library>(nullptr, QStringLiteral("/nonexistent"));
    m_host = m_db->connect();
    m_dm->Database1.adopt(m_host);
}

void RoutinesTest::cleanup()
{
    // The module goes first because it still refers to the adopted handle; finishing the
    // connection before that would leave it with a dangling pointer.
    m_dm.reset();
    PQfinish(m_host);
    m_host = nullptr;
}

// Turns each row into number|date|text and joins the rows with semicolons, so inserting 15 reads
// back as 15|-|-. The dashes are needed because joining a null with || makes the whole SQL
// expression null. Sorting is on the finished text, not on the number, which makes the result
// independent of insertion order. No rows give an empty string.
QString RoutinesTest::clausulas(int chave)
{
    db::Query q;
    q.setSql(QStringLiteral("select coalesce(numero::text, '-') || '|' || coalesce(to_char(data, 'YYYY-MM-DD HH24:MI:SS'), '-')"
                            " || '|' || coalesce(caracter, '-') from ardel.clausula_in where chave = :c order by 1"));
    q.paramByName(QStringLiteral("c")).setInteger(chave);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.field(0).asString();
    return out.join(u';');
}

void RoutinesTest::nomeDaEmpresa_data()
{
    QTest::addColumn<double>("code");
    QTest::addColumn<QString>("name");
    // Zero and negative codes stand for all companies and give a fixed label instead of a name.
    QTest::newRow("zero") << 0.0 << "<Todas>";
    QTest::newRow("negative") << -1.0 << "<Todas>";
    // Only the letters a to z are raised, so the stored "Comércio de Ações ltda" keeps its small
    // é, ç and õ.
    QTest::newRow("accents keep their case") << 1.0 << "COMéRCIO DE AçõES LTDA";
    QTest::newRow("unknown") << 999.0 << "";
}

void RoutinesTest::nomeDaEmpresa()
{
    QFETCH(double, code);
    QFETCH(QString, name);
    QCOMPARE(NomeDaEmpresa(code), name);
}

void RoutinesTest::logotipo()
{
    m_dm->SetEmpresa(1);
    const QImage img = LogotipoDaEmpresa();
    QVERIFY(!img.isNull());
    QCOMPARE(img.size(), m_logo.size());
    // Checks the odd corner pixel as well as the fill colour, since the size alone would also
    // match an image stored upside down.
    QCOMPARE(img.pixelColor(4, 2), QColor(255, 0, 0));
    QCOMPARE(img.pixelColor(0, 0), QColor(10, 200, 30));
    m_dm->SetEmpresa(2);
    QVERIFY(LogotipoDaEmpresa().isNull());
    m_dm->SetEmpresa(77); // no such company
    QVERIFY(LogotipoDaEmpresa().isNull());
}

void RoutinesTest::logotipoNeverRaises()
{
    m_dm->SetEmpresa(3); // not a bitmap
    QVERIFY(LogotipoDaEmpresa().isNull());
    // Without any usable connection.
    m_dm->Database1.close();
    // The adopted connection is closed first, so that the lookup cannot go on using it. The
    // failure must then come back as a null image, not as an exception.
    m_dm->Database1.setParams({QStringLiteral("SERVER NAME=dbname=banco_inexistente")});
    QVERIFY(LogotipoDaEmpresa().isNull());
}

void RoutinesTest::buscaCampo_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<Variant>("expected");
    QTest::newRow("found by number") << "ARDEL_FIS.EMPRESA" << "RAZAO_SOCIAL" << "CODIGO_EMPRESA" << ""
                                     << Variant(2) << Variant(QStringLiteral("sem logotipo"));
    // A text key still matches the numeric column, and the value comes back as a floating-point
    // Variant whatever the kind of the key.
    QTest::newRow("found by text key") << "ARDEL_FIS.EMPRESA" << "CODIGO_EMPRESA" << "CODIGO_EMPRESA" << ""
                                       << Variant(QStringLiteral("2")) << Variant(2.0);
    QTest::newRow("no row") << "ARDEL_FIS.EMPRESA" << "RAZAO_SOCIAL" << "CODIGO_EMPRESA" << "" << Variant(404)
                            << Variant::null();
    QTest::newRow("null column") << "ARDEL_FIS.EMPRESA" << "NOME_FANTASIA" << "CODIGO_EMPRESA" << "" << Variant(1)
                                 << Variant::null();
    // In SQL a comparison with null is never true, so a null key finds no row, even where the
    // column itself holds nulls.
    QTest::newRow("null key matches nothing") << "ARDEL_FIS.EMPRESA" << "RAZAO_SOCIAL" << "CODIGO_EMPRESA" << ""
                                              << Variant::null() << Variant::null();
    QTest::newRow("empty key matches nothing") << "ARDEL_FIS.EMPRESA" << "RAZAO_SOCIAL" << "CODIGO_EMPRESA" << ""
                                               << Variant(QString()) << Variant::null();
    // The filter is added to the key condition: company 2 exists, but its logo is null, so no row
    // is left.
    QTest::newRow("filter") << "ARDEL_FIS.EMPRESA" << "RAZAO_SOCIAL" << "CODIGO_EMPRESA" << "LOGOTIPO IS NOT NULL"
                            << Variant(2) << Variant::null();
    // Table, column and key act as SQL text, so an expression works as a column and the constant 1
    // as a key. Only the value is compared as data.
    QTest::newRow("expression over dual") << "DUAL" << "2 + 3" << "1" << "" << Variant(QStringLiteral("1"))
                                          << Variant::integer(5);
    // Pasted into the statement, this text would close its quote and match every row; taken as a
    // value, it equals no company name.
    QTest::newRow("key text is a value, not SQL")
        << "ARDEL_FIS.EMPRESA" << "RAZAO_SOCIAL" << "RAZAO_SOCIAL" << ""
        << Variant(QStringLiteral("x' or '1'='1")) << Variant::null();
}

void RoutinesTest::buscaCampo()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, key);
    QFETCH(QString, filter);
    QFETCH(Variant, value);
    QFETCH(Variant, expected);
    const Variant got = BuscaCampo(table, column, key, filter, value);
    // The kind is checked before the text because toString() alone cannot tell the integer 5 from
    // the string "5". Comparing kind names also makes a failure readable.
    QCOMPARE(kindName(got.kind()), kindName(expected.kind()));
    QCOMPARE(got.toString(), expected.toString());
}

// In contrast to the logo lookup, a database error here reaches the caller, so a misspelt table is
// not mistaken for a missing row.
void RoutinesTest::buscaCampoLetsErrorsThrough()
{
    QVERIFY_THROWS_EXCEPTION(db::DbError, BuscaCampo(QStringLiteral("ARDEL.NAO_EXISTE"), QStringLiteral("X"),
                                                     QStringLiteral("Y"), QString(), Variant(1)));
}

void RoutinesTest::valorConfiguracao()
{
    const Variant moeda = ValorConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    // The numeric column arrives as Double even though it holds a whole number, hence toInt() for
    // the comparison.
    QCOMPARE(moeda.kind(), Variant::Kind::Double);
    QCOMPARE(moeda.toInt(), 1);
    QVERIFY(ValorConfiguracao(QStringLiteral("NOMENCLATURA_REGISTRO_EXTERIOR")).isNull());
    db::Query q;
    // Empties the table to show that a missing row gives null just as a null column does. The
    // insert at the end restores the row for other tests.
    q.setSql(QStringLiteral("delete from ardel.config_ardel"));
    q.execSql();
    QVERIFY(ValorConfiguracao(QStringLiteral("MOEDA_NACIONAL")).isNull());
    m_db->exec("insert into ardel.config_ardel (moeda_nacional, codigo_pais_empresa) values (1, 1058)");
}

void RoutinesTest::empresaAtual()
{
    // A session that never set its company.
    Variant v = EmpresaAtual();
    // An unset company reads as the integer 0, not as null, so callers can use it as a number
    // straight away.
    QCOMPARE(v.kind(), Variant::Kind::Integer);
    QCOMPARE(v.toInt(), 0);
    m_dm->SetEmpresa(12);
    v = EmpresaAtual();
    QCOMPARE(v.kind(), Variant::Kind::Integer);
    QCOMPARE(v.toInt(), 12);
}

void RoutinesTest::dataHoraServidor()
{
    const QDateTime server = DataHoraServidor();
    QVERIFY(server.isValid());
    // The server time is expected in whole seconds.
    QCOMPARE(server.time().msec(), 0);
    // Allows two minutes either way for the query and for clocks that differ slightly; a time zone
    // mix-up would be off by far more.
    QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120);
}

void RoutinesTest::insereClausulaIn_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<QString>("row"); // "" = must raise
    QTest::newRow("integer") << Variant(15) << "15|-|-";
    QTest::newRow("small integer") << Variant::smallInt(-3) << "-3|-|-";
    QTest::newRow("byte") << Variant::byte(200) << "200|-|-";
    QTest::newRow("double") << Variant(2.75) << "2.75|-|-";
    QTest::newRow("single") << Variant::single(0.5f) << "0.5|-|-";
    // Currency is built from a count of ten-thousandths, so 1234567 means 123.4567, and all four
    // decimals must reach the table.
    QTest::newRow("currency keeps cents") << Variant::currency(1234567) << "123.4567|-|-";
    QTest::newRow("text") << Variant(QStringLiteral("A1")) << "-|-|A1";
    QTest::newRow("8-bit text") << Variant::ansiString(QStringLiteral("B2")) << "-|-|B2";
    // A date without a time is stored as midnight. The first of February is also ambiguous when
    // written with slashes, which matters under the day-first setting used by the test.
    QTest::newRow("date") << Variant(QDate(2026, 2, 1)) << "-|2026-02-01 00:00:00|-";
    QTest::newRow("date and time") << Variant(QDateTime(QDate(2026, 12, 14), QTime(9, 8, 7)))
                                   << "-|2026-12-14 09:08:07|-";
    QTest::newRow("boolean") << Variant(true) << "";
    QTest::newRow("null") << Variant::null() << "";
    QTest::newRow("empty") << Variant() << "";
    // This and the next three rows hold numbers, yet their kinds are refused: 5 as a 64-bit
    // integer raises, while 15 as a plain integer is accepted.
    QTest::newRow("64-bit integer") << Variant(qint64(5)) << "";
    QTest::newRow("word") << Variant::word(5) << "";
    QTest::newRow("32-bit unsigned") << Variant::longWord(5) << "";
    QTest::newRow("8-bit signed") << Variant::shortInt(5) << "";
    QTest::newRow("OLE string") << Variant::oleStr(QStringLiteral("x")) << "";
    QTest::newRow("error") << Variant::error(1) << "";
}

void RoutinesTest::insereClausulaIn()
{
    QFETCH(Variant, value);
    QFETCH(QString, row);
    // A day-first session, as the set-up steps leave it.
    db::Query set;
    // Under DMY the server reads 02/01/2026 as 2 January, so a date sent month-first would come
    // back with day and month swapped.
    set.setSql(QStringLiteral("set datestyle = 'ISO, DMY'"));
    set.execSql();
    if (row.isEmpty()) {
        try {
            InsereClausulaIn(2, value);
            // Reached only when the insert did not throw; QFAIL records the failure and leaves the
            // test.
            QFAIL("must raise");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Tipo de dado inválido!"));
        }
        // A refused value must leave nothing behind under its key.
        QCOMPARE(clausulas(2), QString());
        return;
    }
    InsereClausulaIn(2, value);
    QCOMPARE(clausulas(2), row);
    ApagaClausulaIn(2);
}

void RoutinesTest::apagaClausulaIn()
{
    ApagaClausulaIn(9); // no rows: nothing happens
    InsereClausulaIn(4, Variant(1));
    InsereClausulaIn(4, Variant(2));
    InsereClausulaIn(5, Variant(QStringLiteral("L1")));
    // Both rows share key 4 and the row under key 5 is not listed, so separate keys can hold
    // separate lists at the same time.
    QCOMPARE(clausulas(4), QStringLiteral("1|-|-;2|-|-"));
    ApagaClausulaIn(4);
    QCOMPARE(clausulas(4), QString());
    QCOMPARE(clausulas(5), QStringLiteral("-|-|L1"));
    // Another session sees none of this session's rows.
    PGconn *other = m_db->connect();
    PGresult *r = PQexec(other, "select count(*) from ardel.clausula_in");
    QCOMPARE(QByteArray(PQgetvalue(r, 0, 0)), QByteArray("0"));
    PQclear(r);
    PQfinish(other);
}

// A list in one statement holds what inserting its values one by one holds.
void RoutinesTest::insereClausulaInNumeros()
{
    // A negative, a zero, a fraction and two very large numbers are mixed because the list routine
    // receives texts. Each text from toString(), whatever form it takes for 1e16, must give the
    // same stored number as the Variant itself.
    const QList<Variant> values{Variant(-3), Variant(0), Variant(2.75), Variant(15), Variant(1e16),
                                Variant(123456789012345.0)};
    QStringList texts;
    for (const Variant &v : values) {
        InsereClausulaIn(6, v);
        texts << v.toString();
    }
    const QString oneByOne = clausulas(6);
    // Six rows are joined by five semicolons. Without this check, two empty results would compare
    // equal and the test would prove nothing.
    QCOMPARE(oneByOne.count(u';'), values.size() - 1);
    ApagaClausulaIn(6);
    InsereClausulaInNumeros(6, texts);
    QCOMPARE(clausulas(6), oneByOne);
    ApagaClausulaIn(6);
    // An empty list is valid input: it inserts no row and raises nothing.
    InsereClausulaInNumeros(6, {});
    QCOMPARE(clausulas(6), QString());
    // Thousands of codes, as a long company list gives them.
    QStringList many;
    for (int i = 1; i <= 10000; ++i)
        many << QString::number(i);
    InsereClausulaInNumeros(6, many);
    // Ten thousand rows leave 9999 separators, so a lost or doubled row changes the count.
    QCOMPARE(clausulas(6).count(u';'), 9999);
    ApagaClausulaIn(6);
}

void RoutinesTest::iif_data()
{
    QTest::addColumn<Variant>("cond");
    QTest::addColumn<QString>("result");
    QTest::newRow("true") << Variant(true) << "sim";
    QTest::newRow("false") << Variant(false) << "nao";
    QTest::newRow("nonzero number") << Variant(3) << "sim";
    QTest::newRow("zero") << Variant(0.0) << "nao";
    QTest::newRow("text true") << Variant(QStringLiteral("TRUE")) << "sim";
    // An empty Variant counts as false, whereas a null one, in the next row, raises.
    QTest::newRow("empty") << Variant() << "nao";
    QTest::newRow("null raises") << Variant::null() << "";
}

void RoutinesTest::iif()
{
    QFETCH(Variant, cond);
    QFETCH(QString, result);
    // An empty expected text marks the row in which the condition must raise instead of choosing a
    // branch.
    if (result.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, IIf(cond, Variant("sim"), Variant("nao")));
        return;
    }
    QCOMPARE(IIf(cond, Variant("sim"), Variant("nao")).toString(), result);
}

void RoutinesTest::upperAZ_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("ascii") << "abc xyz 123" << "ABC XYZ 123";
    // Here ú, ç and ã stay small while the plain letters around them are raised, which differs
    // from QString::toUpper().
    QTest::newRow("accents stay") << "açúcar e maçã" << "AçúCAR E MAçã";
    QTest::newRow("already upper") << "ÁGUA" << "ÁGUA";
}

void RoutinesTest::upperAZ()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ardel::upperAZ(in), out);
}

// Runs with a core application only; QImage can load and save pictures without a GUI application,
// so no display is needed.
QTEST_GUILESS_MAIN(RoutinesTest)
#include "routines_test.moc"
