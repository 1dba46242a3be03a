#include "controls/fonts.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <mutex>
#include <thread>

#if VORDEX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace vordex::controls {

namespace {

const QString kTahoma = QStringLiteral("Tahoma");

// Loading fontconfig's configuration (parsing its XML files and caches) is the
// largest single cost of the first text a program draws. The worker loads it
// into fontconfig's current configuration, which Qt then finds ready.
class FontWarmUp {
public:
    static FontWarmUp& instance() {
        static FontWarmUp w;
        return w;
    }
    void start() {
#if VORDEX_HAVE_FONTCONFIG
        std::lock_guard lock(mutex_);
        if (!started_) {
            started_ = true;
            worker_ = std::thread([] { FcInit(); });
        }
#endif
    }
    // Waits for the worker, if one runs.
    void wait() {
        std::lock_guard lock(mutex_);
        if (worker_.joinable())
            worker_.join();
    }
    ~FontWarmUp() {
        wait();
    }

private:
    std::mutex mutex_;
    std::thread worker_;
    bool started_ = false;
};

bool tahomaAvailable() {
    static const bool available = [] {
        FontWarmUp::instance().wait();
        if (QFontDatabase::hasFamily(kTahoma))
            return true;
#ifdef _WIN32
        // Windows has Tahoma itself; where the system lacks it, no file stands in.
        return false;
#else
        // Wine's Tahoma has the metrics of the original. Its regular only: the
        // outlines of Wine's tahomabd.ttf are of regular weight (only its
        // bitmaps for small sizes are bold), so antialiased text drawn from it
        // comes out regular and wide; without it, bold is drawn by emboldening
        // the regular outlines.
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kTahoma);
#endif
    }();
    return available;
}

// How dark a sample text comes out in `font`.
double ink(const QFont& font) {
    QImage image(400, 48, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(4, 36, QStringLiteral("2024 Resultado Aguarde"));
    }
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            sum += 255 - line[x];
    }
    return sum;
}

// A true bold darkens text by about half; a face that only claims to be bold
// leaves it as it was.
bool drawsBold(QFont font) {
    font.setBold(false);
    const double regular = ink(font);
    font.setBold(true);
    return ink(font) > 1.2 * regular;
}

// Families nearest to Tahoma first: Verdana (its wider sibling), DejaVu Sans
// (drawn after the same model), then the common sans families.
constexpr const char* kBoldFallbacks[] = {"Verdana", "DejaVu Sans", "Liberation Sans", "Arial"};

QString boldFamily() {
    static const QString family = [] {
        const QFont window = tahomaFont(kWindowFontPixels);
        if (drawsBold(window))
            return window.family();
        for (const char* name : kBoldFallbacks) {
            const QString candidate = QString::fromLatin1(name);
            if (!QFontDatabase::hasFamily(candidate))
                continue;
            QFont font(candidate);
            font.setPixelSize(kWindowFontPixels);
            if (drawsBold(font))
                return candidate;
        }
        return window.family();
    }();
    return family;
}

} // namespace

void startFontWarmUp() {
    FontWarmUp::instance().start();
}

QFont tahomaFont(int pixelSize) {
    QFont font =
        tahomaAvailable() ? QFont(kTahoma) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

QFont boldFont(int pixelSize) {
    QFont font = tahomaFont(pixelSize);
    font.setFamily(boldFamily());
    font.setBold(true);
    return font;
}

} // namespace vordex::controls
