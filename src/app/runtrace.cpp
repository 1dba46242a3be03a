/*
 * Appends timestamped event lines to the file named by VORDEX_TRACE. Each helper returns at once
 * when that name is empty, and traceButton and traceFonts build their event text and pass it to
 * traceRun.
 */
#include "app/runtrace.h"

#include "controls/fonts.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QFile>
#include <QFontInfo>
#include <QPoint>
#include <QWidget>

namespace vordex::app {

namespace {

const QString& traceFile() {
    // Read once, at the first call, so a change to the variable later in the run has no effect.
    static const QString file =
        QString::fromStdString(platform::getEnv("VORDEX_TRACE").value_or(std::string()));
    return file;
}

} // namespace

void traceRun(const QString& event) {
    if (traceFile().isEmpty())
        return;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Milliseconds are zero-padded to three digits, so 5042 ms since the epoch prints as "5.042".
    const QString line = QStringLiteral("%1.%2 %3\n")
                             .arg(ms / 1000)
                             .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                             .arg(event);
    // The file is opened and closed for each line, and a line whose open fails is dropped without
    // notice.
    QFile out(traceFile());
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(line.toUtf8());
}

void traceButton(const QWidget& button) {
    if (traceFile().isEmpty())
        return;
    const QPoint middle = button.mapToGlobal(button.rect().center());
    traceRun(
        QStringLiteral("button %1 %2 %3").arg(button.objectName()).arg(middle.x()).arg(middle.y()));
}

void traceFonts(const QWidget& window) {
    if (traceFile().isEmpty())
        return;
    traceRun(QStringLiteral("font ") + QFontInfo(window.font()).family());
    traceRun(QStringLiteral("bold ") +
             QFontInfo(controls::boldFont(controls::kWindowFontPixels)).family());
}

} // namespace vordex::app
