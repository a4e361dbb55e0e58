/// @file
/// What a fault-tree run is asked to build: the parameter block read from the parameter
/// file, the variable tests, and the trace file shared by every step of the run.
#pragma once

#include "foundations/symbol_tab.h"

#include <cstdint>
#include <cstdio>
#include <vector>

/// Coding of SIMPLIFICATION and COHERENCY; 0 (not set) behaves like partial.
enum FT_MODE : std::int32_t {
    FT_MODE_UNSET = 0,
    FT_MODE_NONE = 1,    // "AUCUNE"
    FT_MODE_PARTIAL = 2, // "PARTIELLE"
    FT_MODE_TOTAL = 3,   // "TOTALE"
};

/// Bits of COMMENT: which rules' conditions get a label.
enum FT_COMMENT_BITS : std::int32_t {
    FT_COMMENT_INTERACTION = 1, // "RI"
    FT_COMMENT_OCCURRENCE = 2,  // "RO"
};

/// Symbols are interned in the loaded model's symbol table; 0 means absent.
struct FT_PARAMS {
    SYMBOL prefix = 0;
    SYMBOL treeName = 0;
    std::int32_t simplification = FT_MODE_UNSET;
    std::int32_t coherency = FT_MODE_UNSET;
    bool unloop = false;
    std::int32_t comment = FT_COMMENT_INTERACTION | FT_COMMENT_OCCURRENCE;
    std::int32_t maxSonsGate = 0; // 0: no limit
    std::int32_t maxHGates = 0;
    std::int32_t maxVGates = 0;
    bool zr5Format = false; // FORMAT "ZR5"
};

/// One tested boolean attribute: the top event of one part of the tree.
struct VARIABLE_TEST {
    std::uint32_t object = 0; // from 1, in the model's object table
    SYMBOL attribute = 0;
};

/// The "-trace n file" option: nothing is written at level 0 or without a file.
struct FT_TRACE {
    std::FILE* file = nullptr;
    int level = 0;

    bool enabled(int atLevel) const { return file != nullptr && level >= atLevel; }
};
