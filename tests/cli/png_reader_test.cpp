#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/image_reader.h"
#include "frames/image_writer.h"
#include "emulator/worlds/owned_world.h"
#include "temp_folder.h"

namespace cli::testing {
namespace {


struct RawPng {
    int width, colourType, bitDepth;
    // Needs width x channels x bitDepth bits, rounded up to bytes, since libpng reads that many:
    // one byte for two 1-bit grey pixels, eight for one 16-bit RGBA pixel.
    std::vector<png_byte> row;  // one row, packed as the file stores it
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
};

// Writes a one-row PNG exactly as described, for colour types and depths our
// own writer never produces.
void writeRawPng(const std::string& path, const RawPng& raw) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, raw.width, 1, raw.bitDepth, raw.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes them ahead of the
    // image data.
    if (!raw.palette.empty()) {
        png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
    }
    if (!raw.transparency.empty()) {
        png_set_tRNS(png, info, raw.transparency.data(), static_cast<int>(raw.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    // No packing or byte swap is set up, so the bytes are taken in file order, 16-bit samples high
    // byte first.
    png_write_row(png, raw.row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(ReadPng, ConvertsEveryColourTypeToRgba8) {
    struct Case {
        const char* name;
        RawPng raw;
        std::vector<std::uint8_t> rgba;
    };
    // 0x80 holds the 1-bit pixels 1 and 0, white then black. 0x10 holds the 2-bit indices 0 and 1:
    // red takes alpha 128 from the table, and blue, past its end, takes 255. 0x8080 is 32896, and
    // 32896 / 257 = 128.
    const Case cases[] = {
        {"grey", {2, PNG_COLOR_TYPE_GRAY, 8, {0, 200}, {}, {}}, {0, 0, 0, 255, 200, 200, 200, 255}},
        {"grey 1-bit", {2, PNG_COLOR_TYPE_GRAY, 1, {0x80}, {}, {}}, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey with alpha", {1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 128}, {}, {}}, {50, 50, 50, 128}},
        {"rgb", {1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}}, {1, 2, 3, 255}},
        {"2-bit palette with transparency",
         {2, PNG_COLOR_TYPE_PALETTE, 2, {0x10}, {{255, 0, 0}, {0, 0, 255}}, {128}},
         {255, 0, 0, 128, 0, 0, 255, 255}},
        // 0x00FF rounds up to 1; dropping the low byte would give 0.
        {"rgba 16-bit", {1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x80, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x80}, {}, {}},
         {128, 1, 255, 127}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("in.png");
        writeRawPng(path, c.raw);
        const RgbaImage image = readPng(path);
        EXPECT_EQ(c.raw.width, image.width);
        EXPECT_EQ(1, image.height);
        EXPECT_EQ(c.rgba, image.rgba);
    }
}

// Interlaced files are decoded whole, the others row by row: both ways give
// the same pixels.
TEST(ReadPng, InterlacedAndPlainFilesReadAlike) {
    const int width = 5, height = 4;
    std::vector<png_byte> pixels;
    for (int i = 0; i < width * height * 3; ++i) pixels.push_back(static_cast<png_byte>(i * 11));
    TempFolder folder;
    std::vector<std::vector<std::uint8_t>> decoded;
    for (const int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
        const std::string path = folder.file("in.png");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_bytep> rows;
        for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + y * width * 3);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        const RgbaImage image = readPng(path);
        ASSERT_EQ(width, image.width);
        ASSERT_EQ(height, image.height);
        decoded.push_back(image.rgba);
    }
    EXPECT_EQ(decoded[0], decoded[1]);
    EXPECT_EQ(decoded[0][4 * 6], pixels[3 * 6]);  // (1, 1), red
    EXPECT_EQ(decoded[0][4 * 6 + 3], 255);
}

// Widening repeats the byte, which is v * 257: 0x80 becomes 0x8080, and 255 would become exactly
// 65535. Missing alpha is filled in as 0xFFFF, and grey is copied to all three colours.
TEST(ReadPng16, KeepsSixteenBitsAndWidensEightExactly) {
    TempFolder folder;
    const std::string deep = folder.file("deep.png"), shallow = folder.file("shallow.png");
    writeRawPng(deep, {1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x00, 0x01, 0xFF, 0xFE}, {}, {}});
    writeRawPng(shallow, {1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x80, 0x01}, {}, {}});
    const RgbaImage16 d = readPng16(deep);
    EXPECT_EQ(16, d.fileBitDepth);
    EXPECT_EQ((std::vector<std::uint16_t>{0x1234, 0x0001, 0xFFFE, 0xFFFF}), d.rgba);
    const RgbaImage16 s = readPng16(shallow);
    EXPECT_EQ(8, s.fileBitDepth);
    EXPECT_EQ((std::vector<std::uint16_t>{0x8080, 0x8080, 0x8080, 0x0101}), s.rgba);
}

// Every failure names the file and says what is wrong with it.
TEST(ReadPng, BadFilesRaiseImageErrorNamingTheFile) {
    TempFolder folder;
    emulator::OwnedWorld w = emulator::OwnedWorld::create(16, 16, PF_PixelFormat_ARGB32, false);
    const std::string good = folder.file("good.png");
    frames::writePng8(w.world(), good);
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 60u);

    auto writeBytes = [&](const std::string& name, std::vector<char> content) {
        std::ofstream(folder.file(name), std::ios::binary).write(content.data(), content.size());
        return folder.file(name);
    };
    std::vector<char> flipped = bytes;
    flipped[bytes.size() - 20] ^= 0x5A;  // inside the image data: its checksum no longer matches

    struct Case {
        const char* name;
        std::string path;
        const char* problem;
    };
    const Case cases[] = {
        {"missing", folder.file("absent.png"), "No such file"},
        {"not a PNG", writeBytes("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}), "not a PNG"},
        {"empty", writeBytes("empty.png", {}), "not a PNG"},
        {"truncated", writeBytes("cut.png", std::vector<char>(bytes.begin(), bytes.begin() + 40)), "corrupt"},
        {"damaged data", writeBytes("flipped.png", flipped), "corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readPng(c.path);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& e) {
            const std::string message = e.what();
            EXPECT_NE(std::string::npos, message.find(c.path)) << message;
            EXPECT_NE(std::string::npos, message.find(c.problem)) << message;
        }
    }
}

TEST(ReadExr, MissingOrForeignFileRaisesImageError) {
    TempFolder folder;
    emulator::OwnedWorld w = emulator::OwnedWorld::create(2, 2, PF_PixelFormat_ARGB32, true);
    const std::string png = folder.file("not-exr.exr");
    frames::writePng8(w.world(), png);
    for (const std::string& path : {folder.file("absent.exr"), png}) {
        SCOPED_TRACE(path);
        try {
            readExr(path);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(path)) << e.what();
        }
    }
}

}  // namespace
}  // namespace cli::testing
