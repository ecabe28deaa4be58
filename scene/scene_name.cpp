#include "scene/scene_name.h"

#include <cctype>
#include <cstddef>
#include <optional>

#include "scene/text_encoding.h"

namespace scene {

namespace {

// The plain letters of each Latin-1 and Latin Extended-A letter, from U+00C0
// on ("" for the two signs among them, which separate words).
const char* const latinLetters[] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00C0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",  // U+00D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // U+00E0
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y",  // U+00F0
    "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",  // U+0100
    "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",  // U+0110
    "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",  // U+0120
    "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",  // U+0130
    "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",  // U+0140
    "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",  // U+0150
    "s", "s", "t", "t", "t", "t", "", "", "u", "u", "u", "u", "u", "u", "u", "u",  // U+0160
    "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",  // U+0170
};
constexpr char32_t firstLatin = 0xC0;
constexpr char32_t pastLatin = firstLatin + sizeof latinLetters / sizeof latinLetters[0];

// The code point starting at text[i], advancing i past it; U+FFFD for a
// byte that starts no well-formed sequence.
char32_t nextCodePoint(const std::string& text, std::size_t& i) {
    const std::optional<std::size_t> length = utf8SequenceAt(text, i);
    if (!length) return ++i, 0xFFFD;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t cp = *length == 1 ? lead : lead & (0x7F >> *length);
    for (std::size_t k = 1; k < *length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += *length;
    return cp;
}

}  // namespace

std::string sceneNameFor(const std::string& text) {
    std::string name;
    for (std::size_t i = 0; i < text.size() && name.size() < 32;) {
        const char32_t cp = nextCodePoint(text, i);
        const char* letters = "";
        char ascii[2] = {0, 0};
        if (cp < 128 && std::isalnum(static_cast<int>(cp))) {
            ascii[0] = static_cast<char>(std::tolower(static_cast<int>(cp)));
            letters = ascii;
        } else if (cp >= firstLatin && cp < pastLatin) {
            letters = latinLetters[cp - firstLatin];
        }
        if (*letters) name += letters;
        else if (!name.empty() && name.back() != '-') name += '-';
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name.empty() ? "scene" : name;
}

}  // namespace scene
