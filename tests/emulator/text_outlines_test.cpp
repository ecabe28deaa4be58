/*
 * Checks textOutlines and resolveFont against the font file itself. RawFace opens the file that
 * resolveFont names directly through FreeType and supplies unscaled contours, advances and line
 * height, from which the tests derive the positions textOutlines must return. Layer y points down
 * while font y points up, so comparisons with font points flip the sign. The tests need the DejaVu
 * Sans family installed, in regular and bold, because resolveFont throws rather than fall back to
 * another font.
 */
#include "emulator/layers/text_outlines.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace emulator::testing {
namespace {

const char* const sans = "DejaVu Sans";

// The font file opened straight through FreeType, to compare against.
class RawFace {
public:
    // A constructor cannot use the ASSERT macros, as they return from the function, so failures
    // here are recorded and construction goes on.
    explicit RawFace(const std::string& pattern) {
        const ResolvedFont font = resolveFont(pattern);
        EXPECT_EQ(FT_Init_FreeType(&lib_), 0);
        EXPECT_EQ(FT_New_Face(lib_, font.file.c_str(), font.faceIndex, &face_), 0);
    }
    // The face goes first: FT_Done_FreeType also destroys the library's faces, so the opposite
    // order would release the face twice. The null checks cover a constructor whose FreeType calls
    // failed.
    ~RawFace() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    // Still owned by this object, so it must not be used after the RawFace is gone.
    FT_Face face() const { return face_; }
    // Pixels per font unit, where size is the height of the em. With 2000 units per em, size 100
    // gives 0.05.
    double scaleFor(double size) const { return size / face_->units_per_EM; }

    // The result lives in the face's single glyph slot, so the next call to outline or advance
    // overwrites it. Unscaled loading keeps whole font units, free of rounding and hinting.
    const FT_Outline& outline(char c) {
        EXPECT_EQ(FT_Load_Char(face_, static_cast<unsigned char>(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        return face_->glyph->outline;
    }
    double advance(char c, double size) {
        // Called only to load the glyph; the advance is then in font units, like the points.
        outline(c);
        return face_->glyph->advance.x * scaleFor(size);
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

TEST(TextOutlines, OneClosedShapePerContour) {
    struct Case {
        const char* text;
        std::size_t shapes;
    };
    // An "o" has an outer and an inner contour, an "i" a stem and a dot. Empty text and a space
    // are valid and draw nothing.
    for (const Case& c : {Case{"o", 2}, Case{"i", 2}, Case{"", 0}, Case{" ", 0}}) {
        SCOPED_TRACE(c.text);
        const std::vector<PathShape> shapes = textOutlines({c.text, sans, 100, 0, 0});
        ASSERT_EQ(shapes.size(), c.shapes);
        for (const PathShape& s : shapes) {
            EXPECT_TRUE(s.closed);
            EXPECT_GE(s.vertices.size(), 2u);
        }
    }
}

TEST(TextOutlines, WordHasTheFontsContourCount) {
    const std::string word = "Knotwisp&B8";
    RawFace raw(sans);
    int contours = 0;
    // Only the count is used before the next glyph replaces the outline.
    for (char c : word) contours += raw.outline(c).n_contours;
    EXPECT_EQ(textOutlines({word, sans, 48, 10, 60}).size(), static_cast<std::size_t>(contours));
}

// Every vertex is an on-curve point of the font or the implied midpoint of two
// off-curve points; every curved segment is a quadratic raised exactly, with its
// control at one of the font's off-curve points; straight ones have no handles.
TEST(TextOutlines, QuadraticContoursAreRaisedExactly) {
    const double size = 100, x0 = 20, y0 = 150;
    RawFace raw(sans);
    // Pixels per font unit at this size, used below to turn layer coordinates back into font
    // units.
    const double k = raw.scaleFor(size);
    for (char c : std::string("oS@")) {
        SCOPED_TRACE(std::string(1, c));
        const FT_Outline& o = raw.outline(c);
        std::set<std::pair<long, long>> onPoints, offPoints;  // in font units * 2 to hold midpoints
        // FreeType stores the index of each contour's last point, so the next contour starts one
        // after it. The step expression reads that entry before contour moves on.
        for (int contour = 0, first = 0; contour < o.n_contours; first = o.contours[contour++] + 1) {
            const int last = o.contours[contour];
            for (int i = first; i <= last; ++i) {
                // Contours are closed, so the last point is followed by the first.
                const int next = i == last ? first : i + 1;
                const bool on = FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON;
                ASSERT_NE(FT_CURVE_TAG(o.tags[i]), FT_CURVE_TAG_CUBIC) << "expected a quadratic font";
                (on ? onPoints : offPoints).insert({2 * o.points[i].x, 2 * o.points[i].y});
                // TrueType leaves out an on-curve point halfway between two off-curve neighbours.
                // In doubled units the midpoint is simply their sum: 10 and 13 give 23, which
                // stands for 11.5.
                if (!on && FT_CURVE_TAG(o.tags[next]) != FT_CURVE_TAG_ON)
                    onPoints.insert({o.points[i].x + o.points[next].x, o.points[i].y + o.points[next].y});
            }
        }
        // Inverts the placement: subtract the origin, divide by the scale, flip y, then double to
        // match the sets. Rounding absorbs the floating-point error, so points can be looked up
        // exactly.
        const auto fontUnits = [&](double x, double y) {
            return std::make_pair(std::lround(2 * (x - x0) / k), std::lround(2 * -(y - y0) / k));
        };

        const std::vector<PathShape> shapes = textOutlines({std::string(1, c), sans, size, x0, y0});
        ASSERT_EQ(shapes.size(), static_cast<std::size_t>(o.n_contours));
        int curved = 0;
        for (const PathShape& s : shapes) {
            const int n = static_cast<int>(s.vertices.size());
            for (int j = 0; j < n; ++j) {
                const PF_PathVertex& a = s.vertices[j];
                const PF_PathVertex& b = s.vertices[(j + 1) % n];
                EXPECT_EQ(onPoints.count(fontUnits(a.x, a.y)), 1u) << a.x << "," << a.y;
                // Exact equality is right here, because a straight segment's handles are copies of
                // its own end points.
                const bool straight = a.tan_out_x == a.x && a.tan_out_y == a.y && b.tan_in_x == b.x &&
                                      b.tan_in_y == b.y;
                if (straight) continue;
                ++curved;
                // Raising a quadratic puts each handle two thirds of the way to the control point,
                // so 1.5 times the handle's offset recovers it: a control 30 away gives a handle
                // 20 away, and 1.5 * 20 is 30. Both ends must lead to the same point.
                const double qx = a.x + 1.5 * (a.tan_out_x - a.x), qy = a.y + 1.5 * (a.tan_out_y - a.y);
                EXPECT_NEAR(b.x + 1.5 * (b.tan_in_x - b.x), qx, 1e-9);
                EXPECT_NEAR(b.y + 1.5 * (b.tan_in_y - b.y), qy, 1e-9);
                EXPECT_EQ(offPoints.count(fontUnits(qx, qy)), 1u) << qx << "," << qy;
            }
        }
        // Without this, outlines made only of straight segments would skip the curve checks and
        // pass.
        EXPECT_GT(curved, 0);
    }
}

TEST(TextOutlines, CoordinatesScaleExactlyWithSize) {
    // Any grid fitting would break the exact ratio, most of all at an odd size.
    for (double size : {100.0, 13.7}) {
        SCOPED_TRACE(size);
        const double x0 = 30, y0 = 40;
        const std::vector<PathShape> small = textOutlines({"Ag", sans, size, x0, y0});
        const std::vector<PathShape> large = textOutlines({"Ag", sans, 2 * size, x0, y0});
        ASSERT_EQ(small.size(), large.size());
        // Two empty results would also match in size, and the loop would then check nothing.
        ASSERT_FALSE(small.empty());
        for (std::size_t s = 0; s < small.size(); ++s) {
            ASSERT_EQ(small[s].vertices.size(), large[s].vertices.size());
            for (std::size_t i = 0; i < small[s].vertices.size(); ++i) {
                const PF_PathVertex& a = small[s].vertices[i];
                const PF_PathVertex& b = large[s].vertices[i];
                // Only the offset from the origin scales, so it is subtracted first: a point 12
                // right of x0 must land 24 right of it at double size.
                EXPECT_NEAR(b.x - x0, 2 * (a.x - x0), 1e-9);
                EXPECT_NEAR(b.y - y0, 2 * (a.y - y0), 1e-9);
                EXPECT_NEAR(b.tan_in_x - x0, 2 * (a.tan_in_x - x0), 1e-9);
                EXPECT_NEAR(b.tan_out_y - y0, 2 * (a.tan_out_y - y0), 1e-9);
            }
        }
    }
}

TEST(TextOutlines, GlyphsSitOnTheBaselineAndFollowThePen) {
    const double size = 100, x0 = 10, y0 = 200;
    RawFace raw(sans);
    const std::vector<PathShape> one = textOutlines({"o", sans, size, x0, y0});
    const std::vector<PathShape> two = textOutlines({"oo", sans, size, x0, y0});
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(two.size(), 4u);

    // Layer y points down: an "o" lies above its baseline, up to about the x-height.
    double top = y0, bottom = 0;
    // Starting top at the baseline and bottom at 0 works because the glyph is expected above y0
    // and at positive y.
    for (const PathShape& s : one)
        for (const PF_PathVertex& v : s.vertices) {
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
    // With size 100 and the baseline at 200, the top must lie above 160 and the bottom between 195
    // and 205. The margin leaves room for round letters, which dip slightly below the baseline.
    EXPECT_LT(top, y0 - 0.4 * size);
    EXPECT_GT(bottom, y0 - 0.05 * size);
    EXPECT_LT(bottom, y0 + 0.05 * size);

    const double advance = raw.advance('o', size);
    // Shapes come in text order, so 0 and 1 belong to the first "o" and 2 and 3 to the second,
    // which may differ only by the advance in x.
    for (std::size_t s = 0; s < 2; ++s)
        for (std::size_t i = 0; i < one[s].vertices.size(); ++i) {
            EXPECT_NEAR(two[s].vertices[i].x, one[s].vertices[i].x, 1e-9);
            EXPECT_NEAR(two[s + 2].vertices[i].x, one[s].vertices[i].x + advance, 1e-9);
            EXPECT_NEAR(two[s + 2].vertices[i].y, one[s].vertices[i].y, 1e-9);
        }
}

TEST(TextOutlines, NewlineMovesDownOneLineHeight) {
    const double size = 50;
    RawFace raw(sans);
    // The font's own baseline distance, scaled like the glyphs.
    const double lineHeight = raw.face()->height * raw.scaleFor(size);
    const std::vector<PathShape> first = textOutlines({"i", sans, size, 0, 100});
    const std::vector<PathShape> both = textOutlines({"i\ni", sans, size, 0, 100});
    ASSERT_EQ(both.size(), 2 * first.size());
    for (std::size_t s = 0; s < first.size(); ++s)
        for (std::size_t i = 0; i < first[s].vertices.size(); ++i) {
            // Equal x shows that the pen also returns to the left edge; otherwise the second "i"
            // would be shifted by one advance.
            EXPECT_NEAR(both[s + first.size()].vertices[i].x, first[s].vertices[i].x, 1e-9);
            EXPECT_NEAR(both[s + first.size()].vertices[i].y, first[s].vertices[i].y + lineHeight, 1e-9);
        }
}

TEST(TextOutlines, RejectsANonPositiveSize) {
    // Zero is refused as well as negative sizes, with an exception and not an empty result.
    EXPECT_THROW(textOutlines({"o", sans, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(textOutlines({"o", sans, -5, 0, 0}), std::invalid_argument);
}

TEST(ResolveFont, FindsTheRequestedFamilyAndStyle) {
    const ResolvedFont regular = resolveFont("DejaVu Sans");
    const ResolvedFont bold = resolveFont("DejaVu Sans:style=Bold");
    // Family and style are matched without regard to case, so this must find the same file as the
    // line above.
    const ResolvedFont lower = resolveFont("dejavu sans:style=bold");
    EXPECT_EQ(bold.file, lower.file);
    EXPECT_NE(regular.file, bold.file);

    RawFace regularFace("DejaVu Sans");
    RawFace boldFace("DejaVu Sans:style=Bold");
    // The flags are read from the opened files, which proves that the second file really is bold
    // and not merely a different one.
    EXPECT_EQ(regularFace.face()->style_flags & FT_STYLE_FLAG_BOLD, 0);
    EXPECT_NE(boldFace.face()->style_flags & FT_STYLE_FLAG_BOLD, 0);
    EXPECT_STREQ(boldFace.face()->family_name, "DejaVu Sans");
}

TEST(ResolveFont, RefusesToSubstitute) {
    struct Case {
        const char* pattern;
        const char* requested;  // how the message names what was asked for
    };
    // A missing style or weight of an installed family is refused just like an unknown family, so
    // the nearest match is never used silently.
    for (const Case& c : {Case{"Comic Foo", "\"Comic Foo\""}, Case{"DejaVu Sans:style=Heavy", "\"DejaVu Sans:style=Heavy\""},
                          Case{"DejaVu Sans:weight=210", "\"DejaVu Sans:weight=210\""}}) {
        SCOPED_TRACE(c.pattern);
        try {
            resolveFont(c.pattern);
            FAIL() << "no error";
        } catch (const FontError& e) {
            const std::string what = e.what();
            // The message has to quote the request as it was written, say that it is missing, and
            // name the font that would have been used instead.
            EXPECT_NE(what.find(c.requested), std::string::npos) << what;
            EXPECT_NE(what.find("is not installed"), std::string::npos) << what;
            EXPECT_NE(what.find("would substitute \""), std::string::npos) << what;
        }
    }
    // The same error passes through textOutlines, so no text is drawn in a substitute font.
    EXPECT_THROW(textOutlines({"o", "Comic Foo", 100, 0, 0}), FontError);
}

}  // namespace
}  // namespace emulator::testing
