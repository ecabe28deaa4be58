/*
 * Defines the one mutex that dispatch holds around each Render call.
 */
#include "host/render_lock.h"

std::recursive_mutex globalMutex;
