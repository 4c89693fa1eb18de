/*
 * Builds the filter panels of a sales result report, checks fields as they are left, and runs the
 * report to a preview window or the printer. Values travel as a FormState: snapshot() lays the
 * controls over m_kept, and leave() stores the state back once leaveField() has worked on it.
 * Lookup buttons put their choice in a field and then call that field's exit handler.
 * B_VisualizaClick() gives the run a fresh RunControl and the snapshot, and endRun() undoes that
 * set-up whether the run succeeds, is cancelled or throws.
 */
#include "reports/sales_result/report_form.h"

#include "forms/date_edit.h"
#include "forms/memo.h"
#include "forms/message_box.h"
#include "forms/numedit.h"
#include "forms/pesquisa_global5.h"
#include "forms/pesquisa_global5_report.h"
#include "forms/pesquisas.h"
#include "forms/radio_group.h"
#include "printing/engine/report.h"
#include "printing/background_source.h"
#include "printing/preview.h"
#include "printing/run_control.h"
#include "printing/run_progress.h"
#include "printing/silang.h"
#include "reports/sales_result/chart_figures.h"
#include "reports/sales_result/lookups.h"
#include "reports/sales_result/panel_model.h"
#include "reports/sales_result/run.h"
#include "reports/sales_result/sales_layouts.h"
#include "session/datamodule.h"
#include "session/db/connection.h"
#include "session/db/query.h"
#include "session/guard.h"
#include "session/routines.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace ardel {

using namespace sales_result;
using Form = TF_RDemonstrativoResultadoVendaFaturamento;

namespace {

// Geometry of the filter panel's columns.
constexpr int CaptionX = 8;
constexpr int FieldW = 76;
constexpr int ButtonW = 25;
constexpr int RowH = 21;

// Fixed by hand, not computed from the rows. In createPanel1() the last row of check boxes starts
// at y = 404 and ends at 423, so a further 21 px row no longer fits in 442 without raising this
// and the form's height.
constexpr int PanelHeight1 = 442;
constexpr int PanelHeight2 = 52;
constexpr int PanelHeight2B = 50;
constexpr int PanelHeight3 = 27;

// Where the fields start: after the widest caption in the form's font,
// never left of where the panel was drawn (103). The drawn place was made
// for a narrower font and cut the longer captions' last letters.
const QStringList Captions{QStringLiteral("Empresa"),       QStringLiteral("Agente"),
                           QStringLiteral("Matriz"),        QStringLiteral("Cliente"),
                           QStringLiteral("Pedido"),        QStringLiteral("Linha Produto"),
                           QStringLiteral("Produto"),       QStringLiteral("Almoxarifado Custo"),
                           QStringLiteral("Região Venda"),  QStringLiteral("Categoria Pedido"),
                           QStringLiteral("Tipo Cliente"),  QStringLiteral("Data Faturamento"),
                           QStringLiteral("Tabela Preço"),  QStringLiteral("Moeda"),
                           QStringLiteral("Categoria"),     QStringLiteral("Opção")};

// Horizontal grid shared by the panels, derived from the left edge of the fields. With field = 103
// the 76 px field ends at 179, the button runs from 182 to 207 and the description starts at 212;
// changing FieldW or ButtonW means changing the 79 and 109 here too.
struct Columns
{
    int field;
    int button() const { return field + 79; }
    int label() const { return field + 109; }
    // Up to the panel's right edge.
    int labelWidth(int panelWidth) const { return panelWidth - label() - 6; }
    // Width left for a control that starts in the field column and runs to 6 px before the panel's
    // right edge, such as the radio groups of Panel_3 and Panel_4.
    int rest(int panelWidth) const { return panelWidth - field - 6; }
};

// Measures with the form's font, so each create method gets the same columns as long as the font
// stays the same between the calls. A widest caption of 120 px puts the fields at 8 + 120 + 2 + 4
// = 134; one of 80 px gives 94, which is raised to 103.
Columns columns(const QWidget *form)
{
    const QFontMetrics fm(form->font());
    int widest = 0;
    // A caption put in the first column has to be in Captions as well, or a longer one would be
    // cut at the field.
    for (const QString &c : Captions)
        widest = std::max(widest, fm.horizontalAdvance(c));
    // A caption's box ends 4 px before its field.
    return {std::max(103, CaptionX + widest + 2 + 4)};
}

// The analytic statement streams in blocks of this many rows, so that its
// first page waits for one block, not for the whole period.
constexpr int StreamRows = 1000;

// A height of 0 leaves the panel free to stretch; Panel_4 uses this to take what the fixed panels
// leave over.
QFrame *panel(QWidget *parent, const char *name, int height)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameShape(QFrame::StyledPanel);
    p->setFrameShadow(QFrame::Raised);
    if (height > 0)
        p->setFixedHeight(height);
    return p;
}

QLabel *caption(QWidget *parent, const QString &text, int x, int y, int fieldX)
{
    // The 16 px label is set 3 px down so that it lines up with the text of a 21 px field at the
    // same y. Its box ends 4 px before fieldX, which is the gap columns() reckons with.
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y + 3, fieldX - x - 4, 16);
    return l;
}

// Description of what a field holds: navy, bold.
QLabel *description(QWidget *parent, const char *name, const QString &text, int x, int y, int w)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y + 3, w, 16);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    l->setPalette(p);
    return l;
}

QToolButton *lookupButton(QWidget *parent, const char *name, int x, int y)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    // By default a tool button with an icon shows the icon alone; the dots are its text for a
    // style that has no such icon.
    b->setIcon(b->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setGeometry(x, y, ButtonW, RowH);
    // A speed button: the field being edited keeps the focus.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

TNumEdit *numeric(QWidget *parent, const char *name, int x, int y, int w, int decimals = 0)
{
    auto *e = new TNumEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDecimals(decimals);
    e->setShowSeparator(true);
    e->setText(QString());
    e->setGeometry(x, y, w, RowH);
    return e;
}

TMemo *memo(QWidget *parent, const char *name, int x, int y, int h)
{
    auto *m = new TMemo(parent);
    m->setObjectName(QLatin1String(name));
    m->setGeometry(x, y, FieldW, h);
    return m;
}

// The starting index is set before the caller can attach a change handler, so building a group
// runs no handler.
TRadioGroup *radioGroup(QWidget *parent, const char *name, const QStringList &items, int columns, int index)
{
    auto *g = new TRadioGroup(parent);
    g->setObjectName(QLatin1String(name));
    g->setItems(items);
    g->setColumns(columns);
    g->setItemIndex(index);
    return g;
}

// Read-only, out of the tab order and grey, or the reverse.
void setEditable(TNumEdit *e, bool editable)
{
    // Click focus keeps the locked field out of the Tab chain but still lets the mouse in, so its
    // text can be selected. The grey is taken from the field's own button colour and follows the
    // palette in use.
    e->setReadOnly(!editable);
    e->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, editable ? QColor(Qt::white) : e->palette().color(QPalette::Button));
    e->setPalette(p);
}

// F_PesquisaGlobal5 over a statement with bound values: the dialog binds
// them again at each of its own rewrites.
QVariant pesquisaGlobal5(const Search &s)
{
    // The dialog is a shared global that must have been created before a lookup button is used; a
    // null pointer is a programming error and is raised as such.
    TF_PesquisaGlobal5 *dialog = F_PesquisaGlobal5;
    if (!dialog)
        throw std::logic_error("search dialogs not created");
    pesquisa::Vinculos vinculos;
    for (const ReportParams::Binding &b : s.params)
        vinculos.append({b.name, b.value});
    return dialog->Open(s.sql, vinculos, s.resultField, s.defaultField, s.defaultOperator, pgWordSearch);
}

// Invalid and null both mean that nothing was picked. An empty but non-null string still counts as
// a value.
bool chosenValue(const QVariant &v)
{
    return v.isValid() && !v.isNull();
}

} // namespace

// The form's boxes: message boxes with their own caption, the standard
// dialogs with the translated one.
class Form::Ui final : public FormUi
{
public:
    explicit Ui(Form &form) : m_form(form) {}

    // In both branches a kind other than Warning and Error is shown as Information.
    void show(const Dialog &d) override
    {
        if (!d.caption.isEmpty()) {
            QMessageBox::Icon icon = QMessageBox::Information;
            if (d.kind == Dialog::Kind::Warning)
                icon = QMessageBox::Warning;
            else if (d.kind == Dialog::Kind::Error)
                icon = QMessageBox::Critical;
            MessageBox(&m_form, d.text, d.caption, icon);
            return;
        }
        MsgDlgType type = MsgDlgType::Information;
        if (d.kind == Dialog::Kind::Warning)
            type = MsgDlgType::Warning;
        else if (d.kind == Dialog::Kind::Error)
            type = MsgDlgType::Error;
        messageDlg(&m_form, d.text, type);
    }

    // Controls are found by object name through all the nested panels, so the names given when the
    // controls are created are part of the contract with the code that asks for focus. An unknown
    // name does nothing.
    void focus(const QString &control) override
    {
        if (auto *w = m_form.findChild<QWidget *>(control))
            w->setFocus();
    }

private:
    Form &m_form;
};

// The form's own output: its preview window, or the printer.
class Form::Output final : public ReportOutput
{
public:
    explicit Output(Form &form) : m_form(form) {}

    void preview(const QString &name) override
    {
        reportengine::Report &r = layout(name);
        // This one layout is set to the screen explicitly, because print() leaves its device on
        // Printer and the layout set is kept from run to run.
        if (name == QLatin1String(PPR_ResultadoVenda))
            r.device = reportengine::Device::Screen;
        // Held in a local until the preview is over. It is declared before pages and window, so it
        // is destroyed after both.
        const auto charts = m_form.chartPageFor(r, name);
        // Filled on the run's thread while the window shows what is there;
        // the pages go with the source when the window closes.
        BackgroundReportSource pages(r, *m_form.m_control);
        // Declared after pages, so the window is destroyed first and cannot outlive the source it
        // shows.
        auto window = std::make_unique<TF_Preview>(&m_form);
        F_Preview = window.get();
        // An export from the preview takes the same path as the form's own export button. The
        // handler captures this output, which the form owns and which therefore outlives the
        // window.
        window->setExportHandler([this] { m_form.B_ExportarClick(); });
        window->Execute(pages);
        // The window goes also when Execute raised.
    }

    void print(const QString &name) override
    {
        reportengine::Report &r = layout(name);
        // Set on each print, whatever device an earlier preview left in the layout.
        r.allowPrintToFile = true;
        r.device = reportengine::Device::Printer;
        const auto charts = m_form.chartPageFor(r, name);
        // Needs m_control, which B_VisualizaClick() creates before the run and endRun() drops
        // after it; calling this output outside a run would dereference null.
        printInBackground(&m_form, r, *m_form.m_control, m_form.frozenDuringRun());
    }

private:
    // A missing name is a mismatch between the run and the layout set, not something the user can
    // correct, so it raises a logic error instead of a message.
    reportengine::Report &layout(const QString &name)
    {
        if (reportengine::Report *r = m_form.layouts().report(name))
            return *r;
        throw std::logic_error("layout not found: " + name.toStdString());
    }
    Form &m_form;
};

// Order matters here: the panels are created first, because the tab order and the key bindings use
// their controls, and panel_2B is hidden before the height is worked out from it. The layouts are
// not built yet; layouts() does that on first use. Without a data module the base form gets a null
// dispatcher.
Form::TF_RDemonstrativoResultadoVendaFaturamento(QWidget *parent)
    : TF_Print_Form5(parent, TDataModule_Library::current() ? TDataModule_Library::current()->siLangDispatcher_Main
                                                            : nullptr),
      m_run(std::make_unique<SalesResultRun>()), m_ui(std::make_unique<Ui>(*this)),
      m_output(std::make_unique<Output>(*this))
{
    setObjectName(QStringLiteral("F_RDemonstrativoResultadoVendaFaturamento"));
    // The caption has no translation: it replaces the base form's entry.
    siLang_F_Print_Form5->add(QString(), TsiLang::Item::Caption, {FormCaption, FormCaption, FormCaption});
    setWindowTitle(FormCaption);

    QVBoxLayout *client = clientLayout();
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    createPanel1();
    createCurrencyPanels();
    createVariantPanels();
    // The order of these calls is the order of the panels from top to bottom. Only Panel_4 has a
    // stretch factor, so it absorbs the height the others leave.
    client->addWidget(Panel_1);
    client->addWidget(panel_2);
    client->addWidget(panel_2B);
    client->addWidget(Panel_3);
    client->addWidget(Panel_4, 1);
    setTabOrder();
    bindKeys();
    panel_2B->hide();
    adjustHeight();

    // The statement goes to a file from where it is looked at; the export
    // runs the panel for its file (report_form_export.cpp).
    B_Exportar->show();
    connect(B_Exportar, &QToolButton::clicked, this, [this] {
        // The button stays clickable apart from the panels, so the check for a running action is
        // made here, at the time of the click.
        guarded(this, [this] {
            if (!actionRunning())
                B_ExportarClick();
        });
    });
    using I = TsiLang::Item;
    // Alt+X is English's "E&xit".
    siLang_F_Print_Form5->add(QStringLiteral("B_Exportar"), I::Caption,
                              {QStringLiteral("E&xportar"), QStringLiteral("E&xportar"), QStringLiteral("Expor&t")});
    siLang_F_Print_Form5->add(QStringLiteral("B_Exportar"), I::Hint,
                              {QStringLiteral("Exportar"), QStringLiteral("Exportar"), QStringLiteral("Export")});
    siLang_F_Print_Form5->add(QStringLiteral("ckbGraficos"), I::Caption,
                              {QStringLiteral("Página de gráficos"), QStringLiteral("Página de gráficos"),
                               QStringLiteral("Chart page")});
    siLang_F_Print_Form5->apply();
}

Form::~TF_RDemonstrativoResultadoVendaFaturamento()
{
    // The layouts' handlers read the run's queries: they go first.
    m_layouts.reset();
}

// Places the rows from top to bottom with y as a running cursor, so the order of the calls is the
// order on screen. Inserting a row moves all those below it, and PanelHeight1 has to follow.
void Form::createPanel1()
{
    Panel_1 = panel(this, "Panel_1", PanelHeight1);
    QWidget *p = Panel_1;
    const Columns col = columns(this);
    int y = 6;
    // Creates the four widgets of a one-line filter and stores them in the members passed by
    // reference. Each such row moves y by 21 + 3 = 24 px.
    auto row = [&](const QString &text, TNumEdit *&field, const char *fieldName, QLabel *&label,
                   const char *labelName, const QString &initial, QToolButton *&button, const char *buttonName) {
        caption(p, text, CaptionX, y, col.field);
        field = numeric(p, fieldName, col.field, y, FieldW);
        button = lookupButton(p, buttonName, col.button(), y);
        label = description(p, labelName, initial, col.label(), y, col.labelWidth(FormWidth));
        y += RowH + 3;
    };
    // As row, but for a field that takes several lines: the cursor moves by the memo's own height.
    // Empresa starts at y = 6 and is 48 high, so Agente starts at 6 + 48 + 3 = 57.
    auto memoRow = [&](const QString &text, TMemo *&field, const char *fieldName, int height, QLabel *&label,
                       const char *labelName, const QString &initial, QToolButton *&button, const char *buttonName) {
        caption(p, text, CaptionX, y, col.field);
        field = memo(p, fieldName, col.field, y, height);
        button = lookupButton(p, buttonName, col.button(), y);
        label = description(p, labelName, initial, col.label(), y, col.labelWidth(FormWidth));
        y += height + 3;
    };
    const QString todos = QStringLiteral("<Todos>");
    const QString todas = QStringLiteral("<Todas>");
    memoRow(QStringLiteral("Empresa"), dbeEmpresa, "dbeEmpresa", 48, lblEmpresa, "lblEmpresa", todos, B_Empresa,
            "B_Empresa");
    dbeEmpresa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row(QStringLiteral("Agente"), dbeAgente, "dbeAgente", lblAgente, "lblAgente", todos, B_Agente, "B_Agente");
    row(QStringLiteral("Matriz"), edtMatriz, "edtMatriz", txtMatriz, "txtMatriz", todos, btnMatriz, "btnMatriz");
    row(QStringLiteral("Cliente"), dbeCliente, "dbeCliente", lblCliente, "lblCliente", todos, B_Cliente, "B_Cliente");
    row(QStringLiteral("Pedido"), dbePedido, "dbePedido", Label13, "Label13", todos, B_Pedido, "B_Pedido");
    memoRow(QStringLiteral("Linha Produto"), dbeMemoLinhaProdutos, "dbeMemoLinhaProdutos", 40, lblLinha, "lblLinha",
            todos, B_Linha, "B_Linha");
    row(QStringLiteral("Produto"), dbeProduto, "dbeProduto", lblProduto, "lblProduto", todos, B_Produto, "B_Produto");
    row(QStringLiteral("Almoxarifado Custo"), dbeAlmoxarifado, "dbeAlmoxarifado", lblAlmoxarifado, "lblAlmoxarifado",
        QString(), B_Almoxarifado, "B_Almoxarifado");
    row(QStringLiteral("Região Venda"), edtRegiaoVendas, "edtRegiaoVendas", lblRegiaoVendas, "lblRegiaoVendas", todos,
        B_RegiaoVendas, "B_RegiaoVendas");
    row(QStringLiteral("Categoria Pedido"), edtCategoriaPedido, "edtCategoriaPedido", lblCategoriaPedido,
        "lblCategoriaPedido", todas, b_CategoriaPedido, "b_CategoriaPedido");
    // The button of this row is b_TipoPedido although the field is the client type; its click
    // handler searches client types to match.
    row(QStringLiteral("Tipo Cliente"), edtTipoCliente, "edtTipoCliente", lblTipoCliente, "lblTipoCliente", todos,
        b_TipoPedido, "b_TipoPedido");

    // Laid out by hand because the row has two fields and no lookup. With the fields at 103 the
    // first date covers 103 to 193, the "a" stands at 199 and the second date covers 213 to 303.
    caption(p, QStringLiteral("Data Faturamento"), CaptionX, y, col.field);
    cxDataInicial = new TDateEdit(p);
    cxDataInicial->setObjectName(QStringLiteral("cxDataInicial"));
    cxDataInicial->setGeometry(col.field, y, 90, RowH);
    auto *a = new QLabel(QStringLiteral("a"), p);
    a->setGeometry(col.field + 96, y + 3, 10, 16);
    cxDataFinal = new TDateEdit(p);
    cxDataFinal->setObjectName(QStringLiteral("cxDataFinal"));
    cxDataFinal->setGeometry(col.field + 110, y, 90, RowH);
    y += RowH + 3;

    memoRow(QStringLiteral("Tabela Preço"), dbeTabelaPreco, "dbeTabelaPreco", 40, Lbl_TabelaPreco, "Lbl_TabelaPreco",
            todas, Btn_TabelaPreco, "Btn_TabelaPreco");

    ckbQuebraMotivoDevolucao = new QCheckBox(QStringLiteral("Utiliza Quebra por Motivo nas Devoluções"), p);
    ckbQuebraMotivoDevolucao->setObjectName(QStringLiteral("ckbQuebraMotivoDevolucao"));
    ckbQuebraMotivoDevolucao->setGeometry(col.field, y, 400, 19);
    ckbQuebraMotivoDevolucao->setChecked(true);
    y += 21;
    CkBExibiTabelaPreco = new QCheckBox(QStringLiteral("Exibir Tabela de Preço"), p);
    CkBExibiTabelaPreco->setObjectName(QStringLiteral("CkBExibiTabelaPreco"));
    CkBExibiTabelaPreco->setGeometry(col.field, y, 240, 19);
    CkBExibiTabelaPreco->setChecked(false);
    ckbGraficos = new QCheckBox(QStringLiteral("Página de gráficos"), p);
    ckbGraficos->setObjectName(QStringLiteral("ckbGraficos"));
    ckbGraficos->setGeometry(col.field + 250, y, 240, 19);
    ckbGraficos->setChecked(false);

    // Takes memos and numeric edits alike, since both offer setOnExit(). The handler names do not
    // all follow the fields: NumEdit3Exit serves dbeAgente, NumEdit4Exit dbeCliente and
    // NumEdit8Exit dbeProduto. The two dates have no exit handler here; snapshot() reads them as
    // they stand.
    auto exit = [this](auto *field, void (Form::*handler)()) { field->setOnExit([this, handler] { (this->*handler)(); }); };
    exit(dbeEmpresa, &Form::dbeEmpresaExit);
    exit(dbeAgente, &Form::NumEdit3Exit);
    exit(edtMatriz, &Form::edtMatrizExit);
    exit(dbeCliente, &Form::NumEdit4Exit);
    exit(dbePedido, &Form::dbePedidoExit);
    exit(dbeMemoLinhaProdutos, &Form::dbeMemoLinhaProdutosExit);
    exit(dbeProduto, &Form::NumEdit8Exit);
    exit(dbeAlmoxarifado, &Form::dbeAlmoxarifadoExit);
    exit(edtRegiaoVendas, &Form::edtRegiaoVendasExit);
    exit(edtCategoriaPedido, &Form::edtCategoriaPedidoExit);
    exit(edtTipoCliente, &Form::edtTipoClienteExit);
    exit(dbeTabelaPreco, &Form::dbeTabelaPrecoExit);
}

// Creates the currency choice and, in a panel of its own, the quotation that matters when
// converting. They are separate so that rgMoedaPropertiesChange() can hide the second one and
// shrink the form by its height.
void Form::createCurrencyPanels()
{
    const Columns col = columns(this);
    panel_2 = panel(this, "panel_2", PanelHeight2);
    caption(panel_2, QStringLiteral("Moeda"), CaptionX, 4, col.field);
    rgMoeda = radioGroup(panel_2, "rgMoeda", {QStringLiteral("Filtrar Moeda"), QStringLiteral("Converter Para")}, 1, 0);
    rgMoeda->setGeometry(col.field, 2, 130, 48);
    // Beside the radio group, as drawn at 103.
    const int EditX = col.field + 137;
    // With the fields at 103, EditX is 240: the edit covers 240 to 300, the button starts at 303
    // and the description at 333. The row below repeats the same offsets at y = 27.
    edtFiltrarMoeda = numeric(panel_2, "edtFiltrarMoeda", EditX, 4, 60);
    btnFiltrarMoeda = lookupButton(panel_2, "btnFiltrarMoeda", EditX + 63, 4);
    txtFiltrarMoeda = description(panel_2, "txtFiltrarMoeda", QStringLiteral("< Todas >"), EditX + 93, 4,
                                  FormWidth - EditX - 93 - 6);
    edtConverterPara = numeric(panel_2, "edtConverterPara", EditX, 27, 60);
    btnConverterPara = lookupButton(panel_2, "btnConverterPara", EditX + 63, 27);
    txtConverterPara = description(panel_2, "txtConverterPara", QStringLiteral("< Todas >"), EditX + 93, 27,
                                   FormWidth - EditX - 93 - 6);
    edtFiltrarMoeda->setOnExit([this] { edtFiltrarMoedaExit(); });
    edtConverterPara->setOnExit([this] { edtConverterParaExit(); });
    // Attached after the group has its starting index. The handler uses panel_2B and
    // edtDataCotacao, which are created further down, so the index must not change before this
    // method ends.
    rgMoeda->setOnChange([this] { rgMoedaPropertiesChange(); });

    panel_2B = panel(this, "panel_2B", PanelHeight2B);
    rgConverterPara = radioGroup(panel_2B, "rgConverterPara",
                                 {QStringLiteral("Cotação do dia"), QStringLiteral("Utilizar Cotação no valor")}, 1, 0);
    rgConverterPara->setGeometry(col.field, 2, 170, 46);
    edtDataCotacao = new TDateEdit(panel_2B);
    edtDataCotacao->setObjectName(QStringLiteral("edtDataCotacao"));
    edtDataCotacao->setButtons(true, true);
    // Today as the server counts it, like the date the panel starts with.
    edtDataCotacao->setTodaySource([] { return DataHoraServidor().date(); });
    edtDataCotacao->setGeometry(col.field + 177, 4, 120, RowH);
    // The quotation is the one numeric field here with decimals; the others keep the default of 0.
    edtValorCotacao = numeric(panel_2B, "edtValorCotacao", col.field + 177, 27, 120, 2);
}

// Creates the two option groups. The item order is a contract: snapshot() passes the indexes on,
// and B_VisualizaClick() takes index 0 of rdgTipoRel, Analítico, as the statement to stream. A new
// item belongs at the end, or the code that reads the index must change with it.
void Form::createVariantPanels()
{
    const Columns col = columns(this);
    Panel_3 = panel(this, "Panel_3", PanelHeight3);
    caption(Panel_3, QStringLiteral("Categoria"), CaptionX, 2, col.field);
    rdjVendas = radioGroup(Panel_3, "rdjVendas",
                           {QStringLiteral("Somente Vendas"), QStringLiteral("Transferências"),
                            QStringLiteral("Vendas e Transferências")},
                           3, 0);
    rdjVendas->setGeometry(col.field, 1, col.rest(FormWidth), 25);

    Panel_4 = panel(this, "Panel_4", 0);
    caption(Panel_4, QStringLiteral("Opção"), CaptionX, 4, col.field);
    // Starts at index 1, Sintético. Four columns for four items keep the group on one line, as the
    // 25 px height requires.
    rdgTipoRel = radioGroup(Panel_4, "rdgTipoRel",
                            {QStringLiteral("Analítico"), QStringLiteral("Sintético"),
                             QStringLiteral("Sintético por Cliente"), QStringLiteral("Somente Resumo")},
                            4, 1);
    rdgTipoRel->setGeometry(col.field, 2, col.rest(FormWidth), 25);
}

void Form::setTabOrder()
{
    // Lookup buttons are left out because they take no focus. Qt links widgets of one window, so
    // the controls must already sit in this form when this runs.
    QList<QWidget *> order{dbeEmpresa,         dbeAgente,      edtMatriz,     dbeCliente,
                           dbePedido,          dbeMemoLinhaProdutos, dbeProduto, dbeAlmoxarifado,
                           edtRegiaoVendas,    edtCategoriaPedido, edtTipoCliente, cxDataInicial,
                           cxDataFinal,        dbeTabelaPreco, ckbQuebraMotivoDevolucao, CkBExibiTabelaPreco,
                           ckbGraficos};
    // Keyboard focus belongs to the single radio buttons, not to the group, so each button goes
    // into the chain.
    auto group = [&](TRadioGroup *g) {
        for (int i = 0; i < g->items().size(); ++i)
            order << g->button(i);
    };
    group(rgMoeda);
    order << edtFiltrarMoeda << edtConverterPara;
    group(rgConverterPara);
    order << edtDataCotacao << edtValorCotacao;
    group(rdjVendas);
    group(rdgTipoRel);
    // Qt sets the order pair by pair: for fields a, b and c the calls are (a, b) and (b, c). Going
    // from front to back keeps the earlier links intact.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void Form::bindKeys()
{
    // F3 in a field clicks its lookup button (a disabled one does nothing).
    auto f3 = [this](auto *field, QToolButton *button) {
        // The signal is named through the field's own type, so that one lambda serves both memos
        // and numeric edits. F3 with a modifier is left alone. Going through click() gives the key
        // the same guarded path as the mouse.
        connect(field, &std::remove_pointer_t<decltype(field)>::keyDown, this, [button](QKeyEvent *e) {
            if (e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier) {
                e->accept();
                button->click();
            }
        });
    };
    f3(dbeEmpresa, B_Empresa);
    f3(dbeAgente, B_Agente);
    f3(dbeCliente, B_Cliente);
    f3(dbePedido, B_Pedido);
    f3(dbeMemoLinhaProdutos, B_Linha);
    f3(dbeProduto, B_Produto);
    f3(dbeAlmoxarifado, B_Almoxarifado);
    f3(dbeTabelaPreco, Btn_TabelaPreco);
    f3(edtMatriz, btnMatriz);
    f3(edtRegiaoVendas, B_RegiaoVendas);
    f3(edtCategoriaPedido, b_CategoriaPedido);
    f3(edtTipoCliente, b_TipoPedido);
    f3(edtFiltrarMoeda, btnFiltrarMoeda);
    f3(edtConverterPara, btnConverterPara);

    // Runs the handler inside guarded(), so that what a search raises, such as the error for a
    // missing dialog, is dealt with there and does not escape into Qt's event loop.
    auto click = [this](QToolButton *b, void (Form::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { guarded(this, [&] { (this->*handler)(); }); });
    };
    click(B_Empresa, &Form::B_EmpresaClick);
    click(B_Agente, &Form::B_AgenteClick);
    click(btnMatriz, &Form::btnMatrizClick);
    click(B_Cliente, &Form::B_ClienteClick);
    click(B_Pedido, &Form::B_PedidoClick);
    click(B_Linha, &Form::B_LinhaClick);
    click(B_Produto, &Form::B_ProdutoClick);
    click(B_Almoxarifado, &Form::B_AlmoxarifadoClick);
    click(B_RegiaoVendas, &Form::B_RegiaoVendasClick);
    click(b_CategoriaPedido, &Form::b_CategoriaPedidoClick);
    click(b_TipoPedido, &Form::b_TipoPedidoClick);
    click(Btn_TabelaPreco, &Form::Btn_TabelaPrecoClick);
    click(btnFiltrarMoeda, &Form::btnFiltrarMoedaClick);
    click(btnConverterPara, &Form::btnConverterParaClick);
}

// Asks isHidden() rather than isVisible(): before the form is shown its children are not visible,
// yet only panel_2B has been hidden on purpose. With the panel hidden the form is FormHeight - 50
// high, otherwise FormHeight.
void Form::adjustHeight()
{
    // From what is shown, never by adding and subtracting: repeated switches
    // cannot drift.
    const int height = FormHeight - (panel_2B->isHidden() ? PanelHeight2B : 0);
    setFixedSize(FormWidth, height);
}

// Builds the layouts on first use and keeps them for later runs. They hold on to *m_run, so the
// run object must not be replaced while they exist.
LayoutSet &Form::layouts()
{
    if (!m_layouts)
        m_layouts = std::make_unique<SalesLayouts>(*m_run);
    return *m_layouts;
}

FormUi &Form::formUi()
{
    return *m_ui;
}

// The caller keeps ownership, and the output has to stay alive while it is set. Null brings back
// the form's own output. The pointer is read when a run starts, so a change during a run takes
// effect with the next one.
void Form::setReportOutput(ReportOutput *output)
{
    m_outputOverride = output;
}

// Starts from m_kept so that values without a control, such as cnpjMatriz, vLinhaProdutos and the
// lists of the last run, survive; then each control overwrites its own entry. A new filter control
// must be copied here, or the run will see the kept value and not the one on screen.
FormState Form::snapshot() const
{
    FormState s = m_kept;
    s.caption = windowTitle();
    s.language = siLang_F_Print_Form5->activeLanguage();
    s.dbeEmpresa = dbeEmpresa->toPlainText();
    s.dbeAgente = dbeAgente->value();
    s.edtMatriz = edtMatriz->value();
    s.edtMatrizText = edtMatriz->text();
    s.txtMatriz = txtMatriz->text();
    s.dbeCliente = dbeCliente->value();
    s.dbePedido = dbePedido->value();
    s.dbeMemoLinhaProdutos = dbeMemoLinhaProdutos->toPlainText();
    s.dbeProduto = dbeProduto->value();
    s.dbeAlmoxarifado = dbeAlmoxarifado->value();
    s.edtRegiaoVendas = edtRegiaoVendas->value();
    s.edtCategoriaPedido = edtCategoriaPedido->value();
    s.edtTipoCliente = edtTipoCliente->value();
    // The dates go in twice, as the text in the edit and as a date, so that the reader of the
    // state can also see what was typed.
    s.cxDataInicialText = cxDataInicial->editText();
    s.cxDataFinalText = cxDataFinal->editText();
    s.cxDataInicial = cxDataInicial->date();
    s.cxDataFinal = cxDataFinal->date();
    s.dbeTabelaPreco = dbeTabelaPreco->toPlainText();
    s.ckbQuebraMotivoDevolucao = ckbQuebraMotivoDevolucao->isChecked();
    s.CkBExibiTabelaPreco = CkBExibiTabelaPreco->isChecked();
    s.rgMoeda = rgMoeda->itemIndex();
    s.edtFiltrarMoeda = edtFiltrarMoeda->value();
    s.txtFiltrarMoeda = txtFiltrarMoeda->text();
    s.edtConverterPara = edtConverterPara->value();
    s.txtConverterPara = txtConverterPara->text();
    s.rgConverterPara = rgConverterPara->itemIndex();
    s.edtDataCotacaoText = edtDataCotacao->editText();
    s.edtDataCotacao = edtDataCotacao->date();
    s.edtValorCotacao = edtValorCotacao->value();
    s.rdjVendas = rdjVendas->itemIndex();
    s.rdgTipoRel = rdgTipoRel->itemIndex();
    return s;
}

// ---------------------------------------------------------------------------
// Show and run

void Form::FormShow()
{
    TF_Print_Form5::FormShow();
    const FormState shown = shownPanel();
    dbeEmpresa->setPlainText(shown.dbeEmpresa);
    // Setting the text from code is not leaving the field, so the handler is called to bring the
    // description and m_kept up to date.
    dbeEmpresaExit();
    cxDataInicial->setDate(shown.cxDataInicial);
    cxDataFinal->setDate(shown.cxDataFinal);
    // Filtering by the national currency, which the handler reads itself.
    rgMoedaPropertiesChange();
    nomenclaturaRegistroExterior = sales_result::nomenclaturaRegistroExterior();
    dbeMemoLinhaProdutos->setPlainText(shown.dbeMemoLinhaProdutos);
    dbeTabelaPreco->setPlainText(shown.dbeTabelaPreco);
}

// Runs the report for both the preview and the print button. It sets up a control and a background
// runner, executes the run on a snapshot of the panel, tears the set-up down and then judges the
// outcome. A normal return means that the report was sent; anything else leaves by an exception.
void Form::B_VisualizaClick(QObject *Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    // Chosen before the run starts: the output set with setReportOutput() goes before the form's
    // own.
    ReportOutput &output = m_outputOverride ? *m_outputOverride : *m_output;
    // The statements and the fill run on another thread (why: run_control.h);
    // the guard keeps a second action out meanwhile.
    m_control = std::make_unique<RunControl>();
    m_run->setControl(m_control.get());
    // Index 0, Analítico, streams in blocks of 1000 rows; the other three types pass 0.
    m_run->setOpening({Opening::Print, rdgTipoRel->itemIndex() == 0 ? StreamRows : 0});
    // Installed anew for each run, because endRun() clears it. The work it is given uses
    // m_control, so the control must live until the runner is removed.
    m_run->setBackground([this](const std::function<void()> &work) {
        // Past the checks and their lookups: the rows counted are the report's.
        m_control->watch(db::connectionByName(m_run->databaseName()));
        runInBackground(this, *m_control, work, QStringLiteral("Lendo os dados"), frozenDuringRun());
    });
    RunResult r;
    try {
        // The sender tells printing from previewing: true for B_Imprime, false for anything else.
        r = m_run->execute(snapshot(), Sender == B_Imprime, *m_ui, layouts(), output);
    } catch (const RunCancelled &) {
        // The user's own cancel ends without a message, so it becomes a SilentAbort, while other
        // errors keep their type and travel on. Both need endRun() first, or the run would keep
        // its rows and a pointer to this control.
        endRun();
        throw SilentAbort();
    } catch (...) {
        endRun();
        throw;
    }
    // Called before the outcome is looked at, so the rows are already released while a message box
    // waits for the user.
    endRun();
    // Kept for the next snapshot(). A run that was cancelled or failed does not get here and
    // leaves the earlier lists in place.
    m_kept.lists = r.lists;
    if (r.outcome == RunResult::Outcome::NoData)
        m_ui->show(noDataDialog());
    // NoData comes through here as well: its box is shown first and then the action is aborted.
    // Only Sent returns normally to the caller.
    if (r.outcome != RunResult::Outcome::Sent)
        throw SilentAbort();
}

// Passes its sender on, since B_VisualizaClick() recognises a print request by it.
void Form::B_ImprimeClick(QObject *Sender)
{
    B_VisualizaClick(Sender);
}

// Covers the filter panels and thereby all the fields and lookup buttons on them. B_Exportar is
// not among them and checks for a running action itself.
QList<QWidget *> Form::frozenDuringRun() const
{
    return {Panel_1, panel_2, panel_2B, Panel_3, Panel_4};
}

// Undoes the set-up of B_VisualizaClick() in an order that matters: the runner and the run's
// pointer to the control are cleared first, and m_control is destroyed after that, so that nothing
// is left pointing to a deleted control.
void Form::endRun()
{
    m_run->setBackground({});
    m_run->setControl(nullptr);
    // Nothing prints from the rows once the output is done with them: a
    // year's rows would otherwise stay until the next run.
    m_run->closeAll();
    m_control.reset();
    releaseFreedMemoryLater();
}

// ---------------------------------------------------------------------------
// Leaving the fields

void Form::leave(QWidget *field, QLabel *label)
{
    // Common path of all the exit handlers. leaveField() identifies the field by its object name,
    // works on the local state s and reports in r what the form has to show. The form itself is
    // changed only below, from that result.
    FormState s = snapshot();
    const Leave r = leaveField(s, field->objectName(), nomenclaturaRegistroExterior);
    if (r.box)
        m_ui->show(*r.box);
    // Absent when the field's text is to stay, so that an untouched field is not rewritten. The
    // two casts cover the kinds of field passed here, memos and line edits.
    if (r.text) {
        if (auto *m = qobject_cast<TMemo *>(field))
            m->setPlainText(*r.text);
        else if (auto *e = qobject_cast<QLineEdit *>(field))
            e->setText(*r.text);
    }
    label->setText(r.label);
    // The flag says that leaving the field also set the quotation; the number itself is in the
    // state, not in r.
    if (r.edtValorCotacao)
        edtValorCotacao->setValue(s.edtValorCotacao);
    // Stored before the abort or the return of focus, so the values derived on leaving reach the
    // lookup buttons and the next snapshot() in those cases too.
    m_kept = s;
    if (r.abort)
        abortLeave(field);
    else if (r.keepFocus)
        field->setFocus();
}

// Each handler pairs a field with its own description label; leave() does the rest. A wrong pair
// would still compile and write the description beside another field.
void Form::dbeEmpresaExit() { leave(dbeEmpresa, lblEmpresa); }
void Form::NumEdit3Exit() { leave(dbeAgente, lblAgente); }
void Form::edtMatrizExit() { leave(edtMatriz, txtMatriz); }
void Form::NumEdit4Exit() { leave(dbeCliente, lblCliente); }
void Form::dbePedidoExit() { leave(dbePedido, Label13); }
void Form::dbeMemoLinhaProdutosExit() { leave(dbeMemoLinhaProdutos, lblLinha); }
void Form::NumEdit8Exit() { leave(dbeProduto, lblProduto); }
void Form::dbeAlmoxarifadoExit() { leave(dbeAlmoxarifado, lblAlmoxarifado); }
void Form::edtRegiaoVendasExit() { leave(edtRegiaoVendas, lblRegiaoVendas); }
void Form::edtCategoriaPedidoExit() { leave(edtCategoriaPedido, lblCategoriaPedido); }
void Form::edtTipoClienteExit() { leave(edtTipoCliente, lblTipoCliente); }
void Form::dbeTabelaPrecoExit() { leave(dbeTabelaPreco, Lbl_TabelaPreco); }
void Form::edtFiltrarMoedaExit() { leave(edtFiltrarMoeda, txtFiltrarMoeda); }
void Form::edtConverterParaExit() { leave(edtConverterPara, txtConverterPara); }

// Keeps the two currency fields exclusive: the one in use is unlocked and set to the national
// currency, the other is emptied and locked. A currency chosen earlier is therefore replaced on
// each switch. FormShow() also calls this to give the panel its starting state.
void Form::rgMoedaPropertiesChange()
{
    const double nacional = moedaNacional();
    const bool converter = rgMoeda->itemIndex() == 1;
    panel_2B->setVisible(converter);
    // Comes after the visibility change, because the height is worked out from whether panel_2B is
    // hidden.
    adjustHeight();
    setEditable(edtFiltrarMoeda, !converter);
    btnFiltrarMoeda->setEnabled(!converter);
    setEditable(edtConverterPara, converter);
    btnConverterPara->setEnabled(converter);
    if (converter) {
        edtFiltrarMoeda->setText(QString());
        txtFiltrarMoeda->clear();
        edtConverterPara->setValue(nacional);
        // setValue() alone leaves the description empty; the exit handler looks the currency up as
        // if the user had left the field.
        edtConverterParaExit();
        // Set after the exit handler, so the quotation date is the server's current one on each
        // switch to converting.
        edtDataCotacao->setDate(DataHoraServidor().date());
    } else {
        edtConverterPara->setText(QString());
        txtConverterPara->clear();
        edtFiltrarMoeda->setValue(nacional);
        edtFiltrarMoedaExit();
    }
}

// ---------------------------------------------------------------------------
// Lookup buttons

void Form::chosen(TNumEdit *field, const QVariant &value, void (Form::*exit)())
{
    // A search closed without a choice leaves the field, its description and the focus as they
    // were.
    if (!chosenValue(value))
        return;
    field->setText(value.toString());
    // The field takes the focus here and is not being left, so its exit handler is called directly
    // afterwards to fill the description.
    field->setFocus();
    (this->*exit)();
}

void Form::chosenLine(TMemo *field, const QVariant &value, void (Form::*exit)())
{
    if (!chosenValue(value))
        return;
    // Adds to the lines already there, where chosen() replaces the value; a memo filter can hold
    // several codes.
    field->addLine(value.toString());
    field->setFocus();
    (this->*exit)();
}

void Form::B_EmpresaClick()
{
    // Duplicates are not checked: the run lists what the memo lists.
    chosenLine(dbeEmpresa, pesquisaGlobal5(empresaSearch()), &Form::dbeEmpresaExit);
}

void Form::B_AgenteClick()
{
    chosen(dbeAgente, pesquisaGlobal5(agenteSearch()), &Form::NumEdit3Exit);
}

void Form::btnMatrizClick()
{
    // A new head office drops the client chosen under the old one.
    dbeCliente->setText(QString());
    // Written by hand, since the client's exit handler is not called here.
    lblCliente->setText(QStringLiteral("< Todos >"));
    chosen(edtMatriz, pesquisaGlobal5(matrizSearch(nomenclaturaRegistroExterior)), &Form::edtMatrizExit);
}

void Form::B_ClienteClick()
{
    // The search takes the head office from two places: its number from the field and cnpjMatriz
    // from m_kept. The latter is stored by leave(), so the exit handler of edtMatriz has to run
    // first, as chosen() makes sure after a lookup.
    chosen(dbeCliente, pesquisaGlobal5(clienteSearch(nomenclaturaRegistroExterior, edtMatriz->value(), m_kept.cnpjMatriz)),
           &Form::NumEdit4Exit);
}

void Form::B_PedidoClick()
{
    // Passes the agent and the client now on the panel, so the search depends on what those two
    // fields hold at the time of the click.
    chosen(dbePedido, pesquisaGlobal5(pedidoSearch(dbeAgente->value(), dbeCliente->value())), &Form::dbePedidoExit);
}

void Form::B_LinhaClick()
{
    // The memo's text goes through excludeListed() before a new line is added, and is written back
    // only if that changed it.
    const QString text = excludeListed(5, dbeMemoLinhaProdutos->toPlainText());
    if (text != dbeMemoLinhaProdutos->toPlainText())
        dbeMemoLinhaProdutos->setPlainText(text);
    chosenLine(dbeMemoLinhaProdutos, pesquisaGlobal5(linhaSearch()), &Form::dbeMemoLinhaProdutosExit);
}

void Form::B_ProdutoClick()
{
    // Uses the order on the panel and the product lines from m_kept, which leave() stores; lines
    // typed in the memo count once that field has been left.
    chosen(dbeProduto, pesquisaGlobal5(produtoSearch(dbePedido->value(), m_kept.vLinhaProdutos)), &Form::NumEdit8Exit);
}

void Form::B_AlmoxarifadoClick()
{
    // This lookup uses another shared dialog, which takes its statement through a member and not
    // as an argument; Sql must be set before Open(). Like the first dialog, it has to exist
    // already.
    TF_PesquisaGlobal5Report *dialog = F_PesquisaGlobal5Report;
    if (!dialog)
        throw std::logic_error("search dialogs not created");
    dialog->parametrosPesquisa.Sql = almoxarifadoSql();
    // The caller owns the returned list. Null and empty both mean no choice, and of several values
    // the first is taken, because the field holds a single code.
    const std::unique_ptr<QStringList> values = dialog->Open();
    if (!values || values->isEmpty())
        return;
    chosen(dbeAlmoxarifado, QVariant(values->first()), &Form::dbeAlmoxarifadoExit);
}

void Form::B_RegiaoVendasClick()
{
    chosen(edtRegiaoVendas, pesquisaGlobal5(regiaoVendasSearch()), &Form::edtRegiaoVendasExit);
}

void Form::b_CategoriaPedidoClick()
{
    chosen(edtCategoriaPedido, pesquisaGlobal5(categoriaPedidoSearch()), &Form::edtCategoriaPedidoExit);
}

void Form::b_TipoPedidoClick()
{
    chosen(edtTipoCliente, pesquisaGlobal5(tipoClienteSearch()), &Form::edtTipoClienteExit);
}

void Form::Btn_TabelaPrecoClick()
{
    // Same steps as in B_LinhaClick(), with 3 as the first argument: filter the text, write it
    // back if it changed, then search and add the chosen line.
    const QString text = excludeListed(3, dbeTabelaPreco->toPlainText());
    if (text != dbeTabelaPreco->toPlainText())
        dbeTabelaPreco->setPlainText(text);
    chosenLine(dbeTabelaPreco, pesquisaGlobal5(tabelaPrecoSearch()), &Form::dbeTabelaPrecoExit);
}

void Form::btnFiltrarMoedaClick()
{
    // A disabled button sends no clicks, so this check matters when the method is called directly:
    // a locked currency field must stay empty while the other one is in use.
    if (btnFiltrarMoeda->isEnabled())
        chosen(edtFiltrarMoeda, pesquisaGlobal5(moedaSearch()), &Form::edtFiltrarMoedaExit);
}

void Form::btnConverterParaClick()
{
    // Mirror of btnFiltrarMoedaClick(): the same currency search, with the result going to the
    // field used for converting.
    if (btnConverterPara->isEnabled())
        chosen(edtConverterPara, pesquisaGlobal5(moedaSearch()), &Form::edtConverterParaExit);
}

} // namespace ardel
