/// @file
/// The fault-tree generator's program: its command line and the run it starts. Kept apart
/// from main() so that tests run the program in-process.
#pragma once

#include <cstdio>

/// Runs `dendrix` with its command line (argv[0] is the program name); gives the exit status:
/// 0 when the tree was written, 1 otherwise. "-wait" reads its character from `input`;
/// the document goes to `output` when no "-o" file is given.
int dendrix_main(int argc, const char* const* argv, std::FILE* input = stdin,
                 std::FILE* output = stdout);
