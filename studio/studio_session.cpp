#include "studio/studio_session.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "frames/memory_budget.h"
#include "platform/input_error.h"
#include "scene/param_paths.h"
#include "scene/scene_effect.h"
#include "emulator/layers/layer.h"
#include "studio/frame_pixels.h"
#include "studio/key_edit.h"
#include "studio/panel_json.h"
#include "studio/request_error.h"
#include "studio/scene_text_patch.h"
#include "studio/setting_edit.h"

namespace studio {

using scene::Json;

SceneOrigin SceneOrigin::of(const std::string& path, const std::string& modulePath) {
    const FileStamp stamp = path.empty() ? FileStamp{} : fileStamp(path);
    const frames::RenderJob job = frames::jobForScene(path, 0, "", modulePath);
    return {path, job.sceneText, job.sceneLabel, job.baseDir, job.defaultName, stamp};
}

StudioSession::StudioSession(const SceneOrigin& origin, const std::string& modulePath)
    : modulePath_(modulePath), origin_(origin) {
    renderer_ = std::make_unique<frames::FrameRenderer>(renderJob(""));
    scene_ = renderer_->scene();
    entries_ = entriesOf(scene_);
    forgetCalls();
}

std::vector<StudioSession::Entry> StudioSession::entriesOf(const scene::Scene& scene) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < scene.effects.size();) {
        const scene::EffectSettings& effect = scene.effects[i];
        Entry entry;
        entry.first = i;
        entry.allMasks = effect.allMask != 0;
        entry.count = entry.allMasks ? effect.allMasks : 1;
        entry.path = effect.path.text();
        entries.push_back(std::move(entry));
        i += entries.back().count;
    }
    return entries;
}

std::size_t StudioSession::checkedEntry(const Json& value) const {
    if (!value.is_number_integer()) throw RequestError(400, "\"entry\" must be the number of an effect entry, from 0");
    const long n = value.get<long>();
    if (n < 0 || n >= static_cast<long>(entries_.size()))
        throw RequestError(404, "the scene has no effect entry " + scene::shown(value) + "; it has " +
                                    std::to_string(entries_.size()));
    return static_cast<std::size_t>(n);
}

// The file's text with every entry's changed settings written into it.
std::string StudioSession::patchedText() const {
    std::string text = origin_.text;
    for (const Entry& entry : entries_)
        if (!entry.edits->empty()) text = patchEffectSettings(text, entry.path, *entry.edits);
    return text;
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
    // The destructor also runs when a request throws, so a refused change or a failed render
    // leaves no calls in the log either.
    ~CallsForgotten() { session.forgetCalls(); }
};

frames::RenderJob StudioSession::renderJob(const std::string& outDir) {
    frames::RenderJob job;
    job.sceneText = renderer_ ? patchedText() : origin_.text;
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
    Json entries = Json::array();
    for (const Entry& entry : entries_)
        entries.push_back(Json{{"path", entry.path}, {"masks", entry.allMasks ? entry.count : 0}});
    const emulator::Layer& layer = *scene_.layer;
    const char* kinds[] = {"text", "shape", "solid", "image"};
    return Json{{"label", origin_.label},
                {"file", origin_.path},
                {"folder", origin_.baseDir.string()},  // where Save As and Render write
                {"name", scene_.name},
                {"width", scene_.width},
                {"height", scene_.height},
                {"fps", scene_.fps},
                {"frames", Json::array({scene_.frames.first, scene_.frames.last})},
                {"depth", scene_.depth},
                {"layer", kinds[static_cast<int>(layer.kind)]},
                {"masks", layer.masks.size()},
                {"entries", entries},
                {"panel", shownPanel}};
}

Json StudioSession::panel(long frame, long entry) {
    const HostTurns::Turn turn = turns_.forChange();
    return entryPanel(entries_[checkedEntry(Json(entry))], frame);
}

// The entry's panel, with each parameter's setting as the entry now writes it
// (null where the entry has none), which the page keeps to undo a change: a
// change undone leaves a setting the file never had out of it again.
// A "Mask": "all" entry's Mask is every mask: shown as such, not as one of them.
Json StudioSession::entryPanel(const Entry& entry, long frame) {
    Json shown = panelJson(host(entry), static_cast<double>(frame));
    if (entry.allMasks)
        for (Json& item : shown)
            if (item["kind"] == "mask") item["allMasks"] = true;
    const emulator::ParamStore& params = host(entry).services().params();
    std::map<int, const Json*> settings;
    for (const auto& item : scene_.effects[entry.first].settings->items()) {
        try {
            settings[scene::settingParam(params, scene_, entry.first, item.key())] = &item.value();
        } catch (const platform::InputError&) {
        }
    }
    std::function<void(Json&)> walk = [&](Json& items) {
        for (Json& item : items) {
            if (item.contains("children")) walk(item["children"]);
            if (!item.contains("value")) continue;
            const auto found = settings.find(item["index"].get<int>());
            item["setting"] = found == settings.end() ? Json(nullptr) : *found->second;
        }
    };
    walk(shown);
    return shown;
}

Json StudioSession::diskState() {
    const std::lock_guard<std::mutex> saving(saveMutex_);
    const HostTurns::Turn turn = turns_.forChange();
    if (origin_.path.empty()) return Json{{"changed", false}, {"missing", false}};
    const FileStamp now = fileStamp(origin_.path);
    if (now == origin_.stamp) return Json{{"changed", false}, {"missing", false}};
    // The stamp names this state of the file, so the page asks once about each outside change.
    const std::string stamp = std::to_string(now.size) + "-" + std::to_string(now.modified);
    if (!now.exists) return Json{{"changed", true}, {"missing", true}, {"stamp", "missing"}};
    std::ifstream in(origin_.path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Json{{"changed", false}, {"missing", false}};  // asked again at the next look
    if (text == origin_.text) {
        origin_.stamp = now;
        return Json{{"changed", false}, {"missing", false}};
    }
    return Json{{"changed", true}, {"missing", false}, {"stamp", stamp}};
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
std::string StudioSession::keyFor(const Entry& entry, int index) {
    const emulator::ParamStore& params = host(entry).services().params();
    for (const auto& item : scene_.effects[entry.first].settings->items()) {
        try {
            if (scene::settingParam(params, scene_, entry.first, item.key()) == index) return item.key();
        } catch (const platform::InputError&) {
        }
    }
    for (const auto& p : scene::paramPaths(params))
        if (p.index == index) return p.path;
    throw RequestError(404, "the effect has no parameter " + std::to_string(index));
}

Json StudioSession::change(const Json& request) {
    // Counts the request when change() leaves, by return or by throw, so a frame waiting for this
    // change is not held up by one that was refused. By then applyChange has returned and its turn
    // is over.
    struct Counted {
        StudioSession& session;
        ~Counted() {
            {
                // The count changes under the mutex so a waiting frame cannot test it and then
                // miss the wake-up. The inner block releases the lock before the notify.
                std::lock_guard<std::mutex> lock(session.changesMutex_);
                ++session.changesHandled_;
            }
            session.changeHandled_.notify_all();
        }
    } counted{*this};
    return applyChange(request);
}

namespace {

// The edits a change may carry; it carries exactly one.
const char* const editKinds[] = {"value", "animate", "setting", "move", "copy", "delete", "interpolation"};

std::vector<double> frameList(const Json& value, const std::string& what) {
    if (!value.is_array() || value.empty()) throw RequestError(400, what + " must be a list of frames");
    std::vector<double> frames;
    for (const Json& f : value) {
        if (!f.is_number()) throw RequestError(400, what + " must be a list of frames");
        frames.push_back(f.get<double>());
    }
    return frames;
}

}  // namespace

Json StudioSession::applyChange(const Json& request) {
    if (!request.is_object() || !request.contains("param") || !request.contains("frame"))
        throw RequestError(400, "a change needs \"param\", \"frame\" and an edit, e.g. \"value\"");
    int edits = 0;
    for (const char* kind : editKinds) edits += request.contains(kind) ? 1 : 0;
    if (edits != 1)
        throw RequestError(400, "a change gives one of \"value\", \"animate\", \"setting\", \"move\", \"copy\", "
                                "\"delete\" or \"interpolation\"");
    const HostTurns::Turn turn = turns_.forChange();
    const CallsForgotten forgotten{*this};
    Entry& entry = entries_[checkedEntry(request.contains("entry") ? request["entry"] : Json(0))];
    emulator::Host& host = this->host(entry);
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
    if (entry.allMasks && params.definition(index).param_type == PF_Param_PATH)
        throw RequestError(422, entry.path + ".Mask: this entry draws all " + std::to_string(entry.count) +
                                    " masks (\"Mask\": \"all\"); to draw one, give it an entry of its own");

    const std::string key = keyFor(entry, index);
    scene::Scene changed = scene_;
    const Json value = settingAfter(request, entry, index, frame, key);
    const bool noSetting = value.is_null();
    // Every mask's instance of the entry holds the same settings.
    for (std::size_t i = entry.first; i < entry.first + entry.count; ++i) {
        Json& settings = *changed.effects[i].settings;
        if (noSetting)
            settings.erase(key);
        else
            settings[key] = value;
    }

    try {
        for (std::size_t i = entry.first; i < entry.first + entry.count; ++i) {
            emulator::Host& instance = renderer_->effects().host(i);
            instance.services().settings().currentFrame = frame;
            if (noSetting)
                scene::applyNoSetting(instance, index);
            else
                scene::applySetting(instance, changed, i, key);
        }
    } catch (const platform::InputError& e) {
        // Only the first instance can refuse a value: the others take what it took.
        throw RequestError(422, e.what());
    } catch (const emulator::HostError& e) {
        // The host took the value before the effect failed on it: keep the two in step.
        commit(entry, changed, key);
        throw RequestError(500, changed.label + ": " + e.what());
    }
    commit(entry, changed, key);
    return entryPanel(entry, frame);
}

// The setting `key` holds after the change `request`; the scene reader checks it when it is applied.
Json StudioSession::settingAfter(const Json& request, const Entry& entry, int index, long frame,
                                const std::string& key) {
    const emulator::ParamStore& params = host(entry).services().params();
    const Json& settings = *scene_.effects[entry.first].settings;
    const Json* current = settings.contains(key) ? &settings[key] : nullptr;
    const auto valueNow = [&] { return sceneValue(params.definition(index), params.valueAt(index, frame)); };
    const auto keyed = [&]() -> const Json& {
        if (!current || !current->is_object() || !current->contains("keyframes"))
            throw RequestError(422, "\"" + key + "\" has no keyframes to edit");
        return *current;
    };
    if (request.contains("value")) return studio::editedSetting(current, frame, request["value"]);
    if (request.contains("setting")) return request["setting"];
    if (request.contains("animate")) {
        if (!request["animate"].is_boolean()) throw RequestError(400, "\"animate\" must be true or false");
        return animatedSetting(request["animate"].get<bool>(), frame, valueNow());
    }
    if (request.contains("delete")) return deletedKeys(keyed(), frameList(request["delete"], "\"delete\""), valueNow());
    if (request.contains("interpolation")) {
        const Json& edit = request["interpolation"];
        if (!edit.is_object() || !edit.contains("at") || !edit.contains("to") || !edit["to"].is_string())
            throw RequestError(400, "\"interpolation\" needs \"at\": [frames] and \"to\": \"linear\", \"ease\" or \"hold\"");
        return interpolatedKeys(keyed(), frameList(edit["at"], "\"interpolation\".\"at\""), edit["to"].get<std::string>());
    }
    const bool copying = request.contains("copy");
    const std::string name = copying ? "copy" : "move";
    const Json& edit = request[name];
    if (!edit.is_object() || !edit.contains("from") || !edit.contains("to"))
        throw RequestError(400, "\"" + name + "\" needs \"from\": [frames] and \"to\": [frames]");
    const std::vector<double> from = frameList(edit["from"], "\"" + name + "\".\"from\"");
    if (!edit["to"].is_array()) throw RequestError(400, "\"" + name + "\".\"to\" must be a list of frames");
    std::vector<double> to;
    for (const Json& f : edit["to"]) to.push_back(checkedFrame(f));
    return movedKeys(keyed(), from, to, copying);
}

void StudioSession::commit(Entry& entry, scene::Scene& changed, const std::string& key) {
    // Null: the entry has no setting for it now, and Save leaves it out.
    const Json& settings = *changed.effects[entry.first].settings;
    const auto found = settings.find(key);
    (*entry.edits)[key] = found == settings.end() ? Json(nullptr) : *found;
    scene_.effects = std::move(changed.effects);
}

void StudioSession::waitForChanges(long changes) {
    std::unique_lock<std::mutex> lock(changesMutex_);
    changeHandled_.wait_for(lock, std::chrono::seconds(2), [&] { return changesHandled_ >= changes; });
}

frames::RenderJob StudioSession::playedJob(long frame, long changes) {
    checkedFrame(Json(frame));
    waitForChanges(changes);
    const HostTurns::Turn turn = turns_.forChange();
    return renderJob("");
}

ShownFrame StudioSession::frame(long frame, long changes, MemoryRoom* room) {
    checkedFrame(Json(frame));
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    const auto asked = Clock::now();
    waitForChanges(changes);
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
    return patchedText();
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
    origin_.stamp = fileStamp(path);
    scene_.label = path;
    for (Entry& entry : entries_) entry.edits = scene::JsonValue();
}

}  // namespace studio
