// Lines of the window's help memos.
#pragma once

#include <QStringList>

namespace vordex::app {

QStringList textoAjudaServidor();    // Memo2, Memo6, Memo9
QStringList textoAjudaCaminho();     // Memo1, Memo4, Memo7
QStringList textoAjudaDiretorio();   // Memo19, Memo20, Memo13
QStringList textoAjudaDLL();         // Memo8
QStringList textoAjudaExecutaveis(); // Memo3

} // namespace vordex::app
