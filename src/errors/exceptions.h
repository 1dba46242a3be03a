// The kinds of exception that the application-wide handler tells apart.
// Messages are UTF-8.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vordex {

// Base of every exception the tool raises (kind "any other" unless a subclass says more).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const std::string message() const { return what(); }
};

// A wrong argument handed to an operation ("any other" kind for the handler).
class EArgumentException : public Exception {
public:
    using Exception::Exception;
};

// A settings file that cannot be written ("Unable to write to <file>").
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// A folder that cannot be created.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// Text that is not a valid number or date.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Invalid memory access caught by the run-time.
class EAccessViolation : public Exception {
public:
    using Exception::Exception;
};

// A failure whose cause the tool named: its text is the error followed by the
// cause and what to do. Shown in one box with the error icon.
class ENamedCause : public Exception {
public:
    using Exception::Exception;
};

// Any dataset error: common base of the database errors.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Data-access error of the database layer: carries what the Firebird client reported.
class EFDException : public EDatabaseError {
public:
    explicit EFDException(const std::string& message, std::vector<std::intptr_t> iscCodes = {},
                          int sqlCode = 0, std::string sqlState = {})
        : EDatabaseError(message), iscCodes_(std::move(iscCodes)), sqlCode_(sqlCode),
          sqlState_(std::move(sqlState)) {}
    // ISC error codes of the status vector, in order (first is the main one).
    const std::vector<std::intptr_t>& iscCodes() const { return iscCodes_; }
    std::intptr_t errorCode() const { return iscCodes_.empty() ? 0 : iscCodes_.front(); }
    int sqlCode() const { return sqlCode_; }
    const std::string& sqlState() const { return sqlState_; }

private:
    std::vector<std::intptr_t> iscCodes_;
    int sqlCode_ = 0;
    std::string sqlState_;
};

// A connection the tool itself cut on a cancel: no failure of the network,
// whatever codes the client reported with it.
class EConnectionCut : public EFDException {
public:
    using EFDException::EFDException;
};

// The data-access layer's own texts that the handler reads back, each made
// here and matched by the same words.
namespace datasettext {
inline constexpr std::string_view kField = "Field";
inline constexpr std::string_view kNotFound = "not found";
// A column a row does not have: "DATASET: Field 'NAME' not found" ("Field
// 'NAME' not found" without a dataset).
inline std::string fieldNotFound(std::string_view dataset, std::string_view field) {
    std::string text = dataset.empty() ? std::string{} : std::string(dataset) + ": ";
    return text.append(kField).append(" '").append(field).append("' ").append(kNotFound);
}

inline constexpr std::string_view kVendorLibrary = "Cannot load vendor library";
inline constexpr std::string_view kArchitecture = "architecture";
// A client library that did not load: "Cannot load vendor library [PATH].
// REASON. Hint: ... architecture."
inline std::string vendorLibrary(std::string_view path, std::string_view reason) {
    return std::string(kVendorLibrary)
        .append(" [")
        .append(path)
        .append("]. ")
        .append(reason)
        .append(". Hint: check it is in the PATH or application EXE directories, and has x64 ")
        .append(kArchitecture)
        .append(".");
}
} // namespace datasettext

// Engine error of the legacy client components: carries the server's numeric code.
class EIBInterBaseError : public EDatabaseError {
public:
    EIBInterBaseError(const std::string& message, std::int32_t iscCode)
        : EDatabaseError(message), iscCode_(iscCode) {}
    std::int32_t iscCode() const { return iscCode_; }

private:
    std::int32_t iscCode_;
};

} // namespace vordex
