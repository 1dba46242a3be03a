#include "errors/ui/apphandler.h"

#include "errors/apperrors.h"
#include "errors/ui/context.h"

#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <utility>

namespace vordex::ui {

namespace {

// Before any handler is set, an exception is shown as the toolkit's own
// handler would: its message under the application's title, error icon.
void defaultHandler(std::exception_ptr error) {
    showMessage(QGuiApplication::applicationDisplayName().toStdString(), exceptionMessage(error),
                MsgIcon::Error);
}

ExceptionHandler& handlerInForce() {
    static ExceptionHandler handler = defaultHandler;
    return handler;
}

QPointer<TfrmAppException>& holder() {
    static QPointer<TfrmAppException> instance;
    return instance;
}

std::atomic<int> gNetCatches{0};

// How deep handlers are nested: a handler that fails hands its own error to the
// handler once more, and no further.
int nesting = 0;

} // namespace

VordexApplication::VordexApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VordexApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++gNetCatches;
        std::exception_ptr error = std::current_exception();
        if (QThread::currentThread() == thread())
            handleException(error);
        else // boxes are shown on the user-interface thread only
            QMetaObject::invokeMethod(
                this, [error] { handleException(error); }, Qt::QueuedConnection);
        return false;
    }
}

int VordexApplication::netCatches() {
    return gNetCatches;
}

void setApplicationExceptionHandler(ExceptionHandler handler) {
    handlerInForce() = handler ? std::move(handler) : ExceptionHandler(defaultHandler);
}

void handleException(std::exception_ptr error) {
    if (!error || nesting > 1)
        return;
    // A copy: the handler may replace itself while it runs.
    const ExceptionHandler handler = handlerInForce();
    ++nesting;
    try {
        handler(error);
    } catch (...) {
        handleException(std::current_exception());
    }
    --nesting;
}

TfrmAppException::TfrmAppException(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("frmAppException"));
}

void TfrmAppException::AppException(QObject*, std::exception_ptr error) {
    const AppExceptionOutcome outcome = classifyAppException(error, currentErrorContext());
    for (const MessageRequest& box : outcome.boxes)
        messageBoxes().show(box);
    // The connection reset needs the shared "dm" connection, which this tool
    // never creates: the outcome's reset is always None here.
}

TfrmAppException* frmAppException() {
    return holder().data();
}

void ativaAppException() {
    if (!holder())
        holder() = new TfrmAppException(QCoreApplication::instance());
    TfrmAppException* form = holder().data();
    setApplicationExceptionHandler([form = QPointer<TfrmAppException>(form)](std::exception_ptr e) {
        if (form)
            form->AppException(nullptr, e);
    });
}

void plainAppException(std::exception_ptr error) {
    showMessage(kAttentionTitle, exceptionMessage(error), MsgIcon::Error);
}

namespace {

QMessageBox::Icon toQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(MsgResult result) {
    switch (result) {
    case MsgResult::Ok:
        return QMessageBox::Ok;
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButtons toQt(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// CR (alone or before LF) is a line break in the composed texts.
QString displayText(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

MsgResult QtMessageBoxService::show(const MessageRequest& request) {
    QMessageBox box(toQt(request.icon), QString::fromStdString(request.title),
                    displayText(request.text), toQt(request.buttons), QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // texts such as "<150%>" are never markup
    box.setDefaultButton(toQt(request.defaultButton));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        // Closed without a button: the box's way out.
        return request.buttons == MsgButtons::YesNo ? MsgResult::No
               : request.buttons == MsgButtons::Ok  ? MsgResult::Ok
                                                    : MsgResult::Cancel;
    }
}

} // namespace vordex::ui

#include "moc_apphandler.cpp"
