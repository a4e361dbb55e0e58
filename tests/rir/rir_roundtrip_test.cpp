/// @file
/// Every model of the fixtures and examples that loads is written as a compiled model, read
/// back, and compared table by table with the container it was written from.
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/model/operator_table.h"
#include "frontend/scanner.h"
#include "rir/rir_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// FIXTURES_DIR must be a string literal, since the second root is formed by joining adjacent
// literals. A root that does not exist makes the directory iterator throw, so a wrong path does
// not pass for an empty list.
std::vector<std::string> model_files() {
    std::vector<std::string> files;
    for (const char* root : {FIXTURES_DIR, FIXTURES_DIR "/../../examples"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.path().extension() == ".tv")
                files.push_back(entry.path().string());
    // Directory iteration has no defined order; sorting makes the models run in the same sequence
    // each time.
    std::sort(files.begin(), files.end());
    return files;
}

// The container keeps whole consequents where the compiled model keeps only action numbers. This
// reduces the first to the second, in the same order, for rules and transitions alike.
std::vector<RECORD_NUMBER> action_numbers(const std::vector<PARSE_CONSEQUENT>& actions) {
    std::vector<RECORD_NUMBER> numbers;
    for (const PARSE_CONSEQUENT& a : actions)
        numbers.push_back(a.action);
    return numbers;
}

// Table sizes are compared with ASSERT before any indexing, so a missing record ends the
// comparison instead of reading past a vector. A failed ASSERT leaves only this function; the
// caller goes on with its next model.
void expect_same_tables(const PARSE_PARAM& m, const RIR_MODEL& r) {
    EXPECT_EQ(r.symbols.pool(), m.symbols.pool());
    EXPECT_EQ(r.bucket_count, 1013);

    const PARSE_TLV_EXPR_TAB& nodes = m.expressions.compiled();
    ASSERT_EQ(r.expressions.size(), nodes.size());
    // Expression numbers run from 1 up to and including the size.
    for (EXPR_NUMBER n = 1; n <= nodes.size(); ++n) {
        const TLV_EXPR &a = nodes[n], &b = r.expressions[n];
        ASSERT_EQ(b.code, a.code) << "node " << n;
        // At most two operands are compared, and for an operator with fewer only those it has,
        // because an unused operand of the container is not stored. A node of arity 1 has just
        // `operand1` checked.
        int stored = std::min<int>(operator_row(a.code).arity, 2);
        const TLV_OPERAND* ops_a[2] = {&a.operand1, &a.operand2};
        const TLV_OPERAND* ops_b[2] = {&b.operand1, &b.operand2};
        for (int k = 0; k < stored; ++k) {
            EXPECT_EQ(ops_b[k]->form, ops_a[k]->form) << "node " << n;
            // Comparing the raw payload covers integers, reals and references alike, without
            // choosing a member by form.
            EXPECT_EQ(ops_b[k]->payload.raw, ops_a[k]->payload.raw) << "node " << n;
        }
        // The text also depends on the names of objects and attributes, so it shows that
        // references still lead to the same things in the model read back.
        EXPECT_EQ(r.expressions.text(n), nodes.text(n)) << "node " << n;
    }

    ASSERT_EQ(r.actions.size(), m.actions.size());
    for (std::size_t i = 0; i < m.actions.size(); ++i) {
        EXPECT_EQ(r.actions[i].kind, m.actions[i].kind);
        EXPECT_EQ(r.actions[i].target_object, m.actions[i].target_object);
        EXPECT_EQ(r.actions[i].target_attribute, m.actions[i].target_attribute);
        EXPECT_EQ(r.actions[i].operand, m.actions[i].operand);
    }

    ASSERT_EQ(r.objects.size(), m.objects.size());
    for (std::size_t o = 0; o < m.objects.size(); ++o) {
        const PARSE_OBJECT& a = m.objects[o];
        const RIR_OBJECT& b = r.objects[o];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.description, a.description);
        ASSERT_EQ(b.attributes.size(), a.attributes.size());
        for (std::size_t i = 0; i < a.attributes.size(); ++i) {
            const PARSE_ATTRIBUTE& x = a.attributes[i];
            const RIR_ATTRIBUTE& y = b.attributes[i];
            EXPECT_EQ(y.name, x.name);
            EXPECT_EQ(y.label, x.label);
            EXPECT_EQ(y.value, x.value);
            EXPECT_EQ(y.domain, x.domain);
            EXPECT_EQ(y.nature, x.nature);
            EXPECT_EQ(y.variable, x.variable);
            EXPECT_EQ(y.reinitialised, x.reinitialised);
            // Symbolic values are written for the symbolic domain alone. For any other domain the
            // list must come back empty, even if the container holds values.
            EXPECT_EQ(y.symbolic_values,
                      x.domain == DOMAIN_SYMBOLIC ? x.symbolic_values : std::vector<SYMBOL>{});
        }
        ASSERT_EQ(b.interfaces.size(), a.interfaces.size());
        for (std::size_t i = 0; i < a.interfaces.size(); ++i) {
            EXPECT_EQ(b.interfaces[i].name, a.interfaces[i].name);
            // An interface names its objects by symbol in the container but by object number in
            // the compiled model, so the expected list is built by looking each symbol up.
            std::vector<RECORD_NUMBER> numbers;
            for (SYMBOL s : a.interfaces[i].objects)
                numbers.push_back(m.object_number(s));
            EXPECT_EQ(b.interfaces[i].objects, numbers);
        }
    }

    ASSERT_EQ(r.steps.size(), m.steps.size());
    for (std::size_t i = 0; i < m.steps.size(); ++i) {
        EXPECT_EQ(r.steps[i].condition, m.steps[i].condition);
        EXPECT_EQ(r.steps[i].turn_count, m.steps[i].turn_count);
        EXPECT_EQ(r.steps[i].label, m.steps[i].label);
        EXPECT_EQ(r.steps[i].names, m.steps[i].names);
        EXPECT_EQ(r.steps[i].rules, m.steps[i].rules);
    }

    ASSERT_EQ(r.interactions.size(), m.interactions.size());
    for (std::size_t i = 0; i < m.interactions.size(); ++i) {
        const PARSE_INTERACTION& a = m.interactions[i];
        const RIR_INTERACTION& b = r.interactions[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.object, a.object);
        EXPECT_EQ(b.label, a.label);
        EXPECT_EQ(b.group_set, a.group_set);
        EXPECT_EQ(b.condition, a.condition);
        // Both branches are compared, so an action that moved from one to the other would show.
        EXPECT_EQ(b.then_actions, action_numbers(a.then_actions));
        EXPECT_EQ(b.else_actions, action_numbers(a.else_actions));
    }

    ASSERT_EQ(r.occurrences.size(), m.occurrences.size());
    for (std::size_t i = 0; i < m.occurrences.size(); ++i) {
        const PARSE_OCCURRENCE& a = m.occurrences[i];
        const RIR_OCCURRENCE& b = r.occurrences[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.object, a.object);
        EXPECT_EQ(b.group_set, a.group_set);
        EXPECT_EQ(b.condition, a.condition);
        // The container keeps a law on each transition, the compiled model one for the occurrence,
        // taken from the first transition. An occurrence without transitions gets 0, and testing
        // for that also avoids calling `front` on an empty vector.
        EXPECT_EQ(b.law, a.transitions.empty() ? 0 : a.transitions.front().law);
        ASSERT_EQ(b.transitions.size(), a.transitions.size());
        for (std::size_t t = 0; t < a.transitions.size(); ++t) {
            EXPECT_EQ(b.transitions[t].name, a.transitions[t].name);
            EXPECT_EQ(b.transitions[t].label, a.transitions[t].label);
            EXPECT_EQ(b.transitions[t].kind, a.transitions[t].kind);
            EXPECT_EQ(b.transitions[t].law_parameters, a.transitions[t].law_parameters);
            EXPECT_EQ(b.transitions[t].inducing, action_numbers(a.transitions[t].inducing));
        }
    }

    ASSERT_EQ(r.group_sets.size(), m.group_sets.sets.size());
    for (std::size_t i = 0; i < m.group_sets.sets.size(); ++i)
        EXPECT_EQ(r.group_sets[i].groups, m.group_sets.sets[i].groups);
    ASSERT_EQ(r.groups.size(), m.groups.groups.size());
    for (std::size_t g = 0; g < m.groups.groups.size(); ++g) {
        EXPECT_EQ(r.groups[g].name, m.groups.groups[g].name);
        EXPECT_EQ(r.groups[g].label, m.groups.groups[g].label);
        // The container lists the sets a group belongs to, while the compiled model has one byte
        // for each set. With three sets, a group listing 1 and 3 is expected as 1, 0, 1. Set
        // numbers count from 1, hence the `s - 1`.
        std::vector<std::uint8_t> membership(m.group_sets.sets.size(), 0);
        for (RECORD_NUMBER s : m.groups.groups[g].group_sets)
            membership[s - 1] = 1;
        EXPECT_EQ(r.groups[g].membership, membership);
    }

    ASSERT_EQ(r.systems.size(), m.systems.systems.size());
    for (std::size_t i = 0; i < m.systems.systems.size(); ++i) {
        EXPECT_EQ(r.systems[i].name, m.systems.systems[i].name);
        // Compared as stored: the systems refer to equations in the same way on both sides, so no
        // conversion is needed.
        EXPECT_EQ(r.systems[i].equations, m.systems.systems[i].equations);
    }
    ASSERT_EQ(r.equations.size(), m.equations.size());
    for (std::size_t i = 0; i < m.equations.size(); ++i) {
        const PARSE_EQUATION& a = m.equations[i];
        const RIR_EQUATION& b = r.equations[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.object, a.object);
        EXPECT_EQ(b.linear, a.linear);
        EXPECT_EQ(b.condition, a.condition);
        EXPECT_EQ(b.right_hand_side, a.right_hand_side);
        ASSERT_EQ(b.terms.size(), a.terms.size());
        for (std::size_t t = 0; t < a.terms.size(); ++t) {
            // The two sides name these fields differently, but both hold the same numbers, unlike
            // the interfaces above, where symbols had to be looked up.
            EXPECT_EQ(b.terms[t].object, a.terms[t].object_number);
            EXPECT_EQ(b.terms[t].attribute, a.terms[t].attribute_number);
            EXPECT_EQ(b.terms[t].coefficient, a.terms[t].coefficient);
        }
    }
}

// Writes and reads each model twice, once with `optimise(false)` and once with `optimise(true)`,
// over the same temporary file.
TEST(RirRoundTrip, EveryLoadableFixtureModel) {
    process_reporter().install_accumulator();
    std::string path =
        platform::join_path(platform::temp_dir(), std::to_string(::getpid()) + "_roundtrip.rir");
    int loaded = 0;
    for (const std::string& file : model_files()) {
        for (bool optimise : {false, true}) {
            SCOPED_TRACE(file + (optimise ? " (optimised)" : ""));
            // The process and scanner languages outlive a single model, so both are reset before
            // each load; otherwise one file's result could depend on the file loaded before it.
            set_process_language(LANG_NONE);
            scanner_set_language(0);
            // Loaded afresh for each setting, so that the second pass does not start from a model
            // the first has already been through.
            PARSE_PARAM model;
            if (!load(model, file.c_str()))
                continue; // fixtures of error messages
            // Must come before the write, so that the file and the later comparison both see the
            // model in its final state.
            model.optimise(optimise);
            ++loaded;
            ASSERT_TRUE(write_rir(model, path.c_str()));
            RIR_MODEL read;
            ASSERT_TRUE(read_rir(path.c_str(), read));
            expect_same_tables(model, read);
        }
    }
    platform::remove_file(path);
    process_reporter().remove_accumulator();
    // Files that do not load are skipped silently, so without this floor the test would pass
    // having compared nothing. Each pass counts separately: four loadable files, taken with both
    // settings, reach 8.
    EXPECT_GE(loaded, 8); // the examples and the valid fixtures, in both orders
}

} // namespace
