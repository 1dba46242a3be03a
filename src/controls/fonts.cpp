#include "controls/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace vordex::controls {

namespace {

const QString kTahoma = QStringLiteral("Tahoma");

bool tahomaAvailable() {
    static const bool available = [] {
        if (QFontDatabase::hasFamily(kTahoma))
            return true;
        // Wine's Tahoma has the metrics of the original.
        bool added = false;
        for (const char* file :
             {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            added =
                added || (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kTahoma));
        }
        return added;
    }();
    return available;
}

} // namespace

QFont tahomaFont(int pixelSize) {
    QFont font =
        tahomaAvailable() ? QFont(kTahoma) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace vordex::controls
