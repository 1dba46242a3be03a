// The ping window and the port probe window offscreen: runs with a fake echo
// client, real pings of 127.0.0.1, real probes of loopback ports, and (as
// root) a port that drops packets.
#include "net/ui/pingwindow.h"
#include "net/ui/probewindow.h"

#include "errors/ui/apphandler.h"
#include "net/fakeecho.h"
#include "net/netns.h"
#include "support/boldink.h"
#include "support/controls.h"
#include "support/loopback.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vordex::net {
namespace {

using namespace std::chrono_literals;

// Splits the memo into lines. Empty text gives an empty list rather than one empty string, so a
// cleared or untouched memo counts as zero lines.
QStringList lines(const QPlainTextEdit* m) {
    const QString t = m->toPlainText();
    return t.isEmpty() ? QStringList{} : t.split(QLatin1Char('\n'));
}

// Boxes with this text shown so far.
int countBoxes(const test::MessageBoxCapture& c, const std::string& text) {
    // Counts exact matches only: each comparison adds 1 when the text is equal and 0 otherwise.
    int n = 0;
    for (const auto& b : c.shown())
        n += b.text == text;
    return n;
}

// Every test gets three things: a capture of the message boxes, the fake echo client installed for
// its whole life, and an exception handler. The handler records each exception and how many boxes
// had been shown when it ran.
class PingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        // The handler captures this fixture. TearDown clears it again so that no later test calls
        // into a destroyed fixture.
        ui::setApplicationExceptionHandler([this](std::exception_ptr e) {
            handled.push_back(e);
            boxesAtHandler = boxes.shown().size();
        });
    }
    void TearDown() override { ui::setApplicationExceptionHandler({}); }

    // Turns the event loop until at least `n` end-of-run boxes have appeared. It returns false
    // after `ms`, which the tests assert on. A second run of the same window waits for 2.
    bool waitForEnd(int n = 1, int ms = 10000) {
        return QTest::qWaitFor([&] { return countBoxes(boxes, "Fim do teste!") >= n; }, ms);
    }

    test::MessageBoxCapture boxes;
    test::FakeEchoInstalled fake;
    std::vector<std::exception_ptr> handled;
    std::size_t boxesAtHandler = 0;
};

// Checks the window's fixed layout: its names, title, 493x375 size, close button only, the default
// count of 8, and which frame holds the memo.
TEST_F(PingWindowTest, Inventory) {
    TFRMPING w;
    EXPECT_EQ(w.objectName(), "TFRMPING");
    EXPECT_EQ(w.windowTitle(), "PING");
    EXPECT_EQ(w.size(), QSize(493, 375));
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    // Unequal minimum and maximum sizes mean the window can be resized.
    EXPECT_NE(w.minimumSize(), w.maximumSize()); // sizeable
    EXPECT_EQ(test::control<QFrame>(w, "pnEndereco")->maximumHeight(), 49);
    EXPECT_EQ(test::control<QLabel>(w, "Label1")->text(), "Endereço");
    EXPECT_EQ(test::control<QLabel>(w, "Label2")->text(), "Disparar");
    EXPECT_EQ(test::control<QPushButton>(w, "btPing")->text(), "Ping");
    EXPECT_EQ(test::control<QPushButton>(w, "btPing")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(test::control<QPushButton>(w, "btPing")->icon().isNull());
    EXPECT_EQ(test::control<QLineEdit>(w, "edvezes")->text(), "8");
    EXPECT_EQ(test::control<QPlainTextEdit>(w, "mmResultado")->parentWidget(),
              test::control<QFrame>(w, "pnResultado"));
    for (const char* name : {"pnEndereco", "Label1", "edEndereco", "btPing", "Label2", "edvezes",
                             "pnResultado", "mmResultado"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // Tab order: address, count, button.
    QList<QWidget*> order;
    // Follows the focus chain from the address field and keeps only widgets that take Tab focus,
    // so labels and frames are skipped, until three are collected.
    for (QWidget* x = test::control<QLineEdit>(w, "edEndereco"); order.size() < 3;
         x = x->nextInFocusChain())
        if (x->focusPolicy() & Qt::TabFocus)
            order.append(x);
    EXPECT_EQ(order, (QList<QWidget*>{test::control<QLineEdit>(w, "edEndereco"),
                                      test::control<QLineEdit>(w, "edvezes"),
                                      test::control<QPushButton>(w, "btPing")}));
}

// Showing the window alone starts a run with the default count of 8. The address "Server/3055"
// reaches the client as "Server", since the part after the slash is dropped, and the old memo text
// is replaced.
TEST_F(PingWindowTest, ShowingStartsARunOfEightAndEndsWithTheBox) {
    TFRMPING w;
    test::control<QLineEdit>(w, "edEndereco")->setText("Server/3055");
    test::control<QPlainTextEdit>(w, "mmResultado")->setPlainText("old");
    w.show();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(fake.state->host, "Server");
    EXPECT_EQ(fake.state->pings, 8);
    const QStringList l = lines(test::control<QPlainTextEdit>(w, "mmResultado"));
    ASSERT_EQ(l.size(), 8);
    // Checks the exact text of the first and last lines, which cover both forms of the time field,
    // "=1 ms" and "<1 ms".
    EXPECT_EQ(l[0], "1052 bytes de 127.0.0.1: sequencia#=1 tempo-de-vida(ttl)=64 tempo=1 ms ");
    EXPECT_EQ(l[7], "1052 bytes de 127.0.0.1: sequencia#=8 tempo-de-vida(ttl)=64 tempo<1 ms ");
    EXPECT_TRUE(test::control<QPushButton>(w, "btPing")->isEnabled());
    // After the run, focus goes back to the address field and the end box is plain, with an OK
    // button only.
    EXPECT_EQ(w.focusWidget(), test::control<QLineEdit>(w, "edEndereco"));
    const MessageRequest& end = boxes.shown().back();
    EXPECT_EQ(end.icon, MsgIcon::None);
    EXPECT_EQ(end.buttons, MsgButtons::Ok);
    EXPECT_TRUE(handled.empty());
}

// A count that is not a whole integer is refused at the click. This includes partly numeric, empty
// and blank text. It shows the conversion error box, keeps the memo, starts no run and sends no
// echo.
TEST_F(PingWindowTest, CountThatIsNoNumberLeavesEverythingAsItWas) {
    TFRMPING w;
    test::control<QPlainTextEdit>(w, "mmResultado")->setPlainText("earlier line");
    for (const char* count : {"abc", "8x", "", " "}) {
        test::control<QLineEdit>(w, "edvezes")->setText(count);
        w.btPingClick();
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().text, std::string("O seguinte erro ocorreu:'") + count +
                                                 "' is not a valid integer value");
        EXPECT_EQ(boxes.shown().back().icon, MsgIcon::None);
    }
    EXPECT_EQ(test::control<QPlainTextEdit>(w, "mmResultado")->toPlainText(), "earlier line");
    EXPECT_TRUE(test::control<QPushButton>(w, "btPing")->isEnabled());
    EXPECT_FALSE(w.runUnderWay());
    EXPECT_EQ(fake.state->pings, 0);
}

// Zero is a valid count, so a run does take place. It clears the memo, sends nothing, and still
// ends with the end box.
TEST_F(PingWindowTest, CountZeroClearsTheMemoAndSendsNothing) {
    TFRMPING w;
    test::control<QPlainTextEdit>(w, "mmResultado")->setPlainText("earlier line");
    test::control<QLineEdit>(w, "edvezes")->setText("0");
    w.btPingClick();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(test::control<QPlainTextEdit>(w, "mmResultado")->toPlainText(), "");
    EXPECT_EQ(fake.state->pings, 0);
    EXPECT_TRUE(test::control<QPushButton>(w, "btPing")->isEnabled());
}

// With `hold` set, the fake blocks each echo until it is released. By the counts used here,
// releasing 1 and then 2 more yields the first run's three lines.
TEST_F(PingWindowTest, ButtonDisabledWhileLinesComeOneByOne) {
    fake.state->hold = true;
    TFRMPING w;
    test::control<QLineEdit>(w, "edEndereco")->setText("10.0.0.5");
    test::control<QLineEdit>(w, "edvezes")->setText("3");
    w.btPingClick();
    // The button is disabled at the click, before any reply has come.
    EXPECT_FALSE(test::control<QPushButton>(w, "btPing")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.state->pings == 1; }, 5000));
    // The window answers while the echo waits; a second click starts nothing.
    QTest::qWait(50);
    // The run is under way, so this click neither starts a second run nor sends an echo: the count
    // stays at 1.
    w.btPingClick();
    EXPECT_EQ(fake.state->pings, 1);
    // Nothing is written until the held echo returns, because lines come only with replies.
    EXPECT_TRUE(lines(test::control<QPlainTextEdit>(w, "mmResultado")).isEmpty());
    fake.state->release(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lines(test::control<QPlainTextEdit>(w, "mmResultado")).size() == 1; }, 5000));
    EXPECT_FALSE(test::control<QPushButton>(w, "btPing")->isEnabled());
    EXPECT_EQ(countBoxes(boxes, "Fim do teste!"), 0);
    fake.state->release(2);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(lines(test::control<QPlainTextEdit>(w, "mmResultado")).size(), 3);
    EXPECT_TRUE(test::control<QPushButton>(w, "btPing")->isEnabled());
    // A second run clears the memo and counts again.
    fake.state->release(3);
    // The three echoes were released beforehand, so this run goes straight through. It clears the
    // memo first, which is why three lines remain rather than six.
    w.btPingClick();
    ASSERT_TRUE(waitForEnd(2));
    EXPECT_EQ(lines(test::control<QPlainTextEdit>(w, "mmResultado")).size(), 3);
}

// Closing while an echo is held must return within a second. The fake must record exactly one
// cancel, and no box or exception may follow.
TEST_F(PingWindowTest, ClosingDuringARunEndsItAtOnceWithoutABox) {
    fake.state->hold = true;
    auto w = std::make_unique<TFRMPING>();
    test::control<QLineEdit>(*w, "edEndereco")->setText("10.0.0.5");
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.state->pings == 1; }, 5000));
    QElapsedTimer t;
    t.start();
    w->close();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(w->runUnderWay());
    EXPECT_EQ(fake.state->cancels, 1);
    QTest::qWait(100);
    // The window is destroyed only after a pause, and the test waits again afterwards. This checks
    // that nothing arrives late: no further echo and no box.
    w.reset();
    QTest::qWait(100);
    EXPECT_EQ(fake.state->pings, 1);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(handled.empty());
}

// An error from the client ends the run with the usual end box first, and only then is the
// exception passed to the handler.
TEST_F(PingWindowTest, ErrorOfTheClientEndsTheRunThenReachesTheHandler) {
    fake.state->failure = std::make_exception_ptr(ENetError("'nohost': Name or service not known"));
    TFRMPING w;
    test::control<QPlainTextEdit>(w, "mmResultado")->setPlainText("earlier line");
    w.btPingClick();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(handled.size(), 1u);
    // Equal counts show that the handler ran after the last box, the end box, had already been
    // shown.
    EXPECT_EQ(boxesAtHandler, boxes.shown().size()); // after "Fim do teste!"
    try {
        std::rethrow_exception(handled[0]);
    } catch (const ENetError& e) {
        EXPECT_STREQ(e.what(), "'nohost': Name or service not known");
    }
    // The run had cleared the memo before the failure, so the earlier line is gone as well.
    EXPECT_EQ(test::control<QPlainTextEdit>(w, "mmResultado")->toPlainText(), "");
    EXPECT_TRUE(test::control<QPushButton>(w, "btPing")->isEnabled());
}

// Skips where an ICMP echo handle cannot be opened on this system.
TEST_F(PingWindowTest, RealEchoesOfLoopback) {
    try {
        platform::IcmpEcho::open();
    } catch (const platform::NetError& e) {
        GTEST_SKIP() << e.what();
    }
    // An empty factory replaces the fake, so this window sends real echoes to loopback.
    setEchoClientFactory({});
    TFRMPING w;
    test::control<QLineEdit>(w, "edEndereco")->setText("127.0.0.1/3050");
    test::control<QLineEdit>(w, "edvezes")->setText("2");
    w.btPingClick();
    ASSERT_TRUE(waitForEnd());
    const QStringList l = lines(test::control<QPlainTextEdit>(w, "mmResultado"));
    ASSERT_EQ(l.size(), 2);
    // Only the prefix is checked, because the ttl and time of a real reply vary.
    EXPECT_TRUE(l[0].startsWith("1052 bytes de 127.0.0.1: sequencia#=1 tempo-de-vida(ttl)="))
        << l[0].toStdString();
    EXPECT_TRUE(l[1].startsWith("1052 bytes de 127.0.0.1: sequencia#=2 ")) << l[1].toStdString();
    EXPECT_TRUE(handled.empty());
}

// A name server that never answers: the run waits in the look-up of the name,
// and closing the window ends it at once, as it ends a waiting echo.
TEST_F(PingWindowTest, ClosingDuringAHangingNameLookUpClosesAtOnce) {
    // The hanging resolver comes from PrivateNetwork: a resolv.conf pointing at loopback, where
    // DNS packets are dropped, with waits of 30 seconds repeated 5 times.
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns; // the window's run starts in it too
    netns.hangNameLookups();
    setEchoClientFactory({});
    auto w = std::make_unique<TFRMPING>();
    test::control<QLineEdit>(*w, "edEndereco")->setText("vordex-dns-hang.invalid/3050");
    w->show();
    // The run is already under way as soon as the window is shown, and still so 300 ms later,
    // while the look-up waits.
    ASSERT_TRUE(w->runUnderWay());
    QTest::qWait(300); // in the look-up by now
    ASSERT_TRUE(w->runUnderWay());
    QElapsedTimer t;
    t.start();
    // Closing must end the run within a second, far sooner than the resolver's own time-outs would
    // allow.
    w->close();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(w->runUnderWay());
    EXPECT_FALSE(w->isVisible());
    w.reset();
    QTest::qWait(100);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(handled.empty());
}

// ---- the probe window ----

class ProbeWindowTest : public ::testing::Test {
protected:
    // The application object must exist before any widget is built.
    void SetUp() override { test::application(); }

    // Shows the window (modal, without blocking the test) and waits until it
    // has closed itself.
    bool probe(TfrmTestaPorta& w, int ms = 10000) {
        // open() shows the dialog modally but returns at once, so the test keeps control. The
        // function returns false if the window is still visible after `ms`.
        w.open();
        return QTest::qWaitFor([&] { return !w.isVisible(); }, ms);
    }

    test::MessageBoxCapture boxes;
};

// Checks the probe window's fixed layout: frameless at 341x55, and a default label of
// localhost/3050 in plain text. Both labels are bold, with the second one larger. The 48x48
// animator starts on frame 4, Timer1 ticks every second and stays idle until the window opens, the
// image covers the whole window, and the time limit is 10 s.
TEST_F(ProbeWindowTest, Inventory) {
    TfrmTestaPorta w;
    EXPECT_EQ(w.objectName(), "TfrmTestaPorta");
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.size(), QSize(341, 55));
    EXPECT_EQ(test::control<QLabel>(w, "Label1")->text(), "Aguarde testando servidor / porta");
    EXPECT_EQ(test::control<QLabel>(w, "Label2")->text(), "localhost/3050");
    EXPECT_EQ(test::control<QLabel>(w, "Label2")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(test::drawsBold(test::control<QLabel>(w, "Label1")->font()));
    EXPECT_TRUE(test::drawsBold(test::control<QLabel>(w, "Label2")->font()));
    EXPECT_GT(QFontInfo(test::control<QLabel>(w, "Label2")->font()).pixelSize(),
              QFontInfo(test::control<QLabel>(w, "Label1")->font()).pixelSize());
    EXPECT_EQ(test::control<QLabel>(w, "RzAnimator1")->size(), QSize(48, 48));
    EXPECT_EQ(w.ImageList1.front().size(), QSize(48, 48));
    EXPECT_EQ(w.currentFrame(), 4);
    EXPECT_EQ(test::control<QTimer>(w, "Timer1")->interval(), 1000);
    EXPECT_FALSE(test::control<QTimer>(w, "Timer1")->isActive());
    EXPECT_EQ(test::control<QLabel>(w, "Img")->geometry(), w.rect());
    EXPECT_EQ(w.timeLimit, 10s);
}

TEST_F(ProbeWindowTest, LabelShowsHostAndPortWithDefaults) {
    struct Case {
        const char* host;
        const char* porta;
        const char* label;
    };
    // A blank or whitespace host becomes localhost and a blank port becomes 3050. Any other text
    // is shown as it is, including leading spaces and "<b>", which stays literal because the label
    // uses plain text.
    for (const Case c : {Case{"", "", "localhost/3050"}, Case{"  ", "3055", "localhost/3055"},
                         Case{"Server", " ", "Server/3050"}, Case{" <b>x", " 1", " <b>x/ 1"}}) {
        TfrmTestaPorta w;
        w.host = c.host;
        w.porta = c.porta;
        w.open();
        EXPECT_EQ(test::control<QLabel>(w, "Label2")->text(), c.label);
        EXPECT_TRUE(test::control<QTimer>(w, "Timer1")->isActive());
        // Closing before Timer1 fires means no probe runs, so no box is shown.
        w.close(); // before the probe starts
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// A listening port gives one information box titled "Atenção", and the window then closes itself.
TEST_F(ProbeWindowTest, ListeningPortReportsSuccessAndTheWindowCloses) {
    test::LoopbackPort listening(true);
    TfrmTestaPorta w;
    w.host = "127.0.0.1";
    w.porta = QString::number(listening.port());
    ASSERT_TRUE(probe(w));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Teste do servidor / porta concluído com sucesso!");
    EXPECT_EQ(boxes.shown()[0].title, "Atenção");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Information);
}

TEST_F(ProbeWindowTest, FailuresShowTheFailureTextWithTheError) {
    test::LoopbackPort closed(false);
    struct Case {
        QString porta;
        std::string error;
    };
    // Ports that are refused, not numeric, contain a slash, or fall outside 1 to 65535 each
    // produce their own error text inside failureText.
    const Case cases[] = {
        {QString::number(closed.port()), test::refusedText()},
        {"30a0", "'30a0' is not a valid integer value"},
        {"3050/2", "'3050/2' is not a valid integer value"},
        {"70000", "'70000' is not a valid port number (1 to 65535)"},
    };
    for (const Case& c : cases) {
        // Each case counts its boxes in its own capture, so every case must show exactly one.
        test::MessageBoxCapture capture;
        TfrmTestaPorta w;
        w.host = "127.0.0.1";
        w.porta = c.porta;
        ASSERT_TRUE(probe(w)) << c.error;
        ASSERT_EQ(capture.shown().size(), 1u);
        EXPECT_EQ(capture.shown()[0].text, failureText(c.error));
        EXPECT_EQ(capture.shown()[0].icon, MsgIcon::Error);
    }
}

// The port's packets are dropped, so the connect hangs until the 1.5 s limit. The frame must
// change within 350 ms of the probe starting, which shows the animation keeps running during the
// wait. The time-out then gives one failure box.
TEST_F(ProbeWindowTest, DroppingPortKeepsTheWindowAnimatingAndEndsAtTheTimeOut) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns; // the window's thread starts in it too
    test::LoopbackPort listening(true);
    netns.dropTcpPort(listening.port());
    TfrmTestaPorta w;
    w.host = "127.0.0.1";
    w.porta = QString::number(listening.port());
    w.timeLimit = 1500ms;
    w.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.testing(); }, 3000));
    const int before = w.currentFrame();
    QTest::qWait(350);
    EXPECT_NE(w.currentFrame(), before);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 5000));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, failureText("Connection timed out"));
}

// What the failure box says after "Erro: " when the user pressed Escape.
const std::string kInterrupted =
    "Teste interrompido pelo usuário (Esc) antes de a conexão ser aberta.";

// Escape while Timer1 is still pending hides the window at once and shows one failure box with the
// interruption text.
TEST_F(ProbeWindowTest, EscapeBeforeTheProbeStartsEndsItWithTheFailureBox) {
    test::LoopbackPort listening(true);
    TfrmTestaPorta w;
    w.host = "127.0.0.1";
    w.porta = QString::number(listening.port());
    w.open();
    ASSERT_TRUE(test::control<QTimer>(w, "Timer1")->isActive());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, failureText(kInterrupted));
    EXPECT_EQ(boxes.shown()[0].title, "Atenção");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Error);
    // The probe never starts afterwards, and Escape again shows nothing more.
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::qWait(1500);
    EXPECT_FALSE(w.testing());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

// Escape must end a connect that hangs on a dropped port.
TEST_F(ProbeWindowTest, EscapeDuringAHangingConnectEndsItWithTheFailureBox) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    test::LoopbackPort listening(true);
    netns.dropTcpPort(listening.port());
    TfrmTestaPorta w;
    w.host = "127.0.0.1";
    w.porta = QString::number(listening.port());
    // With a 60 s limit, only the Escape can finish this within the 30 s bound checked below.
    w.timeLimit = 60s; // only the Escape can end it within the test
    w.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.testing(); }, 3000));
    QElapsedTimer t;
    t.start();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_FALSE(w.testing());
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, failureText(kInterrupted));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Error);
    // The pause gives the abandoned connect time to report back. Its outcome must add no box.
    QTest::qWait(100);
    EXPECT_EQ(boxes.shown().size(), 1u) << "the dropped outcome shows no second box";
}

// Closing rather than pressing Escape ends a hanging connect within a second and shows no box,
// even after the window is destroyed.
TEST_F(ProbeWindowTest, ClosingDuringAHangingConnectEndsItWithoutABox) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    test::PrivateNetwork netns;
    test::LoopbackPort listening(true);
    netns.dropTcpPort(listening.port());
    auto w = std::make_unique<TfrmTestaPorta>();
    w->host = "127.0.0.1";
    w->porta = QString::number(listening.port());
    w->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->testing(); }, 3000));
    QElapsedTimer t;
    t.start();
    w->close();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(w->testing());
    w.reset();
    QTest::qWait(100);
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace
} // namespace vordex::net
