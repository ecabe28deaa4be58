// Worlds: the effect's temporary worlds, pixel formats, and compositing.
#include <cstdio>

#include "emulator/host_services.h"
#include "emulator/suites/suite_tables.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/world_registry.h"

namespace emulator {

namespace {

std::string worldKey(const void* data) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "world %p", data);
    return buffer;
}

WorldRegistry::Entry* issuedWorld(HostServices& host, const PF_EffectWorld* world, const char* function) {
    WorldRegistry::Entry* entry = host.worlds().find(world);
    if (!entry) host.violation(std::string(function) + " of a world the host did not issue or already disposed");
    return entry;
}

PF_Err newWorld(PF_ProgPtr effect_ref, A_long width, A_long height, PF_Boolean clear, PF_PixelFormat format,
                PF_EffectWorld* world) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_NewWorld", std::to_string(width) + "x" + std::to_string(height)))
        return fault;
    if (effect_ref != host.effectRef()) host.violation("PF_NewWorld with an effect_ref the host did not pass");
    if (!world || width < 0 || height < 0 || pixelSizeOf(format) == 0) {
        host.violation("PF_NewWorld with a bad size, format or world");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    PF_EffectWorld* issued = host.worlds().issue(OwnedWorld::create(width, height, format, clear != 0), "new world");
    *world = *issued;
    host.ledger().acquire(worldKey(issued->data));
    return PF_Err_NONE;
}

PF_Err disposeWorld(PF_ProgPtr, PF_EffectWorld* world) {
    HostServices& host = HostServices::active();
    const PF_Err fault = host.enterCall("PF_DisposeWorld");
    WorldRegistry::Entry* entry = issuedWorld(host, world, "PF_DisposeWorld");
    if (!entry) return PF_Err_BAD_CALLBACK_PARAM;
    if (entry->role != "new world") {
        host.violation("PF_DisposeWorld of the " + entry->role + " world, which the host owns");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    host.ledger().release(worldKey(world->data));
    host.worlds().dispose(world);
    return fault;
}

PF_Err getPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("PF_GetPixelFormat")) return fault;
    WorldRegistry::Entry* entry = issuedWorld(host, world, "PF_GetPixelFormat");
    if (!entry || !format) return PF_Err_BAD_CALLBACK_PARAM;
    *format = entry->world.format();
    return PF_Err_NONE;
}

PF_Err transferRect(PF_ProgPtr effect_ref, PF_Quality, PF_ModeFlags flags, PF_Field, const PF_Rect* src_rect,
                    const PF_EffectWorld* src, const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long dest_x,
                    A_long dest_y, PF_EffectWorld* dst) {
    HostServices& host = HostServices::active();
    const std::string detail = mode ? "xfer " + std::to_string(mode->xfer) + " opacity " +
                                          std::to_string(mode->opacity) + " opacitySu " +
                                          std::to_string(mode->opacitySu) + " flags " + std::to_string(flags)
                                    : "";
    if (const PF_Err fault = host.enterCall("transfer_rect", detail)) return fault;
    if (effect_ref != host.effectRef()) host.violation("transfer_rect with an effect_ref the host did not pass");
    WorldRegistry::Entry* from = issuedWorld(host, src, "transfer_rect source");
    WorldRegistry::Entry* to = issuedWorld(host, dst, "transfer_rect destination");
    if (!from || !to || !mode) return PF_Err_BAD_CALLBACK_PARAM;
    if (mask) {
        host.violation("transfer_rect with a mask world, which the emulator does not composite");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Deep-colour composites read the 16-bit opacity; it must say what the 8-bit one says.
    // The pixels still follow the 8-bit opacity, as they do at every depth.
    if (to->world.format() != PF_PixelFormat_ARGB32) {
        const A_u_short expected =
            static_cast<A_u_short>((mode->opacity * PF_MAX_CHAN16 + PF_MAX_CHAN8 / 2) / PF_MAX_CHAN8);
        if (mode->opacitySu != expected)
            host.violation("transfer_rect into a deep-colour world with opacitySu " + std::to_string(mode->opacitySu) +
                           " where opacity " + std::to_string(mode->opacity) + " gives " + std::to_string(expected));
    }
    const PF_Err err = emulator::transferRect(*src, from->world.format(), src_rect, *mode, flags, dest_x, dest_y, *dst,
                                              to->world.format());
    if (err) host.violation("transfer_rect refused: " + detail);
    return err;
}

const PF_WorldSuite2 worldTable{newWorld, disposeWorld, getPixelFormat};
const PF_WorldTransformSuite1 transformTable{transferRect};

}  // namespace

const PF_WorldSuite2* worldSuite() { return &worldTable; }
const PF_WorldTransformSuite1* worldTransformSuite() { return &transformTable; }

}  // namespace emulator
