/*
 * Keeps one process-wide Pickers, created as QtPickers on first use. pickers() hands it out and
 * setPickers() replaces it. The Qt pickers turn an empty dialog answer into nullopt and return
 * paths with native separators.
 */
#include "app/pickers.h"

#include <QDir>
#include <QFileDialog>

namespace vordex::app {

namespace {
std::shared_ptr<Pickers>& current() {
    static std::shared_ptr<Pickers> p = std::make_shared<QtPickers>();
    return p;
}
} // namespace

std::optional<QString> QtPickers::pickFolder(QWidget* parent) {
    QString dir = QFileDialog::getExistingDirectory(parent);
    if (dir.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dir);
}

std::optional<QString> QtPickers::pickFile(QWidget* parent, const QString& filter) {
    QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    if (file.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(file);
}

Pickers& pickers() {
    return *current();
}

void setPickers(std::shared_ptr<Pickers> pickers) {
    // A null argument puts a fresh QtPickers back, so current() never holds null.
    current() = pickers ? std::move(pickers) : std::make_shared<QtPickers>();
}

} // namespace vordex::app
