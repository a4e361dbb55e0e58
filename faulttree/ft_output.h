/// @file
/// The output document: the parameter file's template filled with one element per gate of
/// the tree, and the template's object and flag descriptions kept to what the tree uses.
#pragma once

#include "foundations/xml.h"
#include "ft_params.h"
#include "rir/rir_model.h"
#include "tree/ft_tree.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// An expression text longer than this is cut ...
constexpr std::size_t ftExpressionTextLimit = 255;
/// ... after this many characters, and " ..." is appended.
constexpr std::size_t ftExpressionTextKept = 250;

/// Writes a laid-out tree into a copy of an output template. Each gate is written once (the
/// constants at every reference, under a new generated name); writing marks the elements.
class FT_OUTPUT_WRITER {
public:
    FT_OUTPUT_WRITER(FT_TREE& tree, const RIR_MODEL& model, const FT_PARAMS& params);

    /// Writes the document to `out`: the template's root (renamed "TREE_ROOT" in the "ZR5"
    /// form) holding the tree name, the template's content filtered to the basic events
    /// written, then the gates of the top events under `root`, in order. False, with nothing
    /// written, when there is no tree; false when the stream reports an error.
    bool write(const XML_NODE& outputTemplate, FT_TREE_ELT_RECUP* root, std::FILE* out);

    /// The symbols of a basic event written.
    struct EVENT_NAMES {
        SYMBOL object = 0;
        SYMBOL failure = 0;
    };
    /// The basic events written, by (object, failure) names without the tree prefix.
    using EVENT_MAP = std::map<std::pair<std::string, std::string>, EVENT_NAMES>;
    const EVENT_MAP& writtenEvents() const { return events_; }

private:
    bool otherTree(const FT_TREE_ELT& element) const;
    std::string display(SYMBOL symbol) const;
    std::string expressionText(const FT_TREE_ELT& element) const;
    const char* refName(const char* plain, const char* zr5) const;

    /// The writer's depth of an element `level` below the root; -1 when not pretty.
    int depth(int level) const;
    /// Appends the text of `gate` and, after it, of the sons it is the first to reference.
    void writeGate(FT_TREE_ELT& gate, SYMBOL name, std::string& text);
    /// Appends the start of the gate's element. True when its DAUGHTERS are opened, for its
    /// sons' references; else the element is written whole.
    bool beginGate(FT_TREE_ELT& gate, SYMBOL name, std::string& text);
    /// Closes the DAUGHTERS and the element `beginGate` opened.
    void endGate(std::string& text);
    /// Appends the reference to a son; gives the son when it is to be written now, under
    /// `name`.
    FT_TREE_ELT* writeReference(const FT_TREE_LINK& link, std::string& text, SYMBOL& name);
    void copyFiltered(const XML_NODE& source, XML_NODE& target);
    std::unique_ptr<XML_NODE> filteredObject(const XML_NODE& object) const;
    std::unique_ptr<XML_NODE> filteredFlag(const XML_NODE& flag) const;

    FT_TREE& tree_;
    const RIR_MODEL& model_;
    const FT_PARAMS& params_;
    EVENT_MAP events_;
    std::vector<FT_TREE_ELT*> externals_; // "ZR5": written after every other gate
};

/// The text of `text` written without the tree prefix when it starts with it.
std::string ft_strip_prefix(const std::string& text, const std::string& prefix);

/// Cuts an expression text to the output's limit.
std::string ft_cut_expression_text(std::string text);
