/// @file
/// One fault-tree run: the compiled model, the parameter file, the tree, its pages and the
/// output document, taken in that order.
#pragma once

#include "exec/tlv_model.h"
#include "ft_param_file.h"
#include "ft_params.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class FT_TREE_BUILDER;

/// What the command line asks of a run.
struct FT_RUN_OPTIONS {
    std::string rirFile;
    std::string parameterFile;
    std::string outputFile;    // "-o"; empty: standard output
    std::string modelTextFile; // "-otv"; empty: none
    std::string mefFile;       // "-mef"; empty: none
    std::string dotFile;       // "-dot"; empty: none
    FT_TRACE trace;
    /// The page drawing into "dendrix.txt" (MMI_SIMU set at start).
    bool pageDrawing = false;
    /// Standard output when no "-o" file is given; tests give a file of their own.
    std::FILE* standardOutput = stdout;
};

class FT_GENERATOR {
public:
    explicit FT_GENERATOR(const FT_RUN_OPTIONS& options);
    ~FT_GENERATOR();
    FT_GENERATOR(const FT_GENERATOR&) = delete;
    FT_GENERATOR& operator=(const FT_GENERATOR&) = delete;

    /// Loads, reads, prepares, builds, lays out and writes. False when a step failed or any
    /// error was reported on the way; the output file is then left as it was unless the tree
    /// was written.
    bool run();

    /// After `run`: whether the document was written.
    bool written() const { return written_; }

    TLV_MODEL model;
    FT_PARAM_FILE parameters;

private:
    bool loadModel();
    bool checkTests();
    /// Warns of every test whose top event comes down to a constant: its tree explains
    /// nothing, which a misnamed or never-assigned attribute also gives.
    void warnConstantTops();

    const FT_RUN_OPTIONS& options_;
    std::unique_ptr<FT_TREE_BUILDER> builder_;
    bool written_ = false;
};
