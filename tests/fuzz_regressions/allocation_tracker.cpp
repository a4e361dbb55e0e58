/// @file
/// Replaces the global operator new and delete of the test program to follow what it holds.
#include "allocation_tracker.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size) {
    // malloc(0) may return null, which the next check would take for exhausted memory.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    // Counts the usable size, which may exceed the request, because release() can get the same
    // figure from the pointer alone.
    std::size_t now = held += malloc_usable_size(p);
    std::size_t seen = peak.load();
    // A failed exchange reloads seen: with now 300 and seen 200, another thread's 350 ends the
    // loop and stays.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void release(void* p) noexcept {
    if (p == nullptr)
        return;
    held -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void reset_allocation_peak() {
    peak = held.load();
}
std::size_t allocation_peak() {
    return peak.load();
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
// The passed size goes unused, since it may be smaller than what allocate() counted.
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
