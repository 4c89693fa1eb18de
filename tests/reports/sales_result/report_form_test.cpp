// The report window against a real database, offscreen: its defaults, tab
// order, currency panel, leave checks under the tool bar's guard, lookups
// through the search dialogs, languages, preview and print.

#include "tests/reports/sales_result/fixture.h"
#include "tests/support/text_fit.h"

#include "forms/date_edit.h"
#include "forms/memo.h"
#include "forms/numedit.h"
#include "forms/pesquisa_global5.h"
#include "forms/pesquisa_global5_report.h"
#include "forms/pesquisas.h"
#include "forms/radio_group.h"
#include "printing/engine/report.h"
#include "printing/page_viewer.h"
#include "printing/preview.h"
#include "printing/preview_source.h"
#include "printing/relatorio_exportar.h"
#include "printing/silang.h"
#include "reports/sales_result/batch/batch_run.h"
#include "reports/sales_result/panel_checks.h"
#include "reports/sales_result/report_form.h"
#include "reports/sales_result/run.h"
#include "session/db/query.h"
#include "session/guard.h"
#include "session/lang_dispatcher.h"
#include "session/routines.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace ardel;
using namespace ardel::sales_result;
using Form = TF_RDemonstrativoResultadoVendaFaturamento;

namespace {

// Decodes as UTF-8 because many expected texts below carry accents, such as "Não há dados"; read
// as Latin-1 they would not match what the form shows.
QString s(const char *t)
{
    return QString::fromUtf8(t);
}

// Takes the place of the form's real output: a run that reaches it leaves one line, "preview " or
// "print " plus the layout's name, and opens no window. The order of the lines is the order of the
// runs, so a test can compare the whole list.
struct RecordingOutput : ReportOutput
{
    QStringList calls;
    void preview(const QString &layout) override { calls << s("preview ") + layout; }
    void print(const QString &layout) override { calls << s("print ") + layout; }
};

// Answers every message box that comes up and keeps "icon|caption|text".
class Boxes : public QObject
{
public:
    Boxes()
    {
        m_timer.setInterval(10);
        // A message box runs its own event loop while the test is still blocked inside the click
        // that raised it, so the answer has to come from a timer that ticks in that loop. An
        // object of this class must therefore exist before the click.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box can still be the active one on the next tick, 10 ms later; comparing with
            // m_last keeps it from being recorded twice.
            if (!m || m == m_last)
                return;
            m_last = m;
            // A question box has none of the three icons tested here and is recorded as "?", which
            // is how the export's closing question appears in the tests below.
            const char *icon = m->icon() == QMessageBox::Warning    ? "W"
                             : m->icon() == QMessageBox::Critical   ? "E"
                             : m->icon() == QMessageBox::Information ? "I"
                                                                      : "?";
            seen << QString::fromLatin1(icon) + u'|' + m->windowTitle() + u'|' + m->text();
            // Kept in step with seen, one entry for each box. The text is stored when the box has
            // a single button; with several buttons the entry is empty, so a comparison with "OK"
            // fails for such a box.
            buttons << (m->buttons().size() == 1 ? m->buttons().first()->text() : QString());
            // Closes the box through the dialog itself, without clicking one of its buttons.
            m->accept();
        });
        m_timer.start();
    }
    QStringList seen;
    QStringList buttons;

private:
    QTimer m_timer;
    // A QPointer turns null when its box is destroyed, so a later box that happens to get the same
    // address still counts as new.
    QPointer<QMessageBox> m_last;
};

// Runs f inside the dialog's modal loop once it is up; a dialog still open
// long after is rejected, so a failing check never hangs the test.
void inDialog(QDialog *d, std::function<void()> f, QObject *ctx)
{
    // Call this before the click that opens the dialog: the timer fires once events are processed,
    // which then happens in the dialog's own loop while the click is still waiting. Both timers
    // belong to ctx, so destroying ctx cancels whatever has not fired yet.
    QTimer::singleShot(0, ctx, [d, f] {
        // Visible is not enough, since f may set the focus and send keys, and those need the
        // active window. After 5 seconds without it the dialog is rejected and f does not run, so
        // values f should have filled stay empty and the test's checks fail.
        if (!QTest::qWaitFor([d] { return d->isVisible() && d->isActiveWindow(); }, 5000)) {
            d->reject();
            return;
        }
        f();
    });
    // The 20 seconds count from the call of inDialog, not from the moment the dialog opens.
    QTimer::singleShot(20000, ctx, [d] {
        if (d->isVisible())
            d->reject();
    });
}

// Reads the display text in the model's row order, so the tests that compare the result check the
// sorting of the search as well as its rows.
QStringList gridColumn(QTableView *g, int column)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, column).data().toString();
    return out;
}

// Makes the row holding value current and confirms.
void pick(pesquisa::PesquisaBase *d, int column, const QString &value)
{
    // The first row with exactly this text wins. Without a match the current row stays as it was
    // and B_OK confirms that one, so a wrong value shows up in the checks on the field afterwards.
    QTableView *g = d->grade();
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, column).data().toString() == value) {
            g->setCurrentIndex(g->model()->index(r, column));
            break;
        }
    d->B_OK->click();
}

// A click on a radio button's indicator (it answers only there and on its
// text).
void clickItem(TRadioGroup *g, int index)
{
    QRadioButton *b = g->button(index);
    // Eight pixels in from the left and half way down falls on the indicator. The default, the
    // centre of the widget, can fall on the empty space to the right of a short text.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Text of any control of the form, as a table can name it.
QString shown(QWidget *w)
{
    // The first cast that succeeds decides how the text is read, so the order matters: the date
    // fields are also written to as QLineEdit further down, and TDateEdit has to be tried before
    // the plain line edit for editText() to be used.
    if (auto *m = qobject_cast<TMemo *>(w))
        return m->toPlainText();
    if (auto *d = qobject_cast<TDateEdit *>(w))
        return d->editText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    // A radio group reads as the index of its chosen item, so "1" in a table means the second
    // item.
    if (auto *g = qobject_cast<TRadioGroup *>(w))
        return QString::number(g->itemIndex());
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? s("checked") : s("unchecked");
    // No table expects "?", so a control of a kind not handled above makes its row fail.
    return s("?");
}

// A workbook as openpyxl reads it: its cells with their types and formats
// (read_workbook.py), or its charts with every point they read
// (read_workbook_charts.py).
QJsonObject readWorkbook(const QString &path, const QString &script)
{
    QProcess p;
    // The system's python3 is preferred and the one on the PATH is the fallback. The script's path
    // is built from ARDEL_SOURCE_DIR, which must therefore be set in the environment of the test.
    p.start(QFile::exists(s("/usr/bin/python3")) ? s("/usr/bin/python3") : s("python3"),
            {qEnvironmentVariable("ARDEL_SOURCE_DIR") + s("/tests/printing/export/") + script, path});
    p.waitForFinished(120000);
    // A script that fails or prints no JSON gives an empty object. Two failed reads would compare
    // equal, which is why the callers check that the first workbook is not empty before they
    // compare.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The batch program's workbook for the March panel the export tests fill
// (company 5, warehouse 1); an exit other than Written gives false.
bool batchMarchWorkbook(const QString &path, int variant, bool charts)
{
    // This request has to describe the same panel as Shown::march() together with the form's
    // default company, 5. If one side changes its period, warehouse or company, the workbook
    // comparisons no longer compare like with like.
    batch::Request r;
    r.variant = variant;
    r.from = s("01/03/2026");
    r.to = s("31/03/2026");
    r.companies = QStringList{s("5")};
    r.warehouse = 1;
    r.format = batch::Format::Xlsx;
    r.out = path;
    r.charts = charts;
    r.quiet = true;
    QString messages;
    QTextStream err(&messages);
    return batch::run(r, err) == int(batch::Written);
}

// Runs f on the export dialog once it is up, then closes it. A timer that
// looks for it: the click that opens it processes events before the dialog
// exists.
class OnExportDialog : public QObject
{
public:
    explicit OnExportDialog(std::function<void(TF_RelatorioExportar *)> f) : m_f(std::move(f))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            TF_RelatorioExportar *d = F_RelatorioExportar;
            // The global pointer is null while no export dialog exists, so each tick until then
            // does nothing.
            if (m_done || !d || !d->isVisible())
                return;
            // Set before f runs, so that no later tick can start f a second time.
            m_done = true;
            m_f(d);
            d->reject();
        });
        m_timer.start();
    }
    // True from the moment f starts, so it proves that the dialog came up, not that f achieved
    // anything.
    bool done() const { return m_done; }

private:
    std::function<void(TF_RelatorioExportar *)> m_f;
    QTimer m_timer;
    bool m_done = false;
};

// The control that has the focus, by the name the form gives it (a radio
// button by its group's name). The window's own focus control: the
// offscreen platform leaves a window inactive after a modal box closes.
QString focusName(QWidget *window = nullptr)
{
    QWidget *w = window ? window->focusWidget() : QApplication::focusWidget();
    if (!w)
        return s("<none>");
    // The radio buttons share their group as parent, so focus on either button of the currency
    // group gives "rgMoeda". The tab order tests can then list a group as one stop.
    if (qobject_cast<QRadioButton *>(w) && w->parentWidget())
        return w->parentWidget()->objectName();
    return w->objectName();
}

// One form, shown and active, for the length of a test. With record true its output is the
// recording one; with false the form keeps its own, and a preview opens as a real modal window
// that the test has to close.
struct Shown
{
    Form form;
    RecordingOutput output;

    explicit Shown(bool record = true)
    {
        if (record)
            form.setReportOutput(&output);
        form.show();
        // The leave checks depend on focus moving between fields, and Qt delivers that focus to
        // the active window, so the window is activated explicitly and waited for before the test
        // goes on.
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
    }

    // A panel that reaches the March sale: warehouse 1, the whole month.
    void march()
    {
        form.dbeAlmoxarifado->setText(s("1"));
        form.cxDataInicial->setDate(QDate(2026, 3, 1));
        form.cxDataFinal->setDate(QDate(2026, 3, 31));
    }

    // Searches the whole tree of children by object name and gives null for an unknown name.
    QWidget *control(const QString &name) { return form.findChild<QWidget *>(name); }

    // Active again after a dialog (which the offscreen platform does not do
    // by itself), so that focus changes leave fields again.
    void activate()
    {
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
    }
};

} // namespace

// The tests share one database, filled once, and one set of search dialogs, while each test or
// data row builds its own form. A row inserted for one test is therefore seen by the others:
// another client or product line can change the lists that the lookup tests compare in full.
class ReportFormTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<salesfx::Db> m_db;
    QObject m_owner; // of the search dialogs
    // Messages of the exceptions that reached the hook during the current test or data row.
    QStringList m_hooked;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<salesfx::Db>();
        // Client 101 has its own number 'F1' but the head office number 'M1', which makes it a
        // branch: edtMatriz refuses it, and it is the one client listed once head office 100 is
        // chosen. Product 110 belongs to line '10', so it appears when the product search is
        // narrowed to that line.
        m_db->exec(s(R"SQL(
insert into ardel_ven.entidade values (3, 'ENTIDADE TRES');
insert into ardel_fin.cliente (codigo_cliente, id_entidade, razao_social, nome_fantazia, cgc, cgc_matriz) values
  (101, 3, 'FILIAL CEM UM', 'FILIAL', 'F1', 'M1');
insert into ardel_ven.linha values (10, '10', 'LINHA DEZ');
insert into ardel_ven.produto values (10, '110', 'PRODUTO DEZ', 10, 'UN');
insert into ardel_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto) values
  (1, 500, 1), (2, 600, 2), (3, 600, 10);
)SQL"));
        // The one sale the runs are meant to find. The item below is tied to this note by nota =
        // 1, the same number as seq here.
        m_db->note({.seq = 1});
        salesfx::Item i;
        i.nota = 1;
        i.produto = 1;
        i.qtd = s("2");
        i.peso = s("20");
        i.valor = s("100");
        m_db->item(i);
        (void)m_db->connection();
        // The query names the connection "Data_Base", so the connection has to be opened first.
        // Company 5, set here for the session, is also the company the defaults table expects in
        // dbeEmpresa.
        db::Query q(s("Data_Base"));
        q.setSql(s("call pkg_ardel.set_empresa(5)"));
        q.execSql();
        CriaPesquisas(&m_owner);
        // Without the hook an exception raised inside an event handler would go unnoticed by the
        // test that caused it; here it is kept and reported by cleanup().
        setExceptionHook([this](QObject *, const std::exception &e) { m_hooked << QString::fromUtf8(e.what()); });
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of the setup: first the hook, which holds a pointer to
        // this object, then the search dialogs, and the database last.
        setExceptionHook({});
        LiberaPesquisas();
        m_db.reset();
    }

    void init() { m_hooked.clear(); }
    // Qt Test calls this after each test and each data row, so an unexpected exception fails the
    // row in which it happened, even when the checks of the row itself passed.
    void cleanup() { QCOMPARE(m_hooked, QStringList()); }

    void defaultsAfterShow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        // Taken from the server's date, not from the local clock, because the form's two dates are
        // expected to start from it.
        const QString today = DataHoraServidor().date().toString(s("dd/MM/yyyy"));
        // The right-hand values are written as shown() returns them. "1" for rdgTipoRel is thus
        // its second item, the synthetic report, which is why the tests that leave the group alone
        // expect the layout PPR_ResultadoVendaSintetico.
        const char *rows[][2] = {
            {"dbeEmpresa", "5"},          {"lblEmpresa", ""},
            {"dbeAgente", ""},            {"lblAgente", "<Todos>"},
            {"edtMatriz", ""},            {"txtMatriz", "<Todos>"},
            {"dbeCliente", ""},           {"lblCliente", "<Todos>"},
            {"dbePedido", ""},            {"Label13", "<Todos>"},
            {"dbeMemoLinhaProdutos", "0"}, {"lblLinha", "<Todos>"},
            {"dbeProduto", ""},           {"lblProduto", "<Todos>"},
            {"dbeAlmoxarifado", ""},      {"lblAlmoxarifado", ""},
            {"edtRegiaoVendas", ""},      {"lblRegiaoVendas", "<Todos>"},
            {"edtCategoriaPedido", ""},   {"lblCategoriaPedido", "<Todas>"},
            {"edtTipoCliente", ""},       {"lblTipoCliente", "<Todos>"},
            {"dbeTabelaPreco", "0"},      {"Lbl_TabelaPreco", "<Todas>"},
            {"ckbQuebraMotivoDevolucao", "checked"}, {"CkBExibiTabelaPreco", "unchecked"},
            {"rgMoeda", "0"},             {"edtFiltrarMoeda", "1"},
            {"txtFiltrarMoeda", "Real"},  {"edtConverterPara", ""},
            {"txtConverterPara", ""},     {"rgConverterPara", "0"},
            {"rdjVendas", "0"},           {"rdgTipoRel", "1"},
        };
        for (const auto &r : rows)
            QTest::newRow(r[0]) << s(r[0]) << s(r[1]);
        // The two dates stay out of the array because it holds plain character literals and today
        // is known only at run time.
        QTest::newRow("cxDataInicial") << s("cxDataInicial") << today;
        QTest::newRow("cxDataFinal") << s("cxDataFinal") << today;
    }

    void defaultsAfterShow()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        Shown f;
        QWidget *w = f.control(control);
        QVERIFY2(w, qPrintable(control));
        QCOMPARE(shown(w), value);
    }

    void formAfterShow()
    {
        Shown f;
        QCOMPARE(f.form.windowTitle(), FormCaption);
        QCOMPARE(f.form.nomenclaturaRegistroExterior, s("CNPJ"));
        QVERIFY(f.form.panel_2B->isHidden());
        QVERIFY(f.form.edtConverterPara->isReadOnly());
        QVERIFY(!f.form.btnConverterPara->isEnabled());
        // The quotation panel starts hidden and its 50 pixels are taken off the window: 648 - 50 =
        // 598, the height the currency test expects when it switches back.
        QCOMPARE(f.form.size(), QSize(Form::FormWidth, Form::FormHeight - 50));
        QCOMPARE(f.form.B_Visualiza->isVisible(), true);
        // Shown on this form: the statement goes to a file from where it is
        // looked at.
        QCOMPARE(f.form.B_Exportar->isVisible(), true);
        QCOMPARE(f.form.B_Envia->isVisible(), false);
    }

    void geometry()
    {
        Shown f;
        // The second item shows the quotation panel, so the sizes below are those of the window at
        // its full height.
        f.form.rgMoeda->setItemIndex(1);
        QCOMPARE(f.form.size(), QSize(682, 648));
        QCOMPARE(f.form.Panel_1->height(), 442);
        QCOMPARE(f.form.panel_2->height(), 52);
        QCOMPARE(f.form.panel_2B->height(), 50);
        QCOMPARE(f.form.Panel_3->height(), 27);
        // The four fixed panels take 442 + 52 + 50 + 27 = 571 pixels, which leaves 648 - 571 = 77
        // for the tool bar and Panel_4 together. How the 77 are shared out is left open, but no
        // gap or overlap is.
        QCOMPARE(f.form.Panel_ToolBar->height() + 442 + 52 + 50 + 27 + f.form.Panel_4->height(), 648);
        // QRect::bottom() is the last row inside the rectangle, so one is added to compare it with
        // a height.
        QCOMPARE(f.form.Panel_4->geometry().bottom() + 1, f.form.Panel_4->parentWidget()->height());
        // Each row holds a field, its search button and the label for the name found. The rows
        // must stay in the order of the screen from top to bottom, because the loop checks that
        // each field lies below the one before it.
        const char *rows[][3] = {
            {"dbeEmpresa", "B_Empresa", "lblEmpresa"},
            {"dbeAgente", "B_Agente", "lblAgente"},
            {"edtMatriz", "btnMatriz", "txtMatriz"},
            {"dbeCliente", "B_Cliente", "lblCliente"},
            {"dbePedido", "B_Pedido", "Label13"},
            {"dbeMemoLinhaProdutos", "B_Linha", "lblLinha"},
            {"dbeProduto", "B_Produto", "lblProduto"},
            {"dbeAlmoxarifado", "B_Almoxarifado", "lblAlmoxarifado"},
            {"edtRegiaoVendas", "B_RegiaoVendas", "lblRegiaoVendas"},
            {"edtCategoriaPedido", "b_CategoriaPedido", "lblCategoriaPedido"},
            {"edtTipoCliente", "b_TipoPedido", "lblTipoCliente"},
            {"dbeTabelaPreco", "Btn_TabelaPreco", "Lbl_TabelaPreco"},
        };
        // The fields start after the widest caption, never left of 103; the
        // columns keep their distances.
        const int fieldX = f.form.dbeEmpresa->x();
        QVERIFY(fieldX >= 103);
        int lastY = -1;
        for (const auto &r : rows) {
            QWidget *field = f.control(s(r[0]));
            QCOMPARE(field->x(), fieldX);
            // With the smallest fieldX of 103 the button starts at 103 + 79 = 182 and the label at
            // 103 + 109 = 212. A wider caption moves the three together.
            QCOMPARE(f.control(s(r[1]))->x(), fieldX + 79);
            QCOMPARE(f.control(s(r[2]))->x(), fieldX + 109);
            QVERIFY(f.control(s(r[2]))->geometry().right() < f.form.Panel_1->width());
            QCOMPARE(f.control(s(r[1]))->y(), field->y());
            QVERIFY(field->y() > lastY);
            QVERIFY(field->geometry().bottom() < 442);
            lastY = field->y();
        }
        QCOMPARE(f.form.cxDataInicial->x(), fieldX);
        QCOMPARE(f.form.rdgTipoRel->x(), fieldX);
    }

    // Every label, check box and radio button shows its whole text, in the
    // three languages and with the quotation panel shown; the tool bar's
    // captions too, the export among them.
    void nothingClipped()
    {
        // Declared before the form so that it is destroyed after it; the form is given a pointer
        // to this dispatcher.
        LangDispatcher d;
        Shown f;
        f.form.setLangDispatcher(&d);
        QStringList clipped;
        for (int language : {1, 2, 3}) {
            d.setActiveLanguage(language);
            for (int currency : {0, 1}) {
                f.form.rgMoeda->setItemIndex(currency);
                // Lets the pending layout and resize events run, so that the widths measured are
                // those of the new language and panel.
                QApplication::processEvents();
                // Findings are gathered with the language number in front and compared once after
                // the loops, so a text cut off in one language does not keep the others from being
                // measured.
                for (const QString &o : testsupport::textOverflows(&f.form))
                    clipped << QString::number(language) + u' ' + o;
                for (QToolButton *b : {f.form.B_Visualiza, f.form.B_Imprime, f.form.B_Exportar, f.form.B_Sair}) {
                    const QString o = testsupport::captionOverflow(b);
                    if (!o.isEmpty())
                        clipped << QString::number(language) + u' ' + o;
                }
            }
        }
        QCOMPARE(clipped, QStringList());
        // The captions that lost their last letters in a wider font.
        for (const char *c : {"Almoxarifado Custo", "Categoria Pedido", "Data Faturamento"}) {
            QLabel *caption = nullptr;
            // Looks the label up by its caption. Language 3 is still active here, and the
            // Portuguese text is found all the same because the body of the form is not
            // translated.
            for (QLabel *l : f.form.Panel_1->findChildren<QLabel *>())
                if (l->text() == s(c))
                    caption = l;
            QVERIFY2(caption, c);
            QVERIFY(caption->width() >= caption->fontMetrics().horizontalAdvance(s(c)));
        }
    }

    // The export dialog's charts box fits in every language.
    void theExportDialogsChartsBoxFits()
    {
        TF_RelatorioExportar dialog;
        // The box has to be offered before the dialog is shown, otherwise the measurement would
        // not cover it.
        dialog.setChartsOffered(true);
        dialog.show();
        (void)QTest::qWaitForWindowExposed(&dialog);
        QCOMPARE(testsupport::textOverflows(&dialog), QStringList());
        QVERIFY(!dialog.ckbGraficos->isChecked());
    }

    void tabOrder()
    {
        Shown f;
        // Tabbing out of the warehouse field runs its leave check, and a 0 there raises a warning
        // box, which would interrupt the walk.
        f.form.dbeAlmoxarifado->setText(s("1"));
        f.form.dbeEmpresa->setFocus();
        QStringList order{focusName()};
        // The starting field plus 21 Tabs gives 22 names, and the last is dbeEmpresa again, so the
        // list proves that the circle closes. The walk also passes the memos for lines and price
        // tables, where Tab must move on and not be typed into the text.
        for (int i = 0; i < 21; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focusName();
        }
        // The search buttons are no stops, and neither is edtConverterPara, which is read-only
        // until the form converts.
        QCOMPARE(order, QStringList({"dbeEmpresa", "dbeAgente", "edtMatriz", "dbeCliente", "dbePedido",
                                     "dbeMemoLinhaProdutos", "dbeProduto", "dbeAlmoxarifado", "edtRegiaoVendas",
                                     "edtCategoriaPedido", "edtTipoCliente", "cxDataInicial", "cxDataFinal",
                                     "dbeTabelaPreco", "ckbQuebraMotivoDevolucao", "CkBExibiTabelaPreco",
                                     "ckbGraficos", "rgMoeda",
                                     "edtFiltrarMoeda", "rdjVendas", "rdgTipoRel", "dbeEmpresa"}));
        // Converting, the target currency and the quotation panel join.
        f.form.rgMoeda->setItemIndex(1);
        // Setting the item does not move the focus, so the walk is started by hand on the chosen
        // button. From there edtFiltrarMoeda must be skipped, since it is now read-only.
        f.form.rgMoeda->button(1)->setFocus();
        order = QStringList{focusName()};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focusName();
        }
        QCOMPARE(order, QStringList({"rgMoeda", "edtConverterPara", "rgConverterPara", "edtDataCotacao",
                                     "edtValorCotacao", "rdjVendas"}));
    }

    void currencySwitchThereAndBack()
    {
        Shown f;
        Form &w = f.form;
        const QDate today = DataHoraServidor().date();
        const QColor face = w.palette().color(QPalette::Button);
        // Repeated because each switch adds or removes the 50 pixels of the quotation panel, and a
        // mistake in one direction would add up from round to round. Later rounds also start from
        // what the earlier ones left behind.
        for (int round = 0; round < 3; ++round) {
            clickItem(w.rgMoeda, 1);
            QCOMPARE(w.rgMoeda->itemIndex(), 1);
            QCOMPARE(w.size(), QSize(682, 648));
            QVERIFY(!w.panel_2B->isHidden());
            QVERIFY(w.edtFiltrarMoeda->isReadOnly());
            // With click focus the read-only field can still be clicked into, but Tab passes it
            // by.
            QCOMPARE(w.edtFiltrarMoeda->focusPolicy(), Qt::ClickFocus);
            // A field that cannot be edited takes the colour of the window's buttons, and an
            // editable one turns white.
            QCOMPARE(w.edtFiltrarMoeda->palette().color(QPalette::Base), face);
            QCOMPARE(w.edtFiltrarMoeda->text(), QString());
            QCOMPARE(w.txtFiltrarMoeda->text(), QString());
            QVERIFY(!w.btnFiltrarMoeda->isEnabled());
            QVERIFY(!w.edtConverterPara->isReadOnly());
            QCOMPARE(w.edtConverterPara->focusPolicy(), Qt::StrongFocus);
            QCOMPARE(w.edtConverterPara->palette().color(QPalette::Base), QColor(Qt::white));
            QVERIFY(w.btnConverterPara->isEnabled());
            // Converting starts with currency 1, "Real", at a quotation of 1 and today's date. The
            // second round proves that this is set anew, because the first one ended with currency
            // 2 in the field.
            QCOMPARE(w.edtConverterPara->value(), 1.0);
            QCOMPARE(w.txtConverterPara->text(), s("Real"));
            QCOMPARE(w.edtValorCotacao->value(), 1.0);
            QCOMPARE(w.edtDataCotacao->date(), today);
            w.edtDataCotacao->clearAction()->trigger();
            QVERIFY(w.edtDataCotacao->isEmpty());
            w.edtDataCotacao->todayAction()->trigger();
            QCOMPARE(w.edtDataCotacao->date(), today);

            // Another target currency brings today's quotation.
            w.edtConverterPara->setFocus();
            w.edtConverterPara->setText(s("2"));
            // The text alone changes nothing else; it is the focus leaving edtConverterPara that
            // runs its check, which fills in the name "Dólar" and the quotation 5.
            w.edtDataCotacao->setFocus();
            QCOMPARE(w.txtConverterPara->text(), s("Dólar"));
            QCOMPARE(w.edtValorCotacao->value(), 5.0);

            clickItem(w.rgMoeda, 0);
            QCOMPARE(w.size(), QSize(682, 598));
            QVERIFY(w.panel_2B->isHidden());
            QVERIFY(!w.edtFiltrarMoeda->isReadOnly());
            // The filter currency was emptied by the switch and must come back as 1 with its name,
            // not stay blank.
            QCOMPARE(w.edtFiltrarMoeda->value(), 1.0);
            QCOMPARE(w.txtFiltrarMoeda->text(), s("Real"));
            QVERIFY(w.btnFiltrarMoeda->isEnabled());
            QVERIFY(w.edtConverterPara->isReadOnly());
            QCOMPARE(w.edtConverterPara->text(), QString());
            QCOMPARE(w.txtConverterPara->text(), QString());
            QVERIFY(!w.btnConverterPara->isEnabled());
        }
        // Shown again with the same item: the height does not move.
        w.rgMoedaPropertiesChange();
        w.rgMoedaPropertiesChange();
        QCOMPARE(w.height(), 598);
    }

    // The guard makes the focused field's leave check run first: a check
    // that aborts stops the click, one that only takes the focus back lets
    // the run go on.
    void leaveChecksUnderTheGuard_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("almoxarifado");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("focus"); // empty: wherever the window puts it
        QTest::addColumn<QString>("textAfter");
        const QString caption = FormCaption;
        // Where this box follows another in the table, the check showed its message but the run
        // still went ahead and found nothing, as with agent 99. In the rows where the check
        // aborts, this second box is missing.
        const QString noData = s("I|Information|Não há dados para a Impressão do Relatório!");
        const QString preview = s("preview PPR_ResultadoVendaSintetico");
        // This row and the next both put 0 in the warehouse. With the focus in the field its leave
        // check speaks first; with the focus elsewhere that check does not run, and the run's own
        // check of the panel gives the other message.
        QTest::newRow("warehouse 0 in its field")
            << "dbeAlmoxarifado" << "0" << "0" << QStringList({"W|Atenção|Informe o Almoxarifado de Custo!"}) << ""
            << "dbeAlmoxarifado" << "0";
        QTest::newRow("warehouse 0 with the focus elsewhere")
            << "dbeAgente" << "" << "0" << QStringList({"W|Atenção|Almoxarifado de Custo Inválido!"}) << ""
            << "" << "";
        QTest::newRow("known agent") << "dbeAgente" << "10" << "1" << QStringList() << preview << "" << "10";
        QTest::newRow("unknown agent only takes the focus back")
            << "dbeAgente" << "99" << "1"
            << QStringList({s("I|") + caption + s("|O agente informado não foi encontrado!"), noData}) << ""
            << "dbeAgente" << "99";
        QTest::newRow("unknown client") << "dbeCliente" << "999" << "1"
                                        << QStringList({s("I|") + caption + s("|O cliente informado não foi encontrado!"),
                                                        noData})
                                        << "" << "dbeCliente" << "999";
        QTest::newRow("unknown order") << "dbePedido" << "999" << "1"
                                       << QStringList({s("I|") + caption + s("|O pedido informado não foi encontrado!"),
                                                       noData})
                                       << "" << "dbePedido" << "999";
        QTest::newRow("unknown product") << "dbeProduto" << "999" << "1"
                                         << QStringList({s("I|") + caption + s("|O produto informado não foi encontrado!"),
                                                         noData})
                                         << "" << "dbeProduto" << "999";
        QTest::newRow("unknown currency") << "edtFiltrarMoeda" << "9" << "1"
                                          << QStringList({s("W|Warning|ATENÇÃO! Moeda não localizada. Por favor verifique."),
                                                          noData})
                                          << "" << "edtFiltrarMoeda" << "9";
        // Checks that stop the click also reset the field: 9 was typed and "0" is left, while the
        // fields whose check lets the run go on keep the unknown code.
        QTest::newRow("unknown region stops") << "edtRegiaoVendas" << "9" << "1"
                                              << QStringList({s("W|Warning|Região de Venda não Encontrada!")}) << ""
                                              << "edtRegiaoVendas" << "0";
        QTest::newRow("unknown category stops") << "edtCategoriaPedido" << "9" << "1"
                                                << QStringList({s("W|Warning|Categoria Pedido não Encontrada!")})
                                                << "" << "edtCategoriaPedido" << "0";
        QTest::newRow("unknown client type stops") << "edtTipoCliente" << "99" << "1"
                                                   << QStringList({s("W|Warning|Tipo de Cliente não Encontrado!")})
                                                   << "" << "edtTipoCliente" << "0";
        QTest::newRow("a branch as head office stops")
            << "edtMatriz" << "101" << "1" << QStringList({s("W|Warning|Este \"CNPJ\" não pertence a uma matriz!")})
            << "" << "edtMatriz" << "";
        // An emptied date field still shows its input mask, so the expected text is the blanks
        // with the two slashes.
        QTest::newRow("a date left empty") << "cxDataInicial" << "" << "1"
                                           << QStringList({s("I|Information|É necessário informar um período válido!")})
                                           << "" << "" << "  /  /    ";
        QTest::newRow("a date not valid") << "cxDataFinal" << "31/02/2026" << "1"
                                          << QStringList({s("I|Information|Período não informado corretamente!")})
                                          << "" << "" << "31/02/2026";
        // The company field holds one code on each line. Company 5 is accepted, so the message
        // names 9 alone, and the text stays as typed.
        QTest::newRow("a company not permitted")
            << "dbeEmpresa" << "5\n9" << "1" << QStringList({s("E|Error|Empresa (9) não cadastrada!")}) << ""
            << "dbeEmpresa" << "5\n9";
    }

    void leaveChecksUnderTheGuard()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, almoxarifado);
        QFETCH(QStringList, boxes);
        QFETCH(QString, output);
        QFETCH(QString, focus);
        QFETCH(QString, textAfter);
        Shown f;
        f.march();
        f.form.dbeAlmoxarifado->setText(almoxarifado);
        QWidget *w = f.control(field);
        // The field gets the focus before its text, so the new text is first checked when the
        // click on the tool bar makes the form leave the field.
        w->setFocus();
        // Memos take their text by another call. The cast in the other branch holds for line
        // edits, so a data row naming any other kind of control would need a branch of its own.
        if (auto *m = qobject_cast<TMemo *>(w))
            m->setPlainText(text);
        else
            static_cast<QLineEdit *>(w)->setText(text);
        Boxes b;
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(b.seen, boxes);
        for (const QString &ok : b.buttons)
            QCOMPARE(ok, s("OK"));
        QCOMPARE(f.output.calls.join(u','), output);
        if (!focus.isEmpty())
            QCOMPARE(focusName(&f.form), focus);
        QCOMPARE(shown(w), textAfter);
        // The mark of a running action has to be cleared on every path, including a click that a
        // check has aborted.
        QVERIFY(!f.form.actionRunning());
    }

    // A period without notes: the run says so by its outcome, and the form
    // tells the user.
    void noDataIsTheRunsOutcomeTheFormShows()
    {
        Shown f;
        f.march();
        // march() still supplies the warehouse, so the run gets past the panel's checks and ends
        // because the period is empty of notes.
        f.form.cxDataInicial->setDate(QDate(2030, 1, 1));
        f.form.cxDataFinal->setDate(QDate(2030, 1, 31));
        Boxes b;
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        // The outcome stays readable on the run after the box has closed, and no layout has been
        // chosen at that point.
        QCOMPARE(f.form.run().result().outcome, RunResult::Outcome::NoData);
        QCOMPARE(b.seen, QStringList({s("I|Information|") + NoDataText}));
        QVERIFY(f.output.calls.isEmpty());
        QVERIFY(f.form.run().chosenLayout().isEmpty());
        QVERIFY(!f.form.actionRunning());
    }

    void lookupPutsTheCodeInItsFieldAndChecksIt()
    {
        Shown f;
        QObject ctx;
        QStringList names;
        // The function runs while the click below is still waiting for the dialog, so the local
        // variables it fills by reference are ready as soon as the click returns.
        inDialog(F_PesquisaGlobal5, [&] {
            names = gridColumn(F_PesquisaGlobal5->grade(), 1);
            pick(F_PesquisaGlobal5, 1, s("AGENTE VINTE"));
        }, &ctx);
        QTest::mouseClick(f.form.B_Agente, Qt::LeftButton);
        QCOMPARE(names, QStringList({"AGENTE DEZ", "AGENTE VINTE"}));
        QCOMPARE(f.form.dbeAgente->value(), 20.0);
        QCOMPARE(f.form.lblAgente->text(), s("AGENTE VINTE"));
        QCOMPARE(focusName(&f.form), s("dbeAgente"));

        // Cancelled: nothing changes.
        inDialog(F_PesquisaGlobal5, [&] { F_PesquisaGlobal5->B_Cancela->click(); }, &ctx);
        QTest::mouseClick(f.form.B_Agente, Qt::LeftButton);
        QCOMPARE(f.form.dbeAgente->value(), 20.0);
        QCOMPARE(f.form.lblAgente->text(), s("AGENTE VINTE"));

        // F3 in the field clicks its button.
        bool opened = false;
        inDialog(F_PesquisaGlobal5, [&] {
            opened = true;
            F_PesquisaGlobal5->B_Cancela->click();
        }, &ctx);
        f.form.dbePedido->setFocus();
        QTest::keyClick(f.form.dbePedido, Qt::Key_F3);
        QVERIFY(opened);
        // The dialog object outlives its closing, so the statement it last searched with can still
        // be read and shows that F3 opened the order search and not another one.
        QVERIFY(F_PesquisaGlobal5->Linhas().join(u'\n').contains(s("FROM ardel_ven.pedido")));
    }

    void headOfficeNarrowsTheClientSearch()
    {
        Shown f;
        // A client chosen earlier may not belong to the new head office, so choosing one must
        // empty this field.
        f.form.dbeCliente->setText(s("200"));
        QObject ctx;
        inDialog(F_PesquisaGlobal5, [&] { pick(F_PesquisaGlobal5, 0, s("100")); }, &ctx);
        QTest::mouseClick(f.form.btnMatriz, Qt::LeftButton);
        QCOMPARE(f.form.edtMatriz->value(), 100.0);
        QCOMPARE(f.form.txtMatriz->text(), s("ENTIDADE UM"));
        QCOMPARE(f.form.kept().cnpjMatriz, s("M1"));
        QCOMPARE(f.form.dbeCliente->text(), QString());
        QCOMPARE(f.form.lblCliente->text(), s("< Todos >"));

        QStringList clients;
        inDialog(F_PesquisaGlobal5, [&] {
            clients = gridColumn(F_PesquisaGlobal5->grade(), 0);
            pick(F_PesquisaGlobal5, 0, s("101"));
        }, &ctx);
        QTest::mouseClick(f.form.B_Cliente, Qt::LeftButton);
        QCOMPARE(clients, QStringList({"101"}));
        QCOMPARE(f.form.lblCliente->text(), s("FILIAL"));

        // "0" removes the restriction again.
        f.activate();
        // The restriction goes when the focus leaves the field with "0" in it, which needs an
        // active window; the dialogs before this point have left the form inactive.
        f.form.edtMatriz->setFocus();
        f.form.edtMatriz->setText(s("0"));
        f.form.dbeCliente->setFocus();
        QCOMPARE(f.form.txtMatriz->text(), s("<Todos>"));
        QCOMPARE(f.form.kept().cnpjMatriz, QString());
        inDialog(F_PesquisaGlobal5, [&] {
            clients = gridColumn(F_PesquisaGlobal5->grade(), 0);
            F_PesquisaGlobal5->B_Cancela->click();
        }, &ctx);
        QTest::mouseClick(f.form.B_Cliente, Qt::LeftButton);
        QCOMPARE(clients.size(), 3);
    }

    void listedLinesAreLeftOutAndNarrowTheProducts()
    {
        Shown f;
        QObject ctx;
        QStringList lines;
        QString memoWhileListing;
        inDialog(F_PesquisaGlobal5, [&] {
            memoWhileListing = f.form.dbeMemoLinhaProdutos->toPlainText();
            pick(F_PesquisaGlobal5, 0, s("10"));
        }, &ctx);
        QTest::mouseClick(f.form.B_Linha, Qt::LeftButton);
        QCOMPARE(memoWhileListing, QString()); // the "0" goes first
        QCOMPARE(f.form.dbeMemoLinhaProdutos->toPlainText(), s("10"));
        QCOMPARE(f.form.lblLinha->text(), QString());
        QCOMPARE(f.form.kept().vLinhaProdutos, s("10"));

        inDialog(F_PesquisaGlobal5, [&] {
            lines = gridColumn(F_PesquisaGlobal5->grade(), 0);
            pick(F_PesquisaGlobal5, 0, s("L2"));
        }, &ctx);
        QTest::mouseClick(f.form.B_Linha, Qt::LeftButton);
        QCOMPARE(lines, QStringList({"L1", "L2", "L3"}));
        // The second line is added below the first. The memo keeps one code on each line, while
        // the form's kept value joins the same codes with ", ".
        QCOMPARE(f.form.dbeMemoLinhaProdutos->toPlainText(), s("10\nL2"));
        QCOMPARE(f.form.kept().vLinhaProdutos, s("10, L2"));

        QStringList products;
        inDialog(F_PesquisaGlobal5, [&] {
            products = gridColumn(F_PesquisaGlobal5->grade(), 0);
            pick(F_PesquisaGlobal5, 0, s("110"));
        }, &ctx);
        QTest::mouseClick(f.form.B_Produto, Qt::LeftButton);
        QCOMPARE(products, QStringList({"102", "110"}));
        QCOMPARE(f.form.lblProduto->text(), s("PRODUTO DEZ"));
    }

    void priceTablesAndWarehouse()
    {
        Shown f;
        QObject ctx;
        QStringList tables;
        inDialog(F_PesquisaGlobal5, [&] {
            tables = gridColumn(F_PesquisaGlobal5->grade(), 1);
            pick(F_PesquisaGlobal5, 1, s("T2"));
        }, &ctx);
        QTest::mouseClick(f.form.Btn_TabelaPreco, Qt::LeftButton);
        QCOMPARE(tables, QStringList({"T2", "T1"}));
        QCOMPARE(f.form.dbeTabelaPreco->toPlainText(), s("T2"));
        QCOMPARE(f.form.Lbl_TabelaPreco->text(), QString());

        // The search dialogs are shared by the tests, so a word typed in an earlier search is
        // removed before this one.
        F_PesquisaGlobal5Report->Word_Search->clear();
        inDialog(F_PesquisaGlobal5Report, [&] {
            F_PesquisaGlobal5Report->grade()->setFocus();
            // Chosen by keyboard in place of pick(): one step down from the first row and Return
            // to confirm, which gives warehouse 2.
            QTest::keyClick(F_PesquisaGlobal5Report->grade(), Qt::Key_Down);
            QTest::keyClick(F_PesquisaGlobal5Report->grade(), Qt::Key_Return);
        }, &ctx);
        QTest::mouseClick(f.form.B_Almoxarifado, Qt::LeftButton);
        QCOMPARE(f.form.dbeAlmoxarifado->value(), 2.0);
        QCOMPARE(f.form.lblAlmoxarifado->text(), s("ALMOX SEM CUSTO"));
        QCOMPARE(focusName(&f.form), s("dbeAlmoxarifado"));
    }

    void disabledCurrencyButtonOpensNothing()
    {
        Shown f;
        f.form.rgMoeda->setItemIndex(1);
        f.form.edtFiltrarMoeda->setFocus();
        QTest::keyClick(f.form.edtFiltrarMoeda, Qt::Key_F3);
        // Gives a dialog that would open with a delay the time to appear before the check that
        // none did.
        QTest::qWait(50);
        QVERIFY(!F_PesquisaGlobal5->isVisible());
        QObject ctx;
        // Prepared only after the first F3 has been shown to do nothing, so that this function
        // serves the target currency's dialog.
        inDialog(F_PesquisaGlobal5, [&] { pick(F_PesquisaGlobal5, 0, s("3")); }, &ctx);
        f.form.edtConverterPara->setFocus();
        QTest::keyClick(f.form.edtConverterPara, Qt::Key_F3);
        QCOMPARE(f.form.edtConverterPara->value(), 3.0);
        // The quotation of currency 3 is filled in straight from the lookup, without the focus
        // leaving the field.
        QCOMPARE(f.form.edtValorCotacao->value(), 6.0);
    }

    void onlyTheToolBarTranslates()
    {
        LangDispatcher d;
        Shown f;
        f.form.setLangDispatcher(&d);
        // The texts of the form's body are the same in the three languages; a translation that
        // reached them would fail here, naming the first text that changed.
        for (int language : {3, 2, 1}) {
            d.setActiveLanguage(language);
            QCOMPARE(f.form.windowTitle(), FormCaption);
            QCOMPARE(f.form.rdgTipoRel->items().value(2), s("Sintético por Cliente"));
            QCOMPARE(f.form.rgMoeda->items().value(1), s("Converter Para"));
            QCOMPARE(f.form.ckbQuebraMotivoDevolucao->text(), s("Utiliza Quebra por Motivo nas Devoluções"));
        }
        d.setActiveLanguage(3);
        QCOMPARE(f.form.B_Visualiza->text(), s("&View"));
        QCOMPARE(f.form.B_Sair->text(), s("E&xit"));
        // The caption of a message box follows the active language without being given the form.
        // Languages 1 and 3 both give "Warning", which is the caption the leave check table
        // expects for most of its warnings.
        QCOMPARE(msgDlgCaption(MsgDlgType::Warning), s("Warning"));
        d.setActiveLanguage(2);
        QCOMPARE(msgDlgCaption(MsgDlgType::Warning), s("Advertencia"));
        d.setActiveLanguage(1);
        QCOMPARE(f.form.B_Visualiza->text(), s("&Visualiza"));
        QCOMPARE(msgDlgCaption(MsgDlgType::Warning), s("Warning"));
    }

    void printingTwicePrintsTheSameLayoutTwice()
    {
        Shown f;
        f.march();
        // Item 0 is the analytic report, which has a layout of its own, PPR_ResultadoVenda.
        f.form.rdgTipoRel->setItemIndex(0);
        QTest::mouseClick(f.form.B_Imprime, Qt::LeftButton);
        QTest::mouseClick(f.form.B_Imprime, Qt::LeftButton);
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(f.output.calls, QStringList({"print PPR_ResultadoVenda", "print PPR_ResultadoVenda",
                                              "preview PPR_ResultadoVenda"}));
        // The form keeps the run's values.
        QCOMPARE(f.form.kept().lists.EmpresasCabecalho, s("( 05) EMPRESA CINCO"));
        QCOMPARE(f.form.kept().lists.Empresa, 1);
        QCOMPARE(f.form.kept().lists.LinhaProdutoCabecalho, s("<Todos>"));
        QCOMPARE(f.form.kept().lists.TabelaPrecoCabecalho, s("<Todas>"));
    }

    // The form's own output: a modal preview owned by the form, released
    // when it closes.
    void previewIsReleasedWhenItCloses()
    {
        Shown f(false);
        f.march();
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        // The click on B_Visualiza does not return until the preview closes, so the window is
        // inspected and closed from this timer.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (F_Preview && F_Preview->isVisible()) {
                seen = F_Preview->parentWidget() == &f.form;
                F_Preview->reject();
            }
        });
        poll.start();
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        poll.stop();
        QVERIFY(seen);
        QVERIFY(!F_Preview);
        QVERIFY(f.form.findChildren<TF_Preview *>().isEmpty());
        // The layouts belong to the form and not to the preview, so the filled label can still be
        // read after the window is gone.
        auto *label = f.form.layouts().report(s(PPR_ResultadoVendaSintetico))
                          ->findAs<reportengine::Label>(s("ppLabel130"));
        QCOMPARE(label->caption, s("( 05) EMPRESA CINCO"));
        QCOMPARE(f.form.run().chosenLayout(), s(PPR_ResultadoVendaSintetico));
    }

    // "E&xportar" on the form writes, through the export dialog, the
    // workbook the batch program writes for the same panel: the same cells
    // with the same types and formats, and with the charts box the same
    // chart sheet and series.
    void exportFromTheFormWritesTheBatchWorkbook_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("charts");
        // The variant is the item index of rdgTipoRel and is passed unchanged to the batch
        // request, so the two numberings have to agree.
        QTest::newRow("analytic") << 0 << false;
        QTest::newRow("analytic, charts") << 0 << true;
        QTest::newRow("synthetic") << 1 << false;
        QTest::newRow("synthetic, charts") << 1 << true;
        QTest::newRow("by client, charts") << 2 << true;
        QTest::newRow("summary only") << 3 << false;
    }
    void exportFromTheFormWritesTheBatchWorkbook()
    {
        QFETCH(int, variant);
        QFETCH(bool, charts);
        QTemporaryDir dir;
        const QString fromForm = dir.filePath(s("form.xlsx"));
        const QString fromBatch = dir.filePath(s("batch.xlsx"));

        Shown f;
        f.march();
        f.form.rdgTipoRel->setItemIndex(variant);
        QVERIFY(f.form.B_Exportar->isVisible());
        Boxes boxes;
        bool offered = false;
        // Must exist before the click on B_Exportar, which returns once the export dialog has
        // closed.
        OnExportDialog on([&](TF_RelatorioExportar *d) {
            offered = d->ckbGraficos->isVisible() && !d->ckbGraficos->isChecked();
            // The first format is the workbook and the second, used in the next test, is the PDF.
            d->cxComboFormaExportar->setCurrentIndex(0);
            QTest::keyClicks(d->caminho, fromForm);
            if (charts)
                QTest::mouseClick(d->ckbGraficos, Qt::LeftButton, {}, QPoint(8, d->ckbGraficos->height() / 2));
            // B_Localiza is the button that writes the file to the path typed in.
            QTest::mouseClick(d->B_Localiza, Qt::LeftButton);
        });
        QTest::mouseClick(f.form.B_Exportar, Qt::LeftButton);
        QVERIFY(on.done());
        QVERIFY(offered);
        QVERIFY(!F_RelatorioExportar);
        QCOMPARE(boxes.seen, QStringList({s("?|.:: Processo Concluído ::.|Exportação concluída! \nDeseja visualizar a planilha?")}));
        // The form's own run and output were not used.
        QCOMPARE(f.output.calls, QStringList());

        QVERIFY(batchMarchWorkbook(fromBatch, variant, charts));

        const QJsonObject form = readWorkbook(fromForm, s("read_workbook.py"));
        const QJsonObject batch = readWorkbook(fromBatch, s("read_workbook.py"));
        QVERIFY(!form.isEmpty());
        QCOMPARE(form, batch);
        // The last sheet is named after its position, so the chart sheet, which comes second,
        // turns "Sheet2" into "Sheet3".
        const QStringList sheets = charts ? QStringList{s("Relatório"), s("Gráficos"), s("Sheet3")}
                                          : QStringList{s("Relatório"), s("Sheet2")};
        QCOMPARE(form.value(s("sheets")).toVariant().toStringList(), sheets);
        // A header and the March rows.
        QVERIFY(form[s("data")][s("Relatório")][s("rows")].toArray().size() >= 2);
        if (charts) {
            const QJsonObject formCharts = readWorkbook(fromForm, s("read_workbook_charts.py"));
            QVERIFY(!formCharts.isEmpty());
            QCOMPARE(formCharts, readWorkbook(fromBatch, s("read_workbook_charts.py")));
        }
    }

    // "PDF" writes the report's pages from a run of its own, ".pdf" added.
    void exportFromTheFormWritesThePdf()
    {
        QTemporaryDir dir;
        Shown f;
        f.march();
        Boxes boxes;
        OnExportDialog on([&](TF_RelatorioExportar *d) {
            d->cxComboFormaExportar->setCurrentIndex(1);
            // Typed without an extension, so the file opened further down exists only if the
            // export has added ".pdf" itself.
            QTest::keyClicks(d->caminho, dir.filePath(s("sintetico")));
            QTest::mouseClick(d->B_Localiza, Qt::LeftButton);
        });
        QTest::mouseClick(f.form.B_Exportar, Qt::LeftButton);
        QVERIFY(on.done());
        QCOMPARE(boxes.seen, QStringList({s("I|Information|Relatório exportado com sucesso")}));
        QFile pdf(dir.filePath(s("sintetico.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The first five bytes of a PDF file are "%PDF-", so a file that is empty or of another
        // kind is refused.
        QVERIFY(pdf.read(5) == "%PDF-");
    }

    // The preview offers the same export, in its tool bar and its menu,
    // once its pages are filled: the analytic preview reads its statement
    // in blocks on the connection the export's own run uses. The workbook
    // written from there is the batch's for the same panel.
    void thePreviewOffersTheExport()
    {
        QTemporaryDir dir;
        const QString fromPreview = dir.filePath(s("preview.xlsx"));
        const QString fromBatch = dir.filePath(s("batch.xlsx"));
        Shown f(false);
        f.march();
        f.form.rdgTipoRel->setItemIndex(0);
        Boxes boxes;
        bool shown = false, menu = false, dialog = false, clicked = false, enabledWhileFilling = false;
        int waited = 0;
        QTimer poll;
        poll.setInterval(20);
        // Each tick handles the window on top: first the export dialog, then a preview still
        // waiting for its click, and last a preview that can be closed. The preview stays visible
        // beneath the export dialog, so the dialog has to be asked about first.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (F_RelatorioExportar && F_RelatorioExportar->isVisible()) {
                if (dialog)
                    return;
                dialog = F_RelatorioExportar->parentWidget() == &f.form;
                TF_RelatorioExportar *d = F_RelatorioExportar;
                d->cxComboFormaExportar->setCurrentIndex(0);
                QTest::keyClicks(d->caminho, fromPreview);
                QTest::mouseClick(d->B_Localiza, Qt::LeftButton);
                // The export may already have closed the dialog and cleared the global pointer, so
                // the pointer is read again here and d is not used.
                if (F_RelatorioExportar)
                    F_RelatorioExportar->reject();
            } else if (F_Preview && F_Preview->isVisible() && !clicked) {
                PreviewSource *src = F_Preview->ppViewer1->source();
                if (src && src->filling()) {
                    // Collected over the ticks: a single moment in which the button or the menu
                    // entry was enabled while pages were being filled is enough to fail the test
                    // at the end.
                    enabledWhileFilling |= F_Preview->B_Exportar->isEnabled() || F_Preview->Exportar1->isEnabled();
                    return;
                }
                if (!F_Preview->B_Exportar->isEnabled())
                    return;
                clicked = true;
                shown = F_Preview->B_Exportar->isVisible();
                menu = F_Preview->Exportar1->isVisible() && F_Preview->Exportar1->isEnabled();
                // Queued so that this slot returns first. The click stays inside the export dialog
                // until it closes, and the timer has to keep ticking meanwhile to fill that dialog
                // in.
                QTimer::singleShot(0, F_Preview, [] { QTest::mouseClick(F_Preview->B_Exportar, Qt::LeftButton); });
            } else if (F_Preview && F_Preview->isVisible() && (dialog || ++waited > 250)) {
                F_Preview->reject();
            }
        });
        poll.start();
        QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
        poll.stop();
        QVERIFY(shown);
        QVERIFY(menu);
        QVERIFY(dialog);
        QVERIFY(!enabledWhileFilling);
        QVERIFY(!f.form.actionRunning());
        QCOMPARE(boxes.seen, QStringList({s("?|.:: Processo Concluído ::.|Exportação concluída! \nDeseja visualizar a planilha?")}));

        QVERIFY(batchMarchWorkbook(fromBatch, 0, false));
        const QJsonObject preview = readWorkbook(fromPreview, s("read_workbook.py"));
        QVERIFY(!preview.isEmpty());
        QCOMPARE(preview, readWorkbook(fromBatch, s("read_workbook.py")));
    }

    // The chart-page box appends one page after the statement's last, in
    // the preview, and leaves the statement's own pages as they are.
    void theChartPageBoxAddsOnePage()
    {
        Shown f(false);
        f.march();
        auto pagesPreviewed = [&] {
            int pages = -1, seen = -1, steady = 0, polls = 0;
            QTimer poll;
            poll.setInterval(20);
            // Closed once the page count has held for a while.
            connect(&poll, &QTimer::timeout, this, [&] {
                if (!F_Preview || !F_Preview->isVisible())
                    return;
                const int n = F_Preview->ppViewer1->pageCount();
                // Counts ticks with the same number of pages, starting again at 0 on a change and
                // while there are none. A report that stays at 3 pages is taken as finished after
                // ten repeats, about 200 ms.
                steady = n > 0 && n == seen ? steady + 1 : 0;
                seen = n;
                // After 1500 ticks with the preview up, about 30 seconds, the count is taken as it
                // stands so that the modal loop ends. A preview that does not come up at all
                // leaves pages at -1, which the check for more than 0 catches.
                if (steady >= 10 || ++polls > 1500) {
                    pages = n;
                    F_Preview->reject();
                }
            });
            poll.start();
            QTest::mouseClick(f.form.B_Visualiza, Qt::LeftButton);
            poll.stop();
            return pages;
        };
        QVERIFY(!f.form.ckbGraficos->isChecked());
        const int without = pagesPreviewed();
        QVERIFY(without > 0);
        f.form.ckbGraficos->setChecked(true);
        QCOMPARE(pagesPreviewed(), without + 1);
        f.form.ckbGraficos->setChecked(false);
        // The third run on the same form shows that the added page does not stay behind once the
        // box is cleared.
        QCOMPARE(pagesPreviewed(), without);
    }
};

QTEST_MAIN(ReportFormTest)
#include "report_form_test.moc"
