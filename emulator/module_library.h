// A plug-in module loaded into the process for as long as this object lives.
#pragma once

#include <stdexcept>
#include <string>

#include "hostapi/entry.h"

namespace emulator {

class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ModuleLibrary {
public:
    // Throws ModuleError naming the file when it cannot be loaded or lacks an entry point.
    explicit ModuleLibrary(const std::string& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    const std::string& path() const { return path_; }
    PluginDataEntryFunctionPtr pluginDataEntry() const { return pluginDataEntry_; }
    // The loader's handle: the same for every load of one module file.
    const void* handle() const { return handle_; }
    // Looks up an exported function by name; null when there is none.
    void* symbol(const char* name) const;

private:
    std::string path_;
    void* handle_ = nullptr;
    PluginDataEntryFunctionPtr pluginDataEntry_ = nullptr;
};

}  // namespace emulator
