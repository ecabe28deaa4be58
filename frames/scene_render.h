// A render from its options to its exit status: the scene read and checked,
// the workers (and a clip's encoders) started, the frames written, progress
// and the summary reported, an interrupt or a failure leaving no partial
// frame and no clip. `knotwisp render` is this; so is the studio's Render.
#pragma once

#include "frames/render_options.h"

namespace frames {

// Returns the exit status (0 done, 128 + the signal when interrupted); throws
// InputError for bad input and RenderFailure when the render fails.
int renderScene(const RenderOptions& options);

}  // namespace frames
