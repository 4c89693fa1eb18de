/*
 * Checks the tables and functions that tie the sales result's form choices to its layouts, their
 * components and their statements. StubLayouts builds bare reports from the contract's own tables,
 * the functions under test write into them, and the tests read the components back. Other tests
 * compare the tables with each other, follow variant numbers to layout and statement names, and
 * turn form state into parameters. No statement is run and nothing is printed here.
 */
#include "reports/sales_result/form_state.h"
#include "reports/sales_result/layout_contract.h"

#include "printing/engine/report.h"

#include <QTest>

#include <map>
#include <memory>

using namespace ardel::sales_result;
namespace re = reportengine;

namespace {

// The seven layouts with only the components the run writes, placed where
// the contract says they are.
class StubLayouts : public LayoutSet
{
public:
    StubLayouts()
    {
        // The reports must exist before the loops below, which dereference m_reports entries: a
        // table naming a layout outside layoutNames() would get a null pointer from operator[].
        for (const QString &n : layoutNames()) {
            auto r = std::make_unique<re::Report>();
            r->name = n;
            m_reports[n] = std::move(r);
        }
        // The caption x is a marker: a header label that applyHeaderTexts misses keeps it and
        // fails the comparison.
        for (const auto *table : {&empresaLabels, &linhaLabels, &tabelaPrecoLabels})
            for (const auto &l : *table)
                m_reports[l.layout]->pageHeader().add<re::Label>(l.component, QStringLiteral("x"));
        for (const auto &c : priceColumns) {
            re::Report *r = m_reports[c.layout].get();
            // A non-empty part names the sub-report that holds the column; an empty one puts it
            // straight into the layout's detail band. The part is read through its first
            // character, so it must not be a null pointer.
            if (*c.part) {
                auto *sub = r->detail().add<re::SubReport>(c.part);
                r = &sub->report();
            }
            r->detail().add<re::Label>(c.tabelaLabel, QStringLiteral("Tabela"));
            // Caption and field start empty, so the price column test passes only if
            // applyPriceColumn writes them in both states.
            r->detail().add<re::Label>(c.captionLabel, QString());
            r->detail().add<re::DBText>(c.field, nullptr, QString());
        }
    }
    re::Report *report(const QString &name) override
    {
        // Uses find because operator[] would insert an empty entry for an unknown name. The map
        // keeps ownership of the returned report.
        auto it = m_reports.find(name);
        return it == m_reports.end() ? nullptr : it->second.get();
    }
    // Public so that a test can erase a layout.
    std::map<QString, std::unique_ptr<re::Report>> m_reports;
};

} // namespace

class LayoutContractTest : public QObject
{
    Q_OBJECT
private slots:
    // Three different texts are passed, so a label filled with the wrong one is not counted. The
    // counts must be exactly 1 per layout: 0 means a layout without its label, 2 a layout listed
    // twice in a table.
    void headerTextsReachEveryLayout()
    {
        StubLayouts s;
        applyHeaderTexts(s, QStringLiteral("5 - 7"), QStringLiteral("10"), QStringLiteral("<Todas>"));
        for (const QString &n : layoutNames()) {
            int empresas = 0, linhas = 0, tabelas = 0;
            for (const auto &l : empresaLabels)
                if (n == l.layout && s.report(n)->findAs<re::Label>(l.component)->caption == "5 - 7")
                    ++empresas;
            for (const auto &l : linhaLabels)
                if (n == l.layout && s.report(n)->findAs<re::Label>(l.component)->caption == "10")
                    ++linhas;
            for (const auto &l : tabelaPrecoLabels)
                if (n == l.layout && s.report(n)->findAs<re::Label>(l.component)->caption == "<Todas>")
                    ++tabelas;
            QCOMPARE(empresas, 1);
            QCOMPARE(linhas, 1);
            QCOMPARE(tabelas, 1);
        }
    }

    void priceColumnSwitchesThereAndBack()
    {
        StubLayouts s;
        // The third pass shows that switching off loses nothing that switching on again needs.
        for (bool on : {true, false, true}) {
            applyPriceColumn(s, on);
            for (const auto &c : priceColumns) {
                // The lookup starts at the outer report even for a column with a part, so findAs
                // has to reach into sub-reports.
                re::Report *r = s.report(c.layout);
                QCOMPARE(r->findAs<re::Label>(c.tabelaLabel)->visible, on);
                QCOMPARE(r->findAs<re::Label>(c.captionLabel)->caption, on ? QString("Preço") : QString("Moeda"));
                QCOMPARE(r->findAs<re::DBText>(c.field)->field,
                         on ? QString("NUMERO_TABELA") : QString("CIFRA_CONVERSAO"));
            }
        }
    }

    void everySalesAndReturnsGridHasOneColumnAndTheSummaryNone()
    {
        std::map<QString, int> perLayout;
        for (const auto &c : priceColumns)
            ++perLayout[c.layout];
        // The summary has no entry in the map, and operator[] then gives 0.
        QCOMPARE(perLayout[PPR_ResultadoVendaResumo], 0);
        for (const char *n : {PPR_ResultadoVenda, PPR_ResultadoVendaSintetico, PPR_ResultadoVendaSinteticoCliente})
            QCOMPARE(perLayout[n], 2); // its grid and its returns sub-report
        for (const char *n : {ppReportDevAnalitico, ppReportDevSintetico, ppReportDevSinteticoCliente})
            QCOMPARE(perLayout[n], 1);
    }

    // Variants 0 to 2 have a sales and a returns layout and variant 3 a sales layout only, which
    // makes 3 x 2 + 1 = 7 named layouts. The other rows expect empty names, for the missing
    // returns layout and for numbers on either side of the range.
    void variantsNameTheirLayoutsAndStatements_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("returnsOnly");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("query");
        QTest::newRow("analytic") << 0 << false << QString(PPR_ResultadoVenda) << QString("Q_Relatorio");
        QTest::newRow("analytic returns") << 0 << true << QString(ppReportDevAnalitico) << QString("Q_Devolucoes");
        QTest::newRow("synthetic") << 1 << false << QString(PPR_ResultadoVendaSintetico)
                                   << QString("Q_RelatorioSintetico");
        QTest::newRow("synthetic returns") << 1 << true << QString(ppReportDevSintetico)
                                           << QString("Q_DevolucaoSintetico");
        QTest::newRow("by client") << 2 << false << QString(PPR_ResultadoVendaSinteticoCliente)
                                   << QString("Q_RelatorioSinteticoCliente");
        QTest::newRow("by client returns") << 2 << true << QString(ppReportDevSinteticoCliente)
                                           << QString("Q_DevolucaoSinteticoCliente");
        QTest::newRow("summary only") << 3 << false << QString(PPR_ResultadoVendaResumo)
                                      << QString("Q_RelatorioSomenteResumo");
        QTest::newRow("summary only has no returns layout") << 3 << true << QString() << QString();
        QTest::newRow("unknown variant") << 4 << false << QString() << QString();
        QTest::newRow("negative variant") << -1 << false << QString() << QString();
    }

    void variantsNameTheirLayoutsAndStatements()
    {
        QFETCH(int, variant);
        QFETCH(bool, returnsOnly);
        QFETCH(QString, layout);
        QFETCH(QString, query);
        QCOMPARE(variantLayout(variant, returnsOnly), layout);
        // Looks up the expected name, not the result above; for the empty rows this also shows
        // that an empty layout name gives an empty statement.
        QCOMPARE(layoutQuery(layout), query);
        QCOMPARE(layoutQuery(layout.toUpper()), query); // names compare without case
    }

    void everyLayoutHasOneStatement()
    {
        QStringList named;
        for (const auto &l : layoutStatements)
            named << QString::fromLatin1(l.layout);
        // Sorting leaves the tables free to differ in order, while a layout that is missing or
        // listed twice still makes the lists unequal.
        named.sort();
        QStringList all = layoutNames();
        all.sort();
        QCOMPARE(named, all);
        QCOMPARE(layoutQuery(QStringLiteral("Q_Relatorio")), QString()); // a statement is no layout
    }

    void aMissingComponentIsNamed()
    {
        StubLayouts s;
        // With the whole layout gone, report() returns null, and applyHeaderTexts has to turn that
        // into a logic_error that names it.
        s.m_reports.erase(QString(ppReportDevSintetico));
        try {
            applyHeaderTexts(s, {}, {}, {});
            QFAIL("no error");
        } catch (const std::logic_error &e) {
            QVERIFY(QString(e.what()).contains("ppReportDevSintetico"));
        }
    }

    // One FormState is changed step by step, so values from earlier steps stay in it and the tests
    // show which of them params() ignores.
    void paramsFollowTheCurrencyChoice()
    {
        FormState f;
        f.edtFiltrarMoeda = 1;
        QVERIFY(f.params().filtraMoeda);
        f.rgMoeda = 1;
        f.edtConverterPara = 2;
        f.edtDataCotacao = QDate(2026, 1, 15);
        auto p = f.params();
        // edtFiltrarMoeda still holds 1, but converting with rgMoeda 1 turns the filter off.
        QVERIFY(!p.filtraMoeda);
        QCOMPARE(p.codigoMoeda, 2.0);
        QCOMPARE(p.dataCotacao, std::optional<QDate>(QDate(2026, 1, 15)));
        QVERIFY(!p.valorCotacao);
        f.rgConverterPara = 1;
        f.edtValorCotacao = 5.25;
        p = f.params();
        // The date is still set in the form; rgConverterPara 1 makes the typed value replace it,
        // so just one of the two reaches the parameters.
        QVERIFY(!p.dataCotacao);
        // The optionals are compared exactly, which works because 5.25 has an exact binary form.
        QCOMPARE(p.valorCotacao, std::optional<double>(5.25));
    }
};

// A core application is enough, since these tests open no window and write no PDF.
QTEST_GUILESS_MAIN(LayoutContractTest)
#include "layout_contract_test.moc"
