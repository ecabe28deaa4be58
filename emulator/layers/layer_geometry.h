// What a layer looks like to the effect at one downsampling: its text outlines
// (always full resolution, as the host reports them), its masks in the reduced
// layer's pixels, and its pixels as an input world.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "emulator/layers/layer.h"
#include "emulator/layers/segment_lengths.h"
#include "emulator/worlds/owned_world.h"
#include "emulator/worlds/sealed_world.h"

namespace emulator {

// The reduced size of `size` pixels at a downsample factor.
int downsampledSize(int size, PF_RationalScale factor);

class LayerGeometry {
public:
    explicit LayerGeometry(std::shared_ptr<const Layer> layer);

    const Layer& layer() const { return *layer_; }
    const std::vector<PathShape>& textOutlines();
    // Mask `id` (from 1) scaled to the reduced layer, or null when there is none.
    const PathShape* mask(PF_PathID id, PF_RationalScale x, PF_RationalScale y);
    // A new world holding the layer's pixels at the reduced size.
    OwnedWorld pixels(PF_PixelFormat format, PF_RationalScale x, PF_RationalScale y);
    // The same pixels, made once per format and scale and kept write-protected:
    // the input world of every render at that format and scale.
    const SealedWorld& inputWorld(PF_PixelFormat format, PF_RationalScale x, PF_RationalScale y);
    // The host's measure of a segment: kept for the paths made here, which never
    // change while this geometry lives; measured afresh for any other path.
    PF_FpLong segmentLength(const PathShape& shape, A_long segment, A_long frequency);

private:
    using Scale = std::pair<double, double>;
    std::shared_ptr<const Layer> layer_;
    bool outlinesMade_ = false;
    std::vector<PathShape> outlines_;
    std::map<Scale, std::vector<PathShape>> masks_;
    // Text and footage pixels cost a raster or a conversion to make and do not
    // change between frames: made once per format and scale.
    std::map<std::pair<PF_PixelFormat, Scale>, OwnedWorld> pixels_;
    std::map<std::pair<PF_PixelFormat, Scale>, std::unique_ptr<SealedWorld>> inputs_;
    SegmentLengths lengths_;
    OwnedWorld makePixels(PF_PixelFormat format, PF_RationalScale x, PF_RationalScale y);
    bool madeHere(const PathShape& shape) const;
};

}  // namespace emulator
