// Everything the host offers an effect during a command: the basic suite and
// every suite behind it, the in_data callbacks, parameters, time, the layer and
// its worlds, and the bookkeeping that holds the effect to the rules (ledger,
// fault injection, call log). Usable without a loaded module, so an effect's
// internals can be tested against the same host.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "emulator/call_log.h"
#include "emulator/fault_plan.h"
#include "emulator/host_settings.h"
#include "emulator/ledger.h"
#include "emulator/panel_state.h"
#include "emulator/param_checks.h"
#include "emulator/param_store.h"
#include "hostapi/sp_basic.h"

namespace emulator {

class IterationPool;
class RenderOverlap;
class WorldRegistry;
struct HostHandles;
struct Layer;
class LayerGeometry;

class HostServices {
public:
    HostServices();
    ~HostServices();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    // A fresh in_data for one command. Also makes these services the calling
    // thread's host until another is made active.
    PF_InData makeInData();
    SPBasicSuite* basicSuite() { return &basic_; }
    PF_ProgPtr effectRef() { return reinterpret_cast<PF_ProgPtr>(this); }

    // The services of the command running on this thread.
    static HostServices* activeOrNull();
    void makeActive();
    // Makes `host` this thread's host (an iteration worker's, for one run); returns the one before.
    static HostServices* swapActive(HostServices* host);

    HostSettings& settings() { return settings_; }
    const HostSettings& settings() const { return settings_; }

    // Iterations run on this many worker threads (default: the machine's cores).
    void setIterationThreads(int threads);
    int iterationThreads() const;
    IterationPool& iterationPool();
    // The distinct worker threads that ran callbacks in the last iteration call.
    int iterationThreadsUsed() const;

    Ledger& ledger() { return ledger_; }
    FaultPlan& faults() { return faults_; }
    CallLog& callLog() { return callLog_; }
    std::vector<std::string> violations() const { return ledger_.violations(); }

    // Counts and logs one host call, as it starts; `fault` is what it must fail with,
    // `record` its place in the call log.
    struct EnteredCall {
        PF_Err fault;
        std::size_t record;
    };
    EnteredCall enterCall(const char* function, CallNote note);
    void violation(const std::string& what) { ledger_.violation(what); }
    // A command starts: per-command counters reset, these services active on this thread.
    void startCommand(PF_Cmd cmd);
    // The command in progress, or noCommand.
    PF_Cmd command() const { return command_; }
    static constexpr PF_Cmd noCommand = -1;
    // Whatever the effect still holds is a leak: recorded as a violation and forgotten,
    // and no handle of the command is good afterwards. `result` is what the effect
    // answered: a set-up that failed may leave its groups open.
    void endCommand(const char* command, PF_Err result = PF_Err_NONE);
    // Renders of the module these services drive, where a module is loaded.
    void setRenderOverlap(std::shared_ptr<RenderOverlap> renders);

    HostHandles& handles() { return *handles_; }
    ParamSetupCheck& paramSetup() { return paramSetup_; }

    ParamStore& params() { return params_; }
    std::vector<PanelState>& panel() { return panel_; }
    // Forgets every parameter and what the panel showed of it; the input layer is index 0 again.
    void resetParams();

    // The layer the effect is applied to, and the geometry it offers at the current downsampling.
    void setLayer(std::shared_ptr<const Layer> layer);
    const Layer* layer() const { return layer_.get(); }
    LayerGeometry& geometry();

    WorldRegistry& worlds();
    // The input layer's world of the render in progress (what parameter 0 checks out as).
    void setCurrentInputWorld(PF_EffectWorld* world) { currentInputWorld_ = world; }
    PF_EffectWorld* currentInputWorld() const { return currentInputWorld_; }
    void setCurrentOutputWorld(PF_EffectWorld* world) { currentOutputWorld_ = world; }
    PF_EffectWorld* currentOutputWorld() const { return currentOutputWorld_; }

private:
    SPBasicSuite basic_{};
    PF_UtilCallbacks utils_{};
    HostSettings settings_;

    Ledger ledger_;
    FaultPlan faults_;
    CallLog callLog_;
    ParamStore params_;
    ParamSetupCheck paramSetup_;
    std::vector<PanelState> panel_;
    std::unique_ptr<HostHandles> handles_;
    PF_Cmd command_ = noCommand;
    std::shared_ptr<RenderOverlap> renders_;
    std::atomic<bool> overlapReported_{false};  // iteration workers may report too

    std::unique_ptr<IterationPool> pool_;
    int iterationThreads_;
    std::shared_ptr<const Layer> layer_;
    std::unique_ptr<LayerGeometry> geometry_;
    std::unique_ptr<WorldRegistry> worlds_;
    PF_EffectWorld* currentInputWorld_ = nullptr;
    PF_EffectWorld* currentOutputWorld_ = nullptr;
    HostServices* previousActive_;
};

}  // namespace emulator
