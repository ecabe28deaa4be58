/*
 * Turns a worker's report into one line of JSON and back again. Both directions look for a failure
 * first, then for readiness, and take whatever is left as a finished frame.
 */
#include "cli/worker_protocol.h"

#include <nlohmann/json.hpp>

#include "cli/input_error.h"
#include "cli/scene_json.h"

namespace cli {

std::string reportLine(const WorkerReport& report) {
    const Json json = report.failed  ? Json{{"failed", {{"status", report.failed->status}, {"message", report.failed->message}}}}
                      : report.ready ? Json{{"ready", true}}
                                     : Json{{"done", report.done}};
    // dump() without an indent writes no line breaks and escapes those inside a message, so the
    // newline added here is the only one.
    return json.dump() + "\n";
}

WorkerReport parseReport(const std::string& line) {
    try {
        const Json json = Json::parse(line);
        WorkerReport report;
        if (json.contains("failed")) {
            const Json& failed = json.at("failed");
            report.failed = Failure{failed.at("status").get<int>(), failed.at("message").get<std::string>()};
            // Status 125 passes and 126 does not. The message goes into the error, so the worker's
            // own words are not lost.
            if (report.failed->status <= exitDone || report.failed->status > 125)
                throw RenderFailure("a worker process reported a failure with exit status " +
                                    std::to_string(report.failed->status) + ": " + report.failed->message);
        } else if (json.contains("ready")) {
            report.ready = json.at("ready").get<bool>();
            if (!report.ready) throw RenderFailure("a worker process sent what is not a report: " + line);
        } else {
            report.done = json.at("done").get<long>();
        }
        return report;
    } catch (const Json::exception&) {
        throw RenderFailure("a worker process sent what is not a report: " + line);
    }
}

}  // namespace cli
