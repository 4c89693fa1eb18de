/*
 * Lays out the printed inconsistency list, in millimetres, as a page header, a one-line detail
 * band and a page footer. The constructor places every element and binds the detail fields to the
 * caller's pipeline, which must therefore outlive the report. Company and period are unknown at
 * that point, so their labels start empty; the caller fills the two strings before printToPrinter,
 * and the beforePrint callback copies them into the labels.
 */
#include "errors/inconsistency_report.h"

namespace ardel {

using namespace reportengine;

namespace {

// The fields of a row are one 8 pt line high; the band's 3.7 mm leave the
// rest as the gap under the row, also when the description takes more lines.
constexpr double kLine = 3.2;

// The element is created without a name; callers that need one, as for pplbEmpresa, set it on the
// returned pointer.
Label *label(Band &b, const QString &text, double left, double top, double width, double height,
             double size, bool bold = false, bool italic = false, Align a = Align::Left)
{
    auto *l = b.add<Label>(QString(), text);
    l->setGeometry(left, top, width, height);
    l->font.size = size;
    l->font.bold = bold;
    l->font.italic = italic;
    l->alignment = a;
    return l;
}

// The field name is passed twice, as the element's name and as the column to read. The top is
// fixed at 0 and the height at kLine, so the columns share one line.
DBText *text(Band &b, Pipeline &p, const QString &field, double left, double width, Align a = Align::Left,
             const QString &format = {})
{
    auto *t = b.add<DBText>(field, &p, field, format);
    t->setGeometry(left, 0, width, kLine);
    t->font.size = 8;
    t->alignment = a;
    return t;
}

Line *rule(Band &b, double top, double width)
{
    auto *l = b.add<Line>();
    l->setGeometry(0, top, width, 0.5);
    l->weight = 0.75;
    return l;
}

} // namespace

QString InconsistencyReport::querySql()
{
    return QStringLiteral(
        "select i.codigo_empresa, i.data, i.chave, i.especie, i.documento, i.descricao_erro,\n"
        "       substr(i.descricao_erro, 1, 250) as descricao\n"
        "  from ardel_fis.inconsistencia_contabilizacao i\n"
        " order by i.data, i.especie");
}

InconsistencyReport::InconsistencyReport(Pipeline &Q_Relatorio)
{
    Relatorio.name = QStringLiteral("Relatorio");
    Relatorio.pipeline = &Q_Relatorio;
    Relatorio.page.paper = QSizeF(210.079, 296.863);
    Relatorio.page.orientation = Orientation::Portrait;
    Relatorio.page.marginTop = 6.35;
    Relatorio.page.marginLeft = 6.35;
    Relatorio.page.marginRight = 6.35;
    Relatorio.page.marginBottom = 19.05;
    Relatorio.device = Device::Printer;
    // The paper width less both side margins: 210.079 - 2 * 6.35 = 197.379. The rules and the page
    // number take their right edge from it.
    const double width = Relatorio.page.printableWidth(); // 197.379

    Band &h = Relatorio.pageHeader();
    h.height = 38.1;
    label(h, QStringLiteral("Relação Inconsistências Contabilização"), 99.7, 2.0, 196.9 - 99.7, 6.5, 14, true,
          false, Align::Right);
    rule(h, 10.0, width);
    label(h, QStringLiteral("Empresa:"), 0, 13.0, 15, 4.2, 9, false, true);
    pplbEmpresa = label(h, QString(), 15.6, 13.0, 180, 4.2, 9, false, true);
    pplbEmpresa->name = QStringLiteral("pplbEmpresa");
    label(h, QStringLiteral("Período:"), 0, 18.5, 15, 4.2, 9, false, true);
    pplbPeriodo = label(h, QString(), 15.6, 18.5, 180, 4.2, 9, false, true);
    pplbPeriodo->name = QStringLiteral("pplbPeriodo");
    rule(h, 29.0, width);
    // The left edges follow the detail fields below, not always exactly: "Chave" starts at 40.2
    // because its values are right-aligned in a field running from 31.0 to 48.5. Move a title
    // together with its field.
    const struct { const char *title; double left; } titles[] = {
        {"Empresa", 0.8}, {"Data", 13.2}, {"Chave", 40.2}, {"Espécie", 49.5}, {"Documento", 86.5}, {"Descrição", 108.0},
    };
    for (const auto &t : titles)
        label(h, QString::fromUtf8(t.title), t.left, 30.7, 30, 3.7, 8);
    rule(h, 35.5, width);

    Band &d = Relatorio.detail();
    d.height = 3.7;
    text(d, Q_Relatorio, QStringLiteral("CODIGO_EMPRESA"), 0.5, 11.1, Align::Right);
    text(d, Q_Relatorio, QStringLiteral("DATA"), 13.2, 17.5, Align::Left, QStringLiteral("dd/mm/yyyy"));
    text(d, Q_Relatorio, QStringLiteral("CHAVE"), 31.0, 17.5, Align::Right);
    text(d, Q_Relatorio, QStringLiteral("ESPECIE"), 49.2, 37.0);
    text(d, Q_Relatorio, QStringLiteral("DOCUMENTO"), 86.5, 21.3);
    // Prints the full error text rather than the shortened descricao. It is a memo because the
    // text can need several lines; its right edge, 108.0 + 85.5 = 193.5, stays within the
    // printable width.
    ppDescricao = d.add<DBMemo>(QStringLiteral("DESCRICAO_ERRO"), &Q_Relatorio, QStringLiteral("DESCRICAO_ERRO"));
    ppDescricao->setGeometry(108.0, 0, 85.5, kLine);
    ppDescricao->font.size = 8;

    Band &f = Relatorio.pageFooter();
    f.height = 5.0;
    rule(f, 0, width);
    label(f, QStringLiteral("Ardel - Sistemas Corporativos - RB"), 0, 1.0, 80, 4, 9);
    label(f, QStringLiteral("Emissão:"), 138.4, 1.0, 15, 4, 9);
    auto *date = f.add<SystemVariable>(QStringLiteral("ppEmissao"), SystemValue::PrintDate,
                                       QStringLiteral("dd/mm/yyyy"));
    date->setGeometry(153.0, 1.0, 20, 4);
    date->font.size = 9;
    label(f, QStringLiteral("Pag.:"), 176.0, 1.0, 10, 4, 9);
    auto *page = f.add<SystemVariable>(QStringLiteral("ppPagina"), SystemValue::PageNumber);
    // The box takes what is left of the line, 197.379 - 186.0 = 11.379, so the right-aligned
    // number ends at the printable edge.
    page->setGeometry(186.0, 1.0, width - 186.0, 4);
    page->font.size = 9;
    page->alignment = Align::Right;

    // The callback captures this, so the report must stay at the address where it was built; a
    // copied or moved object would still call back into the first one.
    Relatorio.beforePrint = [this] { RelatorioBeforePrint(); };
}

void InconsistencyReport::RelatorioBeforePrint()
{
    // Copied at print time, so texts assigned at any point between construction and printing still
    // reach the page.
    pplbEmpresa->caption = sEmpresaContabil;
    pplbPeriodo->caption = sPeriodoContabil;
}

bool InconsistencyReport::printToPrinter(QWidget *parent)
{
    // Set again although the constructor chose it, so a device changed in between does not divert
    // this call.
    Relatorio.device = Device::Printer;
    return Relatorio.print(parent);
}

} // namespace ardel
