/// @file
/// Entry point of the fault-tree generator.
#include "dendrix.h"

int main(int argc, char** argv) {
    return dendrix_main(argc, argv);
}
