// Text to integer as the system converts it: optional leading blanks, an
// optional sign, decimal digits and nothing after them; anything else raises
// the conversion error "'TEXT' is not a valid integer value".
#pragma once

#include "common/strutil.h"
#include "errors/exceptions.h"

#include <climits>
#include <string>

namespace vordex::strutil {

inline int strToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlankOrControl(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    const std::size_t digits = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (i == digits || i != text.size() || (!negative && value > INT_MAX) ||
        (negative && value > static_cast<long long>(INT_MAX) + 1))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<int>(negative ? -value : value);
}

} // namespace vordex::strutil
