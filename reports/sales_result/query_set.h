#pragma once

// The report's queries by name with a state snapshot: what every run works
// with (the form's run builds on it; the command-line tool and tests use it alone).

#include "reports/sales_result/form_state.h"
#include "reports/sales_result/layout_contract.h"

#include <map>
#include <memory>
#include <vector>

namespace ardel {
class StatementConnection;
namespace db {
class Connection;
} // namespace db
} // namespace ardel

namespace ardel {
class RunControl;
} // namespace ardel

namespace ardel::sales_result {

class QuerySet : public RunContext
{
public:
    // Every statement of the catalogue on the named database, not yet open.
    explicit QuerySet(FormState state, const QString &databaseName = QStringLiteral("Data_Base"));
    ~QuerySet() override;

    const FormState &state() const override { return m_state; }
    FormState &state() { return m_state; }
    Opening opening() const override { return m_opening; }
    // What the next runs open and how they read (the form's: Print, whole).
    void setOpening(Opening opening) { m_opening = opening; }
    db::Query &query(const QString &name) override;
    // Opening a variant's own statement for the run's period, to print,
    // opens the statements the run and its layout will open next at the
    // same time, each on a session of its own (see connections()): the
    // synthetic's billing summary and returns, the by-client's returns, the
    // analytic's returns when they are read whole. Returns when all are
    // open; the first failure raises. Their own opening later, with the
    // same filters and period, finds them open and takes them as they are.
    db::Query &AbrirConsulta(db::Query &q, const QDate &dataInicial, const QDate &dataFinal) override;

    // How many times a query was asked for by name (handlers included).
    int requests(const QString &name) const;

    // The connection the statements run on.
    QString databaseName() const { return m_databaseName; }
    // While set, every statement opened through AbrirConsulta first checks
    // the run's cancel flag (RunCancelled): a cancel between two statements
    // stops the next one from starting; the sessions opened side by side
    // join the control, so its cancel reaches them too. Not owned; nullptr
    // for none.
    void setControl(RunControl *control) { m_control = control; }
    // Closes every query, releasing its rows and any cursor.
    void closeAll();
    // The sessions the statements run on: the named connection first, then
    // the ones opened to run statements side by side, once a run has needed
    // them (they stay for the next runs). Where the data module cannot give
    // one (none lives, or the server takes no further login), the
    // statements wait their turn on the named connection.
    std::vector<db::Connection *> connections() const;

private:
    QStringList companions(const db::Query &q, const QDate &dataInicial, const QDate &dataFinal) const;
    db::Connection *sideConnection(size_t i);
    void openSideBySide(db::Query &own, const QStringList &names, const QDate &dataInicial,
                        const QDate &dataFinal);

    FormState m_state;
    Opening m_opening;
    QString m_databaseName;
    RunControl *m_control = nullptr;
    std::map<QString, std::unique_ptr<db::Query>> m_queries; // lower-case names
    std::map<QString, int> m_requests;
    std::vector<std::unique_ptr<StatementConnection>> m_side;
    bool m_noSide = false; // the data module gave none: do not ask on every run
    // Opened ahead, by lower-case name, with the values they were bound to.
    std::map<QString, std::vector<ReportParams::Binding>> m_ahead;
};

// Opens the variant's queries as a run does and gives the layout to print:
// the variant's own, or its returns-only layout when it has no sales.
// Writes the header texts and the currency or price-table column into
// every layout first. Throws std::runtime_error with NoDataText when there
// is nothing to print.
QString prepareRun(QuerySet &queries, LayoutSet &layouts);

} // namespace ardel::sales_result
