/*
 * Fills a scratch database with master rows and test notes, runs the sales result statements
 * against it and hands the rows back as text. Two connections reach that database: m_db writes the
 * fixture, and m_conn is the one the report code reads through. Note and item inserts gather in
 * m_pending, and run and runTotal send them to the server before they query. A test builds a Db,
 * adds its notes and items, calls run or runTotal, and looks values up in the returned Rows.
 */
#include "tests/reports/sales_result/fixture.h"

#include <stdexcept>

namespace salesfx {

namespace {

// The word null goes into the SQL unquoted, so an empty optional becomes an SQL null and not a
// string.
QString opt(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

// Doubles each quote inside the text, as an SQL literal needs: D'AGUA becomes 'D''AGUA'.
QString quoted(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

QString Rows::v(int row, const char *column) const
{
    // Db::read stores column names in lower case, so the lookup folds its argument the same way.
    const QString key = QString::fromLatin1(column).toLower();
    if (row < 0 || row >= size())
        throw std::out_of_range("row " + std::to_string(row));
    const auto &r = rows[size_t(row)];
    // A plain hash lookup would give an empty string for a misspelt column and could hide the
    // mistake.
    if (!r.contains(key))
        throw std::out_of_range("no column " + key.toStdString());
    return r.value(key);
}

double Rows::d(int row, const char *column) const
{
    const QString s = v(row, column);
    return s == QLatin1String("<null>") ? 0.0 : s.toDouble();
}

Db::Db(int pais, int moedaNacional)
{
    m_db = std::make_unique<testsupport::ScratchDb>();
    // The first arg call fills %1 with pais and the second %2 with moedaNacional, although %2
    // stands first in the text. The session user is given companies 5 and 7 but not 9, and
    // currency 1 gets no quotation row. The custo_medio cross join writes 3 companies x 3 products
    // = 9 rows at 7.5, all for warehouse 1.
    exec(QStringLiteral(R"SQL(
insert into ardel.config_ardel (moeda_nacional, codigo_pais_empresa) values (%2, %1);
insert into ardel_fis.empresa (codigo_empresa, razao_social, uf) values
  (5, 'EMPRESA CINCO', 'SP'), (7, 'EMPRESA SETE', 'PR'), (9, 'EMPRESA NOVE', 'RS');
insert into ardel.usuario_empresa values (session_user, 5), (session_user, 7);
insert into ardel_fin.indice values (1, 'R$', 'Real'), (2, 'US$', 'Dólar'), (3, 'EUR', 'Euro');
insert into ardel_fin.cotacao_indice values (2, '2026-01-01', 5), (3, '2026-01-01', 6);
insert into ardel_fin.representante values (10, 'AGENTE DEZ', 'SP'), (20, 'AGENTE VINTE', 'PR');
insert into ardel_fin.regiao_venda values (1, 'NORTE'), (2, 'SUL');
insert into ardel_fin.tipo_cliente values (1, 11, 'VAREJO'), (2, 12, 'ATACADO');
insert into ardel_ven.entidade values (1, 'ENTIDADE UM'), (2, 'ENTIDADE DOIS');
insert into ardel_fin.cliente (codigo_cliente, id_entidade, razao_social, nome_fantazia, cgc, cgc_matriz,
                               sequencial_tipo_cliente, sequencial_regiao_venda) values
  (100, 1, 'CLIENTE CEM LTDA', 'CEM', 'M1', 'M1', 1, 1),
  (200, 2, 'CLIENTE DUZENTOS SA', 'DUZENTOS', 'M2', 'M2', 2, 2);
insert into ardel_ven.linha values (1, 'L1', 'LINHA UM'), (2, 'L2', 'LINHA DOIS'), (3, 'L3', 'LINHA TRES');
insert into ardel_ven.produto values (1, '101', 'PRODUTO QUILO', 1, 'KG'), (2, '102', 'PRODUTO UNIDADE', 2, 'UN'),
  (3, '103', 'PRODUTO SEM UNIDADE', 3, null);
insert into ardel_mat.almoxarifado values (1, 'ALMOX CENTRAL', 1), (2, 'ALMOX SEM CUSTO', 1);
insert into ardel_mat.custo_medio
  select e, 1, p, '2026-01-01', 7.5 from unnest(array[5, 7, 9]) e, unnest(array[1, 2, 3]) p;
insert into ardel_ven.categoria_operacao values ('V', 'VENDA'), ('R', 'TRANSFERENCIA'), ('B', 'BONIFICACAO'),
  ('D', 'DEVOLUCAO'), ('O', 'OUTRAS');
insert into ardel_ven.categoria_pedido (sequencial_categoria_pedido, descricao, nota_complemento) values
  (1, 'NORMAL', 0), (2, 'COMPLEMENTO', 1), (3, 'ESPECIAL', 0);
insert into ardel_ven.tabela_preco values (1, 'T1', 'TABELA UM', 0), (2, 'T2', 'TABELA DOIS', 0),
  (3, 'T3', 'TABELA CANCELADA', 1);
insert into ardel_ven.motivo_devolucao_venda values (1, 'AVARIA', 0), (2, 'QUEBRA DE PESO', 1);
insert into ardel_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, codigo_representante, data_emissao)
  values (500, 5, 100, 10, '2026-03-01'), (600, 7, 200, 20, '2026-03-01');
)SQL")
             .arg(pais)
             .arg(moedaNacional));
    m_conn = std::make_unique<ardel::db::Connection>(QStringLiteral("Data_Base"));
    m_conn->setParams({QStringLiteral("SERVER NAME=") + QString::fromStdString(m_db->conninfo())});
}

Db::~Db()
{
    // The connection closes before the scratch database it points to goes away. Rows still in
    // m_pending are dropped, not written.
    m_conn.reset();
}

void Db::exec(const QString &sql) const
{
    // Queued notes and items go first, so the given SQL sees them and the order of the test's
    // calls is kept.
    flush();
    m_db->exec(sql.toStdString());
}

void Db::flush() const
{
    if (m_pending.isEmpty())
        return;
    const QString sql = m_pending;
    // Clearing before the send means that a batch that fails is not sent again by the next flush.
    m_pending.clear();
    m_db->exec(sql.toStdString());
}

void Db::note(const Note &n) const
{
    // seq fills both %1 places, the key and the note number. The seven texts take %3 to %9, indice
    // %10 and the last two %11 and %12, so a new column must keep places and arguments in step.
    m_pending += (QStringLiteral("insert into ardel_ven.nota_saida (sequencial_nota_saida, codigo_empresa, numero_nota_fiscal,"
                        " serie_nota_fiscal, data_faturamento, operacao_categoria, situacao_nota, codigo_cliente,"
                        " codigo_representante, sequencial_pedido, categoria_saida, codigo_indice,"
                        " sequencial_tabela_preco, codigo_motivo_devolucao_venda)"
                        " values (%1, %2, %1, '1', %3, %4, %5, %6, %7, %8, %9, %10, %11, %12)")
             .arg(n.seq)
             .arg(n.empresa)
             .arg(quoted(n.data), quoted(n.opcat), quoted(n.situacao), opt(n.cliente), opt(n.representante),
                  opt(n.pedido), opt(n.categoria))
             .arg(n.indice)
             .arg(opt(n.tabela), opt(n.motivo))) + QLatin1String(";\n");
}

void Db::item(const Item &i) const
{
    // The insert names no columns, so the values must follow the table's own column order. Nine
    // amounts fill %4 to %12 and five more %13 to %17, all unquoted, which lets the text null
    // stand for an SQL null.
    m_pending += (QStringLiteral("insert into ardel_ven.item_nota_saida values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10,"
                        " %11, %12, %13, %14, %15, %16, %17)")
             .arg(m_nextItem++)
             .arg(i.nota)
             .arg(i.produto)
             .arg(i.qtd, i.peso, i.valor, i.comissao, i.frete, i.icms, i.st, i.ipi, i.pis)
             .arg(i.cofins, i.desconto, i.despesas, i.qdev, i.pdev)) + QLatin1String(";\n");
}

void Db::clearClausulaIn()
{
    ardel::db::Query q(*m_conn);
    q.setSql(QStringLiteral("delete from ardel.clausula_in"));
    q.execSql();
}

// Expects an open query and leaves it at its end. Nulls become the text <null>, which Rows::d
// turns into zero.
Rows Db::read(ardel::db::Query &q) const
{
    Rows out;
    out.names = q.fieldNames();
    for (q.first(); !q.eof(); q.next()) {
        QHash<QString, QString> row;
        for (int c = 0; c < q.fieldCount(); ++c) {
            const ardel::db::Field f = q.field(c);
            row.insert(f.name().toLower(), f.isNull() ? QStringLiteral("<null>") : f.asDecimal());
        }
        out.rows.push_back(row);
    }
    return out;
}

Rows Db::run(const QString &query, const ardel::sales_result::ReportParams &p, const QDate &from, const QDate &to)
{
    // m_conn is a separate connection and sees only what has reached the server.
    flush();
    ardel::db::Query q(*m_conn);
    ardel::sales_result::loadQuery(q, query);
    p.AbrirConsulta(q, from, to);
    return read(q);
}

Rows Db::runTotal(const ardel::sales_result::ReportParams &p, const ardel::sales_result::SalesTotals &t,
                  const QDate &from, const QDate &to)
{
    flush();
    ardel::db::Query q(*m_conn);
    ardel::sales_result::loadQuery(q, QStringLiteral("Q_Total"));
    // Both parameter sets must be bound before the open; the two dates go in as the midnight that
    // starts each day.
    p.bind(q, from.startOfDay(), to.startOfDay());
    t.bind(q);
    q.open();
    return read(q);
}

ardel::sales_result::ReportParams defaultParams()
{
    ardel::sales_result::ReportParams p;
    // Warehouse 1 is the one the fixture gives costs, and currency 1 is the default indice of a
    // Note.
    p.codigoAlmoxarifado = 1;
    p.filtrarMoeda(1);
    return p;
}

} // namespace salesfx
