// The window side of a connection test: shows what the run reports on the
// result panel, and keeps the window drawn while the database work runs.
#pragma once

#include "conntest/run.h"
#include "station/fields.h"

namespace Ui {
class TFRMVORDEX;
}

namespace vordex::app {

class TFRMVORDEX;

class TestView : public conntest::RunView {
public:
    // `form` is the window's own form: the view shows the run on its controls.
    TestView(TFRMVORDEX& window, Ui::TFRMVORDEX& form, station::StationFields& fields);

    void showTab(conntest::Tab tab) override;
    void focusDllField() override;
    void addLine(const std::string& line) override;
    void clearLines() override;
    void setPanel(conntest::Panel panel) override;
    void setVersionLabels(const std::string& server, const std::string& database) override;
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
