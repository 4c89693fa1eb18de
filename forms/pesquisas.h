#pragma once

// The module-level search dialogs: created once when the module loads,
// reused by every lookup, freed when it unloads.

class QObject;

namespace ardel {

class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;

extern TF_PesquisaGlobal *F_PesquisaGlobal;
extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;

// Creates the four dialogs, in that order, not shown. A widget owner becomes
// their parent; any other owner frees them when it is destroyed.
void CriaPesquisas(QObject *owner);
// Frees them in the same order; each variable is emptied before its dialog
// goes. Nothing happens for a variable that is already empty.
void LiberaPesquisas();

} // namespace ardel
