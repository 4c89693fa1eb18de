#pragma once

#include "forms/consult_form5.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel {

class TF_Print_Form5;
class TsiLang;

// The export dialog: the user picks "Excel" or "PDF" and a file, and
// "&Salvar" writes the creator's query (Excel) or report (PDF) there through
// a hidden print form of the dialog's own, which lives exactly as long as the
// dialog. The dialog stays open after an export; "&Sair" closes it.
//
// A PDF always gets ".pdf" added to the path; a workbook is written at the
// path as typed. An empty path shows a message and puts the focus back in
// the path box. Failures of the PDF export reach the exception hook.
class TF_RelatorioExportar : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget *parent = nullptr);
    ~TF_RelatorioExportar() override;

    QLabel *Label1 = nullptr;
    QComboBox *cxComboFormaExportar = nullptr;
    QLabel *Label11 = nullptr;
    QLineEdit *caminho = nullptr;
    QToolButton *b_arquivo = nullptr;
    QFileDialog *SaveDialog1 = nullptr;
    QCheckBox *ckbGraficos = nullptr; // hidden unless offered

    using Writer = std::function<void(const QString &path, bool charts)>;
    Writer excelWriter;
    Writer pdfWriter;
    void setChartsOffered(bool offered);

    // Set by the creator.
    db::Query *Q_Registro = nullptr;
    reportengine::Report *ppRelatorio = nullptr;
    int NumeroTotalColunas = 0; // kept for the creator; the dialog's steps do not use it

    // The hidden print form the exports run on.
    TF_Print_Form5 *printForm() const { return m_printForm.get(); }

public slots:
    void b_arquivoClick();
    void B_LocalizaClick() override;

protected:
    void FormShow() override;
    void FormDestroy() override;

private:
    std::unique_ptr<TF_Print_Form5> m_printForm;
    TsiLang *m_siLang = nullptr;
};

// The module's export dialog while one is open.
extern TF_RelatorioExportar *F_RelatorioExportar;
// The print form of the open export dialog.
extern TF_Print_Form5 *F_Print_Form5;

} // namespace ardel
