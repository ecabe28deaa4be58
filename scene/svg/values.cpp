#include "scene/svg/values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scene::svg {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    void skipSpace() {
        while (!atEnd() && isSpace(s_[pos_])) ++pos_;
    }
    // Spaces with at most one comma among them.
    void skipSeparator() {
        skipSpace();
        if (peek() == ',') ++pos_, skipSpace();
    }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    bool numberStartsHere() const {
        const char c = peek();
        return isDigit(c) || c == '-' || c == '+' || c == '.';
    }
    // The SVG number grammar only: no "inf", hex or locale separators.
    double number() {
        const std::size_t start = pos_;
        if (peek() == '-' || peek() == '+') ++pos_;
        bool digits = false;
        while (isDigit(peek())) ++pos_, digits = true;
        if (peek() == '.') {
            ++pos_;
            while (isDigit(peek())) ++pos_, digits = true;
        }
        if (!digits) fail("expected a number");
        if (peek() == 'e' || peek() == 'E') {
            const std::size_t mark = pos_++;
            if (peek() == '-' || peek() == '+') ++pos_;
            if (!isDigit(peek())) {
                pos_ = mark;  // "1em": the e starts a unit
            } else {
                while (isDigit(peek())) ++pos_;
            }
        }
        const double value = std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
        if (!std::isfinite(value)) fail("number out of range");
        return value;
    }
    std::string_view word() {
        const std::size_t start = pos_;
        while (!atEnd() && (std::isalpha(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '%')) ++pos_;
        return s_.substr(start, pos_ - start);
    }
    [[noreturn]] void fail(const std::string& problem) const {
        throw ValueError(problem + " at character " + std::to_string(pos_ + 1) + " of \"" +
                         std::string(s_.substr(0, 80)) + (s_.size() > 80 ? "...\"" : "\""));
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<double> numberList(std::string_view text) {
    Scanner in(text);
    std::vector<double> numbers;
    in.skipSpace();
    while (!in.atEnd()) {
        numbers.push_back(in.number());
        in.skipSeparator();
    }
    return numbers;
}

double length(std::string_view text, double percentOf) {
    Scanner in(text);
    in.skipSpace();
    const double value = in.number();
    const std::string_view unit = in.word();
    in.skipSpace();
    if (!in.atEnd()) in.fail("expected the end of the length");
    struct Unit {
        const char* name;
        double pixels;
    };
    static const Unit units[] = {{"", 1}, {"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"mm", 96 / 25.4},
                                 {"cm", 96 / 2.54}, {"in", 96}};
    if (unit == "%") return value / 100 * percentOf;
    for (const Unit& u : units)
        if (unit == u.name) return value * u.pixels;
    throw ValueError("\"" + std::string(unit) + "\" is not a length unit; expected px, pt, pc, mm, cm, in or %");
}

Affine transformList(std::string_view text) {
    Scanner in(text);
    Affine total;
    in.skipSpace();
    while (!in.atEnd()) {
        const std::string name(in.word());
        in.skipSpace();
        if (name.empty()) in.fail("expected a transform name");
        if (!in.take('(')) in.fail("expected \"(\" after " + name);
        std::vector<double> args;
        in.skipSpace();
        while (in.numberStartsHere()) {
            args.push_back(in.number());
            in.skipSeparator();
        }
        if (!in.take(')')) in.fail("expected a number or \")\"");
        const auto count = [&](std::initializer_list<std::size_t> allowed) {
            if (std::find(allowed.begin(), allowed.end(), args.size()) == allowed.end())
                in.fail(name + " takes " + std::to_string(*allowed.begin()) +
                        (allowed.size() > 1 ? " or " + std::to_string(*(allowed.end() - 1)) : std::string()) +
                        " numbers, not " + std::to_string(args.size()));
        };
        Affine m;
        if (name == "matrix") {
            count({6});
            m = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate") {
            count({1, 2});
            m = Affine::translate(args[0], args.size() > 1 ? args[1] : 0);
        } else if (name == "scale") {
            count({1, 2});
            m = Affine::scale(args[0], args.size() > 1 ? args[1] : args[0]);
        } else if (name == "rotate") {
            count({1, 3});
            m = Affine::rotate(args[0]);
            if (args.size() == 3)
                m = Affine::translate(args[1], args[2]) * m * Affine::translate(-args[1], -args[2]);
        } else if (name == "skewX") {
            count({1});
            m = Affine::skewX(args[0]);
        } else if (name == "skewY") {
            count({1});
            m = Affine::skewY(args[0]);
        } else {
            in.fail("\"" + name + "\" is not a transform; expected matrix, translate, scale, rotate, skewX or skewY");
        }
        total = total * m;
        in.skipSeparator();
    }
    return total;
}

AspectRatio aspectRatio(std::string_view text) {
    Scanner in(text);
    AspectRatio ratio;
    in.skipSpace();
    std::string align(in.word());
    if (align == "defer") in.skipSpace(), align = std::string(in.word());
    in.skipSpace();
    const std::string meetOrSlice(in.word());
    in.skipSpace();
    if (!in.atEnd() || (!meetOrSlice.empty() && meetOrSlice != "meet" && meetOrSlice != "slice"))
        in.fail("expected an alignment and \"meet\" or \"slice\"");
    ratio.slice = meetOrSlice == "slice";
    if (align.empty() || align == "xMidYMid") return ratio;
    if (align == "none") {
        ratio.none = true;
        return ratio;
    }
    const auto axis = [&](const std::string& part) {
        if (part == "Min") return 0.0;
        if (part == "Mid") return 0.5;
        if (part == "Max") return 1.0;
        throw ValueError("\"" + align + "\" is not an alignment; expected none or xMinYMin to xMaxYMax");
    };
    if (align.size() != 8 || align[0] != 'x' || align[4] != 'Y')
        throw ValueError("\"" + align + "\" is not an alignment; expected none or xMinYMin to xMaxYMax");
    ratio.alignX = axis(align.substr(1, 3));
    ratio.alignY = axis(align.substr(5, 3));
    return ratio;
}

Affine viewBoxMap(const Box& box, double width, double height, const AspectRatio& ratio) {
    double sx = width / box.width, sy = height / box.height;
    if (!ratio.none) sx = sy = ratio.slice ? std::max(sx, sy) : std::min(sx, sy);
    const double tx = ratio.none ? 0 : (width - box.width * sx) * ratio.alignX;
    const double ty = ratio.none ? 0 : (height - box.height * sy) * ratio.alignY;
    return Affine::translate(tx, ty) * Affine::scale(sx, sy) * Affine::translate(-box.x, -box.y);
}

Box viewBox(std::string_view text) {
    const std::vector<double> n = numberList(text);
    if (n.size() != 4) throw ValueError("expected four numbers \"x y width height\", not " + std::to_string(n.size()));
    if (!(n[2] > 0 && n[3] > 0)) throw ValueError("the width and height must be above 0");
    return {n[0], n[1], n[2], n[3]};
}

}  // namespace scene::svg
