// The basic suite: the host's one entry to every other suite, by name and version.
#pragma once

#include "ae_types.h"

typedef int32_t SPErr;
enum { kSPNoError = 0 };

struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    A_Boolean (*IsEqual)(const char* token1, const char* token2);
};
