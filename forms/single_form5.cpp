/*
 * Gives a form its closing and Enter-key behaviour. The constructor builds the close button and
 * the Esc menu action, then hooks the application's event filter and runs FormCreate; showing and
 * destroying the form run FormShow and FormDestroy. Enter travels from eventFilter() to
 * FormKeyPress(), which either zeroes the key to swallow it or leaves it for the focused control.
 * These handlers are called through guarded().
 */
#include "forms/single_form5.h"

#include "forms/toolbar_kit.h"
#include "session/guard.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace ardel {

TF_Single_Form5::TF_Single_Form5(QWidget *parent)
    : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    B_Sair = toolbar::makeButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                 QStringLiteral("Fechar a tela"), QStyle::SP_DialogCloseButton);
    insertToolBarWidget(0, B_Sair);
    connect(B_Sair, &QToolButton::clicked, this, [this] { guarded(this, [this] { B_SairClick(); }); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    // The menu's shortcut works while the window is active, as a context menu's
    // shortcut does.
    addAction(Sair1);
    connect(Sair1, &QAction::triggered, this, [this] { guarded(this, [this] { Sair1Click(); }); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    // Key preview: the form sees every key before the focused control does.
    qApp->installEventFilter(this);

    guarded(this, [this] { FormCreate(); });
}

TF_Single_Form5::~TF_Single_Form5()
{
    // A form destroyed after the QApplication finds qApp null.
    if (qApp)
        qApp->removeEventFilter(this);
    if (!m_destroyed) {
        m_destroyed = true;
        guarded(this, [this] { FormDestroy(); });
    }
}

void TF_Single_Form5::FormCreate()
{
    // Let the windows already waiting repaint before a slow descendant runs.
    QCoreApplication::processEvents();
}

void TF_Single_Form5::FormShow() {}
void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::B_SairClick() { close(); }

// Goes through the button instead of calling close(), so Esc does what a click does, and nothing
// while the button is disabled.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

void TF_Single_Form5::showEvent(QShowEvent *e)
{
    TF_Global_Form5::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // those do not count as opening the form.
    if (!e->spontaneous())
        guarded(this, [this] { FormShow(); });
}

void TF_Single_Form5::FormKeyPress(QObject *, QChar &key)
{
    if (key != QChar(13))
        return;
    QWidget *focused = QApplication::focusWidget();
    if (auto *grid = qobject_cast<QTableView *>(focused)) {
        // Enter walks the columns and wraps; the grid still gets the key.
        const QModelIndex cur = grid->currentIndex();
        const int fields = grid->model() ? grid->model()->columnCount() : 0;
        const int row = cur.isValid() ? cur.row() : 0;
        const int col = cur.isValid() ? cur.column() : 0;
        // With 4 columns, Enter goes from column 1 to 2 and from 3 back to 0, staying in the same
        // row. Without a current cell it counts from row 0, column 0.
        const int next = col < fields - 1 ? col + 1 : 0;
        if (grid->model() && grid->model()->rowCount() > 0)
            grid->setCurrentIndex(grid->model()->index(row, next));
        return;
    }
    if (qobject_cast<QPlainTextEdit *>(focused) || qobject_cast<QTextEdit *>(focused))
        return;
    // The zeroed key tells eventFilter() to stop the event, so the control left behind does not
    // see the Enter.
    key = QChar(0);
    focusNextChild();
}

bool TF_Single_Form5::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return TF_Global_Form5::eventFilter(watched, event);
    // The filter sits on the application, so it sees other widgets' events too, and a key press
    // ignored by one widget comes by again for its parent.
    auto *w = static_cast<QWidget *>(watched);
    // Only keys meant for this window, and only once (at the focused widget).
    if (w->window() != this || w != QApplication::focusWidget())
        return TF_Global_Form5::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
        return TF_Global_Form5::eventFilter(watched, event);
    QChar key(13);
    bool swallow = false;
    guarded(this, [&] {
        FormKeyPress(w, key);
        // Reached only when FormKeyPress returns normally; after an exception swallow stays false.
        swallow = key.isNull();
    });
    return swallow || TF_Global_Form5::eventFilter(watched, event);
}

} // namespace ardel
