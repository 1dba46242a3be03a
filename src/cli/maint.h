// The maintenance commands of a station's base: backup, restore, sweep,
// analyze (index statistics), script and processes (who is attached), as the
// Firebird administrator, through the database helper.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vordex::cli {

// What every command of the program shares, handed over by the parser's setup.
struct CommandSetup {
    // Adds --dir and --json to a command.
    std::function<void(CLI::App&, std::string& dir, bool& json)> commonOptions;
    // The command's Portuguese help, with these exit codes before the common ones.
    std::function<void(CLI::App&, const std::vector<const char*>&)> help;
    // Takes --dir's folder as the program folder until the result is let go.
    std::function<std::shared_ptr<void>(const std::string& dir)> useFolder;
};

inline constexpr const char* kMaintenanceCommandNames[] = {"backup",  "restore", "sweep",
                                                           "analyze", "script",  "processes"};

// Exit status of a restore refused because other attachments hold the base.
inline constexpr int kExitBaseInUse = 3;

class MaintenanceCommands {
public:
    // Adds the commands to `app`.
    MaintenanceCommands(CLI::App& app, const CommandSetup& setup);
    ~MaintenanceCommands();
    MaintenanceCommands(const MaintenanceCommands&) = delete;
    MaintenanceCommands& operator=(const MaintenanceCommands&) = delete;

    // Runs the one that was parsed and returns its exit status; nullopt when
    // none was. Settings errors raise UsageError, as for the other commands.
    std::optional<int> run(std::ostream& out, std::ostream& err);

private:
    struct Commands;
    std::unique_ptr<Commands> c_;
    CommandSetup setup_;
};

} // namespace vordex::cli
