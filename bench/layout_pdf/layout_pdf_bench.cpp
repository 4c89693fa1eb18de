// Writes the analytic statement of one month to PDF through its layout, and
// the same words at the same positions on the same number of pages with
// plain QPainter calls on QPdfWriter (the floor), in the same run. The
// queries are opened before either clock starts; the one statement a run
// opens itself (the period totals, in the summary band) is timed apart and
// left out. Goal: engine time at most 1.5 x the floor.
//
// Then, in child processes, the peak memory of the fill and PDF writing for
// the first few days and for the whole month, queries already open: pages
// are painted and dropped, so the peak must not grow with the page count.
//
//   layout_pdf_bench [first=01/06/2026] [last=30/06/2026] [memoryDays=3]
//   layout_pdf_bench --memory <first> <last>   (child)
// The database comes from the libpq environment.

#include "printing/engine/fonts.h"
#include "printing/engine/page.h"
#include "printing/engine/report.h"
#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "session/db/connection.h"
#include "session/routines.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace ardel::sales_result;
namespace re = reportengine;

namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

FormState analyticState(const QDate &first, const QDate &last)
{
    FormState s;
    s.rdgTipoRel = 0;
    s.cxDataInicial = first;
    s.cxDataFinal = last;
    s.cxDataInicialText = first.toString(kDateFormat);
    s.cxDataFinalText = last.toString(kDateFormat);
    s.dbeAlmoxarifado = 1;
    s.rdjVendas = 2;
    s.ckbQuebraMotivoDevolucao = true;
    s.rgMoeda = 1;
    s.edtConverterPara = 1;
    s.txtConverterPara = ardel::BuscaCampo(QStringLiteral("ARDEL_FIN.INDICE"), QStringLiteral("DESCRICAO"),
                                           QStringLiteral("CODIGO_INDICE"), QString(), 1.0)
                             .toString();
    s.rgConverterPara = 0;
    s.edtDataCotacao = last;
    s.edtDataCotacaoText = last.toString(kDateFormat);
    s.lists.EmpresasCabecalho = QStringLiteral("<Todas>");
    s.lists.LinhaProdutoCabecalho = QStringLiteral("<Todos>");
    s.lists.TabelaPrecoCabecalho = QStringLiteral("<Todas>");
    return s;
}

// A run ready to print: queries open, layout chosen, the statement the
// summary band opens timed apart.
struct Run
{
    QuerySet queries;
    SalesLayouts layouts{queries};
    re::Report *report = nullptr;
    double queryInRun = 0; // s spent in the summary band's handler

    Run(const QDate &first, const QDate &last) : queries(analyticState(first, last))
    {
        report = layouts.report(prepareRun(queries, layouts));
        re::Band *summary = report->findBand(QStringLiteral("ppSummaryBand1"));
        if (summary && summary->beforePrint) {
            summary->beforePrint = [this, handler = summary->beforePrint] {
                QElapsedTimer t;
                t.start();
                handler();
                queryInRun += t.nsecsElapsed() / 1e9;
            };
        }
    }
};

struct Word
{
    QPointF origin;
    QString text;
    int font;
};

// Keeps the words of every page, painting nothing.
struct WordSink : re::PageSink
{
    std::vector<std::vector<Word>> pages;
    QSizeF size;
    void addPage(re::Page &&page) override
    {
        size = page.size;
        auto &words = pages.emplace_back();
        for (auto &it : page.items)
            if (auto *t = std::get_if<re::TextItem>(&it))
                words.push_back({t->origin, std::move(t->text), t->font});
    }
};

void setUp(QPdfWriter &w, const QSizeF &size)
{
    w.setResolution(1200);
    w.setPageLayout(QPageLayout(QPageSize(QSizeF(std::min(size.width(), size.height()),
                                                 std::max(size.width(), size.height())),
                                          QPageSize::Millimeter),
                                size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF()));
}

// The same words at their baselines, fonts made once from the layout's
// descriptions.
double runFloor(const QString &file, const WordSink &words)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter w(file);
    setUp(w, words.size);
    QPainter painter(&w);
    const double s = w.resolution() / 25.4;
    std::vector<QFont> fonts;
    int current = -1;
    for (size_t pg = 0; pg < words.pages.size(); ++pg) {
        if (pg)
            w.newPage();
        for (const Word &word : words.pages[pg]) {
            if (word.font != current) {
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
    painter.end();
    return t.nsecsElapsed() / 1e9;
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// Peak growth of the fill and PDF writing over the memory held with the
// queries open (the high-water mark is reset once they are).
int memoryChild(const QDate &first, const QDate &last)
{
    Run run(first, last);
    QTemporaryDir dir;
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    const long before = reset ? statusKb("VmRSS:") : 0;
    run.report->writePdf(dir.filePath(QStringLiteral("m.pdf")));
    std::printf("%d %ld %ld\n", run.report->pageCount(), statusKb("VmHWM:") - before, statusKb("VmHWM:"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QStringList args = app.arguments();
    try {
        ardel::db::Connection connection(QStringLiteral("Data_Base"));
        connection.open();
        if (args.size() >= 4 && args[1] == QLatin1String("--memory"))
            return memoryChild(QDate::fromString(args[2], kDateFormat), QDate::fromString(args[3], kDateFormat));

        const QDate first = QDate::fromString(args.value(1, QStringLiteral("01/06/2026")), kDateFormat);
        const QDate last = QDate::fromString(args.value(2, QStringLiteral("30/06/2026")), kDateFormat);
        const int memoryDays = args.value(3, QStringLiteral("3")).toInt();
        QTemporaryDir dir;

        QElapsedTimer tq;
        tq.start();
        Run run(first, last);
        const double queries = tq.nsecsElapsed() / 1e9;

        // Untimed first run: fonts, logo and PDF engine warmed up, and the
        // words the floor draws.
        WordSink words;
        run.report->run(words);
        long long wordCount = 0;
        for (const auto &p : words.pages)
            wordCount += qsizetype(p.size());

        // Where the time goes: the fill alone, pages made and dropped.
        struct DropSink : re::PageSink
        {
            void addPage(re::Page &&) override {}
        } drop;
        run.queryInRun = 0;
        QElapsedTimer tfill;
        tfill.start();
        run.report->run(drop);
        const double fill = tfill.nsecsElapsed() / 1e9 - run.queryInRun;

        run.queryInRun = 0;
        QElapsedTimer te;
        te.start();
        run.report->writePdf(dir.filePath(QStringLiteral("engine.pdf")));
        const double engine = te.nsecsElapsed() / 1e9 - run.queryInRun;
        const int pages = run.report->pageCount();
        const double tf = runFloor(dir.filePath(QStringLiteral("floor.pdf")), words);
        const auto size = [&](const char *f) { return QFileInfo(dir.filePath(QString::fromLatin1(f))).size(); };

        std::printf("analytic statement %s..%s: %d pages (floor %d), %lld words\n",
                    qPrintable(first.toString(kDateFormat)), qPrintable(last.toString(kDateFormat)), pages,
                    int(words.pages.size()), wordCount);
        std::printf("  queries opened before timing:          %.2f s (+ %.3f s in the summary band, left out)\n",
                    queries, run.queryInRun);
        std::printf("  floor (plain QPainter on QPdfWriter):  %.2f s, %.1f pages/s, %lld KiB\n", tf,
                    pages / tf, size("floor.pdf") / 1024);
        std::printf("  engine (layout fill + PDF):            %.2f s, %.1f pages/s, %lld KiB\n", engine,
                    pages / engine, size("engine.pdf") / 1024);
        std::printf("    of which the fill alone (no painting):  %.2f s\n", fill);
        const double ratio = engine / tf;
        std::printf("  ratio engine/floor: %.2f (goal <= 1.50) %s\n", ratio, ratio <= 1.5 ? "OK" : "OVER");

        auto child = [&](const QDate &to) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(app.applicationFilePath(), {QStringLiteral("--memory"), first.toString(kDateFormat),
                                                to.toString(kDateFormat)});
            p.waitForFinished(-1);
            const QStringList out = QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ');
            return std::make_tuple(out.value(0).toInt(), out.value(1).toLong(), out.value(2).toLong());
        };
        const auto [smallPages, smallKb, smallPeak] = child(first.addDays(memoryDays - 1));
        const auto [largePages, largeKb, largePeak] = child(last);
        std::printf("peak memory of fill + PDF over the open queries: %d pages %ld KiB, %d pages %ld KiB "
                    "(ratio %.2f, flat if ~1; process peaks %ld / %ld KiB)\n",
                    smallPages, smallKb, largePages, largeKb, smallKb > 0 ? double(largeKb) / smallKb : 0.0,
                    smallPeak, largePeak);
        return ratio <= 1.5 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
