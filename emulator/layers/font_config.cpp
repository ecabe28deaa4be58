#include "emulator/layers/font_config.h"

#include <memory>

namespace emulator {

namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const {
        if (config) FcConfigDestroy(config);
    }
};

}  // namespace

FcConfig* fontConfig() {
    static const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) throw FontError("cannot load the fontconfig configuration");
    return config.get();
}

std::recursive_mutex& layoutMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace emulator
