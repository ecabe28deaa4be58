// What the host learns about the effect before it sends any command.
#pragma once

#include "hostapi/ae_types.h"

namespace pluginInfo {

constexpr const char* displayName = "Knotwisp";
constexpr const char* matchName = "QKWT";
constexpr const char* category = "Brindlecote";
constexpr const char* entryPointName = "EffectMain";
constexpr A_long apiVersionMajor = 13;
constexpr A_long apiVersionMinor = 25;
constexpr A_long reservedInfo = 8;

constexpr int majorVersion = 1;
constexpr int minorVersion = 2;
constexpr int bugVersion = 2;
constexpr int stageVersion = PF_Stage_DEVELOP;
constexpr int buildVersion = 1;

constexpr A_u_long myVersion = PF_VERSION(majorVersion, minorVersion, bugVersion, stageVersion, buildVersion);
static_assert(myVersion == 0x91001, "the host stores projects against this version");

constexpr PF_OutFlags outFlags =
    PF_OutFlag_WIDE_TIME_INPUT | PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
constexpr PF_OutFlags2 outFlags2 = PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS |
                                   PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
                                   PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
static_assert(outFlags == 0x06000002 && outFlags2 == 0x08000009, "flags the host relies on");

// What the about box says the effect does, after its name and version.
constexpr const char* description = "Draws vertices, beziers and handles based on your text or paths.";

}  // namespace pluginInfo
