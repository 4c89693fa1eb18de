#pragma once

#include <QDialog>
#include <QString>

#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace ardel {

class TF_ProcessarContabilizacaoInconsistencia;

// The module's error window: the database words the raw message, the raw text
// stays at hand for support. Failures of the online accounting posting
// ("CTB_ONLINE" in the message) show the recorded inconsistencies instead.
// Its texts are always Portuguese.
class TF_Erro : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLabel *Image2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copiarinformaestcnicas1 = nullptr;
    QAction *Fechar1 = nullptr;
    QString sMensagemTecnica;

    // The exception hook. Raises whatever its own queries raise (the raw
    // message is then all that is left to show).
    void Translate(QObject *sender, const std::exception &e);

    // The inconsistency window of the last accounting error, while it exists.
    static TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;

    // Text that Copiarinformaestcnicas1Click puts on the clipboard.
    QString technicalText() const;

public slots:
    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

private:
    void accountingRoad();
};

// Message of an exception as the user's text (UTF-8 from what()).
QString exceptionText(const std::exception &e);

} // namespace ardel
