#include "controls/fonts.h"

#include <QFontDatabase>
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

void startFontWarmUp() {
    FontWarmUp::instance().start();
}

QFont tahomaFont(int pixelSize) {
    QFont font =
        tahomaAvailable() ? QFont(kTahoma) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace vordex::controls
