// The studio's HTTP server: the page's files, and the API the page drives one
// session of the effect through. Listens where it is told (loopback unless
// told otherwise), answers only requests addressed to itself and bounds what
// it reads.
#pragma once

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "studio/http_server.h"
#include "studio/memory_room.h"
#include "studio/played_frames.h"
#include "studio/request_guard.h"
#include "studio/scene_saver.h"
#include "studio/studio_render.h"
#include "studio/studio_session.h"

namespace studio {

struct ServerOptions {
    std::string sceneFile;   // empty: the built-in demo
    std::string host = "127.0.0.1";
    int port = 8731;         // 0: any free port
    std::string modulePath;
    std::string memory;      // what its frames and Render may use, as --memory takes it; empty: the machine's
    bool listen = true;      // false: answers only requests given to answer()
};

class StudioServer {
public:
    // Checks the scene by opening it once, then binds. Throws InputError for a
    // bad scene or an address it cannot listen on.
    explicit StudioServer(const ServerOptions& options);
    ~StudioServer();

    std::string address() const { return guard_->address(); }
    int port() const { return port_; }

    // Serves until stop() is called (from any thread).
    void run();
    void stop();
    // After stop(): ends the studio without waiting for frames still being
    // rendered, once a save under way is done (no file is left half-written)
    // and a Render is cancelled. Waits up to `time` for requests to finish
    // first; returns whether they all did.
    bool close(std::chrono::milliseconds time);

    // Answers one request given as its bytes, as if it had come on a
    // connection; returns the reply's bytes.
    std::string answer(const std::string& request);

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    std::shared_ptr<StudioSession> session(const Request& req);
    std::shared_ptr<StudioSession> openSession(std::string& id);
    SceneOrigin currentOrigin();
    void routes();

    // What every request passes before a handler, and the replies to those that fail.
    httplib::Server::HandlerResponse admit(const Request& req, Response& res);
    httplib::Server::HandlerResponse explainError(const Request& req, Response& res);
    void explainException(const Request& req, Response& res, std::exception_ptr thrown);

    // The handlers, one per route.
    void webFile(const Request& req, Response& res);
    void newSession(const Request& req, Response& res);
    void panel(const Request& req, Response& res);
    void change(const Request& req, Response& res);
    void frame(const Request& req, Response& res);
    void save(const Request& req, Response& res);
    void render(const Request& req, Response& res);
    void closeSession(const Request& req, Response& res);
    void renderProgress(const Request& req, Response& res);
    void cancelRender(const Request& req, Response& res);
    void renderOutput(const Request& req, Response& res);
    void renderedFrame(const Request& req, Response& res);
    void diskState(const Request& req, Response& res);

    ServerOptions options_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<RequestGuard> guard_;
    int port_ = 0;
    SceneSaver saver_;
    MemoryRoom memory_;
    StudioRender render_;
    PlayedFrames played_;

    struct Entry {
        std::shared_ptr<StudioSession> session;
        unsigned long lastUse;
    };
    std::mutex sessionsMutex_;
    std::map<std::string, Entry> sessions_;
    unsigned long uses_ = 0;
};

}  // namespace studio
