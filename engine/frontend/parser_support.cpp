/// @file
/// The parser's working state and the actions of its grammar.
#include "frontend/parser_support.h"

#include "foundations/process.h"
#include "frontend/model/law_table.h"
#include "frontend/model/operator_table.h"
#include "frontend/model/parser_messages.h"

#include <algorithm>

// Gathers what the grammar actions read into records that are open one at a time, and moves each
// finished record into the bound model. A parse runs between bind and release; in between, a start
// method resets a record, setters fill it, and the matching end or commit method stores it.
// Attributes, equations and rules take their object name from the open object, so that one must be
// started first. Name lists and equation parts pass between actions as indices from 1. Errors in
// entries go to the process reporter, and reading goes on.
PARSER_WORK& parser_work() {
    static PARSER_WORK work;
    return work;
}

// Clears first, so that nothing from an earlier parse reaches this one. The three tables are
// borrowed and must live until release.
void PARSER_WORK::bind(PARSE_PARAM& model, SYMBOL_TAB& symbols, PARSE_EXPR_TAB& expressions,
                       bool expression_text) {
    clear();
    model_ = &model;
    symbols_ = &symbols;
    expressions_ = &expressions;
    expression_text_ = expression_text;
}

// Drops the table pointers as well, since the scratch model of an expression text is a local
// variable of its caller. Methods such as text and expression need a new bind before they are
// called again.
void PARSER_WORK::release() {
    clear();
    model_ = nullptr;
    symbols_ = nullptr;
    expressions_ = nullptr;
    expression_text_ = false;
}

void PARSER_WORK::clear() {
    // Swapping with empty containers gives their storage back, not only their elements.
    result_ = 0;
    std::vector<NAME_LIST>().swap(lists_);
    std::vector<SYMBOL>().swap(list_names_);
    std::vector<EQUATION_PART>().swap(parts_);
    object_ = PARSE_OBJECT{};
    interface_ = PARSE_INTERFACE{};
    attribute_ = PARSE_ATTRIBUTE{};
    equation_ = PARSE_EQUATION{};
    occurrence_ = PARSE_OCCURRENCE{};
    transition_ = PARSE_TRANSITION{};
    action_ = PARSE_CONSEQUENT{};
    interaction_ = PARSE_INTERACTION{};
    std::vector<RECORD_NUMBER>().swap(group_list_);
    actions_ = ACTION_TARGET::none;
    std::vector<int>().swap(context_depths_);
    std::vector<std::unique_ptr<PARSE_PAYLOAD[]>>().swap(payload_blocks_);
    // A parse may bind another symbol table, in which the same symbols are other names.
    function_cells_.fill(FUNCTION_CELL{});
}

// The vector holds owning pointers, so when it grows the blocks themselves do not move, and
// addresses inside a block stay valid until clear frees it.
void PARSER_WORK::add_payload_blocks(std::size_t count) {
    for (; count > 0; --count)
        payload_blocks_.push_back(std::make_unique<PARSE_PAYLOAD[]>(payload_block));
}

const char* PARSER_WORK::text(SYMBOL symbol) const {
    return symbols_->text(symbol);
}

// Notes the reporter's depth before pushing, so that pop_context can return to it whatever was
// pushed meanwhile. With depth 2 on entry, 2 is stored and the matching pop goes back to 2.
int PARSER_WORK::push_context(const PARSE_VALUE& at, const char* key, SYMBOL name) {
    ERROR_REPORTER& reporter = process_reporter();
    context_depths_.push_back(reporter.context_depth());
    return reporter.push_context(*symbols_, at.file, at.line, key, name);
}

void PARSER_WORK::pop_context() {
    if (context_depths_.empty())
        return;
    process_reporter().pop_context(context_depths_.back());
    context_depths_.pop_back();
}

void PARSER_WORK::set_result(const PARSE_OPERAND& expression) {
    result_ = this->expression(expression);
}

void PARSER_WORK::syntax_error(const char* generator_text) {
    if (expression_text_)
        process_reporter().report("SCAN_parse_error_expr", scanner_token_text(), generator_text);
    else
        process_reporter().report("SCAN_parse_error", text(scanner_file()), scanner_line(),
                                  scanner_token_text(), generator_text);
}

void PARSER_WORK::expected_tokens(const std::vector<const char*>& symbol_names) {
    // A text whose vocabulary is not known yet is answered in the message language.
    LANGUAGE keywords = static_cast<LANGUAGE>(scanner_language());
    if (keywords == LANG_NONE)
        keywords = message_catalogue().language();
    const std::string names = expected_tokens_text(symbol_names, keywords, expression_text_);
    if (!names.empty())
        process_reporter().report("SCAN_parse_expected", names.c_str());
}

// ---------------------------------------------------------------------------------------------
// Name lists

WORK_INDEX PARSER_WORK::new_list() {
    // A list is a range of the shared list_names_, starting at its current end with size 0. The
    // index is the count after the push, so the first list gets 1.
    lists_.push_back(NAME_LIST{list_names_.size(), 0});
    return static_cast<WORK_INDEX>(lists_.size());
}

WORK_INDEX PARSER_WORK::new_list(SYMBOL first) {
    WORK_INDEX index = new_list();
    append(index, first);
    return index;
}

void PARSER_WORK::append(WORK_INDEX index, SYMBOL name) {
    NAME_LIST& names = lists_[index - 1];
    // Another list has grown behind this one, so its names are copied to the end to stay
    // contiguous. With A, B of list 1 at 0 and C of list 2 at 2, appending D to list 1 finds 0 + 2
    // != 3, copies A, B to 3 and 4, sets start to 3 and puts D at 5. The old slots stay unused
    // until clear.
    if (names.start + names.size != list_names_.size()) {
        const std::size_t start = list_names_.size();
        for (std::size_t i = names.start; i < names.start + names.size; ++i) {
            const SYMBOL moved = list_names_[i];
            list_names_.push_back(moved);
        }
        names.start = start;
    }
    list_names_.push_back(name);
    ++names.size;
}

void PARSER_WORK::append_unless_listed(WORK_INDEX index, SYMBOL name) {
    // The search must end before append runs, since append can reallocate the storage behind the
    // span.
    const std::span<const SYMBOL> names = list(index);
    if (std::find(names.begin(), names.end(), name) == names.end())
        append(index, name);
}

// ---------------------------------------------------------------------------------------------
// Steps, systems, groups, classes

void PARSER_WORK::add_step(const PARSE_VALUE& names, WORK_INDEX name_list, SYMBOL label,
                           int turn_count, const PARSE_OPERAND* condition) {
    PARSE_STEP step;
    step.names = list_copy(name_list);
    step.line = names.line;
    // Node number 0 stands for a step without condition.
    step.condition = condition != nullptr ? expression(*condition) : 0;
    step.turn_count = turn_count;
    step.label = label;
    model_->steps.push_back(std::move(step));
}

// The first declaration of a name stays; a second one is reported and dropped.
void PARSER_WORK::add_system(const PARSE_VALUE& name, SYMBOL label) {
    if (model_->system_number(name.symbol) != 0) {
        process_reporter().report("SCAN_system_declared_twice", name.line, text(name.symbol));
        return;
    }
    model_->systems.systems.push_back(PARSE_SYSTEM{{}, name.symbol, label});
}

// Treats repeated names as add_system does. Groups that the model already holds before the text is
// read count too.
void PARSER_WORK::add_group(const PARSE_VALUE& name, SYMBOL label) {
    if (model_->group_number(name.symbol) != 0) {
        process_reporter().report("SCAN_subset_defined_twice", name.line, text(name.symbol));
        return;
    }
    model_->groups.groups.push_back(PARSE_GROUP{{}, name.symbol, label, 0});
}

void PARSER_WORK::add_type(SYMBOL name, WORK_INDEX super_types, SYMBOL description) {
    PARSE_TYPE type;
    // Index 0 means that no super types were given, as list indices start at 1.
    if (super_types != 0)
        type.super_types = list_copy(super_types);
    type.name = name;
    type.description = description;
    model_->types.push_back(std::move(type));
}

// ---------------------------------------------------------------------------------------------
// Objects, descriptions, interfaces

void PARSER_WORK::start_global(const PARSE_VALUE& keyword) {
    object_ = PARSE_OBJECT{};
    object_.name = global_name();
    object_.type = object_.name;
    object_.line = keyword.line;
    push_context(keyword, "SCAN_in_scanning_object", object_.name);
}

void PARSER_WORK::end_global() {
    // A record number is a position from 1, so the size after this push is the object's own
    // number: the first object of a model gets 1.
    model_->objects.push_back(std::move(object_));
    object_ = PARSE_OBJECT{};
    // An expression text must leave the model's expression table as it was.
    if (!expression_text_)
        expressions_->set_global_object(static_cast<RECORD_NUMBER>(model_->objects.size()));
    pop_context();
}

void PARSER_WORK::start_object(const PARSE_VALUE& name) {
    object_ = PARSE_OBJECT{};
    object_.name = name.symbol;
    object_.line = name.line;
    push_context(name, "SCAN_in_scanning_object", name.symbol);
}

void PARSER_WORK::set_object_type(SYMBOL type) {
    object_.type = type;
}

void PARSER_WORK::end_object() {
    model_->objects.push_back(std::move(object_));
    object_ = PARSE_OBJECT{};
    pop_context();
}

// A second description is reported but still replaces the first, whereas a second attribute value
// is dropped.
void PARSER_WORK::set_description(const PARSE_VALUE& keyword, SYMBOL description) {
    if (object_.description != 0)
        process_reporter().report("SCAN_description_declared_twice", keyword.line);
    object_.description = description;
}

void PARSER_WORK::start_interface(const PARSE_VALUE& name) {
    interface_ = PARSE_INTERFACE{};
    interface_.name = name.symbol;
    interface_.line = name.line;
}

void PARSER_WORK::start_interface_objects(SYMBOL first) {
    interface_.objects = {first};
}

void PARSER_WORK::add_interface_object(SYMBOL object) {
    interface_.objects.push_back(object);
}

void PARSER_WORK::end_interface() {
    object_.interfaces.push_back(std::move(interface_));
    interface_ = PARSE_INTERFACE{};
}

// ---------------------------------------------------------------------------------------------
// Attributes

void PARSER_WORK::start_attribute(const PARSE_VALUE& name, NATURE nature, std::int32_t domain) {
    attribute_ = PARSE_ATTRIBUTE{};
    attribute_.name = name.symbol;
    attribute_.object = object_.name;
    attribute_.nature = nature;
    // The domain may still be DOMAIN_NONE here; attribute_domain can supply it later, and
    // commit_attribute refuses the attribute if it is still missing.
    attribute_.domain = domain;
    attribute_.line = name.line;
}

void PARSER_WORK::attribute_label(int line, SYMBOL label) {
    if (attribute_.label != 0)
        process_reporter().report("SCAN_attribute_label_declared_twice", line,
                                  text(attribute_.name), text(attribute_.label));
    attribute_.label = label;
}

// Keeps the first value and drops later ones with a message. Reinitialisation is tested first,
// because a reinitialised attribute has a value too and would otherwise get the second message.
void PARSER_WORK::attribute_value(int line, const PARSE_OPERAND& value, bool reinitialisation) {
    if (attribute_.reinitialised != 0) {
        process_reporter().report("SCAN_attribute_reinit_declared_twice", line,
                                  text(attribute_.name));
        return;
    }
    if (attribute_.value != 0) {
        process_reporter().report("SCAN_attribute_value_declared_twice", line,
                                  text(attribute_.name),
                                  value_kind_text(reinitialisation ? VALUE_KIND::reinitialisation
                                                                   : VALUE_KIND::default_value));
        return;
    }
    attribute_.value = expression(value);
    attribute_.written_value = attribute_.value;
    if (reinitialisation)
        attribute_.reinitialised = 1;
}

void PARSER_WORK::attribute_domain(std::int32_t domain) {
    attribute_.domain = domain;
}

void PARSER_WORK::attribute_symbolic_value(SYMBOL value) {
    attribute_.symbolic_values.push_back(value);
}

// Gives the attribute the constant false as its reinitialisation value, then stores it. The value
// must come first, since commit_attribute resets the record.
void PARSER_WORK::commit_effect() {
    attribute_value(attribute_.line, boolean_constant(attribute_.line, false), true);
    commit_attribute();
}

bool PARSER_WORK::attribute_declared(SYMBOL name) {
    // Nearly every object has a few attributes, found faster by a scan than through a set,
    // which costs an allocation per name. From `indexed_attributes` on, their names are kept
    // in the set beside them: an object may declare thousands, and a scan per entry would make
    // reading it quadratic. The set follows the attributes as they are appended and is rebuilt
    // whenever it does not hold as many names as the open object has attributes.
    const std::vector<PARSE_ATTRIBUTE>& attributes = object_.attributes;
    if (attributes.size() < indexed_attributes) {
        // Names left from a larger object are dropped here. Otherwise an object that later reached
        // the same number of attributes would be checked against the names of the earlier one.
        if (!attribute_names_.empty())
            attribute_names_.clear();
        return std::any_of(attributes.begin(), attributes.end(),
                           [name](const PARSE_ATTRIBUTE& a) { return a.name == name; });
    }
    // The set is still empty when the count first reaches the threshold, so it is filled here;
    // afterwards commit_attribute keeps both sizes equal.
    if (attribute_names_.size() != attributes.size()) {
        attribute_names_.clear();
        for (const PARSE_ATTRIBUTE& a : attributes)
            attribute_names_.insert(a.name);
    }
    return attribute_names_.count(name) != 0;
}

// Stores the attribute unless its name is taken or its domain is unknown. One message at most is
// sent, the duplicate being tested first. The record is reset in every case, so a refused
// attribute leaves nothing for the next one.
void PARSER_WORK::commit_attribute() {
    bool known = attribute_declared(attribute_.name);
    if (known)
        process_reporter().report("SCAN_attribute_declared_twice", attribute_.line,
                                  text(attribute_.name));
    else if (attribute_.domain == DOMAIN_NONE)
        process_reporter().report("SCAN_attribute_domain_unknown", attribute_.line,
                                  text(attribute_.name));
    else {
        // An empty set means that the object is still checked by scanning. The name must be
        // inserted before the record is moved away below.
        if (!attribute_names_.empty())
            attribute_names_.insert(attribute_.name);
        object_.attributes.push_back(std::move(attribute_));
    }
    attribute_ = PARSE_ATTRIBUTE{};
}

// ---------------------------------------------------------------------------------------------
// Equations

void PARSER_WORK::start_equation(const PARSE_VALUE& name) {
    equation_ = PARSE_EQUATION{};
    equation_.name = name.symbol;
    equation_.object = object_.name;
    equation_.line = name.line;
    push_context(name, "SCAN_in_scanning_equation", name.symbol);
}

void PARSER_WORK::equation_condition(const PARSE_OPERAND& condition) {
    equation_.condition = expression(condition);
}

void PARSER_WORK::equation_systems(WORK_INDEX names) {
    equation_.systems = list_copy(names);
}

// Index 0 means that there is no part to add. Repeated calls accumulate in the same terms and
// right-hand side.
void PARSER_WORK::equation_formula(WORK_INDEX index) {
    if (index == 0)
        return;
    merge_terms(equation_.terms, equation_.right_hand_side, part(index), equation_.line);
}

void PARSER_WORK::end_equation() {
    // An equation without terms has no unknown and is not stored, but its context is closed all
    // the same.
    if (!equation_.terms.empty())
        model_->equations.push_back(std::move(equation_));
    equation_ = PARSE_EQUATION{};
    pop_context();
}

void PARSER_WORK::skipped_equation(int line) {
    process_reporter().report("SCAN_skiped_equation", line);
}

// Gives a term without its coefficient, which one of the three methods below supplies.
PARSE_TERM PARSER_WORK::unknown(const PARSE_VALUE& ident, const PARSE_OPERAND& operand) {
    PARSE_TERM term;
    term.line = ident.line;
    if (operand.kind == OPERAND_IDENTIFIER) {
        term.object = operand.payload.names.object;
        term.attribute = operand.payload.names.attribute;
    } else {
        // A function name written as an unknown: verification reports the name as written.
        term.attribute = ident.symbol;
    }
    return term;
}

PARSE_TERM PARSER_WORK::with_coefficient(PARSE_TERM term, const PARSE_OPERAND& coefficient) {
    term.coefficient = expression(coefficient);
    return term;
}

// An unknown written alone gets an explicit 1.0, so that negated and merge_terms find a
// coefficient node to build on.
PARSE_TERM PARSER_WORK::with_unit_coefficient(PARSE_TERM term) {
    PARSE_OPERAND one;
    one.kind = OPERAND_CONSTANT;
    one.payload.real = 1.0;
    one.line = term.line;
    one.domain = DOMAIN_REEL;
    term.coefficient = expression(one);
    return term;
}

PARSE_TERM PARSER_WORK::with_inverse_coefficient(PARSE_TERM term, const PARSE_OPERAND& divisor,
                                                 int line) {
    PARSE_OPERAND one;
    one.kind = OPERAND_CONSTANT;
    one.payload.real = 1.0;
    one.line = line;
    one.domain = DOMAIN_REEL;
    // For a term divided by 4, the coefficient is UOP_DIV of 1.0 and 4.
    term.coefficient = node(UOP_DIV, one, divisor, line).payload.node;
    return term;
}

WORK_INDEX PARSER_WORK::part_of(const PARSE_TERM& term) {
    // The right-hand side starts at 0, meaning none. Callers keep the index and not a reference,
    // because parts_ can reallocate as it grows.
    parts_.push_back(EQUATION_PART{{term}, 0});
    return static_cast<WORK_INDEX>(parts_.size());
}

// Changes the part in place and returns the same index. The sign changes on both sides:
// coefficients 2 and 3 with right-hand side 5 become UOP_NEG nodes over 2, 3 and 5. A right-hand
// side of 0 stays 0, as there is no node to negate.
WORK_INDEX PARSER_WORK::negated(WORK_INDEX index, int line) {
    for (PARSE_TERM& t : part(index).terms)
        t.coefficient = node(UOP_NEG, reference(t.coefficient, line), line).payload.node;
    EXPR_NUMBER& rhs = part(index).right_hand_side;
    if (rhs != 0)
        rhs = node(UOP_NEG, reference(rhs, line), line).payload.node;
    return index;
}

WORK_INDEX PARSER_WORK::sum(WORK_INDEX index, WORK_INDEX other, int line) {
    // The other part is moved out, so its terms are not copied as a whole and its slot is left
    // empty. The slot itself stays in parts_, so that other indices keep their meaning.
    EQUATION_PART added = std::move(part(other));
    part(other) = EQUATION_PART{};
    EQUATION_PART& p = part(index);
    merge_terms(p.terms, p.right_hand_side, added, line);
    return index;
}

// The negation changes the other part itself and sum then empties it, so its index must not be
// used again.
WORK_INDEX PARSER_WORK::difference(WORK_INDEX index, WORK_INDEX other, int line) {
    return sum(index, negated(other, line), line);
}

// From an empty right-hand side, adding 5 with negate gives NEG(5); adding 2 without it then gives
// ADD(NEG(5), 2).
WORK_INDEX PARSER_WORK::with_right_hand_side(WORK_INDEX index, const PARSE_OPERAND& added,
                                             bool negate, int line) {
    PARSE_OPERAND value = negate ? node(UOP_NEG, added, line) : added;
    add_to_right_hand_side(part(index).right_hand_side, value, line);
    return index;
}

void PARSER_WORK::add_to_right_hand_side(EXPR_NUMBER& right_hand_side, const PARSE_OPERAND& added,
                                         int line) {
    if (right_hand_side == 0)
        right_hand_side = expression(added);
    else
        right_hand_side = node(UOP_ADD, reference(right_hand_side, line), added, line).payload.node;
}

// Terms match when object and attribute are both equal, so an attribute written without object
// (object 0) does not match the same attribute written with one. If x has coefficient 2, adding 3
// for x and 1 for y gives x the node ADD(2, 3) and appends y as a new term. A matched term keeps
// its first line.
void PARSER_WORK::merge_terms(std::vector<PARSE_TERM>& terms, EXPR_NUMBER& right_hand_side,
                              const EQUATION_PART& added, int line) {
    for (const PARSE_TERM& t : added.terms) {
        auto same = std::find_if(terms.begin(), terms.end(), [&t](const PARSE_TERM& u) {
            return u.object == t.object && u.attribute == t.attribute;
        });
        if (same == terms.end()) {
            terms.push_back(t);
            continue;
        }
        same->coefficient =
            node(UOP_ADD, reference(same->coefficient, line), reference(t.coefficient, line), line)
                .payload.node;
    }
    if (added.right_hand_side != 0)
        add_to_right_hand_side(right_hand_side, reference(added.right_hand_side, line), line);
}

// ---------------------------------------------------------------------------------------------
// Occurrence rules, group lists, transitions

void PARSER_WORK::start_occurrence(const PARSE_VALUE& name) {
    occurrence_ = PARSE_OCCURRENCE{};
    occurrence_.name = name.symbol;
    occurrence_.object = object_.name;
    occurrence_.line = name.line;
    push_context(name, "SCAN_in_scanning_occurrence_rule", name.symbol);
}

void PARSER_WORK::occurrence_condition(int line, const PARSE_OPERAND& condition) {
    // A repeated condition is reported, then replaces the earlier one; the group set below follows
    // the same rule.
    if (occurrence_.condition != 0)
        process_reporter().report("SCAN_condition_declared_twice", line);
    occurrence_.condition = expression(condition);
}

void PARSER_WORK::occurrence_group_set(int line, RECORD_NUMBER set) {
    if (occurrence_.group_set != 0)
        process_reporter().report("SCAN_subset_declared_twice", line);
    occurrence_.group_set = set;
}

void PARSER_WORK::end_occurrence() {
    // A rule that names no groups gets the model's default set, so 0 is replaced before the rule
    // is stored.
    if (occurrence_.group_set == 0)
        occurrence_.group_set = model_->group_sets.default_set;
    model_->occurrences.push_back(std::move(occurrence_));
    occurrence_ = PARSE_OCCURRENCE{};
    actions_ = ACTION_TARGET::none;
    pop_context();
}

void PARSER_WORK::start_group_list() {
    // The list begins with the model's all group, so a written name that resolves to that group is
    // reported as added twice.
    group_list_ = {model_->groups.all};
}

void PARSER_WORK::add_listed_group(const PARSE_VALUE& name) {
    RECORD_NUMBER group = model_->group_number(name.symbol);
    if (group == 0)
        process_reporter().report("SCAN_unknown_subset", name.line, text(name.symbol));
    else if (std::find(group_list_.begin(), group_list_.end(), group) != group_list_.end())
        process_reporter().report("SCAN_subset_added_twice", name.line, text(name.symbol));
    else
        group_list_.push_back(group);
}

RECORD_NUMBER PARSER_WORK::listed_group_set() {
    return model_->group_set_of(group_list_);
}

// Must run before the first transition of a block is stored, or that transition would be taken for
// an earlier block. It reports without discarding anything.
void PARSER_WORK::check_possible(int line) {
    if (!occurrence_.transitions.empty())
        process_reporter().report("SCAN_possible_declared_twice", line);
}

void PARSER_WORK::start_transition(int line, TRANSITION_KIND kind) {
    transition_ = PARSE_TRANSITION{};
    transition_.line = line;
    transition_.kind = kind;
    // Actions now go to this transition. The target stays in force after end_transition, until
    // another block sets it or end_occurrence resets it.
    actions_ = ACTION_TARGET::inducing;
}

void PARSER_WORK::transition_law(const PARSE_VALUE& name) {
    // An unknown law is reported, but the transition is kept with LAW_INCONNU as its law.
    transition_.law = lawNumberOf(text(name.symbol));
    if (transition_.law == LAW_INCONNU)
        process_reporter().report("SCAN_unknown_law", name.line, text(name.symbol));
}

void PARSER_WORK::law_parameter(const PARSE_OPERAND& parameter) {
    transition_.law_parameters.push_back(expression(parameter));
}

void PARSER_WORK::end_transition() {
    occurrence_.transitions.push_back(std::move(transition_));
    transition_ = PARSE_TRANSITION{};
}

// ---------------------------------------------------------------------------------------------
// Actions

namespace {

/// The object and attribute an action target names; a function name stands for an attribute
/// of that name, which verification will not find.
NAME_PAIR target_of(const PARSE_VALUE& ident, const PARSE_OPERAND& operand) {
    if (operand.kind == OPERAND_IDENTIFIER)
        return operand.payload.names;
    return NAME_PAIR{0, ident.symbol};
}

} // namespace

// Fills action_ without storing it; append_action must follow to put it in the open list.
void PARSER_WORK::assignment(const PARSE_VALUE& ident, const PARSE_OPERAND& target_operand,
                             const PARSE_OPERAND& value) {
    NAME_PAIR target = target_of(ident, target_operand);
    action_ = PARSE_CONSEQUENT{};
    action_.line = ident.line;
    action_.object = target.object;
    action_.attribute = target.attribute;
    action_.value = expression(value);
}

void PARSER_WORK::assign_true(const PARSE_VALUE& ident, const PARSE_OPERAND& target) {
    assignment(ident, target, boolean_constant(ident.line, true));
}

void PARSER_WORK::solve_system(int line, SYMBOL system) {
    action_ = PARSE_CONSEQUENT{};
    action_.line = line;
    // The name of the system takes the object field; attribute and value keep their initial state.
    action_.object = system;
}

// Gives the list of the open block, or null when none is open. The pointer leads into interaction_
// or transition_, so it must not be kept once that record is moved or reset.
std::vector<PARSE_CONSEQUENT>* PARSER_WORK::action_list() {
    switch (actions_) {
    case ACTION_TARGET::then_list:
        return &interaction_.then_actions;
    case ACTION_TARGET::else_list:
        return &interaction_.else_actions;
    case ACTION_TARGET::inducing:
        return &transition_.inducing;
    case ACTION_TARGET::none:
        break;
    }
    return nullptr;
}

void PARSER_WORK::append_action() {
    // Without an open block the action is dropped. It is reset either way, so that the next one
    // starts empty.
    if (std::vector<PARSE_CONSEQUENT>* actions = action_list())
        actions->push_back(action_);
    action_ = PARSE_CONSEQUENT{};
}

// ---------------------------------------------------------------------------------------------
// Interaction rules

void PARSER_WORK::start_interaction(const PARSE_VALUE& name) {
    interaction_ = PARSE_INTERACTION{};
    interaction_.name = name.symbol;
    interaction_.object = object_.name;
    interaction_.line = name.line;
    push_context(name, "SCAN_in_scanning_interaction_rule", name.symbol);
}

void PARSER_WORK::interaction_steps(int line, WORK_INDEX names) {
    for (SYMBOL name : list(names)) {
        // Names are resolved at once, so a step must already be in the model. An unknown one is
        // reported and left out, while the others are kept in written order.
        RECORD_NUMBER step = model_->step_number(name);
        if (step == 0)
            process_reporter().report("SCAN_step_unknown", line, text(name));
        else
            interaction_.steps.push_back(step);
    }
}

void PARSER_WORK::interaction_group_set(int line, RECORD_NUMBER set) {
    if (interaction_.group_set != 0)
        process_reporter().report("SCAN_subset_declared_twice", line);
    interaction_.group_set = set;
}

void PARSER_WORK::interaction_condition(int line, const PARSE_OPERAND& condition) {
    if (interaction_.condition != 0)
        process_reporter().report("SCAN_condition_declared_twice", line);
    interaction_.condition = expression(condition);
}

void PARSER_WORK::then_actions(int line) {
    // A repeated block is recognised by the actions already stored, so an empty earlier block does
    // not count. Its actions are appended to those of the first; else_actions works alike.
    if (!interaction_.then_actions.empty())
        process_reporter().report("SCAN_then_declared_twice", line);
    actions_ = ACTION_TARGET::then_list;
}

void PARSER_WORK::else_actions(int line) {
    if (!interaction_.else_actions.empty())
        process_reporter().report("SCAN_else_declared_twice", line);
    actions_ = ACTION_TARGET::else_list;
}

void PARSER_WORK::end_interaction() {
    // This also happens when none of the written names was a known step. After the message the
    // rule is kept and attached to step number 1, so that a stored rule has at least one step.
    if (interaction_.steps.empty()) {
        process_reporter().report("SCAN_rule_without_step", interaction_.line);
        interaction_.steps.push_back(1);
    }
    if (interaction_.group_set == 0)
        interaction_.group_set = model_->group_sets.default_set;
    model_->interactions.push_back(std::move(interaction_));
    interaction_ = PARSE_INTERACTION{};
    actions_ = ACTION_TARGET::none;
    pop_context();
}

// ---------------------------------------------------------------------------------------------
// Expression operands

EXPR_NUMBER PARSER_WORK::expression(const PARSE_OPERAND& operand) {
    // Turns an operand into the node number that the records store; reference goes the other way,
    // so that a stored node can become part of a larger one.
    return expressions_->add_operand(operand);
}

PARSE_OPERAND PARSER_WORK::reference(EXPR_NUMBER number, int line) const {
    return node_operand(number, line);
}

PARSE_OPERAND PARSER_WORK::integer_constant(const PARSE_VALUE& token) const {
    return integer_operand(token.integer, token.line);
}

PARSE_OPERAND PARSER_WORK::real_constant(const PARSE_VALUE& token) const {
    return real_operand(token.real, token.line);
}

PARSE_OPERAND PARSER_WORK::symbol_constant(const PARSE_VALUE& token) const {
    return symbol_operand(token.symbol, token.line);
}

PARSE_OPERAND PARSER_WORK::boolean_constant(int line, bool value) const {
    return boolean_operand(value, line);
}

PARSE_OPERAND PARSER_WORK::node(int code, const PARSE_OPERAND& operand, int line) {
    return expressions_->make_node(code, operand, line);
}

PARSE_OPERAND PARSER_WORK::node(int code, const PARSE_OPERAND& first, const PARSE_OPERAND& second,
                                int line) {
    return expressions_->make_node(code, first, second, line);
}

PARSE_OPERAND PARSER_WORK::leaf_node(int code, int line) {
    return expressions_->make_node(code, line);
}

PARSE_OPERAND PARSER_WORK::identifier(SYMBOL object, SYMBOL attribute, int line) const {
    return identifier_operand(object, attribute, line);
}

// Remembers function codes by symbol and keyword language. Two symbols may share a cell and
// overwrite each other; this costs a new lookup but gives no wrong code, as symbol and language
// are compared first. Negative codes are kept too, so names that are not functions also benefit.
int PARSER_WORK::function_code_of(SYMBOL name) {
    const int language = static_cast<int>(model_keyword_catalogue().language());
    // The top function_cell_bits bits of the 32-bit product give the index: with 8 bits the shift
    // would be 24 and the index 0 to 255.
    FUNCTION_CELL& cell = function_cells_[(name * 0x9E3779B1u) >> (32 - function_cell_bits)];
    if (cell.symbol != name || cell.language != language)
        cell = FUNCTION_CELL{name, language, function_code(text(name))};
    return cell.code;
}

// The name is tried as a function first. Otherwise, if the argument is a name without object, the
// call is read as an attribute of that object: size(room), where size is no function, gives object
// room and attribute size. Any other argument is reported, and an attribute without object is
// returned so that parsing can go on.
PARSE_OPERAND PARSER_WORK::call(const PARSE_VALUE& name, const PARSE_OPERAND& argument) {
    int code = function_code_of(name.symbol);
    if (code >= 0)
        return node(code, argument, name.line);
    if (argument.kind == OPERAND_IDENTIFIER && argument.payload.names.object == 0)
        return identifier(argument.payload.names.attribute, name.symbol, name.line);
    process_reporter().report("SCAN_unknown_operator", name.line, text(name.symbol));
    return identifier(0, name.symbol, name.line);
}

// A function name without argument becomes a leaf node; any other name is an attribute with object
// 0, meaning none was written.
PARSE_OPERAND PARSER_WORK::bare_name(const PARSE_VALUE& name) {
    int code = function_code_of(name.symbol);
    if (code >= 0)
        return leaf_node(code, name.line);
    return identifier(0, name.symbol, name.line);
}

SYMBOL PARSER_WORK::global_name() {
    // Interned at each call, because the symbol depends on which table is bound.
    return symbols_->intern("GLOBAL");
}
