/// @file
/// Construction of the fault tree by backward explanation of the variable tests through the
/// stages of the prepared model, then the loop, simplification and coherency passes.
#pragma once

#include "exec/tlv_model.h"
#include "ft_params.h"
#include "tree/ft_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

/// Names of the two stages the generator appends to the model's stages.
extern const char* const FT_REINIT_STAGE_NAME;      // "reinit"
extern const char* const FT_OCCURRENCES_STAGE_NAME; // "occurrences"
/// Name of the interaction rule of the "reinit" stage.
extern const char* const FT_REINIT_RULE_NAME; // "reinit_stage"

/// Adds the flags stage when missing, the "reinit" and "occurrences" pseudo-stages and the two
/// pseudo interaction rules with their actions; called on the loaded model before the
/// sub-model is built.
bool ft_prepare_model(TLV_MODEL& model, const FT_PARAMS& params);

/// After `ft_prepare_model`: builds the sub-model of `groups` (all groups when empty) with the
/// optimisation flag, so that the assignments are indexed by attribute and stage, and
/// computes the initial values. False when the engine reported an error.
bool ft_complete_model(TLV_MODEL& model, const std::vector<SYMBOL>& groups);

/// Registers the tree construction's own messages (FT_TREE_ rows) into the process reporter,
/// once.
void register_tree_messages();

/// The explanation recurses through the rule chains (about five levels for each boolean
/// attribute a chain runs through), so it runs on a thread whose machine stack is this large;
/// the pages are taken only as deep models reach them.
constexpr std::size_t ftExplanationStackBytes = std::size_t{1} << 30;

/// An explanation that would leave less machine stack than this stops the construction with
/// `FT_TREE_explanation_too_deep` (reported once, the build then fails) instead of overflowing:
/// the deepest level's own work (an expression rewritten, a trace line) stays well within it.
constexpr std::size_t ftExplanationStackReserve = std::size_t{512} << 10;

class FT_EXPLAINER;

class FT_TREE_BUILDER {
public:
    FT_TREE_BUILDER(TLV_MODEL& model, const FT_PARAMS& params, const FT_TRACE& trace);
    ~FT_TREE_BUILDER();
    FT_TREE_BUILDER(const FT_TREE_BUILDER&) = delete;
    FT_TREE_BUILDER& operator=(const FT_TREE_BUILDER&) = delete;

    /// Construction (stage order of the explanation) then the loop/simplification/coherency
    /// passes and the final clean-up of the top gates. False when a variable test names a
    /// non-boolean attribute.
    bool build(const std::vector<VARIABLE_TEST>& tests);
    /// The machine stack `build` runs the construction on; 0 runs it on the caller's own.
    void setMachineStack(std::size_t bytes) { stackBytes_ = bytes; }
    FT_TREE_ELT_RECUP* root() const; // the tree root; its sons are the top gates
    bool loopKept() const;

    /// The elements' owner; it outlives nothing but this builder.
    FT_TREE& tree() const;
    /// The explanation records, one per attribute in model order and one per rule
    /// (interaction rules first, then occurrence rules).
    const std::vector<ATTRIBUTE_EXPLANATION>& attributeExplanations() const;
    const std::vector<RULE_EXPLANATION>& ruleExplanations() const;

    /// Writes the dump of the subtree of `element` (the trace file's form) to `stream`; from
    /// level 5, gates already drawn are drawn again until the dump has `repeatedLines` lines.
    void dump(std::FILE* stream, const FT_TREE_ELT* element, int level,
              std::size_t repeatedLines = ftDumpRepeatedLines) const;

private:
    std::unique_ptr<FT_EXPLAINER> explainer_;
    std::size_t stackBytes_ = ftExplanationStackBytes;
};
