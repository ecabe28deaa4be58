#include "emulator/host_services.h"

#include <mutex>
#include <set>
#include <stdexcept>

#include "emulator/host_handles.h"
#include "emulator/iteration_pool.h"
#include "emulator/layers/layer_geometry.h"
#include "emulator/render_overlap.h"
#include "emulator/suites/basic_suite.h"
#include "emulator/suites/interact_callbacks.h"
#include "emulator/worlds/world_registry.h"
#include "emulator/usable_cpus.h"

namespace emulator {

namespace {

// Each thread starts with null, so a new thread has no host until one is made active on it.
thread_local HostServices* activeServices = nullptr;

// Services still alive: when one ends, the one active before it becomes active
// again only if it has not ended meanwhile.
std::mutex liveMutex;
// Guarded by liveMutex, since hosts may be made and ended on different threads.
std::set<const HostServices*> liveServices;

int defaultThreads() { return usableCpus(); }

}  // namespace

HostServices::HostServices()
    : basic_(makeBasicSuite()),
      utils_(utilCallbacks()),
      handles_(std::make_unique<HostHandles>()),
      iterationThreads_(defaultThreads()),
      worlds_(std::make_unique<WorldRegistry>()),
      previousActive_(activeServices) {
    {
        std::lock_guard<std::mutex> lock(liveMutex);
        liveServices.insert(this);
    }
    // Also gives the panel its entry for parameter 0, so a new host is never without one.
    resetParams();
    activeServices = this;
}

HostServices::~HostServices() {
    std::lock_guard<std::mutex> lock(liveMutex);
    liveServices.erase(this);
    // With A made before B on this thread, ending B makes A active again; if A has already ended,
    // the thread is left with no host. An ended host that is not the active one changes nothing.
    if (activeServices == this) activeServices = liveServices.count(previousActive_) ? previousActive_ : nullptr;
}

void HostServices::makeActive() { activeServices = this; }

HostServices* HostServices::swapActive(HostServices* host) {
    HostServices* before = activeServices;
    activeServices = host;
    return before;
}

HostServices* HostServices::activeOrNull() { return activeServices; }

PF_InData HostServices::makeInData() {
    makeActive();
    PF_InData in{};
    in.inter = interactCallbacks();
    in.utils = &utils_;
    in.effect_ref = effectRef();
    in.quality = PF_Quality_HI;
    in.appl_id = settings_.applId;
    in.num_params = params_.count();
    in.current_time = settings_.currentTime();
    in.time_step = settings_.timeBase.timeStep;
    in.local_time_step = settings_.timeBase.timeStep;
    in.time_scale = settings_.timeBase.timeScale;
    in.field = PF_Field_FRAME;
    in.downsample_x = settings_.downsampleX;
    in.downsample_y = settings_.downsampleY;
    in.pixel_aspect_ratio = {1, 1};
    // Without a layer, the size and extent keep the zeros from the initialization above.
    if (layer_) {
        in.width = layer_->width;
        in.height = layer_->height;
        in.extent_hint = {0, 0, layer_->width, layer_->height};
    }
    in.pica_basicP = settings_.withoutBasicSuite ? nullptr : &basic_;
    return in;
}

void HostServices::resetParams() {
    params_.reset();
    // Must follow the reset, because the entry takes its name from the fresh definition of
    // parameter 0.
    panel_.assign(1, PanelState{false, false, params_.definition(0).name});
}

void HostServices::setIterationThreads(int threads) {
    iterationThreads_ = threads < 1 ? 1 : threads;
    // Destroying the pool joins its workers, so this must not be called from one of them. The next
    // iterationPool() call builds a pool of the new size.
    pool_.reset();
}

int HostServices::iterationThreads() const { return iterationThreads_; }

IterationPool& HostServices::iterationPool() {
    // Made on first use, so a host that never iterates starts no threads.
    if (!pool_) pool_ = std::make_unique<IterationPool>(iterationThreads_);
    return *pool_;
}

int HostServices::iterationThreadsUsed() const { return pool_ ? pool_->threadsUsedLastRun() : 0; }

HostServices::EnteredCall HostServices::enterCall(const char* function, CallNote note) {
    const PF_Err fault = faults_.onCall(function);
    // The exchange comes last, so the flag is set only once an overlap is found, and each command
    // reports it at most once even when several workers get here together.
    if (command_ == PF_Cmd_RENDER && renders_ && renders_->interleaves(this) && !overlapReported_.exchange(true)) {
        violation(std::string(function) + " called by a render while another render was making host calls " +
                  "on another thread (the effect runs its renders one at a time)");
    }
    const std::size_t record = callLog_.add(function, std::move(note), fault);
    return {fault, record};
}

void HostServices::startCommand(PF_Cmd cmd) {
    faults_.startCommand();
    makeActive();
    command_ = cmd;
    overlapReported_ = false;
    if (cmd == PF_Cmd_PARAMS_SETUP) paramSetup_.start();
    if (cmd == PF_Cmd_RENDER && renders_) renders_->renderStarts(this);
}

void HostServices::endCommand(const char* command, PF_Err result) {
    // Leaks are read before forgetAll empties the list they come from.
    for (const std::string& held : ledger_.outstanding())
        ledger_.violation(std::string(command) + " ended still holding " + held);
    ledger_.forgetAll();
    handles_->endCommand();
    // Runs before command_ is cleared below, as does the render check, because both depend on
    // which command is ending.
    if (command_ == PF_Cmd_PARAMS_SETUP && result == PF_Err_NONE) {
        const std::string open = paramSetup_.unclosedGroups();
        if (!open.empty()) violation(std::string(command) + " " + open);
    }
    if (command_ == PF_Cmd_RENDER && renders_) renders_->renderEnds(this);
    command_ = noCommand;
}

void HostServices::setRenderOverlap(std::shared_ptr<RenderOverlap> renders) { renders_ = std::move(renders); }

void HostServices::setLayer(std::shared_ptr<const Layer> layer) {
    layer_ = std::move(layer);
    // Geometry is rebuilt with each layer and dropped with a null one, so it never describes an
    // earlier layer.
    geometry_ = layer_ ? std::make_unique<LayerGeometry>(layer_) : nullptr;
}

LayerGeometry& HostServices::geometry() {
    // Reached from a host callback, this exception is turned into a violation and an error code by
    // the firewall.
    if (!geometry_) throw std::logic_error("no layer is set");
    return *geometry_;
}

WorldRegistry& HostServices::worlds() { return *worlds_; }

}  // namespace emulator
