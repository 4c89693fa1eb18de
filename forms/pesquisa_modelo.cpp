/*
 * Translates each view cell into a dataset cell in two steps: linhaDados maps the row through
 * m_ordem, and m_mapa, or the identity flag, maps the column. Reads and marks then move the
 * query's own record position with setRecNo, so painting, sorting and marking all share that
 * position and leave it changed. Row and field counts are cached by fimTroca, which is why
 * inicioTroca and fimTroca must bracket a change of the query. Sorting replaces m_ordem alone,
 * while check marks go straight into the dataset field.
 */
#include "forms/pesquisa_modelo.h"

#include "session/db/query.h"

#include <QBrush>

#include <algorithm>
#include <numeric>

namespace ardel::pesquisa {

using ardel::db::FieldType;

ModeloPesquisa::ModeloPesquisa(ardel::db::Query &query, QObject *parent)
    : QAbstractTableModel(parent), q(query)
{
}

// Leaves the model reset open until fimTroca, so the two must be paired. With the counts at zero,
// texto and the mark methods reject every row while the query changes. The sort order is dropped
// because its row numbers belong to the old result.
void ModeloPesquisa::inicioTroca()
{
    beginResetModel();
    m_linhas = 0;
    m_campos = 0;
    m_ordem.clear();
    m_nomes.clear();
}

void ModeloPesquisa::fimTroca()
{
    // A query that is closed at this point keeps the zeros set by inicioTroca and shows as an
    // empty table.
    if (q.isActive()) {
        m_linhas = q.recordCount();
        m_campos = q.fieldCount();
        m_nomes = q.fieldNames();
    }
    endResetModel();
}

void ModeloPesquisa::mapaIdentidade()
{
    beginResetModel();
    m_identidade = true;
    m_mapa.clear();
    endResetModel();
}

// An entry of -1 gives a column with blank cells and header. The sort order survives, since it
// holds dataset rows and does not depend on the columns.
void ModeloPesquisa::setMapa(std::vector<int> mapa)
{
    beginResetModel();
    m_identidade = false;
    m_mapa = std::move(mapa);
    endResetModel();
}

int ModeloPesquisa::linhaDados(int linhaView) const
{
    if (m_ordem.empty())
        return linhaView;
    // The -1 for a row out of range is harmless downstream: texto, marca and marcado reject
    // negative rows.
    return (linhaView >= 0 && linhaView < int(m_ordem.size())) ? m_ordem[linhaView] : -1;
}

int ModeloPesquisa::linhaView(int linhaDados) const
{
    if (m_ordem.empty())
        return linhaDados;
    // Inverse of linhaDados by linear search. With m_ordem {2, 0, 1}, view row 0 shows dataset row
    // 2, so linhaView(2) gives 0.
    auto it = std::find(m_ordem.begin(), m_ordem.end(), linhaDados);
    return it == m_ordem.end() ? -1 : int(it - m_ordem.begin());
}

QString ModeloPesquisa::texto(int linhaDados, int campo) const
{
    if (!q.isActive() || linhaDados < 0 || linhaDados >= m_linhas || campo < 0 || campo >= m_campos)
        return {};
    // Record numbers start at 1, dataset rows at 0. The query is held by reference, so even this
    // const method moves its position.
    q.setRecNo(linhaDados + 1);
    const ardel::db::Field f = q.field(campo);
    if (f.isNull())
        return {};
    switch (f.type()) {
    case FieldType::Date:
        return f.asDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        return f.asDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case FieldType::Boolean:
        // The digits matter beyond display: data compares the active flag's text with "1".
        return f.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return f.asString();
    }
}

int ModeloPesquisa::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_linhas;
}

int ModeloPesquisa::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_identidade ? m_campos : int(m_mapa.size());
}

QVariant ModeloPesquisa::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int campo = m_identidade ? index.column() : m_mapa[index.column()];
    const int linha = linhaDados(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == m_colunaCheck)
            return {};
        return texto(linha, campo);
    case Qt::CheckStateRole:
        if (index.column() == m_colunaCheck && campo >= 0)
            return marcado(linha) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        // A null flag reads as empty text, so its row is painted red like an inactive one.
        if (m_campoAtivo >= 0 && texto(linha, m_campoAtivo) != u"1")
            return QBrush(Qt::red);
        return QBrush(Qt::black);
    case Qt::TextAlignmentRole:
        if (campo >= 0 && campo < m_campos && q.isActive()) {
            const FieldType t = q.field(campo).type();
            if (t == FieldType::Integer || t == FieldType::Float)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default:
        return {};
    }
}

bool ModeloPesquisa::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != m_colunaCheck)
        return false;
    const int linha = linhaDados(index.row());
    // Any state other than Checked, partial included, clears the mark. marca itself emits nothing,
    // so the signal for this cell is sent here.
    marca(linha, value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ModeloPesquisa::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == m_colunaCheck)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloPesquisa::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return {};
    if (section == m_colunaCheck)
        return QString();
    const int campo = m_identidade ? section : (section < int(m_mapa.size()) ? m_mapa[section] : -1);
    return (campo >= 0 && campo < m_nomes.size()) ? m_nomes.at(campo) : QString();
}

void ModeloPesquisa::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount() || !q.isActive())
        return;
    const int campo = m_identidade ? column : m_mapa[column];
    if (campo < 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (selection, current cell) must follow their records. Their dataset rows
    // are noted now, because linhaDados answers from the old order only until m_ordem is replaced.
    const QModelIndexList antes = persistentIndexList();
    std::vector<int> dadosAntes;
    dadosAntes.reserve(antes.size());
    for (const QModelIndex &i : antes)
        dadosAntes.push_back(linhaDados(i.row()));

    std::vector<int> ordem(m_linhas);
    std::iota(ordem.begin(), ordem.end(), 0);
    const FieldType t = q.field(campo).type();
    const bool numerico = t == FieldType::Integer || t == FieldType::Float;
    // Keys read once: the comparisons must not walk the dataset.
    std::vector<double> chavesNum;
    // Dates become ISO text, year first, so comparing text follows the calendar: 2024-02-15 comes
    // before 2024-10-01, whereas 15/02/2024 would come after 01/10/2024.
    std::vector<QString> chavesTexto;
    std::vector<char> nulos(m_linhas);
    for (int r = 0; r < m_linhas; ++r) {
        q.setRecNo(r + 1);
        const ardel::db::Field f = q.field(campo);
        nulos[r] = f.isNull();
        // Null rows add a key too, which keeps each key's position equal to its dataset row.
        if (numerico)
            chavesNum.push_back(f.asFloat());
        else if (t == FieldType::Date || t == FieldType::DateTime)
            chavesTexto.push_back(f.asDateTime().toString(Qt::ISODate));
        else
            chavesTexto.push_back(f.asString());
    }
    // Takes dataset rows, not view rows. Two nulls compare as equal, as the strict ordering
    // required by stable_sort demands.
    auto menor = [&](int a, int b) {
        if (nulos[a] != nulos[b])
            return nulos[a] > nulos[b]; // nulls first
        if (nulos[a])
            return false;
        if (numerico)
            return chavesNum[a] < chavesNum[b];
        return QString::localeAwareCompare(chavesTexto[a], chavesTexto[b]) < 0;
    };
    // Descending swaps the arguments instead of negating the result, because equal rows must yield
    // false both ways. Ties thus keep dataset order in either direction, and nulls move from first
    // to last.
    if (order == Qt::AscendingOrder)
        std::stable_sort(ordem.begin(), ordem.end(), menor);
    else
        std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) { return menor(b, a); });
    // Must precede the loop below, where linhaView looks up the new positions.
    m_ordem = std::move(ordem);

    QModelIndexList depois;
    depois.reserve(antes.size());
    for (qsizetype i = 0; i < antes.size(); ++i)
        depois.append(index(linhaView(dadosAntes[i]), antes[i].column()));
    changePersistentIndexList(antes, depois);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sends no signal, so a caller marking many rows can finish with a single marcasMudaram.
void ModeloPesquisa::marca(int linhaDados, bool marcado)
{
    if (m_colunaCheck < 0 || !q.isActive() || linhaDados < 0 || linhaDados >= m_linhas)
        return;
    const int campo = m_mapa[m_colunaCheck];
    if (campo < 0)
        return;
    q.setRecNo(linhaDados + 1);
    q.field(campo).setInteger(marcado ? 1 : 0);
}

void ModeloPesquisa::marcasMudaram()
{
    // Announces the whole check column at once; with no rows there would be no valid index to
    // name.
    if (m_colunaCheck >= 0 && m_linhas > 0)
        emit dataChanged(index(0, m_colunaCheck), index(m_linhas - 1, m_colunaCheck), {Qt::CheckStateRole});
}

bool ModeloPesquisa::marcado(int linhaDados) const
{
    if (m_colunaCheck < 0 || !q.isActive() || linhaDados < 0 || linhaDados >= m_linhas)
        return false;
    const int campo = m_mapa[m_colunaCheck];
    if (campo < 0)
        return false;
    q.setRecNo(linhaDados + 1);
    return q.field(campo).asInteger() == 1;
}

} // namespace ardel::pesquisa
