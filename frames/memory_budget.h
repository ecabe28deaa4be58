// How much memory a render takes and how much the machine offers: a scene too
// big for the machine is refused before it renders, the default number of
// workers leaves each of them enough, and a cluster job can ask for what one
// process needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "scene/scene.h"

namespace frames {

// The most memory one process holds while it renders and writes a frame of
// `scene`: the layer's own pixels, the worlds of a render at the scene's depth
// and reduced size (the layer's cached pixels, the input handed to the effect,
// the output, the effect's temporary world, and with several effects the
// output of the one before), the effect's three drawing surfaces, and what the
// module and its libraries take.
std::uint64_t bytesPerFrame(const scene::Scene& scene);

// The large blocks of one frame of `scene`, the worlds and the surfaces of
// bytesPerFrame(), each of them no larger than `largest` bytes: those an
// allocator that keeps blocks up to that size serves from its own heap.
std::uint64_t frameBlockBytes(const scene::Scene& scene, std::uint64_t largest);

// The memory a render in `workers` worker processes needs at once: a frame
// for each, and the command that hands out the frames (the module and the
// scene, no worlds).
std::uint64_t bytesForRender(const scene::Scene& scene, int workers);

// The memory a render may use: what --memory allows when it is given
// (`option` not empty), else the machine's. Throws InputError for an option
// that is not a size.
struct MemoryLimit {
    std::uint64_t total = 0;
    std::uint64_t available = 0;  // of the total, what is free now
    std::string given;            // "--memory allows" or "this machine has"
};
MemoryLimit memoryLimit(const std::string& option);

// Throws InputError, naming the scene's size and depth, the memory a frame
// needs and the limit, when one frame of `scene` (and `encoder` bytes beside
// it, for a clip) would not fit.
void requireRoomForFrame(const scene::Scene& scene, const MemoryLimit& limit, std::uint64_t encoder = 0);

// The memory a clip's `parts` encoders of `format` hold at most: ffmpeg
// itself and the frames each codec keeps in flight (its lookahead, its
// threads' frames), as measured for each. Nothing for frames (parts 0).
std::uint64_t encoderBytes(const scene::Scene& scene, const std::string& format, std::size_t parts);

// How many of a clip's `parts` encoders to start: as many as hold at most
// half of `available`, so that the workers keep the rest; one at least
// (whether one fits is requireRoomForFrame's to say).
std::size_t partsThatFit(const scene::Scene& scene, const std::string& format, std::size_t parts,
                         std::uint64_t available);

// What is left of `limit` for the workers once `bytes` are set aside.
MemoryLimit setAside(const MemoryLimit& limit, std::uint64_t bytes);

// One frame of `scene` as raw RGBA on its way to a clip's encoder: 8 bits per
// channel for an 8-bit scene, else 16.
std::uint64_t rawFrameBytes(const scene::Scene& scene);

// How many frames the workers may render ahead of what a clip's encoders
// have taken: twice the workers, so that none waits while the encoders keep
// up, and no more raw frames than `available` holds beside the render (a
// frames folder on tmpfs is memory); one at least.
std::size_t framesAhead(const scene::Scene& scene, int workers, std::uint64_t available);

// Worker processes for a render of `frames` frames of `scene` when none were
// asked for: one per core, at most one per frame, and no more than
// `available` holds beside the command (but always one).
int defaultWorkers(const scene::Scene& scene, long frames, std::uint64_t available, unsigned cores);

// "48 MB", "1.3 GB" (1024-based, as the sizes --memory takes).
std::string memoryText(std::uint64_t bytes);

// "512M", "8G", "8GB", "1.5G", "1T" or bytes; nullopt for anything else.
std::optional<std::uint64_t> parseMemorySize(const std::string& text);

}  // namespace frames
