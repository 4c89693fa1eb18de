#pragma once
// The layout handlers' lookup of a named part of a loaded layout. A part the
// handlers rely on and the layout file lacks is a programming error: thrown
// as std::logic_error naming the part and the layout.

#include "printing/engine/report.h"

#include <stdexcept>
#include <string>

namespace ardel::sales_result::layout_parts {

template<class T> T &component(reportengine::Report &r, const char *name)
{
    if (auto *c = r.findAs<T>(QString::fromLatin1(name)))
        return *c;
    throw std::logic_error("component " + std::string(name) + " not found in " + r.name.toStdString());
}

inline reportengine::Band &band(reportengine::Report &r, const char *name)
{
    if (auto *b = r.findBand(QString::fromLatin1(name)))
        return *b;
    throw std::logic_error("band " + std::string(name) + " not found in " + r.name.toStdString());
}

} // namespace ardel::sales_result::layout_parts
