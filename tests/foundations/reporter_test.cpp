/// @file
/// Reporter output, byte for byte, in both languages; contexts, counts and thresholds.
/// This file's literals are compiled to ISO-8859-1, like the catalogues they are compared with.
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "memory_stream.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>

namespace {

// Checks what an error reporter writes, returns and counts, by comparing its whole output with
// literal text. Each report looks up a key in a table of rows, takes the French or English text
// from the catalogue's current language, formats it and sends it to a memory stream, or to an
// accumulator when one is installed. Contexts pushed beforehand come out ahead of the message,
// oldest first. The row's number is its criticity, which decides the keyword, the return value and
// the count raised; a row with a null key ends the table.
const ERROR_MESSAGE_ROW test_rows[] = {
    {"T_error", 6, "Objet %s inconnu à la ligne %d", "Unknown object %s at line %d"},
    {"T_warning", 3, "Attention : %s", "Beware: %s"},
    {"T_info", 2, "Information %d", "Information %d"},
    {"T_plain", 1, "Ligne simple", "Plain line"},
    {"T_low", 0, "Bas", "Low"},
    {"T_french_only", 6, "Seulement en français", nullptr},
    {"T_context", 2, "Lors de la lecture de %s (%d)", "While reading %s (%d)"},
    {"T_context_g", 2, "Valeur %g", "Value %g"},
    {"T_named", 2, "Nomme %s", "Named %s"},
    {nullptr, 0, nullptr, nullptr},
};

class ReporterTest : public ::testing::Test {
protected:
    // Member order matters: the reporter is built from the catalogue and the stream, so both must
    // be declared before it. GoogleTest makes a new fixture for each test, so counts, contexts and
    // output start empty, and the language starts as French.
    DISPLAY_CATALOGUE catalogue;
    MEMORY_STREAM out;
    ERROR_REPORTER reporter{catalogue, test_rows, out.file()};

    void english() { catalogue.set_language(LANG_ENGLISH); }
};

// Criticity 6 gives the error keyword and a true result, 3 gives the warning keyword and 2 the
// info keyword, both with false. At 1 the text stands alone. The language is changed halfway on a
// live reporter, so text and keyword must be chosen at each report.
TEST_F(ReporterTest, KeywordFormInBothLanguages) {
    EXPECT_TRUE(reporter.report("T_error", "P1", 12));
    EXPECT_FALSE(reporter.report("T_warning", "x"));
    EXPECT_FALSE(reporter.report("T_info", 4));
    EXPECT_FALSE(reporter.report("T_plain"));
    english();
    EXPECT_TRUE(reporter.report("T_error", "P1", 12));
    EXPECT_FALSE(reporter.report("T_warning", "x"));
    EXPECT_FALSE(reporter.report("T_info", 4));
    EXPECT_EQ(out.text(), "Erreur  : Objet P1 inconnu à la ligne 12\n"
                          "Warning : Attention : x\n"
                          "Info    : Information 4\n"
                          "Ligne simple\n"
                          "Error   : Unknown object P1 at line 12\n"
                          "Warning : Beware: x\n"
                          "Info    : Information 4\n");
    // One error and one warning in each language make two of each; the info and plain messages
    // raise neither count.
    EXPECT_EQ(reporter.error_count(), 2);
    EXPECT_EQ(reporter.warning_count(), 2);
}

TEST_F(ReporterTest, UnknownKeyIsAnUndefinedError) {
    // The three extra arguments have no format to go with and must be ignored. An unknown key
    // still counts and returns as an error.
    EXPECT_TRUE(reporter.report("T_never_registered", 1, 2, 3));
    EXPECT_EQ(out.text(), "Erreur  : Undefined message\n");
    EXPECT_EQ(reporter.error_count(), 1);
    EXPECT_EQ(reporter.total_error_count(), 1);
}

TEST_F(ReporterTest, MissingEnglishTextFallsBackToFrench) {
    english();
    // Only the text falls back: the keyword stays English because the language has not changed.
    reporter.report("T_french_only");
    EXPECT_EQ(out.text(), "Error   : Seulement en français\n");
}

TEST_F(ReporterTest, BelowMinimumIsDroppedButErrorStillFails) {
    // With the minimum at 7, even criticity 6 is too low to be written or counted. The return
    // value still follows the criticity alone, so a caller that stops on true stops even when
    // nothing is shown.
    reporter.set_minimum_criticity(7);
    EXPECT_TRUE(reporter.report("T_error", "a", 1));
    EXPECT_FALSE(reporter.report("T_warning", "a"));
    reporter.set_minimum_criticity(1);
    EXPECT_FALSE(reporter.report("T_low")); // criticity 0 is below the default minimum
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(reporter.error_count(), 0);
    EXPECT_EQ(reporter.warning_count(), 0);
    EXPECT_EQ(reporter.total_error_count(), 0);
}

TEST_F(ReporterTest, PlainFormsHaveNoKeyword) {
    EXPECT_TRUE(reporter.report_plain("T_error", "Q", 3));
    // Here the caller gives the criticity and the format directly, with no table row. Criticity 2
    // returns false and is not counted, so the two errors counted are the T_error row and the 6
    // below.
    EXPECT_FALSE(reporter.report_text(2, "texte %s %d", "libre", 5));
    EXPECT_TRUE(reporter.report_text(6, "fatal"));
    EXPECT_EQ(out.text(), "Objet Q inconnu à la ligne 3\ntexte libre 5\nfatal\n");
    EXPECT_EQ(reporter.error_count(), 2);
}

TEST_F(ReporterTest, ReportAtPrintsFileAndLine) {
    reporter.report_at("a.tv", 7, "T_warning", "w");
    reporter.report_at("m.tv", 0, "T_error", "X", 1);
    reporter.report_at(nullptr, 3, "T_info", 9);
    EXPECT_EQ(out.text(), "a.tv(7) : \nWarning : Attention : w\n"
                          "\nErreur  : Objet X inconnu à la ligne 1\n"
                          "(3) : \nInfo    : Information 9\n");
    // The location given to report_at must not stay on the context stack once the message is out.
    EXPECT_EQ(reporter.context_depth(), 0);
}

TEST_F(ReporterTest, ContextLinesOldestFirst) {
    // A push returns the depth before it, and a pop returns the depth after it. The value from a
    // push can therefore be given to pop_context to return to the state before that push.
    EXPECT_EQ(reporter.push_context("m.tv", 4, "T_context", "OBJ", 2), 0);
    EXPECT_EQ(reporter.push_context(nullptr, 9, "T_context", "ATT", 3), 1);
    reporter.report("T_warning", "z");
    EXPECT_EQ(reporter.pop_context(), 1);
    EXPECT_EQ(reporter.pop_context(0), 0);
    reporter.report("T_plain");
    EXPECT_EQ(out.text(), "m.tv(4) : Lors de la lecture de OBJ (2)\n"
                          "(9) : Lors de la lecture de ATT (3)\n"
                          "Warning : Attention : z\n"
                          "Ligne simple\n");
}

TEST_F(ReporterTest, PushWithoutFileCopiesTheEntryBelowTheTop) {
    reporter.push_context("first.tv", 11, "T_context", "a", 1);
    reporter.push_context("second.tv", 22, "T_context", "b", 2);
    // With two entries already stacked, a push without a file takes both file and line from the
    // first of them: 99 is lost and first.tv(11) is printed, not second.tv(22). With a single
    // entry below, as in the previous test, the push keeps its own line.
    reporter.push_context(nullptr, 99, "T_context", "c", 3);
    reporter.report("T_plain");
    reporter.pop_context(0);
    EXPECT_EQ(out.text(), "first.tv(11) : Lors de la lecture de a (1)\n"
                          "second.tv(22) : Lors de la lecture de b (2)\n"
                          "first.tv(11) : Lors de la lecture de c (3)\n"
                          "Ligne simple\n");
}

// The entries named by symbols follow the same rule: the verifier pushes them without a file.
TEST_F(ReporterTest, SymbolPushWithoutFileCopiesTheEntryBelowTheTop) {
    SYMBOL_TAB names;
    const SYMBOL file = names.intern("m.tv");
    reporter.push_context(names, 0, 3, "T_named", names.intern("pump"));
    reporter.push_context(names, 0, 10, "T_named", names.intern("rule"));
    reporter.push_context(names, 0, 12, "T_named", names.intern("d1"));
    reporter.report("T_plain");
    reporter.pop_context(0);
    reporter.push_context(names, file, 5, "T_named", names.intern("a"));
    reporter.push_context(names, 0, 6, "T_named", names.intern("b"));
    reporter.push_context(names, 0, 7, "T_named", names.intern("c"));
    reporter.report("T_plain");
    reporter.pop_context(0);
    EXPECT_EQ(out.text(), "(3) : Nomme pump\n"
                          "(10) : Nomme rule\n"
                          "(3) : Nomme d1\n"
                          "Ligne simple\n"
                          "m.tv(5) : Nomme a\n"
                          "(6) : Nomme b\n"
                          "m.tv(5) : Nomme c\n"
                          "Ligne simple\n");
}

TEST_F(ReporterTest, ContextScopePopsBackAndFormatsOtherConversionsByPrintf) {
    {
        CONTEXT_SCOPE scope(reporter, "T_context_g", 2.5);
        reporter.push_context("f.tv", 1, "T_context", "left over", 0); // popped with the scope
        EXPECT_EQ(reporter.context_depth(), 2);
    }
    EXPECT_EQ(reporter.context_depth(), 0);
    // A scope has no file or line, so its context prints as bare text with no location before it.
    CONTEXT_SCOPE scope(reporter, "T_context_g", 0.125);
    reporter.report("T_info", 1);
    EXPECT_EQ(out.text(), "Valeur 0.125\nInfo    : Information 1\n");
}

TEST_F(ReporterTest, LongTextsAreCut) {
    std::string long_text(3000, 'x');
    // A formatted text is cut at 1123 characters, and the newline is added after the cut, so it is
    // never lost.
    reporter.report_text(1, "%s", long_text.c_str());
    std::string file(400, 'f');
    reporter.push_context(file.c_str(), 1, "T_context", long_text.c_str(), 1);
    reporter.report_text(1, "y");
    reporter.pop_context();
    // The file name is cut at 259. The context text has its own limit of 1123, which covers the 22
    // characters of "Lors de la lecture de " and leaves 1101 for the x's; the closing " (1)" falls
    // off the end. The location is not part of that limit.
    std::string expected =
        std::string(1123, 'x') + "\n" + std::string(259, 'f') +
        "(1) : " + std::string(1123 - 22, 'x').insert(0, "Lors de la lecture de ") + "\ny\n";
    EXPECT_EQ(out.text(), expected);
}

TEST_F(ReporterTest, AccumulatorCollectsInsteadOfTheStream) {
    // Null means no accumulator is installed, while an empty string means one is installed but has
    // received nothing.
    EXPECT_EQ(reporter.accumulated_text(), nullptr);
    reporter.install_accumulator();
    EXPECT_STREQ(reporter.accumulated_text(), "");
    reporter.report_at("b.tv", 2, "T_error", "O", 2);
    EXPECT_STREQ(reporter.accumulated_text(),
                 "b.tv(2) : \nErreur  : Objet O inconnu à la ligne 2\n");
    reporter.install_accumulator(); // a fresh one
    EXPECT_STREQ(reporter.accumulated_text(), "");
    reporter.remove_accumulator();
    EXPECT_EQ(reporter.accumulated_text(), nullptr);
    EXPECT_EQ(out.text(), "");
}

TEST_F(ReporterTest, CountsResetButTotalsDoNot) {
    reporter.report("T_error", "a", 1);
    reporter.report("T_warning", "b");
    // Only the current counts go back to zero. The warning that follows makes the current count 1
    // and the total 2, while the error survives in the total alone.
    reporter.reset_counts();
    reporter.report("T_warning", "c");
    EXPECT_EQ(reporter.error_count(), 0);
    EXPECT_EQ(reporter.warning_count(), 1);
    EXPECT_EQ(reporter.total_error_count(), 1);
    EXPECT_EQ(reporter.total_warning_count(), 2);
}

TEST_F(ReporterTest, RegisteringAKnownKeyReplacesIt) {
    // The new row changes the criticity from 6 to 2 as well as the text, so the same key now
    // returns false and prints as info.
    const ERROR_MESSAGE_ROW again[] = {{"T_error", 2, "Remplacé", "Replaced"},
                                       {nullptr, 0, nullptr, nullptr}};
    reporter.register_messages(again);
    EXPECT_FALSE(reporter.report("T_error"));
    EXPECT_EQ(out.text(), "Info    : Remplacé\n");
}

TEST_F(ReporterTest, SharedRowsAreRegistered) {
    // These keys are not in the test's own table, so the reporter must have them without being
    // given them.
    english();
    reporter.report("ALL_parameter_error", 2, "-x");
    reporter.report("ALL_waiting_for_parameter", "-lang");
    catalogue.set_language(LANG_FRENCH);
    reporter.report("ALL_error_in_open_file", "m.tv");
    reporter.report("ALL_error_in_create_file", "m.rir");
    EXPECT_EQ(out.text(), "Error   : Error in the 2th parameter : -x\n"
                          "Error   : Wainting for another parameter after -lang\n"
                          "Erreur  : Ouverture du fichier m.tv impossible.\n"
                          "Erreur  : Creation du fichier m.rir impossible.\n");
}

TEST_F(ReporterTest, NoStreamNoAccumulatorStillCounts) {
    // Counting and the return value must not depend on there being somewhere to write.
    reporter.set_stream(nullptr);
    EXPECT_TRUE(reporter.report("T_error", "a", 1));
    EXPECT_EQ(reporter.error_count(), 1);
}

// The collected text is converted when it is shown, as a text inside: a file name in UTF-8
// joins it in ISO-8859-1, so that it comes back as it was given.
TEST_F(ReporterTest, AnAccumulatorHoldsAFileNameAsATextInside) {
    reporter.install_accumulator();
    ::unsetenv("MMI_SIMU");
    reporter.report_at("mod\xC3\xA8le.tv", 2, "T_info", 1);
    EXPECT_STREQ(reporter.accumulated_text(), "mod\xE8le.tv(2) : \nInfo    : Information 1\n");
    // A fresh accumulator drops the first message, so the second comparison sees only the text
    // produced with MMI_SIMU set.
    reporter.install_accumulator();
    ::setenv("MMI_SIMU", "1", 1);
    reporter.report_at("mod\xC3\xA8le.tv", 2, "T_info", 1);
    ::unsetenv("MMI_SIMU");
    EXPECT_STREQ(reporter.accumulated_text(), "mod\xC3\xA8le.tv(2) : \nInfo    : Information 1\n");
}

TEST(ReporterConsole, ConsoleOutputIsUtf8UnlessMmiSimu) {
    DISPLAY_CATALOGUE catalogue;
    ERROR_REPORTER reporter(catalogue, test_rows, stderr);
    ::unsetenv("MMI_SIMU");
    ::testing::internal::CaptureStderr();
    // Both literals hold the single byte E9. In the file name it comes out unchanged, while in the
    // formatted argument it becomes C3 A9.
    reporter.push_context("é.tv", 1, "T_context", "é", 1);
    reporter.report("T_error", "X", 5);
    reporter.pop_context();
    std::string converted = ::testing::internal::GetCapturedStderr();
    // Texts become UTF-8; the file name passes as it is.
    EXPECT_EQ(converted, "\xE9.tv(1) : Lors de la lecture de \xC3\xA9 (1)\n"
                         "Erreur  : Objet X inconnu \xC3\xA0 la ligne 5\n");
    ::setenv("MMI_SIMU", "1", 1);
    ::testing::internal::CaptureStderr();
    // The same reporter now writes E0 unconverted, so the variable must be consulted after
    // construction, not fixed when the reporter is built.
    reporter.report("T_error", "X", 5);
    std::string raw = ::testing::internal::GetCapturedStderr();
    ::unsetenv("MMI_SIMU");
    EXPECT_EQ(raw, "Erreur  : Objet X inconnu \xE0 la ligne 5\n");
}

TEST(ProcessReporter, RunningOutOfMemoryDropsTheContextsOfTheWorkAndSaysSo) {
    set_process_language(LANG_ENGLISH);
    ERROR_REPORTER& reporter = process_reporter();
    reporter.install_accumulator();
    // The process reporter is shared, so the depth is noted here rather than taken to be zero.
    const int depth = reporter.context_depth();
    const bool finished = run_within_memory([&] {
        // A context naming what the unwinding destroys, as a loader's does.
        auto name = std::make_unique<std::string>("an object");
        // The string is destroyed while the exception unwinds, before run_within_memory reports.
        // The context must be gone by then, which is why the expected text has no m.tv line.
        reporter.push_context("m.tv", 3, "ALL_error_in_open_file", name->c_str());
        throw std::bad_alloc();
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(reporter.context_depth(), depth);
    EXPECT_EQ(std::string(reporter.accumulated_text()),
              "Error   : Not enough memory: the run stops.\n");
    reporter.remove_accumulator();

    reporter.install_accumulator();
    // Work that finishes normally returns true and adds no message.
    EXPECT_TRUE(run_within_memory([] {}));
    EXPECT_EQ(std::string(reporter.accumulated_text()), "");
    reporter.remove_accumulator();
    // The language belongs to the whole process, so it is put back for the tests that run later.
    set_process_language(LANG_NONE);
}

} // namespace
