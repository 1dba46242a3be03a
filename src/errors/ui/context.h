// The handler's context in the running program. It reads the tool's
// configuration, so it sits above the settings, beside the handler that uses it.
#pragma once

#include "errors/apperrors.h"

namespace vordex {

// Context of the running program: debugger flag from the platform, support
// contact and application password from the tool's configuration.
ErrorContext currentErrorContext();

} // namespace vordex
