#pragma once

// Banded report definitions: a report walks its main pipeline record by
// record and prints title, page header, group headers, detail, group footers,
// summary and page footer bands. Bands hold components positioned in
// millimetres from the band's top-left corner (the left margin). Filling
// produces pages (page.h) that a device paints one at a time.

#include "printing/engine/displayformat.h"
#include "printing/engine/page.h"
#include "printing/engine/pipeline.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QPageLayout;
class QPdfWriter;
class QPrinter;
class QWidget;

namespace reportengine {

class Band;
class Group;
class Report;
struct FillContext;
struct BandCanvas;

enum class Align { Left, Center, Right };

struct Font
{
    QString family = QStringLiteral("Arial");
    double size = 8; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

class Component
{
public:
    explicit Component(QString name = {});
    virtual ~Component();
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;

    QString name;
    // mm, from the top-left corner of the band (or of the region holding it)
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    // Moves down by as much as the bottom of this one moved (a stretching
    // memo above, a sub-report above).
    Component *shiftRelativeTo = nullptr;

    void setGeometry(double l, double t, double w, double h)
    {
        left = l;
        top = t;
        width = w;
        height = h;
    }

    // Renders at (x, y) mm on the page; returns the height it took.
    virtual double render(FillContext &ctx, BandCanvas &canvas, double x, double y) = 0;
    // Whether render() may take more than `height`.
    virtual bool canStretch() const { return false; }
};

// Common to the components that print text.
class TextComponent : public Component
{
public:
    using Component::Component;
    Font font;
    Align alignment = Align::Left;
    bool wordWrap = false;
    bool stretch = false;       // grows downward to show every wrapped line
    QColor background;          // invalid: transparent
    bool border = false;        // thin frame around the box
    double borderWidth = 0.2;   // mm
    double padding = 0;         // mm kept free inside the box, left and right
    // Takes the width its text needs; the aligned edge stays where it is
    // (the left edge for left alignment, the right one for right, the
    // middle for centred). Single-line text only.
    bool autoSize = false;

    bool canStretch() const override { return stretch; }
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;
    virtual QString currentText(FillContext &ctx) = 0;

protected:
    int fontId();

private:
    int m_fontId = -1;
    FontDesc m_fontDesc;
};

class Label : public TextComponent
{
public:
    explicit Label(QString name = {}, QString caption = {});
    QString caption;
    QString currentText(FillContext &) override { return caption; }
};

// A field of a pipeline, shown with a display format (numbers and dates).
// Over a pipeline without records (an empty or closed query) it prints
// blank.
class DBText : public TextComponent
{
public:
    DBText(QString name, Pipeline *pipeline, QString field, QString displayFormat = {});
    Pipeline *pipeline;
    QString field;
    // Changing the field after a print must go through here, so that the
    // next print looks the new one up.
    void setField(const QString &f)
    {
        field = f;
        m_boundTo = nullptr;
    }
    void setDisplayFormat(const QString &f);
    const QString &displayFormat() const { return m_format.pattern(); }
    QString currentText(FillContext &ctx) override;

private:
    NumberFormat m_format;
    const Pipeline *m_boundTo = nullptr;
    int m_fieldIndex = -1;
};

// A word-wrapped, stretching text field.
class DBMemo : public DBText
{
public:
    DBMemo(QString name, Pipeline *pipeline, QString field);
};

enum class CalcKind { Sum, Average, Count, Minimum, Maximum };

// A running calculation over the detail records of its report (or sub-report),
// reset when a new group of `resetGroup` starts (never, for nullptr).
class DBCalc : public TextComponent
{
public:
    DBCalc(QString name, Pipeline *pipeline, QString field, CalcKind kind = CalcKind::Sum,
           Group *resetGroup = nullptr, QString displayFormat = {});
    Pipeline *pipeline;
    QString field;
    CalcKind kind;
    Group *resetGroup;
    void setDisplayFormat(const QString &f) { m_format = NumberFormat(f); }

    Decimal value() const;
    void reset();
    void accumulate();
    QString currentText(FillContext &ctx) override;

private:
    NumberFormat m_format;
    Decimal m_sum, m_min, m_max;
    long long m_count = 0;
    int m_fieldIndex = -1;
    const Pipeline *m_boundTo = nullptr;
};

enum class VariableType { Integer, Real, Text, Date };

// A value that code sets (band handlers); printed with its display format.
class Variable : public TextComponent
{
public:
    Variable(QString name, VariableType type, QString displayFormat = {});
    VariableType type;
    void setDisplayFormat(const QString &f) { m_format = NumberFormat(f); }

    // An integer variable rounds to the nearest whole number, halves to even.
    // Values are exact decimals: a double converts by Decimal::fromDouble
    // where it really is one, never on its own.
    void setValue(const Decimal &v);
    void setValue(long long v) { setValue(Decimal(v)); }
    void setValue(int v) { setValue(Decimal(v)); }
    void setValue(double) = delete;
    void setText(const QString &t) { m_text = t; }
    void setDate(const QDateTime &d) { m_date = d; }

    Decimal value() const { return m_value; }
    QString currentText(FillContext &ctx) override;

private:
    NumberFormat m_format;
    Decimal m_value;
    QString m_text;
    QDateTime m_date;
};

enum class SystemValue { PrintDateTime, PrintDate, PageNumber, PageCount, PageNofM };

class SystemVariable : public TextComponent
{
public:
    SystemVariable(QString name, SystemValue what, QString displayFormat = {});
    SystemValue what;
    QString displayFormat; // date-time pattern for the print time
    QString currentText(FillContext &ctx) override;
};

enum class ImageFit { Stretch, KeepAspect, Original };

class Image : public Component
{
public:
    explicit Image(QString name = {});
    QImage image;
    ImageFit fit = ImageFit::KeepAspect;
    bool center = true;
    int tag = 0; // free for handlers (e.g. "already loaded")
    // BMP, PNG, JPEG bytes; false when they are not an image.
    bool loadFromData(const QByteArray &bytes);
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;

protected:
    void renderImage(BandCanvas &canvas, const QImage &img, double x, double y);
};

// An image read from a field's bytes on each record.
class DBImage : public Image
{
public:
    DBImage(QString name, Pipeline *pipeline, QString field);
    Pipeline *pipeline;
    QString field;
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;
};

enum class LinePosition { Top, Bottom, Left, Right };

class Line : public Component
{
public:
    explicit Line(QString name = {});
    LinePosition position = LinePosition::Top;
    double weight = 0.75; // points
    QColor color = Qt::black;
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;
};

enum class ShapeKind { Rectangle, RoundRect, Ellipse };

class Shape : public Component
{
public:
    explicit Shape(QString name = {});
    ShapeKind kind = ShapeKind::Rectangle;
    QColor brush;          // invalid: not filled
    QColor pen = Qt::black;
    double penWidth = 0.2; // mm; 0: no border
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;
};

// A box marked from code, with an optional caption to its right.
class CheckBox : public Component
{
public:
    explicit CheckBox(QString name = {}, QString caption = {});
    bool checked = false;
    QString caption;
    Font font;
    double boxSize = 2.6; // mm
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;

private:
    int m_fontId = -1;
};

// Holds components positioned from its own top-left corner; they move and
// hide with it, and it is never split across pages.
class Region : public Component
{
public:
    explicit Region(QString name = {});
    ~Region() override;
    // As the band's settings of the same names, for what the band prints
    // from this region on (the part after a sub-report, or the whole band).
    bool keepWithPrevious = false;
    Region *headings = nullptr;
    template<class T, class... A>
    T *add(A &&...args)
    {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T *raw = c.get();
        m_children.push_back(std::move(c));
        return raw;
    }
    const std::vector<std::unique_ptr<Component>> &children() const { return m_children; }
    QColor brush;
    double penWidth = 0; // mm
    bool canStretch() const override { return true; }
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;

private:
    std::vector<std::unique_ptr<Component>> m_children;
};

// A child report printed inside a band, in the parent's page set-up and
// print job, over its own pipeline: title, groups, detail and summary (its
// page bands are not used; the parent's frame every page). Its report
// before-print runs each time it starts. Components of the band that shift
// relative to it follow its printed end.
class SubReport : public Component
{
public:
    explicit SubReport(QString name = {});
    ~SubReport() override;
    Report &report() { return *m_report; }
    // Starts on the next page when what it prints does not fit on this one.
    bool keepTogether = false;
    bool canStretch() const override { return true; }
    double render(FillContext &ctx, BandCanvas &canvas, double x, double y) override;

private:
    std::unique_ptr<Report> m_report;
};

enum class BandKind { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

class Band
{
public:
    Band(BandKind kind, double height);
    ~Band();
    QString name;
    BandKind kind;
    double height; // mm, at design; grows with stretching content
    bool visible = true;
    // Runs before every printing of the band (and may hide it).
    std::function<void()> beforePrint;
    // A totals line is not left to start a page alone: when the band does
    // not fit, what it closes (the bands before it on the page, back to the
    // first one that does not keep with its previous, with the group
    // headers and title right above that one) goes on to the next page with
    // it. Not done when that would empty the page or not fit on one.
    bool keepWithPrevious = false;
    // Column headings printed above the band when it starts a page, under
    // the headers of the groups it is in that reprint theirs: a region of
    // the same report, printed alone at the left of the report, as it is
    // when the band prints.
    Region *headings = nullptr;

    template<class T, class... A>
    T *add(A &&...args)
    {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T *raw = c.get();
        m_components.push_back(std::move(c));
        return raw;
    }
    const std::vector<std::unique_ptr<Component>> &components() const { return m_components; }

private:
    std::vector<std::unique_ptr<Component>> m_components;
};

class Group
{
public:
    Group(Report *report, QString field);
    Report *report;
    QString name;
    QString field;          // breaks when its text changes
    std::function<QString()> key; // instead of the field, when set
    bool keepTogether = false;    // starts on a new page when it does not fit
    // The header is printed again at the top of every page the group goes
    // on to (its column headings); its before-print does not run again.
    bool reprintHeader = false;
    Band &header() { return m_header; }
    Band &footer() { return m_footer; }
    QString currentKey() const { return m_currentKey; }

private:
    friend class Filler;
    void writePdf(QPdfWriter &writer, const QString &fileName);
    Band m_header{BandKind::GroupHeader, 0};
    Band m_footer{BandKind::GroupFooter, 0};
    QString m_currentKey;
};

enum class Orientation { Portrait, Landscape };

struct PageSetup
{
    QSizeF paper{210, 297}; // mm, portrait dimensions
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35; // mm
    QSizeF pageSize() const
    {
        return orientation == Orientation::Portrait ? paper : QSizeF(paper.height(), paper.width());
    }
    double printableWidth() const { return pageSize().width() - marginLeft - marginRight; }
};

enum class Device { Screen, Printer, PdfFile };

// Decides which printer a print goes to. The engine asks nobody: the
// application's provider shows the print dialog, tests and batch runs hand
// over a printer that writes a PDF file.
class PrinterProvider
{
public:
    virtual ~PrinterProvider() = default;
    // The printer for one print of `report`, owned by the provider and kept
    // until the print has ended; nullptr when the print is cancelled.
    // `parent` is the window the print was asked from (may be null).
    virtual QPrinter *printerFor(Report &report, QWidget *parent) = 0;
};

// Prints into a PDF file without asking: for tests and batch runs.
class PdfPrinterProvider final : public PrinterProvider
{
public:
    explicit PdfPrinterProvider(QString fileName);
    ~PdfPrinterProvider() override;
    const QString &fileName() const { return m_fileName; }
    // Only pages from..to (1-based, inclusive), as a page range asked in a
    // print dialog; 0, 0 prints every page.
    void setPageRange(int from, int to);
    QPrinter *printerFor(Report &report, QWidget *parent) override;

private:
    QString m_fileName;
    int m_from = 0, m_to = 0;
    std::unique_ptr<QPrinter> m_printer;
};

class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString name;
    PageSetup page;
    Pipeline *pipeline = nullptr; // main pipeline: one detail per record
    // Runs once at the start of every run (print, preview, PDF).
    std::function<void()> beforePrint;
    // Called with the number of pages finished so far, after each page
    // reaches the output (progress of long batch runs).
    std::function<void(int pages)> pageDone;
    // A page after the last one of a run (the page of charts a schedule
    // asks for): given that page, the page to add, or none. Not counted in
    // the run's page count, so the report's own pages print as without it.
    std::function<std::optional<Page>(const Page &last)> appendPage;
    // Run the report twice, the first time to learn the page count (also
    // forced when a page-count system variable is present).
    bool twoPass = false;
    // With an empty pipeline: print title and summary (and the page bands)
    // anyway. Off by default for sub-reports, which then print nothing.
    bool printWhenEmpty = true;
    // The conventions numbers and dates print in: decimal and group
    // separators, day and month names. The process's locale plays no part.
    // Taken when a run starts, after beforePrint (which may set it);
    // sub-reports print in their parent's.
    QLocale locale = QLocale::c();

    // Bands are made on first use. The title prints once at the start (on
    // the first page, under the page header); the summary once at the end.
    Band &title();
    Band &pageHeader();
    Band &detail();
    Band &summary();
    Band &pageFooter();
    bool hasBand(BandKind kind) const;
    // Groups, outermost first.
    Group &addGroup(const QString &field);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }

    // Components anywhere in the report (sub-reports included), by name.
    Component *find(const QString &name) const;
    template<class T>
    T *findAs(const QString &name) const { return dynamic_cast<T *>(find(name)); }
    // Bands and groups by name, sub-reports included; nullptr when absent.
    Band *findBand(const QString &name) const;
    Group *findGroup(const QString &name) const;

    // Output.
    Device device = Device::Screen;
    QString pdfFileName;            // for Device::PdfFile; "Report.pdf" in the documents folder
    bool allowPrintToFile = true;   // the print dialog offers a file
    QString printerName;            // empty: the default printer

    // Fills the report into any page sink (two passes when needed).
    void run(PageSink &sink);
    // Screen: pages for a viewer.
    std::unique_ptr<PageDocument> generate();
    // Writes a PDF with embedded font subsets; throws std::runtime_error
    // when the file cannot be written.
    void writePdf(const QString &fileName);
    // The same into an open device. The PDF writer ignores failed writes:
    // the caller checks the device (QFileDevice::error, flush).
    void writePdf(QIODevice *device);
    // Paper size and orientation of the report, without margins (the bands
    // are placed on the whole sheet).
    QPageLayout pageLayout() const;
    // Prints page by page on the printer, within its page range when it has
    // one. Throws std::runtime_error when painting cannot start.
    bool printTo(QPrinter &printer);
    // Prints on the printer that the installed provider gives; false when
    // it gives none (the print was cancelled). Throws std::runtime_error
    // when no provider is installed.
    bool printToPrinter(QWidget *parent = nullptr);
    // Sends the report to its device. Screen goes to the viewer installed
    // with setScreenViewer, Printer to the installed printer provider.
    bool print(QWidget *parent = nullptr);

    // Pages of the last (or current) run.
    int pageNumber() const { return m_pageNumber; }
    int pageCount() const { return m_pageCount; }

    using ScreenViewer = std::function<void(Report &)>;
    static void setScreenViewer(ScreenViewer viewer);
    // The provider every print asks for its printer; not owned, nullptr for
    // none. Returns the one installed before.
    static PrinterProvider *setPrinterProvider(PrinterProvider *provider);
    static PrinterProvider *printerProvider();

private:
    friend class Filler;
    void writePdf(QPdfWriter &writer, const QString &fileName);
    std::unique_ptr<Band> m_title, m_pageHeader, m_detail, m_summary, m_pageFooter;
    std::vector<std::unique_ptr<Group>> m_groups;
    int m_pageNumber = 0;
    int m_pageCount = 0;
};

} // namespace reportengine
