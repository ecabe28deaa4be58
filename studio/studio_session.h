// One page's session: its own host with the module loaded and the scene
// applied (the renderer `knotwisp render` uses), the scene's settings as the
// page has changed them, and the text they were loaded from.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frames/frame_renderer.h"
#include "scene/scene.h"
#include "studio/file_stamp.h"
#include "studio/host_turns.h"
#include "studio/memory_room.h"

namespace studio {

// Where a session's scene comes from: a file, or the built-in demo (no path).
struct SceneOrigin {
    std::string path;
    std::string text;
    std::string label;               // names the scene in messages
    std::filesystem::path baseDir;   // image paths and Save As are relative to it
    std::string defaultName;
    FileStamp stamp;                 // the file's when it was read

    // The scene file at `path`, or the demo when it is empty, as `render` reads
    // it. Throws InputError.
    static SceneOrigin of(const std::string& path, const std::string& modulePath);
};

struct ShownFrame {
    int width = 0;
    int height = 0;
    std::string pixels;   // RGBA as encodedFrame sends it
    double waitMs = 0;    // waiting for the changes asked for and for the host
    double renderMs = 0;  // the host's render alone
    double encodeMs = 0;  // turning the world into what is sent
};

class StudioSession {
public:
    // Throws InputError, emulator::ModuleError or platform::RenderFailure as `render` would.
    StudioSession(const SceneOrigin& origin, const std::string& modulePath);

    // The scene's size, timing and layer, its effect entries, and the first
    // entry's panel at the scene's first frame.
    scene::Json describe();
    // Entry `entry`'s panel (an entry of the scene's "effect" or "effects"; a
    // "Mask": "all" entry is one panel for all its masks). Throws RequestError
    // for an entry the scene does not have.
    scene::Json panel(long frame, long entry = 0);

    // A change from the page, {"param": INDEX, "frame": F} and one of:
    //   "value": V          the value at F (changing or adding a keyframe when the parameter has them)
    //   "animate": BOOL     keyframes on or off
    //   "setting": S        the whole setting, as a scene writes it (undo and redo send these);
    //                       null for none: the parameter's default, and Save leaves it out
    //   "move": {"from": [F...], "to": [F...]}, "copy": the same   keys moved or copied in time
    //   "delete": [F...]    keys deleted
    //   "interpolation": {"at": [F...], "to": "linear"|"ease"|"hold"}
    // "entry": E names the entry it changes (0 when absent); a change of a
    // "Mask": "all" entry changes every mask's instance. Returns the entry's
    // panel at F. Throws RequestError, changing nothing.
    scene::Json change(const scene::Json& request);

    // Whether the scene file changed on disk since this session read or wrote
    // it: {"changed": BOOL, "missing": BOOL, "stamp": TEXT when changed}. The stamp is compared first; the
    // text only when the stamp differs, so a file touched but not changed is not a change.
    scene::Json diskState();
    // Held by a save from writing the file to saved(), so that diskState never
    // takes the page's own save for a change made outside it.
    std::unique_lock<std::mutex> holdForSave() { return std::unique_lock<std::mutex>(saveMutex_); }

    // Renders `frame` once this session has handled `changes` changes (the
    // count the page has sent, so a frame asked for right after a change shows
    // it), or after a short wait for changes that never came. Throws
    // RequestError: 409 when a newer frame request superseded this one, 422 for
    // a frame outside the scene, 500 when the effect fails, and as
    // MemoryRoom::take when `room` (if given) has no room for the frame.
    ShownFrame frame(long frame, long changes = 0, MemoryRoom* room = nullptr);

    // The settings as a job for playback's workers, once this session has
    // handled `changes` changes, as frame() waits for them. Throws
    // RequestError 422 for a frame outside the scene.
    frames::RenderJob playedJob(long frame, long changes);

    // The scene file's text with the current settings, and its origin.
    std::string sceneText();
    SceneOrigin origin();
    // The settings as they are now, as a scene file (for a render of the whole sequence).
    frames::RenderJob renderJob(const std::string& outDir);
    // After a save: `text` is what the scene file now holds.
    void saved(const std::string& path, const std::string& text);

    // The host calls the session's hosts still hold in their logs: none once a turn is over.
    std::size_t loggedCalls();

private:
    // One entry of the scene file's effects: its instances in the host's stack
    // (a "Mask": "all" entry has one per mask) and its place in the file.
    struct Entry {
        std::size_t first = 0;
        std::size_t count = 1;
        bool allMasks = false;
        std::string path;
        scene::JsonValue edits;  // its settings changed since the scene was loaded or saved
    };
    static std::vector<Entry> entriesOf(const scene::Scene& scene);
    std::size_t checkedEntry(const scene::Json& value) const;
    scene::Json entryPanel(const Entry& entry, long frame);
    std::string patchedText() const;

    long checkedFrame(const scene::Json& value) const;
    std::string keyFor(const Entry& entry, int index);
    void commit(Entry& entry, scene::Scene& changed, const std::string& key);
    scene::Json applyChange(const scene::Json& request);
    emulator::Host& host(const Entry& entry) { return renderer_->effects().host(entry.first); }
    scene::Json settingAfter(const scene::Json& request, const Entry& entry, int index, long frame,
                             const std::string& key);
    void forgetCalls();
    void waitForChanges(long changes);
    struct CallsForgotten;

    const std::string modulePath_;
    std::unique_ptr<frames::FrameRenderer> renderer_;
    HostTurns turns_;
    std::mutex saveMutex_;
    std::mutex changesMutex_;
    std::condition_variable changeHandled_;
    long changesHandled_ = 0;  // every change request, whatever became of it
    SceneOrigin origin_;
    scene::Scene scene_;   // the effect instances' settings as changed
    std::vector<Entry> entries_;
};

}  // namespace studio
