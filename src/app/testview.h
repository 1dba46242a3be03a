// The window side of a connection test: shows what the run reports on the
// result panel, and keeps the window drawn while the database work runs.
#pragma once

#include "conntest/run.h"
#include "station/fields.h"

class QWidget;

namespace Ui {
class TFRMVORDEX;
}

namespace vordex::app {

class TFRMVORDEX;

// The page of the window's form that holds a base's fields, and the base whose
// page is in view (the data base's from the client-library page).
QWidget* basePage(Ui::TFRMVORDEX& form, conntest::Base base);
conntest::Base baseInView(const Ui::TFRMVORDEX& form);

class TestView : public conntest::RunView {
public:
    // `form` is the window's own form: the view shows the run on its controls.
    TestView(TFRMVORDEX& window, Ui::TFRMVORDEX& form, station::StationFields& fields);

    void showBase(conntest::Base base) override;
    void showClientLibrary() override;
    void focusDllField() override;
    void addLine(const std::string& line) override;
    void clearLines() override;
    void setPanel(conntest::Panel panel) override;
    void clearVersions() override;
    void showVersions(const conntest::RunVersions& versions) override;
    void caretToStart() override;
    void enableOk() override;
    void fieldsChanged() override;
    void repaint() override;
    void pumpMessages() override;
    // The work runs on the window's test worker while this thread goes on
    // drawing the window; user input waits until the work is done. A close
    // of the window cancels it: the run then unwinds with worker::Cancelled.
    void runBlocking(const std::function<void()>& work) override;
    // The cause as the diagnosis names it.
    std::string causeOf(std::exception_ptr failure, const std::string& database) override;

private:
    TFRMVORDEX& window_;
    Ui::TFRMVORDEX& form_;
    station::StationFields& fields_;
    station::StationFields shown_;
};

} // namespace vordex::app
