// The tool's configuration values. They are secrets or names of the maker: this
// file reads them and hands them over, and nothing here logs or shows them.
#include "settings/toolconfig.h"

#include "common/strutil.h"
#include "platform/platform.h"
#include "settings/inifile.h"

namespace vordex {

namespace {

// The environment variable when it is set and not empty, else the file's key;
// trimmed once here, so that every user of a value sends the same bytes.
std::string configValue(const IniFile& conf, const char* key, const char* variable) {
    if (auto v = platform::getEnv(variable); v && !strutil::trim(*v).empty())
        return strutil::trim(*v);
    return strutil::trim(conf.readString("Vordex", key, ""));
}

} // namespace

ToolConfig toolConfig() {
    const IniFile conf(platform::programDir() + "vordex.conf");
    ToolConfig c;
    c.appPassword = configValue(conf, "AppPassword", "VORDEX_APP_PASSWORD");
    c.adminPassword = configValue(conf, "AdminPassword", "VORDEX_ADMIN_PASSWORD");
    c.makerDomain = configValue(conf, "MakerDomain", "VORDEX_MAKER_DOMAIN");
    c.supportName = configValue(conf, "SupportName", "VORDEX_SUPPORT_NAME");
    c.supportEmail = configValue(conf, "SupportEmail", "VORDEX_SUPPORT_EMAIL");
    return c;
}

} // namespace vordex
