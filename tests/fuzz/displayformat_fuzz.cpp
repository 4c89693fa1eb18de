// Display formats and the decimal arithmetic under them. The input's first
// line is the format; every further line is a number.

#include "printing/engine/decimal.h"
#include "printing/engine/displayformat.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using reportengine::Decimal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const reportengine::NumberFormat format(lines.first());
    const reportengine::NumberSeparators sep;
    (void)reportengine::formatDateTime(lines.first(), QDateTime(QDate(2026, 12, 2), QTime(17, 30, 5, 42)),
                                       QLocale::c());

    Decimal sum;
    Decimal prev;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        Decimal d;
        if (!Decimal::parse(lines[i], &d)) {
            try {
                (void)Decimal::fromString(lines[i]);
                abort(); // fromString took what parse refused
            } catch (const std::runtime_error &) {
            }
            continue;
        }
        // The plain text reads back as the same number.
        Decimal back;
        if (!Decimal::parse(d.toString(), &back) || back != d)
            abort();
        (void)format.format(d, sep);
        try {
            // Near the top of the range the double rounds past it.
            (void)format.format(Decimal::fromDouble(d.toDouble()), sep);
        } catch (const std::runtime_error &) {
        }
        (void)d.rounded(i % 8);
        (void)d.roundedHalfEven(i % 8);
        try {
            const Decimal ab = prev + d;
            const Decimal ba = d + prev;
            if (ab != ba)
                abort();
            // A sum is a number like any other: its text reads back.
            Decimal sumBack;
            if (!Decimal::parse(ab.toString(), &sumBack) || sumBack != ab)
                abort();
            // Adding a number and taking it off again leaves the sum as it
            // was, unless the sum had to give up decimal places.
            const Decimal back2 = ab - d;
            if (ab.scale() >= std::max(prev.scale(), d.scale()) && back2 != prev)
                abort();
            (void)format.format(ab, sep);
        } catch (const std::runtime_error &) {
        }
        try {
            sum += d;
            (void)format.format(sum.divided(d, i % 20), sep);
        } catch (const std::runtime_error &) {
        }
        prev = d;
    }
    return 0;
}
