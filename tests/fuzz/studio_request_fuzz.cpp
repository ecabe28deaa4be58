// The studio's requests: any bytes on a connection are framed as the
// connection loop frames them and answered through the studio's handler
// table, with no socket; every one gets a reply, never a crash or a hang.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/demo_scene.h"
#include "studio/request_framing.h"
#include "studio/studio_server.h"

namespace {

studio::StudioServer& fuzzedStudio() {
    // Sessions load and unload the module; the fuzzer keeps counting in its
    // coverage counters, so it stays mapped from first to last.
    static void* const module = ::dlopen(KNOTWISP_MODULE_PATH, RTLD_NOW | RTLD_NODELETE);
    (void)module;
    // Save As and Render write beside the scene: a fresh folder of its own.
    static studio::StudioServer studio([] {
        char folder[] = "/tmp/knotwisp-studio-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) abort();
        const std::filesystem::path scene = std::filesystem::path(folder) / "demo.json";
        std::ofstream(scene) << scene::demoSceneText();
        studio::ServerOptions options;
        options.sceneFile = scene.string();
        options.listen = false;  // the requests come as bytes
        options.port = 8731;
        options.modulePath = KNOTWISP_MODULE_PATH;
        options.memory = "2G";
        return options;
    }());
    return studio;
}

}  // namespace

// fontconfig loses a few hundred bytes of its own once, reading its
// configuration for the first text layer; that is not the studio's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The studio and its module are set up before the fuzzing starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzedStudio();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    studio::StudioServer& studio = fuzzedStudio();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // As on a connection: one request after another until the bytes end or one is refused.
    while (!bytes.empty()) {
        const studio::FramedRequest framed = studio::frameRequest(bytes, studio::FramingLimits{});
        if (framed.state != studio::FramedRequest::State::Complete) break;
        const std::string reply = studio.answer(framed.request);
        if (reply.rfind("HTTP/1.1 ", 0) != 0) {
            std::fprintf(stderr, "a request got no reply\n");
            abort();
        }
        bytes.remove_prefix(framed.consumed);
    }
    return 0;
}
