// The README's commands as a newcomer calls them: --help and wrong settings
// answer at once, before anything is installed, built, started or loaded.
// Every program the scripts could reach for is a stub that notes its call.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one script run left behind. The default of -1 is also the value for a run that crashed or
// was killed, so such a run matches neither expected code, 0 nor 2.
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
    QStringList calls; // stubs that ran
};

// run() starts one script in a closed environment and the test methods judge the Outcome.
// initTestCase() has to write the stubs first, because run() merely puts their directory on PATH.
class ScriptsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_stubs;

    // If the variable is unset this is empty, and the script paths would start at the file system
    // root.
    QString root() const { return qEnvironmentVariable("ARDEL_SOURCE_DIR"); }

    Outcome run(const QString &script, const QStringList &args, const QStringList &env)
    {
        // Stubs append to this file, so lines left by the previous run would be counted against
        // this one.
        QFile::remove(m_stubs.filePath("calls"));
        QProcess p;
        // Starts empty, so ARDEL_ settings in the developer's own shell cannot reach the script.
        QProcessEnvironment e;
        // The stub directory comes first: "cmake" finds the stub before /usr/bin/cmake, while
        // ordinary shell tools are still found.
        e.insert("PATH", m_stubs.path() + ":/usr/bin:/bin");
        e.insert("HOME", m_stubs.path());
        e.insert("ARDEL_PG_BIN", m_stubs.path());
        // Splits at the first '=' only: "A=b=c" sets A to "b=c", and "ARDEL_DEMO_ITEMS=" sets an
        // empty value instead of leaving the variable unset.
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(e);
        p.start(root() + "/" + script, args);
        Outcome o;
        // A script that hangs is killed after 30 seconds. The second wait collects the dead
        // process, so that exitStatus() below reports it as crashed.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
        }
        o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = QString::fromUtf8(p.readAllStandardOutput());
        o.err = QString::fromUtf8(p.readAllStandardError());
        QFile calls(m_stubs.filePath("calls"));
        // The file exists only if a stub ran; otherwise the list stays empty.
        if (calls.open(QIODevice::ReadOnly))
            o.calls = QString::fromUtf8(calls.readAll()).split('\n', Qt::SkipEmptyParts);
        return o;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_stubs.isValid());
        // Whatever would install, build, start or load anything.
        const QStringList names{"apt-get", "sudo", "dpkg-query", "cmake", "ninja", "ctest", "psql", "pg_ctl",
                                "initdb", "runuser", "pdfinfo", "ccache"};
        for (const QString &n : names) {
            QFile f(m_stubs.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A call of "psql -l" adds the line "psql -l" to the file. One arg() call fills both
            // places, so a "%1" inside the directory path would be left as it is.
            f.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" >>'%2'\nexit 1\n")
                        .arg(n, m_stubs.filePath("calls"))
                        .toUtf8());
            f.close();
            // Without the execute bit the PATH search would pass over the stub and could reach the
            // real program.
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
    }

    void helpHasNoSideEffects_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("demo") << "scripts/demo.sh" << "ARDEL_DEMO_ITEMS";
        QTest::newRow("demo-open") << "scripts/demo-open.sh" << "--stop";
        QTest::newRow("demo-run") << "scripts/demo-run.sh" << "ardel_demo";
        QTest::newRow("test") << "scripts/test.sh" << "ARDEL_SKIP_SANITIZE";
        QTest::newRow("bench") << "scripts/bench.sh" << "hostdb";
        QTest::newRow("load") << "hostdb/load.sh" << "ARDEL_ROLE_PASSWORD";
        QTest::newRow("generate") << "hostdb/generate.sh" << "ARDEL_CODIGO_PAIS";
        QTest::newRow("bench hostdb") << "bench/hostdb_load.sh" << "goal";
        // The search minds case: these five must say "Goal", while the row for hostdb_load.sh
        // expects "goal".
        for (const char *b : {"dataset_read", "layout_pdf", "queries_result", "search_lookup", "xlsx_export"})
            QTest::newRow(b) << QStringLiteral("bench/%1/run.sh").arg(QLatin1String(b)) << "Goal";
    }

    void helpHasNoSideEffects()
    {
        QFETCH(QString, script);
        QFETCH(QString, mentions);
        for (const QString &flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            // A wrong setting does not stop the help either.
            const Outcome o = run(script, {flag}, {"ARDEL_DEMO_ITEMS=20k"});
            QCOMPARE(o.exitCode, 0);
            QVERIFY2(o.out.contains(mentions), qPrintable(o.out));
            QCOMPARE(o.calls, QStringList());
            // demo.sh refuses the same 20k when asked to run, so a silent stderr here shows that
            // help is answered before that setting is checked.
            QCOMPARE(o.err, QString());
        }
    }

    void wrongSettingsStopBeforeAnything_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QString>("message");
        // Shared start of the message. Only the first row also checks the tail that quotes the
        // rejected value.
        const QString items = "ARDEL_DEMO_ITEMS must be a whole number from 1 to 5000000";
        QTest::newRow("items with a unit") << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_DEMO_ITEMS=20k"}
                                           << items + ", without separators or units (got '20k')";
        QTest::newRow("items with a separator")
            << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_DEMO_ITEMS=20.000"} << items;
        QTest::newRow("items zero") << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_DEMO_ITEMS=0"} << items;
        QTest::newRow("items empty") << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_DEMO_ITEMS="} << items;
        // Far above 5000000 and also above 4294967295, so it does not fit 32 bits either.
        QTest::newRow("items too many")
            << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_DEMO_ITEMS=99999999999"} << items;
        QTest::newRow("role password with a blank")
            << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_ROLE_PASSWORD=abc def"}
            << "ARDEL_ROLE_PASSWORD must be letters and digits only";
        QTest::newRow("country code") << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_CODIGO_PAIS=BR"}
                                      << "ARDEL_CODIGO_PAIS must be a whole number";
        QTest::newRow("build type") << "scripts/demo.sh" << QStringList() << QStringList{"ARDEL_BUILD_TYPE=fast"}
                                    << "ARDEL_BUILD_TYPE must be one of";
        QTest::newRow("unknown demo argument")
            << "scripts/demo.sh" << QStringList{"--kep"} << QStringList() << "unknown argument '--kep'";
        QTest::newRow("sanitize flag") << "scripts/test.sh" << QStringList() << QStringList{"ARDEL_SKIP_SANITIZE=yes"}
                                       << "ARDEL_SKIP_SANITIZE must be one of: 0 1";
        QTest::newRow("test items") << "scripts/test.sh" << QStringList() << QStringList{"ARDEL_TEST_DEMO_ITEMS=3k"}
                                    << "ARDEL_TEST_DEMO_ITEMS must be a whole number";
        // The misspelt name comes second: the message must name it, and the name before it must
        // not have set off a stub call.
        QTest::newRow("unknown benchmark")
            << "scripts/bench.sh" << QStringList{"engine", "engien"} << QStringList() << "unknown benchmark: engien";
    }

    void wrongSettingsStopBeforeAnything()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, message);
        const Outcome o = run(script, args, env);
        // A refusal means exit code 2, the reason on stderr, nothing on stdout and no stub called.
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.err.contains(message), qPrintable(o.err));
        QCOMPARE(o.calls, QStringList());
        QCOMPARE(o.out, QString());
    }

    void openWithoutAKeptDemoSaysHow()
    {
        // Only meaningful where no demo was kept in this tree.
        if (QFile::exists(root() + "/build/demo/pg.env"))
            QSKIP("a demo database is kept in this tree");
        const Outcome o = run("scripts/demo-open.sh", {}, {});
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.err.contains("run scripts/demo.sh --keep first"), qPrintable(o.err));
        QCOMPARE(o.calls, QStringList());
    }
};

} // namespace

QTEST_GUILESS_MAIN(ScriptsTest)
#include "scripts_test.moc"
