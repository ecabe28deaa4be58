// Footage made to break the readers: a header declaring more pixels than
// footage may have (refused before the pixels are allocated), JPEGs that end
// early or hold corrupt data (which libjpeg would fill with grey). Each stops
// the render with one message naming the file.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/expect_refused.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string pngChunk(const std::string& kind, const std::string& body) {
    const std::string typed = kind + body;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return bigEndian(static_cast<std::uint32_t>(body.size())) + typed + bigEndian(static_cast<std::uint32_t>(crc));
}

// An 8-bit RGB PNG of black rows; `rows` short of the height gives a file
// whose header claims more than it holds.
std::string blackPng(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
    const std::string header = bigEndian(width) + bigEndian(height) + std::string{8, 2, 0, 0, 0};
    const std::string raw(static_cast<std::size_t>(rows) * (1 + 3 * static_cast<std::size_t>(width)), '\0');
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string data(size, '\0');
    compress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    data.resize(size);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", data) + pngChunk("IEND", "");
}

// A grey gradient JPEG encoded by libjpeg.
std::string gradientJpeg(int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width), info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x)
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = static_cast<JSAMPLE>((x * 7 + info.next_scanline * 13) % 256);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

const std::string jpeg = gradientJpeg(64, 48);

struct FootageCase {
    const char* name;
    std::string file;   // footage.png or footage.jpg
    std::string bytes;
    std::string message;
};

const FootageCase footageCases[] = {
    {"PngClaimingFortyThousandSquare", "footage.png", blackPng(40000, 40000, 0),
     "footage.png: 40000 x 40000 pixels is larger than footage may be (16384 a side)"},
    {"PngOnePixelTooWide", "footage.png", blackPng(16385, 1, 1),
     "footage.png: 16385 x 1 pixels is larger than footage may be (16384 a side)"},
    {"JpegOnePixelTooWide", "footage.jpg", gradientJpeg(16385, 8),
     "footage.jpg: 16385 x 8 pixels is larger than footage may be (16384 a side)"},
    {"JpegEndingEarly", "footage.jpg", jpeg.substr(0, jpeg.size() / 2),
     "footage.jpg: not a readable JPEG: Premature end of JPEG file"},
    {"JpegWithCorruptData", "footage.jpg", jpeg.substr(0, jpeg.size() * 3 / 5) + "\xFF\xD9",
     "footage.jpg: not a readable JPEG: Corrupt JPEG data"},
};

void PrintTo(const FootageCase& c, std::ostream* out) { *out << c.name; }

class HostileFootage : public ::testing::TestWithParam<FootageCase> {};

TEST_P(HostileFootage, StopsTheRenderNamingTheFile) {
    const FootageCase& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file(c.file), c.bytes);
    writeFile(folder.file("scene.json"),
              R"({"width": 64, "height": 48, "frames": 0, "layer": {"type": "image", "image": ")" + c.file + R"("}})");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    expectRefused(r, "scene.json: layer.image: ");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder.file("out"))) << "something was written";
    // Refused from the header: no process came near the pixels it claims.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // their shadow memory is no measure
    EXPECT_LT(r.peakKilobytes, 100 * 1024) << r.peakKilobytes << " KB at the peak";
#endif
}

INSTANTIATE_TEST_SUITE_P(Render, HostileFootage, ::testing::ValuesIn(footageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The largest side footage may have is still footage.
TEST(HostileFootage, TheLargestSideIsRead) {
    TempFolder folder, capture;
    writeFile(folder.file("wide.png"), blackPng(16384, 1, 1));
    writeFile(folder.file("scene.json"),
              R"({"width": 64, "height": 48, "frames": 0, "layer": {"type": "image", "image": "wide.png", "fit": "contain"}})");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/scene_0000.png")));
}

}  // namespace
}  // namespace cli::testing
