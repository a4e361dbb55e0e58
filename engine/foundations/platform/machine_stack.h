/// @file
/// Machine stack for deep constructions: a thread whose stack is as large as the work needs,
/// and how much of the calling thread's stack is left, so that a recursion can stop with a
/// message before it overflows.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

/// Runs `work` on a thread of its own with `bytes` of machine stack and waits for it; the
/// caller does nothing meanwhile, so the work sees the process as single-threaded. Pages of the
/// stack are only taken as the work reaches them. False, with `work` not run, when no such
/// thread can be made. An exception leaving `work` (memory running out, std::bad_alloc) is
/// raised again here once the thread has ended, so that run_within_memory sees it as if the
/// work had run on the calling thread.
bool run_with_stack(std::size_t bytes, const std::function<void()>& work);

/// Bytes of machine stack left below the caller's frame on the calling thread; the largest
/// size_t when the thread's stack bounds cannot be known.
std::size_t stack_left();

} // namespace platform
