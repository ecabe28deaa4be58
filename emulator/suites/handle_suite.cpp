// Host memory handles, from the host's table of them.
#include "emulator/suites/handle_suite.h"

#include <cstdlib>

#include "emulator/host_call.h"
#include "emulator/host_handles.h"
#include "emulator/ledger_keys.h"

namespace emulator {

namespace {

// Null when `h` is not a live handle; the callers below then return without touching the block or
// the ledger.
MemoryBlock* liveBlock(const HostCall& call, PF_Handle h) { return call.host.handles().memory.live(h, call); }

// Calls without an error code fail their own way: a null handle, a null lock.
struct NewHandle {
    static constexpr const char* name = "host_new_handle";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, A_HandleSize size) { return {std::to_string(size)}; }
    static PF_Handle run(const HostCall& call, A_HandleSize size) {
        // calloc may return null for zero bytes, which would pass for a failed allocation, so an
        // empty request gets one byte. The memory starts zeroed.
        void* memory = std::calloc(1, size ? size : 1);
        if (!memory) return nullptr;
        MemoryBlock* block = call.host.handles().memory.issue(MemoryBlock(memory), call.ledger());
        // The handle is the address of the block's data pointer, so dereferencing it gives the
        // memory. The block must therefore stay where it is while the handle is in use.
        return &block->data;
    }
};

struct LockHandle {
    static constexpr const char* name = "host_lock_handle";
    static constexpr OnFault onFault = OnFault::Refuse;
    static void* run(const HostCall& call, PF_Handle h) {
        MemoryBlock* block = liveBlock(call, h);
        if (!block) return nullptr;
        // Locks nest and are counted twice, in the block and in the ledger: two locks need two
        // unlocks.
        ++block->locks;
        call.ledger().acquire(ledgerKey::handleLock(h));
        return block->data;
    }
};

struct UnlockHandle {
    static constexpr const char* name = "host_unlock_handle";
    static constexpr OnFault onFault = OnFault::CannotFail;
    static void run(const HostCall& call, PF_Handle h) {
        MemoryBlock* block = liveBlock(call, h);
        if (!block) return;
        // The block's count is tested first, so the ledger is not asked about an unlocked block;
        // the count drops only after the ledger has released its lock.
        if (block->locks == 0 || !call.ledger().release(ledgerKey::handleLock(h))) {
            call.violation("of a handle that is not locked");
            return;
        }
        --block->locks;
    }
};

struct DisposeHandle {
    static constexpr const char* name = "host_dispose_handle";
    static constexpr OnFault onFault = OnFault::CannotFail;
    static void run(const HostCall& call, PF_Handle h) {
        MemoryBlock* block = liveBlock(call, h);
        if (!block) return;
        // A remaining lock is reported, but the handle is disposed of all the same.
        if (block->locks != 0) call.violation("of a handle still locked");
        call.host.handles().memory.dispose(h, call);
    }
};

const PF_HandleSuite2 handleTable{hostCallback<NewHandle>, hostCallback<LockHandle>, hostCallback<UnlockHandle>,
                            hostCallback<DisposeHandle>};

}  // namespace

const PF_HandleSuite2* handleSuite() { return &handleTable; }

}  // namespace emulator
