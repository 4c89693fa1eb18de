/*
 * Turns an exception into what the user sees: usually a small frameless modal window, but for
 * messages containing "CTB_ONLINE" the list of accounting inconsistencies. Translate is the entry
 * and picks the road. On the ordinary one the raw text stays in sMensagemTecnica while Memo1 gets
 * the database's wording, and technicalText later joins the two for the clipboard. The accounting
 * road has the database record the inconsistencies, shows them in their own form and then clears
 * them, so its steps must keep that order.
 */
#include "errors/error_form.h"

#include "session/guard.h"
#include "errors/inconsistency_form.h"
#include "session/db/query.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>

namespace ardel {

TF_ProcessarContabilizacaoInconsistencia *TF_Erro::F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

const QColor kNavy(0, 0, 128);

// Background: white card with a soft navy band along the left edge.
QPixmap drawBackground(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 140, 0);
    band.setColorAt(0, QColor(0, 0, 128, 200));
    band.setColorAt(1, QColor(0, 0, 128, 0));
    p.fillRect(QRect(0, 0, 140, size.height()), band);
    // A 2 px pen centred on a rectangle inset by 1 px keeps the whole border inside the pixmap: at
    // a width of 479 the path runs from x 1 to 478 and the stroke covers 0 to 479.
    p.setPen(QPen(kNavy, 2));
    p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
    return pm;
}

// Icon: a navy warning triangle with an exclamation mark.
QPixmap drawIcon(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    QPainterPath tri;
    tri.moveTo(w / 2, 4);
    tri.lineTo(w - 3, h - 6);
    tri.lineTo(3, h - 6);
    tri.closeSubpath();
    p.fillPath(tri, QColor(255, 204, 0));
    p.setPen(QPen(kNavy, 2.5));
    p.drawPath(tri);
    p.setPen(QPen(kNavy, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(w / 2, h * 0.33), QPointF(w / 2, h * 0.62));
    p.drawPoint(QPointF(w / 2, h * 0.76));
    return pm;
}

} // namespace

QString exceptionText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

TF_Erro::TF_Erro(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setFixedSize(479, 208);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(drawBackground(Image1->size()));

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setGeometry(270, 169, 100, 25);
    QFont bold = font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette bp = SpeedButton1->palette();
    bp.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(bp);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(drawIcon(Image2->size()));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, kNavy);
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    // The action belongs to the dialog as well as to the menu, so Return and Enter close the
    // window while the popup is shut.
    addAction(Fechar1);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { guarded(this, [this] { SpeedButton1Click(); }); });
    connect(Fechar1, &QAction::triggered, this, [this] { guarded(this, [this] { SpeedButton1Click(); }); });
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this] { guarded(this, [this] { Copiarinformaestcnicas1Click(); }); });
}

void TF_Erro::Translate(QObject *, const std::exception &e)
{
    const QString message = exceptionText(e);
    if (message.contains(QLatin1String("CTB_ONLINE"))) {
        accountingRoad();
        return;
    }
    // Stored before the query below, so the raw text is still at hand if that query throws.
    sMensagemTecnica = message;
    {
        // The inner block destroys the query before exec() starts to wait for the user. The
        // message travels as a bound parameter, so quotes in it need no escaping.
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("select pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.paramByName(QStringLiteral("1")).setString(message);
        q.open();
        Memo1->setPlainText(q.fieldByName(QStringLiteral("mensagem")).asString());
    }
    // Centres the window within the area left free by task bars. With 1920 by 1040 available from
    // (0, 0), the centre (959, 519) minus the dialog's own (239, 103) puts the corner at (720,
    // 416).
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    exec();
}

// The dialog itself is not run on this road, so the list takes the dialog's parent as its own. If
// the recording call throws, neither the list nor the reset follows.
void TF_Erro::accountingRoad()
{
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("CALL pkg_inconsistencia_contabil.grava_inconsistencia()"));
        q.execSql();
    }
    // From here on the reset runs whatever happens to the list.
    auto reset = [] {
        db::Query q(QStringLiteral("Data_Base"));
        // Both steps go out as one statement, so the DELETE is not reached when the call fails. It
        // empties the table the list reads, which is why the reset waits until the list has
        // closed.
        q.setSql(QStringLiteral("DO $$BEGIN "
                                "CALL pkg_inconsistencia_contabil.zera_inconsistencia(); "
                                "DELETE FROM ardel_fis.inconsistencia_contabilizacao; "
                                "END$$"));
        q.execSql();
    };
    auto release = [] {
        // The pointer is still null when the form's constructor threw. deleteLater leaves the
        // deletion to the event loop, while the pointer is cleared at once.
        if (F_ProcessarContabilizacaoInconsistencia)
            F_ProcessarContabilizacaoInconsistencia->deleteLater();
        F_ProcessarContabilizacaoInconsistencia = nullptr;
    };
    try {
        F_ProcessarContabilizacaoInconsistencia = new TF_ProcessarContabilizacaoInconsistencia(parentWidget());
        auto *f = F_ProcessarContabilizacaoInconsistencia;
        // The constructor has already opened this query; reopening it gives refreshGrid a fresh
        // result. With no rows the window is skipped and only the clean-up remains.
        f->Q_Inconsistencia().close();
        f->Q_Inconsistencia().open();
        f->refreshGrid();
        if (!f->Q_Inconsistencia().isEmpty())
            f->exec();
    } catch (...) {
        // The same clean-up as on the normal path, after which the first exception goes on to the
        // caller. If reset throws here, its exception takes the place of the first.
        release();
        reset();
        throw;
    }
    release();
    reset();
}

void TF_Erro::SpeedButton1Click()
{
    done(QDialog::Accepted);
}

QString TF_Erro::technicalText() const
{
    QString memo;
    const QString shown = Memo1->toPlainText();
    // Splitting an empty string would still give one empty line, so that case is left out. Each
    // line gets its own line end: "A\nB" becomes "A\nB\n", and the two further line ends below
    // leave two blank lines before the technical part.
    if (!shown.isEmpty()) {
        const QStringList lines = shown.split(QLatin1Char('\n'));
        for (const QString &l : lines)
            memo += l + QLatin1Char('\n');
    }
    QString text;
    text += QStringLiteral("****** Mensagem Exibida ******\n");
    text += memo + QLatin1Char('\n');
    text += QLatin1Char('\n');
    text += QStringLiteral("****** Mensagem Técnica ******\n");
    text += sMensagemTecnica + QLatin1Char('\n');
    return text;
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QGuiApplication::clipboard()->setText(technicalText());
}

} // namespace ardel
