// Which font face a text layer's font names: a family with style words
// ("DejaVu Sans Bold", "C059 Italic"), a fontconfig pattern, or a font file;
// and what the installed families offer when the face is not there.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace emulator {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No installed family answers to the name; `family()` is the family asked for.
class FontNotInstalled : public FontError {
public:
    FontNotInstalled(const std::string& what, std::string family) : FontError(what), family_(std::move(family)) {}
    const std::string& family() const { return family_; }

private:
    std::string family_;
};

struct ResolvedFont {
    std::string file;
    int faceIndex = 0;
    std::string family;  // as the matched font names itself first
    std::string style;
};

// Whether `font` names a font file (.ttf, .otf, .ttc, .otc) rather than a family.
bool namesFontFile(const std::string& font);

// Finds the face `font` names; `face` picks a face of a font file holding
// several. Throws FontError instead of quietly handing back a different family
// or style (the message lists the styles an installed family has), and
// FontNotInstalled for a family not installed at all. Generic families such as
// "sans-serif" ask for a substitute, so they are accepted.
ResolvedFont resolveFont(const std::string& font, int face = 0);

// Every installed family with its styles, as fontconfig names them.
std::map<std::string, std::vector<std::string>> installedFamilies();

// The characters of `text` (UTF-8) that `font` has no glyph for, each once, in order.
std::vector<char32_t> missingCharacters(const ResolvedFont& font, const std::string& text);

}  // namespace emulator
