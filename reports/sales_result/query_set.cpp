/*
 * Holds one query per catalogue statement for a run and opens them, where possible several at a
 * time. AbrirConsulta is the way in: it takes a query already opened ahead, or asks companions
 * what the run will need next and has openSideBySide open those on worker threads while the query
 * asked for opens on the calling thread. m_ahead links the two steps by remembering the values
 * each early query was bound to. Sessions from sideConnection are kept for later runs.
 */
#include "reports/sales_result/query_set.h"

#include "printing/run_control.h"
#include "reports/sales_result/query_catalog.h"
#include "session/datamodule.h"
#include "session/db/connection.h"
#include "session/db/dberror.h"
#include "session/db/query.h"

#include <exception>
#include <stdexcept>
#include <thread>

namespace ardel::sales_result {

QuerySet::QuerySet(FormState state, const QString &databaseName)
    : m_state(std::move(state)), m_databaseName(databaseName)
{
    for (const QString &name : queryNames()) {
        auto q = std::make_unique<db::Query>(databaseName);
        // All statements are loaded here, so a missing file or a bad include fails at construction
        // and not in the middle of a run.
        loadQuery(*q, name);
        m_queries[name.toLower()] = std::move(q);
    }
}

// The queries close before the sessions they may run on.
QuerySet::~QuerySet()
{
    // Members are destroyed in reverse order of declaration, which would take m_side first, so the
    // queries are cleared by hand.
    m_queries.clear();
}

db::Query &QuerySet::query(const QString &name)
{
    auto it = m_queries.find(name.toLower());
    if (it == m_queries.end())
        throw std::invalid_argument("unknown query: " + name.toStdString());
    // Counted only for a known name. The lookups inside this class go to m_queries directly and
    // leave the count alone.
    ++m_requests[name.toLower()];
    return *it->second;
}

int QuerySet::requests(const QString &name) const
{
    auto it = m_requests.find(name.toLower());
    return it == m_requests.end() ? 0 : it->second;
}

void QuerySet::closeAll()
{
    for (auto &q : m_queries)
        q.second->close();
}

namespace {

bool sameBindings(const std::vector<ReportParams::Binding> &a, const std::vector<ReportParams::Binding> &b)
{
    if (a.size() != b.size())
        return false;
    // Order matters as well as content, and a null never equals a value that is not null.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].value != b[i].value || a[i].value.isNull() != b[i].value.isNull())
            return false;
    return true;
}

// A session the server would not give (no login, no free slot): the
// statements can still run one after another.
bool refusedLogin(const db::DbError &e)
{
    // SQLSTATE class 08 covers connection failures and 53300 is PostgreSQL's too many connections;
    // any other error is passed on.
    return e.sqlState().startsWith(QLatin1String("08")) || e.sqlState() == QLatin1String("53300");
}

} // namespace

db::Query &QuerySet::AbrirConsulta(db::Query &q, const QDate &dataInicial, const QDate &dataFinal)
{
    if (m_control)
        m_control->throwIfCancelled();
    const ReportParams p = m_state.params();
    for (auto it = m_ahead.begin(); it != m_ahead.end(); ++it) {
        if (m_queries.at(it->first).get() != &q)
            continue;
        const bool same = q.isActive()
                       && sameBindings(it->second, p.bindings(dataInicial.startOfDay(), dataFinal.startOfDay()));
        // The entry serves once, matching or not, so opening the same query again runs it afresh.
        // A query closed in the meantime, or bound to other values, falls through to a normal
        // opening.
        m_ahead.erase(it);
        if (same)
            return q;
        break;
    }
    const QStringList beside = companions(q, dataInicial, dataFinal);
    if (beside.isEmpty())
        return p.AbrirConsulta(q, dataInicial, dataFinal);
    openSideBySide(q, beside, dataInicial, dataFinal);
    return q;
}

QStringList QuerySet::companions(const db::Query &q, const QDate &dataInicial, const QDate &dataFinal) const
{
    // Only what a printing run opens for sure; a file writes its one statement.
    if (m_opening.scope != Opening::Print || dataInicial != m_state.cxDataInicial
        || dataFinal != m_state.cxDataFinal)
        return {};
    const int variant = m_state.rdgTipoRel;
    // Only the variant's main statement brings others along; opening a returns query or the
    // summary by itself starts nothing extra.
    const QString own = layoutQuery(variantLayout(variant));
    if (own.isEmpty() || m_queries.at(own.toLower()).get() != &q)
        return {};
    const QString returns = layoutQuery(variantLayout(variant, true));
    switch (variant) {
    case 0:
        // Streamed sales read their returns a day at a time.
        return m_opening.streams() ? QStringList() : QStringList{returns};
    case 1:
        return {QStringLiteral("Q_ResumoFaturamento"), returns};
    case 2:
        return {returns};
    default:
        return {};
    }
}

// Gives the session for the i-th companion, creating it on first need, or null when there is none
// to be had. The caller counts up from 0, so the list grows by one at a time.
db::Connection *QuerySet::sideConnection(size_t i)
{
    if (i >= m_side.size()) {
        if (m_noSide)
            return nullptr;
        std::unique_ptr<StatementConnection> c = statementConnection(m_databaseName);
        if (!c) {
            m_noSide = true;
            return nullptr;
        }
        m_side.push_back(std::move(c));
        i = m_side.size() - 1;
    }
    // Logged in and set up here, never in a worker: the set-up reads the
    // named connection.
    try {
        m_side[i]->handle();
    } catch (const db::DbError &e) {
        if (!refusedLogin(e))
            throw;
        // The session stays in m_side, so a later run tries the login again; m_noSide is set only
        // when the data module gave no session at all.
        return nullptr;
    }
    // Idle here, so its cancel request can be taken.
    if (m_control)
        m_control->watch(*m_side[i]);
    return m_side[i].get();
}

void QuerySet::openSideBySide(db::Query &own, const QStringList &names, const QDate &dataInicial,
                              const QDate &dataFinal)
{
    // Cleared first, so that a failure below leaves no entry for a query that did not open
    // properly.
    m_ahead.clear();
    const ReportParams p = m_state.params();
    struct Job
    {
        QString name;
        db::Query *query;
        std::exception_ptr error;
    };
    // A statement without a session of its own waits for its own opening,
    // as it would without this.
    std::vector<Job> jobs;
    // The list is complete before a thread starts, because the threads keep references to its
    // elements and a growing vector would move them.
    for (const QString &name : names) {
        db::Connection *c = sideConnection(jobs.size());
        if (!c)
            break;
        db::Query &q = *m_queries.at(name.toLower());
        q.setConnection(*c);
        jobs.push_back({name.toLower(), &q, nullptr});
    }
    // Nothing else touches those queries or sessions until the threads are
    // joined.
    std::vector<std::thread> threads;
    threads.reserve(jobs.size());
    try {
        for (Job &j : jobs) {
            threads.emplace_back([&p, &j, &dataInicial, &dataFinal] {
                try {
                    p.AbrirConsulta(*j.query, dataInicial, dataFinal);
                } catch (...) {
                    // An exception leaving a thread would end the program, so it is carried back
                    // to the calling thread.
                    j.error = std::current_exception();
                }
            });
        }
    } catch (...) {
        // No thread to be had: those started finish before anything moves on.
        for (std::thread &t : threads)
            t.join();
        throw;
    }
    std::exception_ptr ownError;
    try {
        p.AbrirConsulta(own, dataInicial, dataFinal);
    } catch (...) {
        // Held until the workers are joined: they use p, jobs and the dates of this call, and
        // destroying a running std::thread ends the program.
        ownError = std::current_exception();
    }
    for (std::thread &t : threads)
        t.join();
    // The failure of the query asked for comes before those of its companions, which follow in
    // list order.
    if (ownError)
        std::rethrow_exception(ownError);
    for (const Job &j : jobs)
        if (j.error)
            std::rethrow_exception(j.error);
    // Reached only when every opening succeeded. The bindings are built the same way as in
    // AbrirConsulta's comparison, so equal filters and dates match there.
    for (const Job &j : jobs)
        m_ahead[j.name] = p.bindings(dataInicial.startOfDay(), dataFinal.startOfDay());
}

std::vector<db::Connection *> QuerySet::connections() const
{
    std::vector<db::Connection *> all;
    // Left out when no connection has that name. The side sessions remain owned by this object, so
    // the pointers must not outlive it.
    if (db::Connection *c = db::findConnection(m_databaseName))
        all.push_back(c);
    for (const auto &c : m_side)
        all.push_back(c.get());
    return all;
}

QString prepareRun(QuerySet &queries, LayoutSet &layouts)
{
    const FormState &s = queries.state();
    // The texts go into the whole set because the layout to print is known only after the queries
    // have been opened.
    applyHeaderTexts(layouts, s.lists.EmpresasCabecalho, s.lists.LinhaProdutoCabecalho,
                     s.lists.TabelaPrecoCabecalho);
    applyPriceColumn(layouts, s.CkBExibiTabelaPreco);
    const QString layout = openVariantQueries(queries);
    if (layout.isEmpty())
        throw std::runtime_error(NoDataText.toStdString());
    return layout;
}

} // namespace ardel::sales_result
