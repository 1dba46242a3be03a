// The progress of a maintenance command on standard error: one line updated in
// place on a terminal, plain lines otherwise, one JSON event per line with
// --json. A step is a table's data or an index, counted against the tables
// and indexes of the base.
#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace vordex::cli {

class Progress {
public:
    enum class Mode { InPlace, Lines, Json };
    Progress(std::ostream& out, Mode mode, std::string command);

    // The steps the operation makes, once known (0: unknown).
    void setTotal(std::size_t total);

    // One line of the operation's output.
    void line(const std::string& text);
    // Ends the line in place, if one is shown. Safe from another thread.
    void finish();

    std::size_t done() const { return done_; }

    // True for a line of gbak's verbose output, or of the index statistics,
    // that marks one step done.
    static bool isStep(const std::string& text);

private:
    std::ostream& out_;
    const Mode mode_;
    const std::string command_;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    std::mutex lock_;
    bool open_ = false; // a line in place waits for its end
};

} // namespace vordex::cli
