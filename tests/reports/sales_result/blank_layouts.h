#pragma once

#include "reports/sales_result/layout_contract.h"

#include <map>
#include <memory>

namespace ardel::sales_result {

// The seven layouts as bare pages: each holds only the components the run
// captions and prints its name and heading texts. Runs under test write
// into them without loading the layout files.
class BlankLayouts final : public LayoutSet
{
public:
    BlankLayouts();
    ~BlankLayouts() override;
    reportengine::Report *report(const QString &name) override;

private:
    std::map<QString, std::unique_ptr<reportengine::Report>> m_reports;
};

} // namespace ardel::sales_result
