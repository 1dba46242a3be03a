// Lines of the window's help memos.
#pragma once

#include <QStringList>

namespace vordex::app {

QStringList serverHelpText();      // Memo2, Memo6, Memo9
QStringList pathHelpText();        // Memo1, Memo4, Memo7
QStringList shareHelpText();       // Memo19, Memo20, Memo13
QStringList dllHelpText();         // Memo8
QStringList executablesHelpText(); // Memo3

} // namespace vordex::app
