#include "frames/image_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/image_reader.h"
#include "emulator/worlds/owned_world.h"
#include "temp_folder.h"

namespace cli::testing {
namespace {

using emulator::OwnedWorld;

TEST(WritePng8, RoundTripsStraightRgba) {
    TempFolder folder;
    OwnedWorld w = OwnedWorld::create(3, 2, PF_PixelFormat_ARGB32, false);
    const PF_Pixel pixels[6] = {{255, 1, 2, 3},     {128, 250, 0, 9}, {0, 77, 88, 99},
                                {64, 255, 255, 255}, {255, 0, 0, 0},   {1, 10, 20, 30}};
    for (int i = 0; i < 6; ++i) w.at<PF_Pixel>(i % 3, i / 3) = pixels[i];
    const std::string path = folder.file("frame.png");
    frames::writePng8(w.world(), path);

    const RgbaImage back = readPng(path);
    ASSERT_EQ(3, back.width);
    ASSERT_EQ(2, back.height);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Straight alpha: colour survives even where alpha is low or zero.
        EXPECT_EQ(pixels[i].red, back.rgba[i * 4 + 0]);
        EXPECT_EQ(pixels[i].green, back.rgba[i * 4 + 1]);
        EXPECT_EQ(pixels[i].blue, back.rgba[i * 4 + 2]);
        EXPECT_EQ(pixels[i].alpha, back.rgba[i * 4 + 3]);
    }
}

// 16-bit worlds top out at 32768, which must become the file's 65535.
TEST(WritePng16, ScalesDeepWorldsToTheFullRange) {
    TempFolder folder;
    OwnedWorld w16 = OwnedWorld::create(2, 1, PF_PixelFormat_ARGB64, false);
    w16.at<PF_Pixel16>(0, 0) = PF_Pixel16{32768, 0, 1, 16384};
    w16.at<PF_Pixel16>(1, 0) = PF_Pixel16{100, 32767, 8192, 24576};
    OwnedWorld wf = OwnedWorld::create(2, 1, PF_PixelFormat_ARGB128, false);
    wf.at<PF_PixelFloat>(0, 0) = PF_PixelFloat{1.0f, 0.0f, 0.5f, 0.25f};
    wf.at<PF_PixelFloat>(1, 0) = PF_PixelFloat{0.75f, -0.5f, 1.5f, 1.0f};  // clamped to [0, 1]

    struct Case {
        const char* name;
        const OwnedWorld& world;
        std::vector<std::uint16_t> rgba;
    };
    const Case cases[] = {
        {"16-bit", w16, {0, 2, 32768, 65535, 65533, 16384, 49151, 200}},
        {"float", wf, {0, 32768, 16384, 65535, 0, 65535, 65535, 49151}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".png");
        frames::writePng16(c.world.world(), c.world.format(), path);
        const RgbaImage16 back = readPng16(path);
        EXPECT_EQ(16, back.fileBitDepth);
        ASSERT_EQ(2, back.width);
        EXPECT_EQ(c.rgba, back.rgba);
    }
}

TEST(WritePng16, RefusesAnEightBitWorld) {
    TempFolder folder;
    OwnedWorld w = OwnedWorld::create(1, 1, PF_PixelFormat_ARGB32, true);
    EXPECT_THROW(frames::writePng16(w.world(), w.format(), folder.file("x.png")), frames::ImageWriteError);
}

// EXR colour is premultiplied: colour comes back times alpha, decoded from
// sRGB first unless the sRGB values are asked for (negative values mirrored,
// values above 1 on the same curve). Half channels cannot hold 0.1 exactly;
// float channels must.
TEST(WriteExr, HalfAndFloatReadBackPremultipliedInEitherEncoding) {
    TempFolder folder;
    OwnedWorld w = OwnedWorld::create(3, 1, PF_PixelFormat_ARGB128, false);
    w.at<PF_PixelFloat>(0, 0) = PF_PixelFloat{0.5f, 0.25f, 1.0f, 2.0f};
    w.at<PF_PixelFloat>(1, 0) = PF_PixelFloat{0.0f, 0.7f, 0.7f, 0.7f};
    w.at<PF_PixelFloat>(2, 0) = PF_PixelFloat{1.0f, 0.1f, -0.5f, 0.0f};
    struct Case {
        frames::ExrEncoding encoding;
        std::vector<float> expected;
    } cases[] = {
        {frames::ExrEncoding::Srgb, {0.125f, 0.5f, 1.0f, 0.5f, 0, 0, 0, 0, 0.1f, -0.5f, 0, 1}},
        {frames::ExrEncoding::Linear, {0.0254380f, 0.5f, 2.4769229f, 0.5f, 0, 0, 0, 0, 0.0100228f, -0.2140411f, 0, 1}},
    };
    for (const Case& c : cases)
        for (bool half : {true, false}) {
            SCOPED_TRACE(std::string(half ? "half, " : "float, ") + frames::exrEncodingName(c.encoding));
            const std::string path = folder.file(half ? "h.exr" : "f.exr");
            frames::writeExr(w.world(), path, half, c.encoding);
            const ExrImage back = readExr(path);
            EXPECT_EQ(half, back.half);
            ASSERT_EQ(3, back.width);
            ASSERT_EQ(1, back.height);
            ASSERT_EQ(c.expected.size(), back.rgba.size());
            for (std::size_t i = 0; i < c.expected.size(); ++i)
                EXPECT_NEAR(c.expected[i], back.rgba[i], half ? 2e-3 : 1e-6) << i;
            if (half && c.encoding == frames::ExrEncoding::Srgb) {
                EXPECT_NE(0.1f, back.rgba[8]);
            }
        }
}

// Fills a 4 by 3 world with one opaque colour in the pixel type that fits the format, since at<>
// has to be used with the matching type. The 16-bit numbers are the 8-bit ones times 32768 / 255,
// rounded: 200 becomes 25700. A format other than these three leaves the pixels as create made
// them.
OwnedWorld solidWorld(PF_PixelFormat format) {
    OwnedWorld w = OwnedWorld::create(4, 3, format, true);
    PF_Pixel colour{255, 10, 200, 30};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (format == PF_PixelFormat_ARGB32) w.at<PF_Pixel>(x, y) = colour;
            if (format == PF_PixelFormat_ARGB64) w.at<PF_Pixel16>(x, y) = PF_Pixel16{32768, 1285, 25700, 3855};
            if (format == PF_PixelFormat_ARGB128) w.at<PF_PixelFloat>(x, y) = PF_PixelFloat{1, 10 / 255.f, 200 / 255.f, 30 / 255.f};
        }
    }
    return w;
}

// Only the finished frame appears, under its final name, replacing an old one.
TEST(WriteFrame, RenamesTheFinishedFrameIntoPlace) {
    struct Case {
        const char* name;
        frames::FrameFileType type;
        PF_PixelFormat format;
    };
    const Case cases[] = {
        {"a.png", frames::FrameFileType::Png8, PF_PixelFormat_ARGB32},
        {"b.png", frames::FrameFileType::Png16, PF_PixelFormat_ARGB64},
        {"c.png", frames::FrameFileType::Png16, PF_PixelFormat_ARGB128},
        {"d.exr", frames::FrameFileType::ExrHalf, PF_PixelFormat_ARGB128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file(c.name);
        std::ofstream(path) << "an older frame";
        frames::writeFrame(solidWorld(c.format).world(), c.format, c.type, path);
        EXPECT_EQ(std::vector<std::string>{c.name}, folder.entries());
        if (c.type == frames::FrameFileType::Png8 || c.type == frames::FrameFileType::Png16) {
            const RgbaImage back = readPng(path);
            ASSERT_EQ(4 * 3 * 4u, back.rgba.size());
            EXPECT_EQ(200, back.rgba[1]);
        } else {
            const ExrImage back = readExr(path);
            ASSERT_EQ(4 * 3 * 4u, back.rgba.size());
            EXPECT_NEAR(0.5775804, back.rgba[1], 1e-3);  // 200 / 255 in linear light
        }
    }
}

TEST(WriteFrame, FailuresNameTheFileAndLeaveNothingBehind) {
    TempFolder folder;
    std::ofstream(folder.file("plain-file")) << "not a folder";
    std::filesystem::create_directory(folder.file("taken"));
    struct Case {
        const char* name;
        std::string path;
        PF_PixelFormat format;
        frames::FrameFileType type;
    };
    const Case cases[] = {
        {"missing folder", folder.file("no-such-folder/f.png"), PF_PixelFormat_ARGB32, frames::FrameFileType::Png8},
        {"folder is a file", folder.file("plain-file/f.exr"), PF_PixelFormat_ARGB128, frames::FrameFileType::ExrHalf},
        // The temporary file is written, then cannot replace a folder.
        {"final name is a folder", folder.file("taken"), PF_PixelFormat_ARGB32, frames::FrameFileType::Png8},
        {"exr from 8 bits", folder.file("g.exr"), PF_PixelFormat_ARGB32, frames::FrameFileType::ExrHalf},
        {"8-bit png from float", folder.file("h.png"), PF_PixelFormat_ARGB128, frames::FrameFileType::Png8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedWorld w = solidWorld(c.format);
        try {
            frames::writeFrame(w.world(), c.format, c.type, c.path);
            ADD_FAILURE() << "no error";
        } catch (const frames::ImageWriteError& e) {
            EXPECT_EQ(c.path, e.path());
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.path)) << e.what();
            EXPECT_FALSE(e.reason().empty());
        }
        std::vector<std::string> left = folder.entries();
        std::sort(left.begin(), left.end());
        EXPECT_EQ((std::vector<std::string>{"plain-file", "taken"}), left);
        EXPECT_TRUE(std::filesystem::is_empty(folder.file("taken")));
    }
}

// A write that fails part-way (here: the file size limit, as a full disk
// would) must not leave the partial temporary file.
TEST(WriteFrame, PartialWriteIsRemoved) {
    TempFolder folder;
    const OwnedWorld noisy = OwnedWorld::create(64, 64, PF_PixelFormat_ARGB128, false);
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    small.rlim_cur = 2000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    for (frames::FrameFileType type : {frames::FrameFileType::Png16, frames::FrameFileType::ExrHalf}) {
        EXPECT_THROW(frames::writeFrame(noisy.world(), noisy.format(), type, folder.file("f")), frames::ImageWriteError);
        EXPECT_TRUE(folder.entries().empty());
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

TEST(WriteFrame, EmptyWorldIsAnError) {
    TempFolder folder;
    OwnedWorld w = OwnedWorld::create(0, 5, PF_PixelFormat_ARGB32, true);
    EXPECT_THROW(frames::writeFrame(w.world(), w.format(), frames::FrameFileType::Png8, folder.file("e.png")), frames::ImageWriteError);
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
}  // namespace cli::testing
