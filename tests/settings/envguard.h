// Test helper: sets environment variables and the program folder for one test
// and gives back what was there before.
#pragma once

#include "platform/platform.h"

#include <map>
#include <optional>
#include <string>

namespace vordex::test {

class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        for (const auto& [name, value] : saved_)
            platform::setEnv(name, value);
        platform::setProgramDirOverride("");
    }
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name))
            saved_[name] = platform::getEnv(name);
        platform::setEnv(name, value);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace vordex::test
