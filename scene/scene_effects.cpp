#include "scene/scene_effects.h"

#include <nlohmann/json.hpp>

namespace scene {

namespace {

constexpr std::size_t maxInstances = 1000;

bool asksForAllMasks(const Json& settings) {
    const auto it = settings.find("Mask");
    return it != settings.end() && it->is_string() && it->get<std::string>() == "all";
}

void addInstance(const Field& field, const std::string& title, std::size_t maskCount,
                 std::vector<EffectSettings>& out) {
    if (!field.json().is_object()) field.expected("an object of parameter settings, e.g. {\"Vertices > Size\": 8}");
    if (!asksForAllMasks(field.json())) {
        out.push_back({field.json(), field.path(), title});
        return;
    }
    const Field mask = field["Mask"];
    if (maskCount == 0) mask.fail("\"all\" masks of a layer that has none; add some under layer.masks or layer.svg");
    if (out.size() + maskCount > maxInstances)
        mask.fail("\"all\" gives " + std::to_string(maskCount) + " instances, more than the " +
                  std::to_string(maxInstances) + " a scene may apply");
    for (std::size_t m = 1; m <= maskCount; ++m) {
        Json settings = field.json();
        settings["Mask"] = m;
        out.push_back({std::move(settings), field.path(), title + (title.empty() ? "" : ", ") + "mask " + std::to_string(m),
                       m, maskCount});
    }
}

}  // namespace

std::vector<EffectSettings> readEffects(const Field& root, std::size_t maskCount) {
    std::vector<EffectSettings> effects;
    if (root.has("effect") && root.has("effects"))
        root["effects"].fail("a scene gives \"effect\" (one instance) or \"effects\" (a list), not both");
    if (root.has("effects")) {
        const Field list = root["effects"];
        list.requireArray(1, maxInstances, "a list of effect instances, each an object of parameter settings");
        for (std::size_t i = 0; i < list.size(); ++i) addInstance(list[i], list[i].path().text(), maskCount, effects);
    } else if (root.has("effect")) {
        addInstance(root["effect"], "", maskCount, effects);
    } else {
        effects.push_back({Json::object(), JsonPath{}.key("effect"), ""});
    }
    return effects;
}

}  // namespace scene
