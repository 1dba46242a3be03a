// The handler's context in the running program.
#include "errors/apperrors.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"

namespace vordex {

ErrorContext currentErrorContext() {
    const ToolConfig config = toolConfig();
    ErrorContext ctx;
    ctx.debuggerAttached = platform::debuggerAttached();
    ctx.supportName = config.supportName;
    ctx.supportEmail = config.supportEmail;
    ctx.appPassword = config.appPassword;
    return ctx;
}

} // namespace vordex
