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

// Routes every exception that escapes an event handler to the handler in force;
// no exception ever crosses Qt's event loop, and the program keeps running.
class VordexApplication : public QApplication {
public:
    VordexApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's exception event.
using ExceptionHandler = std::function<void(std::exception_ptr)>;
void setApplicationExceptionHandler(ExceptionHandler handler);
// Passes an exception to the handler in force (used by notify and by code that
// catches an exception itself and wants it reported).
void handleException(std::exception_ptr error);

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
