/// @file
/// Each suite registers its benchmarks for the models it finds in the folder.
#pragma once

#include <string>

/// Load and verify at each size, beside the floor of reading and checksumming the same text;
/// the interaction-rule order optimiser on the 5 and 50 MB models.
void register_frontend_benchmarks(const std::string& folder);

/// Compiled-model file write and read of the largest model.
void register_rir_benchmarks(const std::string& folder);

/// Initial values and initial saturation of the 100 000-object model, the never-stabilising
/// stage beside a hand-written loop doing the same work, the first saturation of stages of
/// 1 000, 10 000 and 100 000 rules writing one alarm, and a whole sequence's probability.
void register_engine_benchmarks(const std::string& folder);

/// Replay of recorded sequences of 1 000 and 10 000 steps on the 1 000-component model, in
/// steps per second.
void register_replay_benchmarks(const std::string& folder);

/// The state view's rows of the 10 000-component model: made at a start, refreshed after a step.
void register_rows_benchmarks(const std::string& folder);

/// One whole fault-tree run for the loss of the unit of the chains models of 100, 1 000 and
/// 10 000 components, and of the faults of 3 000, 30 000 and 300 000 sensors tested at once; a
/// model that is absent or a run that fails is reported as an error.
void register_dendrix_benchmarks(const std::string& folder);
