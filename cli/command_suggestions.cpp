#include "cli/command_suggestions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>

#include "scene/nearest_names.h"

namespace cli {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<int> reportUnknownCommand(CLI::App& app, int argc, char** argv, std::ostream& err) {
    if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') return std::nullopt;
    const std::string given = argv[1];
    std::vector<std::string> listed;
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
        if (sub->get_name() == given) return std::nullopt;
        if (!sub->get_group().empty()) listed.push_back(sub->get_name());  // hidden modes have no group
    }
    std::error_code ec;
    if (endsWith(given, ".json") || std::filesystem::is_regular_file(given, ec)) {
        err << "knotwisp: \"" << given << "\" is not a command; a scene file needs render before it: knotwisp render "
            << given << "\n";
        return 2;
    }
    const std::vector<std::string> near = scene::nearestNames(given, listed, 1);
    if (!near.empty() && scene::editDistance(given, near.front()) <= static_cast<int>(std::max<std::size_t>(given.size(), 2) / 2))
        err << "knotwisp: unknown command \"" << given << "\"; did you mean \"" << near.front() << "\"?\n";
    else
        err << "knotwisp: unknown command \"" << given << "\"; the commands are " << scene::quotedAlternatives(listed) << "\n";
    return 2;
}

}  // namespace cli
