// The batch program's file replacement on its own: what it refuses to
// replace, what a failed or abandoned write leaves (the previous file byte
// for byte, no temporary file), and what a replaced file keeps.

#include "printing/export/safe_output.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ardel::OutputFailure;
using ardel::outputPathProblem;
using ardel::PathKind;
using ardel::pathKind;
using ardel::SafeOutput;

// Lets a PathKind travel through QVariant as a column of whatCanBeReplaced; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(PathKind)

namespace {

// A file that cannot be opened reads as empty, just like an empty one, so the tests compare with
// texts that are never empty.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed check in here marks the test as failed but returns only from this helper: the caller
// goes on.
void put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// lstat looks at the node itself, so a link is not followed. The mask drops the file type bits and
// keeps the permission bits; -1 matches none of the expected modes.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Names in the folder besides the given ones: a temporary file left behind.
QStringList leftovers(const QDir &dir, const QStringList &expected)
{
    // Hidden is there for temporary names that start with a dot, System for links without a target
    // and special files, which a plain listing leaves out.
    QStringList names = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        names.removeAll(e);
    return names;
}

// A file size limit for this process while it lives: writes past it fail
// with EFBIG (SIGXFSZ ignored), as on a full disk.
class SizeLimit
{
public:
    explicit SizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process, and the test with it; ignored, the write returns an
        // error that the code under test has to notice.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit goes down. The hard one keeps its value, so the destructor can raise
        // the soft limit again without privileges.
        rlimit l{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~SizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old;
    void (*m_oldHandler)(int);
};

} // namespace

// The tests share one folder and therefore use file names of their own; the one that counts what
// is left behind makes a separate folder.
class SafeOutputTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void whatCanBeReplaced_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PathKind>("kind");
        QTest::addColumn<QString>("problem"); // a part of the message; empty: none
        QTest::newRow("regular file") << "regular.pdf" << PathKind::Regular << QString();
        QTest::newRow("new file") << "novo.pdf" << PathKind::Missing << QString();
        QTest::newRow("link to a file") << "link.pdf" << PathKind::Link << "link simbólico";
        // Tells a check of the link itself from one that follows it, which would call this path
        // missing and free to use.
        QTest::newRow("dangling link") << "dangling.pdf" << PathKind::Link << "link simbólico";
        QTest::newRow("folder") << "pasta" << PathKind::Directory << "uma pasta";
        QTest::newRow("named pipe") << "fifo.csv" << PathKind::Other << "arquivo especial";
        QTest::newRow("device") << "/dev/null" << PathKind::Device << "dispositivo";
        // The same kind as the new file, yet refused: the kind alone does not settle it, the
        // folder above counts too.
        QTest::newRow("missing folder") << "nao/existe.pdf" << PathKind::Missing << "não existe";
        QTest::newRow("folder is a file") << "regular.pdf/x.pdf" << PathKind::Missing << "não é uma pasta";
    }
    void whatCanBeReplaced()
    {
        QFETCH(QString, name);
        QFETCH(PathKind, kind);
        QFETCH(QString, problem);
        // This runs once per row on the same folder. The file is written afresh each time, while
        // links, folder and pipe stay from the first row and making them again simply fails.
        put(path("regular.pdf"), "antes");
        QFile::link(path("regular.pdf"), path("link.pdf"));
        QFile::link(path("nada.pdf"), path("dangling.pdf"));
        QDir(m_dir.path()).mkpath("pasta");
        ::mkfifo(QFile::encodeName(path("fifo.csv")).constData(), 0644);
        const QString p = name.startsWith('/') ? name : path(name);
        QCOMPARE(pathKind(p), kind);
        const QString why = outputPathProblem(p);
        if (problem.isEmpty()) {
            QCOMPARE(why, QString());
            return;
        }
        QVERIFY2(why.contains(problem) && why.contains(p), qPrintable(why));
        // Refused before anything is written, and the node stays as it was.
        try {
            // The constructor itself must throw. If it returns, QFAIL reports it and leaves the
            // test.
            SafeOutput out(p);
            QFAIL("a special target was accepted");
        } catch (const OutputFailure &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(p), e.what());
        }
        QCOMPARE(pathKind(p), kind);
        QCOMPARE(contents(path("regular.pdf")), QByteArray("antes"));
    }

    void replacesOnlyWithACompleteFile_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<qint64>("limit"); // file size limit; 0: none
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("written") << true << qint64(0) << QByteArray(300000, 'n');
        QTest::newRow("abandoned") << false << qint64(0) << QByteArray("antes");
        // 65536 bytes are fewer than the first block of 100000, so the complete 300000 can never
        // reach the disk.
        QTest::newRow("file size limit") << true << qint64(65536) << QByteArray("antes");
    }
    void replacesOnlyWithACompleteFile()
    {
        QFETCH(bool, commit);
        QFETCH(qint64, limit);
        QFETCH(QByteArray, expected);
        // A folder of its own, so that leftovers() sees nothing but this output.
        QTemporaryDir dir;
        const QString target = dir.filePath("mes.csv");
        put(target, "antes");
        QString temp;
        bool failed = false;
        {
            // Declared before the output and so destroyed after it: the cleanup of a failed output
            // also runs under the limit. The old file was written before the limit came into
            // force.
            std::unique_ptr<SizeLimit> limited;
            if (limit)
                limited = std::make_unique<SizeLimit>(rlim_t(limit));
            SafeOutput out(target);
            temp = out.tempPath();
            QVERIFY(QFile::exists(temp));
            // Only within one file system can a rename put a file in place in a single step, hence
            // the temporary file beside its target.
            QCOMPARE(QFileInfo(temp).absolutePath(), QFileInfo(target).absolutePath());
            // Writes that go past the limit may be buffered: the failure
            // may only show at the flush, which commit checks.
            for (int i = 0; i < 3; ++i)
                out.device().write(QByteArray(100000, 'n'));
            // Without a commit, the end of the block destroys the output, and that is what
            // abandons it.
            if (commit) {
                try {
                    out.commit();
                } catch (const OutputFailure &e) {
                    failed = true;
                    QVERIFY2(QString::fromUtf8(e.what()).contains(target), e.what());
                }
            }
        }
        QCOMPARE(failed, limit != 0);
        QCOMPARE(contents(target), expected);
        QVERIFY(!QFile::exists(temp));
        QCOMPARE(leftovers(QDir(dir.path()), {"mes.csv"}), QStringList());
    }

    void overlappingOutputsHaveTheirOwnTemporaryFiles()
    {
        const QString target = path("ano.csv");
        // Both are open on one path at once. The later commit wins, not the later opening: "ano"
        // from b first, then "mes" from a.
        SafeOutput a(target), b(target);
        QVERIFY(a.tempPath() != b.tempPath());
        a.device().write("mes");
        b.device().write("ano");
        b.commit();
        QCOMPARE(contents(target), QByteArray("ano"));
        a.commit();
        QCOMPARE(contents(target), QByteArray("mes"));
        // Both objects are still alive here, so it is the commits, not the destructors, that left
        // no temporary file.
        QVERIFY(!QFile::exists(a.tempPath()) && !QFile::exists(b.tempPath()));
    }

    void replacedFileKeepsItsMode_data()
    {
        QTest::addColumn<int>("mode"); // -1: no file before
        QTest::newRow("private") << 0600;
        QTest::newRow("group readable") << 0640;
        // A file its owner may not write to: an ordinary user gets through only if the file is
        // replaced, not opened and rewritten.
        QTest::newRow("read-only") << 0444;
        QTest::newRow("new file") << -1;
    }
    void replacedFileKeepsItsMode()
    {
        QFETCH(int, mode);
        // The mode goes into the name in decimal: 0600 gives modo_384.pdf, and the row without a
        // file modo_-1.pdf.
        const QString target = path(QStringLiteral("modo_%1.pdf").arg(mode));
        QFile::remove(target);
        if (mode >= 0) {
            put(target, "antes");
            // Set after writing, since the umask would trim a mode given at creation and put()
            // could not open a 0444 file.
            QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
        }
        struct stat before{};
        ::lstat(QFile::encodeName(target).constData(), &before);
        SafeOutput out(target);
        out.device().write("depois");
        out.commit();
        QCOMPARE(contents(target), QByteArray("depois"));
        // The umask can only be read by setting it, so the next call puts it back at once. With
        // 022 a new file is expected to have 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(int(modeOf(target)), mode >= 0 ? mode : int(0666 & ~mask));
        if (mode >= 0) {
            struct stat after{};
            ::lstat(QFile::encodeName(target).constData(), &after);
            QCOMPARE(after.st_uid, before.st_uid);
            QCOMPARE(after.st_gid, before.st_gid);
        }
    }

    // A link put at the path while the file was being written is not
    // replaced either.
    void targetTurnedLinkIsKept()
    {
        const QString target = path("virou_link.pdf"), other = path("outro.pdf");
        put(other, "outro");
        // Nothing is at the path yet, so the constructor accepts it; the link comes afterwards and
        // only a second check in commit can find it.
        SafeOutput out(target);
        out.device().write("novo");
        QVERIFY(QFile::link(other, target));
        QVERIFY_THROWS_EXCEPTION(OutputFailure, out.commit());
        QCOMPARE(pathKind(target), PathKind::Link);
        // Shows that the new text was not written through the link into the file behind it.
        QCOMPARE(contents(other), QByteArray("outro"));
    }
};

// No test here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(SafeOutputTest)
#include "safe_output_test.moc"
