// Small reports over small in-memory tables, written to PDF and read back
// with their positions. No database: the engine knows only pipelines.

#include "printing/engine/fonts.h"
#include "printing/engine/report.h"
#include "tests/printing/engine/pdfwords.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace reportengine;
using namespace Qt::StringLiterals;

namespace {

// The reports print in pt-BR while the process says en-US.
const QLocale kPtBR(QLocale::Portuguese, QLocale::Brazil);

// Sales lines of two days: in date, agent (descending), product order, or
// in date, product order.
MemoryPipeline sales(bool byProduct = false)
{
    QVector<QVector<QVariant>> rows = {
        {QDate(2026, 3, 2), 42, u"Parafuso"_s, u"10"_s, u"1234.50"_s},
        {QDate(2026, 3, 2), 42, u"Porca"_s, u"3"_s, u"0.125"_s},
        {QDate(2026, 3, 2), 7, u"Arruela"_s, u"5"_s, u"-20.00"_s},
        {QDate(2026, 3, 3), 42, u"Parafuso"_s, u"1"_s, u"2.675"_s},
        {QDate(2026, 3, 3), 42, u"Prego"_s, u"0"_s, u"100.00"_s},
    };
    if (byProduct)
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return std::pair(a[0].toDate(), a[2].toString()) < std::pair(b[0].toDate(), b[2].toString());
        });
    MemoryPipeline p({{u"data"_s, FieldKind::Date}, {u"agente"_s, FieldKind::Number}, {u"produto"_s, FieldKind::Text},
                      {u"qtde"_s, FieldKind::Number}, {u"valor"_s, FieldKind::Number}});
    for (const auto &r : rows)
        p.addRow(r);
    return p;
}

// Three groups of 30 numbered lines.
MemoryPipeline items()
{
    MemoryPipeline p({{u"grupo"_s, FieldKind::Number}, {u"n"_s, FieldKind::Number}, {u"texto"_s, FieldKind::Text}});
    for (int g = 1; g <= 3; ++g)
        for (int n = 1; n <= 30; ++n)
            p.addRow({g, n, u"Linha %1-%2"_s.arg(g).arg(n)});
    return p;
}

// One column of the numbers 1..count (as texts after a prefix, when given).
MemoryPipeline series(const QString &column, int count, FieldKind kind = FieldKind::Number,
                      const QString &prefix = {})
{
    MemoryPipeline p({{column, kind}});
    for (int n = 1; n <= count; ++n)
        p.addRow({prefix.isEmpty() ? QVariant(n) : QVariant(prefix + QString::number(n))});
    return p;
}

// Gives no printer: the user cancelled the print dialog.
struct CancellingProvider : PrinterProvider
{
    int asked = 0;
    QPrinter *printerFor(Report &, QWidget *) override
    {
        ++asked;
        return nullptr;
    }
};

// Installs a printer provider for one scope.
struct ProviderScope
{
    PrinterProvider *before;
    explicit ProviderScope(PrinterProvider *p) : before(Report::setPrinterProvider(p)) {}
    ~ProviderScope() { Report::setPrinterProvider(before); }
};

Label *label(Band &b, const QString &text, double left, double top, double width, double size = 7,
             bool bold = false, Align a = Align::Left)
{
    auto *l = b.add<Label>(QString(), text);
    l->setGeometry(left, top, width, 3.5);
    l->font.size = size;
    l->font.bold = bold;
    l->alignment = a;
    return l;
}

DBText *field(Band &b, Pipeline *p, const QString &name, double left, double top, double width,
              const QString &fmt = {}, Align a = Align::Right)
{
    auto *t = b.add<DBText>(name, p, name, fmt);
    t->setGeometry(left, top, width, 3.5);
    t->font.size = 7;
    t->alignment = a;
    return t;
}

DBCalc *sum(Band &b, Pipeline *p, const QString &fieldName, Group *g, double left, double top, double width,
            const QString &fmt)
{
    auto *c = b.add<DBCalc>(QString(), p, fieldName, CalcKind::Sum, g, fmt);
    c->setGeometry(left, top, width, 3.5);
    c->font.size = 7;
    c->font.bold = true;
    return c;
}

void pageFrame(Report &r, const QString &title)
{
    r.page.paper = QSizeF(210, 297);
    r.page.orientation = Orientation::Portrait;
    r.pageHeader().height = 12;
    label(r.pageHeader(), title, 0, 2, 197, 12, true);
    auto *rule = r.pageHeader().add<Line>();
    rule->setGeometry(0, 10, 197, 1);
    r.pageFooter().height = 6;
    label(r.pageFooter(), QStringLiteral("Página:"), 160, 1, 15);
    auto *pn = r.pageFooter().add<SystemVariable>(QStringLiteral("pagina"), SystemValue::PageNumber);
    pn->setGeometry(175, 1, 20, 3.5);
    pn->font.size = 7;
}

} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // ENGINE_TEST_OUT keeps the PDFs for a look.
    QString pdf(const QString &name) const
    {
        const QString keep = qEnvironmentVariable("ENGINE_TEST_OUT");
        return (keep.isEmpty() ? m_dir.path() : keep) + u'/' + name + QStringLiteral(".pdf");
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_dir.isValid());
    }

    // Two nested groups: headers before, footers after their records, with
    // sums reset at their own group and a grand total.
    void groupBreakWithHeaderAndFooterSums()
    {
        MemoryPipeline p = sales();
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        pageFrame(r, QStringLiteral("Vendas"));
        Group &gd = r.addGroup(QStringLiteral("data"));
        Group &ga = r.addGroup(QStringLiteral("agente"));
        gd.header().height = 5;
        label(gd.header(), QStringLiteral("Data:"), 0, 0, 20, 8, true);
        field(gd.header(), &p, QStringLiteral("data"), 20, 0, 30, {}, Align::Left);
        ga.header().height = 5;
        label(ga.header(), QStringLiteral("Agente:"), 5, 0, 20, 8, true);
        field(ga.header(), &p, QStringLiteral("agente"), 25, 0, 15, QStringLiteral("000000"), Align::Center);
        r.detail().height = 4;
        field(r.detail(), &p, QStringLiteral("produto"), 10, 0, 40, {}, Align::Left);
        field(r.detail(), &p, QStringLiteral("qtde"), 60, 0, 20, QStringLiteral("#,0;-#,0"));
        field(r.detail(), &p, QStringLiteral("valor"), 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));
        ga.footer().height = 5;
        label(ga.footer(), QStringLiteral("Total Agente:"), 10, 0, 30, 7, true);
        sum(ga.footer(), &p, QStringLiteral("qtde"), &ga, 60, 0, 20, QStringLiteral("#,0;-#,0"));
        sum(ga.footer(), &p, QStringLiteral("valor"), &ga, 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));
        gd.footer().height = 5;
        label(gd.footer(), QStringLiteral("Total Data:"), 0, 0, 30, 7, true);
        sum(gd.footer(), &p, QStringLiteral("valor"), &gd, 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));
        auto *avg = gd.footer().add<DBCalc>(QString(), &p, QStringLiteral("valor"), CalcKind::Average, &gd,
                                            QStringLiteral("#,0.00;-#,0.00"));
        avg->setGeometry(130, 0, 30, 3.5);
        avg->font.size = 7;
        r.summary().height = 6;
        label(r.summary(), QStringLiteral("Total Geral:"), 0, 1, 30, 7, true);
        sum(r.summary(), &p, QStringLiteral("valor"), nullptr, 90, 1, 30, QStringLiteral("#,0.00;-#,0.00"));
        r.writePdf(pdf(QStringLiteral("groups")));

        const auto doc = pdfwords::read(pdf(QStringLiteral("groups")));
        QCOMPARE(doc.pageCount(), 1);
        // Lines in reading order, as a person would check them.
        QStringList lines;
        double lastY = -1;
        QVector<pdfwords::Word> ws = doc.words;
        std::stable_sort(ws.begin(), ws.end(), [](auto &a, auto &b) { return a.yMid() < b.yMid(); });
        for (const auto &w : ws) {
            if (w.yMid() > 280)
                continue; // page footer
            if (lastY < 0 || std::abs(w.yMid() - lastY) > 0.8) {
                lines << doc.lineText(1, w.yMid());
                lastY = w.yMid();
            }
        }
        const QStringList expected = {
            QStringLiteral("Vendas"),
            QStringLiteral("Data: 02/03/2026"),
            QStringLiteral("Agente: 000042"),
            QStringLiteral("Parafuso 10 1.234,50"),
            QStringLiteral("Porca 3 0,13"),
            QStringLiteral("Total Agente: 13 1.234,63"),
            QStringLiteral("Agente: 000007"),
            QStringLiteral("Arruela 5 -20,00"),
            QStringLiteral("Total Agente: 5 -20,00"),
            // (1234.50 + 0.125 - 20) = 1214.625 -> 1.214,63; average 404.875 -> 404,88
            QStringLiteral("Total Data: 1.214,63 404,88"),
            QStringLiteral("Data: 03/03/2026"),
            QStringLiteral("Agente: 000042"),
            QStringLiteral("Parafuso 1 2,68"),
            QStringLiteral("Prego 0 100,00"),
            QStringLiteral("Total Agente: 1 102,68"),
            QStringLiteral("Total Data: 102,68 51,34"),
            QStringLiteral("Total Geral: 1.317,30"),
        };
        QCOMPARE(lines, expected);
        // Right-aligned numbers end at the right edge of their box (margin 6.35 + 120).
        for (const auto &w : doc.find(QStringLiteral("1.234,50")))
            QVERIFY2(std::abs(w.xMax - 126.35) < 0.3, qPrintable(QString::number(w.xMax)));
        QCOMPARE(doc.find(QStringLiteral("Página:")).size(), 1);
    }

    // An outer header whose first kept-together group moves to the next page
    // goes along with it, instead of staying alone at the foot of the page;
    // a header that reprints on every page too.
    void outerHeaderFollowsItsFirstKeptGroup_data()
    {
        QTest::addColumn<bool>("reprint");
        QTest::newRow("plain header") << false;
        QTest::newRow("reprinted header") << true;
    }

    void outerHeaderFollowsItsFirstKeptGroup()
    {
        QFETCH(bool, reprint);
        // Type 1: reasons A and B; type 2: reason C; 30 lines of 5 mm each.
        MemoryPipeline p({{u"tipo"_s, FieldKind::Number}, {u"motivo"_s, FieldKind::Text}, {u"texto"_s, FieldKind::Text}});
        const QList<std::pair<int, QString>> reasons = {{1, u"A"_s}, {1, u"B"_s}, {2, u"C"_s}};
        for (const auto &[tipo, motivo] : reasons)
            for (int n = 1; n <= 30; ++n)
                p.addRow({tipo, motivo, u"Linha %1-%2"_s.arg(motivo).arg(n)});
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        pageFrame(r, QStringLiteral("Itens"));
        Group &tipo = r.addGroup(QStringLiteral("tipo"));
        tipo.reprintHeader = reprint;
        tipo.header().height = 6;
        label(tipo.header(), QStringLiteral("Tipo"), 0, 1, 20, 8, true);
        field(tipo.header(), &p, QStringLiteral("tipo"), 20, 1, 10, {}, Align::Left);
        Group &motivo = r.addGroup(QStringLiteral("motivo"));
        motivo.keepTogether = true;
        motivo.header().height = 6;
        label(motivo.header(), QStringLiteral("Motivo"), 10, 1, 20, 8, true);
        field(motivo.header(), &p, QStringLiteral("motivo"), 30, 1, 10, {}, Align::Left);
        motivo.footer().height = 5;
        label(motivo.footer(), QStringLiteral("Fim"), 10, 0, 20, 7, true);
        r.detail().height = 5;
        field(r.detail(), &p, QStringLiteral("texto"), 20, 0, 60, {}, Align::Left);
        // A reason takes 161 mm of a 266.3 mm page body: A on page 1, B on
        // page 2, and C, after the second type's header, does not fit under B.
        r.writePdf(pdf(QStringLiteral("orphan")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("orphan")));
        auto pageOf = [&](const QString &line) {
            for (const auto &w : doc.find(line.section(u' ', 0, 0)))
                if (doc.lineText(w.page, w.yMid()) == line)
                    return w.page;
            return 0;
        };
        QCOMPARE(pageOf(u"Motivo A"_s), 1);
        QCOMPARE(pageOf(u"Motivo B"_s), 2);
        QCOMPARE(pageOf(u"Motivo C"_s), 3);
        QCOMPARE(doc.pageCount(), 3);
        // The second type's header sits right above its first reason, on
        // the page that reason starts, once, reprinted or not.
        QList<int> typePages;
        for (const auto &w : doc.find(QStringLiteral("Tipo")))
            if (doc.lineText(w.page, w.yMid()) == QLatin1String("Tipo 2"))
                typePages << w.page;
        QCOMPARE(typePages, QList<int>{3});
        const auto tipo2 = doc.find(QStringLiteral("Tipo"), 3).first();
        const auto c = doc.find(QStringLiteral("Motivo"), 3).first();
        QVERIFY(tipo2.yMax <= c.yMin + 0.01);
        QVERIFY(c.yMin - tipo2.yMax < 3);
    }

    // A group kept together that does not fit in what is left of a page
    // starts on the next one; without the setting it is split.
    void groupKeptTogetherMovesToNextPage_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept together") << true;
        QTest::newRow("not kept") << false;
    }

    void groupKeptTogetherMovesToNextPage()
    {
        QFETCH(bool, keep);
        MemoryPipeline p = items();
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        pageFrame(r, QStringLiteral("Itens"));
        Group &g = r.addGroup(QStringLiteral("grupo"));
        g.keepTogether = keep;
        g.header().height = 6;
        label(g.header(), QStringLiteral("Grupo"), 0, 1, 20, 8, true);
        field(g.header(), &p, QStringLiteral("grupo"), 20, 1, 10, {}, Align::Left);
        g.footer().height = 5;
        label(g.footer(), QStringLiteral("Fim"), 0, 0, 20, 7, true);
        field(g.footer(), &p, QStringLiteral("grupo"), 20, 0, 10, {}, Align::Left);
        // 30 rows of 5 mm plus 11 mm of bands: 161 mm a group; a page body is
        // 297 - 2*6.35 - 12 - 6 = 266.3 mm, so the second group cannot fit
        // after the first.
        r.detail().height = 5;
        field(r.detail(), &p, QStringLiteral("texto"), 10, 0, 60, {}, Align::Left);
        r.writePdf(pdf(QStringLiteral("keep")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("keep")));
        const auto g2 = doc.find(QStringLiteral("2")).isEmpty() ? QVector<pdfwords::Word>() : QVector<pdfwords::Word>();
        Q_UNUSED(g2);
        // Where does group 2 start?
        int headerPage = 0;
        for (const auto &w : doc.find(QStringLiteral("Grupo")))
            if (doc.lineText(w.page, w.yMid()) == QLatin1String("Grupo 2"))
                headerPage = w.page;
        const auto first = doc.find(QStringLiteral("2-1"));
        const auto last = doc.find(QStringLiteral("2-30"));
        QCOMPARE(first.size(), 1);
        QCOMPARE(last.size(), 1);
        if (keep) {
            QCOMPARE(headerPage, 2);
            QCOMPARE(first[0].page, 2);
            QCOMPARE(last[0].page, 2);
            // It starts right under the page header.
            QVERIFY(doc.find(QStringLiteral("Grupo"), 2).first().yMin < 6.35 + 12 + 3);
        } else {
            QCOMPARE(headerPage, 1);
            QCOMPARE(first[0].page, 1);
            QCOMPARE(last[0].page, 2);
        }
        // Every page carries its number in the footer, at the same height.
        for (int pg = 1; pg <= doc.pageCount(); ++pg) {
            const auto lbl = doc.find(QStringLiteral("Página:"), pg);
            QCOMPARE(lbl.size(), 1);
            QCOMPARE(doc.lineText(pg, lbl[0].yMid()), QStringLiteral("Página: %1").arg(pg));
            QVERIFY(std::abs(lbl[0].yMid() - doc.find(QStringLiteral("Página:"), 1)[0].yMid()) < 0.01);
            QVERIFY(lbl[0].yMin > 297 - 6.35 - 6);
        }
    }

    // A memo that grows pushes the region under it down; a short one leaves
    // it at its place. The break of the wrapped lines is the same on every
    // device: the page model is painted as it was laid out.
    void stretchingMemoPushesRegionDown()
    {
        MemoryPipeline p({{u"id"_s, FieldKind::Number}, {u"texto"_s, FieldKind::Text}});
        p.addRow({1, u"curto"_s});
        p.addRow({2, u"palavra longa "_s.repeated(40) + u"fim"_s});
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        pageFrame(r, QStringLiteral("Memo"));
        r.detail().height = 12;
        auto *memo = r.detail().add<DBMemo>(QStringLiteral("memo"), &p, QStringLiteral("texto"));
        memo->setGeometry(10, 0, 50, 4);
        memo->font.size = 8;
        auto *region = r.detail().add<Region>(QStringLiteral("regiao"));
        region->setGeometry(0, 6, 100, 5);
        region->shiftRelativeTo = memo;
        auto *below = region->add<Label>(QString(), QStringLiteral("Abaixo"));
        below->setGeometry(2, 1, 30, 3.5);
        below->font.size = 8;
        auto *rule = region->add<Line>();
        rule->setGeometry(0, 0, 100, 1);

        r.writePdf(pdf(QStringLiteral("memo")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("memo")));
        const auto abaixo = doc.find(QStringLiteral("Abaixo"));
        QCOMPARE(abaixo.size(), 2);
        const double top = 6.35 + 12; // first detail band
        // Short memo: the region sits at its design place (6 + 1 mm into the band).
        QVERIFY2(std::abs(abaixo[0].yMin - (top + 7)) < 1.0, qPrintable(QString::number(abaixo[0].yMin)));
        // Long memo: the region is under its last line, 2 mm gap kept.
        const auto fim = doc.find(QStringLiteral("fim"));
        QCOMPARE(fim.size(), 1);
        QVERIFY(abaixo[1].yMin > fim[0].yMax + 1.5);
        QVERIFY(abaixo[1].yMin < fim[0].yMax + 4.0);
        // The memo's lines stay inside its 50 mm width.
        for (const auto &w : doc.find(QStringLiteral("palavra")))
            QVERIFY(w.xMax <= 6.35 + 10 + 50 + 0.2);

        // Lines from the page model equal the lines found in the PDF.
        auto screen = r.generate();
        QStringList modelLines;
        for (const auto &item : screen->page(0).items)
            if (auto *t = std::get_if<TextItem>(&item); t && t->text.startsWith(QLatin1String("palavra")))
                modelLines << t->text;
        QStringList pdfLines;
        for (const auto &w : doc.words)
            if (w.text == QLatin1String("palavra") && w.xMin < 6.35 + 10 + 1)
                pdfLines << doc.lineText(1, w.yMid());
        QCOMPARE(pdfLines, modelLines);
        QVERIFY(modelLines.size() >= 5);
        // And painting the model on a 96 dpi image runs through the same routine.
        QImage img(qRound(210 / 25.4 * 96), qRound(297 / 25.4 * 96), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        screen->paintPage(0, painter);
        painter.end();
        QVERIFY(img.pixelColor(img.width() / 2, 1) == QColor(Qt::white));
    }

    // The date footer restricts the returns query to its date; the
    // sub-report prints only those rows, and the net line under it moves
    // down with it.
    void subReportFilteredPerGroup()
    {
        // The sales by date and product with each date's total beside them.
        const MemoryPipeline lines = sales(true);
        MemoryPipeline sp({{u"data"_s, FieldKind::Date}, {u"total_data"_s, FieldKind::Number},
                           {u"produto"_s, FieldKind::Text}, {u"valor"_s, FieldKind::Number}});
        for (int i = 0; i < lines.rowCountUnfiltered(); ++i) {
            Decimal total;
            for (int j = 0; j < lines.rowCountUnfiltered(); ++j)
                if (lines.raw(j, 0) == lines.raw(i, 0))
                    total += Decimal::fromString(lines.raw(j, 4).toString());
            sp.addRow({lines.raw(i, 0), total.toString(), lines.raw(i, 2), lines.raw(i, 4)});
        }
        MemoryPipeline rp({{u"data"_s, FieldKind::Date}, {u"tipo"_s, FieldKind::Text}, {u"valor"_s, FieldKind::Number}});
        rp.addRow({QDate(2026, 3, 2), u"Bonificacao"_s, u"4.50"_s});
        rp.addRow({QDate(2026, 3, 2), u"Devolucao"_s, u"30.00"_s});
        rp.addRow({QDate(2026, 3, 4), u"Devolucao"_s, u"999.00"_s});
        Report r;
        r.locale = kPtBR;
        r.pipeline = &sp;
        pageFrame(r, QStringLiteral("Liquido"));
        Group &gd = r.addGroup(QStringLiteral("data"));
        gd.header().height = 5;
        label(gd.header(), QStringLiteral("Data:"), 0, 0, 20, 8, true);
        field(gd.header(), &sp, QStringLiteral("data"), 20, 0, 30, {}, Align::Left);
        r.detail().height = 4;
        field(r.detail(), &sp, QStringLiteral("produto"), 10, 0, 40, {}, Align::Left);
        field(r.detail(), &sp, QStringLiteral("valor"), 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));

        Band &f = gd.footer();
        f.height = 20;
        label(f, QStringLiteral("Total Data:"), 0, 0, 30, 7, true);
        field(f, &sp, QStringLiteral("total_data"), 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));
        auto *sub = f.add<SubReport>(QStringLiteral("devol"));
        sub->setGeometry(0, 5, 197, 5);
        Report &child = sub->report();
        child.pipeline = &rp;
        child.title().height = 5;
        auto *bar = child.title().add<Shape>();
        bar->setGeometry(0, 0, 197, 4.5);
        bar->brush = QColor(0xC0, 0xC0, 0xC0);
        bar->penWidth = 0;
        label(child.title(), QStringLiteral("Devolucoes"), 2, 0.5, 50, 8, true);
        child.detail().height = 4;
        field(child.detail(), &rp, QStringLiteral("tipo"), 10, 0, 40, {}, Align::Left);
        field(child.detail(), &rp, QStringLiteral("valor"), 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));
        child.summary().height = 5;
        label(child.summary(), QStringLiteral("Total Devolucoes:"), 0, 0, 40, 7, true);
        sum(child.summary(), &rp, QStringLiteral("valor"), nullptr, 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));
        auto *net = f.add<Region>(QStringLiteral("liquido"));
        net->setGeometry(0, 12, 197, 6);
        net->shiftRelativeTo = sub;
        auto *netLabel = net->add<Label>(QString(), QStringLiteral("Total Liquido:"));
        netLabel->setGeometry(0, 1, 40, 3.5);
        netLabel->font.size = 7;
        netLabel->font.bold = true;
        auto *vNet = net->add<Variable>(QStringLiteral("vLiquido"), VariableType::Real, QStringLiteral("#,0.00;-#,0.00"));
        vNet->setGeometry(90, 1, 30, 3.5);
        vNet->font.size = 7;

        int footers = 0;
        f.beforePrint = [&] {
            ++footers;
            const QDate d = sp.dateTime(QStringLiteral("data")).date();
            rp.setFilter([d](const MemoryPipeline &m, int row) { return m.raw(row, 0).toDate() == d; });
            Decimal ret;
            for (rp.first(); !rp.eof(); rp.next())
                ret += rp.number(QStringLiteral("valor"));
            rp.first();
            vNet->setValue(sp.number(QStringLiteral("total_data")) - ret);
        };
        r.writePdf(pdf(QStringLiteral("sub")));
        QCOMPARE(footers, 2);
        // Asked to, an empty sub-report still prints its title and summary.
        child.printWhenEmpty = true;
        r.writePdf(pdf(QStringLiteral("sub_empty")));
        {
            const auto empty = pdfwords::read(pdf(QStringLiteral("sub_empty")));
            QCOMPARE(empty.find(QStringLiteral("Devolucoes")).size(), 2);
            const auto sums = empty.find(QStringLiteral("Devolucoes:"));
            QCOMPARE(sums.size(), 2);
            QCOMPARE(empty.lineText(1, sums[1].yMid()), QStringLiteral("Total Devolucoes: 0,00"));
        }
        child.printWhenEmpty = false;

        const auto doc = pdfwords::read(pdf(QStringLiteral("sub")));
        QCOMPARE(doc.pageCount(), 1);
        // First date: two returns, their sum, then the net line under them.
        const auto titles = doc.find(QStringLiteral("Devolucoes"));
        QCOMPARE(titles.size(), 1); // the second date has no returns: nothing printed
        const auto tipoDev = doc.find(QStringLiteral("Devolucao"));
        QCOMPARE(tipoDev.size(), 1); // the 04/03 return belongs to no printed date
        QCOMPARE(doc.lineText(1, tipoDev[0].yMid()), QStringLiteral("Devolucao 30,00"));
        const auto bon = doc.find(QStringLiteral("Bonificacao"));
        QCOMPARE(bon.size(), 1);
        const auto totDev = doc.find(QStringLiteral("Devolucoes:"));
        QCOMPARE(totDev.size(), 1);
        QCOMPARE(doc.lineText(1, totDev[0].yMid()), QStringLiteral("Total Devolucoes: 34,50"));
        const auto nets = doc.find(QStringLiteral("Liquido:"));
        QCOMPARE(nets.size(), 2);
        QCOMPARE(doc.lineText(1, nets[0].yMid()), QStringLiteral("Total Liquido: 1.180,13"));
        QCOMPARE(doc.lineText(1, nets[1].yMid()), QStringLiteral("Total Liquido: 102,68"));
        // The net region moved down below the printed sub-report.
        QVERIFY(nets[0].yMin > totDev[0].yMax);
        const auto dataTotals = doc.find(QStringLiteral("Data:"));
        QCOMPARE(dataTotals.size(), 4); // "Data:" headers and "Total Data:"
        // Without returns the net region keeps its gap to the band's top
        // minus the sub-report's design height.
        const double secondFooterTop = doc.find(QStringLiteral("Data:"))[3].yMin;
        QVERIFY(nets[1].yMin - secondFooterTop < 12 + 1);
    }

    // Bands and components hidden from code do not print; the band that
    // follows takes their place.
    void hiddenBands()
    {
        MemoryPipeline p = sales(true);
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        pageFrame(r, QStringLiteral("Ocultos"));
        Group &gd = r.addGroup(QStringLiteral("data"));
        gd.header().height = 5;
        label(gd.header(), QStringLiteral("Cabecalho"), 0, 0, 40, 8, true);
        gd.footer().height = 5;
        label(gd.footer(), QStringLiteral("Rodape"), 0, 0, 40, 8, true);
        r.detail().height = 4;
        field(r.detail(), &p, QStringLiteral("produto"), 10, 0, 40, {}, Align::Left);
        auto *val = field(r.detail(), &p, QStringLiteral("valor"), 90, 0, 30, QStringLiteral("#,0.00;-#,0.00"));
        r.detail().beforePrint = [&] {
            // Zero quantities are not listed; negative values hide their amount.
            r.detail().visible = !p.number(QStringLiteral("qtde")).isZero();
            val->visible = !p.number(QStringLiteral("valor")).isNegative();
        };
        r.beforePrint = [&] { gd.footer().visible = false; };
        r.writePdf(pdf(QStringLiteral("hidden")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("hidden")));
        QVERIFY(doc.find(QStringLiteral("Prego")).isEmpty());
        QVERIFY(doc.find(QStringLiteral("Rodape")).isEmpty());
        QCOMPARE(doc.find(QStringLiteral("Cabecalho")).size(), 2);
        const auto arr = doc.find(QStringLiteral("Arruela"));
        QCOMPARE(arr.size(), 1);
        QCOMPARE(doc.lineText(1, arr[0].yMid()), QStringLiteral("Arruela"));
        // The second date header follows the last shown line directly.
        const auto heads = doc.find(QStringLiteral("Cabecalho"));
        const auto porca = doc.find(QStringLiteral("Porca"));
        QVERIFY(std::abs(heads[1].yMin - porca[0].yMin - 4.0) < 0.8);
    }

    // Page numbers on every page, the page count from a first pass, the
    // print time in its format, a BMP read from a field and check boxes.
    void pageNumbersImagesAndCheckBoxes()
    {
        QImage bmp(40, 20, QImage::Format_RGB32);
        bmp.fill(QColor(200, 30, 30));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QVERIFY(bmp.save(&buf, "BMP"));
        MemoryPipeline lp({{u"img"_s, FieldKind::Bytes}});
        lp.addRow({bytes});
        MemoryPipeline p = items();

        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        r.page.paper = QSizeF(210, 297);
        r.page.orientation = Orientation::Landscape;
        r.pageHeader().height = 16;
        auto *img = r.pageHeader().add<DBImage>(QStringLiteral("logo"), &lp, QStringLiteral("img"));
        img->setGeometry(0, 0, 20, 10);
        auto *vendas = r.pageHeader().add<CheckBox>(QStringLiteral("ckVendas"), QStringLiteral("Vendas"));
        vendas->setGeometry(40, 2, 25, 3);
        auto *transf = r.pageHeader().add<CheckBox>(QStringLiteral("ckTransf"), QStringLiteral("Transferência"));
        transf->setGeometry(70, 2, 25, 3);
        r.pageHeader().beforePrint = [&] {
            vendas->checked = true;
            transf->checked = false;
        };
        r.detail().height = 5;
        field(r.detail(), &p, QStringLiteral("texto"), 10, 0, 60, {}, Align::Left);
        r.pageFooter().height = 5;
        auto *when = r.pageFooter().add<SystemVariable>(QString(), SystemValue::PrintDateTime,
                                                        QStringLiteral("dd/mm/yyyy hh:nn"));
        when->setGeometry(100, 0, 40, 4);
        auto *pn = r.pageFooter().add<SystemVariable>(QString(), SystemValue::PageNofM);
        pn->setGeometry(250, 0, 30, 4);
        int runs = 0;
        r.beforePrint = [&] { ++runs; };
        const QDateTime before = QDateTime::currentDateTime();
        r.writePdf(pdf(QStringLiteral("pages")));

        const auto doc = pdfwords::read(pdf(QStringLiteral("pages")));
        QVERIFY(doc.pageCount() >= 3);
        QCOMPARE(runs, 2); // page count needs a first pass
        QVERIFY(doc.pages[0].width() > doc.pages[0].height());
        for (int pg = 1; pg <= doc.pageCount(); ++pg) {
            const auto slash = doc.find(QStringLiteral("/"), pg);
            QCOMPARE(slash.size(), 1);
            QCOMPARE(doc.lineText(pg, slash[0].yMid()).section(u' ', -3),
                     QStringLiteral("%1 / %2").arg(pg).arg(doc.pageCount()));
            QCOMPARE(doc.find(QStringLiteral("Vendas"), pg).size(), 1);
        }
        const QString stamp = doc.lineText(1, doc.find(QStringLiteral("/"), 1)[0].yMid());
        QVERIFY2(stamp.startsWith(before.toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(stamp));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d ")).match(stamp).hasMatch());

        // The logo is in the PDF once per page, at its pixel size.
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf(QStringLiteral("pages"))});
        QVERIFY(images.waitForFinished(30000));
        const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size() - 2, doc.pageCount());
        QVERIFY(rows[2].simplified().section(u' ', 3, 4) == QLatin1String("40 20"));
    }
    // "PDFFile", "Printer" (through a provider that prints into a PDF file
    // and asks nothing) and the pages "Screen" gets show the same words at
    // the same places: one routine paints them all.
    void devicesShowTheSamePages()
    {
        MemoryPipeline p = items();
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        pageFrame(r, QStringLiteral("Dispositivos"));
        r.detail().height = 5;
        field(r.detail(), &p, QStringLiteral("texto"), 10, 0, 60, {}, Align::Left);
        field(r.detail(), &p, QStringLiteral("n"), 100, 0, 20, QStringLiteral("#,0.00;-#,0.00"));

        r.device = Device::PdfFile;
        r.pdfFileName = pdf(QStringLiteral("device_pdf"));
        QVERIFY(r.print());
        const auto a = pdfwords::read(r.pdfFileName);

        PdfPrinterProvider printer(pdf(QStringLiteral("device_printer")));
        {
            ProviderScope scope(&printer);
            r.device = Device::Printer;
            QVERIFY(r.print());
        }
        const auto b = pdfwords::read(printer.fileName());

        PageDocument shown;
        Report::setScreenViewer([&](Report &rep) { rep.run(shown); });
        r.device = Device::Screen;
        QVERIFY(r.print());
        Report::setScreenViewer({});
        pdfwords::paintIntoPdf(
            pdf(QStringLiteral("device_screen")), shown.pageCount(), [&](int i) { return shown.pageSize(i); },
            [&](int i, QPainter &painter, double pxPerMm) { shown.paintPage(i, painter, pxPerMm); });
        const auto c = pdfwords::read(pdf(QStringLiteral("device_screen")));

        QCOMPARE(a.pageCount(), 2);
        QVERIFY(a.words.size() > 60);
        const QString printed = pdfwords::difference(b, a);
        QVERIFY2(printed.isEmpty(), qPrintable(printed));
        const QString screen = pdfwords::difference(c, a);
        QVERIFY2(screen.isEmpty(), qPrintable(screen));
        QVERIFY(std::abs(a.pages[0].height() - 297) < 0.5);
        QVERIFY(std::abs(b.pages[0].height() - 297) < 0.5);

        // Without a viewer or a provider the device says so instead of doing nothing.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, r.print());
        r.device = Device::Printer;
        QCOMPARE(Report::printerProvider(), nullptr);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, r.print());
        // An unwritable PDF path is an error, not a silent success.
        r.device = Device::PdfFile;
        r.pdfFileName = QStringLiteral("/nonexistent-dir/x.pdf");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, r.print());
    }

    // The provider decides: the page range it asks for prints those pages
    // as they stand in the whole report; a provider that gives no printer
    // cancels the print, which then runs no band.
    void printerProviderDecides_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("every page") << 0 << 0 << QList<int>{1, 2, 3};
        QTest::newRow("second page") << 2 << 2 << QList<int>{2};
        QTest::newRow("from the second") << 2 << 3 << QList<int>{2, 3};
    }

    void printerProviderDecides()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, pages);
        MemoryPipeline p = items();
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        pageFrame(r, QStringLiteral("Faixa"));
        r.page.orientation = Orientation::Landscape;
        r.detail().height = 5;
        field(r.detail(), &p, QStringLiteral("texto"), 10, 0, 60, {}, Align::Left);
        r.writePdf(pdf(QStringLiteral("range_all")));
        const auto all = pdfwords::read(pdf(QStringLiteral("range_all")));
        QCOMPARE(all.pageCount(), 3);

        PdfPrinterProvider printer(pdf(QStringLiteral("range")));
        printer.setPageRange(from, to);
        ProviderScope scope(&printer);
        r.device = Device::Printer;
        QVERIFY(r.print());
        const auto got = pdfwords::read(printer.fileName());
        // The asked pages of the whole report, numbered as the printed file numbers them.
        pdfwords::Doc want;
        for (int i = 0; i < pages.size(); ++i) {
            want.pages << all.pages[pages[i] - 1];
            for (auto w : all.words)
                if (w.page == pages[i]) {
                    w.page = i + 1;
                    want.words << w;
                }
        }
        const QString diff = pdfwords::difference(got, want);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        for (const QSizeF &size : got.pages)
            QVERIFY(size.width() > size.height());

        CancellingProvider cancel;
        Report::setPrinterProvider(&cancel);
        int runs = 0;
        r.beforePrint = [&] { ++runs; };
        QFile::remove(printer.fileName());
        QVERIFY(!r.print());
        QCOMPARE(cancel.asked, 1);
        QCOMPARE(runs, 0);
        QVERIFY(!QFile::exists(printer.fileName()));
    }

    // Layouts name Arial and Verdana; the PDF embeds the metric-compatible
    // faces installed by the set-up.
    void fontsResolveToInstalledFaces()
    {
        Report r;
        r.locale = kPtBR;
        pageFrame(r, QStringLiteral("Fontes"));
        auto *maker = r.pageFooter().add<Label>(QString(), QStringLiteral("BREVANTA Software"));
        maker->setGeometry(0, 1, 40, 4);
        maker->font.family = QStringLiteral("Verdana");
        maker->font.size = 8;
        r.writePdf(pdf(QStringLiteral("fonts")));
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf(QStringLiteral("fonts"))});
        QVERIFY(fonts.waitForFinished(30000));
        const QString out = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(out.contains(QLatin1String("LiberationSans-Bold")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("DejaVuSans")), qPrintable(out));
        // Every font is embedded ("emb" column).
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts).mid(2))
            QVERIFY2(line.simplified().section(u' ', -5, -5) == QLatin1String("yes"), qPrintable(line));
        const auto doc = pdfwords::read(pdf(QStringLiteral("fonts")));
        QCOMPARE(doc.lineText(1, doc.find(QStringLiteral("BREVANTA"))[0].yMid()),
                 QStringLiteral("BREVANTA Software Página: 1"));
    }
    // A summary with a sub-report, the net region under it, and a second
    // sub-report under the region kept together: each follows the printed
    // end of what is above it; the kept one moves whole to the next page.
    void chainOfSubReportsAndRegion_data()
    {
        QTest::addColumn<int>("firstRows");
        QTest::addColumn<int>("secondStartsOnPage");
        QTest::newRow("all fits") << 5 << 1;
        QTest::newRow("second moves") << 55 << 2;
    }

    void chainOfSubReportsAndRegion()
    {
        QFETCH(int, firstRows);
        QFETCH(int, secondStartsOnPage);
        MemoryPipeline mp = series(u"x"_s, 1);
        MemoryPipeline fp = series(u"n"_s, firstRows);
        MemoryPipeline sp = series(u"linha"_s, 12, FieldKind::Text, u"L"_s);
        Report r;
        r.locale = kPtBR;
        r.pipeline = &mp;
        pageFrame(r, QStringLiteral("Cadeia"));
        r.detail().height = 4;
        label(r.detail(), QStringLiteral("Detalhe"), 0, 0, 30);
        Band &s = r.summary();
        s.height = 30;
        label(s, QStringLiteral("Resumo"), 0, 0, 30, 8, true);
        auto *sub1 = s.add<SubReport>(QStringLiteral("sub1"));
        sub1->setGeometry(0, 5, 197, 4);
        sub1->report().pipeline = &fp;
        sub1->report().detail().height = 4;
        field(sub1->report().detail(), &fp, QStringLiteral("n"), 10, 0, 20, {}, Align::Left);
        auto *region = s.add<Region>(QStringLiteral("liquido"));
        region->setGeometry(0, 10, 197, 5);
        region->shiftRelativeTo = sub1;
        auto *lbl = region->add<Label>(QString(), QStringLiteral("Liquido"));
        lbl->setGeometry(0, 1, 30, 3.5);
        auto *sub2 = s.add<SubReport>(QStringLiteral("sub2"));
        sub2->setGeometry(0, 16, 197, 4);
        sub2->shiftRelativeTo = region;
        sub2->keepTogether = true;
        sub2->report().title().height = 5;
        label(sub2->report().title(), QStringLiteral("Resumo por Linha"), 0, 0, 60, 8, true);
        sub2->report().detail().height = 4;
        field(sub2->report().detail(), &sp, QStringLiteral("linha"), 10, 0, 20, {}, Align::Left);
        sub2->report().pipeline = &sp;
        r.writePdf(pdf(QStringLiteral("chain")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("chain")));
        const auto last = doc.find(QString::number(firstRows));
        const auto net = doc.find(QStringLiteral("Liquido"));
        QCOMPARE(net.size(), 1);
        QCOMPARE(net[0].page, last.last().page);
        QVERIFY(net[0].yMin > last.last().yMax);
        QVERIFY2(net[0].yMin < last.last().yMax + 5, qPrintable(QStringLiteral("%1 %2").arg(net[0].yMin).arg(last.last().yMax)));
        const auto title = doc.find(QStringLiteral("Linha"));
        QCOMPARE(title.size(), 1);
        QCOMPARE(title[0].page, secondStartsOnPage);
        QCOMPARE(doc.find(QStringLiteral("L12"))[0].page, secondStartsOnPage);
        if (secondStartsOnPage == 1)
            QVERIFY(title[0].yMin > net[0].yMax);
        else
            QVERIFY(title[0].yMin < 6.35 + 12 + 3);
    }
    // What a field prints by its kind, without a display format and with one.
    void fieldTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const int dt = int(FieldKind::DateTime), num = int(FieldKind::Number);
        const QDate day(2026, 3, 2);
        QTest::newRow("date-time at midnight") << dt << QVariant(QDateTime(day, QTime(0, 0))) << "" << "02/03/2026";
        QTest::newRow("date-time with time") << dt << QVariant(QDateTime(day, QTime(14, 5, 9))) << "" << "02/03/2026 14:05:09";
        QTest::newRow("date-time formatted") << dt << QVariant(QDateTime(day, QTime(14, 5, 9))) << "dd/mm/yyyy hh:nn" << "02/03/2026 14:05";
        QTest::newRow("date") << int(FieldKind::Date) << QVariant(QDate(2026, 12, 31)) << "" << "31/12/2026";
        QTest::newRow("number plain") << num << QVariant(u"1234.500"_s) << "" << "1234,5";
        QTest::newRow("number formatted") << num << QVariant(u"-1234.565"_s) << "#,0.00;-#,0.00" << "-1.234,57";
        QTest::newRow("integer agent code") << num << QVariant(42) << "000000" << "000042";
        QTest::newRow("null number") << num << QVariant() << "#,0.00;-#,0.00" << "";
        QTest::newRow("text") << int(FieldKind::Text) << QVariant(u"Moeda R$"_s) << "" << "Moeda R$";
    }

    void fieldTexts()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        MemoryPipeline p({{u"v"_s, FieldKind(kind)}, {u"marca"_s, FieldKind::Text}});
        p.addRow({value, u"fim"_s});
        Report r;
        r.locale = kPtBR;
        r.pipeline = &p;
        r.detail().height = 5;
        field(r.detail(), &p, QStringLiteral("marca"), 0, 0, 10, {}, Align::Left);
        field(r.detail(), &p, QStringLiteral("v"), 20, 0, 60, format, Align::Left);
        r.writePdf(pdf(QStringLiteral("field")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("field")));
        const auto mark = doc.find(QStringLiteral("fim"));
        QCOMPARE(mark.size(), 1);
        QCOMPARE(doc.lineText(1, mark[0].yMid()), (QStringLiteral("fim ") + expected).trimmed());
    }

    // A totals line over a pipeline without rows prints its caption and
    // blank values; once the pipeline has a row the same components print it.
    // (A closed query is the adapter's case: see query_pipeline_test.)
    void fieldsOverAnEmptyPipelinePrintBlank()
    {
        MemoryPipeline main({{u"n"_s, FieldKind::Number}});
        main.addRow({1});
        MemoryPipeline totals({{u"total"_s, FieldKind::Number}, {u"texto"_s, FieldKind::Text}});
        Report r;
        r.locale = kPtBR;
        r.pipeline = &main;
        r.summary().height = 5;
        label(r.summary(), QStringLiteral("Total:"), 0, 0, 20);
        field(r.summary(), &totals, QStringLiteral("total"), 20, 0, 30, QStringLiteral("#,0.00"));
        field(r.summary(), &totals, QStringLiteral("texto"), 50, 0, 30);
        r.writePdf(pdf(QStringLiteral("closed")));
        QCOMPARE(pdfwords::read(pdf(QStringLiteral("closed"))).pageText(1), QStringLiteral("Total:"));
        totals.addRow({u"12.5"_s, u"x"_s});
        r.writePdf(pdf(QStringLiteral("closed")));
        QCOMPARE(pdfwords::read(pdf(QStringLiteral("closed"))).pageText(1), QStringLiteral("Total: 12,50 x"));
    }

    // Numbers are measured by adding their characters' advances; that must
    // give the width the shaped text has.
    void numberWidthsMatchShapedText()
    {
        const int f = FontRegistry::instance().intern(FontDesc{QStringLiteral("Arial"), 5, true});
        QFont font(resolveFamily(QStringLiteral("Arial")));
        font.setPointSizeF(5);
        font.setBold(true);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        QImage ref(1, 1, QImage::Format_ARGB32);
        ref.setDotsPerMeterX(qRound(1200 / 0.0254));
        ref.setDotsPerMeterY(qRound(1200 / 0.0254));
        const QFontMetricsF fm(font, &ref);
        for (const QString &s : {QStringLiteral("-1.234.567,89"), QStringLiteral("0,00 %"), QStringLiteral("11/12/2026 10:45"),
                                 QStringLiteral("(42)"), QStringLiteral("Total: 7")}) {
            const double shaped = fm.horizontalAdvance(s) * 25.4 / 1200;
            QVERIFY2(std::abs(FontRegistry::instance().textWidth(f, s) - shaped) < 0.01, qPrintable(s));
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
