#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QAction;
class QTimer;
class QToolButton;

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel {

class PageViewer;
class PreviewSource;
class TNumEdit;

// The modal preview of a generated report: page viewer, tool bar with close
// and print, page navigation with the page-number box, zoom list, status line
// and a context menu with shortcuts. The report is generated into the viewer
// the first time the page-number box gets the focus.
class TF_Preview : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *parent = nullptr);
    ~TF_Preview() override;

    // Shows the report (set up, queries open) modally; returns when the window
    // closes. The report is not taken over.
    void Execute(PreviewSource &report);
    void Execute(reportengine::Report &report);

    PageViewer *ppViewer1;
    QFrame *Panel1;
    QLabel *L_Status;
    QFrame *ToolBar1;
    QToolButton *B_Sair;
    QToolButton *B_Imprime;
    // Hidden until a caller hands the window its export (setExportHandler).
    QToolButton *B_Exportar;
    QFrame *ToolButton7;
    QFrame *Panel4;
    QFrame *Panel2;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    QToolButton *SpeedButton5;
    QToolButton *SpeedButton6;
    TNumEdit *NumEdit1;
    QLabel *Label2;
    QFrame *Panel3;
    QLabel *Label3;
    QMenu *PopupMenu1;
    QAction *Imprime1;
    QAction *Exportar1;
    QAction *N1;
    QAction *Irparapgina1;
    QAction *Zoom1;
    QAction *N3;
    QAction *Sair1;
    QComboBox *AdrockComboBox1;

    // Handlers.
    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(QKeyEvent *event);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void AdrockComboBox1Change();
    void SpeedButton1Click(); // print; bound to no control
    void SpeedButton2Click(); // close; bound to no control
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void B_ImprimeClick();
    void B_SairClick();
    void Imprime1Click();
    // What "E&xportar" and its menu entry do: the caller's export (the
    // report form's dialog), which writes its file from a run of its own.
    void setExportHandler(std::function<void()> handler);
    void B_ExportarClick();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Pages of a background fill as they come; see followFill().
    void followFill();
    void fillTick();
    void setExportEnabled(bool enabled);

    bool Executed = false;
    std::function<void()> m_export;
    QTimer *m_fill = nullptr;
    int m_shownPages = 0;
    bool m_followLast = false; // a jump to the last page waits for it
};

// The application's shared preview instance while one is open.
extern TF_Preview *F_Preview;

// Makes the engine's "Screen" device open the preview window.
void installPreviewAsScreenViewer();

} // namespace ardel
