/// @file
/// The finished fault tree as a Graphviz digraph, for a picture of it: gates drawn by type,
/// basic events as circles, negated links dashed, K-out-of-N gates labelled K/N, and the
/// gates that start a page (the top events among them) filled.
///
/// A basic event is drawn once however many gates reference it (one node per object and
/// transition); a constant is drawn at each reference, as the normal output writes it. A tree
/// that keeps a loop is drawn with its cycle.
#pragma once

#include "foundations/platform/platform.h"
#include "ft_params.h"
#include "rir/rir_model.h"
#include "tree/ft_tree.h"

#include <string>

/// The text of the digraph, in UTF-8.
std::string ft_dot_text(const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model,
                        const FT_PARAMS& params);

/// Writes it to `path` through a temporary file renamed over it, so that a failed write
/// leaves any previous file as it was. False, with the error reported, when nothing was
/// written.
bool ft_write_dot(const std::string& path, const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model,
                  const FT_PARAMS& params);
/// The same into `file`, opened on `path` and left to be put in place with the run's other
/// outputs (`platform::commit_together`).
bool ft_write_dot(platform::REPLACED_FILE& file, const std::string& path,
                  const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model, const FT_PARAMS& params);
