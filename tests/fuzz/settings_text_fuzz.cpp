// "Name=value" texts from outside the module: the toolkit translation file
// (read through the localizer) and the connection's parameter list.

#include "session/db/connection.h"
#include "session/localizer.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

QString scratchFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/ardel-fuzz-%1.ini").arg(getpid());
    return path;
}

void localizer(const uint8_t *data, size_t size)
{
    {
        QFile f(scratchFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    ardel::Localizer l;
    l.loadFromFile(scratchFile());
    l.setActive(true);
    const QStringList langs = l.languages();
    for (int i = -1; i <= int(langs.size()); ++i) {
        l.setLanguageIndex(i);
        if (l.languageIndex() >= int(langs.size()))
            abort(); // an index past the list is lowered to the last
        (void)l.text(QStringLiteral("Today"), QStringLiteral("Hoje"));
        // A text never keeps the escaped line break.
        if (l.text(QStringLiteral("Cancel")).contains(QLatin1String("\\n")))
            abort();
    }
}

void connectionParams(const uint8_t *data, size_t size)
{
    ardel::db::Connection c; // no name: not registered
    c.setParamsText(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &line : c.params()) {
        if (line.contains(QLatin1Char('\n')))
            abort(); // a line break always starts a new parameter
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        (void)c.paramValue(line.left(eq));
    }
    (void)c.paramValue(QStringLiteral("SERVER NAME"));
    (void)c.paramValue(QStringLiteral("PASSWORD"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    localizer(data, size);
    connectionParams(data, size);
    return 0;
}
