// What every use of fonts shares: the process's fontconfig configuration, the
// lock that lays out text one at a time, and FreeType handles owned in scope.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

#include "emulator/layers/font_faces.h"

namespace emulator {

// Owns a FreeType, fontconfig or HarfBuzz object through its destroy function.
template <typename T, void (*Destroy)(T*)>
struct Deleter {
    void operator()(T* p) const {
        if (p) Destroy(p);
    }
};

// A configuration of our own, released at exit: fontconfig's implicit default
// is never freed, which leak checkers report on every run.
FcConfig* fontConfig();

// fontconfig's configuration and HarfBuzz's lazily built tables are shared by
// the whole process; hosts on several threads lay out text one at a time.
std::recursive_mutex& layoutMutex();

struct FreeTypeLibrary {
    FT_Library lib = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&lib) != 0) throw FontError("cannot initialise FreeType");
    }
    ~FreeTypeLibrary() { FT_Done_FreeType(lib); }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

struct FreeTypeFace {
    FT_Face face = nullptr;
    FreeTypeFace(FT_Library lib, const std::string& file, int index) {
        if (FT_New_Face(lib, file.c_str(), index, &face) != 0)
            throw FontError("cannot open font file \"" + file + "\"");
    }
    ~FreeTypeFace() { FT_Done_Face(face); }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
};

}  // namespace emulator
