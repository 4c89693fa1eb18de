#pragma once

// Common ground of the search dialogs: the query on Data_Base, the grid over
// it, OK / Cancel and the form's context menu with its keys.

#include "forms/pesquisa_comum.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QTableView;
class QToolButton;

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel {

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

} // namespace ardel

namespace ardel::pesquisa {

class ModeloPesquisa;

// Hourglass for the lifetime of the object, so that it is reset also when a
// step fails.
class CursorEspera
{
public:
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
};

class PesquisaBase : public QDialog
{
    Q_OBJECT
public:
    ~PesquisaBase() override;

    // The dialog's query, on database Data_Base.
    ardel::db::Query *const Query;
    int Tag = 0;

    QTableView *grade() const { return m_grade; }
    ModeloPesquisa *modelo() const { return m_modelo; }
    // Dataset row (0-based) of the grid's current row, or -1.
    int linhaAtual() const;

protected:
    explicit PesquisaBase(QWidget *parent);

    // Opens Query after its statement was set; the grid follows.
    void abreConsulta();
    void fechaConsulta();
    // Runs after every successful opening.
    virtual void QueryAfterOpen() {}
    // Makes dataset row (0-based) current in the grid.
    void vaiPara(int linhaDados);
    // Value of a dataset column at the current row, typed; null without row.
    QVariant valorCampo(int campo) const;

    // Enter reaching the search box itself.
    virtual void Word_SearchKeyDown() {}

    // A search text with a NUL character would reach the server cut short
    // there: it is refused with a warning and the action ends silently.
    void recusaNulo(const QString &texto);

    bool eventFilter(QObject *obj, QEvent *ev) override;
    void mostraMenu1(const QPoint &pos);

    // Widens the dialog, within the screen and never below `padrao`, so that
    // every column sized to its contents is seen whole without scrolling
    // (the last one, a tax id for instance, would otherwise show a letter).
    void cabeColunas(int padrao);

public:
    // The dialog width that shows `colunas` pixels of columns, given the
    // width it has now and how much of it the columns get; between `padrao`
    // and `maximo` (`maximo` not below `padrao`).
    static int larguraParaColunas(int colunas, int larguraAtual, int areaColunas, int padrao, int maximo);

protected:

    QTableView *m_grade = nullptr;
    ModeloPesquisa *m_modelo = nullptr;

public:
    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QLineEdit *Word_Search = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;

    void B_OKClick();
    void B_CancelaClick();
};

// The dialogs that wrap the caller's statement into the frame of marker
// lines and build their WHERE line from the column list, the comparison list
// and the case buttons.
class PesquisaQuadro : public PesquisaBase
{
    Q_OBJECT
public:
    // The statement lines as last sent to the server.
    const QStringList &Linhas() const { return m_linhas; }
    // The value bound to the WHERE line's parameter.
    const QString &ValorPesquisa() const { return m_valor; }
    // The caller's values for its statement's own parameters, bound again
    // every time the dialog rewrites and reopens the statement.
    const Vinculos &Parametros() const { return m_vinculos; }

    QString Predicado(const QString &operador, const QString &valor) const;

    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QAction *Localizar1 = nullptr;

protected:
    PesquisaQuadro(QWidget *parent, const QStringList &operadores);

    // Opens the statement lines, binding the caller's values and the
    // searched value when the WHERE line asks for it.
    void abreLinhas();
    // Rewrites the WHERE line from the search controls.
    void montaWhere();
    // The title-click order: the WHERE line stays.
    void ordenaPor(const QString &coluna);
    void preencheColunas();

    Caixa caixa() const;

    QStringList m_linhas;
    QString m_valor;
    Vinculos m_vinculos;
};

} // namespace ardel::pesquisa
