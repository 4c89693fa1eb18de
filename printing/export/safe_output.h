#pragma once

// How a file that a scheduled job relies on is replaced (the batch program's
// outputs).
//
// The new file goes to a temporary file of its own beside the target (a
// unique name per run, so overlapping runs never share one), every write and
// the last flush are checked, the data is synced, the file takes the mode
// (and, where the process may set it, the owner) of the file it replaces,
// and only then is it renamed over the target. On any failure the previous
// file is left byte for byte as it was and the temporary file is removed.
//
// The target must be a regular file or a new name: a link, a folder, a
// device or any other special file is never replaced (the rename would drop
// the node and put a regular file in its place).
//
// While a temporary file exists, SIGTERM, SIGINT and SIGHUP remove it and
// end the process with 128 + the signal's number (installSignalHandlers).

#include <QFile>
#include <QString>

#include <stdexcept>

namespace ardel {

// What the file system holds at a path, the path itself (a link is not
// followed).
enum class PathKind { Missing, Regular, Link, Directory, Device, Other };
PathKind pathKind(const QString &path);

// Why path cannot be an output file, in the messages' language and naming
// the path; empty when it can (a regular file, or nothing there yet in an
// existing folder).
QString outputPathProblem(const QString &path);

struct OutputFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class SafeOutput
{
public:
    // Creates the temporary file. Throws OutputFailure when the target may
    // not be replaced or its folder takes no new file.
    explicit SafeOutput(const QString &target);
    ~SafeOutput();
    SafeOutput(const SafeOutput &) = delete;
    SafeOutput &operator=(const SafeOutput &) = delete;

    const QString &target() const { return m_target; }
    const QString &tempPath() const { return m_temp; }
    // The temporary file, open for writing: writers that take a device
    // write here and every error it meets is seen by commit. Writers that
    // take a name write tempPath() and report their own errors.
    QFile &device() { return m_file; }

    // Checks and syncs the temporary file and renames it over the target.
    // Throws OutputFailure (the target untouched) when any step fails.
    void commit();

    // SIGTERM, SIGINT and SIGHUP: the temporary file, if any, is removed and
    // the process exits with 128 + the signal. SIGXFSZ no longer kills the
    // run: a write past the file size limit fails, and the next commit
    // fails with it (whichever file, the writers' own scratch files too).
    static void installSignalHandlers();

private:
    [[noreturn]] void fail(const QString &what, int error) const;

    QString m_target, m_temp;
    QFile m_file;
    bool m_done = false;
};

} // namespace ardel
