#include "printing/export/safe_output.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardel {

namespace {

// The temporary file the signal handler removes: plain memory, as only
// async-signal-safe calls may touch it.
char g_temp[PATH_MAX];
volatile sig_atomic_t g_armed = 0;

// Set when a write went past the file size limit: writers that keep files
// of their own (the workbook library's sheet buffers) do not all look at
// what their writes return.
volatile sig_atomic_t g_sizeLimitHit = 0;

void onSizeLimit(int)
{
    g_sizeLimitHit = 1;
}

void onSignal(int sig)
{
    if (g_armed)
        ::unlink(g_temp);
    ::_exit(128 + sig);
}

// Blocks the handled signals while the temporary file's name and its
// existence change together.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindText(PathKind k)
{
    switch (k) {
    case PathKind::Link:
        return QStringLiteral("um link simbólico");
    case PathKind::Directory:
        return QStringLiteral("uma pasta");
    case PathKind::Device:
        return QStringLiteral("um dispositivo");
    default:
        return QStringLiteral("um arquivo especial");
    }
}

} // namespace

PathKind pathKind(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISLNK(st.st_mode))
        return PathKind::Link;
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return PathKind::Device;
    return PathKind::Other;
}

QString outputPathProblem(const QString &path)
{
    const PathKind k = pathKind(path);
    if (k == PathKind::Regular)
        return {};
    if (k != PathKind::Missing)
        return QStringLiteral("O arquivo de saída %1 é %2; informe um arquivo comum.").arg(path, kindText(k));
    const QString folder = QFileInfo(path).absolutePath();
    if (pathKind(folder) == PathKind::Missing)
        return QStringLiteral("A pasta do arquivo de saída %1 não existe.").arg(path);
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("A pasta do arquivo de saída %1 não é uma pasta.").arg(path);
    return {};
}

SafeOutput::SafeOutput(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
    const QString problem = outputPathProblem(m_target);
    if (!problem.isEmpty())
        throw OutputFailure(problem.toStdString());
    QByteArray name = QFile::encodeName(m_target + QStringLiteral(".XXXXXX.part"));
    if (size_t(name.size()) >= sizeof g_temp)
        fail(QStringLiteral("Não foi possível criar o arquivo"), ENAMETOOLONG);
    int fd = -1;
    {
        SignalsHeld held;
        fd = ::mkstemps(name.data(), 5);
        if (fd >= 0) {
            std::memcpy(g_temp, name.constData(), size_t(name.size()) + 1);
            g_armed = 1;
        }
    }
    if (fd < 0)
        fail(QStringLiteral("Não foi possível criar o arquivo"), errno);
    m_temp = QFile::decodeName(name);
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(QStringLiteral("Não foi possível criar o arquivo"), EIO);
    }
}

SafeOutput::~SafeOutput()
{
    if (m_done)
        return;
    m_file.close();
    SignalsHeld held;
    ::unlink(QFile::encodeName(m_temp).constData());
    g_armed = 0;
}

void SafeOutput::fail(const QString &what, int error) const
{
    throw OutputFailure(QStringLiteral("%1 %2: %3").arg(what, m_target, systemError(error)).toStdString());
}

void SafeOutput::commit()
{
    const QString writing = QStringLiteral("Falha ao gravar o arquivo");
    if (g_sizeLimitHit)
        fail(writing, EFBIG);
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
        throw OutputFailure(QStringLiteral("%1 %2: %3").arg(writing, m_target, m_file.errorString()).toStdString());
    m_file.close();

    // Writers that take a name may have put a new file at the temporary
    // name: what is checked, synced and renamed is what is there now.
    const QByteArray temp = QFile::encodeName(m_temp), target = QFile::encodeName(m_target);
    const int fd = ::open(temp.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(writing, errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat was;
    if (::lstat(target.constData(), &was) == 0) {
        if (!S_ISREG(was.st_mode))
            throw OutputFailure(outputPathProblem(m_target).toStdString());
        // The owner only where the process may give it; the mode always.
        if (::fchown(fd, was.st_uid, was.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), was.st_gid);
        if (::fchmod(fd, was.st_mode & 07777) != 0)
            fail(writing, errno);
    } else {
        // A new file as any other the user creates: mkstemp's 0600 is for
        // the temporary file only.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0)
            fail(writing, errno);
    }
    if (::fsync(fd) != 0)
        fail(writing, errno);

    // Overlapping runs to one folder rename one at a time, and each keeps
    // the folder until it exits: a run never reports success while another
    // run's file stands at its path. The lock goes with the process.
    static int folderLock = -1;
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0 && folderLock < 0) {
        while (::flock(dirFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    if (::rename(temp.constData(), target.constData()) != 0) {
        const int e = errno;
        if (dirFd >= 0)
            ::close(dirFd);
        fail(QStringLiteral("Não foi possível substituir o arquivo"), e);
    }
    {
        SignalsHeld held;
        g_armed = 0;
    }
    m_done = true;
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        if (folderLock < 0)
            folderLock = dirFd;
        else
            ::close(dirFd);
    }
}

void SafeOutput::installSignalHandlers()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&sa.sa_mask, s);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
    struct sigaction size;
    std::memset(&size, 0, sizeof size);
    size.sa_handler = onSizeLimit;
    sigemptyset(&size.sa_mask);
    ::sigaction(SIGXFSZ, &size, nullptr);
}

} // namespace ardel
