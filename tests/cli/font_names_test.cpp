// Fonts named as people name them: a family with style words, a font file,
// and the messages for a face or a family that is not there.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "emulator/layers/font_faces.h"

namespace cli::testing {
namespace {

// Builds small text scenes around a font setting, renders them through the command, and judges the
// result by the frame's PNG bytes or by the error text. The font argument is pasted in as raw JSON
// members, which lets a case add "face" beside "font". render() writes the scene, runs the command
// and reads back frame 0, so one folder can serve many cases in turn. Names that should mean the
// same face must give identical files, while refused names must give status 2, the expected words
// and no frame.
std::string textScene(const std::string& font, const std::string& string = "Rg") {
    return R"({"name": "scene", "width": 120, "height": 60,
      "layer": {"type": "text", "text": {"string": ")" + string + R"(", "size": 40, "position": [5, 45], )" + font + "}}}";
}

struct Rendered {
    CommandResult run;
    std::string frame;
};

Rendered render(const TempFolder& folder, const TempFolder& capture, const std::string& scene) {
    writeFile(folder.file("scene.json"), scene);
    // The folder is reused from case to case. Without this, a run that fails would leave the
    // previous case's frame to be read below as if it were its own.
    std::filesystem::remove_all(folder.file("out"));
    Rendered r{runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run")), ""};
    r.frame = readFile(folder.file("out/scene_0000.png"));
    return r;
}

TEST(FontNames, StyleWordsAndFilesNameTheSameFaceAsAPattern) {
    TempFolder folder, capture;
    const std::string boldFile = emulator::resolveFont("DejaVu Sans:style=Bold").file;
    // The copy's name has a space, a word that is also a style, and an upper-case ending, and it
    // must still be taken as a file. It lies beside scene.json, so the bare name is enough.
    std::filesystem::copy_file(boldFile, folder.file("Bold Face.TTF"));
    struct Case {
        std::string written, pattern;
    } cases[] = {
        {R"("font": "DejaVu Sans Bold")", R"("font": "DejaVu Sans:style=Bold")"},
        {R"("font": "dejavu serif bold italic")", R"("font": "DejaVu Serif:style=Bold Italic")"},
        {R"("font": "C059 Italic")", R"("font": "C059:style=Italic")"},
        {R"("font": "DejaVu Sans Regular")", R"("font": "DejaVu Sans")"},
        {R"("font": "Bold Face.TTF")", R"("font": "DejaVu Sans:style=Bold")"},
        {R"("font": "Bold Face.TTF", "face": 0)", R"("font": "DejaVu Sans:style=Bold")"},
    };
    // The baseline for the check at the end of the loop. If style words were ignored on both
    // sides, the two renders would still match each other, and only the difference from this frame
    // would show it.
    const Rendered regular = render(folder, capture, textScene(R"("font": "DejaVu Sans")"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const Rendered written = render(folder, capture, textScene(c.written));
        const Rendered pattern = render(folder, capture, textScene(c.pattern));
        ASSERT_EQ(written.run.status, 0) << written.run.err;
        ASSERT_EQ(pattern.run.status, 0) << pattern.run.err;
        // Status 0 alone is not enough, since a render can succeed and still print a warning.
        EXPECT_EQ(written.run.err, "");
        EXPECT_FALSE(written.frame.empty());
        // Compared inside EXPECT_TRUE so that a failure does not print two binary PNG files.
        EXPECT_TRUE(written.frame == pattern.frame);
        // "DejaVu Sans Regular" is paired with the plain family, so its frame must equal the
        // baseline and is left out here.
        if (c.pattern != R"("font": "DejaVu Sans")") {
            EXPECT_FALSE(written.frame == regular.frame) << "another face";
        }
    }
}

TEST(FontNames, AFaceOrFamilyThatIsNotThereSaysWhatIs) {
    TempFolder folder, capture;
    std::filesystem::copy_file(emulator::resolveFont("DejaVu Sans").file, folder.file("one.ttf"));
    struct Case {
        std::string font;
        // Each part must occur somewhere in the error output; their order and the text between
        // them are not checked.
        std::vector<std::string> message;
    } cases[] = {
        {R"("font": "DejaVu Serif Thin")",
         {"layer.text.font: font \"DejaVu Serif Thin\": DejaVu Serif has no style \"Thin\"; its styles are \"Book\", "
          "\"Bold\", \"Bold Italic\""}},
        {R"("font": "C059:style=Heavy")", {"is not installed", "C059 has the styles \"Roman\", \"Bold\""}},
        {R"("font": "DejaVu Sanz")",
         {"font \"DejaVu Sanz\" is not installed (fontconfig would substitute \"DejaVu Sans:style=Book\"); the nearest "
          "installed families: \"DejaVu Sans\" (Book, Bold, Bold Oblique"}},
        {R"("font": "one.ttf", "face": 2)", {"holds 1 face; face 2 is not one of them (faces count from 0)"}},
        {R"("font": "missing.otf")", {"layer.text.font: font file ", "missing.otf is not there"}},
        {R"("font": "DejaVu Sans", "face": 1)", {"layer.text.face: a face number picks a face of a font file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const Rendered r = render(folder, capture, textScene(c.font));
        EXPECT_EQ(r.run.status, 2);
        for (const std::string& part : c.message) EXPECT_NE(r.run.err.find(part), std::string::npos) << r.run.err;
        EXPECT_TRUE(r.frame.empty());
    }
}

TEST(FontNames, MissingGlyphsAreNamedOnce) {
    TempFolder folder, capture;
    // The first Japanese character comes twice in the string but once in the expected warning,
    // which lists the missing characters in order of first appearance.
    const Rendered r = render(folder, capture, textScene(R"("font": "DejaVu Sans")", "A\u65e5\u672c\u65e5"));
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    // The whole error output is compared, so a second warning, or one for each repeated character,
    // would fail.
    EXPECT_EQ(r.run.err, "warning: scene.json: layer.text.string: DejaVu Sans Book has no glyphs for "
                         "\"\u65e5\u672c\" (U+65E5 U+672C); the font's missing-glyph shape stands in for them\n");
    EXPECT_FALSE(r.frame.empty());
}

}  // namespace
}  // namespace cli::testing
