/*
 * Lists the recorded accounting inconsistencies in a read-only grid with a row count below, and
 * prints them. One query, m_query, feeds the grid model, the footer and the report, so whoever
 * reopens it must call refreshGrid afterwards to bring grid and footer back in step. The
 * constructor opens the query, builds the model on it and finally lets FormCreate prepare the
 * company and period texts, which are used when B_ImprimeClick builds the report.
 */
#include "errors/inconsistency_form.h"

#include "session/guard.h"
#include "errors/inconsistency_report.h"
#include "forms/query_grid_model.h"
#include "forms/toolbar_kit.h"
#include "printing/query_pipeline.h"
#include "session/datamodule.h"
#include "session/db/query.h"
#include "session/lang_dispatcher.h"
#include "session/routines.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ardel {

namespace {

// Serves grid and report alike: the grid shows the alias descricao, cut to 250 characters, while
// the report's memo reads descricao_erro, which comes in through i.*. Dropping either breaks one
// of the two.
const char *const kSql = "select i.*, substr(i.descricao_erro, 1, 250) descricao\n"
                         "from ardel_fis.inconsistencia_contabilizacao i\n"
                         "order by i.data, i.especie";
} // namespace

QString TF_ProcessarContabilizacaoInconsistencia::footerText(int rows)
{
    // The Brazilian locale groups thousands with a dot, so 12345 rows give "Total:12.345" and none
    // give "Total:0".
    return QStringLiteral("Total:") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(rows);
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent)
    , m_query(std::make_unique<db::Query>(QStringLiteral("Data_Base")))
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The strip is as tall as its buttons, which follow the font.
    resize(885, 560 + Panel_ToolBar->sizeHint().height());

    ToolButton1 = toolbar::makeDivider(ToolBar1, QStringLiteral("ToolButton1"));
    insertToolBarWidget(1, ToolButton1);
    B_Imprime = toolbar::makeButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprimir o relatório"), QStyle::SP_DialogSaveButton);
    insertToolBarWidget(2, B_Imprime);
    connect(B_Imprime, &QToolButton::clicked, this, [this] { guarded(this, [this] { B_ImprimeClick(); }); });

    m_query->setSql(QString::fromLatin1(kSql));

    auto *lay = new QVBoxLayout(clientArea());
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    cxGrid1 = new QTableView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->verticalHeader()->setVisible(false);
    lay->addWidget(cxGrid1, 1);

    // Footer: the row count under the "Empresa" column.
    auto *footer = new QWidget(clientArea());
    footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 2, 0, 2);
    footerTotal = new QLabel(footer);
    footerTotal->setObjectName(QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESAFooter"));
    // The same 76 px as the first grid column, so the right-aligned count ends under "Empresa";
    // change both together.
    footerTotal->setFixedWidth(76);
    footerTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fl->addWidget(footerTotal);
    fl->addStretch(1);
    lay->addWidget(footer);

    // The query opens as soon as the form exists.
    m_query->open();
    DS_Inconsistencia = new QueryGridModel(*m_query, this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->setColumns({
        {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa")},
        {QStringLiteral("DATA"), QStringLiteral("Data")},
        {QStringLiteral("CHAVE"), QStringLiteral("Chave")},
        {QStringLiteral("ESPECIE"), QStringLiteral("Espécie")},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("Documento")},
        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
    });
    cxGrid1->setModel(DS_Inconsistencia);
    // Widths can be set only now, since the columns come with the model. There are five for six
    // columns because the last one, the description, stretches over the remaining space.
    const int widths[] = {76, 74, 69, 126, 146};
    for (int i = 0; i < 5; ++i)
        cxGrid1->setColumnWidth(i, widths[i]);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    refreshGrid();

    // A virtual call made in the base constructor cannot reach this class's override, so the step
    // is called here, once the members it may need exist.
    FormCreate();
}

// Defined here, where db::Query is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    // The base step already ran in its own constructor.
    // "<Todas>" when the session has no company.
    sEmpresaContabil = NomeDaEmpresa(EmpresaAtual().toDouble());
    const QString hoje = DataHoraServidor().date().toString(QStringLiteral("dd/MM/yyyy"));
    // The period starts and ends on the server's current day. It is header text for the report and
    // does not restrict the rows that kSql selects.
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::refreshGrid()
{
    DS_Inconsistencia->refresh();
    // A closed query counts as zero rows, so recordCount is asked only of an open one.
    footerTotal->setText(footerText(m_query->isActive() ? m_query->recordCount() : 0));
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // The pipeline is built on the grid's own query, so the current row is noted first and put
    // back after printing; a value of 0 or less means there is no row to return to.
    const int row = m_query->recNo();
    // Must be declared before the report, which keeps a pointer to it: locals are destroyed in
    // reverse order, so the pipeline outlives the report.
    QueryPipeline Q_Relatorio(*m_query);
    InconsistencyReport report(Q_Relatorio);
    // In the conventions of the module's language, as every printed page.
    const TDataModule_Library *module = TDataModule_Library::current();
    report.Relatorio.locale = module ? module->siLangDispatcher_Main->locale()
                                     : LangDispatcher::locale(LangDispatcher::Portuguese);
    report.sEmpresaContabil = sEmpresaContabil;
    report.sPeriodoContabil = sPeriodoContabil;
    report.printToPrinter(this);
    if (row > 0)
        m_query->setRecNo(row);
}

} // namespace ardel
