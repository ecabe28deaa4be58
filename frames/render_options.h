// What a render is asked for: the scene, where its frames or clip go, which
// frames, at what depth and in what format. `knotwisp render` fills it from
// its flags, the studio from the page's render settings.
#pragma once

#include <string>
#include <vector>

namespace frames {

struct RenderOptions {
    std::string scenePath;           // empty: the built-in demo
    std::string outDir = "knotwisp-out";
    std::string frames;              // "A" or "A-B"; empty: the scene's
    std::string shard;               // "I/N" or "slurm/N"; empty: every frame
    int depth = 0;                   // 0: the scene's
    std::string format;              // "png", "exr"; empty: by depth
    std::string exrEncoding = "linear";  // or "srgb"
    bool clean = false;              // remove stale frames of an earlier render first
    bool transparent = false;        // leave the scene's background out of the output
    int jobs = 0;                    // 0: the machine's cores
    int threads = 0;                 // iteration threads per worker; 0: the cores divided by the workers
    std::string memory;              // e.g. "8G"; empty: the machine's
    std::string plugin;
    bool quiet = false;
    bool progress = false;           // progress even when standard error is not a terminal
};

// How the caller names each choice in its messages: the command its flags,
// the studio the fields of its request.
struct RenderFieldNames {
    std::string frames = "--frames";
    std::string format = "--format";
    std::string depth = "--depth";
    std::string transparent = "--transparent";
};

// The formats and depths a render takes: the command's flags check against
// them, and so does checkRenderChoices.
const std::vector<std::string>& renderFormats();
const std::vector<int>& renderDepths();

// Throws InputError, naming the choice, for a format or depth a render does not take.
void checkRenderChoices(const RenderOptions& options, const RenderFieldNames& names);

}  // namespace frames
