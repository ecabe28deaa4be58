// Opaque references the host hands out (effect references, streams, outline
// sets, segment preparations, memory handles): each one live from issue to
// disposal, and in the ledger for that time.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/ledger.h"

namespace emulator {

template <typename T>
class HandleTable {
public:
    explicit HandleTable(std::string kind) : kind_(std::move(kind)) {}

    T* issue(T value, Ledger& ledger) {
        auto owned = std::make_unique<T>(std::move(value));
        T* raw = owned.get();
        std::lock_guard<std::mutex> lock(mutex_);
        live_[raw] = std::move(owned);
        ledger.acquire(key(raw));
        return raw;
    }

    // The live object behind `handle`, or null.
    T* find(const void* handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = live_.find(handle);
        return it == live_.end() ? nullptr : it->second.get();
    }

    // False when `handle` is not live (never issued or already disposed).
    bool dispose(const void* handle, Ledger& ledger) {
        std::unique_ptr<T> doomed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = live_.find(handle);
            if (it == live_.end()) return false;
            doomed = std::move(it->second);
            live_.erase(it);
        }
        ledger.release(key(handle));
        return true;
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.clear();
    }

    std::string key(const void* handle) const {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%p", handle);
        return kind_ + " " + buffer;
    }

private:
    std::string kind_;
    mutable std::mutex mutex_;
    std::map<const void*, std::unique_ptr<T>> live_;
};

}  // namespace emulator
