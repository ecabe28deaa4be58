// The records the host and the effect exchange: pixels, worlds, parameter
// definitions, the per-command in/out data and their callback tables.
#pragma once

#include "ae_types.h"

// Each reference points to its own incomplete struct, so the compiler rejects one kind passed as
// another and nothing here can look inside.
typedef struct _PF_ProgPtr* PF_ProgPtr;  // the host's opaque per-command effect reference
// A pointer to the pointer to the block: reaching the data takes two dereferences.
typedef void** PF_Handle;
typedef struct _PF_PathOutline* PF_PathOutlinePtr;
typedef struct _PF_PathSegPrep* PF_PathSegPrepPtr;
typedef struct _AEGP_LayerH* AEGP_LayerH;
typedef struct _AEGP_EffectRefH* AEGP_EffectRefH;
typedef struct _AEGP_StreamRefH* AEGP_StreamRefH;
typedef struct _AEGP_TextOutlinesH* AEGP_TextOutlinesH;

// Alpha comes first, then red, green and blue, one byte each. Code written for RGBA order would
// take alpha for red.
struct PF_Pixel {
    A_u_char alpha, red, green, blue;
};
typedef PF_Pixel PF_Pixel8;

// Eight bytes a pixel, with full scale at PF_MAX_CHAN16, 32768, although the type can hold 65535.
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};

// Sixteen bytes a pixel. The type does not confine channels to [0, 1], so a conversion to integers
// has to clamp.
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
typedef PF_PixelFloat PF_Pixel32;

typedef PF_Pixel* PF_PixelPtr;

struct PF_LRect {
    A_long left, top, right, bottom;
};
typedef PF_LRect PF_Rect;
typedef PF_LRect PF_UnionableRect;

// The signs differ, so num / den in integers goes wrong for a negative num: -1 over 2 becomes
// 4294967295 / 2 = 2147483647. Convert to floating point first.
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

// Signed value over unsigned scale, with the same trap as PF_RationalScale.
struct A_Time {
    A_long value;
    A_u_long scale;
};

// An image: pixels, the byte distance between rows, and its size.
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    A_long world_flags;
    // Typed as 8-bit pixels whatever the real depth. The record has no pixel format field, so the
    // format must be known from elsewhere before casting.
    PF_PixelPtr data;
    // Counted in bytes, so add it to a byte pointer: added to data itself, it would step four
    // times too far. A 100-pixel row at 16 bits per channel fills 800 bytes, and the row distance
    // may be larger or negative.
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
};
// The same type as PF_LayerDef, so a layer parameter's u.ld can be used as a world directly.
typedef PF_LayerDef PF_EffectWorld;
typedef PF_LayerDef PF_MaskWorld;

struct PF_PathVertex {
    PF_FpLong x, y;
    PF_FpLong tan_in_x, tan_in_y;
    PF_FpLong tan_out_x, tan_out_y;
};

struct PF_CompositeMode {
    PF_TransferMode xfer;
    A_long rand_seed;
    A_u_char opacity;
    PF_Boolean rgb_only;
    A_u_short opacitySu;
};

struct PF_FloatSliderDef {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_str[32];
    A_short precision;
    // The limits are float but value is double. 0.1 stored here becomes about 0.1000000015, so a
    // value of 0.1 compares as below a valid_min of 0.1.
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short display_flags;
    A_u_long fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
};

struct PF_PopupDef {
    A_long value;
    A_short num_choices;
    A_short dephault;
    // Both members share storage, so writing id destroys the pointer. The record does not own the
    // string, which must outlive its use.
    union {
        A_long id;
        const A_char* namesptr;
    } u;
};

struct PF_CheckBoxDef {
    A_long value;
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        A_long id;
        const A_char* nameptr;
    } u;
};

struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
};

struct PF_PathDef {
    PF_PathID path_id;
    A_long reserved0;
    A_long dephault;
};

// One member is live at a time, chosen by param_type: FLOAT_SLIDER goes with fs_d, POPUP with pd,
// CHECKBOX with bd. Reading another member is undefined.
union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_FloatSliderDef fs_d;
    PF_PopupDef pd;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PathDef path_d;
};

struct PF_ParamDef {
    // Writing change_flags overwrites id, as they are the same four bytes.
    union {
        A_long id;
        A_long change_flags;
    } uu;
    A_short ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[32];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};
typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDef** PF_ParamList;

// The callbacks take effect_ref first; the macros at the end pass it from the same PF_InData.
struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
};

struct PF_ANSICallbacks {
    // Takes no size, so the caller must make sure dst holds src and its terminator.
    A_char* (*strcpy)(A_char* dst, const A_char* src);
};

struct PF_UtilCallbacks {
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                   PF_Rect* dst_r);
    PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect,
                   PF_EffectWorld* world);
    PF_ANSICallbacks ansi;
};

struct SPBasicSuite;

struct PF_InData {
    PF_InteractCallbacks inter;
    // Held by pointer, while inter is embedded; hence utils-> but inter. in the macros.
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    A_long version;
    A_long serial_num;
    A_long appl_id;
    A_long num_params;
    A_long what_cpu;
    A_long what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    // Unsigned, while the time fields above are signed: dividing a negative current_time by it in
    // integers converts the time to a huge positive number.
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    A_long in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    SPBasicSuite* pica_basicP;
};

struct PF_OutData {
    // Packed by PF_VERSION, which splits the major number: 10 gives (10 >> 3) << 26 plus (10 & 7)
    // << 19, or 67108864 + 1048576. Parts too large for their field are masked, so build 512
    // becomes 0.
    A_u_long my_version;
    A_char name[32];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Rect origin;
    PF_OutFlags out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    PF_OutFlags2 out_flags2;
};

// The SDK's checkout/checkin shorthands, as the effect's call sites use them.
#define PF_CHECKOUT_PARAM(IN_DATA, INDEX, TIME, STEP, SCALE, PARAM)                               \
    ((IN_DATA)->inter.checkout_param((IN_DATA)->effect_ref, (INDEX), (TIME), (STEP), (SCALE), (PARAM)))
// IN_DATA is evaluated twice, so an argument with side effects would run them twice.
#define PF_CHECKIN_PARAM(IN_DATA, PARAM) ((IN_DATA)->inter.checkin_param((IN_DATA)->effect_ref, (PARAM)))
#define PF_ADD_PARAM(IN_DATA, INDEX, DEF) ((IN_DATA)->inter.add_param((IN_DATA)->effect_ref, (INDEX), (DEF)))
// Unlike the macros above, this one and the two below use a variable called in_data, which must be
// in scope at the call.
#define PF_STRCPY(DST, SRC) (in_data->utils->ansi.strcpy((DST), (SRC)))
#define PF_COPY(SRC, DST, SRC_R, DST_R) (in_data->utils->copy(in_data->effect_ref, (SRC), (DST), (SRC_R), (DST_R)))
#define PF_FILL(COLOR, RECT, WORLD) (in_data->utils->fill(in_data->effect_ref, (COLOR), (RECT), (WORLD)))
