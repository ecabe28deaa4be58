/*
 * Creates both shared objects on first use; a configuration that fails to load is not retried, so
 * every later call throws again.
 */
#include "emulator/layers/font_config.h"

#include <memory>

namespace emulator {

FcConfig* fontConfig() {
    static const std::unique_ptr<FcConfig, Deleter<FcConfig, FcConfigDestroy>> config(FcInitLoadConfigAndFonts());
    if (!config) throw FontError("cannot load the fontconfig configuration");
    return config.get();
}

std::recursive_mutex& layoutMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace emulator
