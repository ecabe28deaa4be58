// A renderer for a process that renders frames one after another, a worker or
// the command itself: its heap set up to keep a frame's memory from frame to
// frame, and the first frame's memory faulted in while the module loads.
#pragma once

#include <memory>

#include "frames/frame_renderer.h"

namespace frames {

// Loads the job's module and applies `scene` (the job's, as job.scene() read
// it). Sets this process's heap up for frames (first_frame_memory.h), so call
// it before the process starts threads of its own; with `hugePages`, for a
// process that renders alone, the first frame's memory in 2 MB pages (a worker
// alone has its allocator's own, worker_environment.h). Throws as
// FrameRenderer does.
std::unique_ptr<FrameRenderer> loadRenderer(const RenderJob& job, scene::Scene scene, bool hugePages = false);

}  // namespace frames
