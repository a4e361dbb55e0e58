/// @file
/// The bytes the test program holds from operator new, to show that a reader refuses a count
/// before it allocates for it.
#pragma once

#include <cstddef>

/// Forgets the peak: from now on it is the bytes held now.
void reset_allocation_peak();
/// The most bytes held at once since the last reset.
std::size_t allocation_peak();
