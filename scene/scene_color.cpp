#include "scene/scene_color.h"

#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/css_color_names.h"

namespace scene {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

PF_Pixel pixelOf(const int rgba[4]) {
    PF_Pixel p{};
    p.red = static_cast<A_u_char>(rgba[0]), p.green = static_cast<A_u_char>(rgba[1]);
    p.blue = static_cast<A_u_char>(rgba[2]), p.alpha = static_cast<A_u_char>(rgba[3]);
    return p;
}

std::optional<PF_Pixel> hexColor(const std::string& text) {
    const std::size_t digits = text.size() - 1;
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return std::nullopt;
    const bool shortForm = digits <= 4;
    int channels[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < (shortForm ? digits : digits / 2); ++i) {
        const int high = hexDigit(text[1 + (shortForm ? i : 2 * i)]);
        const int low = shortForm ? high : hexDigit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = high * 16 + low;
    }
    return pixelOf(channels);
}

// One component of rgb(): 0-255 or a percentage; alpha 0-1 or a percentage.
bool component(std::string word, bool alpha, int& out) {
    const bool percent = !word.empty() && word.back() == '%';
    if (percent) word.pop_back();
    if (word.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    const double full = percent ? 100.0 : alpha ? 1.0 : 255.0;
    if (v < 0 || v > full) return false;
    out = static_cast<int>(std::lround(v / full * 255.0));
    return true;
}

// A hue as CSS writes it: degrees, bare or with a unit, turned to [0, 360).
bool hue(std::string word, double& degrees) {
    double perUnit = 1;
    for (const auto& [unit, scale] : {std::pair<const char*, double>{"deg", 1}, {"grad", 0.9}, {"rad", 57.29577951308232},
                                      {"turn", 360}}) {
        const std::size_t n = std::strlen(unit);
        if (word.size() > n && word.compare(word.size() - n, n, unit) == 0) {
            word.resize(word.size() - n), perUnit = scale;
            break;
        }
    }
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(v)) return false;
    degrees = std::fmod(v * perUnit, 360.0);
    if (degrees < 0) degrees += 360.0;
    return true;
}

// Saturation or lightness: a percentage (the % may be left out, as CSS now allows).
bool fraction(std::string word, double& out) {
    if (!word.empty() && word.back() == '%') word.pop_back();
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || v > 100) return false;
    out = v / 100;
    return true;
}

// CSS's hsl-to-rgb: each channel from its own offset around the hue circle.
void hslChannels(double h, double s, double l, int rgb[3]) {
    const double a = s * std::min(l, 1 - l);
    for (int i = 0; i < 3; ++i) {
        const double k = std::fmod((i == 0 ? 0 : i == 1 ? 8 : 4) + h / 30, 12.0);
        const double v = l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
        rgb[i] = static_cast<int>(std::lround(v * 255));
    }
}

std::optional<PF_Pixel> functionalColor(const std::string& text) {
    std::string lower;
    for (unsigned char c : text) lower += static_cast<char>(std::tolower(c));
    const std::size_t open = lower.find('(');
    const std::string name = lower.substr(0, open);
    const bool hsl = name == "hsl" || name == "hsla";
    if (open == std::string::npos || (name != "rgb" && name != "rgba" && !hsl) || lower.back() != ')')
        return std::nullopt;
    std::vector<std::string> words;
    std::string word;
    bool slash = false;
    for (char c : lower.substr(open + 1, lower.size() - open - 2)) {
        if (c == ',' || c == '/' || std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word), word.clear();
            slash = slash || c == '/';
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    if (words.size() != 3 && words.size() != 4) return std::nullopt;
    if (slash && words.size() != 4) return std::nullopt;
    int channels[4] = {0, 0, 0, 255};
    if (words.size() == 4 && !component(words[3], true, channels[3])) return std::nullopt;
    if (hsl) {
        double h = 0, s = 0, l = 0;
        if (!hue(words[0], h) || !fraction(words[1], s) || !fraction(words[2], l)) return std::nullopt;
        hslChannels(h, s, l, channels);
        return pixelOf(channels);
    }
    for (std::size_t i = 0; i < 3; ++i)
        if (!component(words[i], false, channels[i])) return std::nullopt;
    return pixelOf(channels);
}

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

std::optional<PF_Pixel> parseColor(const std::string& given) {
    const std::string text = trimmed(given);
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') return hexColor(text);
    if (text == "transparent") return PF_Pixel{0, 0, 0, 0};
    if (text.find('(') != std::string::npos) return functionalColor(text);
    return cssColorName(text);
}

std::optional<std::string> colorListHint(const Json& given) {
    if (!given.is_array() || given.size() < 3 || given.size() > 4) return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        if (!given[i].is_number()) return std::nullopt;
        const double v = given[i].get<double>();
        if (!(v >= 0 && v <= 255)) return std::nullopt;
        rgb[i] = static_cast<int>(std::lround(v));
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return std::string("a colour is written as text, e.g. \"") + hex + "\" or \"rgb(" + std::to_string(rgb[0]) + ", " +
           std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")\", not as a list of numbers";
}

PF_Pixel readColor(const Field& field, bool withAlpha) {
    const std::string expectation =
        std::string("a colour: \"#rrggbb\" or \"#rgb\"") + (withAlpha ? ", \"#rrggbbaa\", \"transparent\"" : "") +
        ", a CSS name such as \"orange\", \"rgb(255, 128, 0)\" or \"hsl(30, 100%, 50%)\"";
    if (const auto hint = colorListHint(field.json())) field.fail(*hint);
    if (!field.json().is_string()) field.expected(expectation);
    const auto color = parseColor(field.string());
    if (!color) field.fail(shown(field.json()) + " is not " + expectation);
    if (!withAlpha && color->alpha != 255)
        field.fail(shown(field.json()) + " is not opaque, and the effect's colours have no alpha; give the colour "
                   "opaque and set the matching Opacity");
    return *color;
}

}  // namespace scene
