/// @file
/// POSIX threads with a chosen stack size, and the stack bounds of the calling thread.
#include "foundations/platform/machine_stack.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <pthread.h>

namespace platform {

namespace {

struct STACK_WORK {
    const std::function<void()>* work;
    std::exception_ptr failure; // what left the work, raised again in the caller
};

void* run_work(void* argument) {
    auto* stack = static_cast<STACK_WORK*>(argument);
    try {
        (*stack->work)();
    } catch (...) {
        stack->failure = std::current_exception();
    }
    return nullptr;
}

/// The lowest usable address of the calling thread's stack (stacks grow downwards on every
/// machine the programs run on); 0 when unknown. Kept per thread: asking costs a system call
/// for the main thread.
std::uintptr_t stack_low_end() {
    thread_local std::uintptr_t low = 0;
    thread_local bool known = false;
    if (!known) {
        known = true;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void* address = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0)
                low = reinterpret_cast<std::uintptr_t>(address);
            pthread_attr_destroy(&attributes);
        }
    }
    return low;
}

} // namespace

bool run_with_stack(std::size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool ok = pthread_attr_setstacksize(&attributes, bytes) == 0;
    pthread_t thread{};
    STACK_WORK argument{&work, nullptr};
    ok = ok && pthread_create(&thread, &attributes, run_work, &argument) == 0;
    pthread_attr_destroy(&attributes);
    if (ok)
        pthread_join(thread, nullptr);
    if (argument.failure)
        std::rethrow_exception(argument.failure);
    return ok;
}

std::size_t stack_left() {
    const std::uintptr_t low = stack_low_end();
    // The frame address, not a local's: a sanitizer may keep locals off the machine stack.
    const std::uintptr_t current = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (low == 0 || current <= low)
        return low == 0 ? std::numeric_limits<std::size_t>::max() : 0;
    return static_cast<std::size_t>(current - low);
}

} // namespace platform
