// The floor: the tool's own main form, as uic builds it from mainwindow.ui,
// shown on a bare widget in the tool's fonts, with none of the tool's logic
// (no settings, no handlers, no help texts, no pictures, no translation).
#include "painted.h"
#include "ui_mainwindow.h"

#include "controls/fonts.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    // The font configuration loads beside the display connection, as in the
    // tool: without it the floor would pay that load in series and the tool
    // would gain on the floor by a trick any program can use.
    vordex::controls::startFontWarmUp();
    QApplication app(argc, argv);
    QWidget window;
    // The font the tool draws its texts in: Tahoma, registered from Wine's
    // fonts where the system lacks it, as the tool does.
    window.setFont(vordex::controls::tahomaFont(vordex::controls::kWindowFontPixels));
    Ui::TFRMVORDEX form;
    form.setupUi(&window);
    new bench::PaintedSignal(&window);
    window.show();
    return app.exec();
}
