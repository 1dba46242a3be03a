// Qt side of error reporting: the application object that catches every
// exception escaping an event handler, the handler in force, and the Qt
// message boxes.
#pragma once

#include "errors/messagebox.h"

#include <QApplication>
#include <QObject>

#include <exception>
#include <functional>

namespace vordex::ui {

// The last net: routes an exception that escaped a handler to the handler in
// force, so the program keeps running. Handlers catch at their own boundary
// (guarded), so that no exception unwinds through Qt's frames; this net
// counts what it caught, which ought to stay at zero.
class VordexApplication : public QApplication {
public:
    VordexApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Exceptions caught here since the start, on any thread.
    static int netCatches();
};

// The application's exception event.
using ExceptionHandler = std::function<void(std::exception_ptr)>;
void setApplicationExceptionHandler(ExceptionHandler handler);
// Passes an exception to the handler in force (used by notify and by code that
// catches an exception itself and wants it reported).
void handleException(std::exception_ptr error);

// Runs an event handler at its own boundary: an exception it raises goes to
// the handler in force here and never unwinds through Qt's event delivery.
template <class F> void guarded(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        handleException(std::current_exception());
    }
}

// Creates the hidden holder of the translating handler once and makes its
// handler the application-wide one, replacing any earlier handler.
void ativaAppException();

// Hidden holder of the translating handler; owned by the application object and
// never shown. It keeps nothing between exceptions.
class TfrmAppException : public QObject {
    Q_OBJECT
public:
    explicit TfrmAppException(QObject* owner);
    // Shows the boxes that the classification gives for the exception (the
    // sender is not used).
    void AppException(QObject* sender, std::exception_ptr error);
};

// The holder, or nullptr before the first ativaAppException.
TfrmAppException* frmAppException();

// The main window's own plain handler: the exception's message in one box
// titled "Atenção" with the error icon.
void plainAppException(std::exception_ptr error);

// Message boxes shown with QMessageBox (CR line breaks become new lines).
class QtMessageBoxService : public MessageBoxService {
public:
    MsgResult show(const MessageRequest& request) override;
};

} // namespace vordex::ui
