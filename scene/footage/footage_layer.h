// An image layer's footage placed on the layer, frame by frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/footage/footage.h"
#include "scene/footage/placement.h"
#include "emulator/layers/layer.h"

namespace scene::footage {

class FootageLayer {
public:
    // `layer` is the image layer as the scene describes it (size, masks); its
    // image becomes the footage's first frame, placed. A still is not kept
    // beyond that. Throws emulator::ImageError.
    FootageLayer(std::unique_ptr<Footage> footage, Fit fit, std::shared_ptr<emulator::Layer> layer);

    bool moves() const { return footage_ != nullptr; }
    // What the footage holds beside the layer: one decoded frame and the
    // resampling's rows. A still holds them only while it is placed, as every
    // process that loads the scene does, which makes them part of its peak.
    std::uint64_t extraBytes() const;
    // The layer showing scene frame `frame`; the same object while the footage
    // frame stays the same. Throws emulator::ImageError.
    std::shared_ptr<const emulator::Layer> layerAt(long frame);

    // Reads every footage frame `frames` show. Throws InputError naming `place`.
    void check(const std::vector<long>& frames, const std::string& place);

private:
    std::unique_ptr<Footage> footage_;
    Placement placement_;
    std::shared_ptr<const emulator::Layer> current_;
    long currentIndex_ = -1;
    int footageWidth_ = 0, footageHeight_ = 0;  // of its frames, as decoded
};

}  // namespace scene::footage
