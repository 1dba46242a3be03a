// TEvCheckBox: a check box whose box is a picture of an image list, one per
// visual state (checked, unchecked, and "translate", the pressed look while
// the mouse button or the space bar is held on it), or without a list a small
// box drawn by the control itself. The caption is drawn in one line beside it.
//
// `checked` (QAbstractButton) is the state; setting it by code only repaints.
// The click handler is the `clicked` signal: it fires only for a click by the
// mouse, the space bar or the caption's accelerator, after the toggle.
#pragma once

#include "controls/imagelist.h"

#include <QCheckBox>
#include <QPointer>

namespace vordex::controls {

enum class TAlignment {
    taLeftJustify,  // caption at the left, box at the right edge
    taRightJustify, // box at the left, caption to its right
};

class TEvCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TEvCheckBox(QWidget* parent = nullptr);
    ~TEvCheckBox() override;

    TAlignment Alignment() const { return FAlignment; }
    void setAlignment(TAlignment alignment);

    // The list is not owned. Assigning one sets the three indexes to 0, 1 and
    // 2; removing it (or its destruction) sets them to -1.
    ImageList* Glyphs() const { return FGlyphs; }
    void setGlyphs(ImageList* glyphs);

    // Outside loading an index without a list, or not below the list's
    // picture count, becomes -1.
    int IndexChecked() const { return FIndexChecked; }
    int IndexUnchecked() const { return FIndexUnchecked; }
    int IndexTranslate() const { return FIndexTranslate; }
    void setIndexChecked(int index);
    void setIndexUnchecked(int index);
    void setIndexTranslate(int index);

    bool ShowTranslate() const { return FShowTranslate; }
    void setShowTranslate(bool show) { FShowTranslate = show; }

    // While loading, index writers store their values unchecked.
    void setLoading(bool loading) { loading_ = loading; }

    // 3 translate (pressed look shown), 1 checked, 2 unchecked.
    int GetState() const;
    // Picture of the current state, or -1 (the built-in box is drawn).
    int GetGlyphIndex() const;
    // Grows the control to the text height of "H", or the pictures' height
    // when taller; never shrinks it.
    void AdjustHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Toggles, fires the click handler, takes the focus and repaints.
    virtual void Click();

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void GlyphsChanged();
    int checkedIndex(int index) const;
    int boxWidth() const;
    void DrawGlyph(QPainter& painter, const QRect& area, int index);
    void DrawCheckBox(QPainter& painter, const QRect& area);
    void DrawCaption(QPainter& painter, const QRect& area);
    void takeFocus();

    TAlignment FAlignment = TAlignment::taRightJustify;
    QPointer<ImageList> FGlyphs;
    QMetaObject::Connection FGlyphsChangeLink;
    QMetaObject::Connection glyphsDestroyedLink_;
    int FIndexChecked = -1;
    int FIndexUnchecked = -1;
    int FIndexTranslate = -1;
    bool FShowTranslate = true;
    bool FTranslating = false;
    bool mousePressed_ = false;
    bool loading_ = false;
    int heightFloor_ = 17;
};

} // namespace vordex::controls
