/*
 * Base form of the report dialogs: a tool bar with view, print and close, a client area for a
 * descendant's controls, and texts in three languages. View and print clicks go through
 * runProtected, which first makes the focused field run its exit check, refuses a second action
 * while one is running, and then calls the handler. Preview opens the modal preview window over a
 * report. An application-wide event filter turns Enter into a move to the next field. The handlers
 * are set by FormCreate at the end of the constructor, after the buttons and translations exist.
 */
#include "printing/print_form5.h"

#include "session/guard.h"
#include "forms/numedit.h"
#include "forms/toolbar_kit.h"
#include "printing/preview.h"
#include "printing/report_source.h"
#include "printing/silang.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace ardel {
namespace {

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                        QStyle::StandardPixmap glyph)
{
    QToolButton *b = toolbar::makeButton(parent, name, caption, hint, glyph);
    // Speed buttons never take the focus: the field being edited keeps it
    // until the guard clears it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget *parent, LangDispatcher *dispatcher) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(481, 199);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    const toolbar::Strip strip = toolbar::makeStrip(this, QStringLiteral("ToolBar1"));
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.topMargin;
    ToolBar1 = strip.bar;

    B_Sair = toolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        QStyle::SP_DialogCloseButton);
    B_Imprime = toolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), QStyle::SP_FileIcon);
    B_Visualiza = toolButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                             QStringLiteral("Exibir o relatório em vídeo"), QStyle::SP_FileDialogContentsView);
    Bevel_Panel = strip.bevel;
    B_Envia = toolButton(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"), QStringLiteral("Enviar E-mail"),
                         QStyle::SP_ArrowForward);
    B_Envia->hide();
    siLang_F_Print_Form5 = new TsiLang(this);
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    B_Exportar = toolButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                            QStringLiteral("Exportar"), QStyle::SP_DialogSaveButton);
    B_Exportar->hide();
    ToolButton1 = toolbar::makeDivider(ToolBar1, QStringLiteral("ToolButton1"));

    for (QWidget *w : {static_cast<QWidget *>(B_Visualiza), static_cast<QWidget *>(B_Imprime),
                       static_cast<QWidget *>(B_Exportar), static_cast<QWidget *>(B_Envia),
                       static_cast<QWidget *>(B_Sair), static_cast<QWidget *>(ToolButton1)})
        toolbar::addToStrip(strip, w);
    outer->addWidget(Panel_ToolBar);
    // The descendant's controls fill the rest of the form.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    m_client = new QVBoxLayout(client);
    outer->addWidget(client, 1);

    // Translations.
    using I = TsiLang::Item;
    TsiLang *t = siLang_F_Print_Form5;
    // Each list runs Portuguese, Spanish, English; the first text repeats what the widget was
    // built with, so a caption changed above has to be changed here too.
    t->add(QString(), I::Caption, {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")});
    t->add(QStringLiteral("B_Visualiza"), I::Caption,
           {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")});
    t->add(QStringLiteral("B_Imprime"), I::Caption,
           {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    t->add(QStringLiteral("B_Envia"), I::Caption,
           {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")});
    t->add(QStringLiteral("B_Sair"), I::Caption,
           {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    t->add(QStringLiteral("B_Visualiza"), I::Hint,
           {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"),
            QStringLiteral("View the report on video")});
    t->add(QStringLiteral("B_Imprime"), I::Hint,
           {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
            QStringLiteral("Print the report")});
    t->add(QStringLiteral("B_Envia"), I::Hint,
           {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")});
    t->add(QStringLiteral("B_Sair"), I::Hint,
           {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"), QStringLiteral("Close the window")});
    // Standard dialogs: the Portuguese column keeps the English words.
    auto both = [](const char *en, const char *es) {
        return LangTexts{QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(en)};
    };
    t->addDialogCaption(QMessageBox::Warning, both("Warning", "Advertencia"));
    t->addDialogCaption(QMessageBox::Critical, both("Error", "Error"));
    t->addDialogCaption(QMessageBox::Information, both("Information", "Información"));
    t->addConfirmCaption(both("Confirm", "Confirmar"));
    t->addDialogText(QMessageBox::Yes, both("&Yes", "&Sí"));
    t->addDialogText(QMessageBox::No, both("&No", "&No"));
    t->addDialogText(QMessageBox::Ok, both("OK", "OK"));
    t->addDialogText(QMessageBox::Cancel, both("Cancel", "Cancelar"));
    t->addDialogText(QMessageBox::Abort, both("&Abort", "&Abortar"));
    t->addDialogText(QMessageBox::Retry, both("&Retry", "&Reintente"));
    t->addDialogText(QMessageBox::Ignore, both("&Ignore", "&Pasar por alto"));
    t->addDialogText(QMessageBox::NoToAll, both("N&o to All", "N&o a todo"));
    t->addDialogText(QMessageBox::YesToAll, both("Yes to &All", "Sí &a todo"));
    t->addDialogText(QMessageBox::Help, both("&Help", "&Ayudar"));

    auto bind = [this](QToolButton *b, void (TF_Print_Form5::*handler)(QObject *)) {
        connect(b, &QToolButton::clicked, this, [this, b, handler] { guarded(this, [&] { (this->*handler)(b); }); });
    };
    // The first two go through runProtected; closing is bound straight to its handler, so a
    // field's check or a running action does not stop the click.
    bind(B_Visualiza, &TF_Print_Form5::VisualizaProtegidoClick);
    bind(B_Imprime, &TF_Print_Form5::ImprimeProtegidoClick);
    bind(B_Sair, &TF_Print_Form5::B_SairClick);

    // Key preview: the form sees Enter before its controls.
    qApp->installEventFilter(this);

    // FormCreate fills the handlers that the bindings above call, and the dispatcher is attached
    // last, when the texts are registered.
    FormCreate();
    setLangDispatcher(dispatcher);
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::setLangDispatcher(LangDispatcher *dispatcher) { siLang_F_Print_Form5->setDispatcher(dispatcher); }

void TF_Print_Form5::FormCreate()
{
    // The handlers are looked up when called, so a descendant's override is
    // the one that runs.
    EventoVisualizaFilho = [this](QObject *sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject *sender) { B_ImprimeClick(sender); };
    BotaoClicado = false;
}

// Runs one action at a time. BotaoClicado stays true while the handler runs, and a handler that
// opens the preview spins its own event loop, so a second click can arrive meanwhile; it ends in
// SilentAbort instead of starting a second report.
void TF_Print_Form5::runProtected(const std::function<void(QObject *)> &handler, QObject *Sender)
{
    // Leaving the focused field runs its exit check before the action; a
    // check that aborts the leave ends the click.
    if (QPointer<QWidget> focused = QApplication::focusWidget(); focused && focused->window() == this) {
        // Clears any mark from an earlier leave, so that leaveAborted below speaks only of this
        // one. The QPointer turns null if the exit check destroys the field, and the action then
        // goes on.
        resetLeaveAborted(focused);
        focused->clearFocus();
        if (focused && leaveAborted(focused))
            throw SilentAbort();
    }
    if (BotaoClicado)
        throw SilentAbort();
    BotaoClicado = true;
    try {
        handler(Sender);
    } catch (...) {
        // Without this a report that failed once would leave both buttons refusing every later
        // click.
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

void TF_Print_Form5::VisualizaProtegidoClick(QObject *Sender) { runProtected(EventoVisualizaFilho, Sender); }
void TF_Print_Form5::ImprimeProtegidoClick(QObject *Sender) { runProtected(EventoImprimeFilho, Sender); }

void TF_Print_Form5::FormShow() {}
void TF_Print_Form5::B_VisualizaClick(QObject *) {}
void TF_Print_Form5::B_ImprimeClick(QObject *) {}
void TF_Print_Form5::B_SairClick(QObject *) { close(); }
void TF_Print_Form5::ToolButton6Click(QObject *) { close(); }

// Created on first use and kept by the form, so the choices made in the setup dialog are still
// there the next time.
QPrinter *TF_Print_Form5::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

void TF_Print_Form5::B_ConfiguraClick(QObject *)
{
    // The dialog is built once on the form's printer and reopened later. An accepted dialog writes
    // its choices into that printer, so the result of exec() is not needed.
    if (!PrintDialog1) {
        PrintDialog1 = new QPrintDialog(printer(), this);
        PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
        PrintDialog1->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    PrintDialog1->exec();
}

// Blocks until the preview closes. The window has the form as its parent and the unique_ptr as its
// owner; deleting it takes it off the parent's child list, so it is not deleted twice.
void TF_Print_Form5::Preview(QObject *, PreviewSource &Report)
{
    auto window = std::make_unique<TF_Preview>(this);
    F_Preview = window.get();
    window->Execute(Report);
    // The unique_ptr releases the window also when Execute raised.
}

// The adapter is declared outside the call that creates the window, so it outlives the window and
// the viewer's pointer to it.
void TF_Print_Form5::Preview(QObject *Sender, reportengine::Report &Report)
{
    ReportPreviewSource source(Report);
    Preview(Sender, source);
}

// A window restored by the window system sends a spontaneous event, which must not run FormShow
// again.
void TF_Print_Form5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded(this, [&] { FormShow(); });
}

// Makes Enter work like Tab. Returning true swallows the key; false lets the focused widget handle
// it as usual.
bool TF_Print_Form5::FormKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    QWidget *active = QApplication::focusWidget();
    if (!active || active->window() != this)
        return false;
    // A memo takes the Enter as a new line.
    if (qobject_cast<QPlainTextEdit *>(active) || qobject_cast<QTextEdit *>(active))
        return false;
    if (auto *grid = qobject_cast<QAbstractItemView *>(active)) {
        // A grid moves to the next column, wrapping to the first.
        if (QAbstractItemModel *model = grid->model(); model && model->columnCount() > 0) {
            const QModelIndex cur = grid->currentIndex();
            const int row = cur.isValid() ? cur.row() : 0;
            // With 5 columns, column 4 gives (4 + 1) % 5 = 0: the cell wraps within its row and
            // does not go down. Without a current cell it starts at row 0, column 0.
            const int col = cur.isValid() ? (cur.column() + 1) % model->columnCount() : 0;
            grid->setCurrentIndex(model->index(row, col, cur.parent()));
        }
        return false;
    }
    // Swallowing the key after the move also keeps the dialog from pressing a default button with
    // it.
    focusNextChild();
    return true;
}

// Installed on the application, so it sees the events of other windows too. A key press passes
// here again for each parent it is handed on to when a widget ignores it; comparing with the focus
// widget keeps FormKeyPress from running again for those.
bool TF_Print_Form5::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this) {
            bool swallowed = false;
            guarded(this, [&] { swallowed = FormKeyPress(static_cast<QKeyEvent *>(event)); });
            if (swallowed)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ardel
