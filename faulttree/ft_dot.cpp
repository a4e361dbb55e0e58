/// @file
/// The Graphviz digraph of a finished fault tree.
#include "ft_dot.h"

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "ft_export_messages.h"
#include "ft_mef.h"

#include <map>
#include <tuple>
#include <vector>

namespace {

/// A dot quoted string's content; line feeds of a label become dot's centred line breaks.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Plain char may be signed; without the cast an accented Latin-1 letter such as 0xE9 would
        // be negative, fall below 0x20 and turn into a space.
        const auto u = static_cast<unsigned char>(c);
        // A bare quote would end the dot string and a bare backslash would start an escape, so
        // each gets a backslash before it.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Builds the digraph by appending to `out_`. text() walks the gates and asks node() for the
// identifier of each end of a link; node() calls declare() at the first meeting, so a declaration
// always stands before the edges that use it. The text stays in Latin-1 until text() converts it
// at the end. The tree, model and parameters are held by reference and must outlive the writer.
// Nothing is reset between calls, so a writer serves for one text().
class DOT_WRITER {
public:
    DOT_WRITER(const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model, const FT_PARAMS& params)
        : root_(root), model_(model), params_(params) {}

    std::string text();

private:
    std::string display(SYMBOL s) const {
        return ft_display_name(model_.symbols, s, params_.prefix);
    }
    /// The node of an element, declared when first met; constants get a node per reference.
    std::string node(const FT_TREE_ELT& e);
    void declare(const std::string& id, const FT_TREE_ELT& e);

    const FT_TREE_ELT_RECUP& root_;
    const RIR_MODEL& model_;
    const FT_PARAMS& params_;
    std::string out_;
    std::size_t count_ = 0;
    // Identifiers by element address; constants are left out on purpose.
    std::map<const FT_TREE_ELT*, std::string> nodes_;
    // Identifiers of basic events by tree and name, so that two separate elements for the same
    // event share one node.
    std::map<std::pair<SYMBOL, SYMBOL>, std::string> events_;
};

void DOT_WRITER::declare(const std::string& id, const FT_TREE_ELT& e) {
    // The gates' words are the normal output's TYPE words, so that both documents read alike.
    std::string shape;
    std::string head = ft_type_word(e.type);
    switch (e.type) {
    case FT_TYPE_TRUE:
    case FT_TYPE_FALSE:
        shape = "diamond";
        break;
    case FT_TYPE_OR:
        shape = "invtriangle";
        break;
    case FT_TYPE_AND:
        shape = "box";
        break;
    case FT_TYPE_K_OUT_OF_N:
        shape = "hexagon";
        // A gate needing 2 of its 3 sons is headed "2/3".
        head = std::to_string(e.k) + "/" + std::to_string(e.children.size());
        break;
    case FT_TYPE_BASIC_EVENT:
        shape = "circle";
        break;
    case FT_TYPE_FLAG:
        shape = "house";
        head = display(e.name);
        break;
    default: // an external reference: the transfer triangle, named with its tree
        shape = "triangle";
        head = display(e.tree);
        break;
    }
    std::string label = head;
    // A basic event drops the type word and shows only its two names; constants, flags and gates
    // keep their head as the first line.
    if (e.type == FT_TYPE_BASIC_EVENT)
        label = display(e.tree) + "\n" + display(e.name);
    else if (e.isGate() || e.type == FT_TYPE_EXTERNAL)
        label += "\n" + display(e.name);
    if (e.label != 0) {
        label += '\n';
        if (e.labelNegated != 0) {
            const char* negation = message_catalogue().text_of("FT_non_label");
            if (negation != UNDEFINED_MESSAGE)
                label += negation;
        }
        label += model_.symbols.text(e.label);
    }
    out_ += "  " + id + " [shape=" + shape + ", label=" + quoted(label);
    std::string style;
    if (e.isGate() && e.children.empty())
        style = "dashed"; // left undecided
    if (e.page == FT_PAGE_TOP)
        out_ += ", fillcolor=\"lightblue\", penwidth=2";
    else if (e.page == FT_PAGE_START)
        out_ += ", fillcolor=\"lightyellow\", penwidth=2";
    // Graphviz ignores fillcolor without the "filled" style. An undecided gate that starts a page
    // needs both styles and ends up with "dashed,filled".
    if (e.page != FT_PAGE_NONE)
        style += style.empty() ? "filled" : ",filled";
    if (!style.empty())
        out_ += ", style=" + quoted(style);
    out_ += "];\n";
}

std::string DOT_WRITER::node(const FT_TREE_ELT& e) {
    if (!e.isConstant()) {
        const auto known = nodes_.find(&e);
        if (known != nodes_.end())
            return known->second;
    }
    if (e.type == FT_TYPE_BASIC_EVENT) {
        const auto key = std::make_pair(e.tree, e.name);
        const auto known = events_.find(key);
        // The element is also entered in `nodes_`, so its next lookup succeeds in the first map.
        if (known != events_.end())
            return nodes_[&e] = known->second;
    }
    // Appended rather than "n" + text: g++ 12 at -O3 warns falsely (-Wrestrict) on the latter.
    std::string id = "n";
    // The count is raised before use, so the first node is "n1" and no identifier is given twice.
    id += std::to_string(++count_);
    declare(id, e);
    if (!e.isConstant())
        nodes_[&e] = id;
    if (e.type == FT_TYPE_BASIC_EVENT)
        events_[std::make_pair(e.tree, e.name)] = id;
    return id;
}

std::string DOT_WRITER::text() {
    out_ = "digraph " + quoted(display(params_.treeName)) + " {\n";
    out_ += "  graph [charset=\"UTF-8\", rankdir=TB, ordering=out];\n";
    out_ += "  node [fontsize=10];\n";
    // Iterative, each gate's sons written once, so that a deep tree or a kept loop is drawn
    // without recursion and without repeating itself.
    std::map<const FT_TREE_ELT*, bool> expanded;
    std::vector<const FT_TREE_ELT*> work;
    for (std::size_t i = root_.children.size(); i-- > 0;)
        if (root_.children[i].element() != nullptr)
            work.push_back(root_.children[i].element());
    while (!work.empty()) {
        const FT_TREE_ELT* e = work.back();
        work.pop_back();
        if (expanded[e])
            continue;
        expanded[e] = true;
        const std::string from = node(*e);
        for (const FT_TREE_LINK& link : e->children) {
            if (link.element() == nullptr)
                continue;
            const std::string to = node(*link.element());
            out_ += "  " + from + " -> " + to + (link.positive() ? ";\n" : " [style=dashed];\n");
        }
        for (std::size_t i = e->children.size(); i-- > 0;) {
            const FT_TREE_ELT* son = e->children[i].element();
            if (son != nullptr && !son->isConstant() && !son->children.empty())
                work.push_back(son);
        }
    }
    out_ += "}\n";
    return platform::latin1_to_utf8(out_);
}

} // namespace

std::string ft_dot_text(const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model,
                        const FT_PARAMS& params) {
    DOT_WRITER writer(root, model, params);
    return writer.text();
}

namespace {

/// Writes the text of the tree with `write` (given the function that writes it into a file)
/// once the tree is known to be whole: a tree with no top, or a top not linked to its element,
/// is refused before any file is touched.
template <typename WRITE>
bool writeDot(const std::string& path, const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model,
              const FT_PARAMS& params, WRITE write) {
    register_export_messages();
    bool linked = !root.children.empty();
    for (const FT_TREE_LINK& top : root.children)
        linked = linked && top.element() != nullptr;
    if (!linked) {
        process_reporter().report("FT_DOT_no_tree", platform::name_text(path).c_str());
        return false;
    }
    const std::string text = ft_dot_text(root, model, params);
    return write([&](std::FILE* out) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
    });
}

} // namespace

bool ft_write_dot(platform::REPLACED_FILE& file, const std::string& path,
                  const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model, const FT_PARAMS& params) {
    return writeDot(path, root, model, params,
                    [&](const auto& body) { return ft_write_unplaced(file, path, body); });
}

bool ft_write_dot(const std::string& path, const FT_TREE_ELT_RECUP& root, const RIR_MODEL& model,
                  const FT_PARAMS& params) {
    return writeDot(path, root, model, params,
                    [&](const auto& body) { return ft_write_replacing(path, body); });
}
