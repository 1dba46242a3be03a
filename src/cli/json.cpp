/*
 * Builds Json values in place and writes them out as compact text. set and push append to an
 * object or an array and return *this for chaining. write recurses through the variant and quotes
 * every string and key through appendQuoted, which uses utf8Length to let only well-formed UTF-8
 * through. dump and jsonQuote wrap write and appendQuoted into fresh strings.
 */
#include "cli/json.h"

#include <cstdio>
#include <stdexcept>

namespace vordex::cli {

// Throws logic_error on any value that is not an object. A repeated key is appended again, not
// replaced, so both copies appear in the output.
Json& Json::set(const std::string& key, Json value) {
    auto* o = std::get_if<Object>(&v_);
    if (!o)
        throw std::logic_error("Json::set on a value that is no object");
    o->emplace_back(key, std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    auto* a = std::get_if<Array>(&v_);
    if (!a)
        throw std::logic_error("Json::push on a value that is no array");
    a->push_back(std::move(value));
    return *this;
}

namespace {

// Length of the well-formed UTF-8 sequence at `p`, or 0.
std::size_t utf8Length(const std::string& s, std::size_t p) {
    // The caller passes p < s.size(), so s[p] is always a valid byte.
    const auto c = static_cast<unsigned char>(s[p]);
    // Lead bytes 0x80 to 0xC1 are continuation bytes or overlong two-byte leads, and 0xF5 and
    // above lie beyond U+10FFFF; these give 0. A sequence cut off by the end of the string also
    // fails.
    std::size_t n = c < 0x80                ? 1
                    : c >= 0xc2 && c < 0xe0 ? 2
                    : c >= 0xe0 && c < 0xf0 ? 3
                    : c >= 0xf0 && c < 0xf5 ? 4
                                            : 0;
    if (n == 0 || p + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[p + k]) & 0xc0) != 0x80)
            return 0;
    const auto c1 = static_cast<unsigned char>(n > 1 ? s[p + 1] : 0);
    // Only the second byte needs these checks. For example, E0 80 80 is overlong (its second byte
    // is below 0xA0), and ED A0 80 encodes a surrogate.
    if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 >= 0xa0) || (c == 0xf0 && c1 < 0x90) ||
        (c == 0xf4 && c1 >= 0x90))
        return 0; // overlong, surrogate or beyond U+10FFFF
    return n;
}

} // namespace

namespace {

// `text` quoted onto `out`. A byte that starts no well-formed UTF-8 sequence
// becomes U+FFFD, so that the output is always valid JSON text. Runs of bytes
// that need no escape go over whole.
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    // Bytes from run up to p go into the output in one append, once a byte that needs escaping is
    // met or the text ends.
    std::size_t run = 0; // start of the bytes not yet appended
    for (std::size_t p = 0; p < text.size();) {
        const auto c = static_cast<unsigned char>(text[p]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        // n is 1 for ASCII that needs an escape, above 1 for a whole valid multibyte sequence
        // (kept as is), and 0 for an invalid byte.
        const std::size_t n = c < 0x80 ? 1 : utf8Length(text, p);
        if (n > 1) {
            p += n;
            continue;
        }
        out.append(text, run, p - run);
        ++p;
        run = p;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (n == 0) {
                out += "\\ufffd";
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
        }
    }
    out.append(text, run, text.size() - run);
    out += '"';
}

} // namespace

std::string jsonQuote(const std::string& text) {
    std::string out;
    appendQuoted(out, text);
    return out;
}

void Json::write(std::string& out) const {
    if (std::holds_alternative<std::nullptr_t>(v_)) {
        out += "null";
    } else if (const bool* b = std::get_if<bool>(&v_)) {
        out += *b ? "true" : "false";
    } else if (const auto* i = std::get_if<std::int64_t>(&v_)) {
        out += std::to_string(*i);
    } else if (const auto* s = std::get_if<std::string>(&v_)) {
        appendQuoted(out, *s);
    } else if (const auto* a = std::get_if<Array>(&v_)) {
        out += '[';
        for (std::size_t k = 0; k < a->size(); ++k) {
            if (k)
                out += ',';
            (*a)[k].write(out);
        }
        out += ']';
    } else {
        // Every other alternative was tested above, so the value must be an Object here.
        const auto& o = std::get<Object>(v_);
        out += '{';
        for (std::size_t k = 0; k < o.size(); ++k) {
            if (k)
                out += ',';
            appendQuoted(out, o[k].first);
            out += ':';
            o[k].second.write(out);
        }
        out += '}';
    }
}

std::string Json::dump() const {
    std::string out;
    write(out);
    return out;
}

} // namespace vordex::cli
