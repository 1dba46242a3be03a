/*
 * Replaces the application's tooltips with balloon windows. The TEvHintBalloon in effect is held
 * in gCurrent, with each earlier one chained through FOldHintWindow, and it filters every
 * application event. A button-less mouse move onto a different control with a tooltip cancels any
 * shown hint and starts wakeUp_; its timeout shows the hint through showHint, and hide_ later
 * cancels it. Presses, keys and the wheel cancel at once. TEvHintBalloonWindow sizes the balloon,
 * paints outline and tail on an image filled with the key colour, flood-fills the inside with the
 * balloon colour, draws the lines and masks the window to the non-key pixels.
 */
#include "controls/evhintballoon.h"

#include "errors/ui/apphandler.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace vordex::controls {

namespace {

// Process-wide timing in milliseconds, shared by every component; a component's constructor and
// setters overwrite it.
int gHintPause = 500;
int gHintHidePause = 2500;
// The component whose filter acts; each constructor puts itself here, and its destructor puts back
// the one before it.
QPointer<TEvHintBalloon> gCurrent;

// The hint rectangle starts below the mouse, past the arrow cursor.
constexpr int kCursorHeight = 20;

// Fills the 4-connected surface of `surface` pixels that holds `seed`.
void floodFill(QImage& image, QPoint seed, QRgb surface, QRgb fill) {
    // Returns at once for a seed outside the image or not of the surface colour, and when surface
    // equals fill, since filled pixels would never stop matching.
    if (!image.rect().contains(seed) || image.pixel(seed) != surface || surface == fill)
        return;
    // An explicit stack keeps large surfaces off the call stack.
    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // A pixel can be pushed several times; once filled it no longer matches and is skipped.
        if (!image.rect().contains(p) || image.pixel(p) != surface)
            continue;
        image.setPixel(p, fill);
        stack.push_back({p.x() + 1, p.y()});
        stack.push_back({p.x() - 1, p.y()});
        stack.push_back({p.x(), p.y() + 1});
        stack.push_back({p.x(), p.y() - 1});
    }
}

// The control whose hint applies at `widget`: itself or the nearest parent
// with a hint, within one window. Enabled or not: a disabled control shows
// its hint as an enabled one does (the mouse's moves over it pass through the
// application's event filter like any others; only its own handlers ignore
// them).
QWidget* hintControlAt(QWidget* widget) {
    // The walk stops after the window itself, so a hint is never taken from outside it.
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!w->toolTip().isEmpty())
            return w;
    }
    return nullptr;
}

} // namespace

int applicationHintPause() {
    return gHintPause;
}
void setApplicationHintPause(int ms) {
    gHintPause = ms;
}
int applicationHintHidePause() {
    return gHintHidePause;
}
void setApplicationHintHidePause(int ms) {
    gHintHidePause = ms;
}

QStringList hintLines(const QString& hint, QChar separator) {
    QString text = hint;
    // Separators become '\r' first, so a separator followed by a line break counts as one break:
    // with '&', "a&\nb" gives "a" and "b", "a&" gives only "a", and an empty hint gives no lines.
    text.replace(separator, QLatin1Char('\r'));
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(line);
            line.clear();
            // A '\r\n' pair counts as one break.
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// ---------------------------------------------------------------------------

TEvHintBalloon::TEvHintBalloon(QObject* owner)
    : QObject(owner), FColor(QGuiApplication::palette().color(QPalette::ToolTipBase)),
      FFont(QGuiApplication::font()) {
    // The timers are members and also children of the component; the destructor detaches them
    // before they are destroyed as members.
    wakeUp_.setObjectName(QStringLiteral("hintWakeUp"));
    wakeUp_.setSingleShot(true);
    hide_.setObjectName(QStringLiteral("hintHide"));
    hide_.setSingleShot(true);
    wakeUp_.setParent(this);
    hide_.setParent(this);
    // A timeout of wakeUp_ shows the pending hint; a timeout of hide_ takes it down.
    connect(&wakeUp_, &QTimer::timeout, this, [this] { ui::guarded([this] { wakeUp(); }); });
    connect(&hide_, &QTimer::timeout, this, [this] { cancelHint(); });

    // Puts this component on the chain, in effect from now on.
    FOldHintWindow = gCurrent;
    gCurrent = this;
    setApplicationHintPause(FHintTime);
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // Takes down any platform tooltip showing now, since the filter lets no new one through.
    QToolTip::hideText();
}

TEvHintBalloon::~TEvHintBalloon() {
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    wakeUp_.setParent(nullptr);
    hide_.setParent(nullptr);
    // The balloon window has no parent, so the component deletes it; window_ is null if no hint
    // was ever shown.
    delete window_;
    // Only the component in effect hands over to the one before it.
    if (gCurrent == this)
        gCurrent = FOldHintWindow;
}

TEvHintBalloon* TEvHintBalloon::current() {
    return gCurrent;
}

void TEvHintBalloon::setHintPause(quint16 ms) {
    if (ms == FHintPause)
        return;
    FHintPause = ms;
    setApplicationHintHidePause(ms);
}

void TEvHintBalloon::setHintTime(quint16 ms) {
    if (ms == FHintTime)
        return;
    FHintTime = ms;
    setApplicationHintPause(ms);
}

void TEvHintBalloon::showHint(const QPoint& globalPos, const QString& hint) {
    // The window is created on the first hint and reused afterwards.
    if (!window_)
        window_ = new TEvHintBalloonWindow;
    // A zero-size hint rectangle whose corner lies kCursorHeight pixels below the mouse.
    window_->ActivateHint(QRect(globalPos.x(), globalPos.y() + kCursorHeight, 0, 0), hint);
    // Each shown hint restarts the hide timer.
    hide_.start(applicationHintHidePause());
}

void TEvHintBalloon::cancelHint() {
    wakeUp_.stop();
    hide_.stop();
    if (window_)
        window_->hide();
    // Marks the current control done, so its hint does not show again until the mouse moves onto
    // another control.
    hintDone_ = true;
}

void TEvHintBalloon::mouseMovedOver(QWidget* widget, const QPoint& globalPos) {
    mousePos_ = globalPos;
    QWidget* control = hintControlAt(widget);
    // Moves within the same control neither restart the timer nor clear hintDone_, so the pause
    // counts from entering the control, while mousePos_ still follows the mouse.
    if (control == hintControl_)
        return;
    cancelHint();
    hintControl_ = control;
    hintDone_ = false;
    if (control)
        wakeUp_.start(applicationHintPause());
}

void TEvHintBalloon::wakeUp() {
    // Since the timer started, the control may have gone, been hidden or already been handled.
    if (!hintControl_ || hintDone_ || !hintControl_->isVisible())
        return;
    showHint(mousePos_, hintControl_->toolTip());
    hintDone_ = true;
}

bool TEvHintBalloon::eventFilter(QObject* watched, QEvent* event) {
    // Only the component in effect acts, so stacked components never show two balloons.
    if (gCurrent != this)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip:
        // The balloon takes the place of the platform's tooltip.
        return true;
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Moves with a button held are ignored.
        if (me->buttons() == Qt::NoButton && watched->isWidgetType())
            mouseMovedOver(static_cast<QWidget*>(watched), me->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        // hintControl_ stays set with hintDone_ true, so the same control shows no hint again
        // until the mouse leaves it or moves onto another control.
        if (hintControl_)
            cancelHint();
        break;
    case QEvent::Leave:
        // Only leaving the hint control itself clears it; leaving one of its children does not.
        if (watched == hintControl_) {
            cancelHint();
            hintControl_ = nullptr;
        }
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------

TEvHintBalloonWindow::TEvHintBalloonWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TEvHintBalloonWindow"));
    // The balloon never takes the focus; the opaque flag suits a paintEvent that covers every
    // pixel with the image.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TEvHintBalloonWindow::ActivateHint(const QRect& rect, const QString& hint) {
    FShowing = true;
    const TEvHintBalloon* balloon = TEvHintBalloon::current();
    // Font, colour and separator come from the component in effect, or from the application's
    // defaults when there is none.
    font_ = balloon ? balloon->Font() : QGuiApplication::font();
    color_ = balloon ? balloon->Color() : QGuiApplication::palette().color(QPalette::ToolTipBase);
    FLines = hintLines(hint, balloon ? balloon->LineSeparator() : QLatin1Char('&'));

    const Rect b = CalcBalloonRect(
        {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
    // The window is hidden while geometry, image and mask change, and shown again once the mask
    // has been built from the finished image.
    hide();
    setGeometry(b.left, b.top, b.width(), b.height());
    image_ = QImage(b.width(), b.height(), QImage::Format_RGB32);
    // Every pixel starts in the key colour; whatever drawing leaves in it is cut away by the mask.
    image_.fill(keyColor());
    DrawBalloon();
    CreateBalloonRegion();
    show();
}

Rect TEvHintBalloonWindow::CalcBalloonRect(const Rect& hint) {
    const QFontMetrics fm(font_);
    const int h = fm.size(Qt::TextSingleLine, QStringLiteral("H")).height();
    // The width is that of the widest line, but never less than that of "HHH".
    int w = fm.horizontalAdvance(QStringLiteral("HHH"));
    for (const QString& line : FLines)
        w = std::max(w, fm.horizontalAdvance(line));
    int desktopWidth = 0;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        desktopWidth = screen->virtualGeometry().right() + 1;
    const BalloonPlacement p =
        calcBalloonRect(hint, static_cast<int>(FLines.size()), h, w, desktopWidth);
    // The tail directions are kept for DrawBalloon and CreateBalloonRegion.
    FDH = p.dh;
    FDV = p.dv;
    return p.rect;
}

void TEvHintBalloonWindow::DrawBalloon() {
    const int W = image_.width();
    const int H = image_.height();
    const QColor key = keyColor();
    const Tail t = balloonTail(W, H, FDH, FDV);
    {
        QPainter p(&image_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::black);
        p.setBrush(key);
        const QPoint tail[] = {{t.p1.x, t.p1.y}, {t.p2.x, t.p2.y}, {t.p3.x, t.p3.y}};
        // The tail is drawn first with a key-colour brush, so its inside stays part of the surface
        // the flood fill later replaces.
        p.drawPolygon(tail, 3);
        // Body outline on the pixels 0..W-1 and its rows; corners 10 x 10.
        const QRectF body = FDV == 1 ? QRectF(0, 0, W - 1, H - 25) : QRectF(0, 25, W - 1, H - 26);
        p.drawRoundedRect(body, 5, 5);
    }
    // Open the outline between tail and body: the base of the tail, from P2
    // up to one pixel before P3.
    for (int x = t.p2.x; x != t.p3.x; x += FDH) {
        if (image_.rect().contains(x, t.p2.y))
            image_.setPixel(x, t.p2.y, key.rgb());
    }
    // Body and tail take the balloon colour; the outside stays the key colour.
    floodFill(image_, {t.p3.x - FDH, t.p3.y}, key.rgb(), color_.rgb());

    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(Qt::black);
    const QFontMetrics fm(font_);
    const int h = fm.size(Qt::TextSingleLine, QStringLiteral("H")).height();
    // The body lies at the top when FDV is 1 and starts at row 25 otherwise; the text follows it.
    const int start = FDV == 1 ? 0 : 25;
    for (int i = 0; i < FLines.size(); ++i)
        p.drawText(11, start + i * h + 9 + fm.ascent(), FLines.at(i));
}

void TEvHintBalloonWindow::CreateBalloonRegion() {
    const int W = image_.width();
    const int H = image_.height();
    const QRgb key = (FDH == 1 && FDV == -1) ? image_.pixel(W - 1, 0) : image_.pixel(0, 0);
    // The window keeps every pixel that is not the key colour.
    QVector<QRect> kept;
    // Each row is split into runs of non-key pixels, and each run becomes a one-row rectangle: a
    // row K K B B B K gives QRect(2, y, 3, 1).
    for (int y = 0; y < H; ++y) {
        int x = 0;
        while (x < W) {
            while (x < W && image_.pixel(x, y) == key)
                ++x;
            const int x1 = x;
            while (x < W && image_.pixel(x, y) != key)
                ++x;
            if (x > x1)
                kept.append(QRect(x1, y, x - x1, 1));
        }
    }
    QRegion shape;
    shape.setRects(kept.constData(), static_cast<int>(kept.size()));
    // The mask limits the window's visible and clickable area to the balloon.
    setMask(shape);
    update();
}

void TEvHintBalloonWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void TEvHintBalloonWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FShowing follows the window's real visibility; ActivateHint also sets it before its own hide
    // and show.
    FShowing = true;
}

void TEvHintBalloonWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FShowing = false;
}

} // namespace vordex::controls
