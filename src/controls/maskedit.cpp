#include "controls/maskedit.h"

#include "errors/exceptions.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace vordex::controls {

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskEdit::validateEdit() const {
    if (!hasAcceptableInput())
        throw Exception(kInvalidInputValue);
}

void MaskEdit::focusInEvent(QFocusEvent* event) {
    // Re-activation of the window (after the error box, say) and the return
    // after an invalid value keep the text that Escape restores.
    const bool reentry = event->reason() == Qt::ActiveWindowFocusReason ||
                         event->reason() == Qt::PopupFocusReason || returning_;
    returning_ = false;
    if (!reentry)
        textAtEntry_ = text();
    QLineEdit::focusInEvent(event);
}

void MaskEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Only a move to another control of the window checks the value; the
    // window losing activation (to the error box itself) does not.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Only what the user typed is checked: a value put in by the program (the
    // stored year) and one restored by Escape pass as they are.
    if (!isModified() || hasAcceptableInput())
        return;
    // Back into the box, still offering the text of its entry to Escape.
    returning_ = true;
    QPointer<MaskEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setFocus(Qt::OtherFocusReason);
    });
    validateEdit();
}

void MaskEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && text() != textAtEntry_) {
        setText(textAtEntry_);
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace vordex::controls
