/*
 * Reads path data in one left-to-right pass and feeds it to a ShapeBuilder as absolute points.
 * Parser takes one command letter at a time, then repeats its argument set while numbers follow,
 * keeping the pen position, the subpath start and the last control point between commands. Lines,
 * cubics and quadratics go straight to the builder, while arcTo first splits an arc into cubics.
 * The first error throws SvgPathError and discards the shapes built so far.
 */
#include "emulator/layers/svg_path.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "emulator/layers/shape_builder.h"

namespace emulator {

SvgPathError::SvgPathError(std::size_t position, const std::string& message)
    : std::runtime_error("SVG path data, position " + std::to_string(position) + ": " + message),
      position_(position),
      message_(message) {}

namespace {

constexpr double pi = 3.14159265358979323846;

// Mirrors a control point through the pen position: (2, 3) about (5, 5) gives (8, 7), so the next
// curve leaves in the direction the last one arrived.
Point reflect(Point control, Point about) { return {2.0 * about.x - control.x, 2.0 * about.y - control.y}; }

// Endpoint-to-centre conversion of an elliptical arc, then at most a quarter
// turn per cubic so the approximation stays within a tiny fraction of a pixel.
void arcTo(ShapeBuilder& out, Point p1, double rx, double ry, double rotationDeg, bool largeArc,
           bool sweep, Point p2) {
    if (p1.x == p2.x && p1.y == p2.y) return;  // identical end points: the arc is omitted
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0.0 || ry == 0.0) {
        out.lineTo(p2);
        return;
    }
    const double phi = rotationDeg * pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned by -phi, puts the problem in a frame where the ellipse axes lie along
    // x and y.
    const double dx = (p1.x - p2.x) / 2.0, dy = (p1.y - p2.y) / 2.0;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;

    // Radii too small to reach the end point grow just enough to reach it.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // For a circle of radius 5 and end points 20 apart, lambda is 100 / 25 = 4, so the radii
    // double to 10 and the arc becomes a half circle centred on the chord.
    if (lambda > 1.0) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    const double num = rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p;
    const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
    // After radii have grown, num is zero in theory but may round to just below it. The test keeps
    // sqrt from returning NaN and puts the centre on the middle of the chord.
    double coef = num > 0.0 ? std::sqrt(num / den) : 0.0;
    // Two ellipses pass through both end points; the sign picks the centre that suits the two
    // flags. From (0, 0) to (10, 10) with radius 10, largeArc off and sweep on, coef stays +1 and
    // the centre becomes (0, 10).
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (p1.x + p2.x) / 2.0;
    const double cy = sinPhi * cxp + cosPhi * cyp + (p1.y + p2.y) / 2.0;

    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double theta1 = std::atan2(uy, ux);
    // The difference of two atan2 results can have either sign. A full turn is added or taken away
    // so that it runs the way sweep asks: with sweep on, -90 degrees becomes 270.
    double delta = std::atan2(vy, vx) - theta1;
    if (sweep && delta < 0.0) delta += 2.0 * pi;
    if (!sweep && delta > 0.0) delta -= 2.0 * pi;

    const auto pointAt = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Point{cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey};
    };
    const auto derivativeAt = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Point{cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey};
    };

    // Coordinates so large that the centre cannot be computed: the chord is all that is left.
    if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) {
        out.lineTo(p2);
        return;
    }
    // The finite checks must come first, since converting NaN or infinity to int is undefined. The
    // 1e-9 stops a quarter turn that rounds slightly high from costing a second piece; 270 degrees
    // gives three.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (pi / 2.0) - 1e-9)));
    const double step = delta / pieces;
    // Handle length as a fraction of the derivative, about 0.5523 for a quarter turn. It is
    // negative when step is, so the handles still point along the direction of travel.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    Point from = p1;
    for (int i = 0; i < pieces; ++i) {
        const double t1 = theta1 + step * i;
        const double t2 = t1 + step;
        // The last piece ends exactly where the data says, not where cos/sin land.
        const Point to = i + 1 == pieces ? p2 : pointAt(t2);
        const Point d1 = derivativeAt(t1), d2 = derivativeAt(t2);
        out.cubicTo({from.x + k * d1.x, from.y + k * d1.y}, {to.x - k * d2.x, to.y - k * d2.y}, to);
        from = to;
    }
}

// Holds a view of the data, which must outlive the parser. All stored points are absolute, whether
// the command that set them was relative or not.
class Parser {
public:
    explicit Parser(std::string_view data) : s_(data) {}

    // Space is skipped before the loop and after each command, so command() starts on a character
    // and may read s_[pos_] unchecked.
    std::vector<PathShape> run() {
        skipSpace();
        if (atEnd()) return {};
        if (s_[pos_] != 'M' && s_[pos_] != 'm') fail("path must start with a move-to");
        while (!atEnd()) {
            command();
            skipSpace();
        }
        return out_.finish();
    }

private:
    // What the previous segment was: S mirrors a control point only after a cubic, T only after a
    // quadratic.
    enum class Last { Other, Cubic, Quad };

    bool atEnd() const { return pos_ >= s_.size(); }
    [[noreturn]] void fail(const std::string& message) const { throw SvgPathError(pos_, message); }

    void skipSpace() {
        while (!atEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r' ||
                            s_[pos_] == '\f'))
            ++pos_;
    }

    // A sign or a dot is enough to commit to a number; number() then rejects it if no digit
    // follows.
    bool numberStartsHere() const {
        if (atEnd()) return false;
        const char c = s_[pos_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }

    // After an argument set: true when another set follows (an implicit repeat).
    // A comma promises one, so a comma with none after it is an error.
    bool moreArguments() {
        skipSpace();
        if (!atEnd() && s_[pos_] == ',') {
            ++pos_;
            skipSpace();
            if (!numberStartsHere()) fail("expected a number");
            return true;
        }
        return numberStartsHere();
    }

    // Takes at most one comma, and none is required. "10-20" therefore reads as two numbers, while
    // the second comma in "10,,20" is left for number() to refuse.
    void separator() {
        skipSpace();
        if (!atEnd() && s_[pos_] == ',') {
            ++pos_;
            skipSpace();
        }
    }

    // Scans by the path grammar itself: strtod would also take "inf", hex and
    // locale-specific separators, and never stops a number at a second '.'.
    double number() {
        // pos_ stays here until the number is accepted, so both errors below report where the
        // number begins. "1.5.5" stops at the second dot and yields 1.5, leaving .5 for the next
        // call.
        const std::size_t start = pos_;
        std::size_t i = pos_;
        if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) ++i;
        const auto digits = [&] {
            const std::size_t from = i;
            while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) ++i;
            return i > from;
        };
        // Digits may stand on either side of the dot, so ".5" and "5." pass, but "." alone does
        // not.
        bool any = digits();
        if (i < s_.size() && s_[i] == '.') {
            ++i;
            any = digits() || any;
        }
        if (!any) fail("expected a number");
        if (i < s_.size() && (s_[i] == 'e' || s_[i] == 'E')) {
            // The exponent is looked at ahead of i and taken only if it has a digit. In "1e" the
            // number is 1 and the "e" is left unread.
            std::size_t j = i + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
                i = j;
                digits();
            }
        }
        // strtod needs a terminated string, which a view into the data does not promise.
        const std::string text(s_.substr(start, i - start));
        const double value = std::strtod(text.c_str(), nullptr);
        // An overflowing value such as 1e999 comes back infinite and is refused, so no infinity
        // enters the pen position from here.
        if (!std::isfinite(value)) fail("number out of range");
        pos_ = i;
        return value;
    }

    // Exactly one character is read, so flags may be run together with what follows: "0110" is
    // flag 0, flag 1 and then the number 10.
    bool flag() {
        if (atEnd() || (s_[pos_] != '0' && s_[pos_] != '1')) fail("expected a flag (0 or 1)");
        return s_[pos_++] == '1';
    }

    // current_ moves only once a segment is complete, so all points of one relative curve are
    // offsets from the same start.
    Point pair(bool relative) {
        const double x = number();
        separator();
        const double y = number();
        return relative ? Point{current_.x + x, current_.y + y} : Point{x, y};
    }

    // A drawing command straight after Z starts a new subpath where the last began.
    void ensureSubpath() {
        if (!out_.hasShape()) out_.moveTo(start_);
    }

    void command() {
        const char c = s_[pos_];
        const bool rel = std::islower(static_cast<unsigned char>(c)) != 0;
        const char op = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string_view("MLHVCSQTAZ").find(op) == std::string_view::npos) {
            // Reached by a number straight after Z, as in "z5", because Z takes no arguments and
            // does not enter the repeat loop.
            if (numberStartsHere()) fail("expected a command");
            fail(std::string("unknown command '") + c + "'");
        }
        ++pos_;
        skipSpace();
        // The pen goes back to the subpath start even when no shape is open, so a second Z in a
        // row changes nothing.
        if (op == 'Z') {
            if (out_.hasShape()) out_.close();
            current_ = start_;
            last_ = Last::Other;
            return;
        }
        bool first = true;
        do {
            drawOne(op, rel, first);
            first = false;
        } while (moreArguments());
    }

    void drawOne(char op, bool rel, bool first) {
        switch (op) {
            case 'M': {
                const Point p = pair(rel);
                if (first) {
                    // start_ is set by the first pair alone: "M0 0 10 0 10 10" makes one move and
                    // two lines, and a later Z returns to (0, 0).
                    out_.moveTo(p);
                    start_ = p;
                } else {
                    out_.lineTo(p);  // further pairs after a move-to are line-tos
                }
                current_ = p;
                last_ = Last::Other;
                return;
            }
            case 'L': {
                const Point p = pair(rel);
                ensureSubpath();
                out_.lineTo(p);
                current_ = p;
                last_ = Last::Other;
                return;
            }
            case 'H':
            case 'V': {
                const double v = number();
                // Copying the pen keeps the other coordinate: from (10, 10), "h20" ends at (30,
                // 10).
                Point p = current_;
                double& axis = op == 'H' ? p.x : p.y;
                axis = rel ? axis + v : v;
                ensureSubpath();
                out_.lineTo(p);
                current_ = p;
                last_ = Last::Other;
                return;
            }
            case 'C': {
                const Point c1 = pair(rel);
                separator();
                const Point c2 = pair(rel);
                separator();
                const Point p = pair(rel);
                cubic(c1, c2, p);
                return;
            }
            case 'S': {
                // Without a cubic just before, the first handle rests on the pen position.
                const Point c1 = last_ == Last::Cubic ? reflect(lastControl_, current_) : current_;
                const Point c2 = pair(rel);
                separator();
                const Point p = pair(rel);
                cubic(c1, c2, p);
                return;
            }
            case 'Q': {
                const Point q = pair(rel);
                separator();
                const Point p = pair(rel);
                quad(q, p);
                return;
            }
            case 'T': {
                // The mirrored point is stored as the new last control, so a run of T commands
                // keeps alternating: after "M0 0 Q5 5 10 0", "T20 0" uses (15, -5).
                const Point q = last_ == Last::Quad ? reflect(lastControl_, current_) : current_;
                quad(q, pair(rel));
                return;
            }
            case 'A': {
                const double rx = number();
                separator();
                const double ry = number();
                separator();
                const double rotation = number();
                separator();
                const bool large = flag();
                separator();
                const bool sweep = flag();
                separator();
                const Point p = pair(rel);
                // arcTo draws from the builder's open shape, so one must exist before the call.
                // After Z, current_ equals start_, so the reopened subpath begins where the arc
                // does.
                ensureSubpath();
                arcTo(out_, current_, rx, ry, rotation, large, sweep, p);
                current_ = p;
                last_ = Last::Other;
                return;
            }
        }
    }

    void cubic(Point c1, Point c2, Point p) {
        ensureSubpath();
        out_.cubicTo(c1, c2, p);
        current_ = p;
        // S mirrors the second control, the one next to the end point.
        lastControl_ = c2;
        last_ = Last::Cubic;
    }

    void quad(Point q, Point p) {
        ensureSubpath();
        out_.quadTo(q, p);
        current_ = p;
        lastControl_ = q;
        last_ = Last::Quad;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    ShapeBuilder out_;
    Point current_;
    Point start_;
    Point lastControl_;
    Last last_ = Last::Other;
};

}  // namespace

std::vector<PathShape> parseSvgPath(std::string_view data) { return Parser(data).run(); }

}  // namespace emulator
