/*
 * Writes a sheet of column and line charts into a workbook through libxlsxwriter. writeChartSheet
 * asks pointsAreDataRows whether the charts can refer straight to the data sheet; if not, it first
 * writes a table of categories and figures on the chart sheet itself and points the charts there.
 * Either way a series is tied to its cells by the reference strings of cellReference and
 * rangeReference. Errors that are checked leave as std::runtime_error, thrown by fail.
 */
#include "printing/export/xlsx_charts.h"

#include <xlsxwriter.h>

#include <stdexcept>

namespace ardel {

namespace {

// Column letters have no zero digit, so 1 is taken off before each step: col 26 starts as c = 27,
// gives A, leaves c = 1 and gives A again, making "AA".
QString columnLetters(int col)
{
    QString s;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// Inside a quoted sheet name a single quote must be doubled, or it would end the name early:
// D'Oeste becomes 'D''Oeste'. The name comes by value because replace changes it in place.
QString quotedSheet(QString sheet)
{
    return QLatin1Char('\'') + sheet.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

[[noreturn]] void fail(const char *what, lxw_error e = LXW_NO_ERROR)
{
    QString m = QStringLiteral("Não foi possível gravar os gráficos da planilha: %1").arg(QString::fromUtf8(what));
    if (e != LXW_NO_ERROR)
        m += QStringLiteral(" (%1)").arg(QString::fromUtf8(lxw_strerror(e)));
    throw std::runtime_error(m.toStdString());
}

void check(lxw_error e, const char *what)
{
    if (e != LXW_NO_ERROR)
        fail(what, e);
}

// The points are the data sheet's rows, in order and without a gap: the
// charts may read it directly, and then follow its filters too.
bool pointsAreDataRows(const ChartSheet &s)
{
    if (s.categoryColumn < 0 || s.rows.size() != size_t(s.categories.size()))
        return false;
    // A range can only say first to last, so rows 5, 6, 7 pass, while 5, 7, 8 would take in a row
    // that is no point and 7, 6, 5 would lose the order.
    for (size_t i = 1; i < s.rows.size(); ++i)
        if (s.rows[i] != s.rows[0] + int(i))
            return false;
    // A single series without a column in the data sheet sends every chart to the table, since the
    // choice is made once for the whole sheet.
    for (const SheetChart &c : s.charts)
        for (const SheetChart::Series &ser : c.series)
            if (ser.column < 0)
                return false;
    return true;
}

} // namespace

// row and col count from 0 and the formula's rows from 1: row 4, col 1 of Dados gives
// 'Dados'!$B$5. The $ signs make the reference absolute.
QString cellReference(const QString &sheet, int row, int col)
{
    return quotedSheet(sheet) + QStringLiteral("!$%1$%2").arg(columnLetters(col)).arg(row + 1);
}

// The sheet is named once, before the first corner: rows 1 to 9 of col 1 give 'Dados'!$B$2:$B$10.
QString rangeReference(const QString &sheet, int row1, int col1, int row2, int col2)
{
    return cellReference(sheet, row1, col1)
         + QStringLiteral(":$%1$%2").arg(columnLetters(col2)).arg(row2 + 1);
}

void writeChartSheet(lxw_workbook *wb, lxw_worksheet *ws, const QString &dataSheet, const ChartSheet &sheet)
{
    if (sheet.isEmpty())
        return;
    const QString own = QString::fromUtf8(ws->name);
    const int n = int(sheet.categories.size());
    const bool direct = pointsAreDataRows(sheet);

    // Where each series' figures are: a column of the data sheet, or of the
    // table written here (column 0 the categories).
    std::vector<std::vector<int>> tableColumn(sheet.charts.size());
    int tableColumns = 0;
    if (!direct) {
        const QByteArray heading = sheet.categoryHeading.toUtf8();
        check(worksheet_write_string(ws, 0, 0, heading.constData(), nullptr), "cabeçalho");
        worksheet_set_column(ws, 0, 0, 36, nullptr);
        int col = 1;
        for (size_t c = 0; c < sheet.charts.size(); ++c)
            for (const SheetChart::Series &ser : sheet.charts[c].series) {
                const QByteArray name = ser.name.toUtf8();
                check(worksheet_write_string(ws, 0, lxw_col_t(col), name.constData(), nullptr), "cabeçalho");
                // Columns run on from chart to chart: two charts with two series and one take
                // columns 1 and 2, then 3. tableColumn keeps each number for the figures and the
                // ranges below.
                tableColumn[c].push_back(col++);
            }
        tableColumns = col;
        worksheet_set_column(ws, 1, lxw_col_t(col - 1), 16, nullptr);
        // Categories and data rows can be paired by index only when their counts agree; otherwise
        // the figures are written as plain numbers, not as formulas.
        const bool onData = sheet.rows.size() == size_t(n);
        for (int r = 0; r < n; ++r) {
            const QByteArray cat = sheet.categories[r].toUtf8();
            check(worksheet_write_string(ws, lxw_row_t(r + 1), 0, cat.constData(), nullptr), "categoria");
            for (size_t c = 0; c < sheet.charts.size(); ++c)
                for (size_t s = 0; s < sheet.charts[c].series.size(); ++s) {
                    const SheetChart::Series &ser = sheet.charts[c].series[s];
                    // A series with fewer values than there are categories is filled up with 0.
                    const double v = size_t(r) < ser.values.size() ? ser.values[size_t(r)].toDouble() : 0;
                    const auto at = lxw_col_t(tableColumn[c][s]);
                    if (ser.column >= 0 && onData) {
                        // The spreadsheet program recalculates; the figure is
                        // kept as the formula's last result for readers that
                        // do not.
                        const QByteArray f = (QLatin1Char('=') + cellReference(dataSheet, sheet.rows[size_t(r)], ser.column)).toUtf8();
                        check(worksheet_write_formula_num(ws, lxw_row_t(r + 1), at, f.constData(), nullptr, v), "fórmula");
                    } else {
                        check(worksheet_write_number(ws, lxw_row_t(r + 1), at, v, nullptr), "valor");
                    }
                }
        }
    }

    // Row 0 of the table holds the headings, so its n categories stand in rows 1 to n.
    const QString categories = direct
        ? rangeReference(dataSheet, sheet.rows.front(), sheet.categoryColumn, sheet.rows.back(), sheet.categoryColumn)
        : rangeReference(own, 1, 0, n, 0);
    for (size_t c = 0; c < sheet.charts.size(); ++c) {
        const SheetChart &chart = sheet.charts[c];
        // The workbook owns the chart and frees it with itself, so nothing has to be released
        // here, even when a later step throws.
        lxw_chart *ch = workbook_add_chart(wb, chart.kind == SheetChart::Kind::Columns ? LXW_CHART_COLUMN : LXW_CHART_LINE);
        if (!ch)
            fail("gráfico");
        const QByteArray title = chart.title.toUtf8();
        chart_title_set_name(ch, title.constData());
        for (size_t s = 0; s < chart.series.size(); ++s) {
            const SheetChart::Series &ser = chart.series[s];
            const QString values = direct
                ? rangeReference(dataSheet, sheet.rows.front(), ser.column, sheet.rows.back(), ser.column)
                : rangeReference(own, 1, tableColumn[c][s], n, tableColumn[c][s]);
            const QByteArray cats = (QLatin1Char('=') + categories).toUtf8();
            const QByteArray vals = (QLatin1Char('=') + values).toUtf8();
            lxw_chart_series *series = chart_add_series(ch, cats.constData(), vals.constData());
            if (!series)
                fail("série");
            const QByteArray name = ser.name.toUtf8();
            chart_series_set_name(series, name.constData());
            if (chart.kind == SheetChart::Kind::Line)
                chart_series_set_marker_type(series, LXW_CHART_MARKER_SQUARE);
        }
        if (!chart.numberFormat.isEmpty()) {
            const QByteArray f = chart.numberFormat.toUtf8();
            chart_axis_set_num_format(ch->y_axis, f.constData());
        }
        chart_legend_set_position(ch, LXW_CHART_LEGEND_BOTTOM);
        lxw_chart_options options{};
        options.x_scale = 2;
        options.y_scale = 1.5;
        // Charts stand 24 rows apart, at rows 1, 25, 49 and so on. At the library's default sizes
        // a chart is 288 pixels high, 432 after the 1.5 scale, or about 22 rows of 20 pixels; a
        // larger y_scale needs a larger step. Beside a table they start one column clear of it:
        // with tableColumns = 4 the table ends at column 3 and the charts begin at 5.
        check(worksheet_insert_chart_opt(ws, lxw_row_t(1 + 24 * c), lxw_col_t(direct ? 0 : tableColumns + 1), ch,
                                         &options),
              "gráfico");
    }
}

} // namespace ardel
