#include "studio/played_frames.h"

#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "emulator/usable_cpus.h"
#include "frames/memory_budget.h"
#include "frames/module_locator.h"
#include "frames/worker_pool.h"
#include "platform/input_error.h"
#include "platform/owned_fd.h"
#include "platform/render_interrupt.h"
#include "platform/whole_file.h"
#include "studio/frame_pixels.h"
#include "studio/request_error.h"

namespace studio {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

// Playback goes round the scene this many times before its workers end, an hour or more.
constexpr std::size_t mostFrames = 100000;
// Frames the page may still ask for behind the newest it asked for: its
// requests in flight. Older ones it never asked for were skipped, and go.
constexpr std::size_t pageSlack = 8;
// A page waits this long for a frame before it hears the workers are stuck.
constexpr std::chrono::seconds longestWait{30};

// The frames wait in memory where there is a memory file system, as a clip's do.
fs::path framesParent() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

std::string newFolder() {
    std::string pattern = (framesParent() / "knotwisp-playback-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw RequestError(500, "cannot make a folder for the played frames in " +
                                                                framesParent().string());
    return pattern;
}

}  // namespace

struct PlayedFrames::Run {
    enum State : char { Waiting, Done };

    std::uint64_t id = 0;
    std::string owner;
    std::string sceneText;
    long changes = 0;
    frames::RenderJob job;
    std::string name;  // the scene's, which names its frame files
    int width = 0, height = 0;
    bool sixteenBit = false;
    long count = 1;               // the scene's frames
    std::vector<long> order;      // the frames as playback takes them
    std::size_t window = 1;       // frames ahead of the page at most
    int workers = 1;
    std::string folder;
    std::string executable;       // the workers'
    MemoryRoom::Held memory;      // heldBytes, taken once the run before has ended
    platform::OwnedFd wake;       // tells the pool it may hand out more
    std::atomic<bool> cancelled{false};
    std::thread thread;

    // Guarded by the mutex of the PlayedFrames that runs it.
    std::vector<char> state;      // per place in `order`
    std::vector<char> claimed;    // a request waits for it or has it
    std::vector<char> gone;       // taken by the page, or dropped
    std::map<long, std::size_t> nextReport;  // per frame, the place its next report is of
    std::uint64_t heldBytes = 0;  // of the room, while the workers run
    std::string label;
    std::unique_ptr<Run> previous;  // ending: this run's thread waits for it first
    std::size_t base = 0;         // the first place not gone
    std::size_t firstNotDone = 0;
    std::size_t newestClaimed = 0;
    std::string failure;
    bool ended = false;
    bool studioDone = false;      // the studio has rendered the frame before the run's first
    Clock::time_point lastAsked = Clock::now();

    ~Run() {
        if (thread.joinable()) thread.join();
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    std::string file(long frame) const {
        return (fs::path(folder) / frames::frameFileName(name, frame, job.fileType)).string();
    }

    void poke() const {
        const std::uint64_t one = 1;
        if (::write(wake.get(), &one, sizeof one) < 0) {
            // the eventfd is full: the pool has yet to read it, and will
        }
    }

    // Whether `frame` is one of the few just before the run's first, which
    // requests sent beside the one that started it may ask for after it.
    bool justBefore(long frame) const {
        if (ended || base >= static_cast<std::size_t>(count)) return false;
        for (std::size_t k = 1; k <= std::min<std::size_t>(pageSlack, static_cast<std::size_t>(count) - 1); ++k)
            if (order[static_cast<std::size_t>(count) - k] == frame) return true;
        return false;
    }

    // The place of `frame` in the window, not claimed yet.
    std::optional<std::size_t> find(long frame) const {
        if (ended) return std::nullopt;
        const std::size_t end = std::min(order.size(), base + window);
        for (std::size_t i = base; i < end; ++i)
            if (order[i] == frame && !claimed[i] && !gone[i]) return i;
        return std::nullopt;
    }

    void drop(std::size_t i) {
        gone[i] = true;
        if (state[i] == Done) {
            std::error_code ignored;
            fs::remove(file(order[i]), ignored);
        }
    }

    // The page has asked for place `i`: those it went past long ago it skipped.
    void claim(std::size_t i) {
        claimed[i] = true;
        newestClaimed = std::max(newestClaimed, i);
        for (std::size_t j = base; j + pageSlack < newestClaimed; ++j)
            if (!claimed[j] && !gone[j]) drop(j);
        advance();
    }

    void advance() {
        const std::size_t before = base;
        while (base < order.size() && gone[base]) ++base;
        if (base != before) poke();
    }

    // Frames the pool may have handed out: a window past both what the page
    // has not taken and what is not rendered yet, so that a frame is never
    // rendered again in the next round while its file still waits, nor two
    // of its renders run at once.
    std::size_t allowed() const { return std::min(base, firstNotDone) + window; }
};

PlayedFrames::PlayedFrames(MemoryRoom& room) : room_(room) {}

PlayedFrames::~PlayedFrames() { stop(); }

std::unique_ptr<PlayedFrames::Run> PlayedFrames::cancelRun() {
    std::unique_ptr<Run> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::move(run_);
        if (old) {
            old->cancelled = true;
            old->poke();
        }
    }
    changed_.notify_all();
    return old;
}

void PlayedFrames::stop() {
    cancelRun().reset();  // waits for its workers to end
}

void PlayedFrames::studioFrameDone(std::uint64_t id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (run_ && run_->id == id) run_->studioDone = true;
    }
    changed_.notify_all();
}

std::uint64_t PlayedFrames::start(const frames::RenderJob& given, const std::string& owner, long changes, long frame) {
    // The workers of the run before end while the studio renders this frame:
    // the new run's thread waits for them, and for the memory they give back.
    std::unique_ptr<Run> previous = cancelRun();
    const std::uint64_t previousBytes = previous ? previous->heldBytes : 0;
    auto run = std::make_unique<Run>();
    try {
        run->executable = frames::workerExecutable();
    } catch (const platform::RenderFailure&) {
        return 0;  // no workers to start: the studio renders each frame itself
    }
    static std::atomic<std::uint64_t> runs{0};
    run->id = ++runs;
    run->owner = owner;
    run->sceneText = given.sceneText;
    run->changes = changes;
    run->job = given;
    scene::Scene scene;
    try {
        scene = given.scene();
    } catch (const platform::InputError&) {
        return 0;  // the studio's own render reports it
    }
    run->name = scene.name;
    run->width = scene.width;
    run->height = scene.height;
    run->sixteenBit = scene.depth != 8;
    run->job.fileType = run->sixteenBit ? frames::FrameFileType::Raw16 : frames::FrameFileType::Raw8;
    const std::vector<long> sceneFrames = scene.frames.frames();
    run->count = static_cast<long>(sceneFrames.size());
    const auto at = std::find(sceneFrames.begin(), sceneFrames.end(), frame);
    if (at == sceneFrames.end()) return 0;
    // The playhead's frame is the studio's to render: the workers start at the next.
    std::size_t from = static_cast<std::size_t>(at - sceneFrames.begin()) + 1;
    const std::size_t total = std::max<std::size_t>(sceneFrames.size(), mostFrames / sceneFrames.size() * sceneFrames.size());
    for (std::size_t i = 0; i < total; ++i) run->order.push_back(sceneFrames[(from + i) % sceneFrames.size()]);

    // A core is left to the studio and the page, which show what the workers render.
    const unsigned cores = static_cast<unsigned>(std::max(1, emulator::usableCpus() - 1));
    const std::uint64_t rawFrame = static_cast<std::uint64_t>(scene.width) * scene.height * (run->sixteenBit ? 8 : 4);
    const std::uint64_t free = room_.free() + previousBytes;
    const std::uint64_t forWorkers = free > 2 * cores * rawFrame ? free - 2 * cores * rawFrame : 0;
    run->workers = frames::defaultWorkers(scene, run->count, forWorkers, cores);
    // Short of a whole round, so that the frame just shown, asked for again, is a jump back.
    run->window = std::clamp<std::size_t>(2 * static_cast<std::size_t>(run->workers), 1,
                                          std::max<std::size_t>(1, sceneFrames.size() - 1));
    run->heldBytes = frames::bytesForRender(scene, run->workers) + run->window * rawFrame;
    // Without room for workers now, the studio renders each frame itself.
    if (run->heldBytes > free) return 0;
    run->label = scene.label;
    run->previous = std::move(previous);
    run->job.outDir = run->folder = newFolder();
    run->job.iterationThreads = std::max(1, static_cast<int>(cores) / run->workers);
    run->wake = platform::OwnedFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    run->state.assign(run->order.size(), Run::Waiting);
    run->claimed.assign(run->order.size(), false);
    run->gone.assign(run->order.size(), false);
    for (std::size_t i = 0; i < sceneFrames.size(); ++i) run->nextReport[run->order[i]] = i;

    std::lock_guard<std::mutex> lock(mutex_);
    run_ = std::move(run);
    run_->thread = std::thread(&PlayedFrames::work, this, std::ref(*run_));
    return run_->id;
}

void PlayedFrames::work(Run& run) {
    const auto done = [&](long frame) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::size_t i = run.nextReport[frame];
            run.nextReport[frame] += static_cast<std::size_t>(run.count);
            run.state[i] = Run::Done;
            if (run.gone[i]) run.drop(i);  // skipped while it rendered
            while (run.firstNotDone < run.order.size() && run.state[run.firstNotDone] == Run::Done) ++run.firstNotDone;
        }
        changed_.notify_all();
    };
    const auto idle = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Clock::now() - run.lastAsked > idleTime) run.cancelled = true;
    };
    frames::WorkerPool::HandOutLimit limit;
    limit.allowed = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return run.allowed();
    };
    limit.wakeFd = run.wake.get();
    std::string failure;
    try {
        run.previous.reset();  // waits for its workers to end
        run.memory = room_.take(run.heldBytes, "playback of " + run.label, std::chrono::seconds(5));
        frames::WorkerPool pool(run.workers, run.executable, workerNiceness);
        {
            // The processes start meanwhile; the scene is theirs once the studio's own frame is done.
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait_for(lock, studioFrameTime, [&] { return run.studioDone || run.cancelled.load(); });
        }
        pool.assign(run.job);
        pool.render(run.order, done, [&] { return run.cancelled.load(); }, idle, &limit);
    } catch (const platform::Interrupted&) {
    } catch (const std::exception& e) {
        failure = e.what();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        run.ended = true;
        run.failure = failure;
        run.memory.release();
    }
    changed_.notify_all();
}

PlayedFrames::Played PlayedFrames::take(const frames::RenderJob& job, const std::string& owner, long changes,
                                        long frame, const std::function<ShownFrame()>& renderHere) {
    const auto asked = Clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    if (run_ && run_->owner == owner && changes < run_->changes)
        throw RequestError(409, "superseded: the page has changed the scene since it asked for this frame");
    const auto serving = [&] { return run_ && !run_->ended && run_->owner == owner && run_->sceneText == job.sceneText; };
    std::optional<std::size_t> found = serving() ? run_->find(frame) : std::nullopt;
    if (!found) {
        // Requests sent together wait for the run one of them starts rather than starting one each.
        lock.unlock();
        const std::lock_guard<std::mutex> one(startMutex_);
        lock.lock();
        if (serving()) {
            found = run_->find(frame);
            if (!found && run_->justBefore(frame)) {
                lock.unlock();
                return {renderHere(), false};
            }
        }
        if (!found) {
            lock.unlock();
            const std::uint64_t started = start(job, owner, changes, frame);
            // Its workers load the scene and render once this frame is done: it goes first.
            struct Go {
                PlayedFrames& played;
                std::uint64_t run;
                ~Go() { played.studioFrameDone(run); }
            } go{*this, started};
            return {renderHere(), false};
        }
    }
    const std::size_t at = *found;
    Run* run = run_.get();
    const std::uint64_t id = run->id;
    run->claim(at);
    run->lastAsked = Clock::now();
    const auto current = [&] { return run_ && run_->id == id; };
    const bool ready = changed_.wait_for(lock, longestWait, [&] {
        return !current() || run->state[at] == Run::Done || run->ended;
    });
    if (!current()) throw RequestError(409, "superseded: playback moved on while this frame was rendered");
    if (run->state[at] != Run::Done) {
        if (!run->failure.empty()) throw RequestError(500, run->failure);
        if (!ready) throw RequestError(503, "the playback workers have not rendered frame " + std::to_string(frame) +
                                                " in " + std::to_string(longestWait.count()) + " s");
        throw RequestError(409, "superseded: playback stopped while this frame was rendered");
    }
    // Renamed for this request alone, so the window can move on while it is read.
    const std::string taken = (fs::path(run->folder) / ("taken-" + std::to_string(at) + ".raw")).string();
    std::error_code renameError;
    fs::rename(run->file(frame), taken, renameError);
    run->gone[at] = true;
    run->advance();
    run->lastAsked = Clock::now();
    const int width = run->width, height = run->height;
    const bool sixteenBit = run->sixteenBit;
    lock.unlock();
    if (renameError) throw RequestError(500, "a played frame went missing: " + renameError.message());

    const auto rendered = Clock::now();
    ShownFrame shown;
    shown.width = width;
    shown.height = height;
    try {
        const std::string raw = platform::readWholeFile(taken, "a played frame");
        std::error_code ignored;
        fs::remove(taken, ignored);
        shown.pixels = encodedRawFrame(raw, width, height, sixteenBit);
    } catch (const platform::InputError&) {
        // Its folder went with the run, replaced while this was read.
        throw RequestError(409, "superseded: playback moved on while this frame was read");
    } catch (const std::length_error& e) {
        throw RequestError(500, std::string("a played frame is incomplete: ") + e.what());
    }
    shown.waitMs = Ms(rendered - asked).count();
    shown.encodeMs = Ms(Clock::now() - rendered).count();
    return {std::move(shown), true};
}

}  // namespace studio
