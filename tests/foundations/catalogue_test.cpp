/// @file
/// Display catalogue lookups and the language option.
#include "foundations/catalogue.h"

#include <gtest/gtest.h>

TEST(ParseLanguage, Cases) {
    struct CASE {
        const char* text;
        bool ok;
        LANGUAGE language;
    } cases[] = {
        {nullptr, true, 0}, {"", true, 0},        {"f", true, 1},       {"francais", true, 1},
        {"e", true, 2},     {"english", true, 2}, {"anglais", true, 2}, {"F", false, 9},
        {"E", false, 9},    {"A", false, 9},      {"x", false, 9},      {"1", false, 9},
    };
    for (const CASE& c : cases) {
        // 9 is given by none of the accepted texts, so a refused text shows that it leaves the
        // caller's value alone. Null and the empty text are accepted and have to write 0 over it.
        LANGUAGE language = 9;
        EXPECT_EQ(parse_language(c.text, language), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(language, c.language) << (c.text ? c.text : "(null)");
    }
}

TEST(DisplayCatalogue, TextsByLanguageAndDefaults) {
    DISPLAY_CATALOGUE cat;
    // The row of nulls closes the table, and the call passes no row count. T_nothing has a key but
    // no text, so it is an ordinary row and does not end the table.
    const DISPLAY_MESSAGE_ROW rows[] = {
        {"T_true", "VRAI", "TRUE"},
        {"T_french_only", "seulement", nullptr},
        {"T_nothing", nullptr, nullptr},
        {nullptr, nullptr, nullptr},
    };
    cat.register_texts(rows);
    EXPECT_STREQ(cat.text_of("T_true"), "VRAI"); // language 0 reads French
    EXPECT_STREQ(cat.text_of("T_french_only"), "seulement");
    EXPECT_STREQ(cat.text_of("T_unknown_key"), "Undefined message");
    cat.set_language(LANG_ENGLISH);
    EXPECT_STREQ(cat.text_of("T_true"), "TRUE");
    // In English a missing text falls back to the French one. With neither, the key reads as an
    // unknown key does.
    EXPECT_STREQ(cat.text_of("T_french_only"), "seulement");
    EXPECT_STREQ(cat.text_of("T_nothing"), "Undefined message");
    cat.set_language(LANG_FRENCH);
    EXPECT_STREQ(cat.text_of("T_true"), "VRAI");
}

TEST(DisplayCatalogue, NewerRegistrationWins) {
    DISPLAY_CATALOGUE cat;
    const DISPLAY_MESSAGE_ROW first[] = {{"T_again", "un", "one"}, {nullptr, nullptr, nullptr}};
    const DISPLAY_MESSAGE_ROW second[] = {{"T_again", "deux", "two"}, {nullptr, nullptr, nullptr}};
    cat.register_texts(first);
    cat.register_texts(second);
    // No language was set, so the French column is read: "deux" comes from the second table,
    // although "un" was registered first.
    EXPECT_STREQ(cat.text_of("T_again"), "deux");
}

TEST(DisplayCatalogue, MatchText) {
    DISPLAY_CATALOGUE cat;
    const DISPLAY_MESSAGE_ROW rows[] = {{"T_vrai", "VRAI", "TRUE"}, {nullptr, nullptr, nullptr}};
    cat.register_texts(rows);
    SYMBOL key = message_keys().find("T_vrai");
    // The result names the form that matched: 3 the key itself, 1 the French text, 2 the English
    // text, 0 none. With false both texts are tried whatever the catalogue's language; with true
    // the other language's text is left out.
    EXPECT_EQ(cat.match_text(key, "T_vrai", false), 3);
    EXPECT_EQ(cat.match_text(key, "VRAI", false), 1);
    EXPECT_EQ(cat.match_text(key, "TRUE", false), 2);
    EXPECT_EQ(cat.match_text(key, "true", false), 0); // case-sensitive
    EXPECT_EQ(cat.match_text(key, "TRUE", true), 0);  // French catalogue: English not tried
    cat.set_language(LANG_ENGLISH);
    EXPECT_EQ(cat.match_text(key, "TRUE", true), 2);
    EXPECT_EQ(cat.match_text(key, "VRAI", true), 0);
}

TEST(CorrespTab, ManyKeysAcrossBlocks) {
    CORRESP_TAB<DISPLAY_MESSAGE> tab;
    for (SYMBOL s = 1; s <= 5000; ++s)
        tab.add({s, DISPLAY_MESSAGE{}});
    EXPECT_EQ(tab.size(), 5000u);
    // 1009 * 3 + 7 is 3034, well inside the keys 1 to 5000 added above; 5001 is the first number
    // past them.
    EXPECT_NE(tab.find(1009 * 3 + 7), nullptr);
    EXPECT_EQ(tab.find(5001), nullptr);
}
