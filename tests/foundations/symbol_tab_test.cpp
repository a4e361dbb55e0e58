/// @file
/// Interning, pool layout, rename, truncate and rebuild of the symbol table.
#include "foundations/symbol_tab.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(SymbolTab, EmptyStringIsSymbolOneAndZeroIsNone) {
    SYMBOL_TAB t;
    EXPECT_EQ(t.find(""), 1u);
    EXPECT_STREQ(t.text(0), "");
    EXPECT_STREQ(t.text(1), "");
    EXPECT_EQ(t.intern(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(t.pool_size(), 1u);
}

TEST(SymbolTab, SymbolIsPoolPositionPlusOne) {
    SYMBOL_TAB t;
    SYMBOL a = t.intern("POMPE");
    SYMBOL b = t.intern("Vanne", 3);
    SYMBOL c = t.intern("x");
    EXPECT_EQ(a, 2u);                // after the empty string's NUL
    EXPECT_EQ(b, a + 6);             // "POMPE" and its NUL
    EXPECT_EQ(c, b + 6 + 3);         // "Vanne", its NUL and three reserved bytes
    EXPECT_EQ(t.intern("POMPE"), a); // same string, same symbol
    EXPECT_NE(t.intern("pompe"), a); // case matters
    EXPECT_STREQ(t.text(b), "Vanne");
    std::string pool(t.pool().begin(), t.pool().end());
    EXPECT_EQ(pool, std::string("\0POMPE\0Vanne\0\0\0\0x\0pompe\0", 24));
}

TEST(SymbolTab, HashTakesBytesAsSigned) {
    // h = (h << 4) + ((h & 15) ^ c), c sign-extended; values computed by hand.
    EXPECT_EQ(SYMBOL_TAB::hash(""), 0u);
    EXPECT_EQ(SYMBOL_TAB::hash("A"), 65u);
    EXPECT_EQ(SYMBOL_TAB::hash("AB"), ((65u << 4) + ((65u & 15) ^ 66u)) % 1013);
    EXPECT_EQ(SYMBOL_TAB::hash("\xE9"), 0xFFFFFFE9u % 1013);
}

TEST(SymbolTab, RenameInPlaceKeepsSymbolAndMovesBucket) {
    SYMBOL_TAB t;
    SYMBOL all = t.intern("TLV0_group_all");
    SYMBOL other = t.intern("next");
    ASSERT_TRUE(t.rename("TLV0_group_all", "TOUT"));
    EXPECT_EQ(t.find("TOUT"), all);
    EXPECT_EQ(t.find("TLV0_group_all"), 0u);
    EXPECT_STREQ(t.text(all), "TOUT");
    EXPECT_STREQ(t.text(other), "next");
    // the old name can be interned again as a new symbol
    EXPECT_GT(t.intern("TLV0_group_all"), other);
}

TEST(SymbolTab, RenameRefusals) {
    SYMBOL_TAB t;
    t.intern("ab");
    t.intern("cd");
    SYMBOL room = t.intern("ef", 2);
    t.intern("gh");
    EXPECT_FALSE(t.rename("ab", "cd"));  // new text already a symbol
    EXPECT_FALSE(t.rename("zz", "yy"));  // old text unknown
    EXPECT_FALSE(t.rename("ab", "abc")); // no room: would overwrite "cd"
    EXPECT_TRUE(t.rename("ef", "efgh")); // fits the two reserved bytes
    EXPECT_EQ(t.find("efgh"), room);
    EXPECT_FALSE(t.rename("efgh", "efghi"));
    EXPECT_STREQ(t.text(t.find("gh")), "gh");
    // the last string may not grow past the end of the pool either
    EXPECT_FALSE(t.rename("gh", "ghi"));
    // shrinking clears the rest of the room
    EXPECT_TRUE(t.rename("efgh", "e"));
    EXPECT_EQ(t.pool()[room - 1 + 1], '\0');
    EXPECT_EQ(t.pool()[room - 1 + 3], '\0');
}

TEST(SymbolTab, TruncateForgetsNamesFromTheMark) {
    SYMBOL_TAB t;
    SYMBOL kept = t.intern("kept");
    std::size_t mark = t.pool_size();
    SYMBOL lost = t.intern("user_expression_name");
    t.intern("another");
    t.truncate(mark);
    EXPECT_EQ(t.pool_size(), mark);
    EXPECT_EQ(t.find("kept"), kept);
    EXPECT_EQ(t.find("user_expression_name"), 0u);
    EXPECT_EQ(t.find("another"), 0u);
    SYMBOL again = t.intern("another");
    EXPECT_GE(again, mark + 1);
    EXPECT_EQ(again, lost); // appended where the forgotten names were
    EXPECT_EQ(t.symbol_count(), 3u);
}

TEST(SymbolTab, RebuildFromPoolFindsEveryString) {
    SYMBOL_TAB t;
    SYMBOL a = t.intern("alpha", 4);
    SYMBOL b = t.intern("\xC9tat");
    SYMBOL c = t.intern("gamma");
    ASSERT_TRUE(t.rename("alpha", "alphabet"));
    std::vector<char> bytes = t.pool();

    SYMBOL_TAB u;
    ASSERT_TRUE(u.load_pool(bytes.data(), bytes.size()));
    EXPECT_EQ(u.find("alphabet"), a);
    EXPECT_EQ(u.find("\xC9tat"), b);
    EXPECT_EQ(u.find("gamma"), c);
    EXPECT_EQ(u.find(""), 1u);
    EXPECT_EQ(u.symbol_count(), 4u);
    EXPECT_EQ(u.pool(), bytes);
    // interning after a rebuild appends to the loaded pool
    EXPECT_EQ(u.intern("delta"), bytes.size() + 1);
}

TEST(SymbolTab, LoadPoolRejectsBytesThatAreNotAPool) {
    SYMBOL_TAB t;
    EXPECT_FALSE(t.load_pool("", 0));
    EXPECT_FALSE(t.load_pool("a\0", 2));   // does not start with the empty string
    EXPECT_FALSE(t.load_pool("\0abc", 4)); // last string not terminated
    EXPECT_EQ(t.pool_size(), 1u);          // left cleared, still usable
    EXPECT_EQ(t.intern("x"), 2u);
}

TEST(SymbolTab, ClearAndManyNames) {
    SYMBOL_TAB t;
    std::vector<SYMBOL> symbols;
    for (int i = 0; i < 20000; ++i)
        symbols.push_back(t.intern("name" + std::to_string(i)));
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(t.find("name" + std::to_string(i)), symbols[i]);
    t.clear();
    EXPECT_EQ(t.pool_size(), 1u);
    EXPECT_EQ(t.find("name0"), 0u);
    EXPECT_EQ(t.intern("name0"), 2u);
}

TEST(SymbolTab, EmbeddedNulInternsThePrefix) {
    SYMBOL_TAB t;
    SYMBOL s = t.intern(std::string_view("ab\0cd", 5));
    EXPECT_EQ(s, t.find("ab"));
}

TEST(SymbolTab, ManyRenamesAndATruncateKeepEveryOtherNameFound) {
    // Enough names for the index to grow several times and for runs of colliding cells, so
    // that a rename's removal has to move later cells of a run back.
    constexpr int count = 40000;
    SYMBOL_TAB t;
    std::vector<SYMBOL> symbols;
    for (int i = 0; i < count; ++i)
        symbols.push_back(t.intern("name_" + std::to_string(i), 4));
    for (int i = 0; i < count; i += 3)
        ASSERT_TRUE(t.rename("name_" + std::to_string(i), "r" + std::to_string(i)));
    for (int i = 0; i < count; ++i) {
        const std::string before = "name_" + std::to_string(i);
        const std::string after = "r" + std::to_string(i);
        if (i % 3 == 0) {
            ASSERT_EQ(t.find(after), symbols[i]) << after;
            ASSERT_EQ(t.find(before), 0u) << before;
        } else {
            ASSERT_EQ(t.find(before), symbols[i]) << before;
        }
    }
    const std::size_t mark = symbols[count / 2] - 1;
    t.truncate(mark);
    EXPECT_EQ(t.symbol_count(), static_cast<std::size_t>(count / 2 + 1));
    EXPECT_EQ(t.find("r0"), symbols[0]);
    EXPECT_EQ(t.find("name_1"), symbols[1]);
    EXPECT_EQ(t.find("name_" + std::to_string(count / 2 + 1)), 0u);
    EXPECT_EQ(t.intern("name_" + std::to_string(count - 1)), mark + 1);
}
