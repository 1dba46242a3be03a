#include "errors/ui/context.h"

#include "platform/platform.h"
#include "settings/toolconfig.h"

namespace vordex {

ErrorContext currentErrorContext() {
    ErrorContext ctx;
    ctx.debuggerAttached = platform::debuggerAttached();
    // Read afresh for every exception; a configuration that cannot be read
    // must not keep the error itself from being shown.
    try {
        const ToolConfig config = toolConfig();
        ctx.supportName = config.supportName;
        ctx.supportEmail = config.supportEmail;
        ctx.appPassword = config.appPassword;
    } catch (const std::exception&) {
    }
    return ctx;
}

} // namespace vordex
