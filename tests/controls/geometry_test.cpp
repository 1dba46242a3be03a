// Plain geometry of the glyph check box and the balloon.
#include "controls/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vordex::controls {
namespace {

TEST(Geometry, RoundsHalvesToTheEvenNeighbour) {
    // Halves go to the even neighbour in both signs: -0.5 gives 0 and -1.5 gives -2; other
    // fractions round to the nearest.
    const std::pair<double, int> cases[] = {{2.5, 2},   {3.5, 4}, {0.5, 0}, {-0.5, 0},
                                            {-1.5, -2}, {1.2, 1}, {1.7, 2}, {4.0, 4}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(roundHalfEven(value), expected) << value;
}

TEST(Geometry, BuiltInBoxIsCentredWithHalfEvenOffsets) {
    struct Case {
        Rect area;
        Point topLeft;
    };
    const Case cases[] = {
        {{0, 0, 13, 17}, {0, 2}},   // 2.5 -> 2
        {{0, 0, 13, 18}, {0, 3}},   // 3.0
        {{0, 0, 13, 19}, {0, 4}},   // 3.5 -> 4
        {{10, 5, 33, 24}, {16, 9}}, // 23 x 19: 5.5 -> 6, 3.5 -> 4
    };
    for (const Case& c : cases) {
        const Rect box = builtInBox(c.area);
        EXPECT_EQ((Point{box.left, box.top}), c.topLeft) << c.area.height();
        // The box stays 13 by 13 whatever the area's size; only its offset changes.
        EXPECT_EQ(box.width(), 13);
        EXPECT_EQ(box.height(), 13);
    }
}

TEST(Geometry, PolylineLeavesOutItsLastPoint) {
    // Each segment is drawn without its end point, so the shared point (2, 2) appears once and the
    // final point (4, 0) never does.
    const auto pixels = polylinePixels({{0, 0}, {2, 2}, {4, 0}});
    const std::vector<Point> expected{{0, 0}, {1, 1}, {2, 2}, {3, 1}};
    EXPECT_EQ(pixels, expected);
}

TEST(Geometry, CheckMarkHasThreeStrokesInsideTheBox) {
    const auto pixels = checkMarkPixels(10, 20);
    for (int i = 1; i <= 3; ++i) {
        // All three strokes pass through column L + 4, one pixel each on rows T + 6 to T + 8.
        const Point corner{14, 25 + i};
        EXPECT_NE(std::find(pixels.begin(), pixels.end(), corner), pixels.end()) << i;
    }
    EXPECT_EQ(std::find(pixels.begin(), pixels.end(), Point{19, 21}), pixels.end())
        << "the end point (L + 9, T + 1) is not drawn";
    // Every pixel stays inside the 11 by 11 square starting at (L, T).
    for (const Point& p : pixels) {
        EXPECT_GE(p.x, 10);
        EXPECT_LT(p.x, 21);
        EXPECT_GE(p.y, 20);
        EXPECT_LT(p.y, 31);
    }
}

// The size is 60 + 22 by 2 * 13 + 42. With room, the bottom is 18 above the hint top (200 - 18 =
// 182) and the top is 182 - 68 = 114. At x 750, 750 + 82 passes 800, so the balloon ends at the
// hint x; at 718 it ends exactly at 800 and still fits. Near the top, 50 - 18 - 68 is negative, so
// it hangs from 32 down and moves 5 pixels right.
TEST(Geometry, BalloonOpensAwayFromTheRightAndTopEdges) {
    // 2 lines of 13 pixels, 60 pixels of text: 82 x 68.
    struct Case {
        const char* name;
        Rect hint;
        Rect expected;
        int dh;
        int dv;
    };
    const Case cases[] = {
        {"room everywhere", {100, 200, 150, 215}, {100, 114, 182, 182}, 1, 1},
        {"right edge", {750, 200, 800, 215}, {668, 114, 750, 182}, -1, 1},
        {"top edge", {100, 50, 150, 65}, {105, 32, 187, 100}, 1, -1},
        {"top right corner", {750, 50, 800, 65}, {668, 32, 750, 100}, -1, -1},
        {"exactly at the right edge", {718, 200, 768, 215}, {718, 114, 800, 182}, 1, 1},
    };
    for (const Case& c : cases) {
        const BalloonPlacement p = calcBalloonRect(c.hint, 2, 13, 60, 800);
        EXPECT_EQ(p.rect, c.expected) << c.name;
        EXPECT_EQ(p.dh, c.dh) << c.name;
        EXPECT_EQ(p.dv, c.dv) << c.name;
    }
}

TEST(Geometry, TailTipIsTheCornerOnTheHintSide) {
    struct Case {
        int dh, dv;
        Point p1, p2, p3;
    };
    const Case cases[] = {
        {1, 1, {0, 60}, {13, 35}, {25, 35}},
        {1, -1, {0, 0}, {13, 25}, {25, 25}},
        {-1, 1, {80, 60}, {67, 35}, {55, 35}},
        {-1, -1, {80, 0}, {67, 25}, {55, 25}},
    };
    for (const Case& c : cases) {
        // For an 80 by 60 balloon, the tip is the corner on the hint side. The base lies on row 35
        // (60 - 25) when the tail is below the body, or on row 25 when it is above, between x 13
        // and 25 from the tip's side, mirrored to 67 and 55 on the right.
        const Tail t = balloonTail(80, 60, c.dh, c.dv);
        EXPECT_EQ(t.p1, c.p1) << c.dh << "," << c.dv;
        EXPECT_EQ(t.p2, c.p2) << c.dh << "," << c.dv;
        EXPECT_EQ(t.p3, c.p3) << c.dh << "," << c.dv;
    }
}

} // namespace
} // namespace vordex::controls
