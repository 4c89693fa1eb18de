// Reports over queries of a private database: the pipeline walks what the
// query offers and where it stands, and fields of a query with no row print
// blank. Checked from the PDF.

#include "printing/engine/report.h"
#include "printing/query_pipeline.h"
#include "tests/support/scratchdb.h"
#include "session/db/connection.h"
#include "session/db/dberror.h"
#include "session/db/query.h"
#include "tests/printing/engine/pdfwords.h"

#include <QtTest>

using namespace reportengine;
using namespace Qt::StringLiterals;
using ardel::QueryPipeline;
using ardel::db::Query;

namespace {

// Brazilian separators and dates, 1.234,57 and 31/12/2026. Each report gets it explicitly, while
// initTestCase makes US English the default, so output that fell back to the default locale would
// differ.
const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);

// Line texts of page 1 whose first word is `first`, top to bottom.
QStringList linesStartingWith(const pdfwords::Doc &doc, const QString &first)
{
    // Takes the whole line at the height of each hit, so a word found in mid-line would bring in
    // its line as well. The tests search for words that stand only at the start of a line; "=Dois"
    // is a different word from "Dois".
    QStringList out;
    for (const auto &w : doc.find(first, 1))
        out << doc.lineText(1, w.yMid());
    return out;
}

// Puts a control at the top of its band, 4 high so that it fits the bands of 5 used here. It
// returns the concrete type, so a caller can keep, say, a Variable and set its text later.
template<class T>
T *place(T *c, double left, double width, Align a = Align::Left)
{
    c->setGeometry(left, 0, width, 4);
    c->font.size = 8;
    c->alignment = a;
    return c;
}

} // namespace

// One scratch database and one connection serve all tests. The tests just read qp_item, and each
// makes its own queries, so they don't depend on the order in which they run.
class QueryPipelineTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::ScratchDb> m_db;
    // Declared after m_db, so it is also destroyed before the database it is connected to.
    std::unique_ptr<ardel::db::Connection> m_conn;
    QTemporaryDir m_dir;

    // Data rows of one test share a name; each row writes the file anew before reading it.
    QString pdf(const QString &name) const { return m_dir.filePath(name + u".pdf"_s); }

    // With `open` false the statement is set but not run, which gives the tests a closed query
    // that a handler can open later.
    std::unique_ptr<Query> query(const QString &sql, bool open = true)
    {
        auto q = std::make_unique<Query>(*m_conn);
        q->setSql(sql);
        if (open)
            q->open();
        return q;
    }

private slots:
    void initTestCase()
    {
        // Reports print in their own locale (pt-BR here), not the process's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<testsupport::ScratchDb>();
        // Other tests count on these values: grupo 2 holds rows 2, 4 and 5, and valor adds up to
        // 16.50.
        m_db->exec(R"(
            create table qp_item (n int, grupo int, nome text, valor numeric);
            insert into qp_item values
              (1, 1, 'Um', 1.10), (2, 2, 'Dois', 2.20), (3, 1, 'Tres', 3.30),
              (4, 2, 'Quatro', 4.40), (5, 2, 'Cinco', 5.50);
        )");
        m_conn = std::make_unique<ardel::db::Connection>();
        m_conn->setParams({u"SERVER NAME=dbname="_s + QString::fromStdString(m_db->name())});
        m_conn->open();
    }

    // The connection goes first, so that no session is left on the database when it is released.
    void cleanupTestCase()
    {
        m_conn.reset();
        m_db.reset();
    }

    // A filtered query offers only its matching rows; the pipeline moves the
    // query and sees where a handler moved it.
    void followsFilterAndPosition()
    {
        auto q = query(u"select * from qp_item order by n"_s);
        q->setFilter(u"grupo = 2"_s);
        q->setFiltered(true);
        QueryPipeline p(*q);
        QCOMPARE(p.recordCount(), 3);
        // The column is created as valor and asked for as VALOR, so the lookup has to ignore case;
        // an unknown name gives -1 and raises nothing.
        QCOMPARE(p.fieldKind(p.fieldIndex(u"VALOR"_s)), FieldKind::Number);
        QCOMPARE(p.fieldIndex(u"nao_existe"_s), -1);

        QStringList walked;
        for (p.first(); !p.eof(); p.next()) {
            // recNo counts from 1 and recordIndex from 0, both over the filtered rows: Quatro,
            // with n = 4, is recNo 2 and index 1.
            QCOMPARE(q->recNo(), p.recordIndex() + 1);
            walked << p.text(u"nome"_s);
        }
        QCOMPARE(walked, (QStringList{u"Dois"_s, u"Quatro"_s, u"Cinco"_s}));
        // Pipeline and query share one position, so the end of one is the end of the other. Past
        // the last row a field reads as null, not as the value of the row just left.
        QVERIFY(q->eof());
        QVERIFY(p.isNull(u"nome"_s));

        // Moves the query behind the pipeline's back. The index follows to 1, which is Quatro, and
        // its 4.40 reads as 4.4 because trailing zeros are dropped.
        q->setRecNo(2);
        QCOMPARE(p.recordIndex(), 1);
        QCOMPARE(p.number(u"valor"_s).toString(), u"4.4"_s);
        p.last();
        QCOMPARE(q->fieldByName(u"nome"_s).asString(), u"Cinco"_s);

        // Printed: one line per offered row, and a handler reading the query
        // finds it on the row being printed.
        Report r;
        r.locale = ptBR;
        r.pipeline = &p;
        r.detail().height = 5;
        place(r.detail().add<DBText>(u"nome"_s, &p, u"nome"_s), 0, 30);
        place(r.detail().add<DBText>(u"valor"_s, &p, u"valor"_s, u"#,0.00"_s), 30, 20, Align::Right);
        auto *seen = place(r.detail().add<Variable>(u"visto"_s, VariableType::Text), 60, 30);
        // Runs before the band's controls are printed, so the text set here appears on the same
        // line as the row it was read from.
        r.detail().beforePrint = [&] { seen->setText(u"="_s + q->fieldByName(u"nome"_s).asString()); };
        // The pipeline still stands on the last row here, yet all three rows are expected: the
        // report goes back to the first one by itself.
        r.writePdf(pdf(u"filtered"_s));
        const auto doc = pdfwords::read(pdf(u"filtered"_s));
        QStringList lines;
        // Searches for the filtered-out names Um and Tres too, so a line printed for either of
        // them would make the comparison fail.
        for (const QString &name : {u"Um"_s, u"Dois"_s, u"Tres"_s, u"Quatro"_s, u"Cinco"_s})
            lines << linesStartingWith(doc, name);
        QCOMPARE(lines, (QStringList{u"Dois 2,20 =Dois"_s, u"Quatro 4,40 =Quatro"_s, u"Cinco 5,50 =Cinco"_s}));
    }

    // The layouts bind fields of queries that the band handlers open, close
    // or find empty while printing: with no row the field prints blank.
    void fieldWithoutRowPrintsBlank_data()
    {
        // A field can lack a row in two ways: its query is closed, or it is open and matched
        // nothing. Both must print blank, also when the state changes between two lines.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("openAtStart");
        QTest::addColumn<int>("switchAtLine"); // 0: never; else opens or closes it there
        QTest::addColumn<QStringList>("expected");
        const QString total = u"select sum(valor) as total from qp_item"_s;
        QTest::newRow("open") << total << true << 0 << QStringList{u"Linha 1 16,50 fim"_s, u"Linha 2 16,50 fim"_s};
        QTest::newRow("closed") << total << false << 0 << QStringList{u"Linha 1 fim"_s, u"Linha 2 fim"_s};
        // No row has n above 99, so this query is active but empty, unlike the sum above it, which
        // gives one row.
        QTest::newRow("empty") << u"select valor as total from qp_item where n > 99"_s << true << 0
                               << QStringList{u"Linha 1 fim"_s, u"Linha 2 fim"_s};
        QTest::newRow("opened on the second line") << total << false << 2
                                                   << QStringList{u"Linha 1 fim"_s, u"Linha 2 16,50 fim"_s};
        QTest::newRow("closed on the second line") << total << true << 2
                                                   << QStringList{u"Linha 1 16,50 fim"_s, u"Linha 2 fim"_s};
    }

    // Two sources are at work: `lines` drives the report and gives its two detail lines, while
    // `totals` is only read by a field and is never walked by the report.
    void fieldWithoutRowPrintsBlank()
    {
        QFETCH(QString, sql);
        QFETCH(bool, openAtStart);
        QFETCH(int, switchAtLine);
        QFETCH(QStringList, expected);
        auto totals = query(sql, openAtStart);
        QueryPipeline tp(*totals);
        MemoryPipeline lines({{u"n"_s, FieldKind::Number}});
        lines.addRow({1});
        lines.addRow({2});

        Report r;
        r.locale = ptBR;
        r.pipeline = &lines;
        r.detail().height = 5;
        place(r.detail().add<Label>(QString(), u"Linha"_s), 0, 10);
        place(r.detail().add<DBText>(u"n"_s, &lines, u"n"_s), 10, 10);
        place(r.detail().add<DBText>(u"total"_s, &tp, u"total"_s, u"#,0.00"_s), 20, 30, Align::Right);
        // Printed to the right of the total, so a blank total shows up as "Linha 1 fim" with
        // nothing between number and marker.
        place(r.detail().add<Label>(QString(), u"fim"_s), 60, 10);
        // Line numbers start at 1, so a switchAtLine of 0 never matches. The switch comes before
        // the band prints and thus already shows on that line: opened at 2, the first line is
        // blank and the second has 16,50.
        r.detail().beforePrint = [&] {
            if (lines.recordIndex() + 1 != switchAtLine)
                return;
            if (totals->isActive())
                totals->close();
            else
                totals->open();
        };
        r.writePdf(pdf(u"blank"_s));
        const auto doc = pdfwords::read(pdf(u"blank"_s));
        QCOMPARE(linesStartingWith(doc, u"Linha"_s), expected);
    }

    // A name the open query lacks is a layout error, not a blank.
    void unknownFieldOfOpenQueryRaises()
    {
        // The query is open and has a row, so the missing name cannot be taken for the missing row
        // that prints blank in the test above.
        auto q = query(u"select 1 as um"_s);
        QueryPipeline p(*q);
        Report r;
        r.locale = ptBR;
        r.pipeline = &p;
        r.detail().height = 5;
        place(r.detail().add<DBText>(u"dois"_s, &p, u"dois"_s), 0, 20);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, r.generate());
    }

    // What a field of each column type prints, without a display format and
    // with one.
    void fieldTexts_data()
    {
        // `expr` is pasted into the select as SQL, so its cast decides the column type that the
        // field sees.
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Without a format the time is left out when it is midnight; the next row keeps it.
        QTest::newRow("timestamp at midnight") << "timestamp '2026-03-02 00:00'" << "" << "02/03/2026";
        QTest::newRow("timestamp with time") << "timestamp '2026-03-02 14:05:09'" << "" << "02/03/2026 14:05:09";
        // In this mask mm is the month and nn the minutes, so 14:05:09 prints as 14:05.
        QTest::newRow("timestamp formatted") << "timestamp '2026-03-02 14:05:09'" << "dd/mm/yyyy hh:nn" << "02/03/2026 14:05";
        QTest::newRow("date") << "date '2026-12-31'" << "" << "31/12/2026";
        QTest::newRow("numeric plain") << "1234.500::numeric" << "" << "1234,5";
        // The part after the semicolon is used for negative values. -1234.565 is a tie and rounds
        // away from zero, to -1.234,57.
        QTest::newRow("numeric formatted") << "-1234.565::numeric" << "#,0.00;-#,0.00" << "-1.234,57";
        QTest::newRow("double formatted") << "2.5::float8" << "#,0.00;-#,0.00" << "2,50";
        QTest::newRow("integer agent code") << "42" << "000000" << "000042";
        // A null stays blank even with a format; it is not printed as 0,00.
        QTest::newRow("null number") << "null::numeric" << "#,0.00;-#,0.00" << "";
        QTest::newRow("text") << "'Moeda R$'" << "" << "Moeda R$";
    }

    void fieldTexts()
    {
        QFETCH(QString, expr);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        auto q = query(u"select %1 as v, 'fim' as marca"_s.arg(expr));
        QueryPipeline p(*q);
        Report r;
        r.locale = ptBR;
        r.pipeline = &p;
        r.detail().height = 5;
        place(r.detail().add<DBText>(u"marca"_s, &p, u"marca"_s), 0, 10);
        place(r.detail().add<DBText>(u"v"_s, &p, u"v"_s, format), 20, 60);
        r.writePdf(pdf(u"field"_s));
        const auto doc = pdfwords::read(pdf(u"field"_s));
        // For an empty expected text the trailing blank is trimmed away, leaving just "fim". That
        // marker keeps the line findable when the tested field prints nothing.
        QCOMPARE(linesStartingWith(doc, u"fim"_s), QStringList{(u"fim "_s + expected).trimmed()});
    }

    // The exact value of a field, as the band handlers read the statements'
    // totals: never through a double.
    void decimalOfAField_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("expected"); // the value's text, or "!" + part of the error
        QTest::newRow("numeric on a tie of cents") << "2799.905::numeric" << "2799.905";
        QTest::newRow("numeric with trailing zeros") << "-1234.500::numeric" << "-1234.5";
        QTest::newRow("numeric of 38 digits") << "1234567890123456789012345678901234.5678::numeric"
                                              << "1234567890123456789012345678901234.5678";
        // One more than 2 to the power 53: a double would turn it into 9007199254740992, so a
        // detour through one would show.
        QTest::newRow("bigint beyond a double") << "9007199254740993::bigint" << "9007199254740993";
        QTest::newRow("float as the server writes it") << "0.1::float8" << "0.1";
        // The server does this addition in float8, so the long tail is already part of its result
        // and has to be kept, not tidied to 0.3.
        QTest::newRow("float sum, the server's own double") << "0.1::float8 + 0.2::float8" << "0.30000000000000004";
        QTest::newRow("float with exponent") << "1e20::float8" << "100000000000000000000";
        // Infinity reads as 0, as null does, whereas the NaN in the last row has to raise.
        QTest::newRow("float infinity") << "'Infinity'::float8" << "0";
        QTest::newRow("null") << "null::numeric" << "0";
        QTest::newRow("number as text") << "'12.5'::text" << "12.5";
        QTest::newRow("text that is no number") << "'abc'::text" << "!abc";
        QTest::newRow("numeric NaN") << "'NaN'::numeric" << "!NaN";
    }

    void decimalOfAField()
    {
        QFETCH(QString, expr);
        QFETCH(QString, expected);
        auto q = query(u"select %1 as v"_s.arg(expr));
        QString got;
        try {
            got = ardel::decimalOf(q->fieldByName(u"v"_s)).toString();
            // Asks by name as well, in capitals, and expects the same value as from the field
            // object.
            QCOMPARE(ardel::decimalOf(*q, u"V"_s).toString(), got);
        } catch (const std::runtime_error &e) {
            // Turns an error into "!" and its message, the notation of the expected column, so
            // values and errors go through one comparison.
            got = u"!"_s + QString::fromUtf8(e.what());
        }
        // Both sides must carry the "!", so a value whose text merely contains the expected part
        // does not pass for an error.
        if (expected.startsWith(u'!'))
            QVERIFY2(got.startsWith(u'!') && got.contains(expected.mid(1)), qPrintable(got));
        else
            QCOMPARE(got, expected);
    }

    // A difference of two totals keeps its tie, which the mask then rounds
    // away from zero; a closed or empty query reads as 0, an unknown column
    // raises.
    void decimalOfAQuery()
    {
        // 2799.95 less 0.045 is exactly 2799.905, halfway between two cents. With doubles the
        // difference could fall just below the tie and print 2.799,90.
        auto q = query(u"select 2799.95::numeric as vendas, 0.045::numeric as devolucoes"_s);
        const Decimal net = ardel::decimalOf(*q, u"vendas"_s) - ardel::decimalOf(*q, u"devolucoes"_s);
        QCOMPARE(net.toString(), u"2799.905"_s);
        QCOMPARE(NumberFormat(u"#,0.00;-#,0.00"_s).format(net, NumberSeparators::of(ptBR)), u"2.799,91"_s);
        QCOMPARE(NumberFormat(u"#,0.00;-#,0.00"_s).format(-net, NumberSeparators::of(ptBR)), u"-2.799,91"_s);
        // The query is open, so the missing column is an error; the zeros below are for a missing
        // row.
        QVERIFY_THROWS_EXCEPTION(ardel::db::DbError, ardel::decimalOf(*q, u"nao_existe"_s));
        auto empty = query(u"select 1.5::numeric as v where false"_s);
        QVERIFY(ardel::decimalOf(*empty, u"v"_s).isZero());
        auto closed = query(u"select 1.5::numeric as v"_s, false);
        QVERIFY(ardel::decimalOf(*closed, u"v"_s).isZero());
    }

    // Totals of the server's numerics: exact up to 38 digits; a total past
    // them, or a value the engine cannot read, stops the report with an
    // error that names it.
    void serverNumbersInTotals_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("expected"); // printed total, or "!" + part of the error
        // The cents add up to a whole unit, .67 + .33 = 1.00, so the last digit goes from 5 to 6
        // with nothing lost across 35 whole digits.
        QTest::newRow("35 whole digits")
            << "(12345678901234567890123456789012345.67::numeric), (0.33)"
            << "12.345.678.901.234.567.890.123.456.789.012.346,00";
        // Each value has 38 digits and can be read alone; their sum,
        // 170141183460469231731687303715884105728, has 39. The error has to name the value.
        QTest::newRow("two halves of the range")
            << "(85070591730234615865843651857942052864::numeric), (85070591730234615865843651857942052864)"
            << "!85070591730234615865843651857942052864";
        // A one followed by 40 zeros: a single value is already too long, before anything is added
        // to it.
        QTest::newRow("41 digits") << "(1e40::numeric)" << "!10000000000000000000000000000000000000000";
        QTest::newRow("not a number") << "('NaN'::numeric)" << "!NaN";
    }

    void serverNumbersInTotals()
    {
        QFETCH(QString, rows);
        QFETCH(QString, expected);
        auto q = query(u"select v from (values %1) t(v)"_s.arg(rows));
        QueryPipeline p(*q);
        Report r;
        r.locale = ptBR;
        r.pipeline = &p;
        r.detail().height = 5;
        r.summary().height = 5;
        place(r.summary().add<Label>(QString(), u"total"_s), 0, 15);
        // Adds up v while the detail rows are walked and prints the result in the summary band.
        // The field is 170 wide so that the longest total fits on its line.
        place(r.summary().add<DBCalc>(u"soma"_s, &p, u"v"_s, CalcKind::Sum, nullptr, u"#,0.00;-#,0.00"_s), 20, 170,
              Align::Right);
        // If nothing is thrown, `error` stays empty and cannot contain the expected part, so a
        // report that wrongly succeeds fails here too.
        if (expected.startsWith(u'!')) {
            QString error;
            try {
                r.writePdf(pdf(u"total"_s));
            } catch (const std::runtime_error &e) {
                error = QString::fromUtf8(e.what());
            }
            QVERIFY2(error.contains(expected.mid(1)), qPrintable(u"error: \""_s + error + u'"'));
            return;
        }
        r.writePdf(pdf(u"total"_s));
        const auto doc = pdfwords::read(pdf(u"total"_s));
        QCOMPARE(linesStartingWith(doc, u"total"_s), QStringList{u"total "_s + expected});
    }
};

QTEST_MAIN(QueryPipelineTest)
#include "query_pipeline_test.moc"
