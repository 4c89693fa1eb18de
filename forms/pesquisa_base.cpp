/*
 * Drives a search dialog over one query: a grid shows the rows through ModeloPesquisa, and OK,
 * double-click, Enter or Escape ends the dialog by accept or reject. PesquisaBase owns the query
 * and the model, translates between grid rows and dataset rows, and reads typed values from the
 * current row. PesquisaQuadro adds the search controls. They feed montaWhere, which rewrites lines
 * in m_linhas and sets m_valor, and ordenaPor, which rewrites the order; neither touches the
 * server until abreLinhas sends the lines. Opening always happens between inicioTroca and fimTroca
 * on the model, and QueryAfterOpen runs before the first row becomes current.
 */
#include "forms/pesquisa_base.h"

#include "session/guard.h"
#include "forms/pesquisa_modelo.h"
#include "forms/toolbar_kit.h"
#include "session/db/query.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

namespace ardel::pesquisa {

using ardel::db::FieldType;

// Qt keeps override cursors on a stack, so each object must pop exactly the one it pushed. Nested
// objects are fine: the hourglass stays until the outermost one is destroyed.
CursorEspera::CursorEspera()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CursorEspera::~CursorEspera()
{
    QApplication::restoreOverrideCursor();
}

// Keypad Enter carries KeypadModifier, so that bit is masked out first. Shift, Ctrl or Alt with
// Enter still fails the test.
static bool ehEnter(const QKeyEvent *k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

PesquisaBase::PesquisaBase(QWidget *parent)
    : QDialog(parent), Query(new ardel::db::Query(QStringLiteral("Data_Base")))
{
    setWindowTitle(QStringLiteral("Pesquisa "));

    // The model holds on to the query it is given here, which sets the order of deletion in the
    // destructor.
    m_modelo = new ModeloPesquisa(*Query, this);
    m_grade = new QTableView(this);
    m_grade->setModel(m_modelo);
    // With no edit triggers a double-click never opens a cell editor, which leaves it free to mean
    // OK.
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->setTabKeyNavigation(true);
    m_grade->setWordWrap(false);
    // Fixed row heights: the grid never measures a row of a large result.
    m_grade->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Four pixels on top of the font height: a 16 pixel font gives rows of 20.
    m_grade->verticalHeader()->setDefaultSectionSize(m_grade->fontMetrics().height() + 4);
    m_grade->verticalHeader()->setMinimumWidth(12);
    m_grade->horizontalHeader()->setHighlightSections(false);
    m_grade->horizontalHeader()->setSectionsClickable(true);
    m_grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont negrito = m_grade->horizontalHeader()->font();
    negrito.setBold(true);
    m_grade->horizontalHeader()->setFont(negrito);
    m_grade->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the signal's point is in viewport coordinates, so it is mapped through the
    // viewport and not through the grid, whose origin lies above the header.
    connect(m_grade, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mostraMenu1(m_grade->viewport()->mapToGlobal(p)); });
    connect(m_grade, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &) { guarded(this, [&] { B_OKClick(); }); });

    B_OK = toolbar::makeButton(this, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                               QStyle::SP_DialogOkButton);
    B_Cancela = toolbar::makeButton(this, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                    QStyle::SP_DialogCancelButton);
    connect(B_OK, &QToolButton::clicked, this, [this] { guarded(this, [&] { B_OKClick(); }); });
    connect(B_Cancela, &QToolButton::clicked, this, [this] { guarded(this, [&] { B_CancelaClick(); }); });

    Word_Search = new QLineEdit(this);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    // The filter lets the dialog see Enter before the line edit and the window shortcuts do; see
    // eventFilter.
    Word_Search->installEventFilter(this);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    // PopupMenu2 is still null when this connection is made. The lambda reads the member only when
    // it runs, after the constructor has filled it.
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(Qt::Key_F3);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    // Qt has separate key codes for the main Return key and the keypad Enter, so both are listed.
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(Qt::Key_Escape);
    // The form's menu keys work anywhere in the window.
    for (QAction *a : {Pesquisar1, OK1, Cancela1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the actions to the dialog as well keeps their shortcuts active while the popup
        // menu is closed.
        addAction(a);
    }
    connect(OK1, &QAction::triggered, this, [this] { guarded(this, [&] { B_OKClick(); }); });
    connect(Cancela1, &QAction::triggered, this, [this] { guarded(this, [&] { B_CancelaClick(); }); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mostraMenu1(mapToGlobal(p)); });
}

// Teardown runs from reader to source: grid, model, query.
PesquisaBase::~PesquisaBase()
{
    // The model reads the query: it goes first.
    m_grade->setModel(nullptr);
    // The model is also a child of the dialog. Left to Qt, it would be destroyed by the base class
    // destructor, after Query was already gone.
    delete m_modelo;
    m_modelo = nullptr;
    delete Query;
}

void PesquisaBase::mostraMenu1(const QPoint &pos)
{
    PopupMenu1->popup(pos);
}

// Enter in the search box arrives in two steps. Qt first offers the key as ShortcutOverride;
// accepting it there stops the OK1 shortcut, and the key then returns as an ordinary KeyPress,
// which runs Word_SearchKeyDown. Without the first step Enter would close the dialog instead of
// searching.
bool PesquisaBase::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == Word_Search) {
        // Enter in the search box belongs to the box's own menu, ahead of the
        // form's OK key.
        if (ev->type() == QEvent::ShortcutOverride && ehEnter(static_cast<QKeyEvent *>(ev))) {
            ev->accept();
            return true;
        }
        if (ev->type() == QEvent::KeyPress && ehEnter(static_cast<QKeyEvent *>(ev))) {
            Word_SearchKeyDown();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

// Returns only when the text may be used, so a caller can go on right after the call. Otherwise
// the exception leaves the caller too.
void PesquisaBase::recusaNulo(const QString &texto)
{
    if (!temNulo(texto))
        return;
    QMessageBox::warning(this, windowTitle(), mensagemNulo());
    throw SilentAbort();
}

void PesquisaBase::B_OKClick()
{
    accept();
}

void PesquisaBase::B_CancelaClick()
{
    reject();
}

// Query must already have its statement. inicioTroca and fimTroca must stay paired, so the failure
// path closes the swap before passing the exception on; QueryAfterOpen is then skipped.
void PesquisaBase::abreConsulta()
{
    m_modelo->inicioTroca();
    try {
        Query->open();
    } catch (...) {
        m_modelo->fimTroca();
        throw;
    }
    m_modelo->fimTroca();
    // Runs before vaiPara so that any column hidden here is already hidden when the first visible
    // one is chosen.
    QueryAfterOpen();
    if (m_modelo->rowCount() > 0)
        vaiPara(0);
}

void PesquisaBase::fechaConsulta()
{
    m_modelo->inicioTroca();
    Query->close();
    m_modelo->fimTroca();
}

int PesquisaBase::linhaAtual() const
{
    const QModelIndex i = m_grade->currentIndex();
    if (!i.isValid())
        return -1;
    // The opposite conversion to the one in vaiPara: grid row in, dataset row out.
    return m_modelo->linhaDados(i.row());
}

void PesquisaBase::vaiPara(int linhaDados)
{
    const int v = m_modelo->linhaView(linhaDados);
    // The model has no grid row for this dataset row, so the current row stays as it is.
    if (v < 0)
        return;
    int coluna = 0;
    // Finds the first visible column: with columns 0 and 1 hidden, the current cell lands in
    // column 2.
    while (coluna < m_modelo->columnCount() && m_grade->isColumnHidden(coluna))
        ++coluna;
    const QModelIndex i = m_modelo->index(v, coluna);
    m_grade->setCurrentIndex(i);
    m_grade->scrollTo(i);
}

// Although const, this moves the query's record pointer to the grid's current row. A null field
// and a missing row both give an invalid QVariant, so the caller cannot tell them apart.
QVariant PesquisaBase::valorCampo(int campo) const
{
    const int linha = linhaAtual();
    if (!Query->isActive() || linha < 0 || linha >= Query->recordCount() || campo < 0
        || campo >= Query->fieldCount())
        return {};
    // Rows count from 0 here and records from 1: row 0 is record 1.
    Query->setRecNo(linha + 1);
    const ardel::db::Field f = Query->field(campo);
    if (f.isNull())
        return {};
    switch (f.type()) {
    case FieldType::Integer:
        return QVariant(qlonglong(f.asInteger()));
    case FieldType::Float: {
        // Whole numbers (codes) come back exact; fractions as double.
        const QString d = f.asDecimal();
        bool ok = false;
        // Going through text avoids the rounding of a double: "1050" parses and returns as the
        // integer 1050, while "10.5" fails to parse and returns as the double 10.5.
        const qlonglong n = d.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        return QVariant(f.asFloat());
    }
    case FieldType::Date:
        return QVariant(f.asDate());
    case FieldType::DateTime:
        return QVariant(f.asDateTime());
    case FieldType::Boolean:
        return QVariant(f.asBoolean());
    case FieldType::Blob:
        return QVariant(f.asBlob());
    case FieldType::String:
        break;
    }
    return QVariant(f.asString());
}

// ---------------------------------------------------------------------------

PesquisaQuadro::PesquisaQuadro(QWidget *parent, const QStringList &operadores)
    : PesquisaBase(parent)
{
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operadores);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), this);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    // Radio buttons with the same parent exclude each other, so one is always checked after this
    // line.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), this);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), this);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));

    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    // Shown in the menu; the key itself is taken by the search box.
    Localizar1->setShortcut(Qt::Key_Return);
    // Tied to its own widget, this Return does not compete with the window-wide Return of OK1.
    Localizar1->setShortcutContext(Qt::WidgetShortcut);
}

// The value is not used: it travels as a bound parameter and never becomes part of the predicate
// text.
QString PesquisaQuadro::Predicado(const QString &operador, const QString &) const
{
    return predicado(operador);
}

Caixa PesquisaQuadro::caixa() const
{
    if (RadioMaiuscula->isChecked())
        return Caixa::Maiuscula;
    if (RadioMinuscula->isChecked())
        return Caixa::Minuscula;
    return Caixa::Identico;
}

// Sends m_linhas as they stand, so montaWhere or ordenaPor must run first for a change to show.
// The binding is inside the try as well, because vincula throws on a refused value and the model's
// swap must still be closed.
void PesquisaQuadro::abreLinhas()
{
    m_modelo->inicioTroca();
    try {
        // Joined by line breaks, so a "--" comment ending one line cannot swallow the next.
        Query->setSql(m_linhas.join(u'\n'));
        vincula(*Query, m_vinculos);
        if (ardel::db::Param *p = Query->findParam(QLatin1String(ParametroValor)))
            p->setString(m_valor);
        Query->open();
    } catch (...) {
        m_modelo->fimTroca();
        throw;
    }
    m_modelo->fimTroca();
    QueryAfterOpen();
    if (m_modelo->rowCount() > 0)
        vaiPara(0);
}

// With column NOME, upper case, "Iniciado" and the text "ana ", the line becomes WHERE
// Upper(CAST("NOME" AS text)) LIKE plus the parameter, and m_valor becomes "ANA%". An unknown
// comparison throws in linhaWhere, before m_valor or m_linhas change.
void PesquisaQuadro::montaWhere()
{
    const Caixa c = caixa();
    const QString operador = ComboBox2->currentText();
    const QString linha = linhaWhere(ComboBox1->currentText(), c, operador);
    m_valor = valorPredicado(operador, valorCaixa(Word_Search->text(), c));
    trocaWhere(m_linhas, linha);
}

void PesquisaQuadro::ordenaPor(const QString &coluna)
{
    trocaOrderBy(m_linhas, coluna);
}

void PesquisaQuadro::preencheColunas()
{
    ComboBox1->clear();
    // montaWhere uses the chosen entry as the column name in the SQL, so the entries must stay the
    // exact field names.
    ComboBox1->addItems(Query->fieldNames());
}

int PesquisaBase::larguraParaColunas(int colunas, int larguraAtual, int areaColunas, int padrao, int maximo)
{
    // The current width less the columns' share is what borders and margins take. Width 600 with
    // area 560 leaves 40; 700 pixels of columns then ask for 740.
    const int largura = larguraAtual - areaColunas + colunas;
    return std::max(padrao, std::min(largura, maximo));
}

// Columns must be sized and hidden before this call, since it adds up the visible widths as they
// are. It can also narrow a dialog, though not below padrao.
void PesquisaBase::cabeColunas(int padrao)
{
    int colunas = 0;
    for (int c = 0; c < m_modelo->columnCount(); ++c)
        if (!m_grade->isColumnHidden(c))
            colunas += m_grade->columnWidth(c);
    // Room for the vertical scroll bar, which a long list shows.
    colunas += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grade) + 2;
    // What the columns get of the dialog's width: the grid spans it, less
    // the row indicator and the frame. Sizes from hints: before the first
    // showing the grid's own geometry is not laid out yet.
    const int indicador = m_grade->verticalHeader()->isHidden() ? 0 : m_grade->verticalHeader()->sizeHint().width();
    const int area = width() - indicador - 2 * m_grade->frameWidth();
    // Without a screen the upper limit equals padrao, so the dialog gets exactly that width. On a
    // screen 1920 wide the limit is 1728.
    int maximo = padrao;
    if (const QScreen *tela = screen())
        maximo = std::max(padrao, tela->availableGeometry().width() * 9 / 10);
    resize(larguraParaColunas(colunas, width(), area, padrao, maximo), height());
}

} // namespace ardel::pesquisa
