// The plug-in as the ERP meets it: the real host program loads the real
// library with dlopen and drives it from the command line against a private
// database; what the module shows is read from the host's probe output.

#include "tests/support/scratchdb.h"
#include "tests/support/serverlog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Outcome of one host process, filled by finishHost. The tests read it as a transcript: the
// position of a line is the order in which things happened, so "A before B" is checked by
// comparing two indexes.
struct Run
{
    // Standard output split at line breaks with empty lines dropped, so an index counts printed
    // lines that hold text, not raw output lines.
    QStringList lines;
    int exitCode = -1;
    QString err;
    bool crashed = false; // a signal ended it (or it hung)

    // First line at or after from that begins with prefix, or -1. It is a prefix match, unlike
    // lines.indexOf, which wants the whole line. Callers walk repeated lines by passing the last
    // hit plus one; from must not be negative, since it is used as an index unchecked.
    int indexOf(const QString &prefix, int from = 0) const
    {
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(prefix))
                return i;
        return -1;
    }
    // Keeps printed order and duplicates, so comparing the result with a list checks number, order
    // and content at once.
    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
    // The parameter lines of the n-th STATE block.
    QStringList params(int block) const
    {
        // Blocks count from 0. A block number that was never printed gives an empty list, the same
        // as a block without parameters, so a test that expects an empty list should also read a
        // state() value of that block.
        QStringList out;
        int seen = -1;
        bool in = false;
        for (const QString &l : lines) {
            if (!l.startsWith("STATE "))
                continue;
            // The first STATE line after a "STATE end", or after the start, opens a block.
            // Counting comes before the test for the end line, so a block made of "STATE end"
            // alone still gets its number and later blocks keep theirs.
            if (!in) {
                ++seen;
                in = true;
            }
            if (l == "STATE end") {
                in = false;
                // The wanted block is complete; later ones cannot add to it.
                if (seen == block)
                    return out;
                continue;
            }
            // "STATE param=" is 12 characters long, so "STATE param=LANGUAGE=3" leaves
            // "LANGUAGE=3", name and value still joined.
            if (seen == block && l.startsWith("STATE param="))
                out << l.mid(12);
        }
        return out;
    }
    // Value of one key in the given block, with blocks counted as in params(). A key or block that
    // is missing gives a null string, which compares equal to an empty value.
    QString state(int block, const QString &key) const
    {
        int seen = -1;
        bool in = false;
        for (const QString &l : lines) {
            if (!l.startsWith("STATE "))
                continue;
            if (!in) {
                ++seen;
                in = true;
            }
            if (l == "STATE end") {
                in = false;
                continue;
            }
            // The "=" belongs to the prefix, so a key does not match a longer one that begins the
            // same way. The 7 is "STATE " plus "=": for "language" the cut is at 7 + 8 = 15, and
            // "STATE language=3" gives "3".
            if (seen == block && l.startsWith("STATE " + key + "="))
                return l.mid(7 + key.size());
        }
        return {};
    }
};

// ARDEL_BINARY_DIR has to be set by whoever starts the test; without it the path would begin at
// "/host".
QString hostProgram()
{
    return qEnvironmentVariable("ARDEL_BINARY_DIR") + "/host/ardel_host";
}

// Starts the host and returns without waiting, so that runHosts can have several going. Pair it
// with finishHost, and keep p alive until then. Entries of env are applied last and so replace the
// defaults set here.
void startHost(QProcess &p, const testsupport::ScratchDb &db, const QStringList &args, const QStringList &env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // PGDATABASE is what libpq falls back on when a connection names no database. ARDEL_DB_SERVER
    // below names the same scratch database, and a test can point it elsewhere without touching
    // this one.
    e.insert("PGDATABASE", QString::fromStdString(db.name()));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("ARDEL_DB_SERVER", "dbname=" + QString::fromStdString(db.name()));
    // A TZ inherited from the environment is kept; UTC is just the fallback. clockCheck gives its
    // own TZ through env, which the loop below puts over either.
    if (!e.contains("TZ"))
        e.insert("TZ", "UTC");
    // Split at the first "=" so that the value may hold more of them:
    // "ARDEL_DB_SERVER=host=/nonexistent dbname=nada" sets ARDEL_DB_SERVER to "host=/nonexistent
    // dbname=nada". An entry without "=" sets an empty value here; it does not remove the
    // variable.
    for (const QString &kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    // Has to come before start(), because a running process does not see a later change.
    p.setProcessEnvironment(e);
    p.start(hostProgram(), QStringList{"--probe"} + args);
}

// Waits for a host begun by startHost and collects its output. A bad end is logged but fails
// nothing here: some tests expect a non-zero exit code, so the verdict is left to the caller.
Run finishHost(QProcess &p)
{
    Run r;
    // After 60 seconds the host is killed. The second wait lets the kill take effect before exit
    // status and output are read, and a killed process does not count as a normal exit, so a hang
    // ends up in crashed too.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        qWarning() << "host did not finish";
    }
    r.exitCode = p.exitCode();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    r.lines = text.split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (r.exitCode != 0 || p.exitStatus() != QProcess::NormalExit)
        qWarning().noquote() << "host failed:" << r.exitCode << r.err << text;
    return r;
}

// One host run from start to end. The scratch database must outlive the call, and rows a test puts
// in with db.exec beforehand are there when the host starts.
Run runHost(const testsupport::ScratchDb &db, const QStringList &args, const QStringList &env = {})
{
    QProcess p;
    startHost(p, db, args, env);
    return finishHost(p);
}

// Several runs on one database, a few at a time (each mostly waits).
QList<Run> runHosts(const testsupport::ScratchDb &db, const QList<QStringList> &argsOfEach)
{
    // Results come in the order of argsOfEach, whichever host ends first; everyOrderOfTheExports
    // pairs runs[i] with its i-th sequence.
    QList<Run> runs;
    const int atOnce = 6;
    for (int from = 0; from < argsOfEach.size(); from += atOnce) {
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> batch;
        // The last batch may be short: 128 argument lists make 21 batches of six and one of two.
        for (int i = from; i < std::min<int>(from + atOnce, argsOfEach.size()); ++i) {
            batch.push_back(std::make_unique<QProcess>());
            startHost(*batch.back(), db, argsOfEach[i], {});
        }
        // Waiting follows the order of starting. The others go on running meanwhile, and the 60
        // seconds of each host count from its turn here, not from its start.
        for (auto &p : batch)
            runs << finishHost(*p);
    }
    return runs;
}

// Turns a script into host arguments: {"dbsync", "state"} becomes --step dbsync --step state, in
// the same order.
QStringList steps(const QStringList &s)
{
    QStringList out;
    for (const QString &x : s)
        out << "--step" << x;
    return out;
}

// Joins both counts into one text, recorded first and pending second, so that a single line such
// as "QUERY 0/0" answers for the two tables.
const QString kCounts = "query:select (select count(*) from ardel_fis.inconsistencia_contabilizacao) || '/' || "
                        "(select count(*) from ardel_fis.inconsistencia_pendente)";

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. A test that runs the host makes its scratch database as a local, so each
// data row starts from a fresh one.
class HostTest : public QObject
{
    Q_OBJECT

private slots:
    void exportsExactlyThreeNames();
    void handshakeRows_data();
    void handshakeRows();
    void secondDBSyncWithoutRows();
    void nullHandleOpensItsOwnSession();
    void clockCheck_data();
    void clockCheck();
    void modalAndNonModalLifecycle();
    void reportFollowsHostLanguage_data();
    void reportFollowsHostLanguage();
    void errorHook_data();
    void errorHook();
    void clipboardOfTwoErrors();
    void failingHandshakeQueryKeepsFormerState();
    void failureBeforeDBSyncGetsPlainBox();
    void passwordOnCommandLineIsRefused();
    void sessionSetUpAsTheErp_data();
    void sessionSetUpAsTheErp();
    void sessionSetUpRefused_data();
    void sessionSetUpRefused();
    void everyOrderOfTheExports();
    void smuggledHandshakeIsRefused_data();
    void smuggledHandshakeIsRefused();
    void refusedRolePasswordLeavesNoSession_data();
    void refusedRolePasswordLeavesNoSession();
    void hostEndsWithTheLibraryLoaded_data();
    void hostEndsWithTheLibraryLoaded();
    void rolePasswordStaysOutOfTheServerLog_data();
    void rolePasswordStaysOutOfTheServerLog();
};

// Compares the dynamic symbols the library defines with the full expected list, so an extra export
// fails the test just as a missing one does.
void HostTest::exportsExactlyThreeNames()
{
    QProcess nm;
    // -D reads the dynamic symbol table, the one dlsym searches, and --defined-only leaves out
    // what the library imports from others.
    nm.start("nm", {"-D", "--defined-only", qEnvironmentVariable("ARDEL_BINARY_DIR") +
                                                 "/plugin/libardel_rdemonstrativo.so"});
    QVERIFY(nm.waitForFinished());
    QStringList names;
    // nm prints address, type and name separated by single blanks, so field 2 onwards is the name.
    for (const QString &l : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names << l.section(' ', 2);
    names.sort();
    QCOMPARE(names, (QStringList{"DBSync", "Ex_F_RDemonstrativoResultadoVendaFaturamento", "LibExit"}));
}

// The expected column is the language in force after DBSync. Text that is not a whole number, an
// empty value and a missing row all give 1.
void HostTest::handshakeRows_data()
{
    QTest::addColumn<QString>("language"); // "-" for no LANGUAGE row
    QTest::addColumn<QString>("expected");
    QTest::newRow("English") << "3" << "3";
    QTest::newRow("Spanish") << "2" << "2";
    QTest::newRow("not a number") << "abc" << "1";
    QTest::newRow("not whole") << "2.5" << "1";
    QTest::newRow("empty") << "" << "1";
    QTest::newRow("missing") << "-" << "1";
}

void HostTest::handshakeRows()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    testsupport::ScratchDb db;
    // Written out of order; one name holds the prefix twice; rows without the
    // exact prefix belong to someone else.
    QString insert = "sql:insert into ardel.ardel_session (name, c_value, n_value) values "
                     "('*BDE*USER NAME', 'vendas', 30), ('*BDE*SERVER NAME', 'X', 10), "
                     "('*BDE*A*BDE*B', 'two', 20), ('OUTRO', 'fica', 1), ('*bde*MINUSCULO', 'fica', 2)";
    if (language != "-")
        insert += ", ('*BDE*LANGUAGE', '" + language + "', 40)";
    // --no-handshake keeps the host from writing rows of its own, so the list is made of the
    // inserted ones. The insert is a host step because the rows must be on the session handed to
    // DBSync.
    const Run r = runHost(db, QStringList{"--no-handshake"} +
                                  steps({insert, "dbsync", "state",
                                         "query:select name || '=' || c_value from ardel.ardel_session order by n_value"}));
    QCOMPARE(r.starting("RESULT DBSync"), QStringList{"RESULT DBSync=0"});
    // The order follows n_value (10, 20, 30, then 40 for LANGUAGE), not the order of insertion.
    // "*BDE*A*BDE*B" loses the prefix in both places and becomes "AB".
    QStringList want{"SERVER NAME=X", "AB=two", "USER NAME=vendas"};
    // The list keeps the text as received even when it is no usable language: with "abc" it holds
    // "LANGUAGE=abc" while the language in force is 1.
    if (language != "-")
        want << "LANGUAGE=" + language;
    QCOMPARE(r.params(0), want);
    QCOMPARE(r.state(0, "language"), expected);
    QCOMPARE(r.state(0, "adopted"), QString("1"));
    // Consumed: only the others' rows are left.
    QCOMPARE(r.starting("QUERY"), (QStringList{"QUERY OUTRO=fica", "QUERY *bde*MINUSCULO=fica", "QUERY end"}));
}

// The first DBSync uses up the rows the host wrote, so the second finds none. That is a success
// with an empty list and the default language, not a reason to keep the former values or to drop
// the connection.
void HostTest::secondDBSyncWithoutRows()
{
    testsupport::ScratchDb db;
    const Run r = runHost(db, QStringList{"--language", "3", "--company", "7"} +
                                  steps({"dbsync", "state", "dbsync", "state"}));
    const QStringList first = r.params(0);
    QVERIFY2(first.size() > 10, qPrintable(first.join(';')));
    QCOMPARE(first.first().section('=', 0, 0), QString("SERVER NAME"));
    QVERIFY(first.contains("DEFAULT COMPANY=7"));
    QCOMPARE(first.last(), QString("LANGUAGE=3"));
    // Neither a name nor a value in the list may contain the word.
    QVERIFY(!first.join('\n').contains("PASSWORD"));
    QCOMPARE(r.state(0, "language"), QString("3"));
    QCOMPARE(r.params(1), QStringList());
    // Besides the language, this shows that the second block was printed at all; the empty list
    // above would look the same without it.
    QCOMPARE(r.state(1, "language"), QString("1"));
    QCOMPARE(r.state(1, "connected"), QString("1"));
}

// DBSync is called without a handle while the host keeps its own session open with its rows in
// place. The state shows what the module did, and the query, run by the host, shows that its rows
// were left alone.
void HostTest::nullHandleOpensItsOwnSession()
{
    testsupport::ScratchDb db;
    const Run r = runHost(db, steps({"dbsync-null", "state",
                                     "query:select count(*) from ardel.ardel_session where name like '*BDE*%'"}));
    QCOMPARE(r.starting("RESULT DBSync"), QStringList{"RESULT DBSync=0"});
    // Its own session had no rows: empty list, language 1, left closed.
    QCOMPARE(r.params(0), QStringList());
    QCOMPARE(r.state(0, "language"), QString("1"));
    QCOMPARE(r.state(0, "connected"), QString("0"));
    // The host's rows are on the host's session, untouched.
    const QStringList q = r.starting("QUERY");
    // The first QUERY line is the count and "QUERY end" follows it. A count of 0 would mean that
    // the module had consumed the host's rows.
    QVERIFY(!q.isEmpty());
    QVERIFY2(q.first() != "QUERY 0", qPrintable(q.join(';')));
}

void HostTest::clockCheck_data()
{
    // The session's clock stays UTC; the host's local clock moves with TZ
    // (POSIX offsets are west-positive and take seconds).
    QTest::addColumn<QString>("tz");
    // Time zone set on the database session, which decides the server's side of the comparison; tz
    // decides the host's side.
    QTest::addColumn<QString>("sessionZone");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("shown");
    // Three hours is the last accepted difference: local time is UTC-3 and the session is on UTC,
    // exactly 3 h apart. One second more, in the next row, is refused.
    QTest::newRow("server exactly 3 h ahead") << "<-03>3" << "UTC" << true << true;
    QTest::newRow("server 3 h 1 s ahead") << "<-030001>3:00:01" << "UTC" << true << false;
    QTest::newRow("server 3 h 1 s behind") << "<+030001>-3:00:01" << "UTC" << true << false;
    QTest::newRow("server 2 h 59 min 59 s behind") << "<+025959>-2:59:59" << "UTC" << true << true;
    QTest::newRow("same clock") << "UTC" << "UTC" << true << true;
    // UTC-12 against UTC+12: both clocks show the same time of day and differ by one date, so this
    // row fails if the date is left out of the comparison.
    QTest::newRow("a day apart, modal") << "<-12>12" << "<+12>-12" << true << false;
    // The same day apart as the row above, but the report opens: the check applies to the modal
    // call.
    QTest::newRow("a day apart, without blocking") << "<-12>12" << "<+12>-12" << false << true;
}

void HostTest::clockCheck()
{
    QFETCH(QString, tz);
    QFETCH(QString, sessionZone);
    QFETCH(bool, modal);
    QFETCH(bool, shown);
    testsupport::ScratchDb db;
    // The zone is changed before DBSync on the host's session, which the module then takes over,
    // so the clock the module asks is the changed one.
    const Run r = runHost(db, steps({"sql:set time zone '" + sessionZone + "'", "dbsync",
                                     modal ? "modal" : "nonmodal", "unload"}),
                          {"TZ=" + tz});
    // A refused clock is not an error result: the call returns 0 whether the report or the message
    // was shown.
    QCOMPARE(r.starting("RESULT Report"), QStringList{"RESULT Report=0"});
    const QStringList shownLines = r.starting("SHOWN");
    // Exactly one window, either the report or the message, not one after the other.
    QCOMPARE(shownLines.size(), 1);
    if (shown) {
        QVERIFY2(shownLines[0].contains("name=F_RDemonstrativoResultadoVendaFaturamento"), qPrintable(shownLines[0]));
        QVERIFY(shownLines[0].contains("title=Demonstrativo de Resultado de Vendas"));
        QVERIFY(shownLines[0].contains(modal ? "modal=1" : "modal=0"));
    } else {
        QVERIFY2(shownLines[0].contains("class=QMessageBox"), qPrintable(shownLines[0]));
        QVERIFY(shownLines[0].contains("text=Data/hora do servidor é muito diferente do computador local."));
    }
    if (modal) {
        // Destroyed before the call returned, seen or not.
        const int gone = r.indexOf("GONE F_RDemonstrativoResultadoVendaFaturamento");
        QVERIFY(gone >= 0);
        QVERIFY(gone < r.indexOf("RESULT Report"));
    }
}

// Opens two reports without blocking and one modal, then follows the transcript to see when each
// is destroyed and in what order LibExit takes the rest down.
void HostTest::modalAndNonModalLifecycle()
{
    testsupport::ScratchDb db;
    const Run r = runHost(db, steps({"dbsync", "nonmodal", "nonmodal", "modal", "libexit", "unload"}));
    QCOMPARE(r.starting("RESULT Report"), (QStringList{"RESULT Report=0", "RESULT Report=0", "RESULT Report=0"}));
    const QStringList shown = r.starting("SHOWN");
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown[0].contains("modal=0") && shown[1].contains("modal=0") && shown[2].contains("modal=1"));
    // The modal one went at once; the two others stayed until LibExit.
    QCOMPARE(r.starting("GONE F_RDemonstrativoResultadoVendaFaturamento").size(), 3);
    const int firstGone = r.indexOf("GONE F_RDemonstrativoResultadoVendaFaturamento");
    // The nested calls find the third SHOWN line, that of the modal report, and from there the
    // next "RESULT Report", its return. The first GONE must come before that return.
    QVERIFY(firstGone < r.indexOf("RESULT Report", r.indexOf("SHOWN", r.indexOf("SHOWN", r.indexOf("SHOWN") + 1) + 1)));
    // LibExit: the reports still open, the search dialogs, the error window
    // and the data module, in that order, then it returns.
    const QStringList order{"DESTROYED F_RDemonstrativoResultadoVendaFaturamento",
                            "DESTROYED F_RDemonstrativoResultadoVendaFaturamento",
                            "DESTROYED F_PesquisaGlobal", "DESTROYED F_PesquisaGlobal2",
                            "DESTROYED F_PesquisaGlobal5", "DESTROYED F_PesquisaGlobal5Report",
                            "DESTROYED F_Erro", "DESTROYED DataModule_Library", "RESULT LibExit=0"};
    int at = -1;
    for (const QString &step : order) {
        // Whole lines are compared, so "DESTROYED F_PesquisaGlobal" does not match the line of
        // F_PesquisaGlobal2. Searching from at + 1 makes the two equal report entries match two
        // different lines, and a missing line gives -1, which is not above at.
        const int next = r.lines.indexOf(step, at + 1);
        QVERIFY2(next > at, qPrintable(step));
        at = next;
    }
    // The last entry of order is "RESULT LibExit=0", so from here on the host has control again:
    // no report may go after this point, and the unload has to come later.
    const int exitResult = at;
    QCOMPARE(r.indexOf("GONE F_RDemonstrativoResultadoVendaFaturamento", exitResult), -1);
    QVERIFY(r.indexOf("UNLOADED windows=0") > exitResult);
}

void HostTest::reportFollowsHostLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Portuguese") << "1" << "&Visualiza";
    QTest::newRow("Spanish") << "2" << "&Ver";
    QTest::newRow("English") << "3" << "&View";
    QTest::newRow("not a number") << "x" << "&Visualiza";
}

void HostTest::reportFollowsHostLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, caption);
    testsupport::ScratchDb db;
    const Run r = runHost(db, QStringList{"--language", language} + steps({"dbsync", "modal"}));
    const QStringList shown = r.starting("SHOWN");
    QCOMPARE(shown.size(), 1);
    // The caption is the last field of the line, so endsWith compares it whole; a longer caption
    // with the same beginning would not pass.
    QVERIFY2(shown[0].endsWith(" visualiza=" + caption), qPrintable(shown[0]));
}

void HostTest::errorHook_data()
{
    QTest::addColumn<QStringList>("script");
    // Patterns are searched anywhere in the line. Those that end in $ also fail if text follows
    // the expected message.
    QTest::addColumn<QStringList>("shown"); // expected SHOWN lines, each a regex
    QTest::addColumn<QString>("counts");    // inconsistencies recorded/pending afterwards

    // Two pending rows for the accounting list. The first description is 300 characters long, and
    // the list is expected to show 250 of them (desc0len=250).
    const QString pending =
        "sql:insert into ardel_fis.inconsistencia_pendente "
        "(codigo_empresa, data, chave, especie, documento, descricao_erro) values "
        "(1, '2026-03-02', 11, 'NF', '123', repeat('x', 300)), "
        "(1, '2026-03-03', 12, 'DUP', '124', 'conta sem contrapartida')";

    // Without a DBSync the message comes in a plain box with its full server text. After one, as
    // in the next row, the error window shows just "Cliente bloqueado", with "ERROR:  ARDEL-20001:
    // " taken off.
    QTest::newRow("before DBSync: plain box")
        << QStringList{"raise:ERROR:  ARDEL-20001: Cliente bloqueado"}
        << QStringList{"class=QMessageBox .*text=ERROR:  ARDEL-20001: Cliente bloqueado"} << "0/0";
    QTest::newRow("worded by the database")
        << QStringList{"dbsync", "raise:ERROR:  ARDEL-20001: Cliente bloqueado"}
        << QStringList{"class=ardel::TF_Erro .*modal=1 memo=Cliente bloqueado$"} << "0/0";
    // The marker is matched with regard to case: "ctb_online" goes to the error window as ordinary
    // text, while "CTB_ONLINE" in the rows below leads to the accounting list or to nothing.
    QTest::newRow("lower-case marker is an ordinary error")
        << QStringList{"dbsync", "raise:ERROR:  ARDEL-20002: ctb_online recusado"}
        << QStringList{"class=ardel::TF_Erro .*memo=ctb_online recusado$"} << "0/0";
    QTest::newRow("silent abort shows nothing") << QStringList{"dbsync", "abort"} << QStringList{} << "0/0";
    QTest::newRow("accounting error without rows shows nothing")
        << QStringList{"dbsync", "raise:ORA-20100: falha CTB_ONLINE lote 7"} << QStringList{} << "0/0";
    // The pending rows are put in before the error is raised, because the list is filled from
    // them. Afterwards both tables are expected to be empty although the window showed two rows.
    // The width of the description column is left open with \d+.
    QTest::newRow("accounting error with rows shows the list")
        << QStringList{"dbsync", pending, "raise:ERROR:  P0001: CTB_ONLINE: lote 7 inconsistente"}
        << QStringList{"class=ardel::TF_ProcessarContabilizacaoInconsistencia "
                       "name=F_ProcessarContabilizacaoInconsistencia title=Inconsistências Contábeis modal=1 "
                       "rows=2 col0=Empresa:76 col1=Data:74 col2=Chave:69 col3=Espécie:126 col4=Documento:146 "
                       "col5=Descrição:\\d+ desc0len=250 footer=Total:2$"}
        << "0/0";
}

void HostTest::errorHook()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, shown);
    QFETCH(QString, counts);
    testsupport::ScratchDb db;
    // Each script is followed by the counting query and an unload, so every row also checks what
    // is left in the tables and that no window outlives the library. The "sql:" steps print no
    // QUERY line, so the ones compared below come from the count.
    const Run r = runHost(db, steps(script + QStringList{kCounts, "unload"}));
    const QStringList got = r.starting("SHOWN");
    // Equal sizes are checked first, which keeps shown[i] in range in the loop. For the rows that
    // expect no window the loop does not run.
    QCOMPARE(got.size(), shown.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(QRegularExpression(shown[i]).match(got[i]).hasMatch(), qPrintable(got[i]));
    QCOMPARE(r.starting("QUERY"), (QStringList{"QUERY " + counts, "QUERY end"}));
    QVERIFY(r.indexOf("UNLOADED windows=0") >= 0);
}

// Two errors in one run, each copied to the clipboard. The second copy must hold the second error
// alone, with nothing left over from the first.
void HostTest::clipboardOfTwoErrors()
{
    testsupport::ScratchDb db;
    const QString raw1 = "ERROR:  duplicate key value violates unique constraint \"pk_pedido\"\n"
                         "DETAIL:  Key (numero)=(5) already exists.";
    const QString raw2 = "ERROR:  ARDEL-20003: Pedido cancelado";
    const Run r = runHost(db, QStringList{"--copy"} + steps({"dbsync", "raise:" + raw1, "raise:" + raw2}));
    const QStringList clip = r.starting("CLIPBOARD ");
    QCOMPARE(clip.size(), 2);
    // The probe prints the clipboard on one line with line breaks written as \n, so the expected
    // text gets the same treatment. The parameter is a copy, which replace() changes.
    auto esc = [](QString s) { return s.replace("\n", "\\n"); };
    // Two translated lines, the memo's own break, the empty line.
    QCOMPARE(clip[0], "CLIPBOARD " + esc("****** Mensagem Exibida ******\n"
                                         "Registro já cadastrado. (numero)=(5)\n(restrição pk_pedido)\n\n\n"
                                         "****** Mensagem Técnica ******\n" +
                                         raw1 + "\n"));
    QCOMPARE(clip[1], "CLIPBOARD " + esc("****** Mensagem Exibida ******\nPedido cancelado\n\n\n"
                                         "****** Mensagem Técnica ******\n" +
                                         raw2 + "\n"));
}

// The view is dropped before the host starts, so the module's query for the rows fails.
// --no-handshake is needed because the host would otherwise write to the missing view itself. The
// state before the call is kept for comparison.
void HostTest::failingHandshakeQueryKeepsFormerState()
{
    testsupport::ScratchDb db;
    db.exec("drop view ardel.ardel_session");
    const Run r = runHost(db, QStringList{"--no-handshake"} + steps({"state", "dbsync", "state"}));
    // The failure came back to the host as a result, shown by the error window.
    QCOMPARE(r.starting("RESULT DBSync"), QStringList{"RESULT DBSync=1"});
    const QStringList shown = r.starting("SHOWN");
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains("class=ardel::TF_Erro") && shown[0].contains("ardel_session"), qPrintable(shown[0]));
    // Left on the adopted handle with the former list and language.
    QCOMPARE(r.params(1), r.params(0));
    QCOMPARE(r.state(1, "adopted"), QString("1"));
    QCOMPARE(r.state(1, "language"), QString("1"));
}

// There is no DBSync step, so the modal report has to log in by itself with ARDEL_DB_SERVER. libpq
// takes a host that begins with "/" as a socket directory, so the connection fails without any
// network wait. The host's own login goes by PGDATABASE and still works.
void HostTest::failureBeforeDBSyncGetsPlainBox()
{
    testsupport::ScratchDb db;
    const Run r = runHost(db, steps({"modal", "unload"}), {"ARDEL_DB_SERVER=host=/nonexistent dbname=nada"});
    QCOMPARE(r.starting("RESULT Report"), QStringList{"RESULT Report=1"});
    const QStringList shown = r.starting("SHOWN");
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains("class=QMessageBox"), qPrintable(shown[0]));
    QVERIFY(r.indexOf("UNLOADED windows=0") >= 0);
}

// Exit code 2 and no RESULT line at all: the host stops before it runs the first step.
void HostTest::passwordOnCommandLineIsRefused()
{
    testsupport::ScratchDb db;
    const Run r = runHost(db, {"--conninfo", "dbname=x password=segredo", "--step", "dbsync"});
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.starting("RESULT"), QStringList());
}

void HostTest::sessionSetUpAsTheErp_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("company");
    // The fields are the columns of the probe query joined with "|". The last one shows that the
    // date style is in effect: "31/01/2026" can be read as a date when the day comes first.
    QTest::addColumn<QString>("expected"); // login|role|company|date style|a dd/mm/yyyy text as a date
    QTest::newRow("demo login, company 2") << "ardel_demo" << "2" << "ardel_demo|ardel_user|2|ISO, DMY|2026-01-31";
    // A company that is not a number falls back to 1.
    QTest::newRow("company not a number") << "ardel_demo" << "abc" << "ardel_demo|ardel_user|1|ISO, DMY|2026-01-31";
    QTest::newRow("superuser gets the role too") << "" << "3" << "|ardel_user|3|ISO, DMY|2026-01-31";
}

void HostTest::sessionSetUpAsTheErp()
{
    QFETCH(QString, login);
    QFETCH(QString, company);
    QFETCH(QString, expected);
    testsupport::ScratchDb db;
    // Run before and after DBSync, so a change the module made to the role, company or date style
    // would show in the second answer.
    const QString probe = "query:select session_user, current_user, pkg_ardel.get_empresa(), "
                          "current_setting('DateStyle'), '31/01/2026'::date";
    QStringList env;
    if (!login.isEmpty())
        env << "PGUSER=" + login;
    // The module works on the session as set up: the current company is
    // what its routines read after DBSync.
    const Run r = runHost(db, QStringList{"--company", company} + steps({probe, "dbsync", probe, "unload"}), env);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.starting("RESULT DBSync"), QStringList{"RESULT DBSync=0"});
    const QStringList q = r.starting("QUERY ");
    // Two queries, each with one row and a "QUERY end" line: the rows are at 0 and 2.
    QCOMPARE(q.size(), 4);
    for (int i : {0, 2}) {
        QString got = q[i].mid(6);
        // The superuser's name depends on the machine, so the first field is blanked:
        // "name|ardel_user|3|..." becomes "|ardel_user|3|...".
        if (login.isEmpty())
            got = got.section('|', 1).prepend('|');
        QCOMPARE(got, expected);
    }
}

void HostTest::sessionSetUpRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Exit code 4 stands for a role that could not be enabled, 5 for connection parameters that
    // could not be written.
    QTest::newRow("wrong role password")
        << QStringList() << QStringList{"PGUSER=ardel_demo", "ARDEL_ROLE_PASSWORD=ERRADA1"} << 4
        << "Não foi possível habilitar o papel ARDEL_USER: ERROR:  ARDEL-20001: Senha do papel ARDEL_USER inválida.";
    // The entry has no "=", which tells the test to remove the variable, in case the surrounding
    // environment sets it.
    QTest::newRow("role password not set")
        << QStringList() << QStringList{"PGUSER=ardel_demo", "ARDEL_ROLE_PASSWORD"} << 4
        << "Não foi possível habilitar o papel ARDEL_USER: a senha do papel (ARDEL_ROLE_PASSWORD) não foi informada.";
    // --raw-session leaves the role off, so the plain login lacks the right to write the rows.
    QTest::newRow("handshake without the role")
        << QStringList{"--raw-session"} << QStringList{"PGUSER=ardel_demo"} << 5
        << "Não foi possível gravar os parâmetros de conexão para o relatório (tabela ardel.ardel_session): "
           "o usuário ardel_demo não tem permissão de gravá-la";
}

void HostTest::sessionSetUpRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    testsupport::ScratchDb db;
    QProcess p;
    // Builds the environment here instead of using startHost, because these cases need a variable
    // taken out and startHost can just set one.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("PGDATABASE", QString::fromStdString(db.name()));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString &kv : env) {
        if (kv.contains('='))
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        else
            e.remove(kv);
    }
    p.setProcessEnvironment(e);
    p.start(hostProgram(), args + steps({"dbsync"}));
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("ardel-host: " + message), qPrintable(err));
    // The module was never handed the session, and no password shows.
    QVERIFY(!QString::fromUtf8(p.readAllStandardOutput()).contains("RESULT DBSync"));
    // The wrong password from the first row must not be repeated in the message.
    QVERIFY(!err.contains("ERRADA1"));
}

void HostTest::everyOrderOfTheExports()
{
    // D DBSync, R the report without blocking, M the report modal, X LibExit.
    // Every sequence of one to four calls over D, R and X, and the short ones
    // with the modal report too; the host ends without unloading, so nothing
    // but the sequence runs. A call after LibExit is refused with the error
    // result and a box; nothing may crash.
    QStringList sequences{QString()};
    // Collects the sequences of every length; sequences holds those of the current length, from
    // which the next are made. It starts with one empty text so that the first round yields "D",
    // "R", "X" and "M".
    QStringList all;
    // The rounds give 4, 16, 48 and 144 sequences. M is appended in the first two, but shorter
    // sequences with M are still extended by D, R and X in the later ones.
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString &s : sequences)
            for (QChar c : QStringLiteral("DRXM"))
                if (c != u'M' || length <= 2)
                    longer << s + c;
        all += longer;
        sequences = longer;
    }
    // Drops those extended ones, such as "DMR". Of the longer sequences 27 and 81 remain, which
    // with the 4 and 16 short ones makes 128 runs.
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const QString &seq) { return seq.size() > 2 && seq.contains(u'M'); }),
              all.end());
    testsupport::ScratchDb db;
    QList<QStringList> args;
    for (const QString &seq : all) {
        QStringList script;
        for (QChar c : seq)
            script << (c == u'D' ? "dbsync" : c == u'R' ? "nonmodal" : c == u'M' ? "modal" : "libexit");
        // The host must not unload the library, or the unload would add an ending that is not part
        // of the sequence.
        args << QStringList{"--leave-loaded"} + steps(script);
    }
    const QList<Run> runs = runHosts(db, args);
    for (int i = 0; i < all.size(); ++i) {
        const QString &seq = all[i];
        const Run &r = runs[i];
        // Works out what the host should print. For "DXR": D gives 0, X gives 0 and sets exited, R
        // gives 1, and refused is 1, so one box is expected. An R before any D still gives 0,
        // since the report can log in by itself.
        QStringList want;
        bool exited = false;
        int refused = 0;
        for (QChar c : seq) {
            const QString result = exited ? "1" : "0";
            refused += exited ? 1 : 0;
            if (c == u'D')
                want << "RESULT DBSync=" + result;
            else if (c == u'R' || c == u'M')
                want << "RESULT Report=" + result;
            else
                want << "RESULT LibExit=" + result, exited = true;
        }
        QVERIFY2(!r.crashed && r.exitCode == 0, qPrintable(seq + ": " + r.lines.join(" / ")));
        QVERIFY2(r.indexOf("EXIT 0") >= 0, qPrintable(seq));
        QVERIFY2(r.starting("RESULT ") == want, qPrintable(seq + ": " + r.starting("RESULT ").join(" / ")));
        // Boxes are counted by their text because reports print SHOWN lines as well.
        int boxes = 0;
        for (const QString &l : r.starting("SHOWN"))
            if (l.contains("text=O módulo já foi finalizado (LibExit)"))
                ++boxes;
        QVERIFY2(boxes == refused, qPrintable(seq + ": " + r.starting("SHOWN").join(" / ")));
    }
}

void HostTest::hostEndsWithTheLibraryLoaded_data()
{
    // The host's QApplication goes before the library (or never unloads it):
    // the module's windows must be gone by then.
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("end"); // how the host ends after the script
    // The first option ends the host without an unload; the second unloads the library after the
    // QApplication is gone. An empty end is for the script that has its own unload step.
    const QString exits = "--leave-loaded", appFirst = "--unload-after-app";
    QTest::newRow("report open, no LibExit") << QStringList{"dbsync", "nonmodal"} << exits;
    QTest::newRow("report open before DBSync, no LibExit") << QStringList{"nonmodal"} << exits;
    QTest::newRow("two reports open, LibExit, no unload")
        << QStringList{"dbsync", "nonmodal", "nonmodal", "libexit"} << exits;
    QTest::newRow("report open, LibExit, unload") << QStringList{"dbsync", "nonmodal", "libexit", "unload"} << "";
    QTest::newRow("nothing shown, no LibExit") << QStringList{"dbsync"} << exits;
    QTest::newRow("report open, application gone, then unload") << QStringList{"dbsync", "nonmodal"} << appFirst;
    QTest::newRow("report open, LibExit, application gone, then unload")
        << QStringList{"dbsync", "nonmodal", "libexit"} << appFirst;
}

void HostTest::hostEndsWithTheLibraryLoaded()
{
    QFETCH(QStringList, script);
    QFETCH(QString, end);
    testsupport::ScratchDb db;
    // An empty end must add nothing to the list: an empty string would reach the host as an
    // argument of its own.
    const Run r = runHost(db, (end.isEmpty() ? QStringList{} : QStringList{end}) + steps(script));
    QVERIFY2(!r.crashed && r.exitCode == 0, qPrintable(r.lines.join(" / ")));
    QVERIFY(r.indexOf("EXIT 0") >= 0);
    if (end == "--unload-after-app")
        QVERIFY(r.indexOf("UNLOADED after the application") >= 0);
    for (const QString &l : r.starting("RESULT "))
        QVERIFY2(l.endsWith("=0"), qPrintable(l));
    const int exitAt = r.indexOf("RESULT LibExit");
    // Applies to the scripts with a LibExit step; for the others the index is -1 and the order of
    // closing is not checked.
    if (exitAt >= 0) {
        // LibExit closed the reports open without blocking before it returned.
        const int reports = script.count("nonmodal");
        QCOMPARE(r.starting("GONE F_RDemonstrativoResultadoVendaFaturamento").size(), reports);
        int at = -1;
        // Steps through the GONE lines one by one. Each must exist and come before LibExit's
        // result; the count above already rules out extra ones.
        for (int i = 0; i < reports; ++i) {
            at = r.indexOf("GONE F_RDemonstrativoResultadoVendaFaturamento", at + 1);
            QVERIFY(at >= 0 && at < exitAt);
        }
    }
}

void HostTest::smuggledHandshakeIsRefused_data()
{
    // Rows written after a first, good handshake; {db} is the scratch
    // database, and "dbname=postgres" the one a smuggled line would reach.
    QTest::addColumn<QString>("rows");
    // The message names the parameter but not its value; the sentence all rows share is added in
    // the test.
    QTest::addColumn<QString>("message");
    // The parameter list is text with one "name=value" per line. Joined as it stands, this value
    // would end its line after "BLLT1PT0" and start a second SERVER NAME line.
    QTest::newRow("line break in a value")
        << "('*BDE*SERVER NAME', 'dbname={db}', 10), "
           "('*BDE*LANGDRIVER', E'BLLT1PT0\\nSERVER NAME=dbname=postgres', 20), ('*BDE*LANGUAGE', '3', 30)"
        << "O parâmetro de conexão \"LANGDRIVER\" recebido do sistema contém uma quebra de linha.";
    QTest::newRow("carriage return in a value")
        << "('*BDE*LANGUAGE', E'3\\rUSER NAME=outro', 10)"
        << "O parâmetro de conexão \"LANGUAGE\" recebido do sistema contém uma quebra de linha.";
    // Here the break is a real one inside the SQL text, not an escape for the server. The message
    // shows it as a blank, so the name reads "LANGDRIVER SERVER NAME" on one line.
    QTest::newRow("line break in a name")
        << "('*BDE*LANGDRIVER\nSERVER NAME', 'dbname=postgres', 10)"
        << "O parâmetro de conexão \"LANGDRIVER SERVER NAME\" recebido do sistema contém uma quebra de linha.";
    // A line is split at its first "=", so "SERVER NAME=dbname" with the value "postgres" would
    // read back as SERVER NAME with the value "dbname=postgres".
    QTest::newRow("equals sign in a name")
        << "('*BDE*SERVER NAME=dbname', 'postgres', 10)"
        << "O nome do parâmetro de conexão \"SERVER NAME=dbname\" recebido do sistema contém o sinal de igual.";
    // Names count as equal without regard to case or surrounding blanks: " server name " repeats
    // "SERVER NAME". The message gives the name trimmed, in the case it was received.
    QTest::newRow("a name twice")
        << "('*BDE*SERVER NAME', 'dbname={db}', 10), ('*BDE*LANGUAGE', '3', 20), "
           "('*BDE* server name ', 'dbname=postgres', 30)"
        << "O parâmetro de conexão \"server name\" foi recebido do sistema mais de uma vez.";
}

void HostTest::smuggledHandshakeIsRefused()
{
    QFETCH(QString, rows);
    QFETCH(QString, message);
    testsupport::ScratchDb db;
    rows.replace("{db}", QString::fromStdString(db.name()));
    // Language 2 tells the outcomes apart afterwards: 1 would mean a reset to the default, and 3
    // that the refused rows, some of which carry it, were taken.
    const Run r = runHost(db, QStringList{"--language", "2"} +
                                  steps({"dbsync", "state",
                                         "sql:insert into ardel.ardel_session (name, c_value, n_value) values " + rows,
                                         "dbsync", "state",
                                         "query:select count(*) from ardel.ardel_session where name like '*BDE*%'"}));
    QCOMPARE(r.starting("RESULT DBSync"), (QStringList{"RESULT DBSync=0", "RESULT DBSync=1"}));
    // Shown by the error window, in Portuguese, without the value.
    const QStringList shown = r.starting("SHOWN");
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains("class=ardel::TF_Erro") &&
                 shown[0].endsWith("memo=" + message + " Os parâmetros de conexão não foram aceitos."),
             qPrintable(shown[0]));
    QVERIFY(!shown[0].contains("dbname=postgres"));
    // Nothing of it was taken: the former list and language, still on the
    // host's handle; the rows are consumed.
    const QStringList before = r.params(0);
    QVERIFY(before.size() > 10);
    QCOMPARE(r.params(1), before);
    QCOMPARE(r.state(1, "language"), QString("2"));
    QCOMPARE(r.state(1, "adopted"), QString("1"));
    // The refused rows are gone from the session too, so a later DBSync does not meet them again.
    QCOMPARE(r.starting("QUERY"), (QStringList{"QUERY 0", "QUERY end"}));
}

void HostTest::refusedRolePasswordLeavesNoSession_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("modal") << "modal";
    QTest::newRow("without blocking") << "nonmodal";
}

void HostTest::refusedRolePasswordLeavesNoSession()
{
    // Before any DBSync the report's first query logs in by itself; the role
    // password is wrong, so the session must go and the report not open.
    QFETCH(QString, call);
    testsupport::ScratchDb db;
    // Counts the sessions of the module's login. The test sets ARDEL_DB_USER but not PGUSER, so
    // the host's own session is under another name and does not add to it.
    const QString left = "select count(*) from pg_stat_activity where usename = 'ardel_demo' "
                         "and datname = current_database()";
    // The server ends a session a moment after the client leaves, so this polls up to 100 times
    // 0.05 s, about 5 seconds. The activity view is kept as a snapshot within a transaction;
    // without clearing it each round would read the first count again. If the session stays, the
    // loop just ends and the query after it reports it.
    const QString waitGone = "sql:do $$ begin for i in 1..100 loop perform pg_stat_clear_snapshot(); "
                             "exit when (" + left + ") = 0; perform pg_sleep(0.05); end loop; end $$";
    // --raw-session: the host itself does not enable the role first.
    const Run r = runHost(db, QStringList{"--raw-session"} + steps({call, waitGone, "query:" + left, "state", "unload"}),
                          {"ARDEL_DB_USER=ardel_demo", "ARDEL_ROLE_PASSWORD=SENHAERRADA0000X"});
    QCOMPARE(r.starting("RESULT Report"), QStringList{"RESULT Report=1"});
    const QStringList shown = r.starting("SHOWN");
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains("class=QMessageBox") && shown[0].contains("Senha do papel ARDEL_USER inválida"),
             qPrintable(shown[0]));
    QVERIFY(!shown[0].contains("SENHAERRADA0000X"));
    QCOMPARE(r.starting("QUERY"), (QStringList{"QUERY 0", "QUERY end"}));
    // The module must not think itself connected after the refused login.
    QCOMPARE(r.state(0, "connected"), QString("0"));
}

void HostTest::rolePasswordStaysOutOfTheServerLog_data()
{
    // Logins that may turn the statement log off for the role call: the
    // superuser, and a login granted the settings as hostdb/README.md says.
    QTest::addColumn<bool>("granted"); // false: the test command's superuser
    QTest::addColumn<bool>("right");
    QTest::newRow("superuser") << false << true;
    QTest::newRow("superuser, wrong password") << false << false;
    QTest::newRow("login granted the log settings") << true << true;
    QTest::newRow("login granted the log settings, wrong password") << true << false;
}

void HostTest::rolePasswordStaysOutOfTheServerLog()
{
    // Every statement logged with its parameters; the host's own set-up and
    // the module's own session both enable the role, and neither password
    // may reach the log.
    QFETCH(bool, granted);
    QFETCH(bool, right);
    testsupport::ScratchDb db;
    // Stays empty for the superuser rows. It is declared after db and so destroyed before it, and
    // it lasts through both runs, which log in with it.
    std::unique_ptr<testsupport::LogSettingsLogin> login;
    if (granted)
        login = std::make_unique<testsupport::LogSettingsLogin>(db);
    // Process number and database name make the texts unique, so a search in the server's log
    // cannot hit lines of another run.
    const QString tag = QString::number(QCoreApplication::applicationPid()) + "X" + QString::fromStdString(db.name());
    const QString secret = "SEGREDOHOST" + tag, wrong = "ERRADOHOST" + tag;
    // Has to run before statement logging is turned on, since this statement holds the password in
    // plain text and would put it in the log itself. Cost 4 is the lowest bcrypt allows and keeps
    // the check quick.
    db.exec("update ardel.papel_senha set hash = crypt('" + secret.toStdString() + "', gen_salt('bf', 4))");
    testsupport::logEveryStatement(db);
    testsupport::ServerLog log;
    QVERIFY2(log.exists(), log.path().c_str());

    // Either the right or the wrong password is handed over, and both are searched for in the log.
    // PGUSER is the login of the host's session, ARDEL_DB_USER that of the session the module
    // opens.
    QStringList env{"ARDEL_ROLE_PASSWORD=" + (right ? secret : wrong)};
    if (login)
        env << "PGUSER=" + QString::fromStdString(login->name())
            << "ARDEL_DB_USER=" + QString::fromStdString(login->name());
    // A harmless text that must turn up in the log. Without it the two searches for the passwords
    // would also succeed if nothing were logged.
    const QString marker = "query:select 'marcador" + tag + "'";
    // The host's set-up as the ERP does it.
    const Run host = runHost(db, steps({"query:select current_user", marker}), env);
    // The module's own session, before any DBSync, on a host that set none up.
    const Run module = runHost(db, QStringList{"--raw-session", "--no-handshake"} + steps({"modal", marker, "unload"}),
                               env);
    const std::string text = log.added();
    QVERIFY2(text.find(("marcador" + tag).toStdString()) != std::string::npos, "statements are not being logged");
    QVERIFY(text.find(secret.toStdString()) == std::string::npos);
    QVERIFY(text.find(wrong.toStdString()) == std::string::npos);

    // Both did call the role.
    const QStringList shown = module.starting("SHOWN");
    QCOMPARE(shown.size(), 1);
    // Shows that the role call took place in both runs, so that the log had a password to leave
    // out: with the right one the role is on and the report opens, with the wrong one both report
    // the refusal.
    if (right) {
        QCOMPARE(host.exitCode, 0);
        QCOMPARE(host.starting("QUERY").value(0), QString("QUERY ardel_user"));
        QVERIFY2(shown[0].contains("name=F_RDemonstrativoResultadoVendaFaturamento"), qPrintable(shown[0]));
    } else {
        // The host stops at its own set-up here and runs no step, so the marker in the log comes
        // from the second run, which skips that set-up.
        QCOMPARE(host.exitCode, 4);
        QVERIFY2(host.err.contains("Senha do papel ARDEL_USER inválida"), qPrintable(host.err));
        QVERIFY2(shown[0].contains("Senha do papel ARDEL_USER inválida"), qPrintable(shown[0]));
    }
}

QTEST_MAIN(HostTest)
#include "host_test.moc"
