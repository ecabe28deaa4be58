// The worlds a host keeps from frame to frame (the layer's input made once and
// sealed, an output's storage serving the next output uncleared, a composite
// that reads no sealed transparent source) against the plain path that makes
// every world afresh: the same bytes, frame after frame, at every depth, also
// for a frame after a larger or a smaller one.
#include <memory>
#include <string>

#include "module_fixture.h"

namespace effect::testing {
namespace {

const char* const diagonal = "M 3 4 C 20 1 40 30 61 27 L 33 40 L 5 38 Z";

// An image layer of 65 x 43: rows of shown colour broken by transparent runs
// that start and end at odd offsets, some of them holding stale colour.
std::shared_ptr<emulator::Layer> stripedImage() {
    auto layer = shapeLayer(65, 43, {diagonal});
    layer->kind = emulator::LayerKind::Image;
    layer->image.width = layer->width;
    layer->image.height = layer->height;
    layer->image.rgba.resize(static_cast<std::size_t>(layer->width) * layer->height * 4);
    for (int y = 0; y < layer->height; ++y)
        for (int x = 0; x < layer->width; ++x) {
            std::uint8_t* p = &layer->image.rgba[(static_cast<std::size_t>(y) * layer->width + x) * 4];
            const bool run = (x + 3 * y) % 23 >= 7 && (x + 3 * y) % 23 < 18;
            p[0] = static_cast<std::uint8_t>(40 + x * 3);
            p[1] = static_cast<std::uint8_t>(200 - y * 2);
            p[2] = static_cast<std::uint8_t>(x * y);
            p[3] = run ? 0 : static_cast<std::uint8_t>(90 + (x * 7) % 160);
        }
    return layer;
}

std::shared_ptr<emulator::Layer> shapeFilled(PF_Pixel fill) {
    auto layer = shapeLayer(65, 43, {diagonal});
    layer->fillColor = fill;
    return layer;
}

std::unique_ptr<emulator::Host> hostFor(std::shared_ptr<emulator::Layer> layer, PF_PixelFormat format, bool keep) {
    auto host = loadModule();
    host->services().settings().pixelFormat = format;
    host->services().settings().keepFrameWorlds = keep;
    host->services().setLayer(layer);
    host->apply();
    auto set = [&host](int index, double v) { EXPECT_EQ(host->setValue(index, number(v)), PF_Err_NONE); };
    if (layer->kind != emulator::LayerKind::Text) set(paramMask, 1);
    set(paramOriginalPathEnable, 1);
    set(paramSourceOpacity, 70);
    set(paramAnimationEnable, 1);
    set(paramStagger, 0.5);
    EXPECT_EQ(host->setKeyframes(paramCompletion, {{0, number(10)}, {6, number(100)}}), PF_Err_NONE);
    return host;
}

TEST(KeptWorlds, GiveThePlainPathsFramesAtEveryDepthAndSize) {
    const struct {
        const char* name;
        std::shared_ptr<emulator::Layer> layer;
    } layers[] = {
        {"transparent shape", shapeFilled(PF_Pixel{0, 0, 0, 0})},
        {"transparent shape holding colour", shapeFilled(PF_Pixel{0, 200, 10, 3})},
        {"solid", shapeFilled(PF_Pixel{180, 30, 90, 250})},
        {"image with transparent runs", stripedImage()},
        {"text", textLayer("Kw", 30, 65, 43, 4, 32)},
    };
    // Full size, then smaller, larger again, and twice more at one size.
    const struct {
        A_long frame;
        int down;
    } frames[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 3}, {5, 1}, {6, 1}};
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};
    for (const auto& l : layers)
        for (PF_PixelFormat format : formats) {
            SCOPED_TRACE(std::string(l.name) + ", format " + std::to_string(format));
            auto kept = hostFor(l.layer, format, true);
            auto plain = hostFor(l.layer, format, false);
            for (const auto& f : frames) {
                SCOPED_TRACE("frame " + std::to_string(f.frame) + " at 1/" + std::to_string(f.down));
                for (emulator::Host* h : {kept.get(), plain.get()}) {
                    h->services().settings().downsampleX = {1, static_cast<A_u_long>(f.down)};
                    h->services().settings().downsampleY = {1, static_cast<A_u_long>(f.down)};
                }
                // The kept host's output goes last, so that its storage is what the
                // next frame's output finds.
                emulator::RenderResult fromKept = kept->render(f.frame);
                emulator::RenderResult fromPlain = plain->render(f.frame);
                ASSERT_EQ(fromKept.err, PF_Err_NONE);
                ASSERT_EQ(fromPlain.err, PF_Err_NONE);
                EXPECT_TRUE(sameBytes(fromKept.output, fromPlain.output));
            }
            emulator::testing::expectCleanHost(kept->services());
            emulator::testing::expectCleanHost(plain->services());
        }
}

}  // namespace
}  // namespace effect::testing
