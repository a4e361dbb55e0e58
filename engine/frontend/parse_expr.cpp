/// @file
/// Expression tables.
#include "frontend/parse_expr.h"

// Sets up empty tables of parse-time and compiled nodes whose additions can be undone: mark
// records both sizes and the sequence-function flag, and rollback returns to them.
PARSE_EXPR_TAB::PARSE_EXPR_TAB(SYMBOL_TAB& symbols, std::size_t block_size, int fold_level)
    : symbols_(symbols), nodes_(block_size), fold_level_(static_cast<std::uint8_t>(fold_level)),
      compiled_(symbols, 1000) {}

void PARSE_EXPR_TAB::mark() {
    mark_nodes_ = nodes_.size();
    mark_compiled_ = compiled_.size();
    mark_sequence_functions_ = sequence_functions_;
}

void PARSE_EXPR_TAB::rollback() {
    nodes_.truncate(mark_nodes_);
    compiled_.truncate(mark_compiled_);
    sequence_functions_ = mark_sequence_functions_;
}

void PARSE_EXPR_TAB::clear() {
    nodes_.clear();
    compiled_.clear();
    sequence_functions_ = 0;
    current_object_ = 0;
    global_object_ = 0;
    typing_operator_ = -1;
    // A rollback without a new mark then returns to empty tables.
    mark_nodes_ = mark_compiled_ = 0;
    mark_sequence_functions_ = 0;
}
