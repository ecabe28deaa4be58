// Host memory handles: a handle points at its block's pointer, as the host's do.
#include <cstdlib>

#include "emulator/handle_table.h"
#include "emulator/host_services.h"
#include "emulator/suites/suite_tables.h"

namespace emulator {

namespace {

struct MemoryBlock {
    void* data = nullptr;  // first member: a PF_Handle is the address of this pointer
    int locks = 0;
    MemoryBlock() = default;
    MemoryBlock(MemoryBlock&& o) noexcept : data(o.data), locks(o.locks) { o.data = nullptr; }
    ~MemoryBlock() { std::free(data); }
};

HandleTable<MemoryBlock>& blocks() {
    static HandleTable<MemoryBlock> table("memory handle");
    return table;
}

std::string lockKey(PF_Handle h) { return blocks().key(h) + " lock"; }

PF_Handle newHandle(A_HandleSize size) {
    HostServices& host = HostServices::active();
    if (host.enterCall("host_new_handle", std::to_string(size))) return nullptr;
    MemoryBlock block;
    block.data = std::calloc(1, size ? size : 1);
    if (!block.data) return nullptr;
    return reinterpret_cast<PF_Handle>(&blocks().issue(std::move(block), host.ledger())->data);
}

MemoryBlock* liveBlock(HostServices& host, PF_Handle h, const char* function) {
    MemoryBlock* block = blocks().find(h);
    if (!block) host.violation(std::string(function) + " of a handle the host did not issue or already disposed");
    return block;
}

void* lockHandle(PF_Handle h) {
    HostServices& host = HostServices::active();
    if (host.enterCall("host_lock_handle")) return nullptr;
    MemoryBlock* block = liveBlock(host, h, "host_lock_handle");
    if (!block) return nullptr;
    ++block->locks;
    host.ledger().acquire(lockKey(h));
    return block->data;
}

void unlockHandle(PF_Handle h) {
    HostServices& host = HostServices::active();
    host.enterCall("host_unlock_handle");
    MemoryBlock* block = liveBlock(host, h, "host_unlock_handle");
    if (!block) return;
    if (block->locks == 0 || !host.ledger().release(lockKey(h))) {
        host.violation("host_unlock_handle of a handle that is not locked");
        return;
    }
    --block->locks;
}

void disposeHandle(PF_Handle h) {
    HostServices& host = HostServices::active();
    host.enterCall("host_dispose_handle");
    MemoryBlock* block = liveBlock(host, h, "host_dispose_handle");
    if (!block) return;
    if (block->locks != 0) host.violation("host_dispose_handle of a handle still locked");
    blocks().dispose(h, host.ledger());
}

const PF_HandleSuite2 table{newHandle, lockHandle, unlockHandle, disposeHandle};

}  // namespace

const PF_HandleSuite2* handleSuite() { return &table; }

}  // namespace emulator
