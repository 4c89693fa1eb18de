// The floors a batch run of the statement is measured against, for one
// variant and period, in seconds on one line:
//   <statement floor> <painter floor> <pages>
// The statement floor is one plain aggregate scan of the period's billing
// (count and sums of the value columns the statements read); the painter
// floor is plain QPainter drawing the words the variant's layout prints, at
// their places, on as many pages, into a PDF.
//
//   batch_floor_bench <variant 0..3> <first dd/mm/yyyy> <last dd/mm/yyyy>
// The database comes from the libpq environment.

#include "printing/engine/fonts.h"
#include "printing/engine/page.h"
#include "printing/engine/report.h"
#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "session/db/connection.h"
#include "session/db/query.h"
#include "session/routines.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace ardel::sales_result;
namespace re = reportengine;

namespace {

// Used both ways: it parses the date arguments and writes the text twins of the form's dates.
// Capital MM is the month in Qt formats, while mm would be minutes.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// What run.sh asks of the batch: warehouse 1, sales, the national currency.
FormState state(int variant, const QDate &first, const QDate &last)
{
    FormState s;
    s.rdgTipoRel = variant;
    s.cxDataInicial = first;
    s.cxDataFinal = last;
    s.cxDataInicialText = first.toString(kDateFormat);
    s.cxDataFinalText = last.toString(kDateFormat);
    s.dbeAlmoxarifado = 1;
    s.rgMoeda = 0;
    s.edtFiltrarMoeda = 1;
    s.lists.EmpresasCabecalho = QStringLiteral("<Todas>");
    s.lists.LinhaProdutoCabecalho = QStringLiteral("<Todos>");
    s.lists.TabelaPrecoCabecalho = QStringLiteral("<Todas>");
    return s;
}

// Builds one query, runs it three times and returns the fastest run in seconds. The query names no
// connection, so main opens one before calling this.
double timeStatementFloor(const QDate &from, const QDate &to)
{
    static const char *const values[] = {"quantidade_unitaria", "quantidade_peso", "valor_produto_item",
                                         "comissao", "valor_frete", "valor_icms", "icms_st", "valor_ipi",
                                         "valor_pis", "valor_cofins", "desconto_item", "despesas_acessorias"};
    QString sql = QStringLiteral("select count(*)");
    for (const char *c : values)
        sql += QStringLiteral(", sum(%1)").arg(QLatin1String(c));
    // The upper bound is exclusive and one day past the last date, so rows with a time of day on
    // that date still count. For 01/06 to 30/06 it reads everything before 01/07 at midnight.
    sql += QStringLiteral(" from ardel_ven.v_relacao_faturamento"
                          " where data_faturamento >= cast(:p_data_inicial as date)"
                          " and data_faturamento < cast(:p_data_final as date) + 1");
    ardel::db::Query q;
    q.setSql(sql);
    q.paramByName(QStringLiteral("p_data_inicial")).setDateTime(from.startOfDay());
    q.paramByName(QStringLiteral("p_data_final")).setDateTime(to.startOfDay());
    // Larger than any real run, so the first measurement replaces it.
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        q.open();
        // The minimum drops runs slowed by a cold cache or other load. The time is taken before
        // close(), which is left out of it.
        best = std::min(best, t.nsecsElapsed() / 1e9);
        q.close();
    }
    return best;
}

// One printed text. The origin is in millimetres from the paper's corner, and font is an index
// into the engine's FontRegistry.
struct Word
{
    QPointF origin;
    QString text;
    int font;
};

// Keeps the text items and drops all other items, so the floor draws words alone. The text is
// moved out of the page, which is not used again.
struct WordSink : re::PageSink
{
    std::vector<std::vector<Word>> pages;
    QSizeF size;
    void addPage(re::Page &&page) override
    {
        // Overwritten by each page, so the floor gives all its pages the size of the last one.
        size = page.size;
        // Added even when a page has no text, so the number of pages stays right.
        auto &words = pages.emplace_back();
        for (auto &it : page.items)
            if (auto *t = std::get_if<re::TextItem>(&it))
                words.push_back({t->origin, std::move(t->text), t->font});
    }
};

double timePainterFloor(const QString &file, const WordSink &words)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter w(file);
    w.setResolution(1200);
    const QSizeF size = words.size;
    // The page size is given upright, short side first, and the orientation turns it: 297 x 210
    // becomes 210 x 297 in landscape. Margins are zero because the origins count from the paper's
    // edge.
    w.setPageLayout(QPageLayout(QPageSize(QSizeF(std::min(size.width(), size.height()),
                                                 std::max(size.width(), size.height())),
                                          QPageSize::Millimeter),
                                size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF()));
    QPainter painter(&w);
    // Dots per millimetre: 1200 / 25.4 is about 47.24, so an origin at 10 mm lands near dot 472.
    const double s = w.resolution() / 25.4;
    std::vector<QFont> fonts;
    int current = -1;
    for (size_t pg = 0; pg < words.pages.size(); ++pg) {
        // The writer already has its first page once the painter begins, so a new one is needed
        // only from the second on.
        if (pg)
            w.newPage();
        for (const Word &word : words.pages[pg]) {
            if (word.font != current) {
                // The position in fonts must equal the registry index, so gaps are filled in
                // order: if the first word uses font 3, fonts 0 to 3 are made.
                while (int(fonts.size()) <= word.font) {
                    const re::FontDesc &d = re::FontRegistry::instance().desc(int(fonts.size()));
                    QFont f(re::resolveFamily(d.family));
                    f.setPointSizeF(d.pointSize);
                    f.setBold(d.bold);
                    f.setItalic(d.italic);
                    f.setUnderline(d.underline);
                    fonts.push_back(f);
                }
                painter.setFont(fonts[word.font]);
                current = word.font;
            }
            painter.drawText(word.origin * s, word.text);
        }
    }
    // Ending the painter finishes the PDF, so it belongs inside the measured time.
    painter.end();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: batch_floor_bench <variant 0..3> <first> <last>\n");
        return 2;
    }
    try {
        ardel::db::Connection connection(QStringLiteral("Data_Base"));
        connection.open();
        const int variant = args[1].toInt();
        const QDate first = QDate::fromString(args[2], kDateFormat), last = QDate::fromString(args[3], kDateFormat);
        const double statement = timeStatementFloor(first, last);
        QuerySet queries(state(variant, first, last));
        SalesLayouts layouts(queries);
        // prepareRun works on the queries and layouts and returns the layout to print, so both
        // must outlive the report's run below.
        re::Report *report = layouts.report(prepareRun(queries, layouts));
        WordSink words;
        // Untimed: this run only collects the words the painter floor will draw.
        report->run(words);
        QTemporaryDir dir;
        const double painter = timePainterFloor(dir.filePath(QStringLiteral("floor.pdf")), words);
        std::printf("%.3f %.3f %d\n", statement, painter, int(words.pages.size()));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
