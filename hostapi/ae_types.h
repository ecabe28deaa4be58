// Scalar types, error codes, command selectors and flag bits of the host's
// effect interface, with the host's names and values.
#pragma once

#include <cstdint>

// Fixed widths keep the record layouts independent of C's long: A_long stays 32 bits where long is
// 64.
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef unsigned char A_Boolean;
typedef int32_t A_Err;
typedef uint64_t A_HandleSize;

typedef A_long PF_Err;
typedef unsigned char PF_Boolean;
typedef double PF_FpLong;
typedef float PF_FpShort;
// An alias of A_long, like the index, type and flag typedefs after it, so the compiler accepts one
// in place of another.
typedef A_long PF_Fixed;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
typedef A_long PF_ParamFlags;
typedef A_long PF_Quality;
typedef A_long PF_Field;
typedef A_long PF_ModeFlags;
typedef A_u_long PF_PixelFormat;
typedef A_u_long PF_PathID;
typedef A_long AEGP_PluginID;
typedef A_long AEGP_ObjectType;
typedef A_long AEGP_DynStreamFlags;

// Zero is the success value. A cancel travels in the same integer as the errors, so code that
// tests for non-zero stops on it too and must compare with 517 to tell it apart.
enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
};

// What a scoped suite acquisition throws when the host does not have the suite.
enum { A_Err_MISSING_SUITE = 13 };

typedef A_long PF_Cmd;
// Host and plug-in must agree on these numbers, so each is written out and 2 stays a gap.
enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_AUDIO_RENDER = 19,
    PF_Cmd_AUDIO_SETUP = 20,
    PF_Cmd_AUDIO_SETDOWN = 21,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
};

typedef A_long PF_OutFlags;
// Single bits, combined with |: DEEP_COLOR_AWARE and PIX_INDEPENDENT give 33554432 + 1024 =
// 33555456.
enum {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_WIDE_TIME_INPUT = 1L << 1,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 8,
    PF_OutFlag_PIX_INDEPENDENT = 1L << 10,
    PF_OutFlag_I_AM_OBSOLETE = 1L << 21,
    PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26,
};

typedef A_long PF_OutFlags2;
// These bits belong in out_flags2, not out_flags. Both fields are A_long, so a flag put in the
// wrong one still compiles.
enum {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1L << 0,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1L << 3,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1L << 27,
};

// PF_VERSION keeps two bits for the stage, starting at bit 9, so 3 is the largest value that fits;
// RELEASE adds 3 << 9 = 1536.
enum {
    PF_Stage_DEVELOP = 0,
    PF_Stage_ALPHA = 1,
    PF_Stage_BETA = 2,
    PF_Stage_RELEASE = 3,
};

// Packs a version the way the host reads my_version.
#define PF_VERSION(VERS, SUBVERS, BUGVERS, STAGE, BUILD)                                 \
    ((((static_cast<A_u_long>(VERS) >> 3) & 0xFu) << 26) |                               \
     ((static_cast<A_u_long>(VERS) & 0x7u) << 19) |                                      \
     ((static_cast<A_u_long>(SUBVERS) & 0xFu) << 15) |                                   \
     ((static_cast<A_u_long>(BUGVERS) & 0xFu) << 11) |                                   \
     ((static_cast<A_u_long>(STAGE) & 0x3u) << 9) | (static_cast<A_u_long>(BUILD) & 0x1FFu))

// Stored in PF_ParamDef::param_type, where it tells which member of the union u applies.
enum {
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_PATH = 12,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
};

enum {
    PF_ParamFlag_RESERVED1 = 1L << 0,
    PF_ParamFlag_CANNOT_TIME_VARY = 1L << 1,
    PF_ParamFlag_CANNOT_INTERP = 1L << 2,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1L << 5,
    // The same bit as COLLAPSE_TWIRLY, 32, so setting both changes nothing and a test cannot tell
    // the names apart.
    PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,
    PF_ParamFlag_SUPERVISE = 1L << 6,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1L << 9,
};

enum {
    PF_PUI_NONE = 0,
    PF_PUI_DISABLED = 1L << 5,
};

enum { PF_ValueDisplayFlag_NONE = 0, PF_ValueDisplayFlag_PERCENT = 1 };

// Four-character pixel format codes, first character in the low byte.
enum : A_u_long {
    // On a little-endian machine the bytes lie in memory as 61 72 67 62, which reads 'argb' in
    // order.
    PF_PixelFormat_ARGB32 = 0x62677261u,   // 'argb'
    PF_PixelFormat_ARGB64 = 0x36316561u,   // 'ae16'
    PF_PixelFormat_ARGB128 = 0x32336561u,  // 'ae32'
    PF_PixelFormat_INVALID = 0x66646162u,  // 'badf'
};

enum {
    // Full scale at 16 bits is 32768, not 65535, so its half is exactly 16384, while 128 is just
    // above half of 255. The full value does not fit a signed A_short.
    PF_MAX_CHAN8 = 255,
    PF_HALF_CHAN8 = 128,
    PF_MAX_CHAN16 = 32768,
    PF_HALF_CHAN16 = 16384,
};

enum { PF_Quality_LO = 0, PF_Quality_HI = 1 };
enum { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };
enum { PF_MF_Alpha_PREMUL = 0, PF_MF_Alpha_STRAIGHT = 1 };

typedef A_long PF_TransferMode;
enum {
    // Negative because 0 is already COPY: a zeroed PF_CompositeMode means COPY, not NONE.
    PF_Xfer_NONE = -1,
    PF_Xfer_COPY = 0,
    PF_Xfer_BEHIND = 1,
    PF_Xfer_IN_FRONT = 2,
    PF_Xfer_DISSOLVE = 3,
    PF_Xfer_ADD = 4,
    PF_Xfer_MULTIPLY = 5,
    PF_Xfer_SCREEN = 6,
};

enum {
    AEGP_ObjectType_NONE = -1,
    AEGP_ObjectType_AV = 0,
    AEGP_ObjectType_LIGHT = 1,
    AEGP_ObjectType_CAMERA = 2,
    AEGP_ObjectType_TEXT = 3,
    AEGP_ObjectType_VECTOR = 4,
};

enum {
    // Zero has no bit to test with &; HIDDEN and DISABLED are single bits and can be combined.
    AEGP_DynStreamFlag_ACTIVE_EYEBALL = 0,
    AEGP_DynStreamFlag_HIDDEN = 2,
    AEGP_DynStreamFlag_DISABLED = 4,
};

// Application ids: four characters, the first in the high byte.
enum : A_long {
    // The opposite byte order to the pixel format codes: 'F', 0x46, is the high byte here.
    PF_APPL_ID_AFTER_EFFECTS = 0x46585443,  // 'FXTC'
    PF_APPL_ID_PREMIERE = 0x50724D72,       // 'PrMr'
};

// Neither length counts the terminator: return_msg has 256 bytes and a parameter's name 32.
enum { PF_MAX_EFFECT_MSG_LEN = 255, PF_MAX_EFFECT_PARAM_NAME_LEN = 31 };
