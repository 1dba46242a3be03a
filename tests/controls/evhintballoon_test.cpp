// The balloon hint: the balloon window as drawn (size, tail, shape) and the
// component's place in the application's hint machinery.
#include "controls/evhintballoon.h"
#include "support/qtapp.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vordex::controls {
namespace {

// The balloon fill colour set in SetUp; the pixel checks below compare against it to tell the body
// and tail apart from the black outline and from the window's key colour.
const QColor kBalloon(255, 255, 200);

// Each test gets a fresh component with a known colour and an 11-pixel font, so expected sizes can
// be derived from the same font metrics the window measures with.
class BalloonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called before any widget or font metrics are made, since Qt widgets need an application
        // object to exist first.
        test::application();
        balloon_ = std::make_unique<TEvHintBalloon>();
        balloon_->setColor(kBalloon);
        // The font is changed on a copy and handed back through setFont, so lineHeight and
        // textWidth below measure with the font the balloon was given.
        QFont f = balloon_->Font();
        f.setPixelSize(11);
        balloon_->setFont(f);
        // The virtual geometry spans all screens; the edge cases place hint points relative to its
        // right and top.
        screen_ = QGuiApplication::primaryScreen()->virtualGeometry();
    }

    // Shows `hint` for a hint rectangle whose top-left corner is `at`.
    TEvHintBalloonWindow& activate(QPoint at, const QString& hint) {
        // Assigning a new window destroys the one left by the previous call, so each case starts
        // from a fresh window rather than the component's own.
        window_ = std::make_unique<TEvHintBalloonWindow>();
        window_->ActivateHint(QRect(at, QSize(40, 16)), hint);
        return *window_;
    }

    // Expected window heights are the number of lines times this, plus 42; with 13-pixel lines a
    // one-line hint gives 55.
    int lineHeight() const {
        return QFontMetrics(balloon_->Font())
            .size(Qt::TextSingleLine, QStringLiteral("H"))
            .height();
    }
    int textWidth(const QString& s) const {
        return QFontMetrics(balloon_->Font()).horizontalAdvance(s);
    }
    // A key-coloured pixel is outside the balloon: the window's shape leaves it out.
    static bool key(const QImage& image, int x, int y) {
        return image.pixelColor(x, y) == TEvHintBalloonWindow::keyColor();
    }

    std::unique_ptr<TEvHintBalloon> balloon_;
    std::unique_ptr<TEvHintBalloonWindow> window_;
    QRect screen_;
};

TEST_F(BalloonTest, OneLineHintSitsAboveTheHintPointWithTheTailAtTheBottomLeft) {
    const QString hint = QStringLiteral("Salva configurações.");
    const QPoint at(200, 300);
    auto& w = activate(at, hint);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.showing());
    EXPECT_EQ(w.lines(), QStringList{hint});
    const QRect g = w.geometry();
    // One line plus 42 pixels of body margin and tail; the tail takes the bottom 24 rows, as the
    // pixel checks below show.
    EXPECT_EQ(g.height(), lineHeight() + 42);
    // The width never drops below that of "HHH", plus 22 pixels of margin.
    EXPECT_EQ(g.width(), std::max(textWidth(hint), textWidth(QStringLiteral("HHH"))) + 22);
    // The tail tip, the window's bottom-left corner, is 18 pixels above the
    // hint rectangle at its left edge.
    EXPECT_EQ(g.left(), at.x());
    // QRect::bottom() is inclusive, so bottom() + 1 is the first row below the window.
    EXPECT_EQ(g.bottom() + 1, at.y() - 18);
    // Both directions are 1 here because the point at (200, 300) leaves room to the right and
    // above.
    EXPECT_EQ(w.dh(), 1);
    EXPECT_EQ(w.dv(), 1);

    const QImage& image = w.image();
    const int W = image.width(), H = image.height();
    // The body spans rows 0 to H - 25, so (H - 24) / 2 is a row near its middle; with H = 55 that
    // is row 15.
    EXPECT_EQ(image.pixelColor(W - 5, (H - 24) / 2), kBalloon) << "body filled beside the text";
    EXPECT_EQ(image.pixelColor(W / 2, 0), Qt::black) << "outline";
    EXPECT_EQ(image.pixelColor(W / 2, H - 25), Qt::black) << "body bottom edge";
    // On the body's bottom-edge row, x = 18 lies between the tail's base points at 13 and 25,
    // where the outline is left open into the tail.
    EXPECT_EQ(image.pixelColor(18, H - 25), kBalloon) << "open between body and tail";
    EXPECT_EQ(image.pixelColor(16, H - 20), kBalloon) << "tail filled";
    EXPECT_TRUE(key(image, W - 3, H - 3)) << "nothing below the body at the right";
    EXPECT_TRUE(key(image, 0, 0)) << "outside the rounded corner";
}

// Besides the separator, a CR LF pair also starts a new line, and a trailing separator adds no
// empty line.
TEST_F(BalloonTest, SeparatorsStartNewLines) {
    struct Case {
        QString hint;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("Um&Dois"), {QStringLiteral("Um"), QStringLiteral("Dois")}},
        {QStringLiteral("a&b&c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\r\nb&"), {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case& c : cases) {
        auto& w = activate({200, 300}, c.hint);
        EXPECT_EQ(w.lines(), c.lines) << c.hint.toStdString();
        EXPECT_EQ(w.height(), c.lines.size() * lineHeight() + 42) << c.hint.toStdString();
    }
    // Once the separator is '|', '&' is ordinary text.
    balloon_->setLineSeparator(QLatin1Char('|'));
    EXPECT_EQ(activate({200, 300}, QStringLiteral("x&y|z")).lines(),
              (QStringList{QStringLiteral("x&y"), QStringLiteral("z")}));
}

TEST_F(BalloonTest, OpensAwayFromTheRightAndTopEdges) {
    const QString hint = QStringLiteral("Verifica comunicação com o servidor.");
    struct Case {
        const char* name;
        QPoint at;
        int dh, dv;
    };
    // Five pixels from the right edge leaves less room than the balloon's width, and ten below the
    // top less than its height, so the matching direction flips to -1.
    const Case cases[] = {
        {"right edge", {screen_.right() - 5, 300}, -1, 1},
        {"top edge", {200, screen_.top() + 10}, 1, -1},
        {"top right corner", {screen_.right() - 5, screen_.top() + 10}, -1, -1},
    };
    for (const Case& c : cases) {
        auto& w = activate(c.at, hint);
        const QRect g = w.geometry();
        const QImage& image = w.image();
        const int W = image.width(), H = image.height();
        EXPECT_EQ(w.dh(), c.dh) << c.name;
        EXPECT_EQ(w.dv(), c.dv) << c.name;
        // With dh -1 the tail tip is the right corner, so the window ends at the hint x. Only the
        // top-edge case reaches the else branch, and there the window starts 5 pixels right of the
        // hint point.
        if (c.dh == -1)
            EXPECT_EQ(g.right() + 1, c.at.x()) << c.name << ": tail at the right";
        else
            EXPECT_EQ(g.left(), c.at.x() + 5) << c.name << ": shifted 5 pixels right";
        // With dv -1 the window hangs below: its top is 18 pixels above the hint top, the tail
        // fills rows 0 to 24, the outline is at row 25 and the fill follows.
        if (c.dv == -1) {
            EXPECT_EQ(g.top(), c.at.y() - 18) << c.name;
            EXPECT_TRUE(key(image, W / 2, 20)) << c.name << ": body starts 25 pixels down";
            EXPECT_EQ(image.pixelColor(W / 2, 25), Qt::black) << c.name;
            EXPECT_EQ(image.pixelColor(W / 2, 30), kBalloon) << c.name;
        } else {
            EXPECT_EQ(g.bottom() + 1, c.at.y() - 18) << c.name;
        }
        // The tail sits in the corner next to the hint point.
        const int tailX = c.dh == 1 ? 16 : W - 17;
        const int tailY = c.dv == 1 ? H - 20 : 19;
        const int otherX = c.dh == 1 ? W - 3 : 2;
        EXPECT_EQ(image.pixelColor(tailX, tailY), kBalloon) << c.name;
        EXPECT_TRUE(key(image, otherX, c.dv == 1 ? H - 3 : 2)) << c.name;
    }
}

TEST_F(BalloonTest, ShortHintIsAsWideAsHHH) {
    // "i" is narrower than "HHH", so the minimum width applies.
    auto& w = activate({200, 300}, QStringLiteral("i"));
    EXPECT_EQ(w.width(), textWidth(QStringLiteral("HHH")) + 22);
}

TEST_F(BalloonTest, ShapeLeavesOutEverythingOutsideTheOutline) {
    auto& w = activate({200, 300}, QStringLiteral("Salva configurações."));
    const QRegion shape = w.mask();
    const int W = w.width(), H = w.height();
    EXPECT_TRUE(shape.contains(QPoint(W - 5, (H - 24) / 2)));
    EXPECT_TRUE(shape.contains(QPoint(W / 2, 0))) << "the outline belongs to it";
    EXPECT_TRUE(shape.contains(QPoint(16, H - 20))) << "the tail";
    EXPECT_FALSE(shape.contains(QPoint(W - 3, H - 3)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the rounded corner";

    // Reshown near the top, the window takes the new shape.
    w.ActivateHint(QRect(200, screen_.top() + 10, 40, 16), QStringLiteral("Salva configurações."));
    EXPECT_FALSE(w.mask().contains(QPoint(w.width() / 2, 20)));
}

// showHint keeps one window in the component and rebuilds it for each hint, so the pointer stays
// the same while its lines and height change.
TEST_F(BalloonTest, ComponentReusesOneWindowAndRebuildsIt) {
    balloon_->showHint({300, 300}, QStringLiteral("Primeira"));
    TEvHintBalloonWindow* first = balloon_->hintWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    balloon_->showHint({300, 300}, QStringLiteral("Segunda&linha"));
    EXPECT_EQ(balloon_->hintWindow(), first);
    EXPECT_EQ(first->lines().size(), 2);
    EXPECT_EQ(first->height(), 2 * lineHeight() + 42);
    balloon_->cancelHint();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->showing());
}

TEST_F(BalloonTest, TimingWritesChangeTheApplicationOnlyForNewValues) {
    // The fixture's component is dropped and odd values are set first, so what b's creation
    // writes, and what it leaves alone, can be seen.
    balloon_.reset();
    setApplicationHintPause(111);
    setApplicationHintHidePause(2222);
    TEvHintBalloon b;
    EXPECT_EQ(b.HintPause(), 5000);
    EXPECT_EQ(b.HintTime(), 500);
    EXPECT_EQ(b.LineSeparator(), QLatin1Char('&'));
    // The component's HintTime (500) goes to the application's show pause; its HintPause feeds the
    // hide pause.
    EXPECT_EQ(applicationHintPause(), 500) << "creation sets the pause before showing";
    EXPECT_EQ(applicationHintHidePause(), 2222) << "the hide pause is left alone";
    // 5000 equals b's current HintPause, so nothing is written even though the application holds
    // 2222.
    b.setHintPause(5000);
    EXPECT_EQ(applicationHintHidePause(), 2222) << "unchanged value";
    b.setHintPause(4000);
    EXPECT_EQ(applicationHintHidePause(), 4000);
    b.setHintTime(800);
    EXPECT_EQ(applicationHintPause(), 800);
}

// A widget that records whether the platform's tooltip event reached it.
class Probe : public QWidget {
public:
    bool sawToolTip = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            sawToolTip = true;
            // Accepting the event records that it arrived and keeps the default tooltip handling
            // from running.
            return true;
        }
        return QWidget::event(e);
    }
};

TEST_F(BalloonTest, HintShowsAfterTheRestAndStaysForTheHidePause) {
    // Short times keep the waits below quick: 30 ms before showing and 60 ms on screen.
    balloon_->setHintTime(30);
    balloon_->setHintPause(60);
    Probe control;
    control.setToolTip(QStringLiteral("Dica do botão&segunda linha"));
    control.resize(100, 40);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));

    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), control.mapToGlobal(QPointF(10, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &move);
    // The timers are found by object name among the component's children.
    auto* wakeUp = balloon_->findChild<QTimer*>(QStringLiteral("hintWakeUp"));
    auto* hide = balloon_->findChild<QTimer*>(QStringLiteral("hintHide"));
    ASSERT_TRUE(wakeUp && hide);
    EXPECT_TRUE(wakeUp->isActive());
    // A mouse move over a control with a hint starts the wake-up timer at HintTime, and nothing is
    // shown until it fires.
    EXPECT_EQ(wakeUp->interval(), 30);
    EXPECT_TRUE(!balloon_->hintWindow() || !balloon_->hintWindow()->isVisible());

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return balloon_->hintWindow() && balloon_->hintWindow()->isVisible(); }, 10000));
    EXPECT_EQ(balloon_->hintWindow()->lines(),
              (QStringList{QStringLiteral("Dica do botão"), QStringLiteral("segunda linha")}));
    // The hide timer runs for HintPause, after which the balloon hides by itself.
    EXPECT_EQ(hide->interval(), 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloon_->hintWindow()->isVisible(); }, 10000));

    // The platform's tooltip never reaches the control while the balloon is
    // in effect; it does again once the component is gone.
    QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), control.mapToGlobal(QPoint(10, 10)));
    // While the component exists, the tooltip event is consumed before it reaches the control.
    QCoreApplication::sendEvent(&control, &help);
    EXPECT_FALSE(control.sawToolTip);
    balloon_.reset();
    // Destroying the only component leaves none current, and tooltip events flow again.
    EXPECT_EQ(TEvHintBalloon::current(), nullptr);
    QCoreApplication::sendEvent(&control, &help);
    EXPECT_TRUE(control.sawToolTip);
}

TEST_F(BalloonTest, DisabledControlsShowTheirHintsAsEnabledOnesDo) {
    // The mouse moves over each control as a real one does, through the
    // window; the disabled controls ignore the moves themselves.
    balloon_->setHintTime(30);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* enabled = new QPushButton(QStringLiteral("Ping"));
    enabled->setToolTip(QStringLiteral("Dica do ativo"));
    auto* disabled = new QPushButton(QStringLiteral("OK"));
    disabled->setToolTip(QStringLiteral("Salva configurações."));
    disabled->setEnabled(false);
    auto* group = new QWidget;
    group->setToolTip(QStringLiteral("Dica do grupo"));
    group->setMinimumSize(60, 30);
    auto* inner = new QWidget(group);
    inner->setGeometry(5, 5, 50, 20);
    group->setEnabled(false);
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(enabled), static_cast<QWidget*>(disabled), group})
        row->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct {
        QWidget* under;
        const char* hint;
    } cases[] = {
        {enabled, "Dica do ativo"},
        {disabled, "Salva configurações."},
        {inner, "Dica do grupo"}, // a disabled control without a hint: its parent's
        {disabled, "Salva configurações."},
    };
    for (const auto& c : cases) {
        QTest::mouseMove(c.under, c.under->rect().center());
        const QStringList lines{QString::fromUtf8(c.hint)};
        // The lines are compared as well, so the wait ends only when this control's hint is shown,
        // not one left over from the previous case.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto* b = balloon_->hintWindow();
                return b && b->isVisible() && b->lines() == lines;
            },
            10000))
            << c.hint;
    }
}

// current() is the most recently created live component; when that one is destroyed, the one
// created before it is current again.
TEST_F(BalloonTest, MostRecentComponentIsInEffectUntilItGoes) {
    EXPECT_EQ(TEvHintBalloon::current(), balloon_.get());
    {
        TEvHintBalloon newer;
        EXPECT_EQ(TEvHintBalloon::current(), &newer);
    }
    EXPECT_EQ(TEvHintBalloon::current(), balloon_.get());
}

} // namespace
} // namespace vordex::controls
