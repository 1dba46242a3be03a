// A reference, not the floor: a minimal Qt program whose window holds one
// label, so that the cost of drawing any text at all shows beside the goal.
#include "painted.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Vordex"));
    new bench::PaintedSignal(&window);
    window.show();
    return app.exec();
}
