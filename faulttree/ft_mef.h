/// @file
/// The finished fault tree as an Open-PSA MEF document, for the quantification tools of the
/// field: one fault tree of gates, and the model data of its basic events with their
/// probabilities from the transitions' laws in the model's initial state.
///
/// Names. MEF names are XML NCNames without ".", without "--" and without a trailing "-",
/// and no two events may differ only by case. They are derived from the names the normal
/// output writes (without the tree prefix), in this way:
/// - the base of a name keeps its ASCII letters, digits and "_"; every other byte (".", "-",
///   blanks, accented letters, ...) becomes "_"; an empty name becomes "_";
/// - a basic event is named "OBJECT-TRANSITION" from the bases of its object and of its
///   transition, a gate, a flag or an external reference from the base of its own name;
/// - a name that would start with a digit gets a leading "_";
/// - names are handed out in the order of the document (gates from the top events down, then
///   the basic events as first met); a name already handed out to another event, compared
///   without regard to case, gets "-2", "-3", ... the first number that makes it unique.
/// So the only "-" of a name is the one between object and transition and the one before a
/// number; the original names are kept in the attributes "original-name", "object", "rule"
/// and "transition".
///
/// Choices where the MEF allows several:
/// - one `define-fault-tree` holds every gate; the basic and house events are in the
///   document's `model-data`, so that other trees may share them;
/// - the constants are written as `constant` formulas rather than house events; an unreduced
///   K-out-of-N gate with K at most 0 or above its son count is the constant it stands for;
/// - a negated link is a `not` around the reference; a top event linked negated to the root
///   gets a gate of its own, `not` of the top gate; the top events' gates carry the
///   attribute "top-event";
/// - flags become house events holding the flagged attribute's initial value;
/// - references to gates of other trees, and gates left without sons (undecided), become
///   basic events with a placeholder probability (an undecided top event keeps a gate, whose
///   formula is that event);
/// - EXP(lambda) is `exponential(lambda, system-mission-time)`, the unreliability over the
///   mission; when one transition of the selected rules gives back exactly what the failure
///   changed, cannot occur before it and follows EXP(mu), the event is the unavailability at
///   the mission time `GLM(0, lambda, mu, system-mission-time)` with the attribute
///   "probability" "unavailability" and the repair's names and law; a repair that cannot be so
///   paired (several of them, another law, more or less than the failure's undoing) leaves the
///   exponential form with the attribute "repair-not-paired" and a warning; INS(p) is the
///   `float` p (for an alternative, its own p), WEI(S, T, A, beta) `Weibull(scale, beta, T,
///   system-mission-time)` with the scale the law's sampler derives from S and A; the mission
///   time is left to the tool that reads the document;
/// - any other law, and parameters that the law refuses in the initial state, get the
///   placeholder `float` 1 (the pessimistic value) flagged by the attribute "placeholder",
///   with a warning; the attribute "law" keeps the law and its values;
/// - reals are written in the shortest form that reads back as the same double.
#pragma once

#include "exec/tlv_model.h"
#include "foundations/platform/platform.h"
#include "foundations/xml.h"
#include "ft_params.h"
#include "tree/ft_tree.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class FT_TREE_BUILDER;

/// The probability given to a basic event whose law has no MEF expression.
constexpr double ftMefPlaceholderProbability = 1.0;

/// Writes the MEF document of the finished tree under `root` (whose sons are the top gates)
/// to `path`, through a temporary file renamed over it, so that a failed write leaves any
/// previous file as it was. A tree that keeps a loop (`loopKept`, or a gate reachable from
/// inside its own sub-tree) is refused with a catalogued error and nothing is written.
/// `model` is the prepared model with its initial values (law parameters are evaluated
/// there); `params` gives the prefix and the tree name. False when nothing was written.
bool ft_write_mef(const std::string& path, const FT_TREE_ELT_RECUP& root, TLV_MODEL& model,
                  const FT_PARAMS& params, bool loopKept);
/// The same into `file`, opened on `path` and left to be put in place with the run's other
/// outputs (`platform::commit_together`).
bool ft_write_mef(platform::REPLACED_FILE& file, const std::string& path,
                  const FT_TREE_BUILDER& builder, TLV_MODEL& model, const FT_PARAMS& params);
/// The same for the tree of a builder after `build` succeeded.
bool ft_write_mef(const std::string& path, const FT_TREE_BUILDER& builder, TLV_MODEL& model,
                  const FT_PARAMS& params);

/// The document itself; null, with the error reported, for a tree that cannot be written.
/// `path` only names the file in the messages.
std::unique_ptr<XML_NODE> ft_mef_document(const FT_TREE_ELT_RECUP& root, TLV_MODEL& model,
                                          const FT_PARAMS& params, bool loopKept,
                                          const std::string& path);

/// The base of a name (first rule above), without the leading "_" for digits.
std::string ft_mef_base_name(std::string_view latin1);

/// The names handed out in one document, unique without regard to case.
class FT_MEF_NAMES {
public:
    /// A new name made from `wanted` (already a base, or bases joined by "-"): a leading "_"
    /// before a digit, then the first free "-N" suffix when taken.
    std::string assign(const std::string& wanted);
    bool taken(const std::string& name) const;

private:
    std::set<std::string> folded_; // lower-case
};

/// A gate that its own sub-tree references (the tree keeps a loop through it); null for a
/// tree without cycle. Iterative, so that a deep tree does not exhaust the machine stack.
const FT_TREE_ELT* ft_find_cycle(const FT_TREE_ELT_RECUP& root);

/// Writes a file through `write` into a temporary file beside `path`, renamed over `path`
/// once complete; the temporary file is removed on any failure. A device or a pipe is
/// written directly. Reports ALL_error_in_create_file with `path` and gives false when the
/// file could not be created or completed.
bool ft_write_replacing(const std::string& path, const std::function<bool(std::FILE*)>& write);
/// The same up to the text written beside `path` in `file`, not yet put in place.
bool ft_write_unplaced(platform::REPLACED_FILE& file, const std::string& path,
                       const std::function<bool(std::FILE*)>& write);
