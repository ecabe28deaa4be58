// Worlds: the effect's temporary worlds, pixel formats, and compositing.
#include "emulator/suites/world_suites.h"

#include "emulator/host_call.h"
#include "emulator/ledger_keys.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/world_registry.h"

namespace emulator {

namespace {

// The world may be the effect's own copy of the struct, since NewWorld copies the issued one out.
// The text in which goes in front of the message, so it has to end with a space; TransferRect uses
// it to tell the source from the destination.
WorldRegistry::Entry* issuedWorld(const HostCall& call, const PF_EffectWorld* world, const char* which = "") {
    WorldRegistry::Entry* entry = call.host.worlds().find(world);
    if (!entry) call.violation(std::string(which) + "of a world the host did not issue or already disposed");
    return entry;
}

struct NewWorld {
    static constexpr const char* name = "PF_NewWorld";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr, A_long width, A_long height, PF_Boolean, PF_PixelFormat,
                         PF_EffectWorld*) {
        return {std::to_string(width) + "x" + std::to_string(height)};
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, A_long width, A_long height, PF_Boolean clear,
                      PF_PixelFormat format, PF_EffectWorld* world) {
        // A width or height of 0 is allowed and only negative sizes are refused. A format whose
        // pixel size is 0 counts as one the host cannot create.
        if (!world || width < 0 || height < 0 || pixelSizeOf(format) == 0) {
            call.violation("with a bad size, format or world");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The effect receives a copy of the issued struct, and the copy's data pointer still
        // refers to the same pixels. The role given here is the text DisposeWorld compares with,
        // so the two strings must stay equal.
        PF_EffectWorld* issued =
            call.host.worlds().issue(OwnedWorld::create(width, height, format, clear != 0), "new world");
        *world = *issued;
        // The key is the pixel pointer, because it is the same in the issued struct and in the
        // effect's copy, while the addresses of the structs differ.
        call.ledger().acquire(ledgerKey::world(issued->data));
        return PF_Err_NONE;
    }
};

struct DisposeWorld {
    static constexpr const char* name = "PF_DisposeWorld";
    static constexpr OnFault onFault = OnFault::Release;
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_EffectWorld* world) {
        WorldRegistry::Entry* entry = issuedWorld(call, world);
        if (!entry) return PF_Err_BAD_CALLBACK_PARAM;
        // Worlds issued under another role cannot be disposed of by the effect, even though the
        // registry knows them.
        if (entry->role != "new world") {
            call.violation("of the " + entry->role + " world, which the host owns");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The key is read from the world's data pointer, so the ledger is released before the
        // registry disposes of the world. The entry must not be used after that either.
        call.ledger().release(ledgerKey::world(world->data));
        call.host.worlds().dispose(world);
        return PF_Err_NONE;
    }
};

struct GetPixelFormat {
    static constexpr const char* name = "PF_GetPixelFormat";
    static constexpr OnFault onFault = OnFault::Refuse;
    static PF_Err run(const HostCall& call, const PF_EffectWorld* world, PF_PixelFormat* format) {
        WorldRegistry::Entry* entry = issuedWorld(call, world);
        if (!entry || !format) return PF_Err_BAD_CALLBACK_PARAM;
        *format = entry->format();
        return PF_Err_NONE;
    }
};

std::string compositeDetail(const PF_CompositeMode* mode, PF_ModeFlags flags) {
    // The note may be built for a call that run refuses for its null mode, so the mode is tested
    // here as well.
    if (!mode) return "";
    return "xfer " + std::to_string(mode->xfer) + " opacity " + std::to_string(mode->opacity) + " opacitySu " +
           std::to_string(mode->opacitySu) + " flags " + std::to_string(flags);
}

struct TransferRect {
    static constexpr const char* name = "transfer_rect";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr, PF_Quality, PF_ModeFlags flags, PF_Field, const PF_Rect*,
                         const PF_EffectWorld*, const PF_CompositeMode* mode, const PF_MaskWorld*, A_long, A_long,
                         PF_EffectWorld*) {
        return {compositeDetail(mode, flags)};
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_Quality, PF_ModeFlags flags, PF_Field,
                      const PF_Rect* src_rect, const PF_EffectWorld* src, const PF_CompositeMode* mode,
                      const PF_MaskWorld* mask, A_long dest_x, A_long dest_y, PF_EffectWorld* dst) {
        WorldRegistry::Entry* from = issuedWorld(call, src, "source ");
        WorldRegistry::Entry* to = issuedWorld(call, dst, "destination ");
        if (!from || !to || !mode) return PF_Err_BAD_CALLBACK_PARAM;
        if (to->readOnly()) {
            call.violation("into the " + to->role + " world, which the effect may only read");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (mask) {
            call.violation("with a mask world, which the emulator does not composite");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The host gives no behaviour for a colour-only composite.
        if (mode->rgb_only) {
            call.violation("with rgb_only set, which the emulator does not composite");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Deep-colour composites read the 16-bit opacity; it must say what the 8-bit one says.
        // The pixels still follow the 8-bit opacity, as they do at every depth.
        if (to->format() != PF_PixelFormat_ARGB32) {
            const A_u_short expected =
                static_cast<A_u_short>((mode->opacity * PF_MAX_CHAN16 + PF_MAX_CHAN8 / 2) / PF_MAX_CHAN8);
            if (mode->opacitySu != expected)
                call.violation("into a deep-colour world with opacitySu " + std::to_string(mode->opacitySu) +
                               " where opacity " + std::to_string(mode->opacity) + " gives " +
                               std::to_string(expected));
        }
        const PF_Err err = emulator::transferRect(*src, from->format(), src_rect, *mode, flags, dest_x, dest_y, *dst,
                                                  to->format(), &call.host.iterationPool(),
                                                  from->sealed ? from->sealed->rowSpans().data() : nullptr);
        if (err) call.violation("refused: " + compositeDetail(mode, flags));
        return err;
    }
};

const PF_WorldSuite2 worldTable{hostCallback<NewWorld>, hostCallback<DisposeWorld>, hostCallback<GetPixelFormat>};
const PF_WorldTransformSuite1 transformTable{hostCallback<TransferRect>};

}  // namespace

const PF_WorldSuite2* worldSuite() { return &worldTable; }
const PF_WorldTransformSuite1* worldTransformSuite() { return &transformTable; }

}  // namespace emulator
