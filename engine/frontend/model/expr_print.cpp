/// @file
/// Text form of compiled and parse-time nodes, in the current keyword language.
#include "foundations/process.h"
#include "frontend/model/model_keywords.h"
#include "frontend/model/parse_expr.h"

#include <cstdio>

namespace {

// Turns expression nodes into text, for both the compiled and the parse-time tables. layout
// describes one node as a short sequence of fixed texts and operand places, and print_tree expands
// these from a work stack, left to right. A small source adapter per table tells print_tree how to
// read codes, children and leaf operands, so the two forms share their parenthesis rules. The
// public functions at the end choose the adapter and skip invalid node numbers.
enum class PIECE_KIND { text, operand1, operand2 };

// text is used by the text kind and is null for an operand. It is a borrowed pointer, not a copy.
struct PIECE {
    PIECE_KIND kind;
    const char* text;
};

/// Operators printed without their own parentheses: NON, AU_MOINS and the lists.
bool bare_operator(int code) {
    switch (code) {
    case OP_NOT:
    case OP_AT_LEAST:
    case OP_BOOLEAN_LIST:
    case OP_INTEGER_LIST:
    case OP_REAL_LIST:
    case OP_SYMBOL_LIST:
    case UOP_NOT:
    case UOP_AT_LEAST:
    case UOP_LIST:
        return true;
    default:
        return false;
    }
}

/// The pieces a node is printed as, in order; gives their count.
int layout(int code, bool top, PIECE* pieces) {
    int count = 0;
    auto text = [&](const char* t) { pieces[count++] = PIECE{PIECE_KIND::text, t}; };
    auto operand = [&](PIECE_KIND k) { pieces[count++] = PIECE{k, nullptr}; };
    const char* prefix = operator_prefix_name(code);
    bool has_prefix = prefix[0] != '\0';
    switch (operator_row(code).arity) {
    case 0:
        text(" ");
        text(prefix);
        text(" ");
        break;
    case 1:
        // Negation is written as keyword, space and operand, without parentheses of its own; a
        // nested binary operand brings its own pair.
        if (code == OP_NOT || code == UOP_NOT) {
            text(prefix);
            text(" ");
            operand(PIECE_KIND::operand1);
        } else if (has_prefix) {
            text(prefix);
            text("(");
            operand(PIECE_KIND::operand1);
            text(")");
        } else {
            operand(PIECE_KIND::operand1);
        }
        break;
    case 2: {
        text(prefix);
        // A plain infix operator gets parentheses only when nested: a sum is a + b at the top and
        // (a + b) inside another operator. One with a prefix name keeps them at the top too, as
        // they enclose its arguments. When none are opened, a space takes their place, except
        // after an empty prefix at the top.
        bool open = !bare_operator(code) && (!top || has_prefix);
        if (open)
            text("(");
        else if (!(top && !has_prefix))
            text(" ");
        operand(PIECE_KIND::operand1);
        text(" ");
        text(operator_infix_name(code));
        text(" ");
        // The elements counted by AU_MOINS are enclosed here, because the list operators print no
        // parentheses themselves.
        if (code == OP_AT_LEAST || code == UOP_AT_LEAST) {
            text("(");
            operand(PIECE_KIND::operand2);
            text(")");
        } else {
            operand(PIECE_KIND::operand2);
        }
        if (open)
            text(")");
        break;
    }
    case 3:
        // The list always has its parentheses; the outer pair around the whole choice is left out
        // at the top.
        if (!top)
            text("(");
        operand(PIECE_KIND::operand1);
        text(" ");
        text(operator_infix_name(code));
        text("(");
        operand(PIECE_KIND::operand2);
        text(")");
        if (!top)
            text(")");
        break;
    default:
        break;
    }
    return count;
}

// Nothing in raw tells its type: the domain decides which payload member is read, so a wrong
// domain prints a wrong value. A domain that is neither boolean, numeric nor symbolic prints
// nothing.
void append_constant(std::string& out, const BASE_EXPR_TAB& table, std::uint64_t raw, int domain) {
    TLV_OPERAND_PAYLOAD payload;
    payload.raw = raw;
    char buffer[32];
    switch (domain) {
    case DOMAIN_BOOLEEN:
        out += model_keyword_catalogue().text_of(payload.boolean != 0 ? "TLV0_VRAI" : "TLV0_FAUX");
        break;
    case DOMAIN_ENTIER:
        std::snprintf(buffer, sizeof buffer, "%d", payload.integer);
        out += buffer;
        break;
    case DOMAIN_REEL:
        // %g keeps six significant digits, so 0.1234567 prints as 0.123457 and the text may not
        // read back to the same value.
        std::snprintf(buffer, sizeof buffer, "%g", payload.real);
        out += buffer;
        break;
    default:
        if (is_symbolic_domain(domain)) {
            out += '\'';
            out += table.symbol_text(payload.symbol);
            out += '\'';
        }
        break;
    }
}

void append_reference(std::string& out, const BASE_EXPR_TAB& table, SYMBOL object,
                      SYMBOL attribute) {
    out += table.symbol_text(attribute);
    out += '(';
    out += table.symbol_text(object);
    out += ')';
}

/// Prints a tree with a work stack of pending pieces, so that depth costs heap, not
/// machine stack. SOURCE gives a node's code, the nested node of an operand, and the text of
/// an operand that is not a node. The text is written left to right: stopped once `out` is
/// longer than `limit`, what it holds is the start of the whole text.
template <typename SOURCE>
void print_tree(std::string& out, const SOURCE& source, typename SOURCE::NODE root, bool top,
                std::size_t limit = std::string::npos) {
    // Must precede the loop, as layout and append_constant look up keyword texts.
    register_model_keywords();
    // Either a node still to be expanded (is_node, where kind and text are ignored) or one piece
    // of a node's layout, with node naming the owner of the operand.
    struct ITEM {
        PIECE_KIND kind;
        const char* text;
        typename SOURCE::NODE node;
        bool top;
        bool is_node;
    };
    std::vector<ITEM> stack;
    stack.push_back(ITEM{PIECE_KIND::text, nullptr, root, top, true});
    // Large enough for the longest layout, the nine pieces of AU_MOINS; a longer layout needs a
    // larger array.
    PIECE pieces[16];
    // The size is tested between items, so the text may pass the limit by the last item written.
    while (!stack.empty() && out.size() <= limit) {
        // Copied before the pop, since the pushes below reuse its place.
        ITEM item = stack.back();
        stack.pop_back();
        if (item.is_node) {
            int count = layout(source.code(item.node), item.top, pieces);
            // Pushed in reverse so that the first piece is on top and is written first.
            for (int i = count - 1; i >= 0; --i)
                stack.push_back(ITEM{pieces[i].kind, pieces[i].text, item.node, false, false});
            continue;
        }
        if (item.kind == PIECE_KIND::text) {
            out += item.text;
            continue;
        }
        int which = item.kind == PIECE_KIND::operand1 ? 1 : 2;
        typename SOURCE::NODE child{};
        // A child is expanded with top false, which is what gives nested operators their
        // parentheses.
        if (source.child(item.node, which, child))
            stack.push_back(ITEM{PIECE_KIND::text, nullptr, child, false, true});
        else
            source.operand_text(out, item.node, which);
    }
}

struct COMPILED_SOURCE {
    using NODE = const TLV_EXPR*;
    const TLV_EXPR_TAB& table;

    int code(NODE n) const { return n->code; }
    const TLV_OPERAND& operand(NODE n, int which) const {
        return which == 1 ? n->operand1 : n->operand2;
    }
    // A compiled operand may reach its child by table number or by direct pointer; both count as
    // children here.
    bool child(NODE n, int which, NODE& c) const {
        const TLV_OPERAND& o = operand(n, which);
        if (o.form == OperandForm::ExprNumber && table.valid(o.payload.node)) {
            c = &table[o.payload.node];
            return true;
        }
        if (o.form == OperandForm::ExprLink && o.payload.link != nullptr) {
            c = o.payload.link;
            return true;
        }
        return false;
    }
    void operand_text(std::string& out, NODE n, int which) const {
        const TLV_OPERAND& o = operand(n, which);
        const TLV_OPERATOR& row = operator_row(n->code);
        SYMBOL object = 0;
        SYMBOL attribute = 0;
        switch (o.form) {
        case OperandForm::Constant:
            // The list of a ?= node is read in the node's own result domain.
            append_constant(out, table, o.payload.raw,
                            row.arity == 3 && which == 2 ? row.result : row.operand);
            break;
        case OperandForm::AttributeRef:
            table.attribute_names(o.payload.attribute.object, o.payload.attribute.attribute, object,
                                  attribute);
            append_reference(out, table, object, attribute);
            break;
        case OperandForm::ValueSlot:
            // The slot packs two numbers, the object in the low 16 bits and the attribute in the
            // high 16: 0x00030002 means object 2, attribute 3.
            table.attribute_names(o.payload.slot.numbers & 0xFFFFu, o.payload.slot.numbers >> 16,
                                  object, attribute);
            append_reference(out, table, object, attribute);
            break;
        default:
            break;
        }
    }
};

// Unlike the compiled form, a parse-time constant carries its own domain, so no operator row is
// needed to print it.
struct PARSE_SOURCE {
    using NODE = EXPR_NUMBER;
    const PARSE_EXPR_TAB& table;

    int code(NODE n) const { return table.node(n).code; }
    const PARSE_OPERAND& operand(NODE n, int which) const {
        return which == 1 ? table.node(n).operand1 : table.node(n).operand2;
    }
    bool child(NODE n, int which, NODE& c) const {
        const PARSE_OPERAND& o = operand(n, which);
        if (o.kind == OPERAND_NODE && table.valid(o.payload.node)) {
            c = o.payload.node;
            return true;
        }
        return false;
    }
    void operand_text(std::string& out, NODE n, int which) const {
        const PARSE_OPERAND& o = operand(n, which);
        if (o.kind == OPERAND_CONSTANT)
            append_constant(out, table, o.payload.raw, o.domain);
        else if (o.kind == OPERAND_IDENTIFIER)
            append_reference(out, table, o.payload.names.object, o.payload.names.attribute);
    }
};

} // namespace

void TLV_EXPR_TAB::print_node(std::string& out, const TLV_EXPR& node, bool top) const {
    print_tree(out, COMPILED_SOURCE{*this}, &node, top);
}

void TLV_EXPR_TAB::print_number(std::string& out, EXPR_NUMBER number, bool top) const {
    if (valid(number))
        print_node(out, (*this)[number], top);
}

// A result longer than limit may be cut short; one no longer than limit is complete, provided out
// was empty at the start.
void TLV_EXPR_TAB::print_number_within(std::string& out, EXPR_NUMBER number, bool top,
                                       std::size_t limit) const {
    if (valid(number))
        print_tree(out, COMPILED_SOURCE{*this}, &(*this)[number], top, limit);
}

std::string TLV_EXPR_TAB::text(EXPR_NUMBER number, bool top) const {
    std::string out;
    print_number(out, number, top);
    return out;
}

void TLV_EXPR_TAB::print(std::FILE* stream, EXPR_NUMBER number, bool top) const {
    std::string out = text(number, top);
    // Written by length, with no line end added.
    std::fwrite(out.data(), 1, out.size(), stream);
}

void PARSE_EXPR_TAB::print_number(std::string& out, EXPR_NUMBER number, bool top) const {
    if (valid(number))
        print_tree(out, PARSE_SOURCE{*this}, number, top);
}

std::string PARSE_EXPR_TAB::text(EXPR_NUMBER number, bool top) const {
    std::string out;
    print_number(out, number, top);
    return out;
}
