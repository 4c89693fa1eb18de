#pragma once

// Internal to the engine: walks over a report definition, for lookups by
// name and for what a run must know before it starts.

#include <functional>
#include <memory>
#include <vector>

namespace reportengine {

class Band;
class Component;
class Report;

// Components of a list and of the regions in it, depth first.
void forEachComponent(const std::vector<std::unique_ptr<Component>> &list,
                      const std::function<void(Component *)> &f);

// The report's own bands, then its groups' headers and footers (sub-reports
// not entered).
void forEachBand(Report &r, const std::function<void(Band &)> &f);

} // namespace reportengine
