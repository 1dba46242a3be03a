// The glyph check box: what it draws (into an image, offscreen) and how it
// answers the mouse, the space bar, its accelerator and changes by code.
#include "controls/evcheckbox.h"
#include "controls/imagelist.h"
#include "support/qtapp.h"

#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vordex::controls {
namespace {

// Each part of the control gets its own colour so that one pixel read tells which part painted it;
// kGreen, kWhite and kGray are never put into the palette, and the tests expect them as the
// built-in box's checked fill, check mark and pressed-look mark.
const QColor kWindow(200, 200, 255);
const QColor kFace(210, 210, 210);
const QColor kShadow(100, 100, 100);
const QColor kLight(250, 250, 250);
const QColor kText(0, 0, 0);
const QColor kGrayText(120, 120, 120);
const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);
const QColor kGray(128, 128, 128);

// A window holding one check box, with colours that tell the parts apart and
// a font without smoothing (its pixels take the pen's colour exactly).
class CheckBoxTest : public ::testing::Test {
protected:
    // The ampersand in the caption makes Alt+O the accelerator and is not drawn. The colours go
    // into all three palette groups, so the window's activation state cannot change a pixel.
    void SetUp() override {
        // Called before any widget is made.
        test::application();
        window_ = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window_.get());
        box_ = new TEvCheckBox(window_.get());
        box_->setText(QStringLiteral("&Opção"));
        QPalette p = box_->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(group, QPalette::Window, kWindow);
            p.setColor(group, QPalette::Button, kFace);
            p.setColor(group, QPalette::Dark, kShadow);
            p.setColor(group, QPalette::Light, kLight);
            p.setColor(group, QPalette::WindowText, kText);
        }
        // Comes after the loop because the loop would otherwise set the disabled caption back to
        // kText.
        p.setColor(QPalette::Disabled, QPalette::WindowText, kGrayText);
        box_->setPalette(p);
        QFont f = box_->font();
        f.setPixelSize(11);
        f.setStyleStrategy(QFont::NoAntialias);
        box_->setFont(f);
        layout->addWidget(box_);
        layout->addStretch();
        // Created after the box exists; clicks() reads its count of clicked signals.
        clicks_ = std::make_unique<QSignalSpy>(box_, &QAbstractButton::clicked);
    }

    // Only the focus and keyboard tests need a shown, active window; rendering works without
    // showing it. The ASSERT ends the calling test early if the window never becomes active.
    void showActive() {
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Magenta is in no palette entry, so any pixel the control leaves unpainted cannot match an
    // expected colour by chance.
    QImage render() {
        QImage image(box_->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        box_->render(&image);
        return image;
    }

    // Pictures 9 x 5, each transparent but for a marker colour at its top-left
    // and bottom-right pixels.
    std::unique_ptr<ImageList> markerList(int pictures) {
        // The list's picture size equals each picture's size, 9 x 5.
        auto list = std::make_unique<ImageList>(9, 5);
        for (int i = 0; i < pictures; ++i) {
            QImage picture(9, 5, QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
            picture.setPixelColor(0, 0, marker(i));
            picture.setPixelColor(8, 4, marker(i));
            list->add(picture);
        }
        return list;
    }
    // Red stays 255 and green steps by 40, so pictures 0, 1 and 2 get green 0, 40 and 80 and are
    // all told apart.
    static QColor marker(int i) { return QColor(255, 40 * i, 0); }

    int clicks() const { return static_cast<int>(clicks_->count()); }

    std::unique_ptr<QWidget> window_;
    TEvCheckBox* box_ = nullptr;
    std::unique_ptr<QSignalSpy> clicks_;
};

// A box made without the fixture's palette or font shows the defaults: 120 x 17, caption right of
// the box, no list, every index -1, pressed look on, reachable by Tab.
TEST_F(CheckBoxTest, StartsAsTheSystemsControl) {
    TEvCheckBox plain;
    EXPECT_EQ(plain.size(), QSize(120, 17));
    EXPECT_EQ(plain.Alignment(), TAlignment::taRightJustify);
    EXPECT_FALSE(plain.isChecked());
    EXPECT_EQ(plain.Glyphs(), nullptr);
    EXPECT_EQ(plain.IndexChecked(), -1);
    EXPECT_EQ(plain.IndexUnchecked(), -1);
    EXPECT_EQ(plain.IndexTranslate(), -1);
    EXPECT_TRUE(plain.ShowTranslate());
    EXPECT_NE(plain.focusPolicy() & Qt::TabFocus, 0);
}

// Each case reads the same pixels: frame top-left, the row above it, the light bottom-right
// corner, a fill pixel, a mark pixel and the gap before the caption.
TEST_F(CheckBoxTest, BuiltInBoxInItsThreeStates) {
    box_->resize(120, 17);
    // 17 pixels high: the 13 x 13 box starts 2 pixels from the top (2.5
    // rounded to 2); its inside starts at (1, 3).
    const QPoint frame(0, 2), above(0, 1), fillPixel(10, 12), markPixel(5, 9);
    struct Case {
        const char* name;
        QColor fill;
        QColor mark;
    };
    const Case cases[] = {
        {"unchecked", kFace, kFace}, {"checked", kGreen, kWhite}, {"translate", kFace, kGray}};
    for (const Case& c : cases) {
        // Only the "checked" case is checked; "translate" starts unchecked and takes the pressed
        // look from a held mouse button.
        box_->setChecked(std::string(c.name) == "checked");
        if (std::string(c.name) == "translate")
            QTest::mousePress(box_, Qt::LeftButton, {}, QPoint(60, 8));
        const QImage image = render();
        EXPECT_EQ(image.pixelColor(frame), kShadow) << c.name;
        EXPECT_EQ(image.pixelColor(above), kWindow) << c.name;
        EXPECT_EQ(image.pixelColor(12, 14), kLight) << c.name << ": bottom-right corner";
        EXPECT_EQ(image.pixelColor(fillPixel), c.fill) << c.name;
        EXPECT_EQ(image.pixelColor(markPixel), c.mark) << c.name;
        EXPECT_EQ(image.pixelColor(14, 1), kWindow) << c.name << ": gap before the caption";
    }
    // The button from the "translate" case is still down; letting it go outside the control must
    // not toggle it or emit clicked.
    QTest::mouseRelease(box_, Qt::LeftButton, {}, QPoint(500, 8)); // outside: no click
    EXPECT_EQ(clicks(), 0);
}

// With 17 rows and 5-row pictures the picture starts at y = (17 - 5) / 2 = 6. Right-justified text
// puts the picture at x = 0; left-justified puts it at width - 9.
TEST_F(CheckBoxTest, PictureOfTheStateIsCentredInTheBoxArea) {
    auto list = markerList(3);
    box_->setGlyphs(list.get());
    box_->resize(120, 17);
    ASSERT_EQ(box_->height(), 17);
    const int y = (17 - 5) / 2;
    for (TAlignment alignment : {TAlignment::taRightJustify, TAlignment::taLeftJustify}) {
        box_->setAlignment(alignment);
        const int x = alignment == TAlignment::taRightJustify ? 0 : box_->width() - 9;
        // Unchecked (state 2) shows picture 1 and checked (state 1) shows picture 0. The order
        // leaves the box checked, which the held-button checks below rely on.
        for (int state : {2, 1}) {
            box_->setChecked(state == 1);
            const QImage image = render();
            const QColor expected = marker(state == 1 ? 0 : 1);
            EXPECT_EQ(image.pixelColor(x, y), expected) << x << " state " << state;
            EXPECT_EQ(image.pixelColor(x + 8, y + 4), expected) << x << " state " << state;
            EXPECT_EQ(image.pixelColor(x + 4, y + 2), kWindow)
                << "transparent pixels show the control's colour";
            EXPECT_EQ(image.pixelColor(x, y - 1), kWindow);
        }
        // While the button is held, picture 2 is shown. Turning the pressed look off mid-press
        // falls back to the checked picture, and releasing outside leaves the state as it was.
        QTest::mousePress(box_, Qt::LeftButton, {}, QPoint(60, 8));
        EXPECT_EQ(render().pixelColor(x, y), marker(2)) << "translate picture while held";
        box_->setShowTranslate(false);
        EXPECT_EQ(render().pixelColor(x, y), marker(0)) << "no pressed look: still checked";
        box_->setShowTranslate(true);
        QTest::mouseRelease(box_, Qt::LeftButton, {}, QPoint(500, 8));
    }
}

// An index set before any list exists is dropped; assigning a list of three gives the defaults 0,
// 1 and 2.
TEST_F(CheckBoxTest, IndexesFollowTheImageList) {
    auto list = markerList(3);
    box_->setIndexChecked(0);
    EXPECT_EQ(box_->IndexChecked(), -1) << "no list";
    box_->setGlyphs(list.get());
    EXPECT_EQ(box_->IndexChecked(), 0);
    EXPECT_EQ(box_->IndexUnchecked(), 1);
    EXPECT_EQ(box_->IndexTranslate(), 2);

    struct Case {
        int value;
        int stored;
    };
    // Index 2 is inside the list and is kept. Index 3 is past its end and becomes -1. Index -5 is
    // stored as given.
    for (Case c : {Case{2, 2}, Case{3, -1}, Case{-5, -5}}) {
        box_->setIndexUnchecked(c.value);
        EXPECT_EQ(box_->IndexUnchecked(), c.stored) << c.value;
    }
    // While loading, the index is stored without the range check, so 7 survives in a list of
    // three.
    box_->setLoading(true);
    box_->setIndexTranslate(7);
    EXPECT_EQ(box_->IndexTranslate(), 7) << "stored unchecked while loading";
    box_->setLoading(false);

    // An index outside the list draws the built-in box for that state.
    box_->setChecked(false);
    // As with 3 above, this index is stored as -1, so no picture is chosen and GetGlyphIndex
    // reports -1.
    box_->setIndexUnchecked(3);
    box_->resize(120, 19);
    EXPECT_EQ(box_->GetGlyphIndex(), -1);
    // Box area 9 wide: the 13-pixel box starts at round(-2 + 0.5) = -2.
    EXPECT_EQ(render().pixelColor(0, 3), kFace);

    // Assigning a list again, even the same one, restores the default indexes. Clearing the list
    // sets all three back to -1.
    box_->setGlyphs(list.get());
    EXPECT_EQ(box_->IndexUnchecked(), 1) << "a new assignment resets the indexes";
    box_->setGlyphs(nullptr);
    EXPECT_EQ(box_->IndexChecked(), -1);
    EXPECT_EQ(box_->IndexUnchecked(), -1);
    EXPECT_EQ(box_->IndexTranslate(), -1);
}

// Destroying the list while the box still uses it clears the box's pointer. The box then draws its
// built-in frame, shadow-coloured at (0, 2) as in the 17-row case.
TEST_F(CheckBoxTest, ListDestroyedFirstGivesTheBuiltInBox) {
    auto list = markerList(3);
    box_->setGlyphs(list.get());
    list.reset();
    EXPECT_EQ(box_->Glyphs(), nullptr);
    EXPECT_EQ(box_->GetGlyphIndex(), -1);
    box_->resize(120, 17);
    EXPECT_EQ(render().pixelColor(0, 2), kShadow);
}

// A 40-pixel font makes the box at least as tall as the font. A later 8-pixel font leaves that
// height alone. A list of 30-row pictures raises a default box from 17 to 30 rows.
TEST_F(CheckBoxTest, HeightGrowsWithTheFontOrPicturesAndNeverShrinks) {
    box_->resize(120, 17);
    QFont big = box_->font();
    big.setPixelSize(40);
    box_->setFont(big);
    const int grown = box_->height();
    EXPECT_GE(grown, QFontMetrics(big).height());
    QFont small = big;
    small.setPixelSize(8);
    box_->setFont(small);
    EXPECT_EQ(box_->height(), grown);

    TEvCheckBox plain;
    ImageList tall(23, 30);
    plain.setGlyphs(&tall);
    EXPECT_EQ(plain.height(), 30);
}

// The caption width leaves out the ampersand's advance because the ampersand is not drawn; h is
// the caption's single-line height.
TEST_F(CheckBoxTest, FocusRectangleFramesTheCaption) {
    box_->resize(120, 17);
    const QFontMetrics fm(box_->font());
    const int h = fm.size(Qt::TextSingleLine, box_->text()).height();
    const int w = fm.horizontalAdvance(box_->text()) - fm.horizontalAdvance(QStringLiteral("&"));
    // Caption area from x = 16; the frame 2 pixels left of it and 1 above.
    const QPoint topLeft(16 - 2, (17 - h) / 2 - 1);
    const QPoint topRight(16 + w + 1, topLeft.y());
    EXPECT_EQ(render().pixelColor(topLeft), kWindow) << "no focus, no frame";

    showActive();
    box_->setFocus();
    // Showing the window lets the layout change the box's size, so it is set back to 120 x 17 to
    // keep the computed frame corners valid.
    box_->resize(120, 17);
    ASSERT_TRUE(box_->hasFocus());
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(topLeft), kText);
    // The frame alternates pen and background pixels, and it stops one pixel past the caption's
    // right end.
    EXPECT_EQ(image.pixelColor(topLeft + QPoint(1, 0)), kWindow) << "dotted";
    EXPECT_EQ(image.pixelColor(topLeft.x(), topLeft.y() + 2), kText);
    EXPECT_EQ(image.pixelColor(topRight.x() + 1, topRight.y()), kWindow) << "ends at the text";
}

TEST_F(CheckBoxTest, DisabledCaptionIsEmbossed) {
    box_->resize(120, 17);
    // Collects every colour right of x = 16, the caption area, as a set of RGB values.
    auto captionColours = [this] {
        const QImage image = render();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 16; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        return colours;
    };
    const auto enabled = captionColours();
    EXPECT_TRUE(enabled.contains(kText.rgb()));
    EXPECT_FALSE(enabled.contains(kGrayText.rgb()));

    // Disabled, the caption uses the palette's disabled text colour plus a copy in the light
    // colour, and plain kText no longer appears.
    box_->setEnabled(false);
    const auto disabled = captionColours();
    EXPECT_FALSE(disabled.contains(kText.rgb()));
    EXPECT_TRUE(disabled.contains(kGrayText.rgb()));
    EXPECT_TRUE(disabled.contains(kLight.rgb())) << "the highlight copy below and right";
}

// Every press is at (5, 5), inside the box. Only the release point differs: inside, below the
// control, or at a negative x to its left.
TEST_F(CheckBoxTest, MouseClicksOnlyWhenReleasedInside) {
    showActive();
    struct Case {
        const char* name;
        QPoint release;
        bool toggles;
    };
    const Case cases[] = {{"inside", QPoint(5, 5), true},
                          {"outside", QPoint(5, 500), false},
                          {"left of it", QPoint(-3, 5), false}};
    for (const Case& c : cases) {
        const bool before = box_->isChecked();
        const int clicksBefore = clicks();
        QTest::mousePress(box_, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(box_->GetState(), 3) << c.name << ": pressed look while held";
        EXPECT_TRUE(box_->hasFocus()) << c.name;
        QTest::mouseRelease(box_, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(box_->isChecked(), c.toggles ? !before : before) << c.name;
        EXPECT_EQ(clicks() - clicksBefore, c.toggles ? 1 : 0) << c.name;
        EXPECT_NE(box_->GetState(), 3) << c.name;
    }
    // With the pressed look off, the state while held stays 1 or 2 to match the checked flag
    // instead of 3.
    box_->setShowTranslate(false);
    QTest::mousePress(box_, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(box_->GetState(), box_->isChecked() ? 1 : 2);
    QTest::mouseRelease(box_, Qt::LeftButton, {}, QPoint(5, 5));
}

// Space shows the pressed look (state 3) on key press and clicks only on release, which checks the
// box and gives state 1.
TEST_F(CheckBoxTest, SpaceBarPressesAndClicksOnRelease) {
    showActive();
    box_->setFocus();
    QTest::keyPress(box_, Qt::Key_Space);
    EXPECT_EQ(box_->GetState(), 3);
    EXPECT_EQ(clicks(), 0);
    QTest::keyRelease(box_, Qt::Key_Space);
    EXPECT_TRUE(box_->isChecked());
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(box_->GetState(), 1);

    // Every key stays with the control.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape), int(Qt::Key_A)}) {
        // The event is marked ignored before sending, so isAccepted() is true only if the control
        // accepted it; Return, Escape and A are all kept, and none of them clicks.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        press.ignore();
        QCoreApplication::sendEvent(box_, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
    }
    EXPECT_EQ(clicks(), 1);
}

// Alt+O comes from the caption's ampersand. While the control is disabled the same keys neither
// toggle it nor emit clicked.
TEST_F(CheckBoxTest, AcceleratorClicksOnlyWhenEnabled) {
    showActive();
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(box_->isChecked());
    EXPECT_EQ(clicks(), 1);

    box_->setEnabled(false);
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(box_->isChecked());
    EXPECT_EQ(clicks(), 1);
}

// Changing the checked flag from code changes the fill at (10, 12) between green and face colour,
// and emits no clicked signal.
TEST_F(CheckBoxTest, CheckedByCodeRepaintsWithoutAClick) {
    box_->resize(120, 17);
    box_->setChecked(true);
    EXPECT_EQ(render().pixelColor(10, 12), kGreen);
    box_->setChecked(false);
    EXPECT_EQ(render().pixelColor(10, 12), kFace);
    EXPECT_EQ(clicks(), 0);
}

} // namespace
} // namespace vordex::controls
