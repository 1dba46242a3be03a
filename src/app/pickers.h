// The window's file and folder pickers, behind one interface so that tests can
// give the answer the user would.
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace vordex::app {

class Pickers {
public:
    virtual ~Pickers() = default;
    // The chosen folder, as the dialog gives it; nullopt when cancelled.
    virtual std::optional<QString> pickFolder(QWidget* parent) = 0;
    // The chosen file; `filter` is a Qt name filter ("text (*.ext)").
    virtual std::optional<QString> pickFile(QWidget* parent, const QString& filter) = 0;
};

// QFileDialog, with native separators in what it returns.
class QtPickers : public Pickers {
public:
    std::optional<QString> pickFolder(QWidget* parent) override;
    std::optional<QString> pickFile(QWidget* parent, const QString& filter) override;
};

// The pickers in force (QtPickers unless replaced); null restores QtPickers.
Pickers& pickers();
void setPickers(std::shared_ptr<Pickers> pickers);

} // namespace vordex::app
