/*
 * Turns the rows of an open query into comma-separated UTF-8 text. writeCsv builds the text in one
 * byte buffer, passing the column names and the values through csvField, and its put lambda hands
 * the buffer to the device and empties it for reuse.
 */
#include "printing/export/csv_export.h"

#include "printing/export/export_logic.h"
#include "printing/export/safe_output.h"
#include "session/db/query.h"

#include <QIODevice>

#include <vector>

namespace ardel {

namespace {

QByteArray csvField(const QString &text)
{
    QByteArray b = text.toUtf8();
    if (b.contains(',') || b.contains('"') || b.contains('\n') || b.contains('\r')) {
        // Inner quotes are doubled before the outer pair goes on, or that pair would be doubled
        // too: a"b becomes "a""b".
        b.replace("\"", "\"\"");
        b = '"' + b + '"';
    }
    return b;
}

} // namespace

void writeCsv(db::Query &q, QIODevice &f, const QString &name, const std::function<void(int)> &rowWritten)
{
    auto put = [&](QByteArray &line) {
        if (f.write(line) != line.size())
            throw OutputFailure(QStringLiteral("Falha ao gravar o arquivo %1: %2").arg(name, f.errorString()).toStdString());
        line.clear();
    };
    const int n = q.fieldCount();
    std::vector<db::Field> fields;
    QByteArray line;
    for (int c = 0; c < n; ++c) {
        fields.push_back(q.field(c));
        if (c > 0)
            line += ',';
        line += csvField(columnDisplayName(fields.back().name()));
    }
    line += "\r\n";
    int rows = 0;
    for (q.first(); !q.eof(); q.next()) {
        for (int c = 0; c < n; ++c) {
            if (c > 0)
                line += ',';
            const db::Field &fld = fields[size_t(c)];
            if (!fld.isNull())
                line += csvField(fld.asDecimal());
        }
        line += "\r\n";
        // Rows gather until the buffer passes 65536 bytes; the put after the loop sends what
        // remains, which is just the header when there are no rows.
        if (line.size() > (1 << 16))
            put(line);
        if (rowWritten)
            rowWritten(++rows);
    }
    put(line);
}

} // namespace ardel
