/// @file
/// The model container: implicit groups, group sets, lookups, mark and rollback, clear.
#include "frontend/model/parse_param.h"

#include <gtest/gtest.h>

namespace {

// Interns every name in the symbol table of `m`, so the symbols mean something only together with
// that container. The object is returned by value and not stored; the caller must push it into
// `m.objects` before the lookups can find it.
PARSE_OBJECT object_named(PARSE_PARAM& m, const char* name, std::vector<const char*> attributes) {
    PARSE_OBJECT o;
    o.name = m.symbols.intern(name);
    for (const char* a : attributes) {
        PARSE_ATTRIBUTE att;
        att.name = m.symbols.intern(a);
        att.object = o.name;
        att.domain = DOMAIN_BOOLEEN;
        o.attributes.push_back(att);
    }
    return o;
}

// Record numbers start at 1, so group 1 is `groups.groups[0]`. That leaves 0 free to mean "not
// found" in the lookups tested below.
TEST(ParseParam, StartsWithTheImplicitGroupsAndTheDefaultSet) {
    PARSE_PARAM m;
    ASSERT_EQ(m.groups.groups.size(), 2u);
    EXPECT_EQ(m.groups.without_name, 1u);
    EXPECT_EQ(m.groups.all, 2u);
    EXPECT_STREQ(m.symbols.text(m.group(1).name), "TLV0_group_without_name");
    EXPECT_STREQ(m.symbols.text(m.group(2).name), "TLV0_group_all");
    ASSERT_EQ(m.group_sets.sets.size(), 1u);
    EXPECT_EQ(m.group_sets.default_set, 1u);
    EXPECT_EQ(m.group_set(1).groups, (std::vector<RECORD_NUMBER>{2, 1})); // {all, without name}
    EXPECT_EQ(m.group(1).group_sets, std::vector<RECORD_NUMBER>{1});
    EXPECT_EQ(m.group(2).group_sets, std::vector<RECORD_NUMBER>{1});
}

// Renaming changes the text behind a symbol and leaves its number alone. Records that hold the
// symbol, such as the group itself, stay valid, while the old text can no longer be found and
// gives 0.
TEST(ParseParam, ImplicitGroupsTakeTheModelLanguageKeepingTheirSymbols) {
    PARSE_PARAM m;
    SYMBOL without_name = m.groups.without_name_symbol;
    SYMBOL all = m.groups.all_symbol;
    ASSERT_TRUE(m.name_implicit_groups(1));
    EXPECT_EQ(m.symbols.find("SANS_NOM"), without_name);
    EXPECT_EQ(m.symbols.find("TOUT"), all);
    EXPECT_EQ(m.symbols.find("TLV0_group_all"), 0u);
    // a later parse in the other language renames them again, in the room of the keys
    ASSERT_TRUE(m.name_implicit_groups(2));
    EXPECT_EQ(m.symbols.find("WITHOUT_NAME"), without_name);
    EXPECT_EQ(m.symbols.find("ALL"), all);
    EXPECT_EQ(m.group_number(m.symbols.find("ALL")), 2u);
}

// Two symbols must not share one text. With "TOUT" already interned, the call for language 1
// returns false and the group of all rules keeps its key text.
TEST(ParseParam, RenamingFailsWhenTheTextIsAlreadyAName) {
    PARSE_PARAM m;
    m.symbols.intern("TOUT"); // e.g. an object of that name
    EXPECT_FALSE(m.name_implicit_groups(1));
    EXPECT_STREQ(m.symbols.text(m.groups.all_symbol), "TLV0_group_all");
}

TEST(ParseParam, EqualCombinationsShareOneGroupSet) {
    PARSE_PARAM m;
    for (const char* g : {"G1", "G2"})
        m.groups.groups.push_back(PARSE_GROUP{{}, m.symbols.intern(g), 0, 0});
    // G1 and G2 come after the two implicit groups, so they are groups 3 and 4. Set 1 is the
    // default, hence the first new combination becomes set 2 and the next one set 3.
    RECORD_NUMBER a = m.group_set_of({3});
    RECORD_NUMBER b = m.group_set_of({3, 4});
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(m.group_set_of({3}), a);
    // Order and repetition do not make a new combination: {4, 3} and {3, 3, 4} both find the set
    // first made for {3, 4}.
    EXPECT_EQ(m.group_set_of({4, 3}), b);
    EXPECT_EQ(m.group_set_of({3, 3, 4}), b);
    // The group of all rules, number 2, is put in front of the groups asked for, so {3, 4} is
    // stored as {2, 3, 4}. The lines after it check the links back: a group lists the sets that
    // contain it, in the order they were made.
    EXPECT_EQ(m.group_set(b).groups, (std::vector<RECORD_NUMBER>{2, 3, 4}));
    EXPECT_EQ(m.group(2).group_sets, (std::vector<RECORD_NUMBER>{1, 2, 3}));
    EXPECT_EQ(m.group(3).group_sets, (std::vector<RECORD_NUMBER>{2, 3}));
    EXPECT_EQ(m.group(4).group_sets, (std::vector<RECORD_NUMBER>{3}));
    EXPECT_EQ(m.group(1).group_sets, (std::vector<RECORD_NUMBER>{1}));
    // the groups of all rules alone is another combination than the default set
    EXPECT_EQ(m.group_set_of({}), 4u);
}

// Two objects are called P, and the name gives the first, number 1; the second is reached only by
// its number, as in `attribute_number(3, ...)`. Symbol 0, an unused name and object number 9 of 3
// all give 0.
TEST(ParseParam, LookupsFindTheFirstRecordOfAName) {
    PARSE_PARAM m;
    m.objects.push_back(object_named(m, "P", {"marche", "panne"}));
    m.objects.push_back(object_named(m, "V", {"ouverte"}));
    m.objects.push_back(object_named(m, "P", {"other"}));
    EXPECT_EQ(m.object_number(m.symbols.find("P")), 1u);
    EXPECT_EQ(m.object_number(m.symbols.find("V")), 2u);
    EXPECT_EQ(m.object_number(m.symbols.intern("absent")), 0u);
    EXPECT_EQ(m.object_number(0), 0u);
    EXPECT_EQ(m.attribute_number(1, m.symbols.find("panne")), 2u);
    EXPECT_EQ(m.attribute_number(1, m.symbols.find("other")), 0u);
    EXPECT_EQ(m.attribute_number(3, m.symbols.find("other")), 1u);
    EXPECT_EQ(m.attribute_number(9, m.symbols.find("panne")), 0u);

    PARSE_STEP s1, s2;
    s1.names = {m.symbols.intern("e1")};
    s2.names = {m.symbols.intern("e2"), m.symbols.intern("propagation")};
    m.steps = {s1, s2};
    // A step answers to any of its names, so "e2" and "propagation" both lead to step 2.
    EXPECT_EQ(m.step_number(m.symbols.find("propagation")), 2u);
    EXPECT_EQ(m.step_number(m.symbols.find("e2")), 2u);
    EXPECT_EQ(m.step_number(m.symbols.find("e1")), 1u);

    m.systems.systems.push_back(PARSE_SYSTEM{{}, m.symbols.intern("S"), 0});
    m.types.push_back(PARSE_TYPE{{}, m.symbols.intern("Pompe"), 0});
    EXPECT_EQ(m.system_number(m.symbols.find("S")), 1u);
    EXPECT_EQ(m.type_number(m.symbols.find("Pompe")), 1u);
    EXPECT_EQ(m.group_number(m.groups.all_symbol), 2u);
}

TEST(ParseParam, RollbackForgetsWhatFollowedTheMark) {
    PARSE_PARAM m;
    m.objects.push_back(object_named(m, "P", {"marche"}));
    PARSE_EXPR e;
    e.code = 84;
    m.expressions.add_node(e);
    // The object and the first expression node are added before the mark and must survive. What is
    // added after it, a symbol, a second node and a compiled record, must go.
    m.mark();
    std::size_t pool = m.symbols.pool_size();

    SYMBOL typed = m.symbols.intern("typed_by_user");
    m.expressions.add_node(e);
    m.expressions.compiled().add(TLV_EXPR{});
    EXPECT_EQ(m.expressions.size(), 2u);
    m.rollback();
    EXPECT_EQ(m.symbols.pool_size(), pool);
    EXPECT_EQ(m.symbols.find("typed_by_user"), 0u);
    EXPECT_EQ(m.object_number(m.symbols.find("P")), 1u);
    EXPECT_EQ(m.attribute_number(1, m.symbols.find("marche")), 1u);
    EXPECT_EQ(m.expressions.size(), 1u);
    EXPECT_EQ(m.expressions.compiled().size(), 0u);
    // The symbol pool is cut back to its marked length, so interning the same text again gives the
    // same number as before the rollback.
    EXPECT_GE(m.symbols.intern("typed_by_user"), pool + 1);
    EXPECT_EQ(m.symbols.find("typed_by_user"), typed);
}

TEST(ParseParam, ClearEmptiesEverythingButTheImplicitGroups) {
    PARSE_PARAM m;
    m.objects.push_back(object_named(m, "P", {"a"}));
    m.interactions.push_back(PARSE_INTERACTION{});
    m.saved_interactions.push_back(PARSE_INTERACTION{});
    m.saved_steps.push_back(PARSE_STEP{});
    m.actions.push_back(TLV_AFFECTATION{});
    m.expressions.add_node(PARSE_EXPR{});
    m.groups.groups.push_back(PARSE_GROUP{{}, m.symbols.intern("G"), 0, 0});
    // Group 3 is G, so this makes a second group set. It must disappear, and so must the link to
    // it in group 2, which ends with set 1 alone.
    m.group_set_of({3});
    // The implicit groups are renamed first to show that `clear` brings their key texts back
    // rather than keeping the last language.
    ASSERT_TRUE(m.name_implicit_groups(1));
    m.clear();
    EXPECT_TRUE(m.objects.empty());
    EXPECT_TRUE(m.interactions.empty());
    EXPECT_TRUE(m.saved_interactions.empty());
    EXPECT_TRUE(m.saved_steps.empty());
    EXPECT_FALSE(m.optimised());
    EXPECT_TRUE(m.actions.empty());
    EXPECT_EQ(m.expressions.size(), 0u);
    EXPECT_EQ(m.symbols.find("P"), 0u);
    EXPECT_EQ(m.symbols.find("TOUT"), 0u);
    ASSERT_EQ(m.groups.groups.size(), 2u);
    EXPECT_STREQ(m.symbols.text(m.groups.all_symbol), "TLV0_group_all");
    ASSERT_EQ(m.group_sets.sets.size(), 1u);
    EXPECT_EQ(m.group(2).group_sets, std::vector<RECORD_NUMBER>{1});
}

} // namespace
