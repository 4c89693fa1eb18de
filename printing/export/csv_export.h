#pragma once

// The rows of a query as comma-separated text, for programs that hand a
// result to other programs: a header of the columns' names as the workbook
// shows them (columnDisplayName), numbers as their exact decimal text (never
// through a double), dates as dd/mm/yyyy, null as an empty field; a field
// holding a comma, a quote or a line break is quoted with its quotes
// doubled. Lines end in CR LF.

#include <QString>

#include <functional>

class QIODevice;

namespace ardel {

namespace db {
class Query;
}

// Writes the open query from its first row to its end to out. Every write is
// checked: a failed one throws OutputFailure (printing/export/safe_output.h)
// naming `name`, where the text was going. rowWritten, when set, is told the
// number of records written after each one.
void writeCsv(db::Query &query, QIODevice &out, const QString &name,
              const std::function<void(int rows)> &rowWritten = {});

} // namespace ardel
