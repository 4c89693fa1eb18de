/*
 * Owns the lifetime of four shared search dialogs held in global pointers. CriaPesquisas fills the
 * pointers and picks who deletes the dialogs, and LiberaPesquisas deletes them on request; either
 * way the pointers end up null.
 */
#include "forms/pesquisas.h"

#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global2.h"
#include "forms/pesquisa_global5.h"
#include "forms/pesquisa_global5_report.h"

#include <QWidget>

namespace ardel {

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

// Clears the variable first, so code running during the destructor, such as the destroyed handler,
// finds it already null.
template <class T>
static void libera(T *&instancia)
{
    T *p = instancia;
    instancia = nullptr;
    delete p;
}

void CriaPesquisas(QObject *owner)
{
    // Null for an owner that is not a widget and for no owner at all. In the latter case nothing
    // is connected, and the caller must call LiberaPesquisas.
    QWidget *pai = qobject_cast<QWidget *>(owner);
    F_PesquisaGlobal = new TF_PesquisaGlobal(pai);
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2(pai);
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(pai);
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(pai);
    if (pai) {
        // The parent deletes them: the variables must not dangle.
        for (QObject *d : {static_cast<QObject *>(F_PesquisaGlobal), static_cast<QObject *>(F_PesquisaGlobal2),
                           static_cast<QObject *>(F_PesquisaGlobal5),
                           static_cast<QObject *>(F_PesquisaGlobal5Report)})
            QObject::connect(d, &QObject::destroyed, [d] {
                // Only addresses are compared: when destroyed is emitted, the derived part of the
                // dialog is already gone.
                if (d == F_PesquisaGlobal) F_PesquisaGlobal = nullptr;
                if (d == F_PesquisaGlobal2) F_PesquisaGlobal2 = nullptr;
                if (d == F_PesquisaGlobal5) F_PesquisaGlobal5 = nullptr;
                if (d == F_PesquisaGlobal5Report) F_PesquisaGlobal5Report = nullptr;
            });
    } else if (owner) {
        QObject::connect(owner, &QObject::destroyed, [] { LiberaPesquisas(); });
    }
}

void LiberaPesquisas()
{
    libera(F_PesquisaGlobal);
    libera(F_PesquisaGlobal2);
    libera(F_PesquisaGlobal5);
    libera(F_PesquisaGlobal5Report);
}

} // namespace ardel
