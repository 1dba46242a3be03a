// Whether a bold font draws bold: text in it comes out clearly darker than in
// the regular weight of the same font (a face may claim to be bold and still
// draw regular-weight outlines).
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace vordex::test {

inline double ink(const QFont& font) {
    QImage image(400, 48, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(4, 36, QStringLiteral("Exercício 2024 Aguarde..."));
    }
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += 255 - image.constScanLine(y)[x];
    return sum;
}

// Bold by its weight and by what it draws.
inline bool drawsBold(const QFont& font) {
    QFont regular = font;
    regular.setBold(false);
    return font.bold() && ink(font) > 1.2 * ink(regular);
}

} // namespace vordex::test
