/// @file
/// One fault-tree run on a generated chains model, shared by the timing and the peak-memory
/// measure so that both measure the same run.
#pragma once

#include <string>

/// The files of one run, all beside the model text: its compiled form, the parameter file
/// (which holds the output template) and the document the run writes.
struct DENDRIX_CASE {
    std::string rir;
    std::string parameters;
    std::string output;
};

/// The files the run of `text_path` ("model-<N>comp.tv") uses; nothing is written.
DENDRIX_CASE dendrix_case(const std::string& text_path);

/// Compiles the model text and writes the parameter file asking for the tree of the unit's
/// summary attribute (French or English names, as the text is written). False when the text
/// does not load or a file cannot be written.
bool prepare_dendrix_case(const std::string& text_path, const DENDRIX_CASE& files);

/// The same for a model of the shape sensors of `sensors` sensors: the parameter file tests
/// every sensor's fault, one top gate each.
bool prepare_dendrix_sensors_case(const std::string& text_path, const DENDRIX_CASE& files,
                                  int sensors);

/// One whole run into the case's output file, as the console program does it. On failure,
/// `reason` holds the errors the run reported, in UTF-8; what the run reports is never shown.
bool run_dendrix_case(const DENDRIX_CASE& files, std::string& reason);

/// The gates of the written document: each gate written once holds one TYPE element.
/// -1 when the document cannot be read.
long dendrix_gate_count(const DENDRIX_CASE& files);

/// Removes the files of the case.
void remove_dendrix_case(const DENDRIX_CASE& files);
