// The record a farm render keeps in its output folder: which scene, which
// frames in how many shards, how they are written and what each task asked
// for, so that the folder alone says which frames are still missing and how
// to render them.
#pragma once

#include <string>
#include <vector>

#include "cli/farm/scene_copy.h"
#include "scene/frame_range.h"

namespace cli {

struct FarmManifest {
    std::string scene;           // absolute path of the scene file submitted
    std::string sceneCopy;       // the copy the tasks render, relative to the folder
    std::vector<CopiedFile> copiedFiles;  // the copy and every file it names
    std::string name;            // the frames are NAME_FFFF.EXT
    std::string extension;       // "png" or "exr"
    scene::FrameRange frames;
    long shards = 1;
    double fps = 24;             // the scene's, for a clip of the frames
    int depth = 8;               // bits per channel the frames are rendered at
    std::string format;          // "png" or "exr", as the frames are written
    std::string plugin;          // the effect module, absolute
    int cpus = 1;                // per task
    std::string partition;       // as given; empty: the cluster's default
    std::string time;            // as given; empty: the partition's default
    std::vector<std::string> submittedJobs;

    // The file name of `frame`.
    std::string frameFile(long frame) const;
};

// DIR/knotwisp-farm.json
std::string manifestPath(const std::string& dir);

// Replaces the manifest in `dir` whole (a reader never sees half of one).
// Throws InputError when it cannot be written.
void writeManifest(const std::string& dir, const FarmManifest& manifest);

// The manifest in `dir`. It comes back from a folder others can write, so
// every field is checked as the options it came from were: throws InputError
// naming the folder when it holds no manifest, or the file, the field and the
// problem for one that cannot be used.
FarmManifest readManifest(const std::string& dir);

// The same for a manifest's text; `path` names it in messages.
FarmManifest parseManifest(const std::string& text, const std::string& path);

}  // namespace cli
