/*
 * Builds the export dialog and carries out the choice made in it. The constructor lays out the
 * controls and creates a hidden print form, whose export methods do the writing unless the creator
 * has installed a writer of its own. Saving runs the inherited step, checks the path, and then
 * picks the route by the text of the format box. Two globals point to the open dialog and its
 * print form: the creator sets the first, the constructor the second, and both are cleared on
 * destruction.
 */
#include "printing/relatorio_exportar.h"

#include "printing/export/export_logic.h"
#include "printing/print_form5.h"
#include "printing/silang.h"
#include "session/datamodule.h"
#include "session/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace ardel {

TF_RelatorioExportar *F_RelatorioExportar = nullptr;
TF_Print_Form5 *F_Print_Form5 = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget *parent) : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);

    B_Localiza->setText(QStringLiteral("&Salvar"));
    // Like the inherited one, its hint follows the window's setting (off).
    B_Localiza->setProperty("hintText", QStringLiteral("Salvar"));
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    auto *grid = new QGridLayout(clientArea());
    grid->setContentsMargins(8, 16, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);

    Label1 = new QLabel(QStringLiteral("Formato"), clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxComboFormaExportar = new QComboBox(clientArea());
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    Label1->setBuddy(cxComboFormaExportar);

    Label11 = new QLabel(QStringLiteral("Caminho"), clientArea());
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caminho = new QLineEdit(clientArea());
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setFixedWidth(331);
    Label11->setBuddy(caminho);

    b_arquivo = new QToolButton(clientArea());
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setFocusPolicy(Qt::NoFocus);

    ckbGraficos = new QCheckBox(QStringLiteral("Incluir gráficos"), clientArea());
    ckbGraficos->setObjectName(QStringLiteral("ckbGraficos"));
    ckbGraficos->setChecked(false);
    // Hidden explicitly, because B_LocalizaClick tests isHidden(). That flag belongs to the box
    // itself and does not depend on whether the dialog is on screen.
    ckbGraficos->hide();

    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cxComboFormaExportar, 0, 1, Qt::AlignLeft);
    grid->addWidget(Label11, 1, 0);
    grid->addWidget(caminho, 1, 1);
    grid->addWidget(b_arquivo, 1, 2, Qt::AlignLeft);
    grid->addWidget(ckbGraficos, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));

    // Only the charts box is translated: the dialog's own texts have no
    // translation.
    m_siLang = new TsiLang(this);
    m_siLang->add(QStringLiteral("ckbGraficos"), TsiLang::Item::Caption,
                  {QStringLiteral("Incluir gráficos"), QStringLiteral("Incluir gráficos"),
                   QStringLiteral("Include charts")});
    // Without a data module the component simply gets no dispatcher.
    if (TDataModule_Library *dm = TDataModule_Library::current())
        m_siLang->setDispatcher(dm->siLangDispatcher_Main);

    connect(b_arquivo, &QToolButton::clicked, this, [this] { guarded(this, [this] { b_arquivoClick(); }); });

    // The inherited create hook ran in the base constructor; the export runs
    // on a print form of the dialog's own.
    m_printForm = std::make_unique<TF_Print_Form5>(this);
    // Each dialog has its own print form and with it its own workbook object, so sheets gather
    // over the exports of one dialog and start afresh in the next.
    m_printForm->hide();
    F_Print_Form5 = m_printForm.get();
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    // The base destructor only reaches its own hook.
    guarded(this, [this] { FormDestroy(); });
    // Cleared only if it still points here, so that destroying this dialog does not wipe a pointer
    // to another one.
    if (F_RelatorioExportar == this)
        F_RelatorioExportar = nullptr;
}

// Every show starts again at the first format, Excel. The path box is left alone.
void TF_RelatorioExportar::FormShow()
{
    TF_Consult_Form5::FormShow();
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy()
{
    TF_Consult_Form5::FormDestroy();
    // Must come before the reset: afterwards get() returns null, the comparison would fail and the
    // global would be left dangling.
    if (F_Print_Form5 == m_printForm.get())
        F_Print_Form5 = nullptr;
    // The print form is also a Qt child of the dialog. Deleting it here takes it off the parent's
    // list of children, so Qt does not delete it a second time.
    m_printForm.reset();
}

// Withdrawing the offer also unticks the box, so a tick from before does not come back when charts
// are offered again.
void TF_RelatorioExportar::setChartsOffered(bool offered)
{
    ckbGraficos->setVisible(offered);
    if (!offered)
        ckbGraficos->setChecked(false);
}

void TF_RelatorioExportar::b_arquivoClick()
{
    // Cancelling keeps the path that was typed. value(0) gives an empty string instead of failing
    // if the list is empty.
    if (SaveDialog1->exec() == QDialog::Accepted)
        caminho->setText(SaveDialog1->selectedFiles().value(0));
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    if (caminho->text().isEmpty()) {
        messageDlg(this, QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                   MsgDlgType::Information);
        caminho->setFocus();
        return;
    }
    // A hidden box counts as unticked. isVisible() would not do here, as it is also false whenever
    // the dialog itself is not shown.
    const bool charts = !ckbGraficos->isHidden() && ckbGraficos->isChecked();
    // The comparison is with the literal item texts added in the constructor. Changing or
    // translating an item there without changing it here would make saving do nothing for that
    // format.
    if (cxComboFormaExportar->currentText() == QLatin1String("PDF")) {
        // An installed writer replaces the print form's method completely, including its boxes and
        // its overwrite question. Only the writer receives the charts choice; the built-in exports
        // have no such parameter.
        if (pdfWriter)
            pdfWriter(pdfExportPath(caminho->text()), charts);
        else
            m_printForm->exportar_pdf(ppRelatorio, pdfExportPath(caminho->text()));
    } else if (cxComboFormaExportar->currentText() == QLatin1String("Excel")) {
        if (excelWriter)
            excelWriter(excelExportPath(caminho->text()), charts);
        else
            m_printForm->exportar_excel2(Q_Registro, excelExportPath(caminho->text()));
    }
}

} // namespace ardel
