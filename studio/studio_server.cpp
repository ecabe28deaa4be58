#include "studio/studio_server.h"

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "platform/input_error.h"
#include "emulator/module_library.h"
#include "studio/request_error.h"
#include "studio/web_files.h"

namespace studio {

namespace {

using scene::Json;

constexpr std::size_t maxRequestBytes = 64 * 1024;  // a change or a save request is a few hundred bytes
constexpr std::size_t maxSessions = 8;              // each holds a host and its layer

void sendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(Json{{"error", message}}.dump(), "application/json");
}

void sendJson(httplib::Response& res, const Json& body) { res.set_content(body.dump(), "application/json"); }

// Runs one handler, turning what it throws into a status and a message for the page.
void answer(httplib::Response& res, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const RequestError& e) {
        sendError(res, e.status(), e.what());
    } catch (const platform::InputError& e) {
        sendError(res, 422, e.what());
    } catch (const std::exception& e) {
        sendError(res, 500, e.what());
    }
}

Json requestBody(const httplib::Request& req) {
    if (req.body.empty()) return Json::object();
    try {
        return Json::parse(req.body);
    } catch (const Json::parse_error& e) {
        throw RequestError(400, std::string("malformed JSON: ") + e.what());
    }
}

long frameParam(const httplib::Request& req) {
    if (!req.has_param("frame")) throw RequestError(400, "give the frame as ?frame=N");
    const std::string text = req.get_param_value("frame");
    try {
        std::size_t used = 0;
        const long frame = std::stol(text, &used);
        if (used == text.size()) return frame;
    } catch (const std::exception&) {
    }
    throw RequestError(400, "\"" + text + "\" is not a frame number");
}

// The frame's time on the server in parts, as browsers' tools show them.
std::string serverTiming(const ShownFrame& f) {
    char text[128];
    std::snprintf(text, sizeof text, "wait;dur=%.2f, render;dur=%.2f, encode;dur=%.2f", f.waitMs, f.renderMs,
                  f.encodeMs);
    return text;
}

std::string newSessionId() {
    static std::mutex mutex;
    static std::random_device device;
    static std::mt19937_64 random(device());
    std::lock_guard<std::mutex> lock(mutex);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return text;
}

}  // namespace

StudioServer::StudioServer(const ServerOptions& options)
    : options_(options), http_(std::make_unique<httplib::Server>()), saver_(options.sceneFile),
      sequence_(options.executable) {
    // Opening the scene once reports a bad scene or module before anything listens.
    StudioSession check(currentOrigin(), options_.modulePath);

    routes();  // socket options first: the listening socket passes them on to every connection
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.host);
    } else {
        port_ = http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
    }
    if (port_ < 0)
        throw platform::InputError("cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                              " (in use, or not an address of this machine); try --port 0 for any free port");
    guard_ = std::make_unique<RequestGuard>(options_.host, port_);
}

StudioServer::~StudioServer() = default;

void StudioServer::run() { http_->listen_after_bind(); }

void StudioServer::stop() { http_->stop(); }

SceneOrigin StudioServer::currentOrigin() {
    return SceneOrigin::of(saver_.sceneFile(), options_.modulePath);
}

std::shared_ptr<StudioSession> StudioServer::openSession(std::string& id) {
    auto session = std::make_shared<StudioSession>(currentOrigin(), options_.modulePath);
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    if (sessions_.size() >= maxSessions) {
        auto oldest = sessions_.begin();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        sessions_.erase(oldest);  // a request still running keeps its session alive
    }
    id = newSessionId();
    sessions_[id] = {session, ++uses_};
    return session;
}

std::shared_ptr<StudioSession> StudioServer::session(const httplib::Request& req) {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    const auto it = sessions_.find(req.matches[1]);
    if (it == sessions_.end())
        throw RequestError(404, "this page's session has ended (the studio keeps the " +
                                    std::to_string(maxSessions) + " most recent); reload the page");
    it->second.lastUse = ++uses_;
    return it->second.session;
}

void StudioServer::routes() {
    httplib::Server& http = *http_;
    http.new_task_queue = [] { return new httplib::ThreadPool(16); };
    http.set_payload_max_length(maxRequestBytes);
    http.set_keep_alive_max_count(1000);
    // Answers go out as headers and then a body; without this the second write waits for the
    // client's delayed acknowledgement, some 40 ms on every change and frame.
    http.set_tcp_nodelay(true);
    http.set_default_headers({{"Cache-Control", "no-store"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"X-Frame-Options", "DENY"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Content-Security-Policy",
                               "default-src 'self'; img-src 'self' data: blob:; frame-ancestors 'none'"}});

    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string refusal =
            guard_->refusal(req.get_header_value("Host"), req.has_header("Origin"), req.get_header_value("Origin"));
        if (!refusal.empty()) {
            sendError(res, 403, refusal);
            return httplib::Server::HandlerResponse::Handled;
        }
        // A form or a plain-text POST from another page never reaches a handler.
        if (req.method == "POST" && req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
            sendError(res, 415, "send the request's body as application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                   httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413) {
            sendError(res, 413, "the request is larger than the studio takes (" +
                                    std::to_string(maxRequestBytes / 1024) + " KiB)");
        } else if (res.status == 404) {
            sendError(res, 404, "nothing is served at " + req.path);
        } else {
            sendError(res, res.status, "the request cannot be answered (HTTP " + std::to_string(res.status) + ")");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));

    http.Get(R"(/[A-Za-z0-9_.-]*)", [](const httplib::Request& req, httplib::Response& res) {
        const WebFile* file = findWebFile(req.path);
        if (!file) return sendError(res, 404, "nothing is served at " + req.path);
        res.set_content(reinterpret_cast<const char*>(file->data), file->size, webFileType(file->path).c_str());
    });

    http.Post("/api/sessions", [this](const httplib::Request&, httplib::Response& res) {
        answer(res, [&] {
            std::string id;
            auto s = openSession(id);
            Json body = s->describe();
            body["session"] = id;
            sendJson(res, body);
        });
    });
    http.Get(R"(/api/sessions/([0-9a-f]+)/panel)", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, [&] { sendJson(res, Json{{"panel", session(req)->panel(frameParam(req))}}); });
    });
    http.Post(R"(/api/sessions/([0-9a-f]+)/change)", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, [&] {
            auto s = session(req);
            sendJson(res, Json{{"panel", s->change(requestBody(req))}});
        });
    });
    http.Get(R"(/api/sessions/([0-9a-f]+)/frame)", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, [&] {
            auto s = session(req);
            long changes = 0;
            if (req.has_param("after")) changes = std::atol(req.get_param_value("after").c_str());
            const ShownFrame f = s->frame(frameParam(req), changes);
            res.set_header("X-Frame-Width", std::to_string(f.width));
            res.set_header("X-Frame-Height", std::to_string(f.height));
            res.set_header("X-Render-Ms", std::to_string(f.renderMs));
            res.set_header("Server-Timing", serverTiming(f));
            res.set_header("X-Pixel-Encoding", "rle");
            res.set_content(f.pixels, "application/octet-stream");
        });
    });
    http.Post(R"(/api/sessions/([0-9a-f]+)/save)", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, [&] {
            auto s = session(req);
            const Json body = requestBody(req);
            const SceneOrigin origin = s->origin();
            SaveRequest save;
            save.sessionFile = origin.path;
            save.loadedText = origin.text;
            save.text = s->sceneText();
            save.folder = origin.baseDir;
            if (body.contains("name")) {
                if (!body["name"].is_string()) throw RequestError(400, "\"name\" must be a file name");
                save.saveAs = true;
                save.name = body["name"].get<std::string>();
            }
            if (body.contains("replace")) save.replace = body["replace"].is_boolean() && body["replace"].get<bool>();
            // What is written must load again: a scene the studio cannot read back is not saved.
            scene::parseScene(save.text, origin.label, origin.baseDir, origin.defaultName);
            const std::string path = saver_.save(save);
            s->saved(path, save.text);
            sendJson(res, Json{{"saved", path}});
        });
    });
    http.Post(R"(/api/sessions/([0-9a-f]+)/render)", [this](const httplib::Request& req, httplib::Response& res) {
        answer(res, [&] {
            sequence_.start(session(req)->renderJob(options_.outDir));
            sendJson(res, sequence_.progress());
        });
    });
    http.Post(R"(/api/sessions/([0-9a-f]+)/close)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        sessions_.erase(req.matches[1]);
        sendJson(res, Json::object());
    });
    http.Get("/api/render", [this](const httplib::Request&, httplib::Response& res) {
        sendJson(res, sequence_.progress());
    });
    http.Post("/api/render/cancel", [this](const httplib::Request&, httplib::Response& res) {
        sequence_.cancel();
        sendJson(res, sequence_.progress());
    });
}

}  // namespace studio
