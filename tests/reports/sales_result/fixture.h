#pragma once

// Small host-schema fixtures and a runner for the sales result statements.

#include "reports/sales_result/query_catalog.h"
#include "reports/sales_result/report_params.h"
#include "session/db/connection.h"
#include "session/db/query.h"

#include "tests/support/scratchdb.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace salesfx {

// One note header; the defaults make a plain sale of company 5 to client 100.
struct Note
{
    int seq = 0;
    int empresa = 5;
    QString data = QStringLiteral("2026-03-10 10:00");
    QString opcat = QStringLiteral("V");
    QString situacao = QStringLiteral("N");
    std::optional<int> cliente = 100;
    std::optional<int> representante = 10;
    std::optional<int> pedido = 500;
    std::optional<int> categoria = 1;
    int indice = 1;
    std::optional<int> tabela = 1;
    std::optional<int> motivo;
};

// One note item; amounts are decimal text so the fixture is exact.
struct Item
{
    int nota = 0;
    int produto = 1; // 1 KG line 1, 2 UN line 2, 3 no unit line 3
    QString qtd = QStringLiteral("0"), peso = QStringLiteral("0"), valor = QStringLiteral("0");
    QString comissao = QStringLiteral("0"), frete = QStringLiteral("0"), icms = QStringLiteral("0");
    QString st = QStringLiteral("0"), ipi = QStringLiteral("0"), pis = QStringLiteral("0"),
            cofins = QStringLiteral("0");
    QString desconto = QStringLiteral("0"), despesas = QStringLiteral("0");
    QString qdev = QStringLiteral("null"), pdev = QStringLiteral("null");
};

struct Rows
{
    QStringList names;
    std::vector<QHash<QString, QString>> rows; // "<null>" for null
    int size() const { return int(rows.size()); }
    QString v(int row, const char *column) const;
    double d(int row, const char *column) const;
};

class Db
{
public:
    // Masters shared by every case; country code and national currency of
    // the configuration row as given.
    explicit Db(int pais = 1058, int moedaNacional = 1);
    ~Db();

    void exec(const QString &sql) const;
    void note(const Note &n) const;
    void item(const Item &i) const;
    // IN-list rows live in the report connection's own session; the
    // statements take their lists bound, so a test clears any to show that.
    void clearClausulaIn();

    Rows run(const QString &query, const ardel::sales_result::ReportParams &p,
             const QDate &from = QDate(2026, 3, 1), const QDate &to = QDate(2026, 3, 31));
    Rows runTotal(const ardel::sales_result::ReportParams &p, const ardel::sales_result::SalesTotals &t,
                  const QDate &from = QDate(2026, 3, 1), const QDate &to = QDate(2026, 3, 31));
    Rows read(ardel::db::Query &q) const;

    ardel::db::Connection &connection() { flush(); return *m_conn; }
    // The scratch database's name, for a program run against the fixture
    // (its rows are written first).
    std::string databaseName() const { flush(); return m_db->name(); }

private:
    std::unique_ptr<testsupport::ScratchDb> m_db;
    std::unique_ptr<ardel::db::Connection> m_conn;
    mutable int m_nextItem = 1;
    // Fixture rows go to the server in one batch before the next statement.
    mutable QString m_pending;
    void flush() const;
};

// The parameters of a plain run: warehouse 1, sales only, currency 1 kept.
ardel::sales_result::ReportParams defaultParams();

} // namespace salesfx
