// The host: loads an effect module, describes it, and drives it through its
// commands the way the compositing host does, over the services of HostServices.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/host_names.h"
#include "emulator/host_services.h"
#include "emulator/module_library.h"
#include "emulator/plugin_record.h"
#include "emulator/worlds/owned_world.h"
#include "emulator/worlds/sealed_world.h"

namespace emulator {

// A command the effect answered with an error, where the caller needed success.
class HostError : public std::runtime_error {
public:
    HostError(const std::string& what, PF_Err code) : std::runtime_error(what), code_(code) {}
    PF_Err code() const { return code_; }

private:
    PF_Err code_;
};

struct CommandResult {
    PF_Err err = PF_Err_NONE;
    PF_OutData out{};
};

struct RenderResult {
    PF_Err err = PF_Err_NONE;
    PF_OutData out{};
    OwnedWorld output;
};

class Host {
public:
    explicit Host(const std::string& modulePath);
    ~Host();

    HostServices& services() { return *services_; }
    const PluginRecord& record() const { return record_; }
    const std::string& modulePath() const { return module_->path(); }

    // Sends one command with fresh in and out data; `initialOut` is what out_data
    // holds before the effect writes to it.
    CommandResult send(PF_Cmd cmd, const PF_OutData* initialOut = nullptr);

    // Applying the effect: global set-up, parameter set-up, then the dynamic
    // flags and the panel update where the effect asks for them. Throws HostError.
    void apply();
    bool applied() const { return applied_; }
    PF_OutFlags outFlags() const { return outFlags_; }
    PF_OutFlags2 outFlags2() const { return outFlags2_; }

    // Changing a parameter re-queries the dynamic flags and updates the panel,
    // as the host does; returns the first error of those commands.
    PF_Err setValue(int index, ParamValue value);
    PF_Err setKeyframes(int index, std::vector<Keyframe> keyframes);

    // Renders `frame` of the current layer into a new output world of the
    // services' pixel format, at the reduced size of the downsampling. With
    // `input`, the effect sees those pixels as its input instead of the
    // layer's, as an effect later in a layer's stack sees the one before it.
    RenderResult render(A_long frame, const OwnedWorld* input = nullptr);
    // The same with a world the caller keeps from frame to frame as the input:
    // the effect only reads it, so it is handed over as it is, not copied.
    RenderResult render(A_long frame, const SealedWorld& input);

private:
    // Issues the input world (through `issueInput`) and sends the render.
    template <typename IssueInput>
    RenderResult renderOn(A_long frame, IssueInput issueInput);
    PF_Err parametersChanged();
    std::vector<PF_ParamDef> paramValues() const;

    std::unique_ptr<ModuleLibrary> module_;
    std::unique_ptr<HostServices> services_;
    EffectMainPtr effectMain_ = nullptr;
    PluginRecord record_;
    PF_OutFlags outFlags_ = 0;
    PF_OutFlags2 outFlags2_ = 0;
    bool applied_ = false;
};

}  // namespace emulator
