// Handlers of the three returns-only layouts, which a run prints instead of
// the analytic, synthetic or by-client statement when the period has
// returns but no sales. The run has opened their returns statement; they
// only caption the header and the return-type totals.

#include "reports/sales_result/sales_layouts.h"

#include "printing/engine/report.h"
#include "reports/sales_result/form_state.h"
#include "reports/sales_result/header_captions.h"
#include "reports/sales_result/layout_parts_p.h"
#include "session/db/query.h"

#include <stdexcept>

namespace ardel::sales_result {

namespace re = reportengine;
using layout_parts::band;
using layout_parts::component;

namespace {

// The components each returns-only layout's handlers reach.
struct ReturnsOnlyParts
{
    const char *report;
    const char *logo;
    const char *reasonHeader, *reasonFooter;
    const char *matriz;
    const char *moedaCaption, *moeda;
    const char *vendas, *transferencia;
    const char *typeFooter, *typeCaption;
    const char *query;
};

const ReturnsOnlyParts kReturnsOnly[] = {
    {ppReportDevAnalitico, "ppImage4", "ppGroupHeaderBand16", "ppGroupFooterBand16", "ppLblMatrizDevAnalitico",
     "ppLblMoedaDevAnalitico", "ppTxtMoedaDevAnalitico", "myCheckBox1", "myCheckBox2", "ppGroupFooterBand8",
     "ppLabel519", "Q_Devolucoes"},
    {ppReportDevSintetico, "ppImage5", "ppGroupHeaderBand15", "ppGroupFooterBand15", "ppLblMatrizDevSintetico",
     "ppLblMoedaDevSintetico", "ppTxtMoedaDevSintetico", "myCheckBox4", "myCheckBox5", "ppGroupFooterBand9",
     "ppLabel586", "Q_DevolucaoSintetico"},
    {ppReportDevSinteticoCliente, "ppImage6", "ppGroupHeaderBand17", "ppGroupFooterBand17",
     "ppLblMatrizDevSinteticoCliente", "ppLblMoedaDevSinteticoCliente", "ppTxtMoedaDevSinteticoCliente",
     "myCheckBox7", "myCheckBox8", "ppGroupFooterBand10", "ppLabel659", "Q_DevolucaoSinteticoCliente"},
};

} // namespace

void SalesLayouts::installReturnsOnly()
{
    for (const ReturnsOnlyParts &p : kReturnsOnly) {
        re::Report &r = *m_reports.at(QString::fromLatin1(p.report));
        auto &logo = component<re::Image>(r, p.logo);
        auto &reasonHeader = band(r, p.reasonHeader);
        auto &reasonFooter = band(r, p.reasonFooter);
        auto &matriz = component<re::Label>(r, p.matriz);
        auto &moedaCaption = component<re::Label>(r, p.moedaCaption);
        auto &moeda = component<re::Label>(r, p.moeda);
        auto &vendas = component<re::CheckBox>(r, p.vendas);
        auto &transferencia = component<re::CheckBox>(r, p.transferencia);
        auto &typeCaption = component<re::Label>(r, p.typeCaption);

        // ppReportDevAnaliticoBeforePrint and its two siblings. The sale
        // types are marked here, once a run: these layouts have no page
        // header handler.
        r.beforePrint = [this, &logo, &reasonHeader, &reasonFooter, &matriz, &moedaCaption, &moeda, &vendas,
                         &transferencia] {
            m_abriuResumos = false;
            loadLogo(logo);
            const FormState &s = m_ctx.state();
            reasonHeader.visible = s.ckbQuebraMotivoDevolucao;
            reasonFooter.visible = s.ckbQuebraMotivoDevolucao;
            markSaleTypes(vendas, transferencia, s);
            setHeadOfficeCaption(matriz, s);
            setCurrencyCaptions(moedaCaption, moeda, s);
        };

        // ppGroupFooterBand8BeforePrint, 9 and 10: the type's total names it.
        const QString query = QString::fromLatin1(p.query);
        band(r, p.typeFooter).beforePrint = [this, query, &typeCaption] {
            const db::Query &q = m_ctx.query(query);
            typeCaption.caption =
                QStringLiteral("Total ") + q.fieldByName(QStringLiteral("descricao_tipo")).asString() + QStringLiteral(":");
        };
    }
}

} // namespace ardel::sales_result
