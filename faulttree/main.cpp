/// @file
/// Entry point of the fault-tree generator.
#include "dendrix.h"
#include "foundations/platform/platform.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // The tree is built on a thread of its own while this one waits: one allocation arena
    // serves both, rather than a second one grown beside the first a few pages at a time.
    mallopt(M_ARENA_MAX, 1);
#endif
    platform::watch_stops();
    return dendrix_main(argc, argv);
}
