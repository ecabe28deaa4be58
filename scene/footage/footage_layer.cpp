#include "scene/footage/footage_layer.h"

#include <algorithm>

#include "platform/input_error.h"

namespace scene::footage {

FootageLayer::FootageLayer(std::unique_ptr<Footage> footage, Fit fit, std::shared_ptr<emulator::Layer> layer)
    : footage_(std::move(footage)),
      placement_(placementFor(fit, footage_->width(), footage_->height(), layer->width, layer->height)),
      footageWidth_(footage_->width()),
      footageHeight_(footage_->height()) {
    layer->image = placeImage(footage_->frame(0), placement_, layer->width, layer->height);
    currentIndex_ = footage_->indexFor(0);
    current_ = std::move(layer);
    if (!footage_->moves()) footage_.reset();
}

std::uint64_t FootageLayer::extraBytes() const {
    const std::uint64_t frame = static_cast<std::uint64_t>(footageWidth_) * footageHeight_ * 4;
    return frame + static_cast<std::uint64_t>(footageHeight_) * current_->width * 16;
}

std::shared_ptr<const emulator::Layer> FootageLayer::layerAt(long frame) {
    const long index = footage_->indexFor(frame);
    if (index == currentIndex_) return current_;
    auto layer = std::make_shared<emulator::Layer>(*current_);
    layer->image = placeImage(footage_->frame(frame), placement_, layer->width, layer->height);
    current_ = std::move(layer);
    currentIndex_ = index;
    return current_;
}

void FootageLayer::check(const std::vector<long>& frames, const std::string& place) {
    if (frames.empty() || !footage_) return;
    try {
        footage_->check(*std::min_element(frames.begin(), frames.end()), *std::max_element(frames.begin(), frames.end()));
    } catch (const emulator::ImageError& e) {
        throw platform::InputError(place + e.what());
    }
}

}  // namespace scene::footage
