// Named parameters in statement text: any text, in UTF-8.

#include "session/db/sqlparams.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ardel::db::ParsedStatement p = ardel::db::parseNamedParams(sql);
    // One number per name, names unique without regard to case, never empty,
    // and every one of them used in the text.
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        if (p.names[i].isEmpty())
            abort();
        for (qsizetype j = 0; j < i; ++j)
            if (p.names[i].compare(p.names[j], Qt::CaseInsensitive) == 0)
                abort();
        if (!p.text.contains(QLatin1Char('$') + QString::number(i + 1)))
            abort();
    }
    // A text without ':' has nothing to replace.
    if (!sql.contains(QLatin1Char(':')) && (p.text != sql || !p.names.isEmpty()))
        abort();
    return 0;
}
