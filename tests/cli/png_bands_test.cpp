// The fast PNG encoding against libpng at its defaults: the same pixels decoded,
// files no larger than 1.1 times, one valid zlib stream, and the same bytes
// whatever the number of threads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/image_reader.h"
#include "frames/image_writer.h"
#include "emulator/worlds/owned_world.h"
#include "temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;
using emulator::OwnedWorld;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The concatenated IDAT payloads of a PNG file.
std::string imageData(const std::string& file) {
    std::string data;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(file.data() + at);
        const std::size_t size = std::size_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        if (file.compare(at + 4, 4, "IDAT") == 0) data += file.substr(at + 8, size);
        at += size + 12;
    }
    return data;
}

// Inflates a whole zlib stream; zlib checks the Adler-32 at its end.
bool inflatesWhole(const std::string& stream, std::size_t expectedBytes) {
    std::vector<unsigned char> out(expectedBytes + 1);
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    const bool whole = r == Z_STREAM_END && z.total_out == expectedBytes && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

OwnedWorld worldFromPng8(const RgbaImage& image) {
    OwnedWorld w = OwnedWorld::create(image.width, image.height, PF_PixelFormat_ARGB32, false);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            w.at<PF_Pixel>(x, y) = PF_Pixel{p[3], p[0], p[1], p[2]};
        }
    return w;
}

OwnedWorld worldFromPng16(const RgbaImage16& image) {
    OwnedWorld w = OwnedWorld::create(image.width, image.height, PF_PixelFormat_ARGB64, false);
    auto narrow = [](unsigned v) { return static_cast<A_u_short>((v * 32768u + 32767u) / 65535u); };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint16_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
            w.at<PF_Pixel16>(x, y) = PF_Pixel16{narrow(p[3]), narrow(p[0]), narrow(p[1]), narrow(p[2])};
        }
    return w;
}

void writeEither(const OwnedWorld& w, const std::string& path, const frames::PngOptions& options) {
    if (w.format() == PF_PixelFormat_ARGB32)
        frames::writePng8(w.world(), path, options);
    else
        frames::writePng16(w.world(), w.format(), path, options);
}

// Writes `w` both ways and checks what the fast file must keep of the plain one.
void expectSamePixelsNoLarger(const OwnedWorld& w, const TempFolder& folder, double sizeLimit) {
    const std::string plain = folder.file("plain.png"), fast = folder.file("fast.png");
    writeEither(w, plain, frames::PngOptions{1, true});
    writeEither(w, fast, frames::PngOptions{4, false});
    EXPECT_EQ(readPng16(plain).rgba, readPng16(fast).rgba);
    const std::size_t rowBytes = std::size_t(w.width()) * (w.format() == PF_PixelFormat_ARGB32 ? 4 : 8) + 1;
    EXPECT_TRUE(inflatesWhole(imageData(readBytes(fast)), rowBytes * w.height()));
    EXPECT_LE(double(fs::file_size(fast)), sizeLimit * double(fs::file_size(plain)))
        << fs::file_size(fast) << " bytes against libpng's " << fs::file_size(plain);
}

// Every PNG the render tests compare against, and the footage under one of them.
TEST(FastPng, KeepsEveryRenderTestFrameNoLargerThanLibpngDefaults) {
    std::vector<fs::path> frames{fs::path(KNOTWISP_SOURCE_DIR) / "examples/images/dusk.png"};
    for (const auto& entry : fs::directory_iterator(fs::path(KNOTWISP_TEST_DATA_DIR) / "render/expected"))
        if (entry.path().extension() == ".png") frames.push_back(entry.path());
    ASSERT_GE(frames.size(), 9u);
    TempFolder folder;
    for (const fs::path& frame : frames) {
        SCOPED_TRACE(frame.filename().string());
        const RgbaImage16 deep = readPng16(frame.string());
        const OwnedWorld w = deep.fileBitDepth == 16 ? worldFromPng16(deep) : worldFromPng8(readPng(frame.string()));
        expectSamePixelsNoLarger(w, folder, 1.1);
    }
}

// Noise over the top rows, flat colour below: bands of both encodings in one
// stream, many bands, and a last band shorter than the others.
OwnedWorld mixedWorld(int width, int height, PF_PixelFormat format) {
    OwnedWorld w = OwnedWorld::create(width, height, format, false);
    std::mt19937 random(0x9E3779B9u);
    for (int y = height / 2; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const A_u_char a = static_cast<A_u_char>(x / 16 % 2 ? 0 : 255), c = static_cast<A_u_char>(y % 251);
            if (format == PF_PixelFormat_ARGB32)
                w.at<PF_Pixel>(x, y) = PF_Pixel{a, c, 40, static_cast<A_u_char>(random() >> 30)};
            else
                w.at<PF_Pixel16>(x, y) = PF_Pixel16{static_cast<A_u_short>(a * 128), c, 40, 7};
        }
    return w;
}

TEST(FastPng, KeepsPixelsOfEveryShape) {
    struct Case {
        const char* name;
        int width, height;
        PF_PixelFormat format;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, PF_PixelFormat_ARGB32},
        {"one row", 333, 1, PF_PixelFormat_ARGB32},
        {"one column", 1, 700, PF_PixelFormat_ARGB64},
        {"many bands, short last", 500, 1203, PF_PixelFormat_ARGB32},
        {"16-bit bands", 257, 611, PF_PixelFormat_ARGB64},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Noise is not what the size limit is about: only pixels and stream validity count here.
        expectSamePixelsNoLarger(mixedWorld(c.width, c.height, c.format), folder, 1e9);
    }
}

TEST(FastPng, WritesTheSameBytesOnAnyNumberOfThreads) {
    const OwnedWorld w = mixedWorld(640, 900, PF_PixelFormat_ARGB32);
    TempFolder folder;
    frames::writePng8(w.world(), folder.file("one.png"), frames::PngOptions{1, false});
    const std::string one = readBytes(folder.file("one.png"));
    for (int threads : {2, 3, 16}) {
        frames::writePng8(w.world(), folder.file("many.png"), frames::PngOptions{threads, false});
        EXPECT_EQ(one, readBytes(folder.file("many.png"))) << threads << " threads";
    }
}

// A child forked without exec inherits the band pool but none of its threads.
// (Not among the threaded tests: the thread sanitizer stops a child that starts
// threads after such a fork.)
TEST(FastPng, AForkedChildWritesOnBandThreadsOfItsOwn) {
    const OwnedWorld w = mixedWorld(640, 900, PF_PixelFormat_ARGB32);
    TempFolder folder;
    frames::writePng8(w.world(), folder.file("parent.png"), frames::PngOptions{4, false});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);  // a child waiting on the parent's threads would wait for ever
        frames::writePng8(w.world(), folder.file("child.png"), frames::PngOptions{4, false});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not finish";
    EXPECT_EQ(readBytes(folder.file("child.png")), readBytes(folder.file("parent.png")));
}

}  // namespace
}  // namespace cli::testing
