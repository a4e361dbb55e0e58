/// @file
/// Verification of a parsed model: names become numbers, every stored expression is typed
/// against the domain its place requires and compiled, actions are numbered, and steps,
/// systems and groups learn what refers to them.
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/model/law_table.h"
#include "frontend/model/name_index.h"
#include "frontend/model/verifier_messages.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

/// A context entry carrying the line of its construct, popped however the construct ends.
/// The model keeps no file name; an empty one, unlike none, keeps the entry's own line when
/// it is nested two deep (a transition within its rule within its object). The name stays a
/// symbol of the model until a message shows the entry.
class LINE_CONTEXT {
public:
    LINE_CONTEXT(ERROR_REPORTER& reporter, const SYMBOL_TAB& names, int line, const char* key,
                 SYMBOL name)
        : reporter_(reporter), depth_(reporter.context_depth()) {
        reporter_.push_context(names, 0, line, key, name);
    }
    ~LINE_CONTEXT() { reporter_.pop_context(depth_); }
    LINE_CONTEXT(const LINE_CONTEXT&) = delete;
    LINE_CONTEXT& operator=(const LINE_CONTEXT&) = delete;

private:
    ERROR_REPORTER& reporter_;
    int depth_;
};

/// The same test as the expression tables' domain check, without its message: a constant
/// that does not fit yet may fit once the constants it names are known.
bool fits(int domain, int expected) {
    switch (expected) {
    case DOMAIN_BOOLEEN:
        return domain == DOMAIN_BOOLEEN;
    case DOMAIN_ENTIER:
    case DOMAIN_REEL:
        return is_numeric_domain(domain) && domain <= expected;
    default:
        return is_symbolic_domain(expected) && is_symbolic_domain(domain);
    }
}

bool is_constant(const PARSE_ATTRIBUTE& attribute) {
    return attribute.nature == NATURE_CONSTANTE || attribute.nature == NATURE_PARAMETRE_LOI;
}

/// The flag a group receives for the law of a rule's first transition.
std::uint32_t law_kind_flag(int law) {
    switch (law) {
    case LAW_INS:
        return GROUP_HAS_INS;
    case LAW_EXP:
        return GROUP_HAS_EXP;
    case LAW_C_T:
        return GROUP_HAS_CONSTANT_TIME;
    default:
        return GROUP_HAS_OTHER;
    }
}

/// Where a resolved attribute lives.
struct TARGET {
    RECORD_NUMBER object = 0;
    RECORD_NUMBER attribute = 0;
    PARSE_ATTRIBUTE* record = nullptr;
};

class VERIFIER {
public:
    explicit VERIFIER(PARSE_PARAM& model)
        : model_(model), expressions_(model.expressions), reporter_(process_reporter()) {}

    bool run() {
        // Objects and their attributes stay as parsed until the end of the verification.
        struct INDEX_HOLD {
            PARSE_EXPR_TAB& expressions;
            explicit INDEX_HOLD(PARSE_EXPR_TAB& e) : expressions(e) {
                expressions.hold_attribute_indexes();
            }
            ~INDEX_HOLD() { expressions.release_attribute_indexes(); }
        } hold(expressions_);
        index_names();
        // Every check runs to its end so that one load shows every error of the file.
        bool ok = verify_objects();
        ok = verify_steps() && ok;
        ok = verify_equations() && ok;
        ok = verify_interactions() && ok;
        ok = verify_occurrences() && ok;
        return ok;
    }

private:
    enum class CONSTANT_STATE { done, typing_failed, wrong_domain, not_constant };

    struct PENDING {
        RECORD_NUMBER object;
        std::size_t attribute; // index in the object's attributes
        CONSTANT_STATE state;
    };

    // --- names ---

    /// Models of many objects name objects in nearly every rule: lookups must not scan.
    void index_names() {
        for (std::size_t i = 0; i < model_.objects.size(); ++i)
            objects_by_name_.insert_first(model_.objects[i].name,
                                          static_cast<RECORD_NUMBER>(i + 1));
        for (const PARSE_TYPE& type : model_.types)
            type_names_.insert(type.name);
    }

    RECORD_NUMBER object_number(SYMBOL name) const { return objects_by_name_.find(name); }

    const PARSE_OBJECT* object_record(RECORD_NUMBER number) const {
        return number == 0 ? nullptr : &model_.object(number);
    }

    const char* text(SYMBOL symbol) const { return model_.symbols.text(symbol); }
    /// A context entry for a construct of the model, named by one of its symbols.
    LINE_CONTEXT line_context(int line, const char* key, SYMBOL name) {
        return LINE_CONTEXT(reporter_, model_.symbols, line, key, name);
    }

    /// Resolves the target of an action or the unknown of an equation, which constants cannot
    /// be; on success `object_name` holds the name of the object where it was found.
    bool resolve_variable(SYMBOL& object_name, SYMBOL attribute_name, RECORD_NUMBER owner, int line,
                          TARGET& target) {
        const PARSE_ATTRIBUTE* found = expressions_.resolve_attribute(
            object_name, attribute_name, object_record(owner), false, line);
        if (found == nullptr)
            return false;
        // The record is the owner's, GLOBAL's or that of the first object of the name found.
        std::less<const PARSE_ATTRIBUTE*> before;
        for (RECORD_NUMBER candidate :
             {owner, expressions_.global_object(), object_number(object_name)}) {
            if (candidate == 0 || candidate > model_.objects.size())
                continue;
            std::vector<PARSE_ATTRIBUTE>& attributes = model_.object(candidate).attributes;
            if (attributes.empty() || before(found, attributes.data()) ||
                !before(found, attributes.data() + attributes.size()))
                continue;
            auto index = static_cast<std::size_t>(found - attributes.data());
            target.object = candidate;
            target.attribute = static_cast<RECORD_NUMBER>(index + 1);
            target.record = &attributes[index];
            return true;
        }
        TLV_ASSERT(false, "unlocated_attribute");
        return false;
    }

    // --- objects ---

    bool verify_objects() {
        bool ok = verify_interfaces();
        ok = verify_constants() && ok;
        for (std::size_t i = 0; i < model_.objects.size(); ++i) {
            PARSE_OBJECT& object = model_.objects[i];
            LINE_CONTEXT context =
                line_context(object.line, "SCAN_in_verifying_object", object.name);
            for (PARSE_ATTRIBUTE& attribute : object.attributes) {
                if (attribute.value == 0)
                    continue;
                if (is_constant(attribute)) {
                    // Already checked against its domain; a failed one has been reported.
                    if (failed_constants_.count(&attribute) == 0) {
                        expressions_.warn_unlisted_value(attribute.value, attribute);
                        attribute.value = expressions_.compile_expression(attribute.value, &object);
                    }
                } else {
                    ok =
                        expressions_.check_and_compile_value(attribute.value, attribute, &object) &&
                        ok;
                }
            }
        }
        add_implicit_classes();
        return ok;
    }

    bool verify_interfaces() {
        bool ok = true;
        for (const PARSE_OBJECT& object : model_.objects)
            for (const PARSE_INTERFACE& interface : object.interfaces)
                for (SYMBOL name : interface.objects)
                    if (object_number(name) == 0 &&
                        reporter_.report("SCAN_not_an_object_name", interface.line, text(name)))
                        ok = false;
        return ok;
    }

    /// Constants and law parameters may name constants declared after them: values that fail
    /// are retried, pass after pass, until a pass resolves nothing more.
    bool verify_constants() {
        std::vector<PENDING> pending;
        for (std::size_t o = 0; o < model_.objects.size(); ++o) {
            std::vector<PARSE_ATTRIBUTE>& attributes = model_.objects[o].attributes;
            for (std::size_t a = 0; a < attributes.size(); ++a) {
                if (!is_constant(attributes[a]) || attributes[a].value == 0)
                    continue;
                PENDING entry{static_cast<RECORD_NUMBER>(o + 1), a, CONSTANT_STATE::done};
                entry.state = try_constant(entry);
                if (entry.state != CONSTANT_STATE::done)
                    pending.push_back(entry);
            }
        }
        std::size_t before;
        do {
            before = pending.size();
            std::vector<PENDING> still;
            for (PENDING entry : pending) {
                entry.state = try_constant(entry);
                if (entry.state != CONSTANT_STATE::done)
                    still.push_back(entry);
            }
            pending.swap(still);
        } while (!pending.empty() && pending.size() != before);

        for (const PENDING& entry : pending) {
            const PARSE_OBJECT& object = model_.object(entry.object);
            const PARSE_ATTRIBUTE& attribute = object.attributes[entry.attribute];
            failed_constants_.insert(&attribute);
            LINE_CONTEXT context =
                line_context(object.line, "SCAN_in_verifying_object", object.name);
            int line = expressions_.node(attribute.value).line;
            if (entry.state == CONSTANT_STATE::not_constant)
                reporter_.report("VER_expr_not_constant", line);
            else if (entry.state == CONSTANT_STATE::wrong_domain)
                reporter_.report("VER_bad_expr_domain", line, domain_name(attribute.domain));
        }
        return pending.empty();
    }

    CONSTANT_STATE try_constant(const PENDING& entry) {
        PARSE_OBJECT& object = model_.object(entry.object);
        PARSE_ATTRIBUTE& attribute = object.attributes[entry.attribute];
        int domain = expressions_.type_expression(attribute.value, &object);
        if (domain == DOMAIN_ERROR || domain == DOMAIN_NONE)
            return CONSTANT_STATE::typing_failed;
        if (!fits(domain, attribute.domain))
            return CONSTANT_STATE::wrong_domain;
        // Widens and folds; the tree is typed and fits, so nothing is reported here. Keeping
        // the widened root means a later pass does not widen it again.
        EXPR_NUMBER value = attribute.value;
        expressions_.check_domain(value, attribute.domain, &object);
        attribute.value = value;
        PARSE_OPERAND constant;
        if (expressions_.fold_level() >= 2 && !expressions_.constant_value(value, constant))
            return CONSTANT_STATE::not_constant;
        return CONSTANT_STATE::done;
    }

    void add_implicit_classes() {
        for (const PARSE_OBJECT& object : model_.objects) {
            if (object.type == 0 || !type_names_.insert(object.type).second)
                continue;
            model_.types.push_back(PARSE_TYPE{{}, object.type, 0});
        }
    }

    // --- steps ---

    bool verify_steps() {
        bool ok = true;
        // Every step holding a name, in step order and once each: a name shared by two steps
        // is reported at each of them, naming the other.
        std::unordered_map<SYMBOL, std::vector<RECORD_NUMBER>> steps_named;
        for (std::size_t s = 0; s < model_.steps.size(); ++s)
            for (SYMBOL name : model_.steps[s].names) {
                std::vector<RECORD_NUMBER>& holders = steps_named[name];
                if (holders.empty() || holders.back() != s + 1)
                    holders.push_back(static_cast<RECORD_NUMBER>(s + 1));
            }

        for (std::size_t s = 0; s < model_.steps.size(); ++s) {
            PARSE_STEP& step = model_.steps[s];
            for (std::size_t n = 0; n < step.names.size(); ++n) {
                SYMBOL name = step.names[n];
                auto earlier = step.names.begin() + static_cast<std::ptrdiff_t>(n);
                if (std::find(step.names.begin(), earlier, name) != earlier) {
                    if (reporter_.report("SCAN_step_name_declared_twice", step.line, text(name)))
                        ok = false;
                    continue;
                }
                for (RECORD_NUMBER other : steps_named[name]) {
                    if (other == s + 1)
                        continue;
                    const PARSE_STEP& holder = model_.steps[other - 1];
                    if (reporter_.report("SCAN_step_declared_twice", holder.line, text(name),
                                         text(holder.names.front())))
                        ok = false;
                }
            }
            if (step.condition != 0)
                ok = expressions_.check_and_compile(step.condition, DOMAIN_BOOLEEN, nullptr) && ok;
        }

        for (std::size_t r = 0; r < model_.interactions.size(); ++r)
            for (RECORD_NUMBER step : model_.interactions[r].steps)
                if (TLV_ASSERT(step >= 1 && step <= model_.steps.size(), "unknown_step"))
                    model_.steps[step - 1].rules.push_back(static_cast<RECORD_NUMBER>(r + 1));
        return ok;
    }

    // --- equations ---

    bool verify_equations() {
        bool ok = true;
        // With one system per name, an equation's systems are found by name instead of by
        // going through every system for each equation, which grows with the square of a model.
        std::unordered_set<SYMBOL> system_names;
        for (const PARSE_SYSTEM& system : model_.systems.systems)
            system_names.insert(system.name);
        const bool names_unique =
            system_names.size() == model_.systems.systems.size() && system_names.count(0) == 0;
        for (std::size_t e = 0; e < model_.equations.size(); ++e) {
            PARSE_EQUATION& equation = model_.equations[e];
            LINE_CONTEXT context =
                line_context(equation.line, "SCAN_in_verifying_equation", equation.name);
            RECORD_NUMBER owner = object_number(equation.object);
            const PARSE_OBJECT* owner_record = object_record(owner);
            bool passed = true;
            for (SYMBOL system : equation.systems)
                if (model_.system_number(system) == 0 &&
                    reporter_.report("SCAN_unknown_system", equation.line, text(system)))
                    passed = false;
            if (equation.condition != 0)
                passed = expressions_.check_and_compile(equation.condition, DOMAIN_BOOLEEN,
                                                        owner_record) &&
                         passed;
            if (equation.right_hand_side != 0)
                passed = expressions_.check_and_compile(equation.right_hand_side, DOMAIN_REEL,
                                                        owner_record) &&
                         passed;
            for (PARSE_TERM& term : equation.terms)
                passed = verify_term(term, owner, owner_record) && passed;
            if (passed && names_unique) {
                const std::vector<SYMBOL>& names = equation.systems;
                for (auto name = names.begin(); name != names.end(); ++name) {
                    RECORD_NUMBER s = model_.system_number(*name);
                    if (s != 0 && std::find(names.begin(), name, *name) == name)
                        model_.systems.systems[s - 1].equations.push_back(
                            static_cast<RECORD_NUMBER>(e + 1));
                }
            } else if (passed) {
                for (PARSE_SYSTEM& system : model_.systems.systems)
                    if (std::find(equation.systems.begin(), equation.systems.end(), system.name) !=
                        equation.systems.end())
                        system.equations.push_back(static_cast<RECORD_NUMBER>(e + 1));
            }
            ok = passed && ok;
        }
        return ok;
    }

    bool verify_term(PARSE_TERM& term, RECORD_NUMBER owner, const PARSE_OBJECT* owner_record) {
        TARGET unknown;
        if (!resolve_variable(term.object, term.attribute, owner, term.line, unknown))
            return false;
        term.object_number = unknown.object;
        term.attribute_number = unknown.attribute;
        unknown.record->variable = 1;
        if (unknown.record->domain != DOMAIN_REEL) {
            reporter_.report("SCAN_bad_unknown_domain", term.line, text(term.attribute),
                             text(term.object));
            return false;
        }
        return expressions_.check_and_compile(term.coefficient, DOMAIN_REEL, owner_record);
    }

    // --- actions ---

    /// Every action receives a number, verified or not, so that the numbering of the actions
    /// table never depends on which actions failed.
    bool verify_action(PARSE_CONSEQUENT& action, RECORD_NUMBER owner) {
        TLV_AFFECTATION entry;
        bool ok = true;
        if (action.attribute != 0) {
            entry.kind = ACTION_ASSIGNMENT;
            TARGET target;
            ok = resolve_variable(action.object, action.attribute, owner, action.line, target);
            if (ok) {
                target.record->variable = 1;
                entry.target_object = target.object;
                entry.target_attribute = target.attribute;
                ok = expressions_.check_and_compile_value(action.value, *target.record,
                                                          object_record(owner));
                if (ok)
                    entry.operand = action.value;
            }
        } else {
            entry.kind = ACTION_SOLVE_SYSTEM;
            entry.target_object = action.object;
            entry.operand = model_.system_number(action.object);
            action.value = entry.operand;
            if (entry.operand == 0) {
                reporter_.report("SCAN_unknown_system", action.line, text(action.object));
                ok = false;
            }
        }
        model_.actions.push_back(entry);
        action.action = static_cast<RECORD_NUMBER>(model_.actions.size());
        return ok;
    }

    bool verify_actions(std::vector<PARSE_CONSEQUENT>& actions, RECORD_NUMBER owner) {
        bool ok = true;
        for (PARSE_CONSEQUENT& action : actions)
            ok = verify_action(action, owner) && ok;
        return ok;
    }

    // --- interaction rules ---

    bool verify_interactions() {
        bool ok = true;
        for (PARSE_INTERACTION& rule : model_.interactions) {
            RECORD_NUMBER owner = object_number(rule.object);
            const PARSE_OBJECT* owner_record = object_record(owner);
            LINE_CONTEXT object_context = line_context(owner_record ? owner_record->line : 0,
                                                       "SCAN_in_verifying_object", rule.object);
            LINE_CONTEXT rule_context =
                line_context(rule.line, "SCAN_in_verifying_interaction_rule", rule.name);
            if (rule.condition != 0)
                ok = expressions_.check_and_compile(rule.condition, DOMAIN_BOOLEEN, owner_record) &&
                     ok;
            ok = verify_actions(rule.then_actions, owner) && ok;
            ok = verify_actions(rule.else_actions, owner) && ok;
        }
        return ok;
    }

    // --- occurrence rules ---

    bool verify_occurrences() {
        bool ok = true;
        for (PARSE_OCCURRENCE& rule : model_.occurrences) {
            ok = verify_occurrence(rule) && ok;
            // The flags describe a model whose rules all passed; after a failure they would
            // describe laws that may not even be known.
            if (ok && !rule.transitions.empty() && rule.group_set >= 1 &&
                rule.group_set <= model_.group_sets.sets.size()) {
                std::uint32_t flag = law_kind_flag(rule.transitions.front().law);
                for (RECORD_NUMBER group : model_.group_set(rule.group_set).groups)
                    if (group >= 1 && group <= model_.groups.groups.size())
                        model_.group(group).law_flags |= flag;
            }
        }
        return ok;
    }

    bool verify_occurrence(PARSE_OCCURRENCE& rule) {
        RECORD_NUMBER owner = object_number(rule.object);
        const PARSE_OBJECT* owner_record = object_record(owner);
        LINE_CONTEXT object_context = line_context(owner_record ? owner_record->line : 0,
                                                   "SCAN_in_verifying_object", rule.object);
        LINE_CONTEXT rule_context =
            line_context(rule.line, "SCAN_in_verifying_occurrence_rule", rule.name);
        bool ok = true;
        if (rule.condition != 0)
            ok = expressions_.check_and_compile(rule.condition, DOMAIN_BOOLEEN, owner_record) && ok;
        if (rule.transitions.size() >= 2)
            ok = verify_alternatives(rule.transitions) && ok;
        for (PARSE_TRANSITION& transition : rule.transitions)
            ok = verify_transition(transition, owner, owner_record) && ok;
        return ok;
    }

    /// Alternatives are instantaneous; a last one without law takes the probability the others
    /// leave. Failures are put after the other alternatives: the default choice takes the
    /// first of the most probable ones, so a tie never defaults to a failure.
    bool verify_alternatives(std::vector<PARSE_TRANSITION>& transitions) {
        bool ok = true;
        for (std::size_t i = 0; i < transitions.size(); ++i) {
            const PARSE_TRANSITION& t = transitions[i];
            bool last = i + 1 == transitions.size();
            if (t.law == LAW_INS || (last && t.law == LAW_INCONNU))
                continue;
            if (reporter_.report("SCAN_transition_not_ins", t.line, text(t.name)))
                ok = false;
        }
        PARSE_TRANSITION& last = transitions.back();
        if (ok && last.law == LAW_INCONNU)
            complete_last_alternative(transitions);
        std::stable_partition(
            transitions.begin(), transitions.end(),
            [](const PARSE_TRANSITION& t) { return t.kind != TRANSITION_DEFAILLANCE; });
        return ok;
    }

    /// The last alternative receives INS(1.0 - (((p1 + p2) + p3) ...)), left untyped so that it
    /// is checked like any written parameter.
    void complete_last_alternative(std::vector<PARSE_TRANSITION>& transitions) {
        PARSE_TRANSITION& last = transitions.back();
        int line = last.line;
        PARSE_OPERAND sum;
        bool first = true;
        for (std::size_t i = 0; i + 1 < transitions.size(); ++i) {
            const std::vector<EXPR_NUMBER>& parameters = transitions[i].law_parameters;
            if (!TLV_ASSERT(!parameters.empty(), "law_without_parameter"))
                continue;
            // Compiled with its own transition, then again within the last one.
            expressions_.keep_for_recompilation(parameters.front());
            PARSE_OPERAND p = node_operand(parameters.front(), line);
            sum = first ? p : expressions_.make_node(UOP_ADD, sum, p, line);
            first = false;
        }
        if (first)
            return;
        PARSE_OPERAND rest = expressions_.make_node(UOP_SUB, real_operand(1.0, line), sum, line);
        last.law = LAW_INS;
        last.law_parameters.assign(1, rest.payload.node);
    }

    bool verify_transition(PARSE_TRANSITION& transition, RECORD_NUMBER owner,
                           const PARSE_OBJECT* owner_record) {
        LINE_CONTEXT context =
            line_context(transition.line, "SCAN_in_verifying_transition", transition.name);
        bool ok = true;
        int law = transition.law;
        if (law < LAW_INS || law > LAW_LAST) {
            reporter_.report("SCAN_unknown_law", transition.line, "");
            ok = false;
        } else {
            int expected = lawParameterCount(law);
            auto obtained = static_cast<int>(transition.law_parameters.size());
            bool right =
                expected == LAW_PAIRS ? obtained > 0 && obtained % 2 == 0 : obtained == expected;
            if (!right && reporter_.report("SCAN_error_nb_law_parameters", transition.line,
                                           expected, obtained))
                ok = false;
            // The parameters are checked even when their count is wrong: each may hold an
            // error of its own.
            for (std::size_t p = 0; p < transition.law_parameters.size(); ++p) {
                int domain = lawParameterIsInteger(law, static_cast<int>(p + 1)) ? DOMAIN_ENTIER
                                                                                 : DOMAIN_REEL;
                ok = expressions_.check_and_compile(transition.law_parameters[p], domain,
                                                    owner_record) &&
                     ok;
            }
        }
        ok = verify_actions(transition.inducing, owner) && ok;
        return ok;
    }

    PARSE_PARAM& model_;
    PARSE_EXPR_TAB& expressions_;
    ERROR_REPORTER& reporter_;
    SYMBOL_INDEX objects_by_name_;
    std::unordered_set<SYMBOL> type_names_;
    std::unordered_set<const PARSE_ATTRIBUTE*> failed_constants_;
};

} // namespace

bool verify(PARSE_PARAM& model) {
    register_verifier_messages();
    // Every parsed node is compiled once, and a few conversions are added.
    PARSE_TLV_EXPR_TAB& compiled = model.expressions.compiled();
    const std::size_t parsed = model.expressions.size();
    compiled.reserve(compiled.size() + parsed + parsed / 16);
    model.expressions.start_release();
    bool ok = VERIFIER(model).run();
    model.expressions.finish_release(ok);
    model.mark();
    return ok;
}
