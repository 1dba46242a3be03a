// An edit box with an input mask that is checked when the focus leaves it, as
// a masked edit does: an incomplete value that the user typed raises "Invalid
// input value.  Use escape key to abandon changes" and the focus goes back to
// the box; Escape restores the text the box had when it got the focus.
#pragma once

#include <QLineEdit>

namespace vordex::controls {

inline constexpr const char* kInvalidInputValue =
    "Invalid input value.  Use escape key to abandon changes";

class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskEdit(QWidget* parent = nullptr);

    // Throws vordex::Exception (kInvalidInputValue) when the mask is not filled.
    void validateEdit() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString textAtEntry_;
    bool returning_ = false;
};

} // namespace vordex::controls
