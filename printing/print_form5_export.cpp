// The export methods of the print base form.

#include "printing/print_form5.h"

#include "printing/engine/report.h"
#include "printing/export/export_logic.h"
#include "printing/relatorio_exportar.h"
#include "printing/silang.h"
#include "printing/export/xlsx_export.h"
#include "session/db/query.h"
#include "session/guard.h"
#include "session/lang_dispatcher.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

#include <memory>
#include <stdexcept>

namespace ardel {

namespace {

const QString kSucesso = QStringLiteral("Relatório exportado com sucesso");

// Boxes go over whatever window is active (the export dialog), as the
// print form that raises them is hidden.
QWidget *boxParent(QWidget *fallback)
{
    // The modal window is asked for first and the active one second. The fallback serves only when
    // the application has neither, so two boxes of one export can end up with different parents.
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    return active ? active : fallback;
}

// A box with its own caption (not the kind's word of messageDlg).
QMessageBox::StandardButton captionedBox(QWidget *parent, const QString &text, const QString &caption,
                                         QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.exec();
    // Closing a Yes/No box with Escape counts as No, because Qt takes the lone No button as the
    // escape button. The test for Yes in planilhaConcluida then fails and nothing is opened.
    return box.standardButton(box.clickedButton());
}

// True means that the file stays and the export must stop. Where a file exists, any answer but Yes
// refuses. Callers ask before they touch the report or write, so a refusal changes nothing.
bool overwriteRefused(QWidget *parent, const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    return messageDlg(parent,
                      QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?"),
                      MsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes;
}

// Restores the cursor however the export ends.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. Tying the
    // pair to a scope keeps the balance when an exception leaves the block.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Turns a null query into an exception before it is dereferenced. exportar_excel lets that
// exception reach its caller, while exportar_excel2 answers it with the error box.
db::Query &queryOf(db::Query *q)
{
    if (!q)
        throw std::runtime_error("Nenhuma consulta para exportar");
    return *q;
}

} // namespace

// The form is the parent of the workbook object and deletes it, so callers must not.
TXlsWorkbook *TF_Print_Form5::XLS()
{
    if (!m_xls)
        m_xls = new TXlsWorkbook(this);
    return m_xls;
}

// Blocks until the dialog closes. The query and the report go in as bare pointers and must stay
// valid all that time, since the user may export more than once before closing. The dialog's
// destructor sets F_RelatorioExportar back to null.
void TF_Print_Form5::exportar_relatorio(db::Query *Q_Registro, reportengine::Report *ppRelatorio,
                                        int NumeroTotalColunas)
{
    auto dialog = std::make_unique<TF_RelatorioExportar>(this);
    F_RelatorioExportar = dialog.get();
    dialog->Q_Registro = Q_Registro;
    dialog->ppRelatorio = ppRelatorio;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    dialog->exec();
    // Released when it closes, also when exec raised.
}

void TF_Print_Form5::exportar_excel2(db::Query *Q_Registro, const QString &caminho)
{
    try {
        TXlsWorkbook *xls = XLS();
        xls->clearAndAddSheet();
        // The file name has to be set first, as saveQuery is given no path of its own.
        xls->fileName = caminho;
        xls->saveQuery(queryOf(Q_Registro));
        planilhaConcluida(xls->fileName);
    } catch (const SilentAbort &) {
        // Passed on ahead of the catch-all, so that a SilentAbort brings up no error box.
        throw;
    } catch (...) {
        erroAoGerarArquivo();
    }
}

void TF_Print_Form5::planilhaConcluida(const QString &arquivo)
{
    if (captionedBox(boxParent(this), QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?"),
                     QStringLiteral(".:: Processo Concluído ::."), QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        abrir_planilha(arquivo, QString());
}

void TF_Print_Form5::erroAoGerarArquivo()
{
    messageDlg(boxParent(this),
               QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                              "Office ou OpenOffice."),
               MsgDlgType::Information);
}

bool TF_Print_Form5::sobrescritaRecusada(const QString &arquivo)
{
    return overwriteRefused(boxParent(this), arquivo);
}

void TF_Print_Form5::exportadoComSucesso()
{
    messageDlg(boxParent(this), kSucesso, MsgDlgType::Information);
}

void TF_Print_Form5::abrir_planilha(const QString &arquivo, const QString &)
{
    // The desktop's own program for the file's type; no shell in between.
    if (QDesktopServices::openUrl(spreadsheetUrl(arquivo)))
        return;
    // Reached when the desktop could not open the file. The workbook is already written by then,
    // so this is a warning of its own and not erroAoGerarArquivo.
    captionedBox(boxParent(this),
                 QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                                "Verifique se algum destes softwares estão instalado!"),
                 QStringLiteral(".:: Advertência ::."), QMessageBox::Warning, QMessageBox::Ok);
}

void TF_Print_Form5::exportar_excel(db::Query *Q_Registro, const QString &caminho, int NumeroTotalColunas)
{
    if (overwriteRefused(boxParent(this), caminho))
        return;
    {
        // The inner block ends the wait cursor before the success box appears. The question about
        // replacing the file comes before it for the same reason: both boxes show the normal
        // cursor.
        WaitCursor wait;
        // Typed in the module's conventions, as its pages print numbers.
        writeParsedWorkbook(queryOf(Q_Registro), caminho, NumeroTotalColunas,
                            LangDispatcher::locale(siLang_F_Print_Form5->activeLanguage()));
    }
    exportadoComSucesso();
}

void TF_Print_Form5::exportar_pdf(reportengine::Report *ppRelatorio, const QString &caminho)
{
    // Tested before the overwrite question, so the user is not asked about a file that no report
    // would replace. The parameters hide the form's members of the same names, which stay
    // untouched.
    if (!ppRelatorio)
        throw std::runtime_error("Nenhum relatório para exportar");
    if (overwriteRefused(boxParent(this), caminho))
        return;
    // The report keeps these settings afterwards.
    ppRelatorio->device = reportengine::Device::PdfFile;
    ppRelatorio->pdfFileName = caminho;
    ppRelatorio->print(this);
    exportadoComSucesso();
}

} // namespace ardel
