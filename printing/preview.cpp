/*
 * Builds the modal window that shows a report and carries its navigation, zoom, print and export
 * commands. Execute hands a source to the viewer and runs the dialog; the page box taking the
 * focus then starts the generation, so the source has to be set before the window is shown. When
 * the source fills in the background, a timer polls it until the fill ends and keeps the status
 * line, the shown page and the export commands in step. The viewer's signals write its page and
 * status back to the box and the label.
 */
#include "printing/preview.h"

#include "session/guard.h"
#include "forms/numedit.h"
#include "forms/toolbar_kit.h"
#include "printing/page_viewer.h"
#include "printing/preview_source.h"
#include "printing/report_source.h"
#include "printing/engine/report.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace ardel {

// Not an owner: installPreviewAsScreenViewer and the print form set it to the window they are
// about to run, and that window's destructor clears it.
TF_Preview *F_Preview = nullptr;

namespace {

// Speed buttons never take the focus.
QToolButton *speedButton(QToolButton *b)
{
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QFrame *panel(QWidget *parent, const QString &name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    return f;
}

} // namespace

// Builds the widgets first and connects them last, so the initial page number and the filling of
// the zoom list run no handler.
TF_Preview::TF_Preview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    resize(979, 692);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Tool bar.
    ToolBar1 = panel(this, QStringLiteral("ToolBar1"));
    ToolBar1->setFrameShape(QFrame::NoFrame);
    auto *bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 2, 0, 2);
    bar->setSpacing(0);
    B_Sair = speedButton(toolbar::makeButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                             QStringLiteral("Fechar a janela"), QStyle::SP_DialogCloseButton));
    B_Imprime = speedButton(toolbar::makeButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                                QStringLiteral("Imprimir o relatório"), QStyle::SP_FileIcon));
    B_Exportar = speedButton(toolbar::makeButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                                 QStringLiteral("Exportar"), QStyle::SP_DialogSaveButton));
    B_Exportar->hide();
    ToolButton7 = toolbar::makeDivider(ToolBar1, QStringLiteral("ToolButton7"));

    Panel4 = panel(ToolBar1, QStringLiteral("Panel4"));
    auto *p4 = new QHBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);

    Panel2 = panel(Panel4, QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::StyledPanel);
    Panel2->setFrameShadow(QFrame::Sunken);
    auto *p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(4, 2, 4, 2);
    SpeedButton3 = speedButton(toolbar::makeGlyphButton(Panel2, QStringLiteral("SpeedButton3"),
                                                        QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward));
    SpeedButton4 = speedButton(toolbar::makeGlyphButton(Panel2, QStringLiteral("SpeedButton4"),
                                                        QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward));
    SpeedButton5 = speedButton(toolbar::makeGlyphButton(Panel2, QStringLiteral("SpeedButton5"),
                                                        QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward));
    SpeedButton6 = speedButton(toolbar::makeGlyphButton(Panel2, QStringLiteral("SpeedButton6"),
                                                        QStringLiteral("Última página"), QStyle::SP_MediaSkipForward));
    Label2 = new QLabel(QStringLiteral("Paginação"), Panel2);
    Label2->setObjectName(QStringLiteral("Label2"));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setFixedWidth(60);
    auto *nav = new QVBoxLayout;
    nav->setSpacing(0);
    nav->addWidget(Label2, 0, Qt::AlignHCenter);
    auto *navRow = new QHBoxLayout;
    navRow->addWidget(SpeedButton3);
    navRow->addWidget(SpeedButton4);
    navRow->addWidget(NumEdit1);
    navRow->addWidget(SpeedButton5);
    navRow->addWidget(SpeedButton6);
    nav->addLayout(navRow);
    p2->addLayout(nav);

    Panel3 = panel(Panel4, QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::StyledPanel);
    Panel3->setFrameShadow(QFrame::Sunken);
    auto *p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(4, 2, 4, 2);
    p3->setSpacing(0);
    Label3 = new QLabel(QStringLiteral("Zoom"), Panel3);
    Label3->setObjectName(QStringLiteral("Label3"));
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change matches the first three entries by their exact text and reads the
    // number out of the others, so a changed caption has to be changed there too. FormShow relies
    // on page width being at index 0.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    p3->addWidget(Label3, 0, Qt::AlignHCenter);
    p3->addWidget(AdrockComboBox1);

    p4->addWidget(Panel2);
    p4->addWidget(Panel3);
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(B_Exportar);
    bar->addWidget(ToolButton7);
    bar->addWidget(Panel4);
    bar->addStretch(1);
    outer->addWidget(ToolBar1);
    auto *edge = new QFrame(this);
    edge->setFrameShape(QFrame::HLine);
    edge->setFrameShadow(QFrame::Sunken);
    outer->addWidget(edge);

    ppViewer1 = new PageViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    outer->addWidget(ppViewer1, 1);

    Panel1 = panel(this, QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    auto *p1 = new QHBoxLayout(Panel1);
    p1->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    p1->addWidget(L_Status);
    outer->addWidget(Panel1);

    // Context menu; its shortcuts work anywhere in the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Adding the action to the window as well is what makes its shortcut work: a popup menu
    // outside a menu bar does not serve shortcuts while it is closed.
    auto item = [this](const QString &name, const QString &caption, const QKeySequence &key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        PopupMenu1->addAction(a);
        addAction(a);
        return a;
    };
    auto separator = [this](const QString &name) {
        QAction *a = PopupMenu1->addSeparator();
        a->setObjectName(name);
        return a;
    };
    Imprime1 = item(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    Exportar1 = item(QStringLiteral("Exportar1"), QStringLiteral("Exportar"), QKeySequence(Qt::CTRL | Qt::Key_E));
    Exportar1->setVisible(false);
    N1 = separator(QStringLiteral("N1"));
    Irparapgina1 = item(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                        QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = item(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    N3 = separator(QStringLiteral("N3"));
    Sair1 = item(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { guarded(this, [&] { PopupMenu1->popup(mapToGlobal(pos)); }); });
    ppViewer1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ppViewer1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { guarded(this, [&] { PopupMenu1->popup(ppViewer1->mapToGlobal(pos)); }); });

    // Bindings.
    auto bind = [this](auto *sender, auto signal, void (TF_Preview::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded(this, [&] { (this->*handler)(); }); });
    };
    bind(B_Sair, &QToolButton::clicked, &TF_Preview::B_SairClick);
    bind(B_Imprime, &QToolButton::clicked, &TF_Preview::B_ImprimeClick);
    bind(SpeedButton3, &QToolButton::clicked, &TF_Preview::SpeedButton3Click);
    bind(SpeedButton4, &QToolButton::clicked, &TF_Preview::SpeedButton4Click);
    bind(SpeedButton5, &QToolButton::clicked, &TF_Preview::SpeedButton5Click);
    bind(SpeedButton6, &QToolButton::clicked, &TF_Preview::SpeedButton6Click);
    bind(Imprime1, &QAction::triggered, &TF_Preview::Imprime1Click);
    bind(B_Exportar, &QToolButton::clicked, &TF_Preview::B_ExportarClick);
    bind(Exportar1, &QAction::triggered, &TF_Preview::B_ExportarClick);
    bind(Irparapgina1, &QAction::triggered, &TF_Preview::Irparapgina1Click);
    bind(Zoom1, &QAction::triggered, &TF_Preview::Zoom1Click);
    bind(Sair1, &QAction::triggered, &TF_Preview::Sair1Click);
    bind(ppViewer1, &PageViewer::pageChanged, &TF_Preview::ppViewer1PageChange);
    bind(ppViewer1, &PageViewer::statusChanged, &TF_Preview::ppViewer1StatusChange);
    bind(AdrockComboBox1, &QComboBox::currentIndexChanged, &TF_Preview::AdrockComboBox1Change);
    bind(NumEdit1, &TNumEdit::entered, &TF_Preview::NumEdit1Enter);
    // The leave of the box goes to the typed page; a failure there must not
    // hold the focus in the box, so it is reported and the leave completes.
    NumEdit1->setOnExit([this] { guarded(this, [&] { NumEdit1Exit(); }); });
    connect(NumEdit1, &TNumEdit::keyDown, this,
            [this](QKeyEvent *e) { guarded(this, [&] { NumEdit1KeyDown(e); }); });

    // The page-number box is first in tab order: it gets the focus on show.
    setTabOrder(NumEdit1, AdrockComboBox1);
    NumEdit1->setFocus();
}

TF_Preview::~TF_Preview()
{
    // A preview opened later may have replaced the pointer already; only the window it names
    // clears it.
    if (F_Preview == this)
        F_Preview = nullptr;
}

// exec() returns when the window closes, and only then is the source stopped. The viewer still
// points at the report afterwards, so the caller keeps the report alive for as long as the window
// or resets the source, as the other overload does.
void TF_Preview::Execute(PreviewSource &report)
{
    ppViewer1->setSource(&report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    // Closed while pages were still coming: the fill has nothing to show.
    if (m_fill)
        m_fill->stop();
    report.stop();
}

// Wraps the report in an adapter that lives only for this call. The window can outlive the call,
// so the viewer is detached from the adapter on the normal path and on the throwing one, before
// the adapter is destroyed.
void TF_Preview::Execute(reportengine::Report &report)
{
    ReportPreviewSource source(report);
    try {
        Execute(source);
    } catch (...) {
        ppViewer1->setSource(nullptr);
        throw;
    }
    ppViewer1->setSource(nullptr);
}

// Each call of the handler creates its own window under the active one; the unique_ptr destroys it
// when Execute returns or throws, and its destructor resets F_Preview.
void installPreviewAsScreenViewer()
{
    reportengine::Report::setScreenViewer([](reportengine::Report &report) {
        auto window = std::make_unique<TF_Preview>(QApplication::activeWindow());
        F_Preview = window.get();
        window->Execute(report);
    });
}

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. Skipping them keeps FormShow from clearing Executed, which would generate the report
// again on the next focus.
void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded(this, [&] { FormShow(); });
}

void TF_Preview::FormShow()
{
    Executed = false;
    // Without the blocker a change of index would run AdrockComboBox1Change, which sets the zoom
    // and moves the focus to the page box, where the generation starts.
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
    // The viewer starts at page width already.
}

// Generates the report on the first entry and does nothing on later ones. Executed is set only
// after generate() returned, so an entry without a source, or one whose generation threw, leaves
// it false and the next entry tries again.
void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    PreviewSource *report = ppViewer1->source();
    if (!report)
        return;
    ppViewer1->setStatus(QStringLiteral("Gerando o relatório..."));
    try {
        report->generate();
    } catch (...) {
        // Show what was produced before the failure, then report it.
        ppViewer1->refresh();
        throw;
    }
    Executed = true;
    ppViewer1->refresh();
    if (report->filling())
        followFill();
}

// The window stays live while the source fills: page 1 shows as soon as it
// is filled, the count grows in the status line, a busy pointer meanwhile.
void TF_Preview::followFill()
{
    if (!m_fill) {
        m_fill = new QTimer(this);
        m_fill->setInterval(50);
        connect(m_fill, &QTimer::timeout, this, [this] { fillTick(); });
    }
    m_shownPages = ppViewer1->pageCount();
    setCursor(Qt::BusyCursor);
    // An export runs its own statements on the connection the fill reads.
    setExportEnabled(false);
    m_fill->start();
}

// One poll of the fill. m_shownPages holds the count of the tick before; the tick that finds the
// fill over also puts the cursor and the export commands back.
void TF_Preview::fillTick()
{
    PreviewSource *report = ppViewer1->source();
    // Read before the count: if the fill ends between the two reads, this tick still counts as
    // filling and the next one picks up the final count.
    const bool filling = report && report->filling();
    const int count = ppViewer1->pageCount();
    if (m_followLast && count != m_shownPages)
        ppViewer1->lastPage();
    // The page shown is painted again only when it has to: new pages behind
    // it change the status line alone.
    if ((m_shownPages == 0 && count > 0) || !filling)
        ppViewer1->refresh();
    else
        ppViewer1->updateStatus();
    m_shownPages = count;
    if (filling)
        return;
    m_fill->stop();
    m_followLast = false;
    unsetCursor();
    setExportEnabled(true);
    // Comes last because takeFailure() may throw, and by now the window's state is restored. The
    // timer calls fillTick without guarded, so the call is wrapped here.
    if (report)
        guarded(this, [&] { report->takeFailure(); });
}

void TF_Preview::NumEdit1Exit()
{
    m_followLast = false;
    double v = std::trunc(NumEdit1->value());
    v = std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
    ppViewer1->gotoPage(int(v));
    // A number the viewer could not show leaves the box on the page shown.
    if (NumEdit1->value() != ppViewer1->absolutePageNo())
        NumEdit1->setValue(ppViewer1->absolutePageNo());
}

// Lets the keyboard drive the viewer while the focus stays in the page box. The scroll bars hold
// each new value within their range, so the steps below need no bounds of their own.
void TF_Preview::NumEdit1KeyDown(QKeyEvent *event)
{
    QScrollBar *vs = ppViewer1->verticalScrollBar();
    QScrollBar *hs = ppViewer1->horizontalScrollBar();
    const int vInc = vs->singleStep();
    const int hInc = hs->singleStep();
    // The keypad flag is masked out so that Ctrl with Home or End on the numeric pad counts too;
    // Ctrl+Shift does not and scrolls like the plain key.
    const bool ctrlAlone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        event->accept();
        break;
    case Qt::Key_PageUp:
        // Scrolls ten single steps up and turns to the page before only from the very top. With a
        // step of 20 and the bar at 150, the first press goes to 0 instead of -50, and the second
        // shows the bottom of the previous page.
        if (vs->value() != 0) {
            vs->setValue(vs->value() - 10 * vInc);
        } else if (ppViewer1->absolutePageNo() > 1) {
            ppViewer1->priorPage();
            vs->setValue(vs->maximum());
        }
        break;
    case Qt::Key_PageDown:
        // The mirror of Page Up. When the whole page fits, maximum and value are both 0, so the
        // key turns the page at once.
        if (vs->value() != vs->maximum()) {
            vs->setValue(vs->value() + 10 * vInc);
        } else if (ppViewer1->absolutePageNo() < ppViewer1->pageCount()) {
            ppViewer1->nextPage();
            vs->setValue(0);
        }
        break;
    case Qt::Key_End:
        if (ctrlAlone)
            SpeedButton6Click();
        else
            vs->setValue(vs->maximum());
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->firstPage();
        else
            vs->setValue(0);
        break;
    case Qt::Key_Left:
        hs->setValue(hs->value() - hInc);
        break;
    case Qt::Key_Right:
        hs->setValue(hs->value() + hInc);
        break;
    case Qt::Key_Up:
        vs->setValue(vs->value() - vInc);
        break;
    case Qt::Key_Down:
        vs->setValue(vs->value() + vInc);
        break;
    default:
        break;
    }
}

void TF_Preview::ppViewer1PageChange() { NumEdit1->setValue(ppViewer1->absolutePageNo()); }
void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->status()); }

// Picks the zoom from the entry's text. "75%" loses its last character and gives 75; text that is
// no number leaves the zoom as it was.
void TF_Preview::AdrockComboBox1Change()
{
    const QString zoom = AdrockComboBox1->currentText();
    if (zoom == QStringLiteral("Largura da Página")) {
        ppViewer1->setZoomSetting(PageViewer::ZoomSetting::PageWidth);
    } else if (zoom == QStringLiteral("Página Inteira")) {
        ppViewer1->setZoomSetting(PageViewer::ZoomSetting::WholePage);
    } else if (zoom == QLatin1String("Tamanho Normal")) {
        ppViewer1->setZoomPercentage(100);
    } else if (zoom.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        const int percent = zoom.chopped(1).toInt(&ok);
        if (ok)
            ppViewer1->setZoomPercentage(percent);
    }
    NumEdit1->setFocus();
}

void TF_Preview::SpeedButton1Click() { B_ImprimeClick(); }
void TF_Preview::SpeedButton2Click() { B_SairClick(); }
void TF_Preview::SpeedButton3Click()
{
    // Otherwise the next new page of a running fill would carry the reader back to the end.
    m_followLast = false;
    ppViewer1->firstPage();
}
void TF_Preview::SpeedButton4Click()
{
    m_followLast = false;
    ppViewer1->priorPage();
}
void TF_Preview::SpeedButton5Click()
{
    m_followLast = false;
    ppViewer1->nextPage();
}
void TF_Preview::SpeedButton6Click()
{
    // Goes to the last page there is now; m_followLast then has fillTick jump again as the count
    // grows. Without a running fill the flag is cleared.
    ppViewer1->lastPage();
    // Still filling: the last page is the one to come.
    m_followLast = ppViewer1->source() && ppViewer1->source()->filling();
}
void TF_Preview::B_ImprimeClick() { ppViewer1->print(); }
void TF_Preview::B_SairClick() { close(); }
// Clicking the button rather than calling its handler makes the menu entry respect the button's
// enabled state, since click() does nothing on a disabled button.
void TF_Preview::Imprime1Click() { B_Imprime->click(); }

// An empty handler hides the button and the menu entry again. The handler is kept, so what it
// captures has to stay valid while the window can call it.
void TF_Preview::setExportHandler(std::function<void()> handler)
{
    m_export = std::move(handler);
    B_Exportar->setVisible(bool(m_export));
    Exportar1->setVisible(bool(m_export));
}

void TF_Preview::setExportEnabled(bool enabled)
{
    B_Exportar->setEnabled(enabled);
    Exportar1->setEnabled(enabled);
}

void TF_Preview::B_ExportarClick()
{
    // Checked here as well because the method is public and can be called without the disabled
    // controls.
    const PreviewSource *report = ppViewer1->source();
    if (m_export && !(report && report->filling()))
        m_export();
}
void TF_Preview::Irparapgina1Click() { NumEdit1->setFocus(); }
void TF_Preview::Zoom1Click() { AdrockComboBox1->setFocus(); }
void TF_Preview::Sair1Click() { B_Sair->click(); }

} // namespace ardel
