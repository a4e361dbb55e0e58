/// @file
/// Writing a loaded model back as model text, and the text form of rule action lists.
#pragma once

#include "rir/rir_model.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/// Appends the actions of `actions` (numbers in the model's action table) separated by commas:
/// an assignment as attribute(object)<--value, a system solving as "RESOUDRE " and the
/// system's name. A number outside the table, or an action of an unknown kind, contributes
/// nothing but keeps its separator.
void printActions(const RIR_MODEL& model, const std::vector<RECORD_NUMBER>& actions,
                  std::string& out);
void printActions(const RIR_MODEL& model, const std::vector<RECORD_NUMBER>& actions,
                  std::FILE* stream);
std::string printActions(const RIR_MODEL& model, const std::vector<RECORD_NUMBER>& actions);

/// The law of a transition as the model text writes it: the law's name and its parameters.
std::string printLaw(const RIR_MODEL& model, const RIR_OCCURRENCE& rule,
                     const RIR_TRANSITION& transition);

/// The kind word of a transition as the model text and the debugger's rules tree write it, its
/// trailing blank included: "ERREUR " for a kind outside the table.
const char* transitionKindWord(std::int32_t kind);

/// Writes the whole model as text in the French keywords of the language; only the domain
/// words, the constant-time law names and the keywords inside expressions follow the
/// model-keyword language. Reads the tables as they are and reports nothing.
void printModel(const RIR_MODEL& model, std::string& out);
void printModel(const RIR_MODEL& model, std::FILE* stream);
