/*
 * Converts text between UTF-8 and Windows-1252 for connections whose character set is WIN1252, and
 * passes text for any other set unchanged. The strict direction gets a fault from the codec and,
 * when there is one, throws EFDException with a Portuguese message that faultText builds from the
 * fault's kind, bytes, code point and offset.
 */
#include "db/fb/charset.h"

#include "errors/exceptions.h"
#include "settings/textcodec.h"

#include <cstdio>

namespace vordex::fb {

namespace {

// The connection character set converted here.
const std::string kWin1252 = "WIN1252";

// Writes the bytes as upper-case hex pairs joined by spaces, for example "C0 A7"; empty input
// gives an empty string.
std::string hexBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += hex;
    }
    return out;
}

std::string codePoint(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// The message of a fault; positions count bytes from 1.
std::string faultText(const codec::CodecFault& f, std::string_view what) {
    // The codec's offset counts from zero, so a fault at offset 0 is reported as byte 1.
    const std::string where = "no byte " + std::to_string(f.offset + 1) + " " + std::string(what);
    if (f.kind == codec::CodecFault::Kind::NotInCp1252)
        return "O caractere “" + f.bytes + "” (" + codePoint(f.codePoint) + ") " + where +
               " não existe no conjunto de caracteres " + kWin1252 + " da conexão.";
    return "Sequência UTF-8 inválida (" + hexBytes(f.bytes) + ") " + where +
           ": o texto não é enviado ao banco de dados.";
}

} // namespace

bool convertsCharset(const std::string& charset) {
    return charset == kWin1252;
}

std::string win1252ToUtf8(const std::string& bytes) {
    return codec::cp1252ToUtf8(bytes);
}

std::string utf8ToWin1252(const std::string& text, std::string_view what) {
    std::string out;
    // When a fault comes back, an exception ends the call, so out is returned only if the codec
    // reported no fault.
    if (const std::optional<codec::CodecFault> fault = codec::utf8ToCp1252Strict(text, out))
        throw EFDException(faultText(*fault, what));
    return out;
}

std::string toConnectionText(const std::string& charset, const std::string& text,
                             std::string_view what) {
    // The set name must match exactly: "win1252" in lower case is passed through unconverted.
    return convertsCharset(charset) ? utf8ToWin1252(text, what) : text;
}

} // namespace vordex::fb
