/*
 * Opens a module with dlopen, finds its PluginDataEntryFunction and closes the module on
 * destruction; a constructor that fails throws ModuleError and leaves nothing open.
 */
#include "emulator/module_library.h"

#include <dlfcn.h>

namespace emulator {

ModuleLibrary::ModuleLibrary(const std::string& path) : path_(path) {
    // Local symbols: two modules may export the same entry names.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw ModuleError(path + ": cannot load the effect module: " + (why ? why : "unknown error"));
    }
    pluginDataEntry_ = reinterpret_cast<PluginDataEntryFunctionPtr>(symbol("PluginDataEntryFunction"));
    if (!pluginDataEntry_) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        dlclose(handle_);
        throw ModuleError(path + ": not an effect module (no PluginDataEntryFunction)");
    }
}

ModuleLibrary::~ModuleLibrary() {
    if (handle_) dlclose(handle_);
}

void* ModuleLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace emulator
