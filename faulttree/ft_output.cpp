/// @file
/// Filling the output template with the tree.
#include "ft_output.h"

#include "foundations/process.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns a finished tree into the XML output by filling a template. The gates are written first
// into a detached node, each as a sibling element that points to its sons by name, and on the way
// every basic event referenced is recorded in events_. The template is then copied with its
// failures and flag effects filtered against events_, so the gate walk must come before the copy.
// Marks kept on the tree elements themselves, written and beingWritten, make a shared gate appear
// once and reveal loops. Names are compared without the tree prefix on both sides.
bool named(const XML_NODE& node, const char* name) {
    return std::strcmp(node.name_text(), name) == 0;
}

/// The value of the first child of that name; "" when there is none.
const char* child_text(const XML_NODE& node, const char* name) {
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (named(*node.child(i), name))
            return node.child(i)->value_text();
    return "";
}

/// A copy of `source` without its children: name, value, attributes, origin.
std::unique_ptr<XML_NODE> shallow_copy(const XML_NODE& source) {
    auto node = std::make_unique<XML_NODE>(source.name(), source.file(), source.line());
    node->set_value(source.value());
    for (std::size_t i = 0; i < source.attribute_count(); ++i)
        node->add_attribute(source.attribute(i));
    return node;
}

} // namespace

// Removes the prefix once, and only at the very start: with prefix "T_", "T_PUMP" gives "PUMP"
// while "PUMP" and "A_T_B" come back unchanged. A text shorter than the prefix never matches, and
// an empty prefix changes nothing.
std::string ft_strip_prefix(const std::string& text, const std::string& prefix) {
    if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0)
        return text.substr(prefix.size());
    return text;
}

std::string ft_cut_expression_text(std::string text) {
    // A text of exactly the limit stays whole. The kept length must not exceed the limit,
    // otherwise resize could lengthen the text with null characters; the result is the kept length
    // plus the four characters of the mark.
    if (text.size() > ftExpressionTextLimit) {
        text.resize(ftExpressionTextKept);
        text += " ...";
    }
    return text;
}

FT_OUTPUT_WRITER::FT_OUTPUT_WRITER(FT_TREE& tree, const RIR_MODEL& model, const FT_PARAMS& params)
    : tree_(tree), model_(model), params_(params) {}

// A tree of 0 means the gate belongs to the tree being written. Ask this of gates only: for a
// basic event the same field holds its object, as writeReference shows.
bool FT_OUTPUT_WRITER::otherTree(const FT_TREE_ELT& element) const {
    return element.tree != 0 && element.tree != params_.treeName;
}

std::string FT_OUTPUT_WRITER::display(SYMBOL symbol) const {
    return ft_display_name(model_.symbols, symbol, params_.prefix);
}

// Picks the element name by output format: a gate reference is "GATE" in the plain format and
// "GATE_REF" in the zr5 one.
const char* FT_OUTPUT_WRITER::refName(const char* plain, const char* zr5) const {
    return params_.zr5Format ? zr5 : plain;
}

std::string FT_OUTPUT_WRITER::expressionText(const FT_TREE_ELT& element) const {
    std::string text;
    if (element.expressionNegated) {
        text = model_keyword_catalogue().text_of("TLV0_NON");
        text += ' ';
    }
    // Under a negation a binary operation keeps its parentheses. Printed no further than the
    // cut needs: a gate of a long OR list has the rest of the list for its expression.
    model_.expressions.print_number_within(text, element.expression, !element.expressionNegated,
                                           ftExpressionTextLimit);
    return ft_cut_expression_text(std::move(text));
}

bool FT_OUTPUT_WRITER::write(const XML_NODE& outputTemplate, FT_TREE_ELT_RECUP* root,
                             std::FILE* out) {
    if (root == nullptr)
        return false;
    // The gates are written apart first: the template's descriptions are filtered by the
    // basic events they reference. They are written as text, not built as elements, which
    // would take four times the room of their text.
    std::string gates;
    externals_.clear();
    for (const FT_TREE_LINK& top : root->children)
        if (top.element() != nullptr && !top.element()->written)
            writeGate(*top.element(), top.element()->name, gates);
    for (std::size_t i = 0; i < externals_.size(); ++i)
        writeGate(*externals_[i], externals_[i]->name, gates);

    auto document = params_.zr5Format ? std::make_unique<XML_NODE>("TREE_ROOT")
                                      : std::make_unique<XML_NODE>(outputTemplate.name());
    for (std::size_t i = 0; i < outputTemplate.attribute_count(); ++i)
        document->add_attribute(outputTemplate.attribute(i));
    // The root's own text is not kept: a written element with text loses its children.
    const char* treeName = params_.treeName == 0 ? nullptr : model_.symbols.text(params_.treeName);
    document->add_child("NAME", treeName);
    copyFiltered(outputTemplate, *document);
    return document->write_document(out, nullptr, nullptr, gates);
}

int FT_OUTPUT_WRITER::depth(int level) const {
    return pretty_output ? level : -1;
}

bool FT_OUTPUT_WRITER::beginGate(FT_TREE_ELT& gate, SYMBOL name, std::string& text) {
    const bool other = otherTree(gate);
    const bool external = params_.zr5Format && other;
    const char* const element = external ? "EXTERNAL_GATE" : "GATE";
    XML_TEXT out(text);
    out.open(element, depth(1));
    gate.written = 1;
    gate.beingWritten = 1;
    if (other)
        out.leaf("TREE", display(gate.tree), depth(2));
    else if (params_.zr5Format)
        out.leaf("TREE", params_.treeName == 0 ? "" : model_.symbols.text(params_.treeName),
                 depth(2));
    out.leaf("NAME", display(name), depth(2));
    if (external) {
        out.close(element, depth(1));
        return false;
    }
    if (gate.label != 0) {
        std::string label = gate.labelNegated ? message_catalogue().text_of("FT_non_label") : "";
        label += model_.symbols.text(gate.label);
        out.leaf("LABEL", label, depth(2));
    }
    if (gate.isGate() && gate.parentCount() > 1 && gate.page == FT_PAGE_NONE)
        gate.page = FT_PAGE_START;
    if (gate.isConstant() && gate.page != FT_PAGE_TOP)
        gate.page = FT_PAGE_NONE;
    if (gate.page != FT_PAGE_NONE && !other)
        out.leaf("PAGE", gate.page == FT_PAGE_TOP ? "EI" : (params_.zr5Format ? "STD" : "STANDARD"),
                 depth(2));
    out.leaf("TYPE", ft_type_word(gate.type), depth(2));
    if (gate.type == FT_TYPE_K_OUT_OF_N)
        out.leaf("K", std::to_string(gate.k), depth(2));
    if (gate.expression != 0 && model_.expressions.valid(gate.expression))
        out.leaf("EXPR", expressionText(gate), depth(2));
    // A link to no element writes nothing: when no son is left, the list is written empty.
    const bool daughters =
        std::any_of(gate.children.begin(), gate.children.end(),
                    [](const FT_TREE_LINK& l) { return l.element() != nullptr; });
    if (daughters) {
        out.open("DAUGHTERS", depth(2));
        return true;
    }
    if (gate.sonCount() > 0)
        out.leaf("DAUGHTERS", "", depth(2));
    out.close(element, depth(1));
    return false;
}

void FT_OUTPUT_WRITER::endGate(std::string& text) {
    XML_TEXT out(text);
    out.close("DAUGHTERS", depth(2));
    out.close("GATE", depth(1));
}

FT_TREE_ELT* FT_OUTPUT_WRITER::writeReference(const FT_TREE_LINK& link, std::string& text,
                                              SYMBOL& name) {
    FT_TREE_ELT* son = link.element();
    if (son == nullptr)
        return nullptr;
    XML_TEXT out(text);
    if (son->type == FT_TYPE_BASIC_EVENT) {
        const char* const element = refName("BASIC_EVENT", "BASIC_EVENT_REF");
        out.open(element, depth(3));
        if (!link.positive())
            out.leaf("NEGATED", "VRAI", depth(4));
        std::string object = son->tree == 0 ? std::string() : display(son->tree);
        std::string failure = display(son->name);
        if (son->tree != 0)
            out.leaf(refName("OBJECT", "OBJECT_NAME"), object, depth(4));
        out.leaf(refName("FAILURE", "FAILURE_NAME"), failure, depth(4));
        out.close(element, depth(3));
        events_.emplace(std::make_pair(object, failure), EVENT_NAMES{son->tree, son->name});
        return nullptr;
    }
    if (son->type == FT_TYPE_FLAG) {
        const char* const element = refName("FLAG", "FLAG_REF");
        out.open(element, depth(3));
        if (!link.positive())
            out.leaf("NEGATED", "VRAI", depth(4));
        out.leaf("NAME", display(son->name), depth(4));
        out.close(element, depth(3));
        return nullptr;
    }
    const char* const element = refName("GATE", "GATE_REF");
    out.open(element, depth(3));
    if (son->beingWritten)
        out.leaf("LOOP", "VRAI", depth(4));
    if (!link.positive())
        out.leaf("NEGATED", "VRAI", depth(4));
    if (otherTree(*son))
        out.leaf("TREE", display(son->tree), depth(4));
    else if (params_.zr5Format)
        out.leaf("TREE", params_.treeName == 0 ? "" : model_.symbols.text(params_.treeName),
                 depth(4));
    // A constant is drawn under each gate that uses it, so each use is a gate of its own.
    name = son->isConstant() ? tree_.generatedName() : son->name;
    out.leaf("NAME", display(name), depth(4));
    out.close(element, depth(3));
    if (son->isConstant())
        return son;
    if (son->written)
        return nullptr;
    if (params_.zr5Format && otherTree(*son)) {
        son->written = 1;
        externals_.push_back(son);
        return nullptr;
    }
    return son;
}

void FT_OUTPUT_WRITER::writeGate(FT_TREE_ELT& gate, SYMBOL name, std::string& text) {
    // Each gate's sons are written right after it, depth first; the walk keeps its own stack
    // since a tree may be far deeper than the machine stack allows. A son's element comes
    // after its father's whole element, but the father's later references are only known
    // once the son's own sons are written (which constants they get, which gates are written
    // under whom): each gate's text is kept apart until the walk ends.
    struct FRAME {
        FT_TREE_ELT* gate;
        std::size_t text;
        std::size_t next;
    };
    std::vector<std::string> texts;
    std::vector<FRAME> stack;
    auto open = [&](FT_TREE_ELT& g, SYMBOL n) {
        texts.emplace_back();
        if (beginGate(g, n, texts.back()))
            stack.push_back(FRAME{&g, texts.size() - 1, 0});
        else
            g.beingWritten = 0;
    };
    open(gate, name);
    while (!stack.empty()) {
        FRAME& top = stack.back();
        if (top.next == top.gate->children.size()) {
            endGate(texts[top.text]);
            top.gate->beingWritten = 0;
            stack.pop_back();
            continue;
        }
        const FT_TREE_LINK link = top.gate->children[top.next++];
        SYMBOL sonName = 0;
        if (FT_TREE_ELT* son = writeReference(link, texts[top.text], sonName))
            open(*son, sonName);
    }
    std::size_t size = text.size();
    for (const std::string& t : texts)
        size += t.size();
    text.reserve(size);
    for (const std::string& t : texts)
        text += t;
}

// Copies an object of the template with only the failures the tree references, their labels
// expanded. Returns null when nothing but NAME children is left, and copyFiltered then adds
// nothing.
std::unique_ptr<XML_NODE> FT_OUTPUT_WRITER::filteredObject(const XML_NODE& object) const {
    const std::string prefix = params_.prefix == 0 ? "" : model_.symbols.text(params_.prefix);
    const std::string objectName = ft_strip_prefix(child_text(object, "NAME"), prefix);
    auto copy = shallow_copy(object);
    for (std::size_t i = 0; i < object.child_count(); ++i) {
        const XML_NODE& child = *object.child(i);
        if (named(child, "NAME")) {
            copy->add_copy(child);
            continue;
        }
        if (!named(child, "FAILURE")) {
            copy->add_copy(child);
            continue;
        }
        const std::string failureName = ft_strip_prefix(child_text(child, "NAME"), prefix);
        // The template's names may carry the prefix while the keys do not, hence the stripping
        // above; without it prefixed failures would be dropped.
        auto found = events_.find({objectName, failureName});
        if (found == events_.end())
            continue;
        auto failure = shallow_copy(child);
        for (std::size_t j = 0; j < child.child_count(); ++j) {
            const XML_NODE& part = *child.child(j);
            if (!named(part, "LABEL")) {
                failure->add_copy(part);
                continue;
            }
            FT_LABEL_EXPANSION label =
                ft_expand_label(part.value_text(), model_, found->second.object,
                                found->second.failure, params_.prefix);
            auto expanded = shallow_copy(part);
            expanded->set_value(label.text.c_str());
            failure->add_child(std::move(expanded));
        }
        copy->add_child(std::move(failure));
    }
    // An object none of whose failures the tree uses says nothing about the tree.
    bool onlyName = true;
    for (std::size_t i = 0; i < copy->child_count(); ++i)
        if (!named(*copy->child(i), "NAME"))
            onlyName = false;
    return onlyName ? nullptr : std::move(copy);
}

// The flag itself is kept whether or not the tree refers to it; what goes is each AFFECT_FIAB
// child whose object and failure pair is not in events_.
std::unique_ptr<XML_NODE> FT_OUTPUT_WRITER::filteredFlag(const XML_NODE& flag) const {
    auto copy = shallow_copy(flag);
    for (std::size_t i = 0; i < flag.child_count(); ++i) {
        const XML_NODE& child = *flag.child(i);
        if (named(child, "AFFECT_FIAB")) {
            const std::string prefix =
                params_.prefix == 0 ? "" : model_.symbols.text(params_.prefix);
            const std::string object = ft_strip_prefix(child_text(child, "OBJECT"), prefix);
            const std::string failure = ft_strip_prefix(child_text(child, "FAILURE"), prefix);
            if (events_.count({object, failure}) == 0)
                continue;
        }
        copy->add_copy(child);
    }
    return copy;
}

void FT_OUTPUT_WRITER::copyFiltered(const XML_NODE& source, XML_NODE& target) {
    // Copied level by level with a stack of its own: a template may nest deeper than the
    // machine stack allows.
    std::vector<std::pair<const XML_NODE*, XML_NODE*>> pending{{&source, &target}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (std::size_t i = 0; i < from->child_count(); ++i) {
            const XML_NODE& child = *from->child(i);
            // Objects and flags are recognised at any depth, before the leaf test, and their
            // content is left to their own filters rather than stacked.
            if (named(child, "OBJECT")) {
                if (auto object = filteredObject(child))
                    to->add_child(std::move(object));
            } else if (named(child, "FLAG")) {
                to->add_child(filteredFlag(child));
            } else if (child.child_count() == 0) {
                to->add_copy(child);
            } else {
                // The empty copy is attached at once and filled later, so siblings keep the
                // template's order although the stack takes the last one first.
                pending.emplace_back(&child, &to->add_child(shallow_copy(child)));
            }
        }
    }
}
