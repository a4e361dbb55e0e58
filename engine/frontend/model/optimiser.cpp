/// @file
/// Reordering of the interaction rules of each step: writers before readers, rules in a cycle
/// saturated together in their own sub-step, all other rules applied once.
#include "foundations/htable.h"
#include "frontend/model/block_table.h"
#include "frontend/model/parse_param.h"
#include "frontend/model/unit_closure.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

/// (object-name symbol, attribute-name symbol) packed as the low and high halves.
using OPT_KEY = std::uint64_t;

OPT_KEY key_of(SYMBOL object, SYMBOL attribute) {
    return static_cast<OPT_KEY>(object) | (static_cast<OPT_KEY>(attribute) << 32);
}

using UNIT_LIST = std::vector<std::uint32_t>;

/// Appends a unit unless it is already the last one listed: a unit registers each of its
/// keys once in a row.
void append_unit(UNIT_LIST& list, std::uint32_t unit) {
    if (list.empty() || list.back() != unit)
        list.push_back(unit);
}

struct OPT_ATTR {
    OPT_KEY key = 0;
    UNIT_LIST readers;
    UNIT_LIST writers;
};

struct opt_key_of {
    OPT_KEY operator()(const OPT_ATTR& a) const { return a.key; }
};
struct opt_key_hash {
    std::size_t operator()(OPT_KEY key) const { return static_cast<std::uint32_t>(key); }
};

/// Attribute uses of one optimisation, hashed by the object-name symbol. Its buckets hold a
/// hundredth of all variable attributes each, so a whole model's lookups would grow with the
/// square of its size: `find` goes through an index of the whole keys instead, which gives
/// the newest entry of a key as the buckets do.
class OPT_ATTR_TAB : public HTABLE<OPT_ATTR, OPT_KEY, opt_key_of, opt_key_hash> {
public:
    OPT_ATTR_TAB() : HTABLE(100, 10) {}

    OPT_ATTR& add(const OPT_ATTR& entry) {
        OPT_ATTR& added = HTABLE::add(entry);
        index_.insert_or_assign(entry.key, &added);
        return added;
    }
    OPT_ATTR* find(OPT_KEY key) {
        auto found = index_.find(key);
        return found == index_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<OPT_KEY, OPT_ATTR*> index_;
};

struct OPT_UNIT {
    UNIT_LIST dependencies;        // direct: the units whose writes this one reads
    RECORD_NUMBER source_rule = 0; // in the saved declaration-order table
    RECORD_NUMBER working_rule = 0;
    std::uint32_t action_index = 0; // 0 for a conditional unit
    PARSE_CONSEQUENT action;
    RECORD_NUMBER step = 0; // 0 once placed
    /// Units reachable from this one, itself included when it is in a cycle: the units are
    /// ordered by it, and nothing else of the closure is read, so its list is not kept.
    std::uint32_t closure_size = 0;
    bool in_cycle = false;
    bool cyclic() const { return in_cycle; }
};

using KEY_LIST = std::vector<OPT_KEY>;

class OPTIMISER {
public:
    explicit OPTIMISER(PARSE_PARAM& model) : model_(model), units_(10) {}

    void run() {
        create_units();
        link_dependencies();
        close_dependencies();
        rebuild_steps();
    }

private:
    /// Reads of a compiled expression: the variable attributes it refers to, directly or
    /// through nested nodes. Deep expressions are walked with an explicit stack.
    void read_expression(EXPR_NUMBER root, KEY_LIST& reads) {
        const PARSE_TLV_EXPR_TAB& nodes = model_.expressions.compiled();
        std::vector<EXPR_NUMBER> pending;
        if (nodes.valid(root))
            pending.push_back(root);
        while (!pending.empty()) {
            const TLV_EXPR& node = nodes[pending.back()];
            pending.pop_back();
            // The second operand is pushed first so that the first is visited first.
            for (const TLV_OPERAND* operand : {&node.operand2, &node.operand1}) {
                if (operand->form == OperandForm::ExprNumber) {
                    if (nodes.valid(operand->payload.node))
                        pending.push_back(operand->payload.node);
                } else if (operand->form == OperandForm::AttributeRef) {
                    read_attribute(operand->payload.attribute, reads);
                }
            }
        }
    }

    void read_attribute(const ATTRIBUTE_REF& ref, KEY_LIST& reads) {
        if (ref.object == 0 || ref.object > model_.objects.size())
            return;
        const PARSE_OBJECT& object = model_.object(ref.object);
        if (ref.attribute == 0 || ref.attribute > object.attributes.size())
            return;
        const PARSE_ATTRIBUTE& attribute = object.attributes[ref.attribute - 1];
        if (attribute.variable)
            reads.push_back(key_of(object.name, attribute.name));
    }

    void use_action(const PARSE_CONSEQUENT& action, KEY_LIST& reads, KEY_LIST& writes) {
        if (action.attribute != 0) {
            writes.push_back(key_of(action.object, action.attribute));
            read_expression(action.value, reads);
            return;
        }
        RECORD_NUMBER system = action.value;
        if (system == 0 || system > model_.systems.systems.size())
            return;
        for (RECORD_NUMBER e : model_.systems.systems[system - 1].equations) {
            if (e == 0 || e > model_.equations.size())
                continue;
            const PARSE_EQUATION& equation = model_.equations[e - 1];
            read_expression(equation.condition, reads);
            read_expression(equation.right_hand_side, reads);
            for (const PARSE_TERM& term : equation.terms) {
                read_expression(term.coefficient, reads);
                writes.push_back(key_of(term.object, term.attribute));
            }
        }
    }

    void register_unit(std::uint32_t unit, const KEY_LIST& reads, const KEY_LIST& writes) {
        for (OPT_KEY k : reads)
            if (OPT_ATTR* entry = attributes_.find(k))
                append_unit(entry->readers, unit);
        for (OPT_KEY k : writes)
            if (OPT_ATTR* entry = attributes_.find(k))
                append_unit(entry->writers, unit);
    }

    std::uint32_t new_unit(const OPT_UNIT& unit) {
        return static_cast<std::uint32_t>(units_.add(unit));
    }

    void create_units() {
        for (const PARSE_OBJECT& object : model_.objects)
            for (const PARSE_ATTRIBUTE& attribute : object.attributes)
                if (attribute.variable)
                    attributes_.add(OPT_ATTR{key_of(object.name, attribute.name), {}, {}});

        model_.interactions.clear();
        model_.interactions.reserve(model_.saved_interactions.size());
        for (std::size_t r = 0; r < model_.saved_interactions.size(); ++r) {
            const PARSE_INTERACTION& rule = model_.saved_interactions[r];
            auto source = static_cast<RECORD_NUMBER>(r + 1);
            KEY_LIST reads, writes;
            if (rule.condition != 0) {
                PARSE_INTERACTION copy = rule;
                copy.steps.clear();
                model_.interactions.push_back(copy);
                auto working = static_cast<RECORD_NUMBER>(model_.interactions.size());
                read_expression(rule.condition, reads);
                for (const PARSE_CONSEQUENT& a : rule.then_actions)
                    use_action(a, reads, writes);
                for (const PARSE_CONSEQUENT& a : rule.else_actions)
                    use_action(a, reads, writes);
                for (RECORD_NUMBER step : rule.steps) {
                    OPT_UNIT unit;
                    unit.source_rule = source;
                    unit.working_rule = working;
                    unit.step = step;
                    register_unit(new_unit(unit), reads, writes);
                }
                continue;
            }
            for (std::size_t a = 0; a < rule.then_actions.size(); ++a) {
                reads.clear();
                writes.clear();
                use_action(rule.then_actions[a], reads, writes);
                for (RECORD_NUMBER step : rule.steps) {
                    OPT_UNIT unit;
                    unit.source_rule = source;
                    unit.action_index = static_cast<std::uint32_t>(a + 1);
                    unit.action = rule.then_actions[a];
                    unit.step = step;
                    register_unit(new_unit(unit), reads, writes);
                }
            }
        }
    }

    void link_dependencies() {
        attributes_.for_each([this](OPT_ATTR& entry) {
            for (std::uint32_t r : entry.readers)
                for (std::uint32_t w : entry.writers) {
                    OPT_UNIT& reader = units_[r];
                    if (reader.step != units_[w].step)
                        continue;
                    if (std::find(reader.dependencies.begin(), reader.dependencies.end(), w) ==
                        reader.dependencies.end())
                        reader.dependencies.push_back(w);
                }
        });
    }

    /// Counts the units each unit reaches and tells whether it reaches itself.
    void close_dependencies() {
        UNIT_GRAPH graph;
        for (std::uint32_t u = 1; u <= units_.size(); ++u)
            graph.addUnit(units_[u].dependencies);
        const std::vector<UNIT_CLOSURE> closures = closeUnits(graph);
        for (std::uint32_t u = 1; u <= units_.size(); ++u) {
            OPT_UNIT& unit = units_[u];
            unit.closure_size = closures[u].size;
            unit.in_cycle = closures[u].cyclic;
            UNIT_LIST().swap(unit.dependencies);
        }
    }

    RECORD_NUMBER append_sub_step(const PARSE_STEP& saved, int n) {
        PARSE_STEP sub = saved;
        sub.turn_count = 1;
        sub.rules.clear();
        if (n > 0 && !sub.names.empty()) {
            std::string name = model_.symbols.text(saved.names.front());
            name += '_';
            name += std::to_string(n);
            sub.names.front() = model_.symbols.intern(name);
        }
        model_.steps.push_back(sub);
        return static_cast<RECORD_NUMBER>(model_.steps.size());
    }

    void place(std::uint32_t u, bool merging, RECORD_NUMBER sub_step, RECORD_NUMBER& merge_target) {
        OPT_UNIT& unit = units_[u];
        const PARSE_INTERACTION& source = model_.saved_interactions[unit.source_rule - 1];
        bool action_unit = unit.action_index != 0;
        unit.step = 0;
        if (merging && action_unit && merge_target != 0 &&
            model_.interactions[merge_target - 1].group_set == source.group_set) {
            model_.interactions[merge_target - 1].then_actions.push_back(unit.action);
            return;
        }
        if (unit.working_rule == 0) {
            PARSE_INTERACTION rule;
            rule.name = source.name;
            if (unit.action_index > 1) {
                std::string name = model_.symbols.text(source.name);
                name += '_';
                name += std::to_string(unit.action_index);
                rule.name = model_.symbols.intern(name);
            }
            rule.object = source.object;
            rule.group_set = source.group_set;
            rule.then_actions.push_back(unit.action);
            model_.interactions.push_back(rule);
            unit.working_rule = static_cast<RECORD_NUMBER>(model_.interactions.size());
        }
        model_.interactions[unit.working_rule - 1].steps.push_back(sub_step);
        model_.steps[sub_step - 1].rules.push_back(unit.working_rule);
        merge_target = action_unit ? unit.working_rule : 0;
    }

    void rebuild_steps() {
        model_.steps.clear();
        for (PARSE_INTERACTION& rule : model_.interactions)
            rule.steps.clear();
        // The units in the order the steps take them: by step, by closure size, then by
        // number. Each step then goes through its own units once, level after level. (The
        // step is copied: placing a unit clears its own.)
        struct PLACE {
            RECORD_NUMBER step;
            std::uint32_t level;
            std::uint32_t unit;
            bool operator<(const PLACE& other) const {
                return std::tie(step, level, unit) < std::tie(other.step, other.level, other.unit);
            }
        };
        std::vector<PLACE> order;
        order.reserve(units_.size());
        for (std::uint32_t u = 1; u <= units_.size(); ++u)
            order.push_back({units_[u].step, units_[u].closure_size, u});
        std::sort(order.begin(), order.end());
        std::vector<std::uint32_t> cyclic, acyclic;
        auto at = order.begin();
        for (std::size_t k = 1; k <= model_.saved_steps.size(); ++k) {
            const PARSE_STEP& saved = model_.saved_steps[k - 1];
            int sub_count = 0;
            RECORD_NUMBER current = append_sub_step(saved, 0);
            bool holds_acyclic = false;
            RECORD_NUMBER merge_target = 0;
            while (at != order.end() && at->step < k) // units of no step are never placed
                ++at;
            while (at != order.end() && at->step == k) {
                // One level: the units of one closure size, the cyclic ones apart.
                const std::uint32_t level = at->level;
                cyclic.clear();
                acyclic.clear();
                for (; at != order.end() && at->step == k && at->level == level; ++at)
                    (units_[at->unit].cyclic() ? cyclic : acyclic).push_back(at->unit);
                const bool last_level = at == order.end() || at->step != k;
                if (!cyclic.empty()) {
                    if (holds_acyclic) {
                        current = append_sub_step(saved, ++sub_count);
                        holds_acyclic = false;
                    }
                    model_.steps[current - 1].turn_count = 0;
                    for (std::uint32_t u : cyclic)
                        place(u, false, current, merge_target);
                    merge_target = 0;
                    if (!(acyclic.empty() && last_level)) {
                        current = append_sub_step(saved, ++sub_count);
                        holds_acyclic = false;
                    }
                }
                for (std::uint32_t u : acyclic)
                    place(u, true, current, merge_target);
                if (!acyclic.empty())
                    holds_acyclic = true;
            }
        }
    }

    PARSE_PARAM& model_;
    OPT_ATTR_TAB attributes_;
    BLOCTAB<OPT_UNIT> units_;
};

} // namespace

bool PARSE_PARAM::optimise(bool flag) {
    if (flag && !optimised()) {
        saved_interactions = interactions;
        saved_steps = steps;
        OPTIMISER(*this).run();
    } else if (!flag && optimised()) {
        interactions = saved_interactions;
        steps = saved_steps;
        saved_interactions.clear();
        saved_steps.clear();
    }
    return true;
}
