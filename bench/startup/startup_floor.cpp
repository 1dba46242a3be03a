// The floor: a minimal Qt program that shows one empty window.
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
