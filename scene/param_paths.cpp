#include "scene/param_paths.h"

#include <cctype>

namespace scene {

namespace {

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " > ") + p;
    return out;
}

}  // namespace

std::vector<ParamPath> paramPaths(const emulator::ParamStore& store) {
    std::vector<ParamPath> paths;
    std::vector<std::string> groups;
    for (int i = 1; i < store.count(); ++i) {
        const PF_ParamDef& def = store.definition(i);
        if (def.param_type == PF_Param_GROUP_END) {
            if (!groups.empty()) groups.pop_back();
            continue;
        }
        std::vector<std::string> parts = groups;
        parts.push_back(trimmed(def.name));
        paths.push_back({joined(parts), i, def.param_type == PF_Param_GROUP_START});
        if (def.param_type == PF_Param_GROUP_START) groups.push_back(trimmed(def.name));
    }
    return paths;
}

int paramIndex(const emulator::ParamStore& store, const std::string& path) {
    for (const ParamPath& p : paramPaths(store))
        if (p.path == path) return p.index;
    return -1;
}

std::string normalizedPath(const std::string& given) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t gt = given.find('>', start);
        parts.push_back(trimmed(given.substr(start, gt == std::string::npos ? std::string::npos : gt - start)));
        if (gt == std::string::npos) break;
        start = gt + 1;
    }
    return joined(parts);
}

}  // namespace scene
