// Opaque references one host hands out (effect references, streams, outline
// sets, segment preparations, memory handles): each one live from issue to
// disposal, and in the ledger for that time. A handle is the address of its
// slot; a slot is issued again only after the command that disposed of it has
// ended, and never when it leaked, so that a stale handle is told apart from a
// fresh one.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "emulator/host_call.h"

namespace emulator {

template <typename T>
class HandleTable {
public:
    explicit HandleTable(const char* kind) : kind_(kind) {}
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // A new live value; its address is the handle.
    T* issue(T value, Ledger& ledger) {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = nullptr;
        if (free_.empty()) {
            slot = &slots_.emplace_back();
        } else {
            slot = free_.back();
            free_.pop_back();
        }
        slot->value.emplace(std::move(value));
        slot->state = State::Live;
        T* live = &*slot->value;
        index_[live] = slot;
        ledger.acquireIssued(kind_, live);
        return live;
    }

    // The value behind a live handle; otherwise null, and a violation naming why.
    T* live(const void* handle, const HostCall& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = lookup(handle, call);
        return slot ? &*slot->value : nullptr;
    }

    // The value behind a live handle, or null; records nothing (for the call log).
    const T* peek(const void* handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = index_.find(handle);
        return it != index_.end() && it->second->state == State::Live ? &*it->second->value : nullptr;
    }

    // Ends a live handle; false, with a violation, when it is not live.
    bool dispose(const void* handle, const HostCall& call) {
        std::optional<T> doomed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Slot* slot = lookup(handle, call);
            if (!slot) return false;
            doomed.emplace(std::move(*slot->value));  // destroyed outside the lock
            slot->value.reset();
            slot->state = State::Disposed;
            disposed_.push_back(slot);
        }
        call.ledger().releaseIssued(kind_, handle);
        return true;
    }

    // A command ended: what it left live stays refused for good; what it disposed may be issued again.
    void endCommand() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Slot& slot : slots_)
            if (slot.state == State::Live) {
                slot.value.reset();
                slot.state = State::LeftOver;
            }
        free_.insert(free_.end(), disposed_.begin(), disposed_.end());
        for (Slot* slot : disposed_) slot->state = State::Free;
        disposed_.clear();
    }

private:
    enum class State { Free, Live, Disposed, LeftOver };
    struct Slot {
        std::optional<T> value;
        State state = State::Free;
    };

    Slot* lookup(const void* handle, const HostCall& call) {
        auto it = index_.find(handle);
        if (!handle) {
            call.violation(std::string("of a null ") + kind_);
            return nullptr;
        }
        const char* why = nullptr;
        if (it == index_.end())
            why = "this host did not issue";
        else if (it->second->state == State::LeftOver)
            why = "left over from an earlier command";
        else if (it->second->state != State::Live)
            why = "already disposed";
        if (!why) return it->second;
        call.violation(std::string("of a ") + kind_ + " " + why);
        return nullptr;
    }

    const char* kind_;
    std::mutex mutex_;
    std::deque<Slot> slots_;  // a deque: slots never move, so handles stay valid
    std::unordered_map<const void*, Slot*> index_;
    std::vector<Slot*> disposed_;
    std::vector<Slot*> free_;
};

}  // namespace emulator
