// How the ledger names what the effect holds: one name per thing held, built
// here only, so that an acquisition and its release always meet.
#pragma once

#include <cstdint>
#include <string>

#include "hostapi/pf_records.h"

namespace emulator::ledgerKey {

std::string suite(const char* name, int32_t version);
// A reference the host issued, by its kind ("stream", "memory handle"...) and handle.
std::string handle(const char* kind, const void* handle);
std::string handleLock(const void* handle);
std::string world(const void* pixels);
std::string checkedOutParam(const PF_ParamDef* def);
std::string checkedOutMask(PF_PathID id);

}  // namespace emulator::ledgerKey
