/// @file
/// Reading the parameter file of a fault-tree run: what to build (variable tests, groups),
/// how (simplification, coherency, loops, page limits, output form) and into what (the
/// output template).
#pragma once

#include "faulttree/ft_params.h"
#include "foundations/xml.h"
#include "rir/rir_model.h"

#include <memory>
#include <vector>

/// What a parameter file gave. The template is absent when the file could not be read, had
/// no prefix, tree name or variable test, or no TREE or CONFIG_FILE child was taken.
struct FT_PARAM_FILE {
    FT_PARAMS params;
    std::vector<SYMBOL> groups; // in the model's symbol table
    std::vector<VARIABLE_TEST> tests;
    std::unique_ptr<XML_NODE> outputTemplate;
    /// The file CONFIG_FILE named, read for the template; empty when none.
    std::string configFile;
};

/// Reads `path` against the loaded `model`: names are interned in (and objects, attributes
/// and groups looked up in) the model. Group names "TOUT" and "SANS_NOM" follow the language
/// of the model-keyword catalogue. Every fault is reported to the process reporter; reading
/// goes on after any of them except a missing prefix, but a TREE or CONFIG_FILE child after
/// an error is not taken as template, and a file without tree name or variable test gives
/// none.
void read_parameter_file(const char* path, RIR_MODEL& model, FT_PARAM_FILE& result);

/// The same on a document already read (the root of a parameter file).
void read_parameter_document(const XML_NODE& root, RIR_MODEL& model, FT_PARAM_FILE& result);
