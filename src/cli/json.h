// A small JSON value for the program's --json output: objects keep the order
// in which their members are added; strings are UTF-8 and escaped as RFC 8259
// asks (quote, backslash and every control character).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vordex::cli {

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default; // null
    Json(std::nullptr_t) {}
    Json(bool b) : v_(b) {}
    Json(int i) : v_(static_cast<std::int64_t>(i)) {}
    Json(std::int64_t i) : v_(i) {}
    Json(const char* s) : v_(std::string(s)) {}
    Json(std::string s) : v_(std::move(s)) {}
    Json(Array a) : v_(std::move(a)) {}

    static Json object() {
        Json j;
        j.v_ = Object{};
        return j;
    }
    static Json array() { return Json(Array{}); }

    // Adds a member to an object (or an element to an array); returns *this.
    Json& set(const std::string& key, Json value);
    Json& push(Json value);

    std::string dump() const;

private:
    void write(std::string& out) const;
    std::variant<std::nullptr_t, bool, std::int64_t, std::string, Array, Object> v_;
};

// `text` as a JSON string literal, quotes included.
std::string jsonQuote(const std::string& text);

} // namespace vordex::cli
