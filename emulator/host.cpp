#include "emulator/host.h"

#include <cstring>

#include "emulator/command_checks.h"
#include "emulator/frame_memory.h"
#include "emulator/host_call.h"
#include "emulator/layers/layer.h"
#include "emulator/layers/layer_geometry.h"
#include "emulator/render_overlap.h"
#include "emulator/worlds/world_registry.h"

namespace emulator {

namespace {

// The plug-in data callback, through the same firewall as every other.
struct RecordPluginData {
    static constexpr const char* name = "PF_PluginDataCB";
    static constexpr OnFault onFault = OnFault::Refuse;
    static PF_Err run(const HostCall& call, PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* matchName,
                      const A_u_char* category, const A_u_char* entryPoint, A_long kind, A_long major, A_long minor,
                      A_long reserved) {
        if (!inPtr) {
            call.violation("without the host's data pointer");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        auto* record = static_cast<PluginRecord*>(inPtr);
        // A null text from the module becomes an empty string, since std::string must not be built
        // from a null pointer.
        auto text = [](const A_u_char* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); };
        record->displayName = text(name);
        record->matchName = text(matchName);
        record->category = text(category);
        record->entryPoint = text(entryPoint);
        record->kind = kind;
        record->apiVersionMajor = major;
        record->apiVersionMinor = minor;
        record->reservedInfo = reserved;
        // A second call overwrites the fields above; the count lets the constructor notice that,
        // or that no call came.
        ++record->callbackCalls;
        return PF_Err_NONE;
    }
};

}  // namespace

Host::Host(const std::string& modulePath)
    : module_(std::make_unique<ModuleLibrary>(modulePath)), services_(std::make_unique<HostServices>()) {
    // Set before the module's entry function runs below.
    services_->setRenderOverlap(RenderOverlap::forModule(module_->handle()));
    const PF_Err err = module_->pluginDataEntry()(&record_, hostCallback<RecordPluginData>, services_->basicSuite(),
                                                  "Knotwisp host emulator", "1.0");
    // An error here ends the construction, while a wrong number of callbacks is recorded as a
    // violation and the host goes on.
    if (err) throw HostError(modulePath + ": the module refused to describe itself: " + errorName(err), err);
    if (record_.callbackCalls != 1)
        services_->violation("PluginDataEntryFunction called the plug-in data callback " +
                             std::to_string(record_.callbackCalls) + " times");
    // The name comes from the record the callback filled, so this look-up has to follow the call
    // above.
    effectMain_ = reinterpret_cast<EffectMainPtr>(module_->symbol(record_.entryPoint.c_str()));
    if (!effectMain_)
        throw ModuleError(modulePath + ": the module names entry point \"" + record_.entryPoint +
                          "\", which it does not export");
}

Host::~Host() = default;

std::vector<PF_ParamDef> Host::paramValues() const {
    const ParamStore& store = services_->params();
    const double frame = services_->settings().currentFrame;
    std::vector<PF_ParamDef> values;
    values.reserve(store.count());
    for (int i = 0; i < store.count(); ++i) values.push_back(store.definitionAt(i, frame));
    // An input world is set only while render() sends its command; it then stands in for the layer
    // in parameter 0.
    if (PF_EffectWorld* input = services_->currentInputWorld()) values[0].u.ld = *input;
    return values;
}

CommandResult Host::send(PF_Cmd cmd, const PF_OutData* initialOut) {
    HostServices& s = *services_;
    s.startCommand(cmd);
    // Calls logged earlier lie below this position, so the query check looks at this command's
    // calls alone.
    const std::size_t firstCall = s.callLog().size();
    PF_InData in = s.makeInData();
    CommandResult result;
    if (initialOut) result.out = *initialOut;

    std::vector<PF_ParamDef> values = paramValues();
    // The pointers lead into values, which must not grow or be reassigned until the effect has
    // returned and the checks are done.
    std::vector<PF_ParamDef*> params;
    for (auto& v : values) params.push_back(&v);
    params.push_back(nullptr);
    // A second copy to compare with afterwards, made only for the command whose check needs it;
    // the effect can write to the first through its pointers.
    const std::vector<PF_ParamDef> sent = cmd == PF_Cmd_UPDATE_PARAMS_UI ? values : std::vector<PF_ParamDef>{};

    PF_LayerDef* output = nullptr;
    // Every command other than a render gets a null output.
    if (cmd == PF_Cmd_RENDER) output = s.currentOutputWorld();
    result.err = effectMain_(cmd, &in, &result.out, params.data(), output, nullptr);
    if (cmd == PF_Cmd_UPDATE_PARAMS_UI) checkParamsUnchanged(s, sent, values, params);
    if (cmd == PF_Cmd_QUERY_DYNAMIC_FLAGS) checkQueryResult(s, result.err, firstCall);
    s.endCommand(commandName(cmd).c_str(), result.err);
    return result;
}

void Host::apply() {
    auto require = [](const CommandResult& r, PF_Cmd cmd) {
        if (r.err) throw HostError(commandName(cmd) + " failed: " + errorName(r.err), r.err);
    };
    services_->resetParams();

    CommandResult global = send(PF_Cmd_GLOBAL_SETUP);
    require(global, PF_Cmd_GLOBAL_SETUP);
    outFlags_ = global.out.out_flags;
    outFlags2_ = global.out.out_flags2;
    // The services take this setting from the effect's flags, so it is set as soon as they are
    // known, ahead of the next command.
    services_->settings().wideTimeInput = outFlags_ & PF_OutFlag_WIDE_TIME_INPUT;

    CommandResult setup = send(PF_Cmd_PARAMS_SETUP);
    require(setup, PF_Cmd_PARAMS_SETUP);
    if (setup.out.num_params != services_->params().count())
        services_->violation("PF_Cmd_PARAMS_SETUP reported " + std::to_string(setup.out.num_params) +
                             " parameters but added " + std::to_string(services_->params().count()));
    // Must come before parametersChanged(), which does nothing while the effect is not applied.
    applied_ = true;
    if (const PF_Err err = parametersChanged()) throw HostError("updating the effect failed: " + errorName(err), err);
}

PF_Err Host::parametersChanged() {
    if (!applied_) return PF_Err_NONE;
    PF_Err first = PF_Err_NONE;
    if (outFlags2_ & PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS) {
        // The query starts from the flags now in force, so an effect that leaves out_data alone
        // keeps them instead of clearing them to zero.
        PF_OutData out{};
        out.out_flags = outFlags_;
        out.out_flags2 = outFlags2_;
        CommandResult r = send(PF_Cmd_QUERY_DYNAMIC_FLAGS, &out);
        if (r.err) {
            first = r.err;
        } else {
            // Taken over only when the query succeeded; after an error the earlier flags decide
            // whether the panel update below is sent.
            outFlags_ = r.out.out_flags;
            services_->settings().wideTimeInput = outFlags_ & PF_OutFlag_WIDE_TIME_INPUT;
        }
    }
    if (outFlags_ & PF_OutFlag_SEND_UPDATE_PARAMS_UI) {
        CommandResult r = send(PF_Cmd_UPDATE_PARAMS_UI);
        // The panel update is sent even after a failed query, but the query's error is the one
        // returned.
        if (r.err && !first) first = r.err;
    }
    return first;
}

PF_Err Host::setValue(int index, ParamValue value) {
    // The value is stored before the effect hears of it and stays stored when one of the commands
    // returns an error.
    services_->params().setValue(index, value);
    return parametersChanged();
}

PF_Err Host::setKeyframes(int index, std::vector<Keyframe> keyframes) {
    services_->params().setKeyframes(index, std::move(keyframes));
    return parametersChanged();
}

template <typename IssueInput>
RenderResult Host::renderOn(A_long frame, IssueInput issueInput) {
    HostServices& s = *services_;
    if (!s.layer()) throw std::logic_error("render without a layer");
    s.settings().currentFrame = frame;
    const PF_PixelFormat format = s.settings().pixelFormat;
    PF_EffectWorld* input = issueInput(s, format);
    // The output arrives uncleared, as the host's does.
    PF_EffectWorld* output =
        s.worlds().issue(s.settings().keepFrameWorlds ? OwnedWorld::createFrame(input->width, input->height, format)
                                                      : OwnedWorld::create(input->width, input->height, format, false),
                         "output");
    if (s.settings().outputExtentHint) output->extent_hint = *s.settings().outputExtentHint;
    s.setCurrentInputWorld(input);
    s.setCurrentOutputWorld(output);

    CommandResult r = send(PF_Cmd_RENDER);

    s.setCurrentInputWorld(nullptr);
    s.setCurrentOutputWorld(nullptr);
    RenderResult result{r.err, r.out, s.worlds().take(output)};
    s.worlds().clear();
    keepFrameMemoryInProcess();
    return result;
}

RenderResult Host::render(A_long frame, const OwnedWorld* given) {
    return renderOn(frame, [given](HostServices& s, PF_PixelFormat format) {
        if (given && given->format() != format) throw std::logic_error("render input of another pixel format");
        if (given) return s.worlds().issue(given->clone(), "input");
        const PF_RationalScale dx = s.settings().downsampleX, dy = s.settings().downsampleY;
        // The layer's pixels are the same every frame: one kept world serves every
        // render, sealed, so no render rebuilds or copies it.
        if (s.settings().keepFrameWorlds) return s.worlds().issueSealed(s.geometry().inputWorld(format, dx, dy), "input");
        return s.worlds().issue(s.geometry().pixels(format, dx, dy), "input");
    });
}

RenderResult Host::render(A_long frame, const SealedWorld& given) {
    return renderOn(frame, [&given](HostServices& s, PF_PixelFormat format) {
        if (given.format() != format) throw std::logic_error("render input of another pixel format");
        return s.worlds().issueSealed(given, "input");
    });
}

}  // namespace emulator
