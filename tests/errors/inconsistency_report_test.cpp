// The printed inconsistency list, written to PDF from rows in a private
// database and read back with positions.

#include "errors/inconsistency_report.h"
#include "printing/query_pipeline.h"
#include "tests/support/scratchdb.h"
#include "session/db/connection.h"
#include "session/db/query.h"
#include "tests/printing/engine/pdfwords.h"

#include <QtTest>

using namespace reportengine;

// The rows are seeded once in initTestCase and read by layoutAsPrinted over m_conn.
// rowsOfSeveralLinesKeepTheirGap opens a connection of its own to the same scratch database, so a
// new test that needs other rows can do the same without upsetting the count of 73.
class InconsistencyReportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::ScratchDb> m_db;
    // Declared after m_db, so even plain member destruction closes the session before the scratch
    // database object goes.
    std::unique_ptr<ardel::db::Connection> m_conn;
    QTemporaryDir m_dir;

    // Runs on m_conn, so what it inserts belongs to the session that layoutAsPrinted reads from.
    // It needs the connection that initTestCase opens.
    void exec(const QString &sql)
    {
        ardel::db::Query q(*m_conn);
        q.setSql(sql);
        q.execSql();
    }

    // Gives "w001 w002 ... w100". The zero padding makes each word four characters long, which is
    // how layoutAsPrinted picks the memo's words out of the page.
    QString longWords() const
    {
        QStringList w;
        for (int i = 1; i <= 100; ++i)
            w << QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
        return w.join(u' ');
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(m_dir.isValid());
        // The scratch database has to exist first, because its name goes into the connection
        // parameters.
        m_db = std::make_unique<testsupport::ScratchDb>();
        m_conn = std::make_unique<ardel::db::Connection>();
        m_conn->setParams({QStringLiteral("SERVER NAME=dbname=") + QString::fromStdString(m_db->name())});
        m_conn->open();
        // Rows through the session's view, as the posting procedure leaves them.
        exec(QStringLiteral(
            "insert into ardel_fis.inconsistencia_contabilizacao "
            "(codigo_empresa, data, chave, especie, documento, descricao_erro) values "
            "(1, '2026-12-01 10:00', 123456, 'NF Entrada', 'DOC-1', '%1'), "
            "(12, '2026-12-01 10:00', 7, 'Duplicata', 'DOC-2', '%2'), "
            "(3, '2026-12-02', 99, 'Adiantamento', 'DOC-3', 'Conta contábil não encontrada')")
                 .arg(longWords(), QString(300, u'X')));
        // Seventy rows one minute apart, from 00:01 to 01:10, so their dates alone fix the order
        // F-1 to F-70. At 3.7 mm a row they take 259 mm, which together with the tall rows above
        // forces a second page.
        exec(QStringLiteral(
            "insert into ardel_fis.inconsistencia_contabilizacao "
            "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
            "select 5, timestamp '2026-12-03' + n * interval '1 minute', n, 'Fatura', 'F-' || n, "
            "'Centro de custo inativo ' || n from generate_series(1, 70) n"));
    }

    void cleanupTestCase()
    {
        // PostgreSQL refuses to drop a database that still has sessions, so the connection goes
        // before the scratch database.
        m_conn.reset();
        m_db.reset();
    }

    // Prints through the real query, then checks the words read back by their text and their place
    // in millimetres. Page arguments count from 1, while doc.pages is indexed from 0.
    void layoutAsPrinted()
    {
        ardel::db::Query q(*m_conn);
        q.setSql(ardel::InconsistencyReport::querySql());
        q.open();
        // Three rows written out by hand plus the 70 generated ones.
        QCOMPARE(q.recordCount(), 73);
        ardel::QueryPipeline Q_Relatorio(q);
        ardel::InconsistencyReport rep(Q_Relatorio);
        // Both texts must be set before writePdf, since the header takes them while printing.
        rep.sEmpresaContabil = QStringLiteral("EMPRESA TESTE LTDA");
        rep.sPeriodoContabil = QStringLiteral("14/12/2026 a 14/12/2026");
        // ENGINE_TEST_OUT keeps the PDF for a look.
        const QString keep = qEnvironmentVariable("ENGINE_TEST_OUT");
        // With the variable unset or empty the file goes to the temporary directory, which
        // QTemporaryDir removes at the end.
        const QString file = (keep.isEmpty() ? m_dir.path() : keep) + QStringLiteral("/relatorio.pdf");
        rep.Relatorio.writePdf(file);
        const auto doc = pdfwords::read(file);

        QVERIFY(doc.pageCount() >= 2);
        // The PDF's page box is in whole points.
        QVERIFY2(std::abs(doc.pages[0].width() - 210.079) < 0.36, qPrintable(QString::number(doc.pages[0].width())));
        // One point is 25.4 / 72 = 0.353 mm, so a tolerance of 0.36 accepts rounding either way:
        // 296.863 mm is about 841.5 points and may come back as 841 or 842.
        QVERIFY2(std::abs(doc.pages[0].height() - 296.863) < 0.36, qPrintable(QString::number(doc.pages[0].height())));
        // Left margin in millimetres. The horizontal positions below are offsets within the
        // printed area, so L is added to compare them with page coordinates.
        const double L = 6.35;

        // Header: title right-aligned in its box, texts from the before-print.
        const auto title = doc.find(QStringLiteral("Relação"), 1);
        QCOMPARE(title.size(), 1);
        const auto titleLine = doc.lineAt(1, title[0].yMid());
        QCOMPARE(doc.lineText(1, title[0].yMid()), QStringLiteral("Relação Inconsistências Contabilização"));
        // The right edge of the last word is what shows right alignment: 6.35 + 196.9 = 203.25 mm.
        QVERIFY(std::abs(titleLine.last().xMax - (L + 196.9)) < 0.4);
        const auto emp = doc.find(QStringLiteral("Empresa:"), 1);
        QCOMPARE(doc.lineText(1, emp[0].yMid()), QStringLiteral("Empresa: EMPRESA TESTE LTDA"));
        QVERIFY(std::abs(doc.find(QStringLiteral("EMPRESA"), 1)[0].xMin - (L + 15.6)) < 0.3);
        const auto per = doc.find(QStringLiteral("Período:"), 1);
        QCOMPARE(doc.lineText(1, per[0].yMid()), QStringLiteral("Período: 14/12/2026 a 14/12/2026"));
        // Column titles at their places on every page.
        for (int pg = 1; pg <= doc.pageCount(); ++pg) {
            // The seeded rows do not contain this word, so one hit a page means the column titles
            // were printed there exactly once.
            const auto d = doc.find(QStringLiteral("Descrição"), pg);
            QCOMPARE(d.size(), 1);
            QVERIFY(std::abs(d[0].xMin - (L + 108.0)) < 0.3);
            QCOMPARE(doc.lineText(pg, d[0].yMid()),
                     QStringLiteral("Empresa Data Chave Espécie Documento Descrição"));
            QVERIFY(std::abs(doc.find(QStringLiteral("Documento"), pg)[0].xMin - (L + 86.5)) < 0.3);
        }

        // First row: right-aligned company and key, the date, the whole memo.
        const auto doc1 = doc.find(QStringLiteral("DOC-1"));
        QCOMPARE(doc1.size(), 1);
        const auto row1 = doc.lineAt(1, doc1[0].yMid());
        // Six words are kept because "NF Entrada" counts as two. The memo's first line shares this
        // height, and its words are cut off here.
        QCOMPARE(doc.lineText(1, doc1[0].yMid()).section(u' ', 0, 5),
                 QStringLiteral("1 01/12/2026 123456 NF Entrada DOC-1"));
        // Word 0 is the company and word 2 the key, with the date between them. Their right edges
        // are expected at 17.95 mm and 54.85 mm.
        QVERIFY(std::abs(row1[0].xMax - (L + 0.5 + 11.1)) < 0.3);
        QVERIFY(std::abs(row1[2].xMax - (L + 31.0 + 17.5)) < 0.3);
        QStringList memoWords;
        double memoBottom = 0;
        for (const auto &w : doc.words)
            if (w.page == 1 && w.text.startsWith(u'w') && w.text.size() == 4) {
                memoWords << w.text;
                // The description column runs from 114.35 to 199.85 mm, with 0.2 mm of slack on
                // both sides.
                QVERIFY(w.xMin >= L + 108.0 - 0.2);
                QVERIFY(w.xMax <= L + 108.0 + 85.5 + 0.2);
                memoBottom = std::max(memoBottom, w.yMax);
            }
        // Comparing the joined text catches a word lost, repeated or moved where the memo wraps.
        QCOMPARE(memoWords.join(u' '), longWords());
        QVERIFY(memoBottom - doc1[0].yMin > 3 * 3.2); // it stretched over several lines
        // Same date: ordered by kind, so "Duplicata" came before; the next
        // row starts under the memo's last line.
        QVERIFY(doc.find(QStringLiteral("DOC-2"))[0].yMax < doc1[0].yMin);
        const auto doc3 = doc.find(QStringLiteral("DOC-3"));
        // The two bounds work together: the first rules out an overlap with the memo, the second a
        // gap of 1.5 mm or more.
        QVERIFY(doc3[0].yMin >= memoBottom - 0.1);
        QVERIFY(doc3[0].yMin < memoBottom + 1.5);

        // A description with no spaces is not lost past the margin.
        QString pieces;
        for (const auto &w : doc.words)
            if (w.page == 1 && w.text.startsWith(u'X')) {
                // The long run comes back as one piece per printed line. Joined, the pieces must
                // give the 300 characters again, so a break may neither drop nor add one.
                pieces += w.text;
                QVERIFY(w.xMax <= L + 108.0 + 85.5 + 0.2);
            }
        QCOMPARE(pieces, QString(300, u'X'));

        // Footer on every page: page number right-aligned, issue date, above
        // the 19.05 mm bottom margin.
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        for (int pg = 1; pg <= doc.pageCount(); ++pg) {
            const auto pag = doc.find(QStringLiteral("Pag.:"), pg);
            QCOMPARE(pag.size(), 1);
            const auto line = doc.lineAt(pg, pag[0].yMid());
            QCOMPARE(doc.lineText(pg, pag[0].yMid()),
                     QStringLiteral("Ardel - Sistemas Corporativos - RB Emissão: %1 Pag.: %2").arg(today).arg(pg));
            // The page number reaches the right margin at 210.079 - 6.35 = 203.73 mm, slightly
            // beyond the title's box.
            QVERIFY(std::abs(line.last().xMax - (210.079 - L)) < 0.3);
            QVERIFY(std::abs(doc.find(QStringLiteral("Emissão:"), pg)[0].xMin - (L + 138.4)) < 0.3);
            QVERIFY(pag[0].yMax <= 296.863 - 19.05 + 0.1);
        }
        // Every row is printed once, in the query's order.
        QStringList fats;
        // doc.words covers the whole document, so the list runs across page breaks. The kind
        // "Fatura" does not match, as the prefix includes the hyphen.
        for (const auto &w : doc.words)
            if (w.text.startsWith(QLatin1String("F-")))
                fats << w.text;
        QCOMPARE(fats.size(), 70);
        QCOMPARE(fats.first(), QStringLiteral("F-1"));
        QCOMPARE(fats.last(), QStringLiteral("F-70"));
    }

    // However many lines a description takes, its row keeps a gap to the
    // next one, as a one-line row does.
    void rowsOfSeveralLinesKeepTheirGap()
    {
        // A session of its own: the rows above are not seen.
        ardel::db::Connection own;
        own.setParams({QStringLiteral("SERVER NAME=dbname=") + QString::fromStdString(m_db->name())});
        own.open();
        QStringList values;
        // Word counts chosen to wrap into one, two, three and four lines. The fifth row is there
        // to give row 3 a neighbour to measure against.
        const int words[] = {3, 14, 26, 38, 3};
        for (int r = 0; r < 5; ++r) {
            QStringList w;
            for (int i = 0; i < words[r]; ++i)
                w << QStringLiteral("r%1w%2").arg(r).arg(i, 2, 10, QLatin1Char('0'));
            // Row 1 becomes (1, '2026-12-01', 1, 'NF', 'ROW1', 'r1w00 r1w01 ...'). The r1w prefix
            // later ties a printed word to its row.
            values << QStringLiteral("(1, '2026-12-01', %1, 'NF', 'ROW%1', '%2')").arg(r).arg(w.join(u' '));
        }
        {
            ardel::db::Query q(own);
            q.setSql(QStringLiteral("insert into ardel_fis.inconsistencia_contabilizacao "
                                    "(codigo_empresa, data, chave, especie, documento, descricao_erro) values ")
                     + values.join(QStringLiteral(", ")));
            q.execSql();
        }
        ardel::db::Query q(own);
        // The five rows share company, date and kind, so the key has to settle their order.
        // Appending it like this works as long as querySql() ends in its ordering list.
        q.setSql(ardel::InconsistencyReport::querySql() + QStringLiteral(", i.chave"));
        q.open();
        ardel::QueryPipeline Q_Relatorio(q);
        ardel::InconsistencyReport rep(Q_Relatorio);
        const QString file = m_dir.path() + QStringLiteral("/linhas.pdf");
        rep.Relatorio.writePdf(file);
        const auto doc = pdfwords::read(file);

        QSet<int> lineCounts;
        for (int r = 0; r < 4; ++r) {
            const auto row = doc.find(QStringLiteral("ROW%1").arg(r));
            const auto next = doc.find(QStringLiteral("ROW%1").arg(r + 1));
            QCOMPARE(row.size(), 1);
            QCOMPARE(next.size(), 1);
            QSet<int> lines;
            double bottom = 0;
            for (const auto &w : doc.words)
                if (w.text.startsWith(QStringLiteral("r%1w").arg(r))) {
                    // Words of one line share their top edge, so the number of distinct tops,
                    // rounded to a tenth of a millimetre, is the number of lines: 41.23 becomes
                    // 412.
                    lines.insert(qRound(w.yMin * 10));
                    bottom = std::max(bottom, w.yMax);
                }
            lineCounts.insert(int(lines.size()));
            const double gap = next[0].yMin - bottom;
            QVERIFY2(gap >= 0.35, qPrintable(QStringLiteral("row %1 of %2 lines: gap %3 mm").arg(r).arg(lines.size()).arg(gap)));
            // One line: the band's own 3.7 mm.
            if (lines.size() == 1)
                QVERIFY(std::abs(next[0].yMin - row[0].yMin - 3.7) < 0.1);
        }
        // Makes sure the wrapping really produced the four cases. If a font or width change left
        // two rows with equal line counts, the gap checks would cover less than they seem to.
        QCOMPARE(lineCounts, (QSet<int>{1, 2, 3, 4}));
    }
};

QTEST_MAIN(InconsistencyReportTest)
#include "inconsistency_report_test.moc"
