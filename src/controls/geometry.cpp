/*
 * Pixel geometry for the glyph check box and the balloon hint: half-even rounding that centres the
 * 13-pixel box, Bresenham rasterising of line-to chains that builds the check mark, and placement
 * of the balloon above or below its hint point with a matching tail triangle. Each function
 * depends only on its arguments.
 */
#include "controls/geometry.h"

#include <cmath>
#include <cstdlib>

namespace vordex::controls {

int roundHalfEven(double value) {
    const double below = std::floor(value);
    const double rest = value - below;
    if (rest < 0.5)
        return static_cast<int>(below);
    if (rest > 0.5)
        return static_cast<int>(below) + 1;
    const int b = static_cast<int>(below);
    // Exactly halfway, the even neighbour wins: for -1.5 the floor is -2 and the rest is 0.5, and
    // -2 is even, so the result is -2.
    return b % 2 == 0 ? b : b + 1;
}

Rect builtInBox(const Rect& area) {
    // The added 0.5 settles odd leftovers. Height 20 gives 3.5 + 0.5 = 4. Height 19 gives 3 + 0.5
    // = 3.5, which rounds to the even 4. Height 21 gives 4 + 0.5 = 4.5, which rounds to 4.
    const int dy = roundHalfEven((area.height() - kBoxSize) / 2.0 + 0.5);
    const int dx = roundHalfEven((area.width() - kBoxSize) / 2.0 + 0.5);
    const int left = area.left + dx;
    const int top = area.top + dy;
    return {left, top, left + kBoxSize, top + kBoxSize};
}

std::vector<Point> polylinePixels(const std::vector<Point>& points) {
    std::vector<Point> pixels;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Bresenham from the segment's start up to, not including, its end.
        int x = points[i - 1].x;
        int y = points[i - 1].y;
        const int x1 = points[i].x;
        const int y1 = points[i].y;
        const int dx = std::abs(x1 - x);
        // dy is kept negative so that one error term tracks both axes: e2 >= dy steps x, e2 <= dx
        // steps y, and both together step diagonally.
        const int dy = -std::abs(y1 - y);
        const int sx = x < x1 ? 1 : -1;
        const int sy = y < y1 ? 1 : -1;
        int err = dx + dy;
        // The test comes before the push, so the end point is never added, a zero-length segment
        // adds nothing, and each joint of a chain is drawn once.
        while (x != x1 || y != y1) {
            pixels.push_back({x, y});
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    return pixels;
}

std::vector<Point> checkMarkPixels(int left, int top) {
    std::vector<Point> pixels;
    for (int i = 1; i <= 3; ++i) {
        auto line =
            polylinePixels({{left + 2, top + 3 + i}, {left + 4, top + 5 + i}, {left + 9, top + i}});
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    return pixels;
}

BalloonPlacement calcBalloonRect(const Rect& hint, int lines, int lineHeight, int textWidth,
                                 int desktopWidth) {
    BalloonPlacement p;
    Rect& r = p.rect;
    r.left = hint.left;
    r.bottom = hint.top - 18;
    r.top = r.bottom - (lines * lineHeight + 42);
    r.right = hint.left + textWidth + 22;
    // Past the desktop's right edge the balloon moves left by its own width and opens the other
    // way.
    if (desktopWidth < r.right) {
        const int w = r.width();
        r.left -= w;
        r.right -= w;
        p.dh = -1;
    }
    // A top above the screen moves the balloon below the hint by its height. For example, with 2
    // lines of 13 and a hint top of 50, the top is -36 and the height 68, giving top 32 and bottom
    // 100. When the tail is still on the left, the balloon also shifts 5 pixels right.
    if (r.top < 0) {
        const int h = r.height();
        r.top += h;
        r.bottom += h;
        p.dv = -1;
        if (p.dh == 1) {
            r.left += 5;
            r.right += 5;
        }
    }
    return p;
}

Tail balloonTail(int width, int height, int dh, int dv) {
    Tail t;
    // The tip is the corner on the tail's side; the other two points lie 25 pixels inward
    // vertically, at 13 and 25 pixels across. For example, dh=1, dv=1 and height 80 give (0,80),
    // (13,55) and (25,55).
    t.p1 = {dh == 1 ? 0 : width, dv == 1 ? height : 0};
    t.p2 = {t.p1.x + 13 * dh, t.p1.y - 25 * dv};
    t.p3 = {t.p1.x + 25 * dh, t.p2.y};
    return t;
}

} // namespace vordex::controls
