#pragma once

// Report layouts written as text files, one per report, in the manner of a
// report designer's template: bands, groups, sub-reports and named
// components with their geometry in millimetres. Code attaches behaviour
// afterwards, finding bands and components by name.
//
// One statement per line; '#' at the start of a word begins a comment.
// Words are separated by blanks; "double quotes" hold blanks ("" is a quote).
// Properties are key=value (a bare key means true). Blocks end with `end`.
//
//   report <name> [pipeline=<p>] [paper=A4|letter] [orientation=portrait|landscape]
//          [margins=<mm>] [twopass] [printwhenempty=false]
//     band <title|pageheader|detail|summary|pagefooter> [name=<n>] height=<mm> [visible=false]
//          [keepwithprevious] [headings=<region>]
//       <components>
//     end
//     group <name> field=<FIELD> [keeptogether] [reprintheader]
//       header [name=<n>] height=<mm> [keepwithprevious] [headings=<region>] ... end
//       footer [name=<n>] height=<mm> [keepwithprevious] [headings=<region>] ... end
//     end
//   end
//
// Breaking pages (none of it on the page header and footer):
//   keeptogether      a group that does not fit on the rest of a page starts
//                     on the next one (with the headers that start with it)
//   reprintheader     a group's header prints again at the top of every page
//                     the group goes on to
//   keepwithprevious  a totals band never starts a page alone: when it does
//                     not fit, the bands before it on the page go on to the
//                     next page with it, back to the first one that does not
//                     keep with its own previous one and the group headers
//                     and title right above that (so a chain of footers
//                     moves with at least the last line they close); not
//                     when that would empty the page or not fit on one
//   headings=<region> printed above the band when the band starts a page,
//                     under the reprinted headers of the groups it is in:
//                     the column headings for a band that no page or group
//                     header repeats. A region of the same report (not of a
//                     sub-report), for instance the headings part of a group
//                     header; it prints alone, at its own left edge.
// On a region, keepwithprevious and headings= act for what its band prints
// from the region on: the whole band, or, for a region placed under a
// sub-report, what follows the sub-report.
//
// A component: <kind> <name or -> <left> <top> <width> <height> [properties]
//   label    text= font=<family>,<pt>[,bold][,italic][,underline] color=#rrggbb
//            align=left|center|right wrap stretch autosize background=#rrggbb
//            border borderwidth=<mm> padding=<mm>
//   dbtext   field= format= pipeline=  (and the text properties)
//   dbmemo   field= pipeline=          (word-wrapped and stretching)
//   dbcalc   field= calc=sum|average|count|min|max reset=<group> format= pipeline=
//   variable type=integer|real|text|date format=
//   system   value=printdatetime|printdate|page|pagecount|pageofm format=
//   image    fit=keepaspect|stretch|original center=false
//   dbimage  field= pipeline= fit= center=
//   line     position=top|bottom|left|right weight=<pt> color=
//   shape    kind=rectangle|roundrect|ellipse brush= pen= penwidth=<mm>
//   checkbox text= font= color= boxsize=<mm>
//   region   brush= penwidth=<mm> keepwithprevious headings=<region>,
//            then components, then `end`
//   subreport pipeline= [keeptogether], then its bands and groups, then `end`
// Every component takes visible=false and shift=<name> (moves down with
// that component of the same band or region).
//
// `include <fragment> [key=value ...]` inserts the lines of another file,
// with ${key} replaced by the given values, wherever it appears.
//
// Pipelines are named in the file and resolved by the caller, who also
// says which fields each offers. A file that names an unknown pipeline,
// field, band, component kind, property, group or component, or an
// undefined ${key}, does not load: LayoutError tells the file, the line and
// the name.

#include "printing/engine/report.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace reportengine {

class LayoutError : public std::runtime_error
{
public:
    LayoutError(QString file, int line, QString name, const QString &message);
    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &name() const { return m_name; }

private:
    QString m_file;
    int m_line;
    QString m_name;
};

struct PipelineRef
{
    Pipeline *pipeline = nullptr;
    QStringList fields; // compared without regard to case
};

struct LayoutResolver
{
    // The pipeline of a name the file uses; nullopt for an unknown name.
    std::function<std::optional<PipelineRef>(const QString &name)> pipeline;
    // The text of an included fragment; nullopt when there is none.
    std::function<std::optional<QString>(const QString &name)> fragment;
};

// Builds the report a layout file describes. fileName is used in messages.
// Throws LayoutError.
std::unique_ptr<Report> loadLayout(const QString &fileName, const QString &text,
                                   const LayoutResolver &resolver);

} // namespace reportengine
