#include "scene/param_names.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "scene/nearest_names.h"
#include "emulator/layers/layer.h"
#include "scene/param_describe.h"

namespace scene {

namespace {

std::string lastPart(const std::string& path) {
    const std::size_t gt = path.rfind(" > ");
    return gt == std::string::npos ? path : path.substr(gt + 3);
}

std::string groupOf(const std::string& path) {
    const std::size_t gt = path.rfind(" > ");
    return gt == std::string::npos ? std::string() : path.substr(0, gt + 3);
}

// A value other than the default, where the type has one to try.
bool otherValue(const PF_ParamDef& def, emulator::ParamValue& value) {
    switch (def.param_type) {
        case PF_Param_CHECKBOX: value.number = def.u.bd.value ? 0 : 1; return true;
        case PF_Param_FLOAT_SLIDER:
            value.number = def.u.fs_d.value != 0 ? 0 : std::max(1.0, static_cast<double>(def.u.fs_d.slider_max));
            value.number = std::min(value.number, static_cast<double>(def.u.fs_d.valid_max));
            return true;
        case PF_Param_POPUP: {
            const auto choices = popupChoices(def);
            for (std::size_t c = 0; c < choices.size(); ++c)
                if (static_cast<int>(c) + 1 != def.u.pd.value && choices[c] != "(-") {
                    value.number = static_cast<double>(c + 1);
                    return true;
                }
            return false;
        }
        default: return false;
    }
}

// The names the panel shows for each parameter of a module as its values
// change, learned by giving every parameter another value in turn on a fresh
// host; index -> the shown names that differ from the defined one.
std::map<int, std::vector<std::string>> shownNames(const std::string& modulePath) {
    emulator::Host host(modulePath);
    auto layer = std::make_shared<emulator::Layer>();
    layer->width = layer->height = 16;
    host.services().setLayer(layer);
    host.apply();
    emulator::ParamStore& store = host.services().params();
    std::map<int, std::vector<std::string>> names;
    const auto collect = [&] {
        for (int i = 1; i < store.count() && i < static_cast<int>(host.services().panel().size()); ++i) {
            const std::string& name = host.services().panel()[i].name;
            auto& list = names[i];
            if (!name.empty() && name != store.definition(i).name &&
                std::find(list.begin(), list.end(), name) == list.end())
                list.push_back(name);
        }
    };
    collect();
    for (int i = 1; i < store.count(); ++i) {
        const PF_ParamDef& def = store.definition(i);
        emulator::ParamValue other;
        if (!otherValue(def, other)) continue;
        host.setValue(i, other);
        collect();
        host.setValue(i, emulator::ParamStore::defaultValue(def));
        collect();
    }
    for (auto it = names.begin(); it != names.end();) it = it->second.empty() ? names.erase(it) : std::next(it);
    return names;
}

}  // namespace

ParamNames::ParamNames(const emulator::ParamStore& store, std::string modulePath)
    : modulePath_(std::move(modulePath)), paths_(paramPaths(store)) {}

void ParamNames::learnShownNames() {
    learned_ = true;
    if (modulePath_.empty()) return;
    for (const auto& [index, names] : shownNames(modulePath_))
        for (std::size_t p = 0; p < paths_.size(); ++p)
            if (paths_[p].index == index)
                for (const std::string& name : names) shown_[groupOf(paths_[p].path) + name] = p;
}

const ParamPath* ParamNames::find(const std::string& given) {
    const std::string wanted = normalizedPath(given);
    for (const ParamPath& p : paths_)
        if (p.path == wanted) return &p;
    if (!learned_) learnShownNames();
    const auto it = shown_.find(wanted);
    return it == shown_.end() ? nullptr : &paths_[it->second];
}

std::vector<std::string> ParamNames::nearest(const std::string& given) const {
    const std::string wanted = normalizedPath(given);
    std::vector<std::string> settable, named;
    for (const ParamPath& p : paths_) {
        if (p.group) continue;
        settable.push_back(p.path);
        if (strcasecmp(lastPart(p.path).c_str(), lastPart(wanted).c_str()) == 0) named.push_back(p.path);
    }
    // A path given with groups is compared whole (or by its end), a bare name
    // with the parameters' names; a name's beginning counts as near.
    const bool grouped = wanted.find(" > ") != std::string::npos;
    const std::string name = lastPart(wanted);
    const auto score = [&](const std::string& path) {
        const std::string last = lastPart(path);
        int byName = editDistance(name, last);
        if (name.size() >= 3 && strncasecmp(last.c_str(), name.c_str(), name.size()) == 0) byName = std::min(byName, 1);
        if (!grouped) return byName;
        const bool ends = path.size() > wanted.size() &&
                          strcasecmp(path.c_str() + path.size() - wanted.size(), wanted.c_str()) == 0;
        return ends ? 0 : std::min(editDistance(wanted, path), byName + 1);
    };
    if (!named.empty()) {
        std::stable_sort(named.begin(), named.end(),
                         [&](const std::string& l, const std::string& r) { return score(l) < score(r); });
        return named;
    }
    std::vector<std::pair<int, std::size_t>> ranked;
    for (std::size_t i = 0; i < settable.size(); ++i) ranked.emplace_back(score(settable[i]), i);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<std::string> out;
    const int near = static_cast<int>(std::max<std::size_t>(name.size(), 2) / 2);
    for (const auto& [distance, i] : ranked) {
        if (out.size() == 3 || (!out.empty() && (distance > ranked.front().first + 1 || distance > near))) break;
        out.push_back(settable[i]);
    }
    return out;
}

}  // namespace scene
