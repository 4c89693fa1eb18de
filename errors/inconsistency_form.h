#pragma once

#include "forms/single_form5.h"

#include <QString>

#include <memory>

class QFrame;
class QLabel;
class QTableView;

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel {
class QueryGridModel;

// The accounting inconsistencies the database recorded for a failed online
// posting; opened by the error handler, printable.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    QFrame *ToolButton1 = nullptr; // divider
    QToolButton *B_Imprime = nullptr;
    db::Query &Q_Inconsistencia() const { return *m_query; }
    QueryGridModel *DS_Inconsistencia = nullptr;
    QTableView *cxGrid1 = nullptr;
    QLabel *footerTotal = nullptr;

    // Re-reads the grid and the footer after the query was (re)opened.
    void refreshGrid();
    // Footer text for a row count ("Total:,0").
    static QString footerText(int rows);

public slots:
    void B_ImprimeClick();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<db::Query> m_query;
};

} // namespace ardel
