/*
 * Checks two string helpers that prepare SQL for PostgreSQL: one rewrites :name placeholders to
 * $1, $2 and so on and reports the names, the other writes a string list as an array literal. Qt
 * Test runs each test once per row of its _data partner, and every row pairs an input with the
 * exact text expected. Only strings are compared, so the tests need no database and no application
 * object.
 */
#include "session/db/sqlparams.h"

#include <QTest>

using ardel::db::parseNamedParams;

class SqlParamsTest : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void textArray_data();
    void textArray();
};

void SqlParamsTest::parse_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("none") << "select 1 from dual" << "select 1 from dual" << QStringList{};
    QTest::newRow("one") << "select * from t where a = :empresa" << "select * from t where a = $1"
                         << QStringList{"empresa"};
    // Names match regardless of case and share one number, and the first spelling is the one kept.
    // The three spellings of empresa all become $1 and :x becomes $2, so the list holds two names,
    // not four.
    QTest::newRow("repeated, mixed case")
        << "where a = :Empresa and (b = :EMPRESA or :empresa = 0) and c = :x"
        << "where a = $1 and (b = $1 or $1 = 0) and c = $2" << QStringList{"Empresa", "x"};
    QTest::newRow("numeric name") << "SELECT c FROM t WHERE k = :1" << "SELECT c FROM t WHERE k = $1"
                                  << QStringList{"1"};
    QTest::newRow("names with digits and underscore")
        << "values (:CHAVE , :DADOS_2)" << "values ($1 , $2)" << QStringList{"CHAVE", "DADOS_2"};
    // A double colon is a cast and has to be taken as a unit, or :v::numeric would yield a second
    // parameter called numeric.
    QTest::newRow("cast") << "select :v::numeric, x::text" << "select $1::numeric, x::text" << QStringList{"v"};
    QTest::newRow("literal with colons")
        << "select to_char(d, 'HH24:MI:SS'), ':nao' from t where k = :k"
        << "select to_char(d, 'HH24:MI:SS'), ':nao' from t where k = $1" << QStringList{"k"};
    QTest::newRow("literal with doubled quote")
        << "select 'it''s :no' , :yes" << "select 'it''s :no' , $1" << QStringList{"yes"};
    // Inside E'...' a backslash escapes the quote, so this literal runs on past :no. Read as a
    // plain literal it would end early and :no would be numbered.
    QTest::newRow("escape literal")
        << "select E'a\\' :no', :yes" << "select E'a\\' :no', $1" << QStringList{"yes"};
    QTest::newRow("quoted identifier")
        << "select \"a:b\", \"x\"\":y\" from t where c = :c" << "select \"a:b\", \"x\"\":y\" from t where c = $1"
        << QStringList{"c"};
    QTest::newRow("line comment") << "select 1 -- :no\nwhere a = :yes" << "select 1 -- :no\nwhere a = $1"
                                  << QStringList{"yes"};
    QTest::newRow("block comment, nested")
        << "select /*PRG# 8906*/ /* a /* :no */ :no */ :yes" << "select /*PRG# 8906*/ /* a /* :no */ :no */ $1"
        << QStringList{"yes"};
    QTest::newRow("dollar quote") << "do $f$ begin :no; end $f$; select :yes" << "do $f$ begin :no; end $f$; select $1"
                                  << QStringList{"yes"};
    QTest::newRow("assignment is no parameter") << "x := 1" << "x := 1" << QStringList{};
    QTest::newRow("lone colon at end") << "select :" << "select :" << QStringList{};
    QTest::newRow("parameter right after parenthesis")
        << "call pkg_ardel.set_empresa(:empresa)" << "call pkg_ardel.set_empresa($1)" << QStringList{"empresa"};
    QTest::newRow("accented name") << "where a = :preço" << "where a = $1" << QStringList{"preço"};
}

void SqlParamsTest::parse()
{
    QFETCH(QString, sql);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    // Position links the two results: the name at index 0 belongs to $1, the next to $2. That is
    // why the order of names is compared too.
    const auto p = parseNamedParams(sql);
    QCOMPARE(p.text, text);
    QCOMPARE(p.names, names);
}

void SqlParamsTest::textArray_data()
{
    QTest::addColumn<QStringList>("elements");
    QTest::addColumn<QString>("literal");
    QTest::newRow("empty list") << QStringList{} << "{}";
    // The quotes tell a list with one empty string from an empty list, which is {}.
    QTest::newRow("empty element") << QStringList{""} << "{\"\"}";
    QTest::newRow("plain") << QStringList{"5", " 7 "} << "{\"5\",\" 7 \"}";
    QTest::newRow("separators stay inside") << QStringList{"5,7", "{1}"} << "{\"5,7\",\"{1}\"}";
    // Unquoted, PostgreSQL would read this element as a null instead of the four-letter text.
    QTest::newRow("NULL is a word") << QStringList{"NULL"} << "{\"NULL\"}";
    QTest::newRow("quote and backslash escaped") << QStringList{"a\"b\\c"} << "{\"a\\\"b\\\\c\"}";
}

void SqlParamsTest::textArray()
{
    QFETCH(QStringList, elements);
    QFETCH(QString, literal);
    QCOMPARE(ardel::db::textArrayLiteral(elements), literal);
}

QTEST_APPLESS_MAIN(SqlParamsTest)
#include "sqlparams_test.moc"
