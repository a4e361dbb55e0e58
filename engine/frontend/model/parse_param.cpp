/// @file
/// The model container.
#include "frontend/model/parse_param.h"

#include "foundations/process.h"
#include "frontend/model/frontend_messages.h"
#include "frontend/model/model_keywords.h"

#include <algorithm>

PARSE_PARAM::PARSE_PARAM() : expressions(symbols, PARSE_EXPR_TAB::model_block_size, 0) {
    register_model_keywords();
    register_frontend_messages();
    systems.equations = &equations;
    expressions.set_objects(&objects);
    create_implicit_groups();
    symbol_mark_ = symbols.pool_size();
}

PARSE_PARAM::~PARSE_PARAM() = default;

void PARSE_PARAM::create_implicit_groups() {
    groups.without_name_symbol = symbols.intern(without_name_key);
    groups.all_symbol = symbols.intern(all_key);
    groups.groups.push_back(PARSE_GROUP{{}, groups.without_name_symbol, 0, 0});
    groups.without_name = static_cast<RECORD_NUMBER>(groups.groups.size());
    groups.groups.push_back(PARSE_GROUP{{}, groups.all_symbol, 0, 0});
    groups.all = static_cast<RECORD_NUMBER>(groups.groups.size());
    group_sets.default_set = group_set_of({groups.without_name});
}

void PARSE_PARAM::clear() {
    system_index_.reset();
    group_index_.reset();
    type_index_.reset();
    symbols.clear();
    expressions.clear();
    equations.clear();
    systems.systems.clear();
    groups = PARSE_GROUP_TAB{};
    group_sets = PARSE_GROUP_SET_TAB{};
    objects.clear();
    types.clear();
    occurrences.clear();
    interactions.clear();
    saved_interactions.clear();
    steps.clear();
    saved_steps.clear();
    actions.clear();
    create_implicit_groups();
    symbol_mark_ = symbols.pool_size();
}

void PARSE_PARAM::mark() {
    symbol_mark_ = symbols.pool_size();
    expressions.mark();
}

void PARSE_PARAM::rollback() {
    symbols.truncate(symbol_mark_);
    expressions.rollback();
}

bool PARSE_PARAM::name_implicit_groups(int language) {
    // The texts come from the model-keyword catalogue in the model's language, whatever the
    // catalogue's own language is at this moment.
    DISPLAY_CATALOGUE& keywords = model_keyword_catalogue();
    LANGUAGE previous = keywords.language();
    keywords.set_language(language);
    std::string_view without_name = keywords.text_of(without_name_key);
    std::string_view all = keywords.text_of(all_key);
    keywords.set_language(previous);
    bool ok = true;
    std::string_view current = symbols.text(groups.without_name_symbol);
    if (current != without_name)
        ok = symbols.rename(current, without_name) && ok;
    current = symbols.text(groups.all_symbol);
    if (current != all)
        ok = symbols.rename(current, all) && ok;
    return ok;
}

RECORD_NUMBER PARSE_PARAM::group_set_of(const std::vector<RECORD_NUMBER>& listed) {
    // A set is {all, listed...}; the same groups in another order or repeated make the same
    // combination. The parser lists `all` first and every group once: such a list is already
    // the members, in their order, and is looked for without gathering them anew, which cost
    // two allocations at every rule and transition with groups.
    bool listed_are_members = !listed.empty() && listed[0] == groups.all;
    for (std::size_t i = 1; listed_are_members && i < listed.size(); ++i)
        listed_are_members =
            std::find(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(i), listed[i]) ==
            listed.begin() + static_cast<std::ptrdiff_t>(i);
    std::vector<RECORD_NUMBER> gathered;
    if (!listed_are_members) {
        gathered.push_back(groups.all);
        for (RECORD_NUMBER g : listed)
            if (std::find(gathered.begin(), gathered.end(), g) == gathered.end())
                gathered.push_back(g);
    }
    const std::vector<RECORD_NUMBER>& members = listed_are_members ? listed : gathered;
    // Every rule and transition with groups comes here: only sets of the same size can match.
    // The members are distinct, so a set of their size that holds each of them holds the same
    // groups, whatever its order: no set is copied or sorted.
    for (std::size_t i = 0; i < group_sets.sets.size(); ++i) {
        const std::vector<RECORD_NUMBER>& groups_of_set = group_sets.sets[i].groups;
        if (groups_of_set.size() != members.size())
            continue;
        if (std::all_of(members.begin(), members.end(), [&groups_of_set](RECORD_NUMBER g) {
                return std::find(groups_of_set.begin(), groups_of_set.end(), g) !=
                       groups_of_set.end();
            }))
            return static_cast<RECORD_NUMBER>(i + 1);
    }
    group_sets.sets.push_back(PARSE_GROUP_SET{members});
    auto number = static_cast<RECORD_NUMBER>(group_sets.sets.size());
    // The members as the new set holds them: `listed` could be a set that the push moved.
    for (RECORD_NUMBER g : group_sets.sets.back().groups)
        if (g >= 1 && g <= groups.groups.size())
            group(g).group_sets.push_back(number);
    return number;
}

namespace {

template <typename TABLE, typename NAME_OF>
RECORD_NUMBER first_named(const TABLE& table, SYMBOL name, NAME_OF name_of) {
    if (name == 0)
        return 0;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (name_of(table[i]) == name)
            return static_cast<RECORD_NUMBER>(i + 1);
    return 0;
}

} // namespace

RECORD_NUMBER PARSE_PARAM::object_number(SYMBOL name) const {
    return expressions.object_number_of(name);
}

RECORD_NUMBER PARSE_PARAM::attribute_number(RECORD_NUMBER object_no, SYMBOL name) const {
    if (object_no == 0 || object_no > objects.size())
        return 0;
    return first_named(object(object_no).attributes, name,
                       [](const PARSE_ATTRIBUTE& a) { return a.name; });
}

RECORD_NUMBER PARSE_PARAM::step_number(SYMBOL name) const {
    if (name == 0)
        return 0;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (std::find(steps[i].names.begin(), steps[i].names.end(), name) != steps[i].names.end())
            return static_cast<RECORD_NUMBER>(i + 1);
    return 0;
}

RECORD_NUMBER PARSE_PARAM::system_number(SYMBOL name) const {
    return system_index_.find(systems.systems, name, [](const PARSE_SYSTEM& s) { return s.name; });
}

RECORD_NUMBER PARSE_PARAM::group_number(SYMBOL name) const {
    return group_index_.find(groups.groups, name, [](const PARSE_GROUP& g) { return g.name; });
}

RECORD_NUMBER PARSE_PARAM::type_number(SYMBOL name) const {
    return type_index_.find(types, name, [](const PARSE_TYPE& t) { return t.name; });
}
