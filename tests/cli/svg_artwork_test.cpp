// An SVG file's own artwork as a layer's pixels: in step with the masks read
// from the same file, over the footage of an image layer, and never beside a
// layer colour.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"
#include "frames/image_writer.h"
#include "platform/input_error.h"
#include "scene/scene.h"

namespace cli::testing {
namespace {

scene::Scene sceneIn(const std::string& dir, const std::string& text) {
    return scene::parseScene(text, "scene.json", dir, "scene");
}

// Each mask filled as the file fills it (nonzero), one over another, as coverage 0-255.
std::vector<unsigned char> maskCoverage(const emulator::Layer& layer) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, layer.width, layer.height);
    cairo_t* cr = cairo_create(surface);
    for (const emulator::PathShape& mask : layer.masks) {
        const auto& v = mask.vertices;
        if (!mask.closed || v.empty()) continue;
        cairo_move_to(cr, v[0].x, v[0].y);
        for (std::size_t j = 0; j < v.size(); ++j) {
            const auto& a = v[j];
            const auto& b = v[(j + 1) % v.size()];
            cairo_curve_to(cr, a.tan_out_x, a.tan_out_y, b.tan_in_x, b.tan_in_y, b.x, b.y);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    std::vector<unsigned char> coverage(static_cast<std::size_t>(layer.width) * layer.height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < layer.height; ++y)
        std::copy_n(data + static_cast<std::size_t>(y) * stride, layer.width,
                    coverage.begin() + static_cast<std::ptrdiff_t>(y) * layer.width);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return coverage;
}

// Intersection over union of two coverages, each pixel weighted by its coverage.
double overlap(const std::vector<unsigned char>& masks, const emulator::RgbaImage& artwork) {
    double both = 0, either = 0;
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const unsigned a = artwork.rgba[i * 4 + 3];
        both += std::min<unsigned>(masks[i], a);
        either += std::max<unsigned>(masks[i], a);
    }
    return either > 0 ? both / either : 0;
}

// Filled shapes only, placed by a group transform inside a viewBox half the file's size.
const char* const filledLogo = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 100 50">
  <g transform="translate(10 5) rotate(10)"><circle cx="15" cy="15" r="12" fill="#1e9bff"/>
  <polygon points="40,2 48,28 26,12 54,12 32,28" fill="#ff7a1a" fill-rule="nonzero"/></g></svg>)~";

TEST(SvgArtwork, EdgesFollowTheMasksOutlines) {
    TempFolder folder;
    writeFile(folder.file("filled.svg"), filledLogo);
    std::vector<std::string> files{folder.file("filled.svg")};
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KNOTWISP_SOURCE_DIR) + "/examples/svg"))
        if (entry.path().extension() == ".svg") files.push_back(entry.path().string());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const scene::Scene scene = sceneIn(folder.file(""), R"~({"width": 480, "height": 270, "layer": {"type": "shape",
            "svg": {"file": ")~" + file + R"~(", "fit": "contain", "artwork": true}}})~");
        const emulator::Layer& layer = *scene.layer;
        ASSERT_EQ(layer.artwork.width, 480);
        ASSERT_EQ(layer.artwork.height, 270);
        EXPECT_GE(overlap(maskCoverage(layer), layer.artwork), 0.99);
    }
}

TEST(SvgArtwork, DrawsInTheFilesOwnColoursOverFootage) {
    TempFolder folder, capture;
    writeFile(folder.file("filled.svg"), filledLogo);
    auto plate = emulator::OwnedWorld::create(200, 100, PF_PixelFormat_ARGB32, true);
    const PF_Pixel grey{255, 90, 90, 90};
    emulator::fillWorld(plate.world(), plate.format(), &grey, nullptr);
    frames::writeFrame(plate.world(), plate.format(), frames::FrameFileType::Png8, folder.file("plate.png"));
    const scene::Scene scene = sceneIn(folder.file(""), R"~({"width": 200, "height": 100, "layer": {"type": "image",
        "image": "plate.png", "svg": {"file": "filled.svg", "artwork": true}}})~");
    const emulator::Layer& layer = *scene.layer;
    // Inside the circle, whose centre the group moves to about (44, 45) at twice the file's size.
    const auto at = [&](int x, int y) { return &layer.artwork.rgba[(static_cast<std::size_t>(y) * layer.width + x) * 4]; };
    EXPECT_EQ(at(40, 60)[3], 255);
    EXPECT_EQ(at(40, 60)[2], 0xff);  // #1e9bff's blue
    EXPECT_EQ(at(190, 90)[3], 0);    // no artwork in the corner: the footage shows

    writeFile(folder.file("scene.json"), R"~({"name": "over", "width": 200, "height": 100, "layer": {"type": "image",
        "image": "plate.png", "svg": {"file": "filled.svg", "artwork": true}}, "effect": {"Mask": 1,
        "Vertices > Style": "None", "Handles > Enable": false}})~");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out", "-q"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/over_0000.png")));
}

TEST(SvgArtwork, IsRefusedBesideALayerColour) {
    TempFolder folder;
    writeFile(folder.file("filled.svg"), filledLogo);
    try {
        sceneIn(folder.file(""), R"~({"width": 20, "height": 20, "layer": {"type": "solid", "color": "red",
            "svg": {"file": "filled.svg", "artwork": true}}})~");
        ADD_FAILURE() << "a colour and the artwork were both taken";
    } catch (const platform::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("layer.color: the layer's pixels are its SVG file's artwork"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace cli::testing
