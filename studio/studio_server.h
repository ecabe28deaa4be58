// The studio's HTTP server: the page's files, and the API the page drives one
// session of the effect through. Listens where it is told (loopback unless
// told otherwise), answers only requests addressed to itself and bounds what
// it reads.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "studio/request_guard.h"
#include "studio/scene_saver.h"
#include "studio/sequence_render.h"
#include "studio/studio_session.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace studio {

struct ServerOptions {
    std::string sceneFile;   // empty: the built-in demo
    std::string host = "127.0.0.1";
    int port = 8731;         // 0: any free port
    std::string modulePath;
    std::string executable;  // this command, for the render's worker processes
    std::string outDir;      // where Render writes the sequence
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

private:
    std::shared_ptr<StudioSession> session(const httplib::Request& req);
    std::shared_ptr<StudioSession> openSession(std::string& id);
    SceneOrigin currentOrigin();
    void routes();

    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<RequestGuard> guard_;
    int port_ = 0;
    SceneSaver saver_;
    SequenceRender sequence_;

    struct Entry {
        std::shared_ptr<StudioSession> session;
        unsigned long lastUse;
    };
    std::mutex sessionsMutex_;
    std::map<std::string, Entry> sessions_;
    unsigned long uses_ = 0;
};

}  // namespace studio
