/*
 * Turns a font name into a file and face index, and reports what is installed or lacking. A name
 * ending in a font extension goes straight to FreeType; anything else goes to fontconfig, whose
 * answer is compared with the request and refused if it is a substitute. Only a family that is not
 * installed leads to a second attempt, which splits the name into family and style words. The
 * public functions that reach fontconfig, FreeType or HarfBuzz take the layout lock, and the
 * helpers rely on it being held.
 */
#include "emulator/layers/font_faces.h"

#include <hb.h>
#include <strings.h>

#include <algorithm>
#include <memory>

#include "emulator/layers/font_config.h"

namespace emulator {
namespace {

using PatternPtr = std::unique_ptr<FcPattern, Deleter<FcPattern, FcPatternDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, Deleter<FcFontSet, FcFontSetDestroy>>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, Deleter<FcObjectSet, FcObjectSetDestroy>>;
using HbBufferPtr = std::unique_ptr<hb_buffer_t, Deleter<hb_buffer_t, hb_buffer_destroy>>;

// Asks for value 0, 1, 2 and so on until fontconfig reports no match, so a missing property gives
// an empty vector. The strings are copied because the pattern owns them.
std::vector<std::string> stringValues(FcPattern* pattern, const char* object) {
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
        values.emplace_back(reinterpret_cast<const char*>(value));
    return values;
}

bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool containsIgnoringCase(const std::vector<std::string>& values, const std::string& wanted) {
    return std::any_of(values.begin(), values.end(), [&](const std::string& v) { return sameName(v, wanted); });
}

// For these names matchPattern accepts a result whose family is called something else.
bool isGenericFamily(const std::string& family) {
    for (const char* generic : {"sans-serif", "sans", "serif", "monospace", "mono", "cursive", "fantasy",
                                "system-ui", "emoji", "math"})
        if (sameName(family, generic)) return true;
    return false;
}

// A numeric property the pattern asked for (weight, slant) must come back as asked.
bool intMismatch(FcPattern* requested, FcPattern* matched, const char* object) {
    int want = 0, got = 0;
    // A property the request left out accepts whatever came back.
    if (FcPatternGetInteger(requested, object, 0, &want) != FcResultMatch) return false;
    return FcPatternGetInteger(matched, object, 0, &got) != FcResultMatch || got != want;
}

std::string describe(const std::string& family, const std::string& style) {
    return style.empty() ? family : family + ":style=" + style;
}

// The regular face goes by several names; any of them asks for it.
bool sameStyle(const std::string& a, const std::string& b) {
    if (sameName(a, b)) return true;
    const auto regular = [](const std::string& s) {
        return sameName(s, "Regular") || sameName(s, "Book") || sameName(s, "Roman") || sameName(s, "Normal");
    };
    return regular(a) && regular(b);
}

// One installed face under each of its family names, with the style that
// goes with that name (fontconfig lists them in matching order).
struct Face {
    std::string family;
    std::string style;
    std::string file;
    int index = 0;
};

// The empty pattern matches every font in the configuration, and the object set limits what each
// result carries. A font with several family names becomes several entries sharing one file and
// index.
std::vector<Face> installedFaces() {
    FcConfig* config = fontConfig();
    PatternPtr all(FcPatternCreate());
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr));
    FontSetPtr set(FcFontList(config, all.get(), objects.get()));
    std::vector<Face> faces;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        const auto families = stringValues(font, FC_FAMILY);
        const auto styles = stringValues(font, FC_STYLE);
        const auto files = stringValues(font, FC_FILE);
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        for (std::size_t f = 0; f < families.size(); ++f) {
            // Families and styles pair up by position, and the first style fills any gap: families
            // A and B with the single style Bold give A Bold and B Bold.
            const std::string style = f < styles.size() ? styles[f] : styles.empty() ? "" : styles.front();
            faces.push_back({families[f], style, files.empty() ? "" : files.front(), index});
        }
    }
    return faces;
}

// The regular face first, then the others by name, so lists read the same on every machine.
void sortStyles(std::vector<std::string>& styles) {
    // Bold, Regular, Italic becomes Regular, Bold, Italic. When both or neither are regular the
    // names decide, which keeps the ordering strict as std::sort requires.
    std::sort(styles.begin(), styles.end(), [](const std::string& a, const std::string& b) {
        const bool ra = sameStyle(a, "Regular"), rb = sameStyle(b, "Regular");
        return ra != rb ? ra : a < b;
    });
}

// An empty result means the family is not installed: the first matching face adds an entry even
// when its style name is empty.
std::vector<std::string> stylesOf(const std::vector<Face>& faces, const std::string& family) {
    std::vector<std::string> styles;
    for (const Face& f : faces)
        if (sameName(f.family, family) && !containsIgnoringCase(styles, f.style)) styles.push_back(f.style);
    sortStyles(styles);
    return styles;
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
    return out;
}

ResolvedFont faceOf(const Face& face) { return {face.file, face.index, face.family, face.style}; }

// fontconfig's answer for a pattern, refused when it is another family or style.
ResolvedFont matchPattern(const std::string& pattern) {
    FcConfig* config = fontConfig();
    PatternPtr requested(FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
    if (!requested) throw FontError("font \"" + pattern + "\" is not a valid fontconfig pattern");

    // Substitution rewrites the pattern it is given, so a copy is matched and the parsed request
    // stays as written for the comparisons below.
    PatternPtr query(FcPatternDuplicate(requested.get()));
    FcConfigSubstitute(config, query.get(), FcMatchPattern);
    FcDefaultSubstitute(query.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(config, query.get(), &result));
    if (!match) throw FontError("font \"" + pattern + "\" is not installed (no fonts are installed at all)");

    const std::vector<std::string> families = stringValues(match.get(), FC_FAMILY);
    const std::vector<std::string> styles = stringValues(match.get(), FC_STYLE);
    ResolvedFont font;
    font.family = families.empty() ? std::string() : families.front();
    font.style = styles.empty() ? std::string() : styles.front();

    // FcFontMatch answers with the closest font it has, so a match alone does not prove that the
    // requested font exists.
    const std::vector<std::string> wantFamilies = stringValues(requested.get(), FC_FAMILY);
    const std::vector<std::string> wantStyles = stringValues(requested.get(), FC_STYLE);
    // The first requested family may equal any name of the match, so a font found under a
    // secondary name is accepted.
    const bool otherFamily = !wantFamilies.empty() && !isGenericFamily(wantFamilies.front()) &&
                             !containsIgnoringCase(families, wantFamilies.front());
    // A request such as "DejaVu Sans:bold" carries a weight but no style name, so the numeric
    // checks decide it.
    const bool otherFace = (!wantStyles.empty() && !containsIgnoringCase(styles, wantStyles.front())) ||
                           intMismatch(requested.get(), match.get(), FC_WEIGHT) ||
                           intMismatch(requested.get(), match.get(), FC_SLANT);
    if (otherFamily || otherFace) {
        const std::string what = "font \"" + pattern + "\" is not installed (fontconfig would substitute \"" +
                                 describe(font.family, font.style) + "\")";
        const std::string family = wantFamilies.empty() ? pattern : wantFamilies.front();
        // The installed list separates two failures. No styles means the family is absent, and
        // resolveFont may retry the name as family plus style words; otherwise the error is final
        // and lists the choices.
        const std::vector<std::string> has = stylesOf(installedFaces(), family);
        if (has.empty()) throw FontNotInstalled(what, family);
        throw FontError(what + "; " + family + " has the styles " + quotedList(has));
    }

    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        throw FontError("font \"" + pattern + "\" matched a font without a file");
    // Copied because the string belongs to the match, which is released on return.
    font.file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) font.faceIndex = index;
    return font;
}

// "DejaVu Sans Bold": the longest run of leading words that is an installed
// family, the rest its style. Null when no leading words name a family.
std::unique_ptr<ResolvedFont> familyAndStyleWords(const std::string& name) {
    std::vector<std::size_t> spaces;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] == ' ') spaces.push_back(i);
    const std::vector<Face> faces = installedFaces();
    // Going from the last space to the first tries the longest family first: "DejaVu Sans" with
    // "Bold" comes before "DejaVu" with "Sans Bold".
    for (auto it = spaces.rbegin(); it != spaces.rend(); ++it) {
        const std::string family = name.substr(0, *it);
        const std::string style = name.substr(*it + 1);
        const std::vector<std::string> has = stylesOf(faces, family);
        // A trailing space leaves an empty style, so that split is passed over too.
        if (has.empty() || style.empty()) continue;
        for (const Face& f : faces)
            if (sameName(f.family, family) && sameStyle(f.style, style)) return std::make_unique<ResolvedFont>(faceOf(f));
        // Once a family is found, shorter ones are not tried: the style is what failed.
        throw FontError("font \"" + name + "\": " + family +
                        " has no style \"" + style + "\"; its styles are " + quotedList(has));
    }
    return nullptr;
}

ResolvedFont fontFile(const std::string& path, int face) {
    // Must outlive the face below: FT_Done_FreeType also releases the library's faces, and a later
    // FT_Done_Face would touch freed memory.
    FreeTypeLibrary library;
    FT_Face probe = nullptr;
    // Index -1 only probes the file and fills in num_faces, so the requested index can be checked
    // before a face is opened.
    if (FT_New_Face(library.lib, path.c_str(), -1, &probe) != 0)
        throw FontError("font file \"" + path + "\" cannot be read as a font");
    const long faces = probe->num_faces;
    FT_Done_Face(probe);
    if (face < 0 || face >= faces)
        throw FontError("font file \"" + path + "\" holds " + std::to_string(faces) + (faces == 1 ? " face" : " faces") +
                        "; face " + std::to_string(face) + " is not one of them (faces count from 0)");
    FreeTypeFace opened(library.lib, path, face);
    if (!FT_IS_SCALABLE(opened.face)) throw FontError("font file \"" + path + "\" has no outlines");
    // FreeType leaves a name null when the font has none, and a std::string must not be built from
    // null.
    return {path, face, opened.face->family_name ? opened.face->family_name : "",
            opened.face->style_name ? opened.face->style_name : ""};
}

}  // namespace

bool namesFontFile(const std::string& font) {
    for (const char* ext : {".ttf", ".otf", ".ttc", ".otc"}) {
        const std::size_t n = std::char_traits<char>::length(ext);
        // The name must be longer than the extension: "A.TTF" counts, ".ttf" alone does not.
        if (font.size() > n && strcasecmp(font.c_str() + font.size() - n, ext) == 0) return true;
    }
    return false;
}

ResolvedFont resolveFont(const std::string& font, int face) {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex());
    if (namesFontFile(font)) return fontFile(font, face);
    try {
        return matchPattern(font);
    } catch (const FontNotInstalled&) {
        // Not a family as written: perhaps a family followed by style words.
        if (font.find_first_of(":=") == std::string::npos)
            if (auto words = familyAndStyleWords(font)) return *words;
        // Keeps the first failure when the name holds ":" or "=", or when no leading words are a
        // family. An error thrown by familyAndStyleWords replaces it.
        throw;
    }
}

std::map<std::string, std::vector<std::string>> installedFamilies() {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex());
    std::map<std::string, std::vector<std::string>> families;
    for (const Face& f : installedFaces()) {
        // Family names that differ only in case stay separate keys here, unlike in stylesOf.
        auto& styles = families[f.family];
        if (!containsIgnoringCase(styles, f.style)) styles.push_back(f.style);
    }
    for (auto& entry : families) sortStyles(entry.second);
    return families;
}

std::vector<char32_t> missingCharacters(const ResolvedFont& font, const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(layoutMutex());
    FreeTypeLibrary library;
    FreeTypeFace face(library.lib, font.file, font.faceIndex);
    // HarfBuzz decodes the UTF-8 (bad bytes become U+FFFD) before any shaping.
    HbBufferPtr buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    unsigned int count = 0;
    // Until the buffer is shaped, codepoint holds the Unicode character; shaping would replace it
    // with a glyph index.
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    std::vector<char32_t> missing;
    for (unsigned int i = 0; i < count; ++i) {
        const char32_t c = infos[i].codepoint;
        // Control characters such as newline are not reported, and the search drops repeats while
        // keeping first-seen order.
        if (c < 0x20 || std::find(missing.begin(), missing.end(), c) != missing.end()) continue;
        // Index 0 is what FreeType returns when the font's character map has no entry.
        if (FT_Get_Char_Index(face.face, c) == 0) missing.push_back(c);
    }
    return missing;
}

}  // namespace emulator
