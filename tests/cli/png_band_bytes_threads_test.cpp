// A frame's image data depends on its rows alone: not on how many band threads
// share it, nor on the order frames come in, nor on what a thread compressed
// before, nor on which thread (and so which memory of its own) takes a band.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frames/band_deflate.h"
#include "frames/png_bands.h"
#include "support/image_reader.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

struct Frame {
    std::string name;
    int width = 0, height = 0, bytesPerPixel = 0;
    Bytes pixels;  // rows as the PNG stores them

    frames::PngRows rows() const {
        const std::size_t rowBytes = std::size_t(width) * bytesPerPixel;
        return frames::PngRows{width, height, bytesPerPixel, [this, rowBytes](int y, unsigned char* out) {
                                   std::copy_n(&pixels[std::size_t(y) * rowBytes], rowBytes, out);
                               }};
    }
};

// The render tests' frames, each also at 16 bits (every 8-bit sample widened,
// as a 16-bit render of the same scene gives): frames of many sizes, bands of
// runs, of glyphs and of footage.
std::vector<Frame> renderTestFrames() {
    std::vector<Frame> frames;
    for (const auto& entry : fs::directory_iterator(fs::path(KNOTWISP_TEST_DATA_DIR) / "render/expected")) {
        if (entry.path().extension() != ".png") continue;
        const emulator::RgbaImage16 image = emulator::readPng16(entry.path().string());
        for (const int bytes : {1, 2}) {
            if (bytes == 1 && image.fileBitDepth == 16) continue;
            Frame f{entry.path().filename().string() + (bytes == 2 ? " at 16 bits" : ""), image.width, image.height,
                    4 * bytes, {}};
            for (const std::uint16_t v : image.rgba) {
                if (bytes == 2) f.pixels.push_back(static_cast<unsigned char>(v >> 8));
                f.pixels.push_back(static_cast<unsigned char>(bytes == 2 ? v & 0xFF : v >> 8));
            }
            frames.push_back(std::move(f));
        }
    }
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });
    return frames;
}

// Each frame compressed alone, on a thread of its own that has done nothing else.
std::vector<Bytes> onFreshThreads(const std::vector<Frame>& frames) {
    std::vector<Bytes> out(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        std::thread([&, i] { out[i] = frames::compressImageData(frames[i].rows(), 1); }).join();
    return out;
}

TEST(PngBandBytes, SameWhateverTheThreadsTheOrderAndWhatCameBefore) {
    const std::vector<Frame> frames = renderTestFrames();
    ASSERT_GE(frames.size(), 18u);
    const std::vector<Bytes> expected = onFreshThreads(frames);
    for (const int threads : {1, 2, 5, 16}) {
        // Forward, then backward: each band thread has compressed other frames,
        // of other sizes and depths, before it takes this one's bands.
        for (const bool backward : {false, true})
            for (std::size_t k = 0; k < frames.size(); ++k) {
                const std::size_t i = backward ? frames.size() - 1 - k : k;
                EXPECT_EQ(frames::compressImageData(frames[i].rows(), threads), expected[i])
                    << frames[i].name << " on " << threads << " threads" << (backward ? ", backward" : "");
            }
    }
}

// Starts `body` on a thread whose stack, and so the state it keeps for itself
// (thread_local lives at the top of the stack), starts at `stack`.
pthread_t startWithStackAt(unsigned char* stack, std::size_t size, std::function<void()>* body) {
    pthread_attr_t attr;
    pthread_t thread{};
    if (::pthread_attr_init(&attr) != 0 || ::pthread_attr_setstack(&attr, stack, size) != 0) throw std::runtime_error("attr");
    auto run = [](void* f) -> void* {
        (*static_cast<std::function<void()>*>(f))();
        return nullptr;
    };
    const int started = ::pthread_create(&thread, &attr, run, body);
    ::pthread_attr_destroy(&attr);
    if (started != 0) throw std::runtime_error("pthread_create");
    return thread;
}

// What a band thread keeps for itself lies wherever the thread's memory does,
// which differs from process to process; a compressor whose bytes depend on
// where its state lies gives other bytes in some of them. Threads whose state
// lies in many places (64 KiB and more apart) must all give the same bands.
TEST(PngBandBytes, SameWhereverTheThreadsStateLies) {
    std::vector<Bytes> bands;
    for (const Frame& f : renderTestFrames()) {
        if (f.width < 1280 || f.bytesPerPixel != 8) continue;  // the demo at 16 bits: bands that showed it
        const std::size_t bandBytes = 256 * 1024, rowBytes = std::size_t(f.width) * f.bytesPerPixel;
        Bytes rows;
        for (int y = 0; y < f.height; ++y) {
            rows.push_back(0);
            rows.insert(rows.end(), f.pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                        f.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
            if (rows.size() + rowBytes + 1 > bandBytes || y + 1 == f.height) bands.push_back(std::move(rows)), rows.clear();
        }
    }
    ASSERT_GE(bands.size(), 20u);
    using frames::BandEngine;
    auto compressAll = [&bands](std::vector<Bytes>& out) {
        out.clear();
        for (std::size_t b = 0; b < bands.size(); ++b)
            out.push_back(frames::deflateBand(bands[b].data(), bands[b].size(), BandEngine::Runs, b % 3 == 0));
        out.push_back(frames::deflateBand(bands[1].data(), 16 << 10, BandEngine::Thorough, false));
    };
    std::vector<Bytes> expected;
    std::thread([&] { compressAll(expected); }).join();

    constexpr std::size_t places = 2400, atOnce = 8, stackSize = 1 << 20, apart = stackSize + (64 << 10);
    void* region = ::mmap(nullptr, places * apart, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    static_assert(places % atOnce == 0);
    std::vector<int> differing;
    for (std::size_t first = 0; first < places; first += atOnce) {
        std::vector<std::vector<Bytes>> got(atOnce);
        std::vector<std::function<void()>> bodies;
        for (std::size_t k = 0; k < atOnce; ++k) bodies.emplace_back([&, k] { compressAll(got[k]); });
        std::vector<pthread_t> threads;
        for (std::size_t k = 0; k < atOnce; ++k)
            threads.push_back(startWithStackAt(static_cast<unsigned char*>(region) + (first + k) * apart, stackSize, &bodies[k]));
        for (std::size_t k = 0; k < atOnce; ++k) {
            ::pthread_join(threads[k], nullptr);
            if (got[k] != expected) differing.push_back(static_cast<int>(first + k));
            // Its pages go back: only the threads running hold memory.
            // Its pages go back: only the threads running hold memory.
            ::madvise(static_cast<unsigned char*>(region) + (first + k) * apart, stackSize, MADV_DONTNEED);
        }
    }
    ::munmap(region, places * apart);
    EXPECT_TRUE(differing.empty()) << differing.size() << " of " << places << " places gave other bytes, the first "
                                   << differing.front();
}

}  // namespace
}  // namespace cli::testing
