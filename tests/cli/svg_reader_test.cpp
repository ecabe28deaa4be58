// SVG files read as shapes: each element and transform kind against vertices
// written out by hand, and the files that must be refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/input_error.h"
#include "scene/svg/reader.h"
#include "cli/temp_folder.h"
#include "support/expected_shapes.h"
#include "support/nested_svg.h"

namespace cli::testing {
namespace {

// The handle length of a quarter circle of radius 1 drawn as one cubic.
constexpr double K = 0.55228474983079339840;

using emulator::testing::corner;
using emulator::testing::ExpectedShape;
using emulator::testing::V;

// The expected shapes stand in document order. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct SvgCase {
    const char* name;
    std::string body;  // inside <svg width="20" height="20"> unless it starts with "<svg"
    std::vector<ExpectedShape> expected;
};

// Only a body that starts with "<svg" at its first character is used as it is, which lets a case
// set its own size or viewBox. The wrapper declares the xlink prefix because one case refers to
// its path through xlink:href. The raw strings use the delimiter ~ because markup such as
// translate(5)" would end a plain one.
std::string document(const std::string& body) {
    if (body.rfind("<svg", 0) == 0) return body;
    return R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="20" height="20">)~" +
           body + "</svg>";
}

// Fits a 10 x 10 box into 100 x 50, so the scales are 10 across and 5 down. Meet takes 5 and
// leaves 50 spare across: the offset is 0, 25 or 50 for min, mid or max. Slice takes 10 and
// overflows by 50 down: the offset is 0, -25 or -50. None keeps both scales. The diagonal's two
// ends show offset and scale together.
std::string viewBoxed(const std::string& ratio) {
    return "<svg width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='" + ratio +
           "'><path d='M0 0 L10 10'/></svg>";
}

const SvgCase cases[] = {
    {"Path", R"~(<path d="M0 0 L10 0 L10 10 Z"/>)~", {{true, {corner(0, 0), corner(10, 0), corner(10, 10)}}}},
    {"PathSubpathsInOrder", R"~(<path d="M0 0 L1 0 M5 5 L6 5"/>)~",
     {{false, {corner(0, 0), corner(1, 0)}}, {false, {corner(5, 5), corner(6, 5)}}}},
    {"Rect", R"~(<rect x="1" y="2" width="3" height="4"/>)~",
     {{true, {corner(1, 2), corner(4, 2), corner(4, 6), corner(1, 6)}}}},
    {"RoundedRect", R"~(<rect width="10" height="8" rx="2"/>)~",
     {{true, {{2, 0, 2 - 2 * K, 0, 2, 0},
        {8, 0, 8, 0, 8 + 2 * K, 0},
        {10, 2, 10, 2 - 2 * K, 10, 2},
        {10, 6, 10, 6, 10, 6 + 2 * K},
        {8, 8, 8 + 2 * K, 8, 8, 8},
        {2, 8, 2, 8, 2 - 2 * K, 8},
        {0, 6, 0, 6 + 2 * K, 0, 6},
        {0, 2, 0, 2, 0, 2 - 2 * K}}}}},
    {"RoundedRectRadiiClamped", R"~(<rect width="4" height="4" rx="9" ry="9"/>)~",
     {{true, {{2, 0, 2 - 2 * K, 0, 2 + 2 * K, 0},
        {4, 2, 4, 2 - 2 * K, 4, 2 + 2 * K},
        {2, 4, 2 + 2 * K, 4, 2 - 2 * K, 4},
        {0, 2, 0, 2 + 2 * K, 0, 2 - 2 * K}}}}},
    {"Circle", R"~(<circle cx="5" cy="5" r="5"/>)~",
     {{true, {{10, 5, 10, 5 - 5 * K, 10, 5 + 5 * K},
        {5, 10, 5 + 5 * K, 10, 5 - 5 * K, 10},
        {0, 5, 0, 5 + 5 * K, 0, 5 - 5 * K},
        {5, 0, 5 - 5 * K, 0, 5 + 5 * K, 0}}}}},
    {"Ellipse", R"~(<ellipse rx="4" ry="2"/>)~",
     {{true, {{4, 0, 4, -2 * K, 4, 2 * K},
        {0, 2, 4 * K, 2, -4 * K, 2},
        {-4, 0, -4, 2 * K, -4, -2 * K},
        {0, -2, -4 * K, -2, 4 * K, -2}}}}},
    {"Line", R"~(<line x1="1" y1="2" x2="3" y2="4"/>)~", {{false, {corner(1, 2), corner(3, 4)}}}},
    {"Polyline", R"~(<polyline points="0,0 10,0 10,10"/>)~", {{false, {corner(0, 0), corner(10, 0), corner(10, 10)}}}},
    {"Polygon", R"~(<polygon points="0 0,10 0 10 10"/>)~", {{true, {corner(0, 0), corner(10, 0), corner(10, 10)}}}},
    {"Translate", R"~(<path transform="translate(5 6)" d="M0 0 L1 0"/>)~", {{false, {corner(5, 6), corner(6, 6)}}}},
    {"TranslateOneNumber", R"~(<path transform="translate(5)" d="M0 0 L1 0"/>)~", {{false, {corner(5, 0), corner(6, 0)}}}},
    {"Scale", R"~(<path transform="scale(2,3)" d="M1 1 L2 1"/>)~", {{false, {corner(2, 3), corner(4, 3)}}}},
    {"Rotate", R"~(<path transform="rotate(90)" d="M1 0 L2 0"/>)~", {{false, {corner(0, 1), corner(0, 2)}}}},
    {"RotateAboutCentre", R"~(<path transform="rotate(90 10 10)" d="M11 10 L12 10"/>)~",
     {{false, {corner(10, 11), corner(10, 12)}}}},
    {"RotateMovesTangents", R"~(<path transform="rotate(-90)" d="M0 0 C 1 0 2 1 2 2"/>)~",
     {{false, {{0, 0, 0, 0, 0, -1}, {2, -2, 1, -2, 2, -2}}}}},
    {"SkewX", R"~(<path transform="skewX(45)" d="M0 0 L0 10"/>)~", {{false, {corner(0, 0), corner(10, 10)}}}},
    {"SkewY", R"~(<path transform="skewY(45)" d="M0 0 L10 0"/>)~", {{false, {corner(0, 0), corner(10, 10)}}}},
    {"Matrix", R"~(<path transform="matrix(1 2 3 4 5 6)" d="M1 1 L0 0"/>)~", {{false, {corner(9, 12), corner(5, 6)}}}},
    {"ListAppliesRightToLeft", R"~(<path transform="translate(10 0) scale(2)" d="M1 1 L2 1"/>)~",
     {{false, {corner(12, 2), corner(14, 2)}}}},
    {"NestedGroupsAndUse",
     R"~(<g transform="translate(10 0)"><g transform="scale(2)"><path id="p" d="M1 1 L2 1"/></g></g>
        <use xlink:href="#p" x="100" y="0"/><use href="#p" transform="rotate(90)"/>)~",
     {{false, {corner(12, 2), corner(14, 2)}},
      {false, {corner(101, 1), corner(102, 1)}},
      {false, {corner(-1, 1), corner(-1, 2)}}}},
    {"UseOfSymbolMapsItsViewBox",
     R"~(<defs><path id="unused" d="M0 0 L1 1"/></defs>
        <symbol id="s" viewBox="0 0 10 10"><path d="M0 0 L10 10"/></symbol>
        <use href="#s" x="5" y="5" width="20" height="20"/>)~",
     {{false, {corner(5, 5), corner(25, 25)}}}},
    {"NestedSvg", R"~(<g><svg x="10" y="10" width="20" height="20" viewBox="0 0 2 2"><path d="M0 0 L2 2"/></svg></g>)~",
     {{false, {corner(10, 10), corner(30, 30)}}}},
    {"ViewBoxOffset", R"~(<svg width="10" height="10" viewBox="5 5 10 10"><path d="M5 5 L15 15"/></svg>)~",
     {{false, {corner(0, 0), corner(10, 10)}}}},
    {"AspectDefaultIsMidMeet", R"~(<svg width="100" height="50" viewBox="0 0 10 10"><path d="M0 0 L10 10"/></svg>)~",
     {{false, {corner(25, 0), corner(75, 50)}}}},
    {"AspectMinMeet", viewBoxed("xMinYMin meet"), {{false, {corner(0, 0), corner(50, 50)}}}},
    {"AspectMaxMeet", viewBoxed("xMaxYMax"), {{false, {corner(50, 0), corner(100, 50)}}}},
    {"AspectMidSlice", viewBoxed("xMidYMid slice"), {{false, {corner(0, -25), corner(100, 75)}}}},
    {"AspectMinMaxSlice", viewBoxed("xMinYMax slice"), {{false, {corner(0, -50), corner(100, 50)}}}},
    {"AspectNone", viewBoxed("none"), {{false, {corner(0, 0), corner(100, 50)}}}},
    {"Units", R"~(<svg width="1in" height="1in" viewBox="0 0 1 1"><path d="M0 0 L1 1"/></svg>)~",
     {{false, {corner(0, 0), corner(96, 96)}}}},
    {"HiddenSkipped",
     R"~(<path display="none" d="M0 0 L1 1"/><g style="fill: red; display : none"><path d="M0 0 L2 2"/></g>
        <path d="M3 3 L4 4"/>)~",
     {{false, {corner(3, 3), corner(4, 4)}}}},
    {"LoneMovesDropped", R"~(<path d="M0 0 L5 0 m 0 0"/><path d="M7 7"/>)~", {{false, {corner(0, 0), corner(5, 0)}}}},
    {"EditorElementsIgnored",
     R"~(<title>logo</title><metadata><x/></metadata><sodipodi:namedview xmlns:sodipodi="x"/><path d="M0 0 L1 0"/>)~",
     {{false, {corner(0, 0), corner(1, 0)}}}},
    // Percentages are of the nearest viewport in user units: the viewBox's size, not the pixels it fills.
    {"PercentOfTheViewBox",
     R"~(<svg width="200" height="100" viewBox="0 0 100 50"><rect x="10%" y="10%" width="50%" height="50%"/></svg>)~",
     {{true, {corner(20, 10), corner(120, 10), corner(120, 60), corner(20, 60)}}}},
    // r of 10 % of sqrt((30² + 40²) / 2) = 3.5355 user units, twice that in pixels.
    {"PercentRadius", R"~(<svg width="60" height="80" viewBox="0 0 30 40"><circle r="10%"/></svg>)~",
     {{true, {{7.0710678118654755, 0, 7.0710678118654755, -7.0710678118654755 * K, 7.0710678118654755,
               7.0710678118654755 * K},
              {0, 7.0710678118654755, 7.0710678118654755 * K, 7.0710678118654755, -7.0710678118654755 * K,
               7.0710678118654755},
              {-7.0710678118654755, 0, -7.0710678118654755, 7.0710678118654755 * K, -7.0710678118654755,
               -7.0710678118654755 * K},
              {0, -7.0710678118654755, -7.0710678118654755 * K, -7.0710678118654755, 7.0710678118654755 * K,
               -7.0710678118654755}}}}},
    // The inner svg is 50 × 50 user units at x = 50; its 10-unit box scales by 5, the root's by 2.
    {"NestedSvgInPercent",
     R"~(<svg width="200" height="100" viewBox="0 0 100 50"><svg x="50%" width="50%" height="100%" viewBox="0 0 10 10">
        <path d="M0 0 L10 10"/></svg></svg>)~",
     {{false, {corner(100, 0), corner(200, 100)}}}},
    {"UseOfSymbolFillsTheViewport",
     R"~(<symbol id="s" viewBox="0 0 10 10"><path d="M0 0 L10 10"/></symbol><use href="#s"/>
        <use href="#s" x="2" width="50%" height="50%"/>)~",
     {{false, {corner(0, 0), corner(20, 20)}}, {false, {corner(2, 0), corner(12, 10)}}}},
    {"EmptyShapesDrawNothing", R"~(<rect width="0" height="5"/><circle r="0"/><path d="M1 1 L2 2"/>)~",
     {{false, {corner(1, 1), corner(2, 2)}}}},
};

// gtest finds this by the type's namespace, so it has to stay beside the struct. Without it, a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const SvgCase& c, std::ostream* out) { *out << c.name; }

// Empty on purpose: it only ties the parameter type to the tests, which read their case through
// GetParam().
class SvgShapes : public ::testing::TestWithParam<SvgCase> {};

TEST_P(SvgShapes, GiveTheVerticesWrittenByHand) {
    const SvgCase& c = GetParam();
    emulator::testing::expectShapes(scene::svg::parseSvg(document(c.body), "case.svg").shapes, c.expected);
}

// The last argument replaces gtest's running index with the case's name, so a single case can be
// picked by filter and keeps its name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(Svg, SvgShapes, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgFile, SizeComesFromWidthAndHeightOrTheViewBox) {
    const scene::svg::Drawing sized = scene::svg::parseSvg(R"~(<svg width="30mm" height="12" viewBox="0 0 1 1"><path d="M0 0 L1 1"/></svg>)~", "a.svg");
    EXPECT_NEAR(sized.width, 30 * 96 / 25.4, 1e-9);
    EXPECT_EQ(sized.height, 12);
    const scene::svg::Drawing boxed = scene::svg::parseSvg(R"~(<svg viewBox="-8 0 16 24"><path d="M0 0 L1 1"/></svg>)~", "a.svg");
    EXPECT_EQ(boxed.width, 16);
    EXPECT_EQ(boxed.height, 24);
}

TEST(SvgFile, CountsWhatItSkipsAndTheSubpathsThatDrawNothing) {
    const scene::svg::Drawing d = scene::svg::parseSvg(document(R"~(<text>Hi</text><image href="x.png"/><text>again</text>
        <linearGradient id="g"><stop/></linearGradient><path d="M0 0 L1 1 M4 4 M5 5"/>)~"), "a.svg");
    EXPECT_EQ(d.shapes.size(), 1u);
    EXPECT_EQ(d.emptySubpaths, 2);
    EXPECT_EQ(scene::svg::skippedSummary(d), "skipped elements that carry no path: 2 text, 1 image, 1 linearGradient");
}

// What would clip, mask, mark or pattern a shape is named from inside <defs> too; what
// defs hold only to be used or painted with (shapes, gradients) is not.
TEST(SvgFile, NamesTheEffectsItSkipsInsideDefinitions) {
    const scene::svg::Drawing d = scene::svg::parseSvg(document(R"~(<defs><clipPath id="c"><rect width="1" height="1"/>
        </clipPath><g><mask id="m"/><marker id="k"/></g><pattern id="p"/><linearGradient id="g"/><text>A</text>
        <path id="q" d="M0 0 L1 1"/></defs><clipPath id="d"/><use href="#q"/>)~"), "a.svg");
    EXPECT_EQ(d.shapes.size(), 1u);
    EXPECT_EQ(scene::svg::skippedSummary(d),
              "skipped elements that carry no path: 2 clipPath, 1 mask, 1 marker, 1 pattern, 1 text");
}

// The message is a fragment that may sit anywhere in the error, so a row can include the position
// in the file or leave it out.
struct RefusedCase {
    const char* name;
    std::string text;
    std::string message;
};

// Each level uses the one below ten times: 10^8 groups from a few lines, none
// drawing anything, so only the count of elements visited can stop it.
std::string useBomb() {
    // The bottom group is empty, so no level ever adds a shape, and a limit on shapes or vertices
    // would never be reached.
    std::string s = "<svg width='1' height='1'><defs><g id='l0'/>";
    for (int level = 1; level <= 8; ++level) {
        s += "<g id='l" + std::to_string(level) + "'>";
        // Each level refers only to the one before it, so there is no cycle for the cycle check to
        // find. The text grows by ten short elements a level while the work grows tenfold.
        for (int i = 0; i < 10; ++i) s += "<use href='#l" + std::to_string(level - 1) + "'/>";
        s += "</g>";
    }
    // Groups inside defs are not drawn where they stand; this last use is what sets off the whole
    // expansion.
    return s + "</defs><use href='#l8'/></svg>";
}

const RefusedCase refused[] = {
    {"Empty", "", "bad.svg:1:1: malformed XML: No document element found"},
    {"Malformed", "<svg width='1' height='1'>\n  <path d='M0 0 L1 1'>\n</svg>", "bad.svg:3:3: malformed XML: Start-end tags mismatch"},
    {"NotSvg", "<html/>", "bad.svg:1:2: the root element is <html>, not <svg>"},
    {"NoSize", "<svg><path d='M0 0 L1 1'/></svg>", "the file's size is unknown or empty"},
    {"EntityExpansion",
     "<?xml version='1.0'?>\n<!DOCTYPE svg [<!ENTITY a 'M0 0 L1 1 '><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>"
     "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;'>]>\n<svg width='1' height='1'><path d='&c;'/></svg>",
     "bad.svg:3:28: <path>: attribute d: uses the entity &c;, and entities are never expanded"},
    {"ExternalEntity",
     "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><svg width='1' height='1'><polygon points='&x;'/></svg>",
     "attribute points: uses the entity &x;, and entities are never expanded"},
    {"ExternalReference", "<svg width='1' height='1'><use href='other.svg#logo'/></svg>",
     "<use> refers to \"other.svg#logo\" outside this file"},
    {"MissingReference", "<svg width='1' height='1'><use href='#nothing'/></svg>", "which no element has as its id"},
    {"UseCycle", "<svg width='1' height='1'><g id='a'><use href='#a'/></g></svg>", "which contains this <use>"},
    {"UseBomb", useBomb(), "more than 400000 elements to be drawn"},
    {"DeepNesting", nestedGroupsSvg(10000), "elements nest more than 256 deep"},
    {"BadTransform", "<svg width='1' height='1'>\n<path transform='rotate(1 2)' d='M0 0 L1 1'/></svg>",
     "bad.svg:2:2: <path>: attribute transform: rotate takes 1 or 3 numbers, not 2"},
    {"UnknownTransform", "<svg width='1' height='1'><g transform='spin(3)'/></svg>", "\"spin\" is not a transform"},
    {"BadPathData", "<svg width='1' height='1'><path d='M0 0 L x'/></svg>", "<path>: attribute d: at character 8: expected a number"},
    {"NegativeSize", "<svg width='1' height='1'><rect width='-2' height='2'/></svg>", "<rect>: attribute width: is negative"},
    {"OddPoints", "<svg width='1' height='1'><polyline points='0 0 1'/></svg>", "holds an odd count of numbers (3)"},
    {"BadUnit", "<svg width='1' height='1'><circle r='2em'/></svg>", "\"em\" is not a length unit"},
    {"BadViewBox", "<svg viewBox='0 0 0 4'/>", "the width and height must be above 0"},
};

// An overload for this struct, for the same reason as the one for the drawn cases.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedSvg : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSvg, GivesItsMessage) {
    const RefusedCase& c = GetParam();
    try {
        scene::svg::parseSvg(c.text, "bad.svg");
        FAIL() << "read without an error";
    } catch (const platform::InputError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << "printed: " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Svg, RefusedSvg, ::testing::ValuesIn(refused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgFile, AHundredMegabyteAttributeIsRefusedUnread) {
    TempFolder folder;
    {
        std::ofstream out(folder.file("huge.svg"), std::ios::binary);
        out << "<svg width='1' height='1'><path d='M0 0";
        const std::string chunk(1 << 20, ' ');
        for (int i = 0; i < 100; ++i) out << chunk;
        out << "L1 1'/></svg>";
    }
    try {
        scene::svg::readSvgFile(folder.file("huge.svg"), "huge.svg");
        FAIL() << "read without an error";
    } catch (const platform::InputError& e) {
        EXPECT_STREQ(e.what(), "huge.svg: the file is 100 MB; SVG files up to 16 MB are read");
    }
}

}  // namespace
}  // namespace cli::testing
