#pragma once

// Whether work may be spread over threads: the one question every part of the tool asks before it
// starts parallel work, answered by the thread pool the work runs in.

#include <oneapi/tbb/task_arena.h>

namespace support {

/// True when the pool the calling thread works in has more than one thread, so that work handed
/// to it can run beside the caller's; with one thread it would only take turns with it.
inline bool pool_is_parallel() { return oneapi::tbb::this_task_arena::max_concurrency() > 1; }

}  // namespace support
