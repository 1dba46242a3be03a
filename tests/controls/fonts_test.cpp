// The window font, its bold, and the start-up warm-up of the font configuration.
#include "controls/fonts.h"
#include "support/boldink.h"
#include "support/qtapp.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vordex::controls {
namespace {

TEST(FontWarmUp, TheFirstQueryFindsTahomaAfterIt) {
    startFontWarmUp();
    startFontWarmUp(); // a second call starts nothing more
    test::application();
    const QFont font = tahomaFont(11);
    EXPECT_EQ(font.pixelSize(), 11);
    // Wine's Tahoma (installed with the project's packages) where the system has none.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
}

TEST(FontWarmUp, AProgramThatEndsBeforeAnyFontQueryEndsCleanly) {
    // The worker is waited for at exit, never left running. The child starts
    // afresh, whatever this process has started before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startFontWarmUp();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(BoldFont, TahomaDrawnBoldAtEverySize) {
    // Here Tahoma is Wine's regular (installed with the project's packages),
    // drawn bold by emboldening; its bold file draws regular-weight outlines.
    test::application();
    for (const int pixels : {kWindowFontPixels, 16, 24}) {
        const QFont bold = boldFont(pixels);
        EXPECT_EQ(QFontInfo(bold).pixelSize(), pixels);
        EXPECT_EQ(QFontInfo(bold).family().toStdString(), "Tahoma") << pixels;
        EXPECT_TRUE(test::drawsBold(bold)) << pixels;
    }
}

} // namespace
} // namespace vordex::controls
