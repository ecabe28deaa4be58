// A render from its options to its exit status: the scene read and checked,
// the workers (and a clip's encoders) started, the frames written, progress
// and the summary reported, an interrupt or a failure leaving no partial
// frame and no clip. `knotwisp render` is this; so is the studio's Render.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frames/memory_budget.h"
#include "frames/progress.h"
#include "frames/render_job.h"
#include "frames/render_options.h"
#include "scene/scene.h"

namespace frames {

// What a render reports to, and what it is given beside its options: the
// command's terminal and signals, or the studio's page.
struct RenderHooks {
    std::ostream* out = &std::cout;  // the summary line
    std::ostream* err = &std::cerr;  // warnings, notes, progress, the interrupted line
    Progress::Mode progress = Progress::Mode::Off;
    // Polled while rendering; true stops the render as an interrupt does.
    std::function<bool()> stopRequested;
    // Frames rendered, and of them those a clip's encoders have taken (for
    // frames: the rendered ones), from the rendering thread.
    std::function<void(long rendered, long counted)> progressed;
    // The scene as text (an edited one), instead of reading options.scenePath;
    // its depth and folder come from the options.
    const RenderJob* scene = nullptr;
    // A render of one frame is made in this process, on a thread that a stop
    // in the middle of the frame can end only with the process: for the
    // command, which a signal ends anyway.
    bool renderHere = false;
    // Instead of options.memory: what the caller has room for.
    std::optional<MemoryLimit> memory;
    RenderFieldNames names;
};

class SceneRender {
public:
    SceneRender(const RenderOptions& options, RenderHooks hooks);
    ~SceneRender();  // stops workers and encoders still running, removes what is unfinished
    SceneRender(const SceneRender&) = delete;
    SceneRender& operator=(const SceneRender&) = delete;

    // Checks the options and the scene, starts the workers (and a clip's
    // encoders) and makes the output folder; nothing else is written. False
    // when there is nothing to render (an empty shard). Throws InputError.
    bool prepare();
    // Renders (and encodes); 0 when done, 128 + the signal (0 for a stop the
    // hooks asked for) when stopped. Throws RenderFailure.
    int run();
    // The stale frames' note and the summary line.
    void report() const;

    // After prepare():
    const scene::Scene& scene() const;
    int workers() const;
    long frameCount() const;
    bool toClip() const;
    std::string output() const;  // the folder, or the clip's file
    std::vector<std::string> frameNames() const;  // the frame files it writes, for frames

    struct Render;  // the render's state, from its options to its summary

private:
    std::unique_ptr<Render> r_;
};

// `knotwisp render`: a render that a signal stops, reporting to the
// terminal. Returns the exit status (0 done, 128 + the signal when
// interrupted); throws InputError for bad input and RenderFailure when the
// render fails.
int renderScene(const RenderOptions& options);

}  // namespace frames
