// Layout files: what a file builds, how it fails, and what the engine does
// with the built reports (read back from their PDF).

#include "printing/engine/fonts.h"
#include "printing/engine/layoutfile.h"
#include "tests/printing/engine/pdfwords.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace reportengine;

namespace {

// Pipelines and fragments held in memory.
struct Env
{
    // The pointers are borrowed. Tests that register a local pipeline here erase the entry again
    // before that pipeline goes out of scope.
    std::map<QString, MemoryPipeline *> pipelines;
    std::map<QString, QString> fragments;

    // The callbacks capture this and look in the maps when they are called. The Env therefore has
    // to outlive the resolver, and a fragment or pipeline added after this call is still found.
    LayoutResolver resolver()
    {
        LayoutResolver r;
        r.pipeline = [this](const QString &name) -> std::optional<PipelineRef> {
            auto it = pipelines.find(name);
            // An empty optional means the name is unknown. Raising the error, with file and line,
            // is left to the loader; the rows "unknown pipeline" and "unknown fragment" below rely
            // on that.
            if (it == pipelines.end())
                return std::nullopt;
            // The field names travel with the pointer, which gives the loader a list to check each
            // field= against without any row being read.
            return PipelineRef{it->second, it->second->fieldNames()};
        };
        r.fragment = [this](const QString &name) -> std::optional<QString> {
            auto it = fragments.find(name);
            if (it == fragments.end())
                return std::nullopt;
            return it->second;
        };
        return r;
    }
};

// The rows of a memory pipeline as a forward-only reader offers them: known
// up to one beyond the furthest row reached, and gone once two behind it.
class Streamed : public Pipeline
{
public:
    // Wraps rows owned by the caller, which must outlive this object. Construction does not move
    // them, so until the first moveTo they may stand at a row other than m_pos.
    explicit Streamed(MemoryPipeline &rows) : m_rows(rows) {}
    bool streaming() const override { return true; }
    // The count grows as reading advances. With 53 rows it is 2 at the start, 12 once row 10 has
    // been reached, and settles at 53 from row 51 on. A caller that takes an early value for the
    // total would stop too soon.
    int recordCount() const override { return std::min(m_furthest + 2, m_rows.recordCount()); }
    int recordIndex() const override { return m_pos; }
    void moveTo(int index) override
    {
        // The clamp uses the count as known before this move, so one call can go at most two past
        // the furthest row. The upper bound is the count itself, which leaves room for a position
        // after the last row.
        m_pos = std::clamp(index, 0, recordCount());
        // Updated after m_pos and never lowered, so a step back leaves the furthest row where it
        // was, and gone() can tell how far behind the reader stands.
        m_furthest = std::max(m_furthest, m_pos);
        m_rows.moveTo(m_pos);
    }
    int fieldIndex(const QString &name) const override { return m_rows.fieldIndex(name); }
    FieldKind fieldKind(int field) const override { return m_rows.fieldKind(field); }
    // A forgotten row answers with values the real rows do not hold: null here, "?" and -1 below.
    // Code that goes back too far then prints something else than it does over the plain rows, and
    // the comparison of the two PDFs fails. Overriding the int versions of isNull and text hides
    // the base class overloads of those names, which the using declarations bring back.
    bool isNull(int field) const override { return gone() || m_rows.isNull(field); }
    QString text(int field) const override { return gone() ? QStringLiteral("?") : m_rows.text(field); }
    Decimal number(int field) const override { return gone() ? Decimal(-1) : m_rows.number(field); }
    QDateTime dateTime(int field) const override { return gone() ? QDateTime() : m_rows.dateTime(field); }
    QByteArray bytes(int field) const override { return gone() ? QByteArray() : m_rows.bytes(field); }
    using Pipeline::isNull;
    using Pipeline::text;

private:
    // The furthest row and the one before it can be read. With m_furthest at 5, rows 5 and 4
    // answer and row 3 is gone.
    bool gone() const { return m_pos < m_furthest - 1; }
    MemoryPipeline &m_rows;
    int m_pos = 0, m_furthest = 0;
};

const char *kFrame = R"(# the page frame, with the names each report gives it
label ${title} 0 0 100 6 text="${caption}" font=Arial,12,bold
line - 0 7 197 1
)";

// Uses many settings at once, for goodFileBuildsTheReport to check one by one. VALOR exists in
// both pipelines while TIPO exists just in devol, so the sub-report has to resolve its fields
// against its own pipeline. Format values begin with # and must not be taken for remarks.
const char *kGood = R"(report Vendas pipeline=venda paper=A4 orientation=landscape margins=10
  band pageheader name=cabecalho height=12
    include moldura title=titulo caption="Relatório de Vendas"
  end
  group grupoData field=DATA reprintheader
    header name=cabData height=6
      label - 0 0 20 4 text="Data:" font=Arial,8,bold
      dbtext txtData 20 0 30 4 field=DATA font=Arial,8,bold
    end
    footer name=rodData height=8
      dbcalc somaData 90 0 30 4 field=VALOR reset=grupoData format="#,0.00;-#,0.00"
      subreport sub 0 4 200 2 pipeline=devol
        group grupoTipo field=TIPO
          footer height=4
            dbcalc somaTipo 90 0 30 4 field=VALOR calc=average reset=grupoTipo
          end
        end
        band detail height=4
          dbtext devValor 90 0 30 4 field=VALOR align=right
        end
      end
      region liquido 0 6.5 200 2 shift=sub brush=#E6E6E6
        variable vLiquido 90 0 30 2 type=integer format=#,0
      end
    end
  end
  band detail height=3.7
    dbtext codigo 0 0 10 3.7 field=PRODUTO align=right font=Arial,5
    dbtext descricao 10.6 0 30.7 3.7 field=DESCRICAO wrap stretch font=Arial,5
    dbtext qtde 54.5 0 6.6 3.7 field=QTDE format=#,0;-#,0 font=Arial,5 align=right visible=false
  end
  band pagefooter height=5
    system pagina 270 1 14 4 value=page align=right autosize
    label marca 0 1 40 4 text="BREVANTA Software" font="Verdana,8"
    checkbox caixa 50 1 20 3 text="Vendas" font=Arial,7
  end
end
)";

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share m_env, so what one registers there is visible to those
// after it until it is erased.
class LayoutFileTest : public QObject
{
    Q_OBJECT

private:
    // Holds fields but no rows. The tests that use venda and devol check loading alone; those that
    // print bring their own filled pipelines.
    MemoryPipeline m_venda{{{QStringLiteral("DATA"), FieldKind::Date},
                            {QStringLiteral("AGENTE"), FieldKind::Number},
                            {QStringLiteral("PRODUTO"), FieldKind::Text},
                            {QStringLiteral("DESCRICAO"), FieldKind::Text},
                            {QStringLiteral("QTDE"), FieldKind::Number},
                            {QStringLiteral("VALOR"), FieldKind::Number}}};
    MemoryPipeline m_devol{{{QStringLiteral("DATA"), FieldKind::Date},
                            {QStringLiteral("TIPO"), FieldKind::Text},
                            {QStringLiteral("VALOR"), FieldKind::Number}}};
    Env m_env;
    // Deleted with its contents when the test object goes, so PDFs written here do not outlast the
    // run.
    QTemporaryDir m_dir;

    QString pdf(const QString &name) const
    {
        // Setting ENGINE_TEST_OUT to a directory keeps the PDFs for inspection. The directory has
        // to exist, since nothing here creates it. Tests that use one name for several data rows
        // overwrite the file, which leaves the PDF of the last row.
        const QString keep = qEnvironmentVariable("ENGINE_TEST_OUT");
        return (keep.isEmpty() ? m_dir.path() : keep) + u'/' + name + QStringLiteral(".pdf");
    }

private slots:
    // QtTest calls this once before the first test. The default locale applies to the whole
    // process, which keeps the results from depending on the locale of the machine.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_env.pipelines[QStringLiteral("venda")] = &m_venda;
        m_env.pipelines[QStringLiteral("devol")] = &m_devol;
        m_env.fragments[QStringLiteral("moldura")] = QString::fromUtf8(kFrame);
    }

    // Everything a file states ends up in the report.
    void goodFileBuildsTheReport()
    {
        // Loads without printing, so the empty pipelines are enough. The checks below read the
        // built objects directly.
        auto r = loadLayout(QStringLiteral("vendas.layout"), QString::fromUtf8(kGood), m_env.resolver());
        QCOMPARE(r->name, QStringLiteral("Vendas"));
        QCOMPARE(r->pipeline, &m_venda);
        // A4 is 210 by 297 mm; landscape swaps the two. The single margins value has to reach the
        // separate sides, of which left and bottom are checked.
        QCOMPARE(r->page.pageSize(), QSizeF(297, 210));
        QCOMPARE(r->page.marginLeft, 10.0);
        QCOMPARE(r->page.marginBottom, 10.0);
        QVERIFY(!r->twoPass);

        // The fragment's components, named by the include.
        auto *title = r->findAs<Label>(QStringLiteral("titulo"));
        QVERIFY(title);
        QCOMPARE(title->caption, QStringLiteral("Relatório de Vendas"));
        QCOMPARE(title->font.size, 12.0);
        QVERIFY(title->font.bold);
        // The name is an alias for the band the report already owns, so the lookup must give the
        // same object and not a copy.
        QCOMPARE(r->findBand(QStringLiteral("cabecalho")), &r->pageHeader());
        // The label and the line of the fragment. The line has no name to be found by, so the
        // count is what shows that it arrived.
        QCOMPARE(r->pageHeader().components().size(), size_t(2));

        QCOMPARE(r->groups().size(), size_t(1));
        Group &g = *r->groups()[0];
        QCOMPARE(g.name, QStringLiteral("grupoData"));
        QCOMPARE(g.field, QStringLiteral("DATA"));
        QVERIFY(g.reprintHeader);
        // Not stated in the file, so this checks the default. The same goes for the sum and the
        // right alignment of somaData and for printWhenEmpty of the sub-report further down.
        QVERIFY(!g.keepTogether);
        QCOMPARE(r->findBand(QStringLiteral("rodData")), &g.footer());
        QCOMPARE(g.footer().height, 8.0);

        auto *soma = r->findAs<DBCalc>(QStringLiteral("somaData"));
        QVERIFY(soma);
        // The calculation sits in the footer of the very group it names in reset=, so the name
        // must resolve to the group that encloses it.
        QCOMPARE(soma->resetGroup, &g);
        QCOMPARE(soma->kind, CalcKind::Sum);
        QCOMPARE(soma->alignment, Align::Right);

        auto *sub = r->findAs<SubReport>(QStringLiteral("sub"));
        QVERIFY(sub);
        QCOMPARE(sub->report().pipeline, &m_devol);
        QVERIFY(!sub->report().printWhenEmpty);
        // Searching from the outer report also reaches groups and components inside a sub-report.
        // The lookups of somaTipo and devValor rely on this too.
        QCOMPARE(r->findGroup(QStringLiteral("grupoTipo")), sub->report().groups()[0].get());
        auto *somaTipo = r->findAs<DBCalc>(QStringLiteral("somaTipo"));
        QCOMPARE(somaTipo->resetGroup, sub->report().groups()[0].get());
        QCOMPARE(somaTipo->kind, CalcKind::Average);
        // devValor names no pipeline and must take the one of its sub-report. Since venda has a
        // VALOR as well, a wrong binding would load without an error; the pointer is what tells
        // them apart.
        QCOMPARE(r->findAs<DBText>(QStringLiteral("devValor"))->pipeline, &m_devol);

        auto *liquido = r->findAs<Region>(QStringLiteral("liquido"));
        QVERIFY(liquido);
        // shift= is a name in the file but a pointer in the report, and it must point at the same
        // sub-report object that was found above.
        QCOMPARE(liquido->shiftRelativeTo, sub);
        QCOMPARE(liquido->brush, QColor(0xE6, 0xE6, 0xE6));
        auto *v = r->findAs<Variable>(QStringLiteral("vLiquido"));
        QCOMPARE(v->type, VariableType::Integer);

        auto *desc = r->findAs<DBText>(QStringLiteral("descricao"));
        QCOMPARE(desc->field, QStringLiteral("DESCRICAO"));
        // A property written without a value switches it on, as wrap and stretch do here.
        // Switching one off takes an explicit =false, as for visible on qtde.
        QVERIFY(desc->wordWrap && desc->stretch);
        QCOMPARE(desc->left, 10.6);
        QCOMPARE(desc->width, 30.7);
        QCOMPARE(desc->height, 3.7);
        auto *qtde = r->findAs<DBText>(QStringLiteral("qtde"));
        // The format is written without quotes and holds #, a comma and a semicolon; all of it
        // must come through as one value.
        QCOMPARE(qtde->displayFormat(), QStringLiteral("#,0;-#,0"));
        QVERIFY(!qtde->visible);
        QCOMPARE(qtde->font.size, 5.0);

        auto *pagina = r->findAs<SystemVariable>(QStringLiteral("pagina"));
        QCOMPARE(pagina->what, SystemValue::PageNumber);
        QVERIFY(pagina->autoSize);
        QCOMPARE(r->findAs<Label>(QStringLiteral("marca"))->font.family, QStringLiteral("Verdana"));
        QCOMPARE(r->findAs<CheckBox>(QStringLiteral("caixa"))->caption, QStringLiteral("Vendas"));
    }

    // A broken file names its file, line and the offending name.
    void badFilesFailWithFileLineAndName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("name");

        const QString head = QStringLiteral("report R pipeline=venda\n band detail height=4\n");
        const QString tail = QStringLiteral(" end\nend\n");
        auto detail = [&](const char *component) {
            return head + QString::fromUtf8(component) + u'\n' + tail;
        };
        const QString f = QStringLiteral("r.layout");

        QTest::newRow("unknown field")
            << detail("  dbtext t 0 0 10 4 field=PRODUTOX") << f << 3 << "PRODUTOX";
        // TIPO is a field of devol, so finding the name in some registered pipeline is not enough.
        QTest::newRow("field of another pipeline")
            << detail("  dbtext t 0 0 10 4 field=TIPO") << f << 3 << "TIPO";
        QTest::newRow("calc field") << detail("  dbcalc t 0 0 10 4 field=PESO") << f << 3 << "PESO";
        // VALOR is a valid field of venda, so the error has to be about the pipeline and must name
        // it rather than the field.
        QTest::newRow("unknown pipeline")
            << detail("  dbtext t 0 0 10 4 field=VALOR pipeline=nada") << f << 3 << "nada";
        QTest::newRow("unknown kind") << detail("  memo t 0 0 10 4") << f << 3 << "memo";
        QTest::newRow("unknown property") << detail("  label t 0 0 10 4 txt=x") << f << 3 << "txt";
        // The width is a digit one followed by the letter O. The error names the geometry as a
        // whole and not the faulty token; with a number missing, as in the next row, it names the
        // kind of component instead.
        QTest::newRow("bad number") << detail("  label t 0 0 1O 4") << f << 3 << "geometry";
        QTest::newRow("missing geometry") << detail("  label t 0 0 10") << f << 3 << "label";
        QTest::newRow("unknown shift target")
            << detail("  label t 0 0 10 4 shift=sumido") << f << 3 << "sumido";
        QTest::newRow("unknown reset group")
            << detail("  dbcalc t 0 0 10 4 field=VALOR reset=grupoX") << f << 3 << "grupoX";
        QTest::newRow("name used twice") << detail("  label t 0 0 10 4\n  label T 0 4 10 4") << f << 4 << "T";
        QTest::newRow("unknown band")
            << QStringLiteral("report R pipeline=venda\n band rodape height=4\n end\nend\n") << f << 2
            << "rodape";
        QTest::newRow("page band in a sub-report")
            << detail("  subreport s 0 0 10 4 pipeline=devol\n   band pageheader height=3\n   end\n  end")
            << f << 4 << "pageheader";
        QTest::newRow("unknown group field")
            << QStringLiteral("report R pipeline=venda\n group g field=CLIENTE\n end\nend\n") << f << 2
            << "CLIENTE";
        QTest::newRow("unknown group band")
            << QStringLiteral(
                   "report R pipeline=venda\n group g field=DATA\n  topo height=3\n  end\n end\nend\n")
            << f << 3 << "topo";
        QTest::newRow("band without height")
            << QStringLiteral("report R pipeline=venda\n band detail name=d\n end\nend\n") << f << 2 << "d";
        QTest::newRow("missing end") << head + QStringLiteral("  label t 0 0 10 4\n end\n") << f << 4
                                     << "end";
        QTest::newRow("not a report") << QStringLiteral("band detail height=3\nend\n") << f << 1 << "band";
        // A malformed colour is reported by the name of its property, whereas an unknown choice,
        // in the next row, is reported by the value given.
        QTest::newRow("bad colour") << detail("  label t 0 0 10 4 background=#GG0000") << f << 3
                                    << "background";
        QTest::newRow("bad choice") << detail("  label t 0 0 10 4 align=middle") << f << 3 << "middle";
        QTest::newRow("unknown fragment") << detail("  include nada") << f << 3 << "nada";
        // title is passed but caption is not. The error carries the fragment's own name and line,
        // not those of the include.
        QTest::newRow("undefined parameter")
            << detail("  include moldura title=t") << "moldura" << 2 << "caption";
        QTest::newRow("bad field inside a fragment")
            << detail("  include campo nome=c") << "campo" << 2 << "PRECO";
        QTest::newRow("headings of no region")
            << QStringLiteral("report R pipeline=venda\n band summary height=4 headings=titulos\n"
                              "  label titulos 0 0 10 4\n end\nend\n")
            << f << 2 << "titulos";
        QTest::newRow("headings of a sub-report's region")
            << detail("  subreport s 0 0 10 4 pipeline=devol\n   band title height=3\n"
                      "    region cols 0 0 10 3\n    end\n   end\n  end\n"
                      "  region liquido 0 5 10 3 headings=cols\n  end")
            << f << 9 << "cols";
        QTest::newRow("keeping on the page header")
            << QStringLiteral("report R pipeline=venda\n band pageheader height=4 keepwithprevious\n"
                              " end\nend\n")
            << f << 2 << "keepwithprevious";
    }

    void badFilesFailWithFileLineAndName()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, name);
        m_env.fragments[QStringLiteral("campo")] =
            QStringLiteral("# a data field\n  dbtext ${nome} 0 0 10 4 field=PRECO\n");
        try {
            // Returning normally is the failure here, so QFAIL follows at once. An exception of
            // another type is not caught below and fails the test as well.
            loadLayout(QStringLiteral("r.layout"), text, m_env.resolver());
            QFAIL("loaded");
        } catch (const LayoutError &e) {
            const QString what = QString::fromUtf8(e.what());
            // File, line and name are checked as separate values and then again in the message
            // text, since a caller may use either. For the first data row the text must begin with
            // "r.layout:3: ".
            QCOMPARE(e.file(), file);
            QCOMPARE(e.line(), line);
            QCOMPARE(e.name(), name);
            QVERIFY2(what.startsWith(QStringLiteral("%1:%2: ").arg(file).arg(line)), qPrintable(what));
            QVERIFY2(what.contains(name), qPrintable(what));
            if (file != QLatin1String("r.layout"))
                QVERIFY2(what.contains(QLatin1String("included from r.layout:3")), qPrintable(what));
        }
    }

    // The message a developer sees for a misspelt field.
    void badFieldMessage()
    {
        const QString text = QStringLiteral("report R pipeline=venda\n band detail height=4\n"
                                            "  dbtext t 0 0 10 4 field=VALOR_TOTAL\n end\nend\n");
        try {
            loadLayout(QStringLiteral("vendas.layout"), text, m_env.resolver());
            QFAIL("loaded");
        } catch (const LayoutError &e) {
            // Compares the whole text, where the table above checks just the start and the name.
            // Rewording the message means changing it here too.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("vendas.layout:3: unknown field 'VALOR_TOTAL' of pipeline venda"));
        }
    }

    // Over a pipeline without rows a field prints nothing, and a report
    // that only reads it (a totals line) still prints its captions.
    void fieldOverEmptyPipelinePrintsBlank()
    {
        // The report runs over a pipeline with one row, so it is not empty itself; the two fields
        // in its summary read the pipeline without rows.
        MemoryPipeline one{{{QStringLiteral("N"), FieldKind::Number}}};
        one.addRow({1});
        MemoryPipeline none{
            {{QStringLiteral("VALOR"), FieldKind::Number}, {QStringLiteral("TIPO"), FieldKind::Text}}};
        m_env.pipelines[QStringLiteral("um")] = &one;
        m_env.pipelines[QStringLiteral("vazio")] = &none;
        const QString text =
            QStringLiteral("report R pipeline=um\n band summary height=10\n"
                           "  label - 0 0 30 4 text=\"Total:\"\n"
                           "  dbtext valor 30 0 30 4 field=VALOR pipeline=vazio format=#,0.00\n"
                           "  dbtext tipo 60 0 30 4 field=TIPO pipeline=vazio\n"
                           " end\nend\n");
        auto r = loadLayout(QStringLiteral("r.layout"), text, m_env.resolver());
        r->writePdf(pdf(QStringLiteral("blank")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("blank")));
        // The caption must be all the text on the page. A zero printed through the format, such as
        // 0,00, would show up here as an extra word.
        QCOMPARE(doc.pageText(1), QStringLiteral("Total:"));
        // The map holds pointers to locals of this test, so the entries have to go before the
        // function ends.
        m_env.pipelines.erase(QStringLiteral("um"));
        m_env.pipelines.erase(QStringLiteral("vazio"));
    }

    // A group header that carries column headings comes again at the top of
    // each page the group continues on, under the page header; a header
    // without the setting does not.
    void groupHeadingsOnEveryPage_data()
    {
        QTest::addColumn<bool>("reprint");
        QTest::newRow("reprinted") << true;
        QTest::newRow("once") << false;
    }

    void groupHeadingsOnEveryPage()
    {
        QFETCH(bool, reprint);
        MemoryPipeline rows{
            {{QStringLiteral("AGENTE"), FieldKind::Number}, {QStringLiteral("N"), FieldKind::Number}}};
        // The hundreds digit of N is the agent: 101 to 160 belong to agent 1 and 201 to 260 to
        // agent 2. The check at the end uses this to match a row with its header.
        for (int a = 1; a <= 2; ++a)
            for (int n = 1; n <= 60; ++n)
                rows.addRow({a, a * 100 + n});
        m_env.pipelines[QStringLiteral("linhas")] = &rows;
        const QString text =
            QStringLiteral("report R pipeline=linhas orientation=portrait\n"
                           " band pageheader height=10\n  label - 0 0 50 6 text=Lista font=Arial,12\n end\n"
                           " group agente field=AGENTE %1\n"
                           "  header height=8\n"
                           "   dbtext - 0 0 20 4 field=AGENTE format=000000\n"
                           "   label - 30 4 20 3 text=Numero align=right\n"
                           "  end\n"
                           "  footer height=5\n   label - 0 0 20 4 text=Fim\n  end\n"
                           " end\n"
                           " band detail height=5\n  dbtext - 30 0 20 4 field=N align=right\n end\n"
                           "end\n")
                .arg(reprint ? QStringLiteral("reprintheader") : QString());
        auto r = loadLayout(QStringLiteral("r.layout"), text, m_env.resolver());
        // Each data row writes its own file, so with ENGINE_TEST_OUT set both variants can be
        // compared.
        r->writePdf(pdf(reprint ? QStringLiteral("reprint") : QStringLiteral("noreprint")));
        const auto doc =
            pdfwords::read(pdf(reprint ? QStringLiteral("reprint") : QStringLiteral("noreprint")));
        // 120 rows of 5 mm and 2 groups on 284.3 - 10 mm bodies: 3 pages.
        QCOMPARE(doc.pageCount(), 3);
        for (int page = 1; page <= doc.pageCount(); ++page) {
            // The page header prints this word once a page, and its lower edge then separates the
            // header from the body.
            const auto lista = doc.find(QStringLiteral("Lista"), page);
            QCOMPARE(lista.size(), 1);
            // What the body starts with, under the page header.
            QVector<pdfwords::Word> body;
            for (const auto &w : doc.words)
                if (w.page == page && w.yMin > lista[0].yMax)
                    body.push_back(w);
            // Top to bottom, so body[0] shows what the page starts with. In a group header the
            // agent number stands 4 mm above the heading and comes first; without a header the
            // first word is a row number.
            std::sort(body.begin(), body.end(), [](auto &a, auto &b) { return a.yMin < b.yMin; });
            QVERIFY(body.size() > 3);
            // The format 000000 pads agent 1 to 000001, while rows have three digits, so the
            // leading zeros tell a header from a row.
            const bool headed = body[0].text.startsWith(QLatin1String("0000"));
            bool headingAtTop = false;
            // Page 2 also holds the header of agent 2 further down, so finding the word is not
            // enough and its height decides. The expected place is 20.35 mm: top margin 6.35, page
            // header 10, and 4 within the group header. The 0.6 mm allows for the gap between the
            // label's box and the letters.
            for (const auto &w : doc.find(QStringLiteral("Numero"), page))
                headingAtTop = headingAtTop || std::abs(w.yMin - (6.35 + 10 + 4)) < 0.6;
            // Page 1 starts with the header of the first group in both cases. Pages 2 and 3 begin
            // in the middle of a group and have one only when it is reprinted.
            QCOMPARE(headed, reprint || page == 1);
            QCOMPARE(headingAtTop, reprint || page == 1);
            if (headed) {
                // The agent shown is the agent of the rows under it.
                const auto row =
                    std::find_if(body.begin(), body.end(), [](auto &w) { return w.text.size() == 3; });
                QVERIFY(row != body.end());
                // On page 2 this compares the 1 of 000001 with the 1 of 154; a reprinted header
                // that showed another record's agent would differ.
                QCOMPARE(body[0].text.right(1), row->text.left(1));
            }
        }
        m_env.pipelines.erase(QStringLiteral("linhas"));
    }

    // Headings with room for themselves but not for a row under them go to
    // the next page instead of being left alone at the foot of this one.
    void headingsKeepTheirFirstRow_data()
    {
        QTest::addColumn<bool>("reprint");
        QTest::newRow("headings") << true;
        QTest::newRow("plain header") << false;
    }

    void headingsKeepTheirFirstRow()
    {
        QFETCH(bool, reprint);
        MemoryPipeline rows{
            {{QStringLiteral("AGENTE"), FieldKind::Number}, {QStringLiteral("N"), FieldKind::Number}}};
        // 8 + 50 * 5 + 5 = 263 mm of a 274.3 mm body: 11.3 mm left, room
        // for the next header (8) but not for it and a row (13).
        for (int n = 1; n <= 50; ++n)
            rows.addRow({1, 100 + n});
        for (int n = 1; n <= 3; ++n)
            rows.addRow({2, 200 + n});
        m_env.pipelines[QStringLiteral("linhas")] = &rows;
        const QString text =
            QStringLiteral("report R pipeline=linhas orientation=portrait\n"
                           " band pageheader height=10\n  label - 0 0 50 6 text=Lista font=Arial,12\n end\n"
                           " group agente field=AGENTE %1\n"
                           "  header height=8\n   dbtext - 0 0 20 4 field=AGENTE format=000000\n  end\n"
                           "  footer height=5\n   label - 0 0 20 4 text=Fim\n  end\n"
                           " end\n"
                           " band detail height=5\n  dbtext - 30 0 20 4 field=N align=right\n end\n"
                           "end\n")
                .arg(reprint ? QStringLiteral("reprintheader") : QString());
        auto r = loadLayout(QStringLiteral("r.layout"), text, m_env.resolver());
        r->writePdf(pdf(QStringLiteral("orphan")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("orphan")));
        const auto second = doc.find(QStringLiteral("000002"));
        // Exactly one, so a header moved to page 2 has not also been left on page 1.
        QCOMPARE(second.size(), 1);
        // The plain header fits in the 11.3 mm and stays on page 1, leaving 3.3 mm, too little for
        // a row of 5. Row 201 is therefore on page 2 in both cases, and only the header's place
        // differs.
        QCOMPARE(second[0].page, reprint ? 2 : 1);
        QCOMPARE(doc.find(QStringLiteral("201"))[0].page, 2);
        m_env.pipelines.erase(QStringLiteral("linhas"));
    }

    // What keeps a totals band with what it closes, and the headings it
    // takes to the top of a page, as the file states them.
    void pageBreakSettingsAreRead()
    {
        // One file covers the places these settings can stand: a group footer, a summary, a
        // region, and a band of a sub-report. It is loaded but not printed.
        const QString text = QStringLiteral(
            "report R pipeline=venda\n"
            " group g field=AGENTE\n"
            "  header height=8\n   region colunas 0 4 60 4\n    label - 0 0 20 3 text=Valor\n   end\n  end\n"
            "  footer name=rodape height=5 keepwithprevious headings=colunas\n  end\n"
            " end\n"
            " band detail height=4\n end\n"
            " band summary name=resumo height=10 keepwithprevious=false\n"
            "  subreport s 0 0 100 4 pipeline=devol\n"
            "   band title height=3\n    region devcols 0 0 60 3\n    end\n   end\n"
            "   band summary name=devtotal height=4 keepwithprevious headings=devcols\n   end\n"
            "  end\n"
            "  region liquido 0 5 100 4 shift=s keepwithprevious headings=colunas\n  end\n"
            " end\n"
            "end\n");
        auto r = loadLayout(QStringLiteral("r.layout"), text, m_env.resolver());
        auto *colunas = r->findAs<Region>(QStringLiteral("colunas"));
        QVERIFY(colunas);
        const Band *rodape = r->findBand(QStringLiteral("rodape"));
        QVERIFY(rodape->keepWithPrevious);
        // colunas is declared in the group's header and used from its footer, and further down
        // from a region in the summary, so headings can refer to a region in another band.
        QCOMPARE(rodape->headings, colunas);
        // The header states neither setting, so this checks that they stay off, and that the
        // footer's settings do not spill over to its sibling.
        QVERIFY(!r->groups()[0]->header().keepWithPrevious);
        QVERIFY(!r->groups()[0]->header().headings);
        const Band *resumo = r->findBand(QStringLiteral("resumo"));
        // The file says =false here, while the region inside this band switches the setting on for
        // itself. The two must stay independent.
        QVERIFY(!resumo->keepWithPrevious);
        QVERIFY(!resumo->headings);
        auto *liquido = r->findAs<Region>(QStringLiteral("liquido"));
        QVERIFY(liquido->keepWithPrevious);
        QCOMPARE(liquido->headings, colunas);
        // A sub-report's band takes a region of the sub-report.
        const Band *devtotal = r->findBand(QStringLiteral("devtotal"));
        QVERIFY(devtotal->keepWithPrevious);
        // The counterpart of the bad file "headings of a sub-report's region": inside the
        // sub-report the name resolves, from outside it does not.
        QCOMPARE(devtotal->headings, r->findAs<Region>(QStringLiteral("devcols")));
    }

    // A totals band that does not fit at the foot of a page takes what it
    // closes along to the next page: the line before it, and the headers
    // right above that line; without the setting it goes on alone. A band
    // with headings shows them when it starts a page. A pipeline read
    // forward-only prints the same pages.
    void totalsKeepWithWhatTheyClose_data()
    {
        QTest::addColumn<int>("firstAgent");  // rows of agent 1
        QTest::addColumn<int>("secondAgent"); // rows of agent 2
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("rowsKeep");   // the detail keeps with its previous too
        QTest::addColumn<QStringList>("page2"); // what page 2 starts with
        // 274.3 mm of body a page: the header 8, rows 5, footer 5, summary 5.
        // 53 rows leave 1.3 mm under the last one: no room for the footer.
        QTest::newRow("footer alone") << 53 << 0 << false << false
                                      << QStringList{"000001", "Numero", "Fim", "Geral"};
        // The footer takes row 153 along. The expected lists hold only the start of page 2, top to
        // bottom, one entry per printed line.
        QTest::newRow("footer with its last row") << 53 << 0 << true << false
                                                  << QStringList{"000001", "Numero", "153", "Fim", "Geral"};
        // 52 rows and the footer leave 1.3 mm: no room for the summary.
        QTest::newRow("summary under its headings") << 52 << 0 << false << false
                                                    << QStringList{"Numero", "Geral"};
        // The summary keeps with the footer and the footer with row 152, so all three move. That
        // puts the group on page 2 again and brings back its full header, after which the summary
        // adds no headings of its own.
        QTest::newRow("summary with the footer and the row")
            << 52 << 0 << true << false << QStringList{"000001", "Numero", "152", "Fim", "Geral"};
        // The second agent's header and only row fit, its footer does not.
        QTest::newRow("header left behind") << 49 << 1 << false << false
                                            << QStringList{"000002", "Numero", "Fim", "Geral"};
        QTest::newRow("header goes with its row")
            << 49 << 1 << true << false << QStringList{"000002", "Numero", "201", "Fim", "Geral"};
        // Everything on page 1 keeps together: nothing can move.
        QTest::newRow("a chain as long as the page") << 60 << 0 << true << true
                                                     << QStringList{"000001", "Numero", "154", "155"};
    }

    void totalsKeepWithWhatTheyClose()
    {
        QFETCH(int, firstAgent);
        QFETCH(int, secondAgent);
        QFETCH(bool, keep);
        QFETCH(bool, rowsKeep);
        QFETCH(QStringList, page2);
        MemoryPipeline rows{
            {{QStringLiteral("AGENTE"), FieldKind::Number}, {QStringLiteral("N"), FieldKind::Number}}};
        for (int n = 1; n <= firstAgent; ++n)
            rows.addRow({1, 100 + n});
        for (int n = 1; n <= secondAgent; ++n)
            rows.addRow({2, 200 + n});
        const QString keeps = keep ? QStringLiteral(" keepwithprevious") : QString();
        // %1 stands in both the footer and the summary, and arg() fills the two alike; %2 is for
        // the detail band alone. The region colunas leaves the agent number out, which lets the
        // checks tell a reprinted header from headings shown by the summary.
        const QString text =
            QStringLiteral("report R pipeline=linhas orientation=portrait\n"
                           " band pageheader height=10\n  label - 0 0 50 6 text=Lista font=Arial,12\n end\n"
                           " group agente field=AGENTE reprintheader\n"
                           "  header height=8\n"
                           "   dbtext - 0 0 20 4 field=AGENTE format=000000\n"
                           "   region colunas 0 4 60 4\n    label - 30 0 20 3 text=Numero align=right\n   end\n"
                           "  end\n"
                           "  footer height=5%1\n   label - 0 0 20 4 text=Fim\n  end\n"
                           " end\n"
                           " band detail height=5%2\n  dbtext - 30 0 20 4 field=N align=right\n end\n"
                           " band summary height=5 headings=colunas%1\n  label - 0 0 20 4 text=Geral\n end\n"
                           "end\n")
                .arg(keeps, rowsKeep ? QStringLiteral(" keepwithprevious") : QString());

        // Prints the same layout over whichever pipeline it is given. It uses a resolver of its
        // own, not m_env, so that the name linhas can stand for the plain rows or the streamed
        // ones. The field names come from rows in both cases, as the wrapper offers the same
        // fields.
        auto print = [&](Pipeline *p, const QString &name) {
            LayoutResolver res;
            res.pipeline = [&](const QString &n) -> std::optional<PipelineRef> {
                if (n != QLatin1String("linhas"))
                    return std::nullopt;
                return PipelineRef{p, rows.fieldNames()};
            };
            auto r = loadLayout(QStringLiteral("r.layout"), text, res);
            r->writePdf(pdf(name));
            return pdfwords::read(pdf(name));
        };
        const auto doc = print(&rows, QStringLiteral("keep"));
        // The lines of a page under its header, top to bottom.
        auto body = [&](int page) {
            QStringList lines;
            double last = -1;
            QVector<pdfwords::Word> ws;
            for (const auto &w : doc.words)
                if (w.page == page && w.yMin > 6.35 + 8)
                    ws << w;
            std::stable_sort(ws.begin(), ws.end(), [](auto &a, auto &b) { return a.yMid() < b.yMid(); });
            // Words whose middles are within 0.8 mm count as one line and are read together
            // through lineText. The agent number and the heading stand about 4 mm apart and so
            // give two lines. A negative last means no line has been taken yet.
            for (const auto &w : ws)
                if (last < 0 || w.yMid() - last > 0.8) {
                    lines << doc.lineText(page, w.yMid());
                    last = w.yMid();
                }
            return lines;
        };
        QCOMPARE(doc.pageCount(), 2);
        QCOMPARE(body(2).mid(0, page2.size()), page2);
        // Nothing is lost or printed twice, whichever page it went to.
        QStringList all = body(1) + body(2);
        // Headings once a group, and once more at the top of page 2: a
        // summary that follows a repeated header does not repeat them.
        QCOMPARE(body(1).count(QStringLiteral("Numero")), secondAgent && !keep ? 2 : 1);
        QCOMPARE(body(2).count(QStringLiteral("Numero")), 1);
        // How often headings appear depends on the page break and was checked above. With them
        // taken out, what remains must be the rows and totals in reading order, wherever the break
        // fell.
        all.removeAll(QStringLiteral("Numero"));
        all.removeAll(QStringLiteral("000001"));
        all.removeAll(QStringLiteral("000002"));
        QStringList expected;
        for (int n = 1; n <= firstAgent; ++n)
            expected << QString::number(100 + n);
        expected << QStringLiteral("Fim");
        for (int n = 1; n <= secondAgent; ++n)
            expected << QString::number(200 + n);
        // Without rows for agent 2 there is no second group, hence no second footer.
        if (secondAgent)
            expected << QStringLiteral("Fim");
        expected << QStringLiteral("Geral");
        QCOMPARE(all, expected);

        // The same rows read forward-only, forgotten once behind.
        Streamed streamed(rows);
        const auto again = print(&streamed, QStringLiteral("keep_streamed"));
        // Checked first because the loop indexes both lists by the length of the first one.
        QCOMPARE(again.words.size(), doc.words.size());
        for (int i = 0; i < doc.words.size(); ++i) {
            QCOMPARE(again.words[i].text, doc.words[i].text);
            QCOMPARE(again.words[i].page, doc.words[i].page);
            // Vertical positions may differ by rounding alone; 0.01 mm is far less than the height
            // of any band here.
            QVERIFY(std::abs(again.words[i].yMin - doc.words[i].yMin) < 0.01);
        }
    }

    // A sub-report's title goes with the headings under it when they and
    // their first row go to the next page.
    void titleGoesWithTheHeadingsUnderIt_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("titlePage");
        // 274.3 mm of body: 52 rows of 5 leave room for the title (5) but
        // not for it, the headings (8) and a row; 49 rows leave room for all.
        QTest::newRow("headings move") << 52 << 2;
        QTest::newRow("all fits") << 49 << 1;
    }

    void titleGoesWithTheHeadingsUnderIt()
    {
        QFETCH(int, rows);
        QFETCH(int, titlePage);
        MemoryPipeline main{{{QStringLiteral("N"), FieldKind::Number}}};
        for (int n = 1; n <= rows; ++n)
            main.addRow({100 + n});
        MemoryPipeline devol{{{QStringLiteral("TIPO"), FieldKind::Text}, {QStringLiteral("N"), FieldKind::Number}}};
        // One TIPO for all three rows makes a single group, so a second heading could come only
        // from a page break inside it.
        for (int n = 1; n <= 3; ++n)
            devol.addRow({QStringLiteral("DEVOLUCAO"), 900 + n});
        m_env.pipelines[QStringLiteral("linhas")] = &main;
        m_env.pipelines[QStringLiteral("dev")] = &devol;
        const QString text = QStringLiteral(
            "report R pipeline=linhas orientation=portrait\n"
            " band pageheader height=10\n  label - 0 0 50 6 text=Lista font=Arial,12\n end\n"
            " band detail height=5\n  dbtext - 30 0 20 4 field=N align=right\n end\n"
            " band summary height=4\n"
            "  subreport s 0 0 100 4 pipeline=dev\n"
            "   band title height=5\n    label - 0 0 40 4 text=Devolucoes\n   end\n"
            "   group tipo field=TIPO reprintheader\n"
            "    header height=8\n     label - 30 4 20 3 text=Numero align=right\n    end\n"
            "   end\n"
            "   band detail height=5\n    dbtext - 30 0 20 4 field=N align=right\n   end\n"
            "  end\n"
            " end\n"
            "end\n");
        auto r = loadLayout(QStringLiteral("r.layout"), text, m_env.resolver());
        r->writePdf(pdf(QStringLiteral("title")));
        const auto doc = pdfwords::read(pdf(QStringLiteral("title")));
        const auto title = doc.find(QStringLiteral("Devolucoes"));
        QCOMPARE(title.size(), 1);
        QCOMPARE(title[0].page, titlePage);
        const auto headings = doc.find(QStringLiteral("Numero"));
        // The header is set to reprint, so a count of one also shows that the sub-report was not
        // split over two pages.
        QCOMPARE(headings.size(), 1);
        QCOMPARE(headings[0].page, titlePage);
        QVERIFY(headings[0].yMin > title[0].yMax);
        // The headings must follow the title directly. Between the two labels lie about 5 mm: 1
        // left in the title band and 4 above the label in the header. The limit of 8 leaves some
        // play for the letters.
        QVERIFY(headings[0].yMin - title[0].yMax < 8);
        // The last row of the main report stays on page 1 even when title and headings move on, as
        // the summary does not ask to keep with it.
        QCOMPARE(doc.find(QString::number(100 + rows))[0].page, 1);
        m_env.pipelines.erase(QStringLiteral("linhas"));
        m_env.pipelines.erase(QStringLiteral("dev"));
    }

    // A text that grows to fit takes the width of its text: its box grows
    // away from the aligned edge, which stays put.
    void autoSizeTakesTheWidthItNeeds_data()
    {
        QTest::addColumn<QString>("align");
        QTest::newRow("left") << "left";
        QTest::newRow("right") << "right";
    }

    void autoSizeTakesTheWidthItNeeds()
    {
        QFETCH(QString, align);
        MemoryPipeline one{{{QStringLiteral("N"), FieldKind::Number}}};
        one.addRow({1});
        m_env.pipelines[QStringLiteral("um")] = &one;
        // The box is given 5 mm, far too narrow for the text. The background makes the box itself
        // appear as a rectangle that can be measured.
        const QString text = QStringLiteral("report R pipeline=um\n band detail height=6\n"
                                            "  label nome 50 0 5 4 text=\"usuario_com_nome_longo\" autosize "
                                            "font=Arial,8 background=#EEEEEE align=%1\n"
                                            " end\nend\n")
                                 .arg(align);
        auto r = loadLayout(QStringLiteral("r.layout"), text, m_env.resolver());
        // Looks at the generated document and not at a PDF, so positions can be compared to a
        // millionth of a millimetre. Pages are counted from 0 here, but from 1 in the words read
        // back from a PDF.
        auto doc = r->generate();
        const TextItem *t = nullptr;
        const RectItem *box = nullptr;
        // The label prints once, for the single row, so keeping the last item of each kind is
        // enough. The pointers refer into the document, which has to stay alive until the checks
        // are done.
        for (const auto &it : doc->page(0).items) {
            if (auto *x = std::get_if<TextItem>(&it))
                t = x;
            if (auto *x = std::get_if<RectItem>(&it))
                box = x;
        }
        QVERIFY(t && box);
        const double w = FontRegistry::instance().textWidth(t->font, t->text);
        // Makes sure the text is much wider than the 5 mm stated; otherwise the checks below would
        // hold without any growth.
        QVERIFY(w > 20);
        QVERIFY(std::abs(box->rect.width() - w) < 1e-6);
        // Left edge of the stated box: the margin of 6.35 plus 50. Aligned left, the box begins at
        // 56.35 mm and grows to the right.
        const double x0 = 6.35 + 50;
        if (align == QLatin1String("left")) {
            QVERIFY(std::abs(box->rect.left() - x0) < 1e-6);
            QVERIFY(std::abs(t->origin.x() - x0) < 1e-6);
        } else {
            // Aligned right, the edge that stays is 50 + 5 past the margin, at 61.35 mm, and the
            // box grows to the left. The text must end on that same edge.
            QVERIFY(std::abs(box->rect.right() - (x0 + 5)) < 1e-6);
            QVERIFY(std::abs(t->origin.x() + w - (x0 + 5)) < 1e-6);
        }
        m_env.pipelines.erase(QStringLiteral("um"));
    }
};

// Supplies main() with the application object. The .moc include after it is needed because a class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(LayoutFileTest)
#include "layoutfile_test.moc"
