// A reference, not the floor: a minimal Qt program that shows one empty
// window, what any window at all costs.
#include "painted.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    new bench::PaintedSignal(&window);
    window.show();
    return app.exec();
}
