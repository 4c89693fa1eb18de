#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QFrame;
class QKeyEvent;
class QPrintDialog;
class QPrinter;
class QToolButton;
class QVBoxLayout;

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel {

class LangDispatcher;
class PreviewSource;
class TsiLang;
class TXlsWorkbook;

// Base of every report form: the tool bar with the report actions, the guard
// that lets only one view or print run at a time, Enter-key navigation and
// the preview of a report.
//
// A descendant overrides B_VisualizaClick (and B_ImprimeClick; one handler may
// serve both by calling the other with the same Sender) and calls the
// inherited FormShow from its own. Its controls go into clientLayout().
class TF_Print_Form5 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget *parent = nullptr, LangDispatcher *dispatcher = nullptr);
    ~TF_Print_Form5() override;

    // Binds the translation component to the module's language dispatcher.
    void setLangDispatcher(LangDispatcher *dispatcher);

    QPrintDialog *PrintDialog1 = nullptr; // made on first use
    QFrame *Panel_ToolBar;
    QFrame *Panel_TopToolBar;
    QFrame *ToolBar1;
    QToolButton *B_Sair;
    QToolButton *B_Imprime;
    QToolButton *B_Visualiza;
    QFrame *Bevel_Panel;
    QToolButton *B_Envia;
    TsiLang *siLang_F_Print_Form5;
    QToolButton *B_Exportar;
    QFrame *ToolButton1;

    // For descendants; the sales result form does not use them.
    db::Query *MainTable = nullptr;
    reportengine::Report *ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    virtual void FormShow();
    virtual void B_VisualizaClick(QObject *Sender);
    virtual void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void B_ConfiguraClick(QObject *Sender);
    void ToolButton6Click(QObject *Sender);
    // Enter-key navigation; true when the key was swallowed.
    bool FormKeyPress(QKeyEvent *event);

    // Shows the report in the preview window; returns when it closes.
    void Preview(QObject *Sender, reportengine::Report &Report);
    void Preview(QObject *Sender, PreviewSource &Report);

    // Export to a spreadsheet or a PDF file (rules in printing/export/export_logic.h).
    //
    // exportar_excel2: the open query to a workbook at caminho (replaced
    // without asking): sheet "Relatório" with a header row and typed cells,
    // then the empty sheets XLS has gathered, one more per export. Then asks
    // whether to open it (abrir_planilha). Any failure is answered with the
    // "Erro ao Gerar Arquivo!" box and goes no further.
    // exportar_excel: asks before replacing an existing file; one sheet, the
    // first NumeroTotalColunas fields (0: all), cells typed by parsing their
    // text in the conventions of the module's language
    // (LangDispatcher::locale), columns widened to their texts; wait
    // cursor meanwhile; a success box. Failures (std::runtime_error) leave to
    // the caller with the cursor restored.
    // exportar_pdf: asks before replacing an existing file, prints the report
    // to caminho as is (no extension added) and keeps the PDF device on it;
    // a success box. Report failures leave to the caller.
    // exportar_relatorio: the modal export dialog for the query and report.
    void exportar_excel(db::Query *Q_Registro, const QString &caminho, int NumeroTotalColunas);
    void exportar_excel2(db::Query *Q_Registro, const QString &caminho);
    void exportar_pdf(reportengine::Report *ppRelatorio, const QString &caminho);
    void exportar_relatorio(db::Query *Q_Registro, reportengine::Report *ppRelatorio, int NumeroTotalColunas);
    // The spreadsheet component of the exports; made on first use, it keeps
    // its sheets between the exports of this form.
    TXlsWorkbook *XLS();

    QPrinter *printer(); // the printer that B_ConfiguraClick sets up
    QVBoxLayout *clientLayout() const { return m_client; }
    bool actionRunning() const { return BotaoClicado; }

protected:
    // The boxes around an export, for a descendant that writes its files
    // itself: the workbook written (asks whether to open it, and opens it),
    // the workbook not written, the question before replacing a file (true:
    // the user keeps it) and the success of any other export.
    void planilhaConcluida(const QString &arquivo);
    void erroAoGerarArquivo();
    bool sobrescritaRecusada(const QString &arquivo);
    void exportadoComSucesso();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void VisualizaProtegidoClick(QObject *Sender);
    void ImprimeProtegidoClick(QObject *Sender);
    void runProtected(const std::function<void(QObject *)> &handler, QObject *Sender);
    // Opens an exported file in the desktop's spreadsheet program, or warns;
    // the second text is passed along and not used.
    void abrir_planilha(const QString &arquivo, const QString &parametro);

    bool BotaoClicado = false;
    std::function<void(QObject *)> EventoVisualizaFilho;
    std::function<void(QObject *)> EventoImprimeFilho;
    std::unique_ptr<QPrinter> m_printer;
    QVBoxLayout *m_client = nullptr;
    TXlsWorkbook *m_xls = nullptr;
};

} // namespace ardel
