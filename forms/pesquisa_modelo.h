#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <vector>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel::pesquisa {

// Read-only table over the rows of a search query. Nothing is copied: each
// cell is read from the dataset when the view paints it, so a lookup of
// hundreds of thousands of rows costs one row index per row.
//
// View columns map to dataset columns (-1: unbound). One column may be the
// check column (the SEL field, edited in the dataset's local cache only),
// and a flag column may colour inactive rows red.
class ModeloPesquisa final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloPesquisa(ardel::db::Query &query, QObject *parent = nullptr);

    // Call around every change of the query's state (open, close, new SQL):
    // the view must never read a closed dataset.
    void inicioTroca();
    void fimTroca();

    // Every dataset column in order (the plain grid).
    void mapaIdentidade();
    // A fixed set of view columns (the multi-selection grid).
    void setMapa(std::vector<int> mapa);
    const std::vector<int> &mapa() const { return m_mapa; }

    void setColunaCheck(int colunaView) { m_colunaCheck = colunaView; }
    // Dataset column of the active flag; -1 for none.
    void setCampoAtivo(int campo) { m_campoAtivo = campo; }
    int campoAtivo() const { return m_campoAtivo; }

    // Dataset row (0-based) shown in view row.
    int linhaDados(int linhaView) const;
    int linhaView(int linhaDados) const;

    // Display text of a dataset cell (dates as dd/mm/yyyy).
    QString texto(int linhaDados, int campo) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts the view's row order only; the dataset order stays.
    void sort(int column, Qt::SortOrder order) override;

    // Sets SEL of one dataset row in the cache.
    void marca(int linhaDados, bool marcado);
    bool marcado(int linhaDados) const;
    // After marking many rows at once.
    void marcasMudaram();

private:
    ardel::db::Query &q;
    std::vector<int> m_mapa;
    std::vector<int> m_ordem; // view row -> dataset row; empty: identity
    int m_linhas = 0;
    int m_campos = 0;
    int m_colunaCheck = -1;
    int m_campoAtivo = -1;
    bool m_identidade = true;
    QStringList m_nomes;
};

} // namespace ardel::pesquisa
