/// @file
/// Paths of the front end that its other tests pass by: the scanner's patterns cut short (what
/// a pattern starts with but does not complete is given back as the shorter tokens), names
/// of every length with and without a NUL byte, and context lines made long after their
/// construct was entered, once the symbol table has grown.
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "parser.hpp"
#include "scanner_test_state.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Each case runs through the fixture below. The text is scanned from memory, the codes and token
// texts are gathered side by side, and both lists are compared whole with the messages. An entry
// of `texts` therefore belongs to the code at the same index, while a character that is refused
// shows up in `messages` alone.
struct PREFIX_CASE {
    const char* name;
    const char* text;
    std::vector<int> codes;
    std::vector<std::string> texts; // the scanner's token text after each token
    const char* messages;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it the parameter would be shown as raw bytes, pointers included.
void PrintTo(const PREFIX_CASE& c, std::ostream* out) {
    *out << c.name;
}

class ScannerPrefixTest : public ::testing::TestWithParam<PREFIX_CASE> {
protected:
    SYMBOL_TAB symbols;
    // Declared after `symbols` and so destroyed before it: its destructor closes the scanner while
    // the table the scanner was given still exists.
    SCANNER_TEST_STATE state_{LANG_ENGLISH};
};

TEST_P(ScannerPrefixTest, GivesBackWhatThePatternDoesNotComplete) {
    const PREFIX_CASE& c = GetParam();
    // `fmemopen` wants a writable buffer and does not copy it, so this copy has to live until the
    // stream is closed.
    std::string text = c.text;
    std::FILE* f = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(f, nullptr);
    scanner_open_file(f, "m.tv", symbols);
    std::vector<int> codes;
    std::vector<std::string> texts;
    TOKEN_VALUE v;
    // Code 0 is the end of the text. The token text is copied at each turn because it belongs to
    // the token just read.
    for (int code; (code = scanner_next_token(v)) != 0;) {
        codes.push_back(code);
        texts.emplace_back(scanner_token_text());
    }
    // The scanner lets go of the stream before the stream itself is closed.
    scanner_close();
    std::fclose(f);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(std::string(process_reporter().accumulated_text()), c.messages);
}

const char* const quote_error =
    "Error   : m.tv(1) : syntax error. The character '\"' is not recognized.\n";

// A doubled quote could continue a string, so the scanner must read past it before it can tell. In
// `"ab""cd` no closing quote follows, so the token falls back to `"ab"`, the second quote of the
// pair is refused, and `cd` is read as a name. Likewise `12e+x` falls back to `12`, then gives
// `e`, `+` and `x`. The case names become test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, ScannerPrefixTest,
    ::testing::Values(
        PREFIX_CASE{"AssignCutShort", "a <-b", {ID, LT, MOINS, ID}, {"a", "<", "-", "b"}, ""},
        PREFIX_CASE{"AssignCutAtTheEnd", "<-", {LT, MOINS}, {"<", "-"}, ""},
        PREFIX_CASE{"ExponentWithoutDigits",
                    "12e+x",
                    {LITERAL_INTEGER, ID, PLUS, ID},
                    {"12", "e", "+", "x"},
                    ""},
        PREFIX_CASE{
            "RealExponentWithoutDigits", "1.5e-", {LITERAL_REAL, ID, MOINS}, {"1.5", "e", "-"}, ""},
        PREFIX_CASE{"RealWithoutFractionNorExponent", "3.E", {LITERAL_REAL, ID}, {"3.", "E"}, ""},
        PREFIX_CASE{"QuotedSymbolNotClosedOnItsLine",
                    "'ab\nc'",
                    {ID, ID},
                    {"ab", "c"},
                    "Error   : m.tv(1) : syntax error. The character ''' is not recognized.\n"
                    "Error   : m.tv(2) : syntax error. The character ''' is not recognized.\n"},
        PREFIX_CASE{"BarNameNotClosed",
                    "|ab",
                    {ID},
                    {"ab"},
                    "Error   : m.tv(1) : syntax error. The character '|' is not recognized.\n"},
        PREFIX_CASE{"StringNotClosed", "\"ab", {ID}, {"ab"}, quote_error},
        PREFIX_CASE{"StringThenAnOpenOne",
                    "\"ab\"\"cd",
                    {LITERAL_STRING, ID},
                    {"\"ab\"", "cd"},
                    quote_error},
        PREFIX_CASE{"StringWithDoubledQuotesThenAnOpenOne",
                    "\"a\"\"b\"\"c",
                    {LITERAL_STRING, ID},
                    {"\"a\"\"b\"", "c"},
                    quote_error},
        PREFIX_CASE{"ByteOrderMarkCutShort",
                    "\xEF\xBBx",
                    {ID},
                    {"x"},
                    "Error   : m.tv(1) : syntax error. The character '\xEF' is not recognized.\n"
                    "Error   : m.tv(1) : syntax error. The character '\xBB' is not recognized.\n"},
        PREFIX_CASE{"DebugMarkCutShortIsAComment", "(*DEBUG_PARSE*) y", {ID}, {"y"}, ""},
        PREFIX_CASE{"DebugMarkCutByTheEnd",
                    "x (*DEBUG_SCANNER*",
                    {ID},
                    {"x"},
                    "Error   : m.tv(1) : end of file during comment.\n"}),
    [](const ::testing::TestParamInfo<PREFIX_CASE>& info) { return std::string(info.param.name); });

// All forty names are interned before any is checked, so a later name that disturbed an earlier
// one would show.
TEST(ScannedNames, EveryLengthWithAndWithoutANulByte) {
    SYMBOL_TAB table;
    std::vector<SYMBOL> symbols;
    std::vector<std::string> names;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string name;
        // The step 7 has no common factor with 26, so letters repeat only after 26 places, and the
        // length shifts the start: length 1 gives "b", length 2 gives "cj".
        for (std::size_t i = 0; i < length; ++i)
            name.push_back(static_cast<char>('a' + (i * 7 + length) % 26));
        names.push_back(name);
        symbols.push_back(table.intern(name));
    }
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        EXPECT_STREQ(table.text(symbols[n]), name.c_str());
        EXPECT_EQ(table.find(name), symbols[n]) << name;
        // A NUL ends the name wherever it stands.
        for (std::size_t cut = 0; cut <= name.size(); ++cut) {
            // The view made from this string keeps its full length, so the NUL is inside it and
            // not at its end. For "cj" cut at 1, the bytes `c`, NUL, `jtail` must give the symbol
            // of "c"; cut at 0, they must give that of the empty name.
            std::string with_nul = name.substr(0, cut) + '\0' + name.substr(cut) + "tail";
            EXPECT_EQ(table.intern(std::string_view(with_nul)), table.intern(name.substr(0, cut)))
                << name << " cut at " << cut;
        }
        // The same length with one byte changed is another name.
        std::string other = name;
        // Only the last byte changes, so a comparison that stopped short of the end would take the
        // two names for one.
        other.back() = other.back() == 'z' ? 'y' : 'z';
        EXPECT_NE(table.intern(other), symbols[n]) << name;
    }
}

class LateContextTest : public ::testing::Test {
protected:
    PARSE_PARAM model;
    // Declared after `model`, so the scanner is closed before the model's symbol table is
    // destroyed.
    SCANNER_TEST_STATE state_{LANG_FRENCH};

    std::string parse(const std::string& text) {
        std::string copy = text;
        std::FILE* f = fmemopen(copy.data(), copy.size(), "r");
        // Closing the scanner clears this flag, so it has to be set for the parse that follows.
        scanner_set_restricted(true);
        (void)parse_model_file(f, "m.tv", model);
        std::fclose(f);
        return process_reporter().accumulated_text();
    }

    /// Line 2: enough attributes, all on that line, for the names read after the object's
    /// to outgrow the symbol table's first pool many times.
    static std::string filler() {
        // A single paragraph keyword introduces all the declarations. Their names alone come to
        // about 33,000 bytes.
        std::string line = "ATTRIBUT";
        for (int i = 0; i < 1500; ++i)
            line += " nom_de_remplissage_" + std::to_string(i) + " DOMAINE BOOLEEN ;";
        return line + "\n";
    }
};

TEST_F(LateContextTest, NamesTheObjectAfterTheTableHasGrown) {
    std::string out = parse("OBJET premier ;\n" + filler() + "ATTRIBUT nom_de_remplissage_7 ;");
    EXPECT_EQ(out, "m.tv(1) : Pendant la lecture de l'objet premier\n"
                   "Erreur  : Ligne 3 : L'attribut nom_de_remplissage_7 est deja declare\n");
    // Guards the test itself: had the pool not grown, a context holding a stale pointer to the
    // object's name could still have printed correctly.
    EXPECT_GT(model.symbols.pool_size(), 8 * SYMBOL_TAB::initial_pool_capacity);
}

// Two contexts are open when the unknown group is met. They are shown outermost first, each with
// the line where it was entered.
TEST_F(LateContextTest, NamesTheObjectAndTheRuleWithinIt) {
    std::string out = parse("OBJET premier ;\n" + filler() +
                            "OCCURRENCE regle GROUPE inconnu IL_PEUT_SE_PRODUIRE TRANSITION t ;");
    EXPECT_EQ(out, "m.tv(1) : Pendant la lecture de l'objet premier\n"
                   "m.tv(3) : Pendant la lecture de la regle d'occurrence regle\n"
                   "Erreur  : Ligne 3 : Groupe inconnu non defini\n");
}

// A row gives the key, a number, the French text and the English text; the row of nulls ends the
// table.
const ERROR_MESSAGE_ROW context_rows[] = {
    {"T_scan_context", 2, "Lecture de %s", "Reading %s"},
    {"T_scan_error", 6, "Faute", "Fault"},
    {nullptr, 0, nullptr, nullptr},
};

// Only the context key is given again, so `T_scan_error` keeps its text from `context_rows`.
const ERROR_MESSAGE_ROW replaced_rows[] = {
    {"T_scan_context", 2, "Autre texte de %s", "Other text of %s"},
    {nullptr, 0, nullptr, nullptr},
};

/// An entry pushed with symbols shows what an entry formatted at its push would: the key's
/// text of then, in the language of then, whatever was registered or set since.
class SymbolContextTest : public ::testing::Test {
protected:
    DISPLAY_CATALOGUE catalogue;
    // Built from `catalogue`, which must therefore be declared first. The reporter follows later
    // changes of the catalogue's language.
    ERROR_REPORTER reporter{catalogue, context_rows, nullptr};
    SYMBOL_TAB names;

    void SetUp() override {
        catalogue.set_language(LANG_FRENCH);
        reporter.install_accumulator();
    }
    std::string shown() { return reporter.accumulated_text(); }
};

// The row is replaced between the first push and its report, so the old text must come out. The
// second entry, pushed after the replacement, takes the new text; its file symbol 0 leaves only
// the line, "(4)".
TEST_F(SymbolContextTest, KeepsTheTextOfItsPushWhenTheRowIsReplaced) {
    reporter.push_context(names, names.intern("f.tv"), 3, "T_scan_context", names.intern("obj"));
    reporter.register_messages(replaced_rows);
    reporter.report("T_scan_error");
    reporter.pop_context(0);
    reporter.push_context(names, 0, 4, "T_scan_context", names.intern("obj"));
    reporter.report("T_scan_error");
    reporter.pop_context(0);
    EXPECT_EQ(shown(), "f.tv(3) : Lecture de obj\nErreur  : Faute\n"
                       "(4) : Autre texte de obj\nErreur  : Faute\n");
}

// The two entries are pushed in different languages and keep them, while the error line takes the
// language in force at the report. The second entry has neither file nor line, so no position is
// printed before it.
TEST_F(SymbolContextTest, KeepsTheLanguageOfItsPush) {
    reporter.push_context(names, names.intern("f.tv"), 3, "T_scan_context", names.intern("obj"));
    catalogue.set_language(LANG_ENGLISH);
    reporter.push_context(names, 0, 0, "T_scan_context", names.intern("rule"));
    reporter.report("T_scan_error");
    reporter.pop_context(0);
    EXPECT_EQ(shown(), "f.tv(3) : Lecture de obj\nReading rule\nError   : Fault\n");
}

TEST_F(SymbolContextTest, AnEntryWithoutFileTakesTheOneTwoBelow) {
    reporter.push_context(names, names.intern("a.tv"), 1, "T_scan_context", names.intern("a"));
    reporter.push_context("b.tv", 2, "T_scan_context", "b");
    reporter.push_context(nullptr, 9, "T_scan_context", "c");
    reporter.report("T_scan_error");
    reporter.pop_context(0);
    EXPECT_EQ(shown(), "a.tv(1) : Lecture de a\nb.tv(2) : Lecture de b\n"
                       "a.tv(1) : Lecture de c\nErreur  : Faute\n");
}

} // namespace
