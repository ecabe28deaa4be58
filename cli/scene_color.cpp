#include "cli/scene_color.h"

#include <cctype>

namespace cli {

namespace {

// Takes either case and gives -1 for anything that is not a hex digit, which hexColor tests for.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<PF_Pixel> parseColor(const std::string& text, bool withAlpha) {
    if (withAlpha && text == "transparent") return PF_Pixel{0, 0, 0, 0};
    if (text.empty() || text[0] != '#' || !(text.size() == 7 || (withAlpha && text.size() == 9))) return std::nullopt;
    unsigned char channels[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; 1 + 2 * i < text.size(); ++i) {
        const int high = hexDigit(text[1 + 2 * i]), low = hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<unsigned char>(high * 16 + low);
    }
    PF_Pixel pixel{};
    pixel.red = channels[0], pixel.green = channels[1], pixel.blue = channels[2], pixel.alpha = channels[3];
    return pixel;
}

PF_Pixel readColor(const Field& field, bool withAlpha) {
    const std::string expectation =
        withAlpha ? "a colour \"#rrggbb\", \"#rrggbbaa\" or \"transparent\"" : "a colour \"#rrggbb\"";
    if (!field.json().is_string()) field.expected(expectation);
    const auto color = parseColor(field.string(), withAlpha);
    if (!color) field.fail(shown(field.json()) + " is not " + expectation);
    return *color;
}

}  // namespace cli
