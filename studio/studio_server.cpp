#include "studio/studio_server.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "emulator/module_library.h"
#include "studio/json_reply.h"
#include "studio/render_settings.h"
#include "studio/rendered_files.h"
#include "studio/request_error.h"
#include "studio/web_files.h"

namespace studio {

namespace {

using scene::Json;

constexpr std::size_t maxSessions = 8;  // each holds a host and its layer

// A change or a save request is a few hundred bytes.
ConnectionLimits studioLimits() {
    ConnectionLimits limits;
    limits.framing.bodyBytes = 64 * 1024;
    return limits;
}

// Runs one handler, turning what it throws into a status and a message for the page.
void runHandler(httplib::Response& res, const std::function<void()>& handler) {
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

// Where `text` stops being UTF-8, or npos.
std::size_t invalidUtf8At(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || at + length > text.size()) return at;
        for (std::size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) >> 6) != 2) return at;
        const unsigned char next = static_cast<unsigned char>(text[at + 1 < text.size() ? at + 1 : at]);
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((length == 2 && c < 0xc2) || (length == 3 && c == 0xe0 && next < 0xa0) ||
            (length == 3 && c == 0xed && next >= 0xa0) || (length == 4 && c == 0xf0 && next < 0x90) ||
            (length == 4 && (c > 0xf4 || (c == 0xf4 && next >= 0x90))))
            return at;
        at += length;
    }
    return std::string::npos;
}

Json requestBody(const httplib::Request& req) {
    if (req.body.empty()) return Json::object();
    const std::size_t bad = invalidUtf8At(req.body);
    if (bad != std::string::npos)
        throw RequestError(400, "the request's body is not UTF-8 text (byte " + std::to_string(bad + 1) +
                                    "); send JSON in UTF-8");
    try {
        return scene::parseJson(req.body, "the request's body");
    } catch (const platform::InputError& e) {
        throw RequestError(400, std::string("malformed JSON: ") + e.what());
    }
}

// A whole number from the query: `text` as given, or nothing for text that is not one.
std::optional<long> wholeNumber(const std::string& text) {
    try {
        std::size_t used = 0;
        const long n = std::stol(text, &used);
        if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

long frameParam(const httplib::Request& req) {
    if (!req.has_param("frame")) throw RequestError(400, "give the frame as ?frame=N");
    const std::string text = req.get_param_value("frame");
    if (const auto frame = wholeNumber(text)) return *frame;
    throw RequestError(400, quoted(text) + " is not a frame number");
}

// Which of the scene's effect entries a request is about: ?entry=N, the first when absent.
long entryParam(const httplib::Request& req) {
    if (!req.has_param("entry")) return 0;
    const std::string text = req.get_param_value("entry");
    if (const auto entry = wholeNumber(text)) return *entry;
    throw RequestError(400, quoted(text) + " is not an effect entry's number");
}

// The frame's time on the server in parts, as browsers' tools show them.
std::string serverTiming(const ShownFrame& f) {
    char text[128];
    std::snprintf(text, sizeof text, "wait;dur=%.2f, render;dur=%.2f, encode;dur=%.2f", f.waitMs, f.renderMs,
                  f.encodeMs);
    return text;
}

std::string newSessionId() {
    // The generator is shared by the server's threads and changes with each draw, hence the lock.
    // The 64-bit value prints as exactly 16 lowercase hex digits, which is the form the session
    // routes match; the 17th byte is the terminator.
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
    : options_(options), http_(std::make_unique<HttpServer>(studioLimits())), saver_(options.sceneFile),
      memory_(frames::memoryLimit(options.memory)), render_(memory_), played_(memory_) {
    // Opening the scene once reports a bad scene or module before anything listens.
    StudioSession check(currentOrigin(), options_.modulePath);

    routes();  // socket options first: the listening socket passes them on to every connection
    if (!options_.listen) {
        port_ = options_.port;
    } else if (options_.port == 0) {
        port_ = http_->bind_to_any_port(options_.host);
    } else {
        port_ = http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
    }
    if (port_ < 0)
        throw platform::InputError("cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                              " (in use, or not an address of this machine); try --port 0 for any free port");
    guard_ = std::make_unique<RequestGuard>(options_.host, port_);
}

// The connections go first: their answers use the sessions.
StudioServer::~StudioServer() {
    http_->stop();
    http_.reset();
}

void StudioServer::run() { http_->serve(); }

void StudioServer::stop() { http_->stop(); }

bool StudioServer::close(std::chrono::milliseconds time) {
    const bool answered = http_->waitForAnswers(time);
    render_.cancel();
    played_.stop();
    saver_.close();
    return answered;
}

std::string StudioServer::answer(const std::string& request) {
    std::string reply;
    http_->answer(request, [&](const char* data, std::size_t size) {
        reply.append(data, size);
        return true;
    });
    return reply;
}

SceneOrigin StudioServer::currentOrigin() {
    return SceneOrigin::of(saver_.sceneFile(), options_.modulePath);
}

std::shared_ptr<StudioSession> StudioServer::openSession(std::string& id) {
    // The session is built before the lock is taken, so opening a scene does not hold up requests
    // to the other sessions. If it throws, no existing session has been dropped to make room.
    auto session = std::make_shared<StudioSession>(currentOrigin(), options_.modulePath);
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    if (sessions_.size() >= maxSessions) {
        // uses_ is a counter that serves as a clock: the entry with the smallest lastUse has gone
        // longest without a request. With last uses 4, 9 and 6, the entry at 4 goes.
        auto oldest = sessions_.begin();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        sessions_.erase(oldest);  // a request still running keeps its session alive
    }
    id = newSessionId();
    sessions_[id] = {session, ++uses_};
    return session;
}

std::shared_ptr<StudioSession> StudioServer::session(const Request& req) {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    const auto it = sessions_.find(req.matches[1]);
    if (it == sessions_.end())
        throw RequestError(404, "this page's session has ended (the studio keeps the " +
                                    std::to_string(maxSessions) + " most recent); reload the page");
    it->second.lastUse = ++uses_;
    return it->second.session;
}

void StudioServer::routes() {
    HttpServer& http = *http_;
    http.set_keep_alive_max_count(1000);
    // Answers go out as headers and then a body; without this the second write waits for the
    // client's delayed acknowledgement, some 40 ms on every change and frame.
    http.set_tcp_nodelay(true);
    http.setHeaders({{"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"X-Frame-Options", "DENY"},
                     {"Referrer-Policy", "no-referrer"},
                     {"Content-Security-Policy", "default-src 'self'; img-src 'self' data: blob:; frame-ancestors 'none'"}});

    using namespace std::placeholders;
    http.set_pre_routing_handler(std::bind(&StudioServer::admit, this, _1, _2));
    http.set_error_handler(httplib::Server::HandlerWithResponse(std::bind(&StudioServer::explainError, this, _1, _2)));
    http.set_exception_handler(std::bind(&StudioServer::explainException, this, _1, _2, _3));

    const auto route = [this](void (StudioServer::*handler)(const Request&, Response&)) {
        return [this, handler](const Request& req, Response& res) { runHandler(res, [&] { (this->*handler)(req, res); }); };
    };
    const std::string session = R"(/api/sessions/([0-9a-f]+))";
    http.Get(R"(/[A-Za-z0-9_.-]*)", route(&StudioServer::webFile));
    http.Post("/api/sessions", route(&StudioServer::newSession));
    http.Get(session + "/panel", route(&StudioServer::panel));
    http.Post(session + "/change", route(&StudioServer::change));
    http.Get(session + "/frame", route(&StudioServer::frame));
    http.Post(session + "/save", route(&StudioServer::save));
    http.Get(session + "/disk", route(&StudioServer::diskState));
    http.Post(session + "/render", route(&StudioServer::render));
    http.Post(session + "/close", route(&StudioServer::closeSession));
    http.Get("/api/render", route(&StudioServer::renderProgress));
    http.Post("/api/render/cancel", route(&StudioServer::cancelRender));
    http.Get("/api/render/output", route(&StudioServer::renderOutput));
    http.Get(R"(/api/render/output/([^/]+))", route(&StudioServer::renderedFrame));
}

httplib::Server::HandlerResponse StudioServer::admit(const Request& req, Response& res) {
    // Two Host headers could each name a different server; the guard reads one.
    if (req.get_header_value_count("Host") != 1) {
        sendError(res, 400, "the request must name this studio in one Host header");
        return httplib::Server::HandlerResponse::Handled;
    }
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
}

httplib::Server::HandlerResponse StudioServer::explainError(const Request& req, Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) {
        sendError(res, 413, tooLargeMessage(http_->limits().framing.bodyBytes));
    } else if (res.status == 404) {
        sendError(res, 404, "nothing is served at " + quoted(req.path));
    } else {
        sendError(res, res.status, "the request cannot be answered (HTTP " + std::to_string(res.status) + ")");
    }
    return httplib::Server::HandlerResponse::Handled;
}

// A fault no handler expected: a clear 500 in the body, and nothing of it in a header.
void StudioServer::explainException(const Request&, Response& res, std::exception_ptr thrown) {
    std::string what = "an unknown fault";
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    sendError(res, 500, "the studio failed inside: " + what);
}

void StudioServer::webFile(const Request& req, Response& res) {
    const WebFile* file = findWebFile(req.path);
    if (!file) return sendError(res, 404, "nothing is served at " + quoted(req.path));
    res.set_content(reinterpret_cast<const char*>(file->data), file->size, webFileType(file->path).c_str());
}

void StudioServer::newSession(const Request&, Response& res) {
    std::string id;
    auto s = openSession(id);
    Json body = s->describe();
    body["session"] = id;
    sendJson(res, body);
}

void StudioServer::panel(const Request& req, Response& res) {
    sendJson(res, Json{{"panel", session(req)->panel(frameParam(req), entryParam(req))}});
}

void StudioServer::change(const Request& req, Response& res) {
    auto s = session(req);
    sendJson(res, Json{{"panel", s->change(requestBody(req))}});
}

void StudioServer::frame(const Request& req, Response& res) {
    auto s = session(req);
    long changes = 0;
    if (req.has_param("after")) changes = std::atol(req.get_param_value("after").c_str());
    const long at = frameParam(req);
    // A frame played comes from the workers rendering ahead, but for the first of a new run of them.
    const auto asked = std::chrono::steady_clock::now();
    const auto renderHere = [&] { return s->frame(at, changes, &memory_); };
    PlayedFrames::Played played{};
    if (req.has_param("play")) played = played_.take(s->playedJob(at, changes), req.matches[1], changes, at, renderHere);
    else played.frame = renderHere();
    ShownFrame& f = played.frame;
    if (played.ahead) res.set_header("X-Rendered-Ahead", "1");
    // One that starts the workers waited for that too.
    if (!played.ahead && req.has_param("play"))
        f.waitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count() -
                   f.renderMs - f.encodeMs;
    res.set_header("X-Frame-Width", std::to_string(f.width));
    res.set_header("X-Frame-Height", std::to_string(f.height));
    res.set_header("X-Render-Ms", std::to_string(f.renderMs));
    res.set_header("Server-Timing", serverTiming(f));
    res.set_header("X-Pixel-Encoding", "rle");
    res.set_content(f.pixels, "application/octet-stream");
}

void StudioServer::save(const Request& req, Response& res) {
    auto s = session(req);
    const Json body = requestBody(req);
    const auto saving = s->holdForSave();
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
}

// The page's render settings, as `knotwisp render` takes them, into a folder
// inside the scene's.
void StudioServer::render(const Request& req, Response& res) {
    auto s = session(req);
    const frames::RenderOptions options = renderSettings(requestBody(req), s->origin().baseDir);
    render_.start(options, s->renderJob(options.outDir));
    sendJson(res, render_.progress());
}

void StudioServer::closeSession(const Request& req, Response& res) {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    sessions_.erase(req.matches[1]);
    sendJson(res, Json::object());
}

void StudioServer::renderProgress(const Request&, Response& res) { sendJson(res, render_.progress()); }

void StudioServer::cancelRender(const Request&, Response& res) {
    render_.cancel();
    sendJson(res, render_.progress());
}

// The last render's clip, or a page linking its frames.
void StudioServer::renderOutput(const Request&, Response& res) {
    const StudioRender::Output output = render_.output();
    if (!output.clip.empty()) return sendRenderedFile(res, output.clip, true);
    res.set_content(frameListing(output), "text/html; charset=utf-8");
}

// One frame file of the last render, by its name: no other file is served.
void StudioServer::renderedFrame(const Request& req, Response& res) {
    const StudioRender::Output output = render_.output();
    const std::string name = req.matches[1];
    if (std::find(output.frames.begin(), output.frames.end(), name) == output.frames.end())
        throw RequestError(404, quoted(name) + " is not a frame of the last render");
    sendRenderedFile(res, (std::filesystem::path(output.folder) / name).string(), false);
}

// The page asks every second whether its scene file changed outside it.
void StudioServer::diskState(const Request& req, Response& res) { sendJson(res, session(req)->diskState()); }

}  // namespace studio
