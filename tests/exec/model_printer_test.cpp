/// @file
/// The model text printer: golden texts of models compiled through the front end and the
/// compiled model file, the table contents that no model text produces, and action lists.
#include "exec/model_printer.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "rir/rir_file.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Replaces the content of `text` with the whole file. Binary mode hands the bytes over unchanged,
// so comparisons with printed text cover line ends too. When the file cannot be opened the result
// is false and `text` keeps what it held.
bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

/// Test programs run in parallel: every file name carries the process number.
std::string temp_path(const std::string& name) {
    return platform::join_path(platform::temp_dir(),
                               "talven_printer_" + std::to_string(::getpid()) + "_" + name);
}

// The string form of printModel appends to its argument, so a fresh empty string is needed to get
// the model text alone.
std::string model_text(const RIR_MODEL& model) {
    std::string out;
    printModel(model, out);
    return out;
}

/// Compiles a model source as the programs do: load and verify it, write the compiled model
/// file, and read that file into an engine-side model.
class PRINTER_TEST : public ::testing::Test {
protected:
    // Runs after a test that an ASSERT cut short as well. The reporter and the keyword language
    // belong to the process, so a language set by one test would otherwise still be in force for
    // the next one.
    void TearDown() override {
        process_reporter().remove_accumulator();
        set_process_language(LANG_NONE);
    }

    /// The file decides the keyword language, as when the debugger opens a model.
    bool compile_file(const std::string& path) {
        return compile([&](PARSE_PARAM& source) { return load(source, path.c_str()); });
    }

    bool compile_text(const std::string& text) {
        return compile([&](PARSE_PARAM& source) { return load_text(source, text, "model.tv"); });
    }

    // Common path of both compile functions, which differ only in the loader they pass. The result
    // is true only if loading, writing and reading back all succeeded. After a failure `model_`
    // still points to a new model, and `messages_` says what the loading and writing reported.
    template <class LOAD>
    bool compile(LOAD loadInto) {
        // Drops a language left by an earlier call, so that the source alone decides. A test that
        // wants another keyword language must therefore set it after compiling, not before.
        set_process_language(LANG_NONE);
        ERROR_REPORTER& reporter = process_reporter();
        reporter.install_accumulator();
        PARSE_PARAM source;
        bool loaded = loadInto(source);
        std::string rir = temp_path("model.rir");
        // The short circuit keeps a source that failed to load from being written, and further
        // down an unwritten file from being read.
        bool written = loaded && write_rir(source, rir.c_str());
        // The text has to be taken before the accumulator is removed. Reading the compiled file
        // comes later, so nothing it reports appears in `messages_`.
        messages_ = reporter.accumulated_text();
        reporter.remove_accumulator();
        model_ = std::make_unique<RIR_MODEL>();
        bool read = written && read_rir(rir.c_str(), *model_);
        // Done whatever the outcome, so the next compilation of the same process can use the same
        // file name without finding an old model there.
        platform::remove_file(rir);
        return loaded && written && read;
    }

    SYMBOL symbol(const char* text) const {
        SYMBOL s = model_->symbols.find(text);
        EXPECT_NE(s, 0u) << text;
        return s;
    }

    std::unique_ptr<RIR_MODEL> model_;
    std::string messages_;
};

// ---------------------------------------------------------------------------------------------
// Golden texts

struct GOLDEN_CASE {
    const char* name;   // of the expected text, tests/fixtures/models/printer/NAME.out
    const char* source; // relative to the source tree
    /// Language of the model keywords while printing; LANG_NONE keeps the model's own.
    LANGUAGE language;
};

// GoogleTest finds this overload by argument lookup and uses it to show a parameter in its output;
// without it a case would appear as raw bytes.
void PrintTo(const GOLDEN_CASE& c, std::ostream* os) {
    *os << c.name;
}

// The name serves twice: it selects the expected text and becomes the last part of the test name.
// It must therefore be unique here and made of letters, digits and underscores. Two sources appear
// twice, once in their own language and once printed with the keywords of another, each time
// against a separate expected text.
const GOLDEN_CASE golden_cases[] = {
    {"minimal", "tests/fixtures/models/printer/minimal.tv", LANG_NONE},
    {"attributes", "tests/fixtures/models/printer/attributes.tv", LANG_NONE},
    {"interactions", "tests/fixtures/models/printer/interactions.tv", LANG_NONE},
    {"transitions", "tests/fixtures/models/printer/transitions.tv", LANG_NONE},
    {"laws", "tests/fixtures/models/printer/laws.tv", LANG_NONE},
    {"laws_in_english", "tests/fixtures/models/printer/laws.tv", LANG_ENGLISH},
    {"equations", "tests/fixtures/models/printer/equations.tv", LANG_NONE},
    {"groups", "tests/fixtures/models/printer/groups.tv", LANG_NONE},
    {"english", "tests/fixtures/models/printer/english.tv", LANG_NONE},
    {"english_in_french", "tests/fixtures/models/printer/english.tv", LANG_FRENCH},
    {"pompes", "examples/pompes.tv", LANG_NONE},
    {"pumps", "examples/pumps.tv", LANG_NONE},
};

class PRINTER_GOLDEN : public PRINTER_TEST, public ::testing::WithParamInterface<GOLDEN_CASE> {};

TEST_P(PRINTER_GOLDEN, PrintsTheExpectedText) {
    const GOLDEN_CASE& c = GetParam();
    ASSERT_TRUE(compile_file(std::string(TALVEN_SOURCE_DIR) + "/" + c.source)) << messages_;
    EXPECT_EQ(messages_, "");
    // Must follow compile_file, which resets the language to LANG_NONE. For laws_in_english the
    // model is loaded in its own language and only the printing sees LANG_ENGLISH.
    if (c.language != LANG_NONE)
        set_process_language(c.language);
    std::string actual = model_text(*model_);

    std::string expected_path = std::string(FIXTURES_DIR) + "/models/printer/" + c.name + ".out";
    std::string expected;
    ASSERT_TRUE(read_file(expected_path, expected)) << expected_path;
    // A plain comparison instead of EXPECT_EQ keeps two whole model texts out of the test log. The
    // failure message names both files, which can then be compared with a diff tool.
    if (actual != expected) {
        // This file is left in place on purpose of the message below, and the process number in
        // its name keeps parallel runs from overwriting it.
        std::string kept = temp_path(std::string(c.name) + ".out");
        std::ofstream(kept, std::ios::binary) << actual;
        ADD_FAILURE() << "the printed text differs from " << expected_path << "; it was kept in "
                      << kept;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PRINTER_GOLDEN, ::testing::ValuesIn(golden_cases),
                         [](const ::testing::TestParamInfo<GOLDEN_CASE>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Whole-text properties

const char* const small_model = R"(
ORDRE_DES_ETAPES
  e ;
OBJET o ;
  ATTRIBUT
    a = VRAI DOMAINE BOOLEEN ;
    n = 0 DOMAINE ENTIER ;
  INTERACTION
    r ETAPE e SI a ALORS n <-- n + 1 ;
  OCCURRENCE
    w IL_PEUT_SE_PRODUIRE DEFAILLANCE f LOI WEI (1, 2.0, 3.0, 4.0) PROVOQUE a <-- FAUX ;
)";

// The file must be closed before it is read back: until then part of the text may still sit in the
// stream's buffer and the comparison would see a shortened file.
TEST_F(PRINTER_TEST, StreamAndStringReceiveTheSameText) {
    ASSERT_TRUE(compile_text(small_model)) << messages_;
    std::string path = temp_path("printed.tv");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    printModel(*model_, f);
    std::fclose(f);
    std::string written;
    ASSERT_TRUE(read_file(path, written));
    platform::remove_file(path);
    EXPECT_EQ(written, model_text(*model_));
}

TEST_F(PRINTER_TEST, PrintingTwiceGivesTheSameText) {
    ASSERT_TRUE(compile_text(small_model)) << messages_;
    std::string first = model_text(*model_);
    EXPECT_EQ(model_text(*model_), first);
}

TEST_F(PRINTER_TEST, AppendsToWhatTheStringHolds) {
    ASSERT_TRUE(compile_text(small_model)) << messages_;
    std::string out = "before\n";
    printModel(*model_, out);
    EXPECT_EQ(out, "before\n" + model_text(*model_));
}

// The source gives WEI (1, 2.0, 3.0, 4.0) and the printer writes WEI(4,3,2,1): the order is
// reversed and whole reals lose their decimal part.
TEST_F(PRINTER_TEST, WeibullParametersArePrintedLastToFirst) {
    ASSERT_TRUE(compile_text(small_model)) << messages_;
    EXPECT_NE(model_text(*model_).find("\tDEFAILLANCE f LOI WEI(4,3,2,1)\n"), std::string::npos);
}

// The two catalogues are set separately here, where set_process_language is used elsewhere.
// Messages go to English while the model keywords stay French, and the printed text must follow
// the second.
TEST_F(PRINTER_TEST, MessageLanguageDoesNotChangeTheKeywords) {
    ASSERT_TRUE(compile_text(small_model)) << messages_;
    message_catalogue().set_language(LANG_ENGLISH);
    model_keyword_catalogue().set_language(LANG_FRENCH);
    std::string text = model_text(*model_);
    EXPECT_NE(text.find("ORDRE_DES_ETAPES\n"), std::string::npos);
    EXPECT_NE(text.find("\tIL_PEUT_SE_PRODUIRE\n"), std::string::npos);
    EXPECT_NE(text.find(" DOMAINE BOOLEEN =VRAI;\n"), std::string::npos);
}

/// A model large enough for the stream to be written in several pieces.
TEST_F(PRINTER_TEST, LargeModelReachesTheStreamWhole) {
    std::ostringstream source;
    source << "ORDRE_DES_ETAPES\n  e ;\n";
    for (int i = 0; i < 1000; ++i)
        source << "OBJET objet_" << i << " ;\n  ATTRIBUT\n    a = VRAI DOMAINE BOOLEEN ;\n"
               << "    b = 0 DOMAINE ENTIER LIBELLE \"compteur numero " << i << "\" ;\n"
               << "  INTERACTION\n    r ETAPE e SI a ALORS b <-- b + " << i << " ;\n"
               << "  OCCURRENCE\n    o IL_PEUT_SE_PRODUIRE DEFAILLANCE f LOI EXP (0.5) "
               << "PROVOQUE a <-- FAUX ;\n";
    ASSERT_TRUE(compile_text(source.str())) << messages_;
    std::string expected = model_text(*model_);
    // Guards the premise of the test: the text must exceed 131072 bytes (1 << 17). If the printed
    // form became much shorter, this line would fail rather than let the test pass on a small
    // text.
    ASSERT_GT(expected.size(), std::size_t{1} << 17);
    std::string path = temp_path("large.tv");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    printModel(*model_, f);
    std::fclose(f);
    std::string written;
    ASSERT_TRUE(read_file(path, written));
    platform::remove_file(path);
    EXPECT_EQ(written, expected);
}

// The sum holds 20000 additions, which nest one inside the other, so loading, writing, reading and
// printing all have to cope with that depth. The text is too long to spell out, so only the start
// of the action and its last addition are checked.
TEST_F(PRINTER_TEST, DeepExpressionsArePrinted) {
    std::string sum = "n";
    for (int i = 0; i < 20000; ++i)
        sum += " + 1";
    ASSERT_TRUE(
        compile_text("ORDRE_DES_ETAPES\n  e ;\nOBJET o ;\n  ATTRIBUT\n"
                     "    n = 0 DOMAINE ENTIER ;\n  INTERACTION\n    r ETAPE e ALORS n <-- " +
                     sum + " ;\n"))
        << messages_;
    std::string text = model_text(*model_);
    EXPECT_NE(text.find("\tALORS n(o)<--"), std::string::npos);
    EXPECT_NE(text.find(" + 1;\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// What only the engine's tables hold

const char* const occurrence_model = R"(
ORDRE_DES_ETAPES
  e ;
OBJET o ;
  ATTRIBUT
    a = VRAI DOMAINE BOOLEEN ;
  OCCURRENCE
    w IL_PEUT_SE_PRODUIRE DEFAILLANCE f LOI WEI (1, 2.0, 3.0, 4.0) PROVOQUE a <-- FAUX ;
)";

// Cuts the text from the first OCCURRENCE heading to the end, which lets the tests below compare a
// whole rule without repeating the steps and attributes. Without such a heading the result is
// empty and the comparison fails.
std::string occurrence_lines(const std::string& text) {
    std::size_t at = text.find("OCCURRENCE\n");
    return at == std::string::npos ? std::string() : text.substr(at);
}

TEST_F(PRINTER_TEST, EveryTransitionKindHasItsWord) {
    ASSERT_TRUE(compile_text(occurrence_model)) << messages_;
    // A reference into the model, so each kind assigned in the loop is what the next printing
    // sees. The model is compiled once; no source text could give the kinds outside 1 to 4.
    RIR_TRANSITION& t = model_->occurrences.at(0).transitions.at(0);
    const struct {
        std::int32_t kind;
        const char* word;
    } kinds[] = {{1, "TRANSITION "},      {2, "DEFAILLANCE "}, {3, "REPARATION "},
                 {4, "INDISPONIBILITE "}, {0, "ERREUR "},      {5, "ERREUR "},
                 {-1, "ERREUR "}};
    // Kinds 1 to 4 have a word of their own; 0, 5 and -1 fall just outside that range or below
    // zero and print ERREUR. The rest of the rule must stay the same in each case.
    for (const auto& k : kinds) {
        t.kind = k.kind;
        EXPECT_EQ(occurrence_lines(model_text(*model_)),
                  std::string("OCCURRENCE\n\tw\n\tIL_PEUT_SE_PRODUIRE\n\t") + k.word +
                      "f LOI WEI(4,3,2,1)\n\t\tPROVOQUE a(o)<--FAUX;\n")
            << k.kind;
    }
}

// Law numbers outside the table print INCONNU with empty parentheses, although the transition
// still holds four parameters. 40 is the first number above BETA_C, the law 39 used in the next
// test. The PROVOQUE line must still follow.
TEST_F(PRINTER_TEST, LawOutsideTheTableIsUnknownWithoutParameters) {
    ASSERT_TRUE(compile_text(occurrence_model)) << messages_;
    for (int law : {0, 40, 1000, -3}) {
        model_->occurrences.at(0).law = law;
        EXPECT_EQ(occurrence_lines(model_text(*model_)),
                  "OCCURRENCE\n\tw\n\tIL_PEUT_SE_PRODUIRE\n\tDEFAILLANCE f LOI INCONNU()"
                  "\n\t\tPROVOQUE a(o)<--FAUX;\n")
            << law;
    }
}

// Only the law number of the rule changes between the checks; the transition keeps its parameters
// 1, 2, 3, 4. The name and the number of parameters written must therefore come from the rule's
// law.
TEST_F(PRINTER_TEST, TheRuleLawDecidesTheNameAndCount) {
    ASSERT_TRUE(compile_text(occurrence_model)) << messages_;
    model_->occurrences.at(0).law = 7; // UNI: the first two parameters, last first
    EXPECT_NE(model_text(*model_).find("\tDEFAILLANCE f LOI UNI(2,1)\n"), std::string::npos);
    model_->occurrences.at(0).law = 39; // BETA_C takes five: the four held are written
    EXPECT_NE(model_text(*model_).find("\tDEFAILLANCE f LOI BETA_C(4,3,2,1)\n"), std::string::npos);
    model_->occurrences.at(0).law = 13; // ERL takes pairs
    EXPECT_NE(model_text(*model_).find("\tDEFAILLANCE f LOI ERL()\n"), std::string::npos);
}

// The number written is the smaller of what the law takes and what the transition holds. WEI takes
// four: once the last value, 4, is removed it prints 3,2,1, and an empty list gives empty
// parentheses rather than a read past its end.
TEST_F(PRINTER_TEST, TransitionWithFewerParametersShowsTheOnesItHas) {
    ASSERT_TRUE(compile_text(occurrence_model)) << messages_;
    std::vector<EXPR_NUMBER>& parameters =
        model_->occurrences.at(0).transitions.at(0).law_parameters;
    parameters.pop_back();
    EXPECT_NE(model_text(*model_).find("\tDEFAILLANCE f LOI WEI(3,2,1)\n"), std::string::npos);
    parameters.clear();
    EXPECT_NE(model_text(*model_).find("\tDEFAILLANCE f LOI WEI()\n"), std::string::npos);
}

// The compiled rule prints a GROUPE line between its name and IL_PEUT_SE_PRODUIRE. With the group
// set at 0, and likewise at 1, that line must vanish entirely, so the two neighbours follow each
// other directly.
TEST_F(PRINTER_TEST, GroupSetZeroHasNoGroupLine) {
    ASSERT_TRUE(compile_text(R"(
NOMS_DES_GROUPES
  g ;
ORDRE_DES_ETAPES
  e ;
OBJET o ;
  ATTRIBUT
    a = VRAI DOMAINE BOOLEEN ;
  OCCURRENCE
    w GROUPE g IL_PEUT_SE_PRODUIRE DEFAILLANCE f LOI EXP (1.0) PROVOQUE a <-- FAUX ;
)")) << messages_;
    EXPECT_NE(model_text(*model_).find("\tw\n\tGROUPE TOUT g\n"), std::string::npos);
    model_->occurrences.at(0).group_set = 0;
    EXPECT_NE(model_text(*model_).find("\tw\n\tIL_PEUT_SE_PRODUIRE\n"), std::string::npos);
    model_->occurrences.at(0).group_set = 1;
    EXPECT_NE(model_text(*model_).find("\tw\n\tIL_PEUT_SE_PRODUIRE\n"), std::string::npos);
}

// Symbol 0 and an empty name list print as nothing, while the tabs, blanks and punctuation around
// them stay. The names of the object and the attribute are cleared in their records, and the
// action shows it too: a(o) becomes () because it looks both up there.
TEST_F(PRINTER_TEST, AbsentNamesAreEmpty) {
    ASSERT_TRUE(compile_text(occurrence_model)) << messages_;
    model_->steps.at(0).names.clear();
    model_->objects.at(0).name = 0;
    model_->occurrences.at(0).object = 0;
    model_->occurrences.at(0).name = 0;
    model_->occurrences.at(0).transitions.at(0).name = 0;
    model_->objects.at(0).attributes.at(0).name = 0;
    EXPECT_EQ(model_text(*model_), "ORDRE_DES_ETAPES\n\t\n"
                                   "\nOBJET ;\n"
                                   "ATTRIBUT  DOMAINE BOOLEEN =VRAI;\n"
                                   "OCCURRENCE\n\t\n\tIL_PEUT_SE_PRODUIRE\n"
                                   "\tDEFAILLANCE  LOI WEI(4,3,2,1)\n\t\tPROVOQUE ()<--FAUX;\n");
}

TEST_F(PRINTER_TEST, PseudoStagesAreStepsLikeAnyOther) {
    ASSERT_TRUE(compile_text(small_model)) << messages_;
    RIR_STEP pseudo;
    pseudo.names.push_back(model_->symbols.intern("pseudo_etape"));
    // Rules are designated by numbers that count from 1, so this puts the first interaction rule,
    // r, into the added step as well. That is why r prints a second ETAPE line below.
    pseudo.rules.push_back(1);
    model_->steps.push_back(pseudo);
    std::string text = model_text(*model_);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the text begins with the given lines.
    EXPECT_EQ(text.rfind("ORDRE_DES_ETAPES\n\te\n\tpseudo_etape\n\nOBJET o;\n", 0), 0u);
    EXPECT_NE(text.find("\tr\n\tETAPE e\n\tETAPE pseudo_etape\n\tSI a(o)\n"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Action lists

const char* const action_model = R"(
NOMS_DES_SYSTEMES
  s ;
ORDRE_DES_ETAPES
  e ;
OBJET o ;
  ATTRIBUT
    x = 0.0 DOMAINE REEL ;
    b = FAUX DOMAINE BOOLEEN ;
    m = 'un' DOMAINE 'un' 'deux' ;
  EQUATION
    q SYSTEME_EQUATIONS s FORMULE ?x = 1.0 ;
  INTERACTION
    r ETAPE e ALORS b, x <-- x * 2.0 + 1.0, RESOUDRE_SYSTEME (s), m <-- 'deux'
      SINON RESOUDRE_SYSTEME (s) ;
)";

// The source action `b` without a value prints as an assignment of VRAI. The product gets
// parentheses inside the sum, and RESOUDRE_SYSTEME (s) is shortened to RESOUDRE s. An empty list
// gives an empty string.
TEST_F(PRINTER_TEST, ActionsAreSeparatedByCommasWithoutBlanks) {
    ASSERT_TRUE(compile_text(action_model)) << messages_;
    const RIR_INTERACTION& rule = model_->interactions.at(0);
    EXPECT_EQ(printActions(*model_, rule.then_actions),
              "b(o)<--VRAI,x(o)<--(x(o) * 2) + 1,RESOUDRE s,m(o)<--'deux'");
    EXPECT_EQ(printActions(*model_, rule.else_actions), "RESOUDRE s");
    EXPECT_EQ(printActions(*model_, {}), "");
}

// Changing the language turns VRAI into TRUE inside the expression, but the word RESOUDRE is the
// same in both languages.
TEST_F(PRINTER_TEST, ActionsFollowTheKeywordLanguageInsideExpressions) {
    ASSERT_TRUE(compile_text(action_model)) << messages_;
    set_process_language(LANG_ENGLISH);
    EXPECT_EQ(printActions(*model_, model_->interactions.at(0).then_actions),
              "b(o)<--TRUE,x(o)<--(x(o) * 2) + 1,RESOUDRE s,m(o)<--'deux'");
}

TEST_F(PRINTER_TEST, ActionsAppendToTheStringAndTheStream) {
    ASSERT_TRUE(compile_text(action_model)) << messages_;
    const std::vector<RECORD_NUMBER>& actions = model_->interactions.at(0).else_actions;
    std::string out = "ALORS ";
    printActions(*model_, actions, out);
    EXPECT_EQ(out, "ALORS RESOUDRE s");

    std::string path = temp_path("actions.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    printActions(*model_, actions, f);
    std::fclose(f);
    std::string written;
    ASSERT_TRUE(read_file(path, written));
    platform::remove_file(path);
    EXPECT_EQ(written, "RESOUDRE s");
}

// A solve action holds the number of its system as operand and also carries a name. The name in
// the system table comes first, so renaming the system changes the text; the carried name serves
// only when the number leads nowhere, as 9 does in a model with one system.
TEST_F(PRINTER_TEST, SolvingNamesTheSystemOfItsNumber) {
    ASSERT_TRUE(compile_text(action_model)) << messages_;
    RECORD_NUMBER solve = model_->interactions.at(0).else_actions.at(0);
    model_->systems.at(0).name = model_->symbols.intern("autre_nom");
    EXPECT_EQ(printActions(*model_, {solve}), "RESOUDRE autre_nom");
    // A number that designates no system leaves the name the action carries.
    model_->actions.at(solve - 1).operand = 9;
    EXPECT_EQ(printActions(*model_, {solve}), "RESOUDRE s");
}

TEST_F(PRINTER_TEST, ActionsThatDesignateNothingKeepTheirPlace) {
    ASSERT_TRUE(compile_text(action_model)) << messages_;
    RECORD_NUMBER solve = model_->interactions.at(0).else_actions.at(0);
    // 0 and 1000 designate no action. Each prints as nothing but keeps its comma, so the position
    // of the others in the list can still be read from the text.
    EXPECT_EQ(printActions(*model_, {solve, 0, 1000, solve}), "RESOUDRE s,,,RESOUDRE s");
    // A copy, not a reference: the push_back below may move the whole table. After it the size is
    // also the number of the new action, since numbers count from 1.
    TLV_AFFECTATION odd = model_->actions.at(solve - 1);
    odd.kind = static_cast<ACTION_KIND>(7);
    model_->actions.push_back(odd);
    auto odd_number = static_cast<RECORD_NUMBER>(model_->actions.size());
    EXPECT_EQ(printActions(*model_, {solve, odd_number, solve}), "RESOUDRE s,,RESOUDRE s");
}

} // namespace
