#pragma once

// What the layout tests share to print a run: where its PDF goes (kept in
// LAYOUT_TEST_OUT when set, to look at) and the run printed and read back.

#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "printing/engine/report.h"
#include "tests/printing/engine/pdfwords.h"

#include <QObject>
#include <QTemporaryDir>

class LayoutTestBase : public QObject
{
protected:
    QTemporaryDir m_dir;

    QString pdf(const QString &name) const
    {
        const QString keep = qEnvironmentVariable("LAYOUT_TEST_OUT");
        return (keep.isEmpty() ? m_dir.path() : keep) + u'/' + name + QStringLiteral(".pdf");
    }

    // Prints the run the queries' state chooses and reads it back.
    pdfwords::Doc print(ardel::sales_result::QuerySet &queries, ardel::sales_result::SalesLayouts &layouts,
                        const QString &name, QString *layout = nullptr)
    {
        const QString chosen = ardel::sales_result::prepareRun(queries, layouts);
        if (layout)
            *layout = chosen;
        layouts.report(chosen)->writePdf(pdf(name));
        return pdfwords::read(pdf(name));
    }
};
