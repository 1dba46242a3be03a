// Qt's own texts in Portuguese (Brazil): the buttons of the message boxes
// ("Sim", "Não"), the edit menus of the fields, the file dialogs.
#pragma once

#include <QString>

namespace vordex::ui {

// Installs Qt's Portuguese (Brazil) translation into the application, looked
// up in this order: the "translations" folder beside the program (where
// windeployqt puts it on Windows), the program's folder, and Qt's translations
// folder; in each, qtbase_pt_BR.qm, then the qt_pt_BR.qm that windeployqt
// writes. Returns the file installed, or an empty text when none was found
// (Qt's texts then stay in English).
QString installQtTranslation();

} // namespace vordex::ui
