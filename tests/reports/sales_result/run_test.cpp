// The report form's logic without a window, on small fixtures: the leave
// checks of its fields, its lookups' statements and the run.

#include "tests/reports/sales_result/fixture.h"

#include "printing/engine/report.h"
#include "tests/reports/sales_result/blank_layouts.h"
#include "reports/sales_result/lookups.h"
#include "reports/sales_result/panel_model.h"
#include "reports/sales_result/run.h"
#include "session/datamodule.h"
#include "session/db/query.h"
#include "session/routines.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace ardel::sales_result;
using salesfx::Db;
namespace re = reportengine;

namespace {

// The literals are read as UTF-8, so accented texts such as "Dólar" or "Atenção" compare equal to
// the QStrings that come back from the database and the dialogs. Read as Latin-1, each accented
// letter would turn into two characters.
QString s(const char *t)
{
    return QString::fromUtf8(t);
}

// Rows the masters of the fixture lack: a branch of head office 100, a
// product line with a numeric code, order items, and a second head office
// whose tax id holds a quote.
void extraMasters(Db &db)
{
    // Client 101 has its own tax id F1 but the head office id M1, which makes it a branch; client
    // 300 has the same id in both columns, which makes it a head office. The doubled quotes are
    // SQL escapes, so the stored id is M'3. Order 600 gets products 2 and 10, whose codes are what
    // the product search is expected to list for it.
    db.exec(s(R"SQL(
insert into ardel_ven.entidade values (3, 'ENTIDADE TRES'), (4, 'ENTIDADE QUATRO');
insert into ardel_fin.cliente (codigo_cliente, id_entidade, razao_social, nome_fantazia, cgc, cgc_matriz) values
  (101, 3, 'FILIAL CEM UM', 'FILIAL', 'F1', 'M1'),
  (300, 4, 'CLIENTE O''NEIL', 'ONEIL', 'M''3', 'M''3');
insert into ardel_ven.linha values (10, '10', 'LINHA DEZ');
insert into ardel_ven.produto values (10, '110', 'PRODUTO DEZ', 10, 'UN');
insert into ardel_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto) values
  (1, 500, 1), (2, 600, 2), (3, 600, 10);
)SQL"));
}

// A sale of product 1 on 10/03/2026, a return on 20/03/2026.
void sale(Db &db)
{
    // Only the sequence is set here; the rest of the note, its date and agent included, comes from
    // the fixture's defaults. The tests that filter by period or by agent 10 depend on those
    // defaults.
    db.note({.seq = 1});
    salesfx::Item i;
    i.nota = 1;
    i.produto = 1;
    i.qtd = s("2");
    i.peso = s("20");
    i.valor = s("100");
    db.item(i);
}

void ret(Db &db, const QString &situacao = QStringLiteral("N"))
{
    // The caller varies only situacao: N gives the analytic statement a placeholder day for the
    // return, R does not. Quantity 1, weight 10 and value 50 are half of what sale() writes, but
    // nothing links the two notes, so a return can also stand alone.
    db.note({.seq = 2, .data = s("2026-03-20"), .opcat = s("D"), .situacao = situacao, .motivo = 1});
    salesfx::Item d;
    d.nota = 2;
    d.produto = 1;
    d.valor = s("50");
    d.qdev = s("1");
    d.pdev = s("10");
    db.item(d);
}

// The period's notes: a sale, a return, both or none. A return on a note
// itself returned gives the analytic statement no placeholder day.
void notes(Db &db, bool vendas, bool devolucoes, const QString &situacaoDevolucao = QStringLiteral("N"))
{
    // Each call starts from no notes at all, because the cases share one database and would
    // otherwise count each other's rows. Items are deleted before their notes, so no item is left
    // pointing at a note that is gone.
    db.exec(QStringLiteral("delete from ardel_ven.item_nota_saida; delete from ardel_ven.nota_saida;"));
    if (vendas)
        sale(db);
    if (devolucoes)
        ret(db, situacaoDevolucao);
    (void)db.connection();
}

QString dateText(const QDate &d)
{
    return d.toString(s("dd/MM/yyyy"));
}

// A panel that passes every check: warehouse 1, March 2026, currency 1 kept.
FormState plainState()
{
    // Each date is set twice, as a QDate and as the text in the field, since the run tells a blank
    // text from a text that is no date. Tests change a copy of this state, and must change both
    // halves of a date together unless the mismatch is the point.
    FormState f;
    f.dbeEmpresa = s("5");
    f.dbeAlmoxarifado = 1;
    f.cxDataInicial = QDate(2026, 3, 1);
    f.cxDataFinal = QDate(2026, 3, 31);
    f.cxDataInicialText = dateText(f.cxDataInicial);
    f.cxDataFinalText = dateText(f.cxDataFinal);
    f.edtFiltrarMoeda = 1;
    f.rdgTipoRel = 0;
    return f;
}

// Boxes are kept in the order they were shown instead of waiting for a user, so a test can check
// both which boxes came and which came first. Focus requests go to a list of their own.
struct RecordingUi : FormUi
{
    QList<Dialog> dialogs;
    QStringList focused;
    void show(const Dialog &d) override { dialogs << d; }
    void focus(const QString &control) override { focused << control; }
};

// Both ways out write to one list, with the word preview or print in front of the layout name, so
// one comparison checks the way and the layout together.
struct RecordingOutput : ReportOutput
{
    QStringList calls;
    void preview(const QString &layout) override { calls << s("preview ") + layout; }
    void print(const QString &layout) override { calls << s("print ") + layout; }
};

// One run; true when it went through to the output. The no-data box is
// shown as the form shows it, from the run's outcome.
struct Runner
{
    // The run and the layouts live as long as the Runner, so a second call meets the open queries,
    // filters and captions the first one left. Several tests call it twice for just that.
    SalesResultRun run;
    BlankLayouts layouts;
    RecordingUi ui;
    RecordingOutput output;
    RunResult result;

    bool operator()(const FormState &f, bool print = false)
    {
        // Boxes and focus start afresh on each call, but output.calls keeps growing. After a
        // repeated run, look at calls.last() and not at the whole list.
        ui = RecordingUi();
        result = run.execute(f, print, ui, layouts, output);
        if (result.outcome == RunResult::Outcome::NoData)
            ui.show(noDataDialog());
        return result.outcome == RunResult::Outcome::Sent;
    }
    QString caption(const char *layout, const char *component)
    {
        // The component must exist in that layout as a Label, because the pointer found is used at
        // once.
        return layouts.report(s(layout))->findAs<re::Label>(s(component))->caption;
    }
};

Dialog warning(const char *text)
{
    // The caption is whatever standardDialog gives for this kind, so a comparison with this box
    // pins the kind and the text only. Boxes with a caption of their own are built as a plain
    // Dialog, as almox is in validationsInOrder.
    return standardDialog(Dialog::Kind::Warning, s(text));
}
Dialog information(const char *text)
{
    return standardDialog(Dialog::Kind::Information, s(text));
}
Dialog error(const char *text)
{
    return standardDialog(Dialog::Kind::Error, s(text));
}

QString describe(const QList<Dialog> &ds)
{
    // Each box becomes kind|caption|text and the boxes are joined with " / ", so one string
    // comparison covers number, order and content, and a failure prints them readably. Caption and
    // text are filled in by a single arg call, so a percent sign inside one of them is not taken
    // for a placeholder.
    QStringList out;
    for (const Dialog &d : ds)
        out << QStringLiteral("%1|%2|%3").arg(int(d.kind)).arg(d.caption, d.text);
    return out.join(s(" / "));
}

// The IN-list as the report's statements read it: on the same connection.
QStringList clausulaIn()
{
    // Each row becomes key:value, the value taken from numero or, where that is null, from
    // caracter. Sorting by numero puts 5:2 before 5:10, which a sort by text would reverse;
    // expected lists must follow this order and not the order of entry.
    ardel::db::Query q(s("Data_Base"));
    q.setSql(s("select chave, numero, caracter from ardel.clausula_in order by chave, numero, caracter"));
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).asString() + u':'
                   + (q.field(1).isNull() ? q.field(2).asString() : q.field(1).asString());
    return out;
}

QStringList column(const Search &search, int col)
{
    // The search is wrapped as a subselect, so it must be able to stand inside another statement.
    // The line break before the parenthesis keeps a trailing SQL comment in it from swallowing the
    // rest. Parameters are bound by name, and the column is read by position, so its heading does
    // not matter here.
    ardel::db::Query q(s("Data_Base"));
    q.setSql(s("SELECT * FROM (\n") + search.sql + s("\n) T"));
    for (const auto &b : search.params)
        bindValue(q, b.name, b.value);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(col).asString();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once per row. Since the database is shared, a case that writes has to clean up or replace: the
// run cases call notes() first, and listedLinesAndTablesAreLeftOut removes its IN-list rows at the
// end.
class RunTest : public QObject
{
    Q_OBJECT

    // One database for every case (one connection "Data_Base"); the run
    // cases set their notes first.
    std::unique_ptr<Db> m_db;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<Db>();
        extraMasters(*m_db);
        (void)m_db->connection();
    }
    // The database is dropped here, while the application object still exists, and not left to the
    // destructor of the test object.
    void cleanupTestCase() { m_db.reset(); }

    // ---- leaving the fields ----------------------------------------------

    void leaveChecks_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("box"); // kind|caption|text, or empty
        // keepFocus and abort are checked apart because they do not always come together: an
        // unknown warehouse 99 only keeps the focus, while a warehouse of 0 also aborts.
        QTest::addColumn<bool>("keepFocus");
        QTest::addColumn<bool>("abort");
        // Lists only the optional results the check filled in. "text=" means the field is to be
        // emptied, which is not the same as no text at all, where the field keeps what was typed.
        QTest::addColumn<QString>("kept"); // name=value;...

        const QString form = FormCaption;
        // The not-found boxes that start with this prefix have kind 2 and carry the form's
        // caption. The other boxes in the table have kind 0, with an empty caption or one of their
        // own.
        const QString info = s("2|") + form + u'|';
        QTest::newRow("agent 0") << "dbeAgente" << "0" << "<Todos>" << "" << false << false << "";
        QTest::newRow("agent") << "dbeAgente" << "10" << "AGENTE DEZ" << "" << false << false << "";
        QTest::newRow("agent unknown") << "dbeAgente" << "99" << "" << info + s("O agente informado não foi encontrado!")
                                       << true << false << "";
        QTest::newRow("client") << "dbeCliente" << "100" << "CEM" << "" << false << false << "";
        QTest::newRow("client unknown") << "dbeCliente" << "999" << ""
                                        << info + s("O cliente informado não foi encontrado!") << true << false << "";
        QTest::newRow("order shows its number") << "dbePedido" << "500" << "500" << "" << false << false << "";
        QTest::newRow("order unknown") << "dbePedido" << "999" << ""
                                       << info + s("O pedido informado não foi encontrado!") << true << false << "";
        QTest::newRow("product by code text") << "dbeProduto" << "101" << "PRODUTO QUILO" << "" << false << false << "";
        QTest::newRow("product unknown") << "dbeProduto" << "999" << ""
                                         << info + s("O produto informado não foi encontrado!") << true << false << "";
        QTest::newRow("warehouse") << "dbeAlmoxarifado" << "1" << "ALMOX CENTRAL" << "" << false << false << "";
        QTest::newRow("warehouse unknown only refocuses")
            << "dbeAlmoxarifado" << "99" << "" << info + s("O almoxarifrado de custo informado não foi encontrado!")
            << true << false << "";
        QTest::newRow("warehouse 0 aborts") << "dbeAlmoxarifado" << "0" << ""
                                            << s("0|Atenção|Informe o Almoxarifado de Custo!") << true << true << "";
        QTest::newRow("region 0") << "edtRegiaoVendas" << "0" << "<Todas>" << "" << false << false << "";
        QTest::newRow("region") << "edtRegiaoVendas" << "1" << "NORTE" << "" << false << false << "";
        QTest::newRow("region unknown aborts") << "edtRegiaoVendas" << "9" << "<Todas>"
                                               << s("0||Região de Venda não Encontrada!") << true << true << "text=0";
        QTest::newRow("category") << "edtCategoriaPedido" << "2" << "COMPLEMENTO" << "" << false << false << "";
        QTest::newRow("category unknown aborts") << "edtCategoriaPedido" << "9" << "<Todas>"
                                                 << s("0||Categoria Pedido não Encontrada!") << true << true
                                                 << "text=0";
        // The user enters code 12, but the check hands back sequence 2 beside the label. An
        // unknown code returns 0 for both, so the two cannot drift apart.
        QTest::newRow("client type gives its sequence")
            << "edtTipoCliente" << "12" << "ATACADO" << "" << false << false << "seq=2";
        QTest::newRow("client type 0") << "edtTipoCliente" << "0" << "<Todos>" << "" << false << false << "seq=0";
        QTest::newRow("client type unknown aborts") << "edtTipoCliente" << "99" << "<Todos>"
                                                    << s("0||Tipo de Cliente não Encontrado!") << true << true
                                                    << "text=0;seq=0";
        QTest::newRow("head office 0") << "edtMatriz" << "0" << "<Todos>" << "" << false << false << "cnpj=";
        QTest::newRow("head office") << "edtMatriz" << "100" << "ENTIDADE UM" << "" << false << false << "cnpj=M1";
        // Client 101 exists, yet its own tax id F1 differs from its head office id M1, so it is
        // refused. The field is emptied here, while an unknown region, category or client type is
        // set back to 0.
        QTest::newRow("a branch is no head office")
            << "edtMatriz" << "101" << "" << s("0||Este \"CNPJ\" não pertence a uma matriz!") << true << true
            << "text=;cnpj=";
        QTest::newRow("currency 0") << "edtFiltrarMoeda" << "0" << "" << "" << false << false << "";
        QTest::newRow("currency") << "edtFiltrarMoeda" << "2" << "Dólar" << "" << false << false << "";
        QTest::newRow("currency unknown only refocuses")
            << "edtFiltrarMoeda" << "9" << "" << s("0||ATENÇÃO! Moeda não localizada. Por favor verifique.") << true
            << false << "";
        // The same input 2 in edtFiltrarMoeda gives the label alone; only the target currency also
        // brings a quotation. It is 5 for currency 2 in the fixture, and 1 for the national
        // currency.
        QTest::newRow("target currency and today's quotation")
            << "edtConverterPara" << "2" << "Dólar" << "" << false << false << "valor=5";
        QTest::newRow("national currency quotes 1")
            << "edtConverterPara" << "1" << "Real" << "" << false << false << "valor=1";
        QTest::newRow("companies listed") << "dbeEmpresa" << "5\n7" << "" << "" << false << false << "";
        // An emptied company list stays empty and only gets the label. Lines and price tables
        // differ: they have a 0 written back into the field.
        QTest::newRow("companies none") << "dbeEmpresa" << "" << "<Todos>" << "" << false << false << "";
        // Text made of blanks and line breaks counts as empty. Both the field and the joined list
        // then become 0, the value that stands for every line.
        QTest::newRow("lines emptied get 0") << "dbeMemoLinhaProdutos" << " \n" << "<Todas>" << "" << false << false
                                             << "text=0;linhas=0";
        // Each line is trimmed, blank ones are dropped and the rest are joined with a comma and a
        // space: "12\n 15 \n\n" gives "12, 15". No text comes back, so the memo keeps its lines as
        // typed.
        QTest::newRow("lines joined") << "dbeMemoLinhaProdutos" << "12\n 15 \n\n" << "" << "" << false << false
                                      << "linhas=12, 15";
        QTest::newRow("lines 0") << "dbeMemoLinhaProdutos" << "0" << "<Todas>" << "" << false << false << "linhas=0";
        QTest::newRow("price tables emptied get 0") << "dbeTabelaPreco" << "" << "<Todas>" << "" << false << false
                                                    << "text=0";
        QTest::newRow("price tables listed") << "dbeTabelaPreco" << "T1" << "" << "" << false << false << "";
    }

    void leaveChecks()
    {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(QString, label);
        QFETCH(QString, box);
        QFETCH(bool, keepFocus);
        QFETCH(bool, abort);
        QFETCH(QString, kept);
        const bool memo = control.startsWith(s("dbeEmpresa")) || control.startsWith(s("dbeMemo"))
                       || control == s("dbeTabelaPreco");
        const Leave r = memo ? leaveMemo(control, input) : leaveNumeric(control, input.toDouble());
        QCOMPARE(r.label, label);
        QCOMPARE(r.box ? describe({*r.box}) : QString(), box);
        QCOMPARE(r.keepFocus, keepFocus);
        QCOMPARE(r.abort, abort);
        // The parts are added in the fixed order text, seq, cnpj, linhas, valor, and the expected
        // strings must list them in that order. A result the check left unset adds nothing.
        QStringList got;
        if (r.text)
            got << s("text=") + *r.text;
        if (r.vSequencialTipoCliente)
            got << s("seq=") + QString::number(*r.vSequencialTipoCliente);
        if (r.cnpjMatriz)
            got << s("cnpj=") + *r.cnpjMatriz;
        if (r.vLinhaProdutos)
            got << s("linhas=") + *r.vLinhaProdutos;
        if (r.edtValorCotacao)
            got << s("valor=") + QString::number(*r.edtValorCotacao);
        QCOMPARE(got.join(u';'), kept);
    }

    void headOfficeWarningNamesTheConfiguredTaxId()
    {
        // The name of the tax id is an optional last argument. The table above leaves it out and
        // gets "CNPJ" in the message; here it is given, and the message must take it over.
        const Leave r = leaveNumeric(s("edtMatriz"), 101, s("RUC"));
        QCOMPARE(r.box->text, s("Este \"RUC\" não pertence a uma matriz!"));
    }

    // ---- the panel model ----------------------------------------------------

    // A field left through the panel model: what its check writes into the
    // panel's state, the same for the form and the batch.
    void leaveFieldWritesIntoState_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("box");
        QTest::addColumn<QString>("changed"); // name=value;... of what the leave changed

        QTest::newRow("agent: its label is the form's alone") << "dbeAgente" << "10" << false << "";
        // The box appears, yet nothing in the state changes: code 99 stays in the field. An
        // unknown region or client type behaves differently and goes back to 0.
        QTest::newRow("unknown agent keeps its code") << "dbeAgente" << "99" << true << "";
        QTest::newRow("head office") << "edtMatriz" << "100" << false << "txtMatriz=ENTIDADE UM;cnpjMatriz=M1";
        // The state holds the head office both as a number and as text. Refusing a branch sets the
        // number to 0 and the text to empty, and clears the name and the tax id, so no part of a
        // former choice stays behind.
        QTest::newRow("a branch empties the head office")
            << "edtMatriz" << "101" << true << "edtMatriz=0;edtMatrizText=;txtMatriz=;cnpjMatriz=";
        QTest::newRow("client type by its sequence") << "edtTipoCliente" << "12" << false
                                                     << "vSequencialTipoCliente=2";
        QTest::newRow("unknown client type back to 0") << "edtTipoCliente" << "99" << true
                                                       << "edtTipoCliente=0;vSequencialTipoCliente=0";
        QTest::newRow("unknown region back to 0") << "edtRegiaoVendas" << "9" << true << "edtRegiaoVendas=0";
        QTest::newRow("emptied lines get 0") << "dbeMemoLinhaProdutos" << " \n" << false
                                             << "dbeMemoLinhaProdutos=0;vLinhaProdutos=0";
        QTest::newRow("lines joined") << "dbeMemoLinhaProdutos" << "12\n 15 \n\n" << false
                                      << "vLinhaProdutos=12, 15";
        QTest::newRow("emptied price tables get 0") << "dbeTabelaPreco" << "" << false << "dbeTabelaPreco=0";
        QTest::newRow("currency") << "edtFiltrarMoeda" << "2" << false << "txtFiltrarMoeda=Dólar";
        QTest::newRow("target currency and today's quotation")
            << "edtConverterPara" << "2" << false << "txtConverterPara=Dólar;edtValorCotacao=5";
    }

    void leaveFieldWritesIntoState()
    {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(bool, box);
        QFETCH(QString, changed);
        // Snapshots the fields a leave can write, in a fixed order, so that before and after can
        // be compared by index. The expected strings follow this order, and a change to a field
        // that is not in the list would go unnoticed.
        auto values = [](const FormState &f) {
            return QList<std::pair<const char *, QString>>{
                {"dbeAgente", codeText(f.dbeAgente)},
                {"edtMatriz", codeText(f.edtMatriz)},
                {"edtMatrizText", f.edtMatrizText},
                {"txtMatriz", f.txtMatriz},
                {"cnpjMatriz", f.cnpjMatriz},
                {"edtRegiaoVendas", codeText(f.edtRegiaoVendas)},
                {"edtTipoCliente", codeText(f.edtTipoCliente)},
                {"vSequencialTipoCliente", codeText(f.vSequencialTipoCliente)},
                {"dbeMemoLinhaProdutos", f.dbeMemoLinhaProdutos},
                {"vLinhaProdutos", f.vLinhaProdutos},
                {"dbeTabelaPreco", f.dbeTabelaPreco},
                {"txtFiltrarMoeda", f.txtFiltrarMoeda},
                {"txtConverterPara", f.txtConverterPara},
                {"edtValorCotacao", codeText(f.edtValorCotacao)},
            };
        };
        FormState f;
        // Whatever a leave may change starts apart from what it writes.
        f.txtMatriz = s("?");
        f.cnpjMatriz = s("?");
        // Starting from 7, a reset to 0 shows up as vSequencialTipoCliente=0 among the changes.
        // Starting from 0, the same reset would look as if nothing had been written.
        f.vSequencialTipoCliente = 7;
        f.vLinhaProdutos = s("?");
        f.txtFiltrarMoeda = s("?");
        f.txtConverterPara = s("?");
        // leaveField is given only the name of the control and reads the value from the state, so
        // the input has to be stored in the matching field first. The final else takes
        // edtConverterPara, the one control left over in the table.
        if (control.startsWith(s("dbeMemo")))
            f.dbeMemoLinhaProdutos = input;
        else if (control == s("dbeTabelaPreco"))
            f.dbeTabelaPreco = input;
        else if (control == s("dbeAgente"))
            f.dbeAgente = input.toDouble();
        else if (control == s("edtMatriz")) {
            f.edtMatriz = input.toDouble();
            f.edtMatrizText = input;
        } else if (control == s("edtTipoCliente"))
            f.edtTipoCliente = input.toDouble();
        else if (control == s("edtRegiaoVendas"))
            f.edtRegiaoVendas = input.toDouble();
        else if (control == s("edtFiltrarMoeda"))
            f.edtFiltrarMoeda = input.toDouble();
        else
            f.edtConverterPara = input.toDouble();
        const auto before = values(f);
        const Leave r = leaveField(f, control, s("CNPJ"));
        QCOMPARE(bool(r.box), box);
        QStringList got;
        const auto after = values(f);
        for (qsizetype i = 0; i < after.size(); ++i)
            if (after[i].second != before[i].second)
                got << QString::fromLatin1(after[i].first) + u'=' + after[i].second;
        QCOMPARE(got.join(u';'), changed);
        // A control without a leave check, such as the report type, throws instead of passing
        // silently, so a misspelt name is noticed.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, leaveField(f, s("rdgTipoRel"), s("CNPJ")));
    }

    // Every field left in tab order, as a user tabbing through the panel:
    // the first box ends it; the currency field of the chosen mode comes last.
    void leaveAllStopsAtTheFirstBox()
    {
        // shownPanel gives the state of a freshly opened form: lines and price tables at 0, the
        // currency filter on the national currency, and first and last date on the same day.
        FormState f = shownPanel();
        QCOMPARE(f.dbeMemoLinhaProdutos, s("0"));
        QCOMPARE(f.dbeTabelaPreco, s("0"));
        QCOMPARE(f.rgMoeda, 0);
        QCOMPARE(f.edtFiltrarMoeda, moedaNacional());
        QVERIFY(f.cxDataInicial.isValid());
        QCOMPARE(f.cxDataFinal, f.cxDataInicial);
        QCOMPARE(f.cxDataInicialText, f.cxDataInicial.toString(DateFormat));
        // The list of fields depends on the currency mode. With rgMoeda 0 it ends with
        // edtFiltrarMoeda and leaves edtConverterPara out; with rgMoeda 1, further down, it ends
        // with edtConverterPara.
        QCOMPARE(checkedFields(f).first(), s("dbeEmpresa"));
        QCOMPARE(checkedFields(f).last(), s("edtFiltrarMoeda"));
        QVERIFY(!checkedFields(f).contains(s("edtConverterPara")));

        // The warehouse must be filled in before leaveAll can get through, since 0 is refused
        // there. The head office and the client type are set to show that a pass also fills in
        // their derived values, M1 and sequence 2.
        f.dbeAlmoxarifado = 1;
        f.edtMatriz = 100;
        f.edtTipoCliente = 12;
        QVERIFY(!leaveAll(f, s("CNPJ")));
        QCOMPARE(f.cnpjMatriz, s("M1"));
        QCOMPARE(f.vSequencialTipoCliente, 2.0);

        // An unknown agent comes before a warehouse of 0 and a wrong region.
        f.dbeAgente = 99;
        f.dbeAlmoxarifado = 0;
        f.edtRegiaoVendas = 9;
        QCOMPARE(leaveAll(f, s("CNPJ"))->text, s("O agente informado não foi encontrado!"));
        // The region still holds 9, which proves that the leaves stopped at the agent: had the
        // region been left, its check would have set it back to 0.
        QCOMPARE(f.edtRegiaoVendas, 9.0);
        f.dbeAgente = 10;
        QCOMPARE(leaveAll(f, s("CNPJ"))->text, s("Informe o Almoxarifado de Custo!"));

        // Converting: the target currency is left, and fills in its quotation.
        f.dbeAlmoxarifado = 1;
        f.edtRegiaoVendas = 0;
        // Switching the mode swaps the last field. Leaving edtConverterPara with currency 2 writes
        // 5 into edtValorCotacao, so a converting panel gets its rate without anyone typing it.
        f.rgMoeda = 1;
        f.edtConverterPara = 2;
        QCOMPARE(checkedFields(f).last(), s("edtConverterPara"));
        QVERIFY(!leaveAll(f, s("CNPJ")));
        QCOMPARE(f.edtValorCotacao, 5.0);
    }

    // ---- lookups' statements ---------------------------------------------

    void companySearchListsPermittedCompanies()
    {
        QCOMPARE(column(empresaSearch(), 0), QStringList({"5", "7"}));
        // The text puts the code, padded to two digits after a blank, in front of the name:
        // company 5 becomes " 05 - EMPRESA CINCO".
        QCOMPARE(column(empresaSearch(), 1), QStringList({" 05 - EMPRESA CINCO", " 07 - EMPRESA SETE"}));
    }

    void headOfficeSearchAndItsBranches()
    {
        // The caption becomes a column heading inside the statement. The quotes in it show that
        // they are escaped there, since the field name read back below must be the same text.
        const Search m = matrizSearch(s("Reg \"X\""));
        // Branch 101 is absent, because only head offices are listed. Client 300 comes first
        // because in its tax id M'3 the apostrophe sorts before the digit of M1.
        QCOMPARE(column(m, 0), QStringList({"300", "100", "200"})); // by tax id
        ardel::db::Query q(s("Data_Base"));
        q.setSql(m.sql);
        q.open();
        QCOMPARE(q.fieldNames().value(2), s("Reg \"X\""));

        // With head office 0 there is no restriction, and branch 101 appears beside the three head
        // offices. Client 300 as head office gives an empty list, since no other client carries
        // its tax id.
        QCOMPARE(column(clienteSearch(s("CNPJ"), 0, QString()), 0), QStringList({"101", "300", "100", "200"}));
        // Only the branches of the chosen head office, never the head office.
        QCOMPARE(column(clienteSearch(s("CNPJ"), 100, s("M1")), 0), QStringList({"101"}));
        // A tax id with a quote travels bound.
        QCOMPARE(column(clienteSearch(s("CNPJ"), 300, s("M'3")), 0), QStringList());
    }

    void orderSearchByAgentAndClient()
    {
        // A 0 means no filter, and two codes must both match. Order 500 belongs to agent 10 and
        // order 600 to client 200, so asking for both leaves nothing.
        QCOMPARE(column(pedidoSearch(0, 0), 0), QStringList({"500", "600"}));
        QCOMPARE(column(pedidoSearch(10, 0), 0), QStringList({"500"}));
        QCOMPARE(column(pedidoSearch(0, 200), 0), QStringList({"600"}));
        QCOMPARE(column(pedidoSearch(10, 200), 0), QStringList());
    }

    void productSearchByOrderAndLines()
    {
        QCOMPARE(column(produtoSearch(0, QString()), 0), QStringList({"101", "102", "110"}));
        QCOMPARE(column(produtoSearch(0, s("0")), 0), QStringList({"101", "102", "110"}));
        QCOMPARE(column(produtoSearch(600, QString()), 0), QStringList({"102", "110"}));
        QCOMPARE(column(produtoSearch(0, s("L2, 10")), 0), QStringList({"102", "110"}));
        QCOMPARE(column(produtoSearch(600, s("10")), 0), QStringList({"110"}));
        // The quotes in this list must stay part of a line code that matches nothing. Were they
        // read as SQL, the condition would be true for every product and all three would come
        // back.
        QCOMPARE(column(produtoSearch(0, s("x') or ('1'='1")), 0), QStringList());
    }

    void listedLinesAndTablesAreLeftOut()
    {
        // A list of 0 leaves nothing out, so all four lines are still offered and the text handed
        // back is empty.
        QCOMPARE(excludeListed(5, s("0")), QString());
        QCOMPARE(column(linhaSearch(), 0), QStringList({"L1", "L2", "L3", "10"}));
        // The text comes back exactly as given, while the rows stored under key 5 are trimmed: "
        // 10 " is kept as 5:10. linhaSearch takes no argument and reads those rows, so
        // excludeListed has to run before it.
        QCOMPARE(excludeListed(5, s("L1\n 10 \n")), s("L1\n 10 \n"));
        QCOMPARE(column(linhaSearch(), 0), QStringList({"L2", "L3"}));
        QCOMPARE(clausulaIn(), QStringList({"5:10", "5:L1"}));

        QCOMPARE(column(tabelaPrecoSearch(), 1), QStringList({"T2", "T1"}));
        excludeListed(3, s("T2"));
        QCOMPARE(column(tabelaPrecoSearch(), 1), QStringList({"T1"}));
        // Both keys are cleared at the end, because inListsAfterARun compares the whole table and
        // a left-over row would also hide lines or price tables from later searches.
        ardel::ApagaClausulaIn(3);
        ardel::ApagaClausulaIn(5);
    }

    void otherSearches()
    {
        // The order of the rows is pinned along with their content: categories come by name, while
        // the currencies come as R$, US$, EUR, which is not alphabetical.
        QCOMPARE(column(agenteSearch(), 1), QStringList({"AGENTE DEZ", "AGENTE VINTE"}));
        QCOMPARE(column(regiaoVendasSearch(), 1), QStringList({"NORTE", "SUL"}));
        QCOMPARE(column(categoriaPedidoSearch(), 1), QStringList({"COMPLEMENTO", "ESPECIAL", "NORMAL"}));
        QCOMPARE(column(tipoClienteSearch(), 0), QStringList({"12", "11"}));
        QCOMPARE(column(moedaSearch(), 1), QStringList({"R$", "US$", "EUR"}));
        ardel::db::Query q(s("Data_Base"));
        q.setSql(almoxarifadoSql());
        q.open();
        QCOMPARE(q.fieldNames(), QStringList({"Código", "Descrição", "ativo"}));
    }

    // ---- the run -----------------------------------------------------------

    // The checks in their order: each change fixes the first fault and the
    // run stops at the next.
    void validationsInOrder()
    {
        // With no notes at all, a state that passes every check must end in the no-data box. That
        // is how the last step shows that no check is left.
        notes(*m_db, false, false);
        Runner run;
        // All the faults are put in at once. As each step expects the box of one of them only, the
        // table proves the order of the checks and not just their presence.
        FormState f = plainState();
        f.dbeAlmoxarifado = 0;
        f.cxDataInicialText = s("  /  /    ");
        f.cxDataInicial = QDate();
        // This date is valid by itself, but lies before the 1 March that a later step enters as
        // the first date. So the check of the order of dates fires without a further change.
        f.cxDataFinal = QDate(2026, 2, 28);
        f.cxDataFinalText = dateText(f.cxDataFinal);
        f.edtFiltrarMoeda = 0;
        f.dbeEmpresa = s("5\n9\n");
        // An unknown line does not stop the run. It gives a warning and the run goes on to the
        // price tables, which is why the last two steps expect this warning in front of their own
        // box.
        f.dbeMemoLinhaProdutos = s("10\nabc");
        f.dbeTabelaPreco = s("T3");
        f.rdgTipoRel = 3;

        // The steps change one shared state and build on each other, so they cannot be reordered
        // or run singly. The outcome is Refused unless a step says otherwise, as only the last one
        // does.
        struct Step
        {
            const char *change;
            std::function<void()> apply;
            QList<Dialog> dialogs;
            QString focus;
            RunResult::Outcome outcome = RunResult::Outcome::Refused;
        };
        // An unknown warehouse 99 gets the same box as a warehouse of 0. Its caption is "Atenção"
        // and not the one standardDialog would give.
        const Dialog almox{Dialog::Kind::Warning, s("Atenção"), s("Almoxarifado de Custo Inválido!")};
        const Dialog moeda = information("ATENÇÃO! Moeda não informado corretamente!");
        const Step steps[] = {
            {"warehouse 0", [] {}, {almox}, {}},
            {"warehouse unknown", [&] { f.dbeAlmoxarifado = 99; }, {almox}, {}},
            {"a date left empty", [&] { f.dbeAlmoxarifado = 1; },
             {information("É necessário informar um período válido!")}, {}},
            {"last date before the first",
             [&] {
                 f.cxDataInicial = QDate(2026, 3, 1);
                 f.cxDataInicialText = dateText(f.cxDataInicial);
             },
             {information("Data Inicial não pode ser maior que Data Final!")}, {}},
            {"a date not valid",
             [&] {
                 // April has 30 days, so the text is filled in but the date is invalid. That is a
                 // different fault from the blank mask above, and it has a different box.
                 f.cxDataFinalText = s("31/04/2026");
                 f.cxDataFinal = QDate();
             },
             {information("Período não informado corretamente!")}, {}},
            {"currency 0",
             [&] {
                 f.cxDataFinal = QDate(2026, 3, 31);
                 f.cxDataFinalText = dateText(f.cxDataFinal);
             },
             {moeda}, {}},
            {"converting without a quotation date",
             [&] {
                 // From here on the target currency counts, and edtFiltrarMoeda may stay 0. With
                 // rgConverterPara 0 the quotation date is required, with 1 the value, which must
                 // be above 0; all these faults share the currency box.
                 f.rgMoeda = 1;
                 f.edtConverterPara = 2;
                 f.rgConverterPara = 0;
                 f.edtDataCotacaoText = s("  /  /    ");
             },
             {moeda}, {}},
            {"converting at a value of 0", [&] { f.rgConverterPara = 1; }, {moeda}, {}},
            {"converting at a negative value", [&] { f.edtValorCotacao = -1; }, {moeda}, {}},
            {"a company not permitted", [&] { f.edtValorCotacao = 5.5; },
             {error("Empresa (9) não cadastrada!")}, s("dbeEmpresa")},
            {"a cancelled price table", [&] { f.dbeEmpresa = s("5\n7"); },
             {warning("Campo Inválido: abc"), error("Tabela de Preço ( T3 ) não cadastrada!")}, s("dbeTabelaPreco")},
            {"nothing to print", [&] { f.dbeTabelaPreco = s("T1"); },
             {warning("Campo Inválido: abc"), information("Não há dados para a Impressão do Relatório!")}, {},
             RunResult::Outcome::NoData},
        };
        for (const Step &step : steps) {
            step.apply();
            QVERIFY2(!run(f), step.change);
            QVERIFY2(describe(run.ui.dialogs) == describe(step.dialogs),
                     qPrintable(s(step.change) + s(": ") + describe(run.ui.dialogs)));
            QCOMPARE(run.ui.focused.join(u','), step.focus);
            // A stopped run must leave nothing behind that looks like a result: no call to the
            // output and no chosen layout, even when the step before it got further.
            QVERIFY(run.output.calls.isEmpty());
            QVERIFY(run.run.chosenLayout().isEmpty());
            QCOMPARE(run.result.outcome, step.outcome);
        }

        // A company 0 is named too.
        f.dbeEmpresa = s("0");
        QVERIFY(!run(f));
        QCOMPARE(describe(run.ui.dialogs), describe({error("Empresa (0) não cadastrada!")}));
        // Stopped inside the companies: their list is on, its header not yet written.
        QCOMPARE(run.result.outcome, RunResult::Outcome::Refused);
        QCOMPARE(run.result.lists.Empresa, 1);
        QCOMPARE(run.result.lists.EmpresasCabecalho, QString());
    }

    void inListsAfterARun()
    {
        notes(*m_db, true, false);
        Runner run;
        FormState f = plainState();
        // The blank line between the companies is skipped. The lists take effect as rows under one
        // key each: 2 for companies, 4 for price tables and 5 for lines.
        f.dbeEmpresa = s("7\n\n5");
        f.dbeMemoLinhaProdutos = s("10\nL2");
        f.dbeTabelaPreco = s("T1\nT2");
        run(f); // the lines filter the sale out: the lists are filled before
        // The run stores sequences and not the codes typed: L2 becomes 5:2 and T1 becomes 4:1. The
        // lookups use key 5 differently and store the codes themselves, such as 5:L1.
        QCOMPARE(clausulaIn(), QStringList({"2:5", "2:7", "4:1", "4:2", "5:2", "5:10"}));
        QCOMPARE(run.result.lists.Empresa, 1);
        QCOMPARE(run.result.lists.vFiltraLinhaProduto, 1);
        QCOMPARE(run.result.lists.TabelaPreco, 1);
        QCOMPARE(run.run.state().lists.Empresa, 1);

        // Empty lists switch the filters off and replace the rows.
        f.dbeEmpresa.clear();
        f.dbeMemoLinhaProdutos = s("0");
        f.dbeTabelaPreco = s(" ");
        QVERIFY(run(f));
        QCOMPARE(clausulaIn(), QStringList());
        QCOMPARE(run.result.lists.Empresa, 0);
        QCOMPARE(run.result.lists.vFiltraLinhaProduto, 0);
        QCOMPARE(run.result.lists.TabelaPreco, 0);
    }

    void headerTexts_data()
    {
        QTest::addColumn<QString>("empresas");
        QTest::addColumn<QString>("linhas");
        QTest::addColumn<QString>("tabelas");
        QTest::addColumn<QString>("empresasHeader");
        QTest::addColumn<QString>("linhasHeader");
        QTest::addColumn<QString>("tabelasHeader");
        QTest::addColumn<QStringList>("warnings");
        // A single company is shown with its name, "( 05) EMPRESA CINCO", but several only with
        // their codes, "5 - 7". Lines are joined with a comma, price tables with a dash.
        QTest::newRow("one of each") << "5" << "10" << "T1" << "( 05) EMPRESA CINCO" << "10" << "T1" << QStringList();
        QTest::newRow("several") << "5\n7" << "L1\n L2 " << "T1\nT2" << "5 - 7" << "L1, L2" << "T1 - T2"
                                 << QStringList();
        QTest::newRow("an unknown line is left out") << "5" << "10\nabc" << "0" << "( 05) EMPRESA CINCO" << "10"
                                                     << "<Todas>" << QStringList({"Campo Inválido: abc"});
        QTest::newRow("none") << "" << "0" << "" << "<Todas>" << "<Todos>" << "<Todas>" << QStringList();
    }

    void headerTexts()
    {
        QFETCH(QString, empresas);
        QFETCH(QString, linhas);
        QFETCH(QString, tabelas);
        QFETCH(QString, empresasHeader);
        QFETCH(QString, linhasHeader);
        QFETCH(QString, tabelasHeader);
        QFETCH(QStringList, warnings);
        notes(*m_db, true, false);
        Runner run;
        FormState f = plainState();
        f.dbeEmpresa = empresas;
        f.dbeMemoLinhaProdutos = linhas;
        f.dbeTabelaPreco = tabelas;
        f.CkBExibiTabelaPreco = true;
        // The outcome is left unchecked on purpose of the comparison below, since the filters may
        // exclude the one sale; the headers have to be written either way.
        run(f);
        // Only warnings are collected, so that a no-data box, which is of the information kind,
        // does not disturb the comparison.
        QStringList shown;
        for (const Dialog &d : run.ui.dialogs)
            if (d.kind == Dialog::Kind::Warning)
                shown << d.text;
        QCOMPARE(shown, warnings);
        QCOMPARE(run.result.lists.EmpresasCabecalho, empresasHeader);
        QCOMPARE(run.result.lists.LinhaProdutoCabecalho, linhasHeader);
        QCOMPARE(run.result.lists.TabelaPrecoCabecalho, tabelasHeader);
        // Written into all seven layouts, whichever runs.
        for (const auto &l : empresaLabels)
            QCOMPARE(run.caption(l.layout, l.component), empresasHeader);
        for (const auto &l : linhaLabels)
            QCOMPARE(run.caption(l.layout, l.component), linhasHeader);
        for (const auto &l : tabelaPrecoLabels)
            QCOMPARE(run.caption(l.layout, l.component), tabelasHeader);
        for (const auto &c : priceColumns)
            QCOMPARE(run.caption(c.layout, c.captionLabel), s("Preço"));
        // The second run uses the same layouts, so it has to write "Moeda" over the "Preço" of the
        // first. A run that set the caption only when the option is on would fail here.
        f.CkBExibiTabelaPreco = false;
        run(f);
        for (const auto &c : priceColumns)
            QCOMPARE(run.caption(c.layout, c.captionLabel), s("Moeda"));
    }

    // Sales, returns only, neither: the variant's layout, its returns-only
    // stand-in or the no-data box; a second run chooses the same. The
    // analytic statement gives a day with only returns a placeholder row,
    // which is no sale; the summary lists a line with only returns, so it
    // keeps its own layout then; a return on a returned note has no
    // placeholder day.
    void variantMatrix_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("vendas");
        QTest::addColumn<bool>("devolucoes");
        QTest::addColumn<QString>("situacao"); // of the return's note
        QTest::addColumn<QString>("layout"); // empty: the no-data box
        // The position in these arrays is the value of rdgTipoRel, so names, withSales and
        // returnsOnly must keep the same order.
        const char *const names[] = {"analytic", "synthetic", "by client", "summary"};
        const QString withSales[] = {PPR_ResultadoVenda, PPR_ResultadoVendaSintetico,
                                     PPR_ResultadoVendaSinteticoCliente, PPR_ResultadoVendaResumo};
        const QString returnsOnly[] = {ppReportDevAnalitico, ppReportDevSintetico, ppReportDevSinteticoCliente,
                                       PPR_ResultadoVendaResumo};
        for (int v = 0; v < 4; ++v) {
            QTest::addRow("%s, sales and returns", names[v]) << v << true << true << "N" << withSales[v];
            QTest::addRow("%s, sales", names[v]) << v << true << false << "N" << withSales[v];
            QTest::addRow("%s, returns only", names[v]) << v << false << true << "N" << returnsOnly[v];
            // An empty layout is the sign for the no-data box; variantMatrix derives the expected
            // return value, outcome and output from it.
            QTest::addRow("%s, neither", names[v]) << v << false << false << "N" << QString();
        }
        QTest::newRow("analytic, returns without a placeholder day")
            << 0 << false << true << "R" << QString(ppReportDevAnalitico);
        QTest::newRow("synthetic, returns of a returned note")
            << 1 << false << true << "R" << QString(ppReportDevSintetico);
    }

    void variantMatrix()
    {
        QFETCH(int, variant);
        QFETCH(bool, vendas);
        QFETCH(bool, devolucoes);
        QFETCH(QString, situacao);
        QFETCH(QString, layout);
        notes(*m_db, vendas, devolucoes, situacao);
        Runner run;
        FormState f = plainState();
        f.rdgTipoRel = variant;
        // The first pass previews and the second prints, on the same Runner. The second therefore
        // starts with the queries and the layout choice of the first and must still reach the same
        // result.
        for (int i = 0; i < 2; ++i) {
            const bool ran = run(f, i == 1);
            QCOMPARE(ran, !layout.isEmpty());
            QCOMPARE(run.result.outcome, layout.isEmpty() ? RunResult::Outcome::NoData : RunResult::Outcome::Sent);
            QCOMPARE(run.result.layout, layout);
            QCOMPARE(run.run.chosenLayout(), layout);
            // The placeholder rows are there and still do not count as sales.
            if (variant == 0 && !vendas && devolucoes && situacao == QLatin1String("N"))
                QVERIFY(!run.run.query(s("Q_Relatorio")).isEmpty());
            if (layout.isEmpty()) {
                QCOMPARE(describe(run.ui.dialogs),
                         describe({information("Não há dados para a Impressão do Relatório!")}));
                QVERIFY(run.output.calls.isEmpty());
            } else {
                QVERIFY(run.ui.dialogs.isEmpty());
                // Only the last call is compared, because the output keeps the preview of the
                // first pass when the second one prints.
                QCOMPARE(run.output.calls.last(), (i == 1 ? s("print ") : s("preview ")) + layout);
            }
        }
    }

    // The returns queries the run does not open are left to the layouts.
    void queriesOpenedPerVariant()
    {
        notes(*m_db, true, true);
        Runner run;
        FormState f = plainState();
        f.rdgTipoRel = 2;
        QVERIFY(run(f));
        QVERIFY(run.run.query(s("Q_RelatorioSinteticoCliente")).isActive());
        // The notes do include a return, so this query stays closed because the run does not open
        // it, not for want of rows.
        QVERIFY(!run.run.query(s("Q_DevolucaoSinteticoCliente")).isActive());
        f.rdgTipoRel = 1;
        QVERIFY(run(f));
        QVERIFY(run.run.query(s("Q_ResumoFaturamento")).isActive());
        QVERIFY(!run.run.query(s("Q_DevolucaoSintetico")).isActive());

        // The analytic run drops the day filter the last printing left.
        f.rdgTipoRel = 0;
        QVERIFY(run(f));
        // The reference is used across the next run, so the run has to keep this query object and
        // reopen it, not replace it.
        ardel::db::Query &dev = run.run.query(s("q_devolucoes"));
        const int all = dev.recordCount();
        QVERIFY(all > 0);
        // The only return is dated 20/03/2026, so a filter on 10/03 brings the count to 0. After
        // the next run the filter must be off and empty, and the full count back.
        dev.setFilter(s("DATA_FATURAMENTO = '10/03/2026'")); // a day without returns
        dev.setFiltered(true);
        QCOMPARE(dev.recordCount(), 0);
        QVERIFY(run(f));
        QVERIFY(!dev.filtered());
        QVERIFY(dev.filter().isEmpty());
        QCOMPARE(dev.recordCount(), all);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, run.run.query(s("Q_Nenhuma")));
    }

    // A print opens what its layout needs from the run; streamed analytic
    // sales leave the returns to the date footer; a file export opens only
    // the statement it writes.
    void queriesOpenedPerOpening_data()
    {
        QTest::addColumn<int>("variant");
        // These two flags make up the Opening passed to setOpening. The file rows set both, as a
        // file reads its main statement forward-only.
        QTest::addColumn<bool>("mainOnly");
        QTest::addColumn<bool>("streamed"); // the main statement reads forward-only
        QTest::addColumn<bool>("vendas");
        QTest::addColumn<QStringList>("opened");
        // The names stand in the order in which queriesOpenedPerOpening asks for them, because the
        // lists are compared as they are.
        const QStringList rel{s("Q_Relatorio")}, relDev{s("Q_Relatorio"), s("Q_Devolucoes")};
        QTest::newRow("analytic print") << 0 << false << false << true << relDev;
        QTest::newRow("analytic print, streamed") << 0 << false << true << true << rel;
        QTest::newRow("analytic print, streamed, returns only") << 0 << false << true << false << relDev;
        QTest::newRow("analytic file") << 0 << true << true << true << rel;
        // With returns only, even a file has two statements open: the sales one and the returns
        // one. With sales, the returns stay closed.
        QTest::newRow("analytic file, returns only") << 0 << true << true << false << relDev;
        QTest::newRow("synthetic print")
            << 1 << false << false << true << QStringList{s("Q_RelatorioSintetico"), s("Q_ResumoFaturamento")};
        QTest::newRow("synthetic file") << 1 << true << true << true << QStringList{s("Q_RelatorioSintetico")};
        QTest::newRow("synthetic file, returns only")
            << 1 << true << true << false << QStringList{s("Q_RelatorioSintetico"), s("Q_DevolucaoSintetico")};
        QTest::newRow("by client file, returns only")
            << 2 << true << true << false
            << QStringList{s("Q_RelatorioSinteticoCliente"), s("Q_DevolucaoSinteticoCliente")};
        QTest::newRow("summary file") << 3 << true << true << true << QStringList{s("Q_RelatorioSomenteResumo")};
    }

    void queriesOpenedPerOpening()
    {
        QFETCH(int, variant);
        QFETCH(bool, mainOnly);
        QFETCH(bool, streamed);
        QFETCH(bool, vendas);
        QFETCH(QStringList, opened);
        // The return is present in every row, so a row without sales is a returns-only one. That
        // is why !vendas can be passed to variantLayout below.
        notes(*m_db, vendas, true);
        Runner run;
        run.run.setOpening({mainOnly ? Opening::MainOnly : Opening::Print, streamed ? 2 : 0});
        FormState f = plainState();
        f.rdgTipoRel = variant;
        QVERIFY(run(f));
        QCOMPARE(run.run.chosenLayout(), variantLayout(variant, !vendas));
        QStringList active;
        // Every query is asked, also those no row expects, such as Q_Total. An extra opening
        // therefore fails the comparison just as a missing one does.
        for (const char *q : {"Q_Relatorio", "Q_Devolucoes", "Q_RelatorioSintetico", "Q_ResumoFaturamento",
                              "Q_DevolucaoSintetico", "Q_RelatorioSinteticoCliente", "Q_DevolucaoSinteticoCliente",
                              "Q_RelatorioSomenteResumo", "Q_Total"})
            if (run.run.query(s(q)).isActive())
                active << s(q);
        QCOMPARE(active, opened);
    }

    // With the data module live, a printing run opens the statements it and
    // its layout open next at the same time as its own, each on a session of
    // its own set up as the ERP's; they hold the rows they hold alone, and
    // their own opening takes them as they are.
    void statementsSideBySide_data()
    {
        QTest::addColumn<int>("variant");
        // The order counts: further down, the last name is taken to be the statement held by the
        // last session.
        QTest::addColumn<QStringList>("beside");
        QTest::newRow("analytic") << 0 << QStringList{s("Q_Devolucoes")};
        QTest::newRow("synthetic") << 1 << QStringList{s("Q_ResumoFaturamento"), s("Q_DevolucaoSintetico")};
        QTest::newRow("by client") << 2 << QStringList{s("Q_DevolucaoSinteticoCliente")};
    }

    void statementsSideBySide()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, beside);
        notes(*m_db, true, true);
        QTemporaryDir noIni;
        ardel::TDataModule_Library dm(nullptr, noIni.path());
        // The data module works on the fixture's own connection, so the run's statements see the
        // notes written above. Company 7 is then set through it, to be found again in the other
        // sessions.
        dm.Database1.adopt(m_db->connection().handle());
        dm.SetEmpresa(7);
        Runner run;
        FormState f = plainState();
        f.rdgTipoRel = variant;
        QVERIFY(run(f, true));

        const auto sessions = run.run.connections();
        // The first connection is the module's own, and each statement opened beside it adds one:
        // the synthetic variant has two such statements and so three connections.
        QCOMPARE(int(sessions.size()), 1 + beside.size());
        QCOMPARE(sessions.front(), &dm.Database1);
        // Asks the server itself what the session looks like. The position in the list matters to
        // the checks below: 0 is the process id, 4 the company and 5 whether transactions are
        // read-only.
        auto who = [](ardel::db::Connection &c) {
            ardel::db::Query q(c);
            q.setSql(s("select pg_backend_pid() as pid, session_user as login, current_user as papel, "
                       "current_setting('DateStyle') as datas, pkg_ardel.get_empresa() as empresa, "
                       "current_setting('transaction_read_only') as leitura"));
            q.open();
            QStringList v;
            for (const char *f : {"pid", "login", "papel", "datas", "empresa", "leitura"})
                v << q.fieldByName(QString::fromLatin1(f)).asString();
            return v;
        };
        const QStringList erp = who(dm.Database1);
        QSet<QString> pids{erp[0]};
        for (size_t i = 1; i < sessions.size(); ++i) {
            const QStringList side = who(*sessions[i]);
            QVERIFY2(!pids.contains(side[0]), "a session of its own");
            pids << side[0];
            // Apart from the process id, a side session has the same login as the main one, runs
            // under the role ardel_user, writes dates as ISO, DMY, follows company 7 and is
            // read-only.
            QCOMPARE(side.mid(1), (QStringList{erp[1], s("ardel_user"), s("ISO, DMY"), s("7"), s("on")}));
        }

        for (const QString &name : beside) {
            ardel::db::Query &q = run.run.query(name);
            QVERIFY2(q.isActive(), qPrintable(name));
            QVERIFY2(!q.isEmpty(), qPrintable(name));
            // A fresh query gets the same statement and parameters and is opened alone. Equal
            // names and rows show that being read on another session changes nothing in the
            // result.
            ardel::db::Query alone;
            loadQuery(alone, name);
            run.run.state().params().AbrirConsulta(alone, f.cxDataInicial, f.cxDataFinal);
            const salesfx::Rows a = m_db->read(q), b = m_db->read(alone);
            QCOMPARE(a.names, b.names);
            QCOMPARE(a.rows, b.rows);
        }

        // The sessions stay for the next runs and follow the company.
        QVERIFY(run(f, true));
        QCOMPARE(run.run.connections(), sessions);
        // The company changes with no run in between, and the open sessions must already report 5.
        // The change has to reach them at once, not with the next opening.
        dm.SetEmpresa(5);
        for (size_t i = 1; i < sessions.size(); ++i)
            QCOMPARE(who(*sessions[i])[4], s("5"));
        // Closing a session closes what it holds; the next run logs it in again.
        sessions.back()->close();
        // A query held by a closed session must not count as active, or the next run would take it
        // as ready and find no rows behind it.
        QVERIFY(!run.run.query(beside.last()).isActive());
        QVERIFY(run(f, true));
        QVERIFY(run.run.query(beside.last()).isActive());
        QCOMPARE(who(*sessions.back())[4], s("5"));

        // What the layout opens itself (the analytic run opens its returns
        // at once) is taken as it is once: a cached edit stays; the next
        // opening, or one for another period or filter, reads again.
        if (variant == 0)
            return;
        ardel::db::Query &last = run.run.query(beside.last());
        // Changes the first row in memory only. The mark is still there if the query was taken as
        // it stood and gone if it was read again, so it tells the two apart although the rows are
        // the same.
        auto mark = [&] {
            last.first();
            last.field(0).setString(s("marcado"));
        };
        auto marked = [&] {
            last.first();
            return last.field(0).asString() == QLatin1String("marcado");
        };
        mark();
        run.run.AbrirConsulta(last, f.cxDataInicial, f.cxDataFinal);
        QVERIFY(marked());
        run.run.AbrirConsulta(last, f.cxDataInicial, f.cxDataFinal);
        QVERIFY(!marked());
        // The rows opened ahead were used up by the calls above, so a new run has to open them
        // again before the next condition can be tried.
        QVERIFY(run(f, true));
        mark();
        // One day less still includes the return of 20 March, so the rows would be the same. The
        // mark disappears because the period differs from the one opened ahead.
        run.run.AbrirConsulta(last, f.cxDataInicial, f.cxDataFinal.addDays(-1));
        QVERIFY(!marked());
        // Another filter since the opening: read again.
        QVERIFY(run(f, true));
        mark();
        // The filter is changed in the run's own state and not in f, since AbrirConsulta is given
        // only the query and the dates.
        run.run.state().dbeAgente = 99;
        run.run.AbrirConsulta(last, f.cxDataInicial, f.cxDataFinal);
        QVERIFY(!marked());
    }

    // A file writes its one statement, and a module-less run has no other
    // session: nothing is opened ahead.
    void nothingAheadWithoutNeedOrSession()
    {
        notes(*m_db, true, true);
        {
            // This first run has no data module and so one connection only, even when printing.
            // The block ends its Runner before the module below is created.
            Runner run;
            FormState f = plainState();
            f.rdgTipoRel = 1;
            QVERIFY(run(f, true));
            QCOMPARE(int(run.run.connections().size()), 1);
            QVERIFY(!run.run.query(s("Q_DevolucaoSintetico")).isActive());
        }
        QTemporaryDir noIni;
        ardel::TDataModule_Library dm(nullptr, noIni.path());
        dm.Database1.adopt(m_db->connection().handle());
        Runner run;
        // A data module is live now, so further sessions would be possible. It is the MainOnly
        // opening alone that keeps the run to one connection.
        run.run.setOpening({Opening::MainOnly, 0});
        FormState f = plainState();
        f.rdgTipoRel = 1;
        QVERIFY(run(f, true));
        QCOMPARE(int(run.run.connections().size()), 1);
        QVERIFY(!run.run.query(s("Q_DevolucaoSintetico")).isActive());
        // Streamed analytic sales read their returns a day at a time.
        run.run.setOpening({Opening::Print, 50});
        f.rdgTipoRel = 0;
        QVERIFY(run(f, true));
        QCOMPARE(int(run.run.connections().size()), 1);
    }

    // The run binds the panel's filters: a converted run reads the same
    // state the layouts will.
    void queriesTakeThePanelsParameters()
    {
        notes(*m_db, true, false);
        Runner run;
        FormState f = plainState();
        f.rdgTipoRel = 3;
        // The sale exists but belongs to agent 10, so the refusal proves that the agent on the
        // panel reaches the statement. With agent 10 the same panel goes through.
        f.dbeAgente = 20; // the sale is agent 10's
        QVERIFY(!run(f));
        f.dbeAgente = 10;
        f.rgMoeda = 1;
        f.edtConverterPara = 2;
        f.rgConverterPara = 1;
        f.edtValorCotacao = 4;
        QVERIFY(run(f));
        const ReportParams p = run.run.state().params();
        QCOMPARE(p.codigoRepresentante, 10.0);
        // Converting turns the currency filter off: sales in every currency count, and the value 4
        // is used to convert them.
        QVERIFY(!p.filtraMoeda);
        QCOMPARE(p.valorCotacao, std::optional<double>(4));
        ardel::db::Query &q = run.run.query(s("Q_RelatorioSomenteResumo"));
        // Converting at a fixed value binds VALOR_COTACAO and leaves DATA_COTACAO null. The
        // statement is given one source for the rate and not both.
        QVERIFY(!q.paramByName(s("VALOR_COTACAO")).isNull());
        QVERIFY(q.paramByName(s("DATA_COTACAO")).isNull());
    }
};

// Starts a QCoreApplication without any window system, so the tests run on a machine with no
// display. The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(RunTest)
#include "run_test.moc"
