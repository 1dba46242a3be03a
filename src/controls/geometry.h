// Plain geometry of the glyph check box and the balloon hint: rectangles with
// exclusive right and bottom edges, as the drawing code uses them.
#pragma once

#include <vector>

namespace vordex::controls {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0; // exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// Nearest integer, halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
int roundHalfEven(double value);

// Size of the built-in box, frame included.
inline constexpr int kBoxSize = 13;

// The built-in 13 x 13 box centred in the box area.
Rect builtInBox(const Rect& area);

// Pixels of the check mark inside the box's 11 x 11 inside whose top-left
// corner is (left, top): three polylines, each without its last point.
std::vector<Point> checkMarkPixels(int left, int top);

// Pixels of a polyline drawn as a line-to chain: every segment without its end
// point, so the last point of the chain is not drawn.
std::vector<Point> polylinePixels(const std::vector<Point>& points);

// Where the balloon goes for the hint rectangle `hint`, and which way it opens.
struct BalloonPlacement {
    Rect rect;
    int dh = 1; // 1: extends to the right, tail at the left; -1: the other way
    int dv = 1; // 1: above the hint point, tail at the bottom; -1: below it
};

// `lines` lines of `lineHeight` pixels, the widest `textWidth` pixels (never
// less than the width of "HHH"), on a desktop `desktopWidth` pixels wide.
BalloonPlacement calcBalloonRect(const Rect& hint, int lines, int lineHeight, int textWidth,
                                 int desktopWidth);

// The tail triangle of a balloon image `width` x `height` pixels.
struct Tail {
    Point p1; // tip
    Point p2;
    Point p3;
};
Tail balloonTail(int width, int height, int dh, int dv);

} // namespace vordex::controls
