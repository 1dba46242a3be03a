// The main window's "Ping" and "TelNet" buttons: which field each reads from
// the tab in view, which page comes into view, the warning, and the window it
// opens (caught and closed by the test as soon as it shows).
#include "app/mainwindow.h"
#include "net/ui/pingwindow.h"
#include "net/ui/probewindow.h"

#include "net/fakeecho.h"
#include "platform/platform.h"
#include "settings/location.h"
#include "support/controls.h"
#include "support/folders.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vordex::app {
namespace {

// Watches for a window of type W; records it with `what` and closes it.
template <class W> class Catcher {
public:
    // Every 5 ms the timer scans the top-level widgets for a visible window of type W. Each one
    // found is counted, passed to the callback and closed, so a window that a click shows is read
    // and dismissed without user input. Timeouts are delivered only while a Qt event loop runs.
    explicit Catcher(std::function<void(W&)> what) : what_(std::move(what)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* w = qobject_cast<W*>(top); w && w->isVisible()) {
                    ++count;
                    what_(*w);
                    w->close();
                }
        });
        timer_.start();
    }
    // Windows caught so far. The TelNet test reads it before the catcher leaves its scope, to
    // require exactly one window per click.
    int count = 0;

private:
    std::function<void(W&)> what_;
    // Owned by the catcher, so polling stops when the catcher is destroyed. Each test scopes one
    // catcher to one click.
    QTimer timer_;
};

class ButtonsTest : public ::testing::Test {
protected:
    // The application object must exist before any widget is built. The window is created last.
    // The folders, the message-box capture and the fake echo factory are members, so they are
    // already constructed and the window starts with them in place.
    void SetUp() override {
        test::application();
        setAtivaAppExceptionHook({});
        window_ = std::make_unique<TFRMVORDEX>(QStringList{QStringLiteral("vordex")});
    }
    // Destroys the window explicitly, before the members it was built against are destroyed in
    // reverse order.
    void TearDown() override { window_.reset(); }
    // Fills all three server fields, and the tab in view decides which one a button reads. Per the
    // cases below, TabSheet1 and TabSheet3 read edServidor, TabSheet4 reads edServidorTABDEF and
    // TabSheet2 reads edServidorFOTOS.
    void fields(const char* data, const char* tabdef, const char* photos) {
        test::control<QLineEdit>(*window_, "edServidor")->setText(data);
        test::control<QLineEdit>(*window_, "edServidorTABDEF")->setText(tabdef);
        test::control<QLineEdit>(*window_, "edServidorFOTOS")->setText(photos);
    }
    // Counts the recorded boxes that match the empty-server warning in text, title, icon and
    // buttons. The capture keeps every box of the test, so callers compare the count before and
    // after a click.
    int warnings() const {
        int n = 0;
        for (const auto& b : boxes_.shown())
            n += b.text == "Ip ou Host do Servidor precisa ser informado!" &&
                 b.title == "Atenção" && b.icon == MsgIcon::Warning && b.buttons == MsgButtons::Ok;
        return n;
    }

    // Declared before prog_ and appData_, which are references into it and would otherwise bind to
    // an unconstructed member.
    test::OwnFolders folders_;
    const test::TempDir& prog_ = folders_.prog;
    const test::TempDir& appData_ = folders_.appData;
    // Declared before window_, so the capture is built before the window and outlives it.
    test::MessageBoxCapture boxes_;
    test::FakeEchoInstalled fake_;
    std::unique_ptr<TFRMVORDEX> window_;
};

// With an empty field on TabSheet1, Ping warns and brings TabSheet3 into view; with a filled field
// it stays on TabSheet1. On TabSheet4 and TabSheet2 an empty field warns without changing the
// page.
TEST_F(ButtonsTest, PingOpensTheWindowForTheFieldOfTheTabInView) {
    TFRMVORDEX& w = *window_;
    struct Case {
        QWidget* page;
        const char *data, *tabdef, *photos;
        const char* pinged; // nullptr: warning, no window
        QWidget* pageAfter;
    };
    const Case cases[] = {
        {test::control<QWidget>(w, "TabSheet3"), "Server/3055", "T", "F", "Server/3055",
         test::control<QWidget>(w, "TabSheet3")},
        {test::control<QWidget>(w, "TabSheet3"), "   ", "T", "F", "   ",
         test::control<QWidget>(w, "TabSheet3")}, // blanks count as filled
        {test::control<QWidget>(w, "TabSheet1"), "S1", "T", "F", "S1",
         test::control<QWidget>(w, "TabSheet1")},
        {test::control<QWidget>(w, "TabSheet3"), "", "T", "F", nullptr,
         test::control<QWidget>(w, "TabSheet3")},
        {test::control<QWidget>(w, "TabSheet1"), "", "T", "F", nullptr,
         test::control<QWidget>(w, "TabSheet3")},
        {test::control<QWidget>(w, "TabSheet4"), "D", "T/1", "F", "T/1",
         test::control<QWidget>(w, "TabSheet4")},
        {test::control<QWidget>(w, "TabSheet4"), "D", "", "F", nullptr,
         test::control<QWidget>(w, "TabSheet4")},
        {test::control<QWidget>(w, "TabSheet2"), "D", "T", "F", "F",
         test::control<QWidget>(w, "TabSheet2")},
        {test::control<QWidget>(w, "TabSheet2"), "D", "T", "", nullptr,
         test::control<QWidget>(w, "TabSheet2")},
    };
    for (const Case& c : cases) {
        fields(c.data, c.tabdef, c.photos);
        test::control<QTabWidget>(w, "RzPageControl1")->setCurrentWidget(c.page);
        // Baseline taken before the click, since warnings from earlier cases stay in the capture.
        const int warned = warnings();
        QStringList pinged;
        {
            Catcher<net::TFRMPING> catcher([&](net::TFRMPING& p) {
                pinged.append(test::control<QLineEdit>(p, "edEndereco")->text());
            });
            // The click happens inside the catcher's scope. The closing brace destroys the
            // catcher, so its polling cannot catch a window left from the next case.
            test::control<QPushButton>(w, "BitBtn3")->click();
        }
        if (c.pinged)
            EXPECT_EQ(pinged, QStringList{c.pinged});
        else
            EXPECT_TRUE(pinged.isEmpty());
        // Expects exactly one new warning when no window is expected, and none when one is.
        EXPECT_EQ(warnings() - warned, c.pinged ? 0 : 1) << c.data << c.tabdef << c.photos;
        EXPECT_EQ(test::control<QTabWidget>(w, "RzPageControl1")->currentWidget(), c.pageAfter);
    }
    EXPECT_TRUE(w.findChildren<net::TFRMPING*>().isEmpty()); // destroyed when closed
}

// TelNet splits the field at its first slash. A blank host becomes localhost and an empty port
// becomes 3050: "/3056" gives localhost and 3056, and "F/" gives F and 3050. Unlike Ping,
// TabSheet1 switches to TabSheet3 even though its field is filled.
TEST_F(ButtonsTest, TelNetProbesTheFieldOfTheTabInViewOncePerClick) {
    TFRMVORDEX& w = *window_;
    struct Case {
        QWidget* page;
        const char *data, *tabdef, *photos;
        const char *host, *porta, *label;
        QWidget* pageAfter;
    };
    const Case cases[] = {
        {test::control<QWidget>(w, "TabSheet3"), "Server/3055", "T", "F", "Server", "3055",
         "Server/3055", test::control<QWidget>(w, "TabSheet3")},
        {test::control<QWidget>(w, "TabSheet1"), "192.168.0.1/3055", "T", "F", "192.168.0.1",
         "3055", "192.168.0.1/3055", test::control<QWidget>(w, "TabSheet3")},
        {test::control<QWidget>(w, "TabSheet3"), "  ", "T", "F", "localhost", "3050",
         "localhost/3050", test::control<QWidget>(w, "TabSheet3")},
        {test::control<QWidget>(w, "TabSheet4"), "D", "T", "F", "T", "3050", "T/3050",
         test::control<QWidget>(w, "TabSheet4")},
        {test::control<QWidget>(w, "TabSheet2"), "D", "T", "/3056", "localhost", "3056",
         "localhost/3056", test::control<QWidget>(w, "TabSheet2")},
        {test::control<QWidget>(w, "TabSheet2"), "D", "T", "F/", "F", "3050", "F/3050",
         test::control<QWidget>(w, "TabSheet2")},
    };
    for (const Case& c : cases) {
        fields(c.data, c.tabdef, c.photos);
        test::control<QTabWidget>(w, "RzPageControl1")->setCurrentWidget(c.page);
        QStringList seen;
        int catches = 0;
        {
            Catcher<net::TfrmTestaPorta> catcher([&](net::TfrmTestaPorta& p) {
                // While the probe window is visible, the global net::frmTestaPorta points at it.
                // It is null again after closing, which is checked after each case.
                EXPECT_EQ(net::frmTestaPorta, &p);
                seen << p.host << p.porta << test::control<QLabel>(p, "Label2")->text();
            });
            test::control<QPushButton>(w, "BitBtn4")->click();
            // Read inside the scope, since the catcher is destroyed at the closing brace.
            catches = catcher.count;
        }
        EXPECT_EQ(catches, 1);
        EXPECT_EQ(seen, (QStringList{c.host, c.porta, c.label})) << c.data << c.photos;
        EXPECT_EQ(test::control<QTabWidget>(w, "RzPageControl1")->currentWidget(), c.pageAfter);
        EXPECT_EQ(net::frmTestaPorta, nullptr);
    }
    EXPECT_TRUE(boxes_.shown().empty()); // closed before any probe
    EXPECT_TRUE(w.findChildren<net::TfrmTestaPorta*>().isEmpty());
}

} // namespace
} // namespace vordex::app
