/*
 * Paints a check box entirely by hand: each paint fills the background, then draws either the
 * image list's picture for the current state or a built-in framed box, then the caption and, when
 * focused, a dotted frame. Mouse and space-bar handlers set FTranslating while pressed, so
 * GetState reports the pressed look. On release they call Click, which toggles through
 * QAbstractButton::click, takes the focus and repaints. Assigning a list, a change to the list or
 * a font change runs AdjustHeight, whose largest height so far (heightFloor_) is what sizeHint
 * reports.
 */
#include "controls/evcheckbox.h"

#include "controls/geometry.h"
#include "controls/imagelist.h"
#include "errors/ui/apphandler.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>

namespace vordex::controls {

namespace {

// Colours of the built-in box: a green fill with a white mark when checked, and a grey mark on the
// face colour in the pressed look.
const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);
const QColor kGray(128, 128, 128);
// A new option's size before any form places it.
constexpr QSize kNewSize(120, 17);

// Right and bottom become left + width and top + height, one past the last pixel: QRect(0, 0, 16,
// 17) gives right 16 and bottom 17, where QRect::right() would give 15.
Rect toRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

// StrongFocus lets both Tab and a click give the focus; the starting size holds until a form
// places the control.
TEvCheckBox::TEvCheckBox(QWidget* parent) : QCheckBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    resize(kNewSize);
}

// Both links are cut at the start of destruction, so neither lambda can run while the rest of the
// control is torn down.
TEvCheckBox::~TEvCheckBox() {
    disconnect(FGlyphsChangeLink);
    disconnect(glyphsDestroyedLink_);
}

// An unchanged value is neither stored nor repainted.
void TEvCheckBox::setAlignment(TAlignment alignment) {
    if (FAlignment == alignment)
        return;
    FAlignment = alignment;
    update();
}

void TEvCheckBox::setGlyphs(ImageList* glyphs) {
    // The old links are cut first, so a previous list's change or destruction no longer reaches
    // this control.
    disconnect(FGlyphsChangeLink);
    disconnect(glyphsDestroyedLink_);
    FGlyphs = glyphs;
    if (glyphs) {
        FGlyphsChangeLink = connect(glyphs, &ImageList::changed, this, [this] { GlyphsChanged(); });
        // A list destroyed first is forgotten: the built-in box takes over.
        glyphsDestroyedLink_ =
            connect(glyphs, &QObject::destroyed, this, [this] { setGlyphs(nullptr); });
        FIndexChecked = 0;
        FIndexUnchecked = 1;
        FIndexTranslate = 2;
    } else {
        FIndexChecked = -1;
        FIndexUnchecked = -1;
        FIndexTranslate = -1;
    }
    // AdjustHeight only grows the control, so removing a list or switching to smaller pictures
    // leaves the height as it was.
    AdjustHeight();
    update();
}

// Negative values pass through unchanged; with a list of 3 pictures, 3 becomes -1 and 2 is kept.
// While loading_ any value is kept, and GetGlyphIndex still rejects one that is not below the
// count at paint time.
int TEvCheckBox::checkedIndex(int index) const {
    if (loading_)
        return index;
    if (!FGlyphs || index >= FGlyphs->count())
        return -1;
    return index;
}

void TEvCheckBox::setIndexChecked(int index) {
    FIndexChecked = checkedIndex(index);
    update();
}
void TEvCheckBox::setIndexUnchecked(int index) {
    FIndexUnchecked = checkedIndex(index);
    update();
}
void TEvCheckBox::setIndexTranslate(int index) {
    FIndexTranslate = checkedIndex(index);
    update();
}

// Runs on the list's changed signal, because the pictures' height may now differ.
void TEvCheckBox::GlyphsChanged() {
    AdjustHeight();
    update();
}

// Takes the largest of the text height, the pictures' height and the current height: at height 17,
// with text 14 high and pictures 20 high, the control becomes 20 high and heightFloor_ becomes 20.
// updateGeometry makes layouts read the new sizeHint.
void TEvCheckBox::AdjustHeight() {
    int h = fontMetrics().size(Qt::TextSingleLine, QStringLiteral("H")).height();
    if (FGlyphs)
        h = std::max(h, FGlyphs->height());
    h = std::max(height(), h);
    heightFloor_ = std::max(heightFloor_, h);
    if (h != height())
        resize(width(), h);
    updateGeometry();
}

int TEvCheckBox::GetState() const {
    // When the control is pressed but ShowTranslate is off, the state stays 1 or 2, so the pressed
    // look is never drawn.
    if (FTranslating && FShowTranslate)
        return 3;
    return isChecked() ? 1 : 2;
}

int TEvCheckBox::GetGlyphIndex() const {
    if (!FGlyphs)
        return -1;
    int index = -1;
    switch (GetState()) {
    case 1:
        index = FIndexChecked;
        break;
    case 2:
        index = FIndexUnchecked;
        break;
    default:
        index = FIndexTranslate;
        break;
    }
    // The index is checked again here because the list may have lost pictures since it was set.
    return index < FGlyphs->count() ? index : -1;
}

int TEvCheckBox::boxWidth() const {
    // Without a list, kBoxSize is the width of the built-in box.
    return FGlyphs ? FGlyphs->width() : kBoxSize;
}

// With a 16-pixel picture and a caption 60 pixels wide once '&' is removed, the width is 16 + 3 +
// 60 + 3 = 82.
QSize TEvCheckBox::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    QString caption = text();
    caption.remove(QLatin1Char('&'));
    // Box, gap, caption and room for the focus rectangle.
    const int w = boxWidth() + 3 + fm.horizontalAdvance(caption) + 3;
    return {w, heightFloor_};
}

QSize TEvCheckBox::minimumSizeHint() const {
    // Layouts never squeeze the control below its full box-and-caption width.
    return sizeHint();
}

bool TEvCheckBox::hitButton(const QPoint& pos) const {
    // The whole client area, caption included, counts as the button.
    return rect().contains(pos);
}

void TEvCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect client = rect();
    const int w = boxWidth();
    QRect captionArea = client;
    QRect boxArea = client;
    // With width 120 and a 16-pixel box, taRightJustify puts the box in columns 0 to 15 and the
    // caption in 19 to 119; otherwise the caption takes 3 to 100 and the box 104 to 119.
    if (FAlignment == TAlignment::taRightJustify) {
        boxArea.setRight(client.left() + w - 1);
        captionArea.setLeft(client.left() + w + 3);
    } else {
        captionArea.setLeft(client.left() + 3);
        captionArea.setRight(client.right() - (w + 3));
        boxArea.setLeft(client.right() - w + 1);
    }
    // The background is filled first, so the gaps around box and caption show this colour.
    painter.fillRect(client, palette().color(QPalette::Window));
    const int index = GetGlyphIndex();
    if (index >= 0)
        DrawGlyph(painter, boxArea, index);
    else
        DrawCheckBox(painter, boxArea);
    DrawCaption(painter, captionArea);
}

void TEvCheckBox::DrawGlyph(QPainter& painter, const QRect& area, int index) {
    // Transparent pixels of the picture show the control's colour, already
    // filled in.
    const QImage& picture = FGlyphs->image(index);
    const Rect a = toRect(area);
    // Centred with exclusive edges: a 16-pixel picture in an area with left 0 and right 17 gets x
    // = (0 + 17 - 16) / 2 = 0.
    const int x = (a.left + a.right - picture.width()) / 2;
    const int y = (a.top + a.bottom - picture.height()) / 2;
    painter.drawImage(x, y, picture);
}

void TEvCheckBox::DrawCheckBox(QPainter& painter, const QRect& area) {
    const Rect box = builtInBox(toRect(area));
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const QColor face = palette().color(QPalette::Button);

    // One-pixel 3-D frame: shadow at the top and left, highlight at the
    // bottom and right.
    const int r = box.right - 1;
    // Like r, b is the last row, because box.bottom is one past it.
    const int b = box.bottom - 1;
    painter.fillRect(QRect(box.left, box.top, kBoxSize - 1, 1), shadow);
    painter.fillRect(QRect(box.left, box.top, 1, kBoxSize - 1), shadow);
    painter.fillRect(QRect(box.left, b, kBoxSize, 1), highlight);
    painter.fillRect(QRect(r, box.top, 1, kBoxSize), highlight);

    // When unchecked, the mark is drawn in the face colour and stays invisible; the pressed look
    // keeps the face fill with a grey mark.
    QColor fill = face;
    QColor mark = face;
    switch (GetState()) {
    case 1:
        fill = kGreen;
        mark = kWhite;
        break;
    case 3:
        mark = kGray;
        break;
    default:
        break;
    }
    const int left = box.left + 1;
    const int top = box.top + 1;
    // The fill sits inside the one-pixel frame as a square kBoxSize - 2 wide.
    painter.fillRect(QRect(left, top, kBoxSize - 2, kBoxSize - 2), fill);
    painter.setPen(mark);
    for (const Point& p : checkMarkPixels(left, top))
        painter.drawPoint(p.x, p.y);
}

void TEvCheckBox::DrawCaption(QPainter& painter, const QRect& area) {
    painter.setFont(font());
    const QString caption = text();
    // TextShowMnemonic hides the '&' and underlines the accelerator letter.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(area, flags, caption);
    } else {
        // Embossed: a highlight copy one pixel right and down, then grey text.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(area.translated(1, 1), flags, caption);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(area, flags, caption);
    }

    if (hasFocus()) {
        const QFontMetrics fm = fontMetrics();
        int w = fm.horizontalAdvance(caption);
        // The measured width counts the '&' that is drawn hidden, so one '&' advance is taken off.
        if (caption.contains(QLatin1Char('&')))
            w -= fm.horizontalAdvance(QStringLiteral("&"));
        const int h = fm.size(Qt::TextSingleLine, caption).height();
        // The frame is centred on the control's height: with height 17 and text 14 high, top is
        // area.top() + 1 and the frame spans 17 rows starting at area.top().
        const int top = area.top() + (height() - h) / 2;
        // Dotted frame two pixels beside the text and one above and below.
        const QRect focus(area.left() - 2, top - 1, w + 4, h + 3);
        painter.setPen(palette().color(QPalette::WindowText));
        // Drawing every second pixel makes the line dotted.
        for (int x = focus.left(); x <= focus.right(); x += 2) {
            painter.drawPoint(x, focus.top());
            painter.drawPoint(x, focus.bottom());
        }
        for (int y = focus.top(); y <= focus.bottom(); y += 2) {
            painter.drawPoint(focus.left(), y);
            painter.drawPoint(focus.right(), y);
        }
    }
}

void TEvCheckBox::takeFocus() {
    // Only a control that could take the focus asks for it.
    if (isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::OtherFocusReason);
}

void TEvCheckBox::Click() {
    QAbstractButton::click(); // toggles, then fires the click handler
    takeFocus();
    update();
}

bool TEvCheckBox::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut) {
        auto* se = static_cast<QShortcutEvent*>(e);
        // An ambiguous accelerator is left to QCheckBox; when the shortcut is handled here,
        // returning true keeps the base class from handling it too.
        if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus && !se->isAmbiguous()) {
            ui::guarded([this] { Click(); });
            return true;
        }
    }
    return QCheckBox::event(e);
}

void TEvCheckBox::changeEvent(QEvent* e) {
    QCheckBox::changeEvent(e);
    switch (e->type()) {
    // A new font changes the text height, so the height is checked again.
    case QEvent::FontChange:
        AdjustHeight();
        update();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        update();
        break;
    default:
        break;
    }
}

void TEvCheckBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    // QAbstractButton's own press handling is bypassed; mousePressed_ and FTranslating stand in
    // for its down state.
    e->accept();
    mousePressed_ = true;
    takeFocus();
    FTranslating = true;
    update();
}

void TEvCheckBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    e->accept();
    // A click is a press and a release inside the control.
    const bool click = mousePressed_ && rect().contains(e->position().toPoint());
    mousePressed_ = false;
    if (click)
        ui::guarded([this] { Click(); });
    // The pressed look is cleared only after Click returns, so the click handler still sees state
    // 3 when ShowTranslate is on.
    FTranslating = false;
    update();
}

void TEvCheckBox::mouseMoveEvent(QMouseEvent* e) {
    // The pressed look stays while the button is held, wherever the mouse is.
    QWidget::mouseMoveEvent(e);
}

void TEvCheckBox::keyPressEvent(QKeyEvent* e) {
    // Every key ends here; none goes on to the parent.
    e->accept();
    // Auto-repeated presses find FTranslating already set and do nothing more.
    if (e->key() == Qt::Key_Space && !FTranslating) {
        FTranslating = true;
        update();
    }
}

void TEvCheckBox::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    // Auto-repeat releases are ignored, so holding the space bar clicks once, on the real release.
    if (e->key() != Qt::Key_Space || e->isAutoRepeat())
        return;
    FTranslating = false;
    ui::guarded([this] { Click(); });
}

// Both focus handlers repaint, so the dotted focus frame appears or disappears.
void TEvCheckBox::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void TEvCheckBox::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

} // namespace vordex::controls
