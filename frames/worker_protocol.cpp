#include "frames/worker_protocol.h"

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/scene_json.h"

namespace frames {

std::string reportLine(const WorkerReport& report) {
    const scene::Json json = report.failed  ? scene::Json{{"failed", {{"status", report.failed->status}, {"message", report.failed->message}}}}
                      : report.ready ? scene::Json{{"ready", true}}
                                     : scene::Json{{"done", report.done}};
    // A message may quote bytes of a file name that are not UTF-8.
    return json.dump(-1, ' ', false, scene::Json::error_handler_t::replace) + "\n";
}

WorkerReport parseReport(const std::string& line) {
    try {
        const scene::Json json = scene::parseJson(line, "a worker's report");
        WorkerReport report;
        if (json.contains("failed")) {
            const scene::Json& failed = json.at("failed");
            report.failed = platform::Failure{failed.at("status").get<int>(), failed.at("message").get<std::string>()};
            if (report.failed->status <= platform::exitDone || report.failed->status > 125)
                throw platform::RenderFailure("a worker process reported a failure with exit status " +
                                    std::to_string(report.failed->status) + ": " + report.failed->message);
        } else if (json.contains("ready")) {
            report.ready = json.at("ready").get<bool>();
            if (!report.ready) throw platform::RenderFailure("a worker process sent what is not a report: " + line);
        } else {
            report.done = json.at("done").get<long>();
        }
        return report;
    } catch (const scene::Json::exception&) {
        throw platform::RenderFailure("a worker process sent what is not a report: " + line);
    } catch (const platform::InputError&) {
        throw platform::RenderFailure("a worker process sent what is not a report: " + line);
    }
}

}  // namespace frames
