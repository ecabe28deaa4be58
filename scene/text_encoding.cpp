#include "scene/text_encoding.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/input_error.h"
#include "scene/text_position.h"

namespace scene {

namespace {

// "UTF-16" or "UTF-32" for text in one of those, by its byte-order mark or,
// without one, by the zero bytes around the first character, which in JSON
// is ASCII.
const char* wideEncoding(const std::string& text) {
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x100; };
    if (byte(0) == 0xFF && byte(1) == 0xFE) return byte(2) == 0 && byte(3) == 0 ? "UTF-32" : "UTF-16";
    if (byte(0) == 0xFE && byte(1) == 0xFF) return "UTF-16";
    if (byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF) return "UTF-32";
    if (text.size() >= 4 && byte(0) != 0 && byte(1) == 0 && byte(2) == 0 && byte(3) == 0) return "UTF-32";
    if (text.size() >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 0 && byte(3) != 0) return "UTF-32";
    if (text.size() >= 2 && (byte(0) == 0) != (byte(1) == 0)) return "UTF-16";
    return nullptr;
}

}  // namespace

std::optional<std::size_t> utf8SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<std::uint8_t>(text[at + i]) : 0; };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else return std::nullopt;
    if (byte(1) < low || byte(1) > high) return std::nullopt;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return std::nullopt;
    return length;
}

void requireUtf8(const std::string& text, const std::string& label) {
    if (const char* wide = wideEncoding(text)) throw platform::InputError(label + " is " + wide + "; save it as UTF-8");
    for (std::size_t at = 0; at < text.size();) {
        const auto length = utf8SequenceAt(text, at);
        if (!length) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(text[at])));
            throw platform::InputError(label + ":" + textPosition(text, at) + ": the byte " + byte +
                                       " is not UTF-8 (text in another encoding, such as Latin-1?); "
                                       "save the file as UTF-8");
        }
        at += *length;
    }
}

}  // namespace scene
