#include "studio/key_edit.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "studio/request_error.h"

namespace studio {

using scene::Json;

namespace {

std::string frameText(double f) {
    if (f == std::floor(f) && std::fabs(f) < 1e15) return std::to_string(static_cast<long long>(f));
    return Json(f).dump();
}

Json frameNumber(double f) {
    if (f == std::floor(f) && std::fabs(f) < 1e15) return Json(static_cast<long long>(f));
    return Json(f);
}

// The keyframe list of a setting; the caller's setting must have one.
const Json& keyList(const Json& setting) {
    if (!setting.is_object() || !setting.contains("keyframes") || !setting["keyframes"].is_array())
        throw RequestError(422, "the setting has no keyframes to edit");
    return setting["keyframes"];
}

double keyFrame(const Json& key) { return key.at(0).get<double>(); }

// Where the key at `frame` is in `keys`; throws when there is none.
std::size_t keyAt(const Json& keys, double frame) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].is_array() && !keys[i].empty() && keys[i][0].is_number() && keyFrame(keys[i]) == frame) return i;
    throw RequestError(422, "there is no keyframe at frame " + frameText(frame));
}

void requireDistinct(const std::vector<double>& frames, const char* what) {
    std::set<double> seen;
    for (double f : frames)
        if (!seen.insert(f).second) throw RequestError(400, std::string(what) + " names frame " + frameText(f) + " twice");
}

}  // namespace

Json movedKeys(const Json& setting, const std::vector<double>& from, const std::vector<double>& to,
               bool keepOriginals) {
    if (from.size() != to.size()) throw RequestError(400, "give as many frames to move to as keys to move");
    requireDistinct(from, "the keys to move");
    requireDistinct(to, "the frames to move to");
    const Json& keys = keyList(setting);
    std::vector<Json> moving;
    std::set<std::size_t> leaving;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const std::size_t at = keyAt(keys, from[i]);
        Json key = keys[at];
        key[0] = frameNumber(to[i]);
        moving.push_back(std::move(key));
        if (!keepOriginals) leaving.insert(at);
    }
    // A key moved onto another replaces it, as dropping a key on a key does in a host's timeline.
    const std::set<double> arriving(to.begin(), to.end());
    std::vector<Json> result;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (leaving.count(i)) continue;
        if (keys[i].is_array() && !keys[i].empty() && keys[i][0].is_number() && arriving.count(keyFrame(keys[i])))
            continue;
        result.push_back(keys[i]);
    }
    result.insert(result.end(), moving.begin(), moving.end());
    std::stable_sort(result.begin(), result.end(),
                     [](const Json& a, const Json& b) { return keyFrame(a) < keyFrame(b); });
    Json edited = setting;
    edited["keyframes"] = Json(result);
    return edited;
}

Json deletedKeys(const Json& setting, const std::vector<double>& at, const Json& valueLeft) {
    requireDistinct(at, "the keys to delete");
    const Json& keys = keyList(setting);
    std::set<std::size_t> going;
    for (double f : at) going.insert(keyAt(keys, f));
    Json left = Json::array();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (!going.count(i)) left.push_back(keys[i]);
    if (left.empty()) return valueLeft;
    Json edited = setting;
    edited["keyframes"] = std::move(left);
    return edited;
}

Json interpolatedKeys(const Json& setting, const std::vector<double>& at, const std::string& interpolation) {
    if (interpolation != "linear" && interpolation != "ease" && interpolation != "hold")
        throw RequestError(400, "\"" + interpolation + "\" is not an interpolation; give \"linear\", \"ease\" or \"hold\"");
    requireDistinct(at, "the keys to change");
    keyList(setting);
    Json edited = setting;
    Json& keys = edited["keyframes"];
    for (double f : at) {
        Json& key = keys[keyAt(keys, f)];
        // A key's options are all about its interpolation: the choice replaces them.
        if (key.size() > 2) key.erase(key.begin() + 2, key.end());
        if (interpolation != "linear") key.push_back(Json{{"interpolation", interpolation}});
    }
    return edited;
}

}  // namespace studio
