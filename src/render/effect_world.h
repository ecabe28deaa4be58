// The render's temporary world: made cleared by the host, disposed when the
// render ends, through the PF World Suite the render already holds (so the
// destructor needs no suite of its own and never throws).
#pragma once

#include "hostapi/suites.h"

class QK_EffectWorld {
public:
    QK_EffectWorld(PF_InData* in_data, PF_OutData* out_data, const PF_WorldSuite2* worldSuite)
        : inData(in_data), outData(out_data), effectRef(in_data->effect_ref), suite_(worldSuite) {}
    ~QK_EffectWorld() {
        if (created && suite_) suite_->PF_DisposeWorld(effectRef, &world);
    }
    QK_EffectWorld(const QK_EffectWorld&) = delete;
    QK_EffectWorld& operator=(const QK_EffectWorld&) = delete;

    PF_Err create(A_long width, A_long height, PF_PixelFormat format) {
        const PF_Err err = suite_->PF_NewWorld(effectRef, width, height, true, format, &world);
        created = !err;
        return err;
    }

    PF_InData* inData;
    PF_OutData* outData;
    PF_ProgPtr effectRef;
    PF_EffectWorld world{};
    bool created = false;

private:
    const PF_WorldSuite2* suite_;
};
