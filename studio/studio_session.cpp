#include "studio/studio_session.h"

#include <chrono>
#include <cmath>

#include "frames/memory_budget.h"
#include "platform/input_error.h"
#include "scene/param_paths.h"
#include "scene/scene_effect.h"
#include "emulator/layers/layer.h"
#include "studio/frame_pixels.h"
#include "studio/panel_json.h"
#include "studio/request_error.h"
#include "studio/scene_text_patch.h"
#include "studio/setting_edit.h"

namespace studio {

using scene::Json;

SceneOrigin SceneOrigin::of(const std::string& path, const std::string& modulePath) {
    const frames::RenderJob job = frames::jobForScene(path, 0, "", modulePath);
    return {path, job.sceneText, job.sceneLabel, job.baseDir, job.defaultName};
}

StudioSession::StudioSession(const SceneOrigin& origin, const std::string& modulePath)
    : modulePath_(modulePath), origin_(origin) {
    renderer_ = std::make_unique<frames::FrameRenderer>(renderJob(""));
    scene_ = renderer_->scene();
    forgetCalls();
}

// A host logs every call the effect makes, for the checks of the command that
// made them. A session's hosts live as long as its page, through thousands of
// renders, so the log is emptied once each change or frame is done with it.
void StudioSession::forgetCalls() {
    scene::EffectStack& effects = renderer_->effects();
    for (std::size_t i = 0; i < effects.size(); ++i) effects.host(i).services().callLog().clear();
}

std::size_t StudioSession::loggedCalls() {
    const HostTurns::Turn turn = turns_.forChange();
    scene::EffectStack& effects = renderer_->effects();
    std::size_t calls = 0;
    for (std::size_t i = 0; i < effects.size(); ++i) calls += effects.host(i).services().callLog().size();
    return calls;
}

// Held after a turn, so the log is emptied before the turn ends.
struct StudioSession::CallsForgotten {
    StudioSession& session;
    ~CallsForgotten() { session.forgetCalls(); }
};

frames::RenderJob StudioSession::renderJob(const std::string& outDir) {
    frames::RenderJob job;
    job.sceneText = renderer_ ? patchEffectSettings(origin_.text, scene_.effects[0].path.text(), edits_) : origin_.text;
    job.sceneLabel = origin_.label;
    job.baseDir = origin_.baseDir.string();
    job.defaultName = origin_.defaultName;
    job.outDir = outDir;
    job.modulePath = modulePath_;
    return job;
}

Json StudioSession::describe() {
    const Json shownPanel = panel(scene_.frames.first);
    const HostTurns::Turn turn = turns_.forChange();
    const emulator::Layer& layer = *scene_.layer;
    const char* kinds[] = {"text", "shape", "solid", "image"};
    return Json{{"label", origin_.label},
                {"file", origin_.path},
                {"name", scene_.name},
                {"width", scene_.width},
                {"height", scene_.height},
                {"fps", scene_.fps},
                {"frames", Json::array({scene_.frames.first, scene_.frames.last})},
                {"depth", scene_.depth},
                {"layer", kinds[static_cast<int>(layer.kind)]},
                {"masks", layer.masks.size()},
                {"instances", scene_.effects.size()},
                {"instance", scene_.effects[0].path.text()},
                {"panel", shownPanel}};
}

Json StudioSession::panel(long frame) {
    const HostTurns::Turn turn = turns_.forChange();
    return panelJson(host(), static_cast<double>(frame));
}

long StudioSession::checkedFrame(const Json& value) const {
    if (!value.is_number() || value.get<double>() != std::floor(value.get<double>()))
        throw RequestError(400, "\"frame\" must be a whole frame number");
    const double f = value.get<double>();
    if (f < scene_.frames.first || f > scene_.frames.last)
        throw RequestError(422, "frame " + scene::shown(value) + " is outside the scene's frames " +
                                    std::to_string(scene_.frames.first) + " to " + std::to_string(scene_.frames.last));
    return static_cast<long>(f);
}

// The scene's own key for a parameter, so a change rewrites the setting the
// file already has however it spells it; the panel path for a new setting.
std::string StudioSession::keyFor(int index) {
    const emulator::ParamStore& params = host().services().params();
    for (const auto& item : scene_.effects[0].settings.items()) {
        try {
            if (scene::settingParam(params, scene_, 0, item.key()) == index) return item.key();
        } catch (const platform::InputError&) {
        }
    }
    for (const auto& p : scene::paramPaths(params))
        if (p.index == index) return p.path;
    throw RequestError(404, "the effect has no parameter " + std::to_string(index));
}

Json StudioSession::change(const Json& request) {
    struct Counted {
        StudioSession& session;
        ~Counted() {
            {
                std::lock_guard<std::mutex> lock(session.changesMutex_);
                ++session.changesHandled_;
            }
            session.changeHandled_.notify_all();
        }
    } counted{*this};
    return applyChange(request);
}

Json StudioSession::applyChange(const Json& request) {
    if (!request.is_object() || !request.contains("param") || !request.contains("frame"))
        throw RequestError(400, "a change needs \"param\", \"frame\" and \"value\" or \"animate\"");
    if (request.contains("value") == request.contains("animate"))
        throw RequestError(400, "a change gives either \"value\" or \"animate\"");
    const HostTurns::Turn turn = turns_.forChange();
    const CallsForgotten forgotten{*this};
    emulator::Host& host = this->host();
    const emulator::ParamStore& params = host.services().params();
    const Json& param = request["param"];
    if (!param.is_number_integer()) throw RequestError(400, "\"param\" must be a parameter's index");
    // Compared as a double: a wide integer would wrap to a parameter's index as an int.
    const double asked = param.get<double>();
    const int index = asked >= 1 && asked < params.count() ? static_cast<int>(asked) : 0;
    if (index == 0 || params.definition(index).param_type == PF_Param_GROUP_START ||
        params.definition(index).param_type == PF_Param_GROUP_END)
        throw RequestError(404, "the effect has no parameter " + scene::shown(param) + " to change");
    const long frame = checkedFrame(request["frame"]);

    const std::string key = keyFor(index);
    scene::Scene changed = scene_;
    const Json& settings = scene_.effects[0].settings;
    const Json* current = settings.contains(key) ? &settings[key] : nullptr;
    if (request.contains("animate")) {
        if (!request["animate"].is_boolean()) throw RequestError(400, "\"animate\" must be true or false");
        const Json now = sceneValue(params.definition(index), params.valueAt(index, frame));
        changed.effects[0].settings[key] = animatedSetting(request["animate"].get<bool>(), frame, now);
    } else {
        changed.effects[0].settings[key] = editedSetting(current, frame, request["value"]);
    }

    host.services().settings().currentFrame = frame;
    try {
        scene::applySetting(host, changed, 0, key);
    } catch (const platform::InputError& e) {
        throw RequestError(422, e.what());
    } catch (const emulator::HostError& e) {
        // The host took the value before the effect failed on it: keep the two in step.
        commit(changed, key);
        throw RequestError(500, changed.label + ": " + e.what());
    }
    commit(changed, key);
    return panelJson(host, static_cast<double>(frame));
}

void StudioSession::commit(scene::Scene& changed, const std::string& key) {
    edits_[key] = changed.effects[0].settings[key];
    scene_.effects = std::move(changed.effects);
}

ShownFrame StudioSession::frame(long frame, long changes, MemoryRoom* room) {
    checkedFrame(Json(frame));
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    const auto asked = Clock::now();
    {
        std::unique_lock<std::mutex> lock(changesMutex_);
        changeHandled_.wait_for(lock, std::chrono::seconds(2), [&] { return changesHandled_ >= changes; });
    }
    const HostTurns::Turn turn = turns_.forFrame();
    if (!turn.granted()) throw RequestError(409, "superseded by a newer frame request");
    const CallsForgotten forgotten{*this};
    MemoryRoom::Held memory;
    if (room)
        memory = room->take(frames::bytesPerFrame(scene_), "a frame of " + scene_.label, std::chrono::seconds(30));
    const auto start = Clock::now();
    emulator::OwnedWorld world = [&] {
        try {
            return renderer_->renderWorld(frame);
        } catch (const platform::RenderFailure& e) {
            throw RequestError(500, e.what());
        } catch (const std::bad_alloc&) {
            throw RequestError(507, "out of memory: " + scene_.label + ": frame " + std::to_string(frame) +
                                        " needs about " + frames::memoryText(frames::bytesPerFrame(scene_)));
        }
    }();
    const auto rendered = Clock::now();
    ShownFrame shown{world.width(), world.height(), encodedFrame(world)};
    shown.waitMs = Ms(start - asked).count();
    shown.renderMs = Ms(rendered - start).count();
    shown.encodeMs = Ms(Clock::now() - rendered).count();
    return shown;
}

std::string StudioSession::sceneText() {
    const HostTurns::Turn turn = turns_.forChange();
    return patchEffectSettings(origin_.text, scene_.effects[0].path.text(), edits_);
}

SceneOrigin StudioSession::origin() {
    const HostTurns::Turn turn = turns_.forChange();
    return origin_;
}

void StudioSession::saved(const std::string& path, const std::string& text) {
    const HostTurns::Turn turn = turns_.forChange();
    const std::filesystem::path file(path);
    origin_.path = path;
    origin_.text = text;
    origin_.label = path;
    origin_.baseDir = std::filesystem::absolute(file).parent_path();
    origin_.defaultName = file.stem().string();
    scene_.label = path;
    edits_ = Json::object();
}

}  // namespace studio
