/// @file
/// The scanner: vocabularies and the language decision, literals, comments, line directives,
/// strings, lexical messages for files and expression strings.
#include "foundations/process.h"
#include "frontend/scanner.h"
#include "parser.hpp"
#include "scanner_test_state.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// What `drain` keeps of a token once the scanner has moved on. For keywords and signs `text` stays
// empty.
struct TOKEN {
    int code;
    std::string text; // symbol text, or the number as written by std::to_string
    int line;
};

class ScannerTest : public ::testing::Test {
protected:
    SYMBOL_TAB symbols;
    // Destroyed before `symbols`, so the scanner is closed while its table is still there.
    SCANNER_TEST_STATE state_{LANG_ENGLISH};

    // Reads the source already opened up to code 0 and leaves it open: the caller closes it. The
    // field of `v` that is read depends on the code.
    std::vector<TOKEN> drain() {
        std::vector<TOKEN> tokens;
        TOKEN_VALUE v;
        for (int code; (code = scanner_next_token(v)) != 0;) {
            std::string text;
            if (code == ID || code == QUOTID || code == LITERAL_STRING)
                text = symbols.text(v.symbol);
            else if (code == LITERAL_INTEGER)
                text = std::to_string(v.integer);
            else if (code == LITERAL_REAL)
                text = std::to_string(v.real);
            tokens.push_back({code, text, v.line});
        }
        return tokens;
    }

    // Opens, drains and closes in one go, so messages about the end of the file are collected by
    // the time it returns. The scanner's language is not reset: a second call keeps what the first
    // one decided unless the test sets it to 0 in between.
    std::vector<TOKEN> scan_file(const std::string& text, const char* name = "m.tv") {
        // The cast only satisfies the signature of `fmemopen`; mode "r" does not write to the
        // text.
        std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        // `fmemopen` may refuse a buffer of size zero, so an empty text is read from an empty
        // temporary file.
        if (text.empty())
            f = std::tmpfile();
        scanner_open_file(f, name, symbols);
        std::vector<TOKEN> tokens = drain();
        scanner_close();
        std::fclose(f);
        return tokens;
    }

    // The expression-string counterpart of `scan_file`. There is no file name, and the text stops
    // at its first NUL because it is passed as a C string.
    std::vector<TOKEN> scan_string(const std::string& text) {
        scanner_open_string(text.c_str(), symbols);
        std::vector<TOKEN> tokens = drain();
        scanner_close();
        return tokens;
    }

    // Holds what was reported since the accumulator was last installed, so tests that loop over
    // cases install it again for each one.
    std::string messages() { return process_reporter().accumulated_text(); }

    static std::vector<int> codes(const std::vector<TOKEN>& tokens) {
        std::vector<int> c;
        for (const TOKEN& t : tokens)
            c.push_back(t.code);
        return c;
    }
};

TEST_F(ScannerTest, FirstParagraphKeywordDecidesTheLanguage) {
    // French file: IF is a plain identifier.
    auto t = scan_file("OBJET p ; ATTRIBUT IF SI");
    // Both vocabularies share the token codes: `SI` here is the code of the French word, and below
    // the English `IF` gives the same code while the French word becomes a name.
    EXPECT_EQ(codes(t), (std::vector<int>{OBJET, ID, FIN, ATTRIBUT, ID, SI}));
    EXPECT_EQ(scanner_language(), 1);

    // GLOBAL is common to both vocabularies; CLASS decides English, then OBJET is a name.
    scanner_set_language(0);
    t = scan_file("GLOBAL CLASS c ; OBJET OBJECT IF SI");
    EXPECT_EQ(codes(t), (std::vector<int>{GLOBAL, TYPE, ID, FIN, ID, OBJET, SI, ID}));
    EXPECT_EQ(scanner_language(), 2);
}

TEST_F(ScannerTest, LanguageFoundFillsUndeterminedCatalogues) {
    // Undoes the English set by the fixture, since only a catalogue without a language takes the
    // one found in the text.
    set_process_language(LANG_NONE);
    scan_file("CLASS c ;");
    EXPECT_EQ(message_catalogue().language(), LANG_ENGLISH);
    EXPECT_EQ(model_keyword_catalogue().language(), LANG_ENGLISH);
    // an already chosen language is kept
    message_catalogue().set_language(LANG_FRENCH);
    // Back to undetermined, so that `OBJECT` decides English afresh; the catalogue must
    // nevertheless stay French.
    scanner_set_language(0);
    scan_file("OBJECT o ;");
    EXPECT_EQ(message_catalogue().language(), LANG_FRENCH);
}

TEST_F(ScannerTest, KeywordsAreUpperCaseAndWholeWords) {
    // The text has no paragraph keyword to decide the language, so it is set by hand.
    scanner_set_language(1);
    auto t = scan_file("ETAPE ETAPE1 ETAPES etape EST_UNE EST_UN SORTE_DE");
    EXPECT_EQ(codes(t), (std::vector<int>{ETAPE, ID, ID, ID, ESTUN, ESTUN, SORTE_DE}));
    EXPECT_EQ(t[1].text, "ETAPE1");
}

TEST_F(ScannerTest, ReservedWordsOnlyOutsideTheRestrictedVocabulary) {
    scanner_set_language(1);
    EXPECT_EQ(codes(scan_file("SOIT VALEURS UN")), (std::vector<int>{SOIT, VALEURS, UN}));
    scanner_set_restricted(true);
    // The flag is set before the text is opened and lasts until the scanner is closed. `OBJET`
    // remains a keyword under it, while the other three words become names.
    scanner_open_string("SOIT VALEURS UN OBJET", symbols);
    EXPECT_EQ(codes(drain()), (std::vector<int>{ID, ID, ID, OBJET}));
    scanner_close(); // closing clears the flag
    EXPECT_EQ(codes(scan_string("SOIT")), (std::vector<int>{SOIT}));
    // restricted and still undetermined: the paragraph keyword selects the restricted French
    scanner_set_language(0);
    scanner_set_restricted(true);
    std::string text = "OBJET SOIT";
    std::FILE* f = fmemopen(text.data(), text.size(), "r");
    scanner_open_file(f, "r.tv", symbols);
    EXPECT_EQ(codes(drain()), (std::vector<int>{OBJET, ID}));
    scanner_close();
    std::fclose(f);
}

TEST_F(ScannerTest, SymbolsTakeTheLongestMatch) {
    // Signs that begin alike stand near each other: `<--`, `<=`, `<>` and `<`, then `**` and `*`,
    // `?=` and `?`. Each must come out as one token and not as its shorter beginning.
    auto t = scan_string("<-- <= < <> >= > ** * ?= ? :: = ; , ( ) + - / %");
    EXPECT_EQ(
        codes(t),
        (std::vector<int>{ASSIGN,  LE, LT,  NE,  GE,   GT,   PUISSANCE, FOIS,  EXPR_COND, POINTINT,
                          CONTEXT, EQ, FIN, SEP, LPAR, RPAR, PLUS,      MOINS, DIV,       MODULO}));
    EXPECT_EQ(messages(), "");
}

TEST_F(ScannerTest, NumbersAndIdentifiers) {
    // `texts` is compared with what `drain` builds: numbers go through `std::to_string`, and a
    // doubled quote inside a string literal is stored as an apostrophe.
    struct CASE {
        const char* text;
        std::vector<int> codes;
        std::vector<std::string> texts;
    } cases[] = {
        {"x.y", {ID}, {"x.y"}},
        {".5", {ID}, {".5"}},
        {"5.", {LITERAL_REAL}, {std::to_string(5.0)}},
        {"1e5", {LITERAL_REAL}, {std::to_string(1e5)}},
        {"2.5E-1", {LITERAL_REAL}, {std::to_string(0.25)}},
        {"1e", {LITERAL_INTEGER, ID}, {"1", "e"}},
        {"007", {LITERAL_INTEGER}, {"7"}},
        {"_a9", {ID}, {"_a9"}},
        {"|un nom (libre)|", {ID}, {"un nom (libre)"}},
        {"||", {ID}, {""}},
        {"'marche'", {QUOTID}, {"marche"}},
        // An expression text is ISO-8859-1 as given: its edge converted it already.
        {"'\xE9tat'", {QUOTID}, {"\xE9tat"}},
        {"'\xC3\xA9tat'", {QUOTID}, {"\xC3\xA9tat"}},
        {"\"a\"\"b\"", {LITERAL_STRING}, {"a'b"}},
        {"\"\xC0\xA0l'arr\xEAt\"", {LITERAL_STRING}, {"\xC0\xA0l'arr\xEAt"}},
        {"\xEF\xBB\xBFx", {ID}, {"x"}},
        {"(*DEBUG_PARSER*)(*DEBUG_SCANNER*)y", {ID}, {"y"}},
    };
    for (const CASE& c : cases) {
        auto t = scan_string(c.text);
        // Stops the test on a mismatch, because the loop below indexes `c.texts` by the number of
        // tokens found.
        ASSERT_EQ(codes(t), c.codes) << c.text;
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(t[i].text, c.texts[i]) << c.text;
    }
    EXPECT_EQ(messages(), "");
}

TEST_F(ScannerTest, LinesAndComments) {
    auto t = scan_file("a\r\nb\rc\nd (* one\n (* nested *) still\r\n *) e \"two\nlines\" f");
    ASSERT_EQ(t.size(), 7u);
    std::vector<int> lines;
    for (const TOKEN& tok : t)
        lines.push_back(tok.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 6, 6, 7}));
    EXPECT_EQ(t[4].text, "e");
    EXPECT_EQ(messages(), "");
}

TEST_F(ScannerTest, BlanksAroundLineEndsCountEveryLineEndOnce) {
    auto t = scan_file(" a \t\r\n\t  b \r \n c\f\n\n d\n\r\n\t\r\r\n e  ");
    ASSERT_EQ(t.size(), 5u);
    std::vector<int> lines;
    for (const TOKEN& tok : t)
        lines.push_back(tok.line);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 4, 6, 10}));
    EXPECT_EQ(messages(), "");
}

TEST_F(ScannerTest, LineDirectiveRenamesFileAndLine) {
    auto t = scan_file("a\n#120 \"other.tv\"\nb $");
    ASSERT_EQ(t.size(), 2u);
    // The number names the line after the directive, so `b` itself is on 120.
    EXPECT_EQ(t[1].line, 120);
    EXPECT_STREQ(symbols.text(scanner_file()), "other.tv");
    EXPECT_EQ(messages(), "Error   : other.tv(120) : syntax error. The character '$' is not "
                          "recognized.\n");
}

TEST_F(ScannerTest, LexicalErrorsInFiles) {
    struct CASE {
        const char* text;
        std::vector<int> codes;
        const char* messages;
    } cases[] = {
        {"a $ b",
         {ID, ID},
         "Error   : m.tv(1) : syntax error. The character '$' is not recognized.\n"},
        {"a\n(* x (* y *)\nb", {ID}, "Error   : m.tv(2) : end of file during comment.\n"},
        {"f(\n(a\n)",
         {ID, LPAR, LPAR, ID, RPAR},
         "Error   : m.tv(1) : end of file in parenthesis.\n"},
        {"\"open string",
         {ID, ID},
         "Error   : m.tv(1) : syntax error. The character '\"' is not recognized.\n"},
        {"99999999999",
         {LITERAL_INTEGER},
         "Error   : m.tv(1) : the integer 99999999999 is larger than 2147483647.\n"},
    };
    for (const CASE& c : cases) {
        // Starts each case with no messages, as the comparison is with the whole accumulated text.
        process_reporter().install_accumulator();
        EXPECT_EQ(codes(scan_file(c.text)), c.codes) << c.text;
        EXPECT_EQ(messages(), c.messages) << c.text;
    }
}

TEST_F(ScannerTest, LexicalErrorsInExpressionStrings) {
    // Comments and line directives belong to files only. In an expression string their first
    // character is refused and the scan ends there: the `c` after the comment never comes out as a
    // token.
    struct CASE {
        const char* text;
        std::vector<int> codes;
        const char* messages;
    } cases[] = {
        {"a $", {ID}, "Error   : Syntax error : the character '$' is not recognized.\n"},
        {"a (* b *) c",
         {ID},
         "Error   : (0) : syntax error. The character '(' is not recognized.\n"},
        {"a # 3 \"f\"",
         {ID},
         "Error   : (0) : syntax error. The character '#' is not recognized.\n"},
        {"(a + b", {LPAR, ID, PLUS, ID}, "Error   : End of string in parenthesis\n"},
    };
    for (const CASE& c : cases) {
        process_reporter().install_accumulator();
        EXPECT_EQ(codes(scan_string(c.text)), c.codes) << c.text;
        EXPECT_EQ(messages(), c.messages) << c.text;
    }
}

TEST_F(ScannerTest, MessagesInFrench) {
    // Message language and scanner language are separate: the text has no keyword, so only the
    // catalogue makes this message French.
    set_process_language(LANG_FRENCH);
    scan_file("(* jamais fermé");
    EXPECT_EQ(messages(), "Erreur  : m.tv(1) : Fin de fichier dans un commentaire.\n");
}

TEST_F(ScannerTest, HostileInputNeverCrashes) {
    // The fixed seed gives the same bytes on each run, so a failure can be reproduced. The rounds
    // assert nothing; coming through them is the test.
    std::mt19937 gen(12345);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(1 + gen() % 400, '\0');
        for (char& c : bytes)
            c = static_cast<char>(gen());
        scan_file(bytes);
    }
    std::string huge(1 << 20, 'x');
    auto t = scan_file(huge);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text.size(), huge.size());
    std::string parens(100000, '(');
    // An unclosed parenthesis is reported but is still a token, so there must be one for each
    // character.
    EXPECT_EQ(scan_file(parens).size(), parens.size());
    std::string comments;
    for (int i = 0; i < 100000; ++i)
        comments += "(*";
    // Comments nest, so this text opens 100,000 levels and ends inside them without a single
    // token.
    EXPECT_TRUE(scan_file(comments).empty());
}

// A token longer than the scanner's buffer is moved to the buffer's start and scanned again at
// each read, the buffer doubling: its text, its doubled quotes and its line ends come out whole
// across every read. (Its speed is the benchmark LoadShape/label's.)
TEST_F(ScannerTest, TokensOfMegabytesAcrossManyReads) {
    const std::size_t length = std::size_t{4} << 20;
    struct CASE {
        std::string text;
        int code; // 0: no token (a comment)
        int line_after;
    };
    std::string with_pairs(length, 'x');
    for (std::size_t i = 1000; i + 1 < length; i += 100000) {
        with_pairs[i] = with_pairs[i + 1] = '"';
        with_pairs[i + 50000] = '\n';
    }
    const CASE cases[] = {
        {"\"" + std::string(length, 's') + "\" after", LITERAL_STRING, 1},
        {"\"" + with_pairs + "\" after", LITERAL_STRING, 43},
        {std::string(length, 'i') + " after", ID, 1},
        {"(*" + std::string(length, 'c') + "*) after", 0, 1},
    };
    for (const CASE& c : cases) {
        std::vector<TOKEN> t = scan_file(c.text);
        // The comment gives no token, so only `after` remains. The message shows just the first 20
        // characters, not the megabytes.
        ASSERT_EQ(t.size(), c.code == 0 ? 1u : 2u) << c.text.substr(0, 20);
        if (c.code != 0) {
            EXPECT_EQ(t[0].code, c.code);
            EXPECT_EQ(t[0].line, 1);
            // A name is expected as written. For a string, the outer quotes are dropped and each
            // pair becomes one apostrophe; the search then moves past it.
            const std::string expected = c.code == ID ? c.text.substr(0, length) : [&] {
                std::string s = c.text.substr(1, length);
                for (std::size_t i = 0; (i = s.find("\"\"", i)) != std::string::npos; ++i)
                    s.replace(i, 2, "'");
                return s;
            }();
            // `EXPECT_TRUE` on the comparison keeps a failure from printing both texts in full.
            EXPECT_TRUE(t[0].text == expected);
        }
        EXPECT_EQ(t.back().text, "after");
        // The first token bears the line where it starts; this one shows that the line ends inside
        // it were each counted once, however often it was scanned again.
        EXPECT_EQ(t.back().line, c.line_after);
    }
    EXPECT_EQ(messages(), "");
}

} // namespace
