// The connection test's view for the benchmarks: a window that shows nothing.
#pragma once

#include "conntest/run.h"

#include <string>

namespace bench {

struct NoView : vordex::conntest::RunView {
    void showTab(vordex::conntest::Tab) override {}
    void focusDllField() override {}
    void addLine(const std::string&) override {}
    void clearLines() override {}
    void setPanel(vordex::conntest::Panel) override {}
    void setVersionLabels(const std::string&, const std::string&) override {}
    void caretToStart() override {}
    void enableOk() override {}
    void fieldsChanged() override {}
    void repaint() override {}
    void pumpMessages() override {}
};

} // namespace bench
