// Renders may arrive on several threads; the effect runs them one at a time.
#pragma once

#include <mutex>

extern std::recursive_mutex globalMutex;
