#include "cli/progress.h"

#include "cli/json.h"
#include "common/strutil.h"

#include <algorithm>
#include <utility>

namespace vordex::cli {

namespace {

// Width of the line in place: it must fit a console of 80 columns.
constexpr std::size_t kInPlaceWidth = 79;

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// UTF-8 text cut to at most `width` characters.
std::string cutToWidth(const std::string& text, std::size_t width) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (++chars > width)
            return text.substr(0, i);
    }
    return text;
}

std::size_t charCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

Progress::Progress(std::ostream& out, Mode mode, std::string command)
    : out_(out), mode_(mode), command_(std::move(command)) {}

void Progress::setTotal(std::size_t total) {
    const std::lock_guard<std::mutex> hold(lock_);
    total_ = total;
}

bool Progress::isStep(const std::string& text) {
    // gbak: "writing data for table X" and "writing index X" (backup),
    // "restoring data for table X" and "activating and creating deferred
    // index X" (restore; its "restoring index X" is only the definition); the
    // statistics: "Processed index [X]".
    return contains(text, "data for table ") || contains(text, "writing index ") ||
           contains(text, "creating deferred index ") || contains(text, "Processed index [");
}

void Progress::line(const std::string& raw) {
    const std::string text = strutil::trim(raw);
    if (text.empty())
        return;
    const std::lock_guard<std::mutex> hold(lock_);
    if (isStep(text))
        ++done_;
    const std::size_t shownDone = total_ ? std::min(done_, total_) : done_;
    const std::string count =
        total_ ? std::to_string(shownDone) + "/" + std::to_string(total_) : std::to_string(done_);
    switch (mode_) {
    case Mode::Json:
        out_ << Json::object()
                    .set("event", "progress")
                    .set("command", command_)
                    .set("done", static_cast<std::int64_t>(shownDone))
                    .set("total", total_ ? Json(static_cast<std::int64_t>(total_)) : Json())
                    .set("line", strutil::withLineFeeds(text))
                    .dump()
             << "\n";
        break;
    case Mode::Lines:
        out_ << "[" << count << "] " << strutil::forTerminal(text) << "\n";
        break;
    case Mode::InPlace: {
        const std::string percent =
            total_ ? std::to_string(shownDone * 100 / total_) + "% " : std::string();
        std::string shown =
            cutToWidth(command_ + ": " + percent + "(" + count + ") " + strutil::forTerminal(text),
                       kInPlaceWidth);
        shown += std::string(kInPlaceWidth - charCount(shown), ' ');
        out_ << "\r" << shown;
        open_ = true;
        break;
    }
    }
    out_.flush();
}

void Progress::finish() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (open_)
        out_ << "\n";
    open_ = false;
    out_.flush();
}

} // namespace vordex::cli
