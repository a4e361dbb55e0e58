/// @file
/// Every input under fixtures/fuzz/<reader>/ once made its reader crash, hang, over-read, leak
/// or run into undefined behaviour: each is run again through the reader's real entry and must
/// end as its row says.
#include "reader_runs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

struct FIXTURE_CASE {
    READER reader;
    const char* file; ///< under fixtures/fuzz/<reader>/
    bool ok;
    const char* message; ///< a part of the English report; empty when nothing is reported
};

void PrintTo(const FIXTURE_CASE& c, std::ostream* out) {
    *out << reader_name(c.reader) << "/" << c.file;
}

const FIXTURE_CASE fixture_cases[] = {
    // A line directive sets the line count; the next line end overflowed it.
    {READER::model, "line_directive_at_the_largest_line", false,
     "(2147483647) : Error on ';'. parse error."},
    // The number of a directive did not fit an int: its conversion was undefined.
    {READER::model, "line_directive_beyond_the_largest_line", false,
     "Line 2147483647 : the attribute or the constant y(GLOBAL) is unknown."},
    // Line ends inside a string literal, counted from the largest line.
    {READER::model, "lines_counted_past_the_largest_line", false,
     "big.tv(2147483647) : Error on '\"a"},
    // A second paragraph of an object name: its attributes were compiled as references into
    // the first paragraph, which has none of them.
    {READER::model, "second_paragraph_of_an_object_name", true, ""},
    // Runs of NUL and 0xFF bytes: a scanner built with other uncompressed tables read past
    // the end of its transition table.
    {READER::model, "nul_and_high_bytes_after_a_paragraph_keyword", false,
     "syntax error. The character"},
};

std::string fixture_path(const FIXTURE_CASE& c) {
    return std::string(FIXTURES_DIR) + "/fuzz/" + reader_name(c.reader) + "/" + c.file;
}

class FuzzFinding : public ::testing::TestWithParam<FIXTURE_CASE> {};

TEST_P(FuzzFinding, EndsAsExpected) {
    const FIXTURE_CASE& c = GetParam();
    std::ifstream in(fixture_path(c), std::ios::binary);
    ASSERT_TRUE(in) << fixture_path(c);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    READER_RUN run = run_reader(c.reader, bytes);
    EXPECT_EQ(run.ok, c.ok) << run.messages.substr(0, 2000);
    EXPECT_FALSE(has_uncatalogued_report(run.messages)) << run.messages.substr(0, 2000);
    if (c.message[0] == '\0') {
        EXPECT_EQ(run.messages, "");
    } else {
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages.substr(0, 2000);
        // A reader that fails reports an error, except the compiled-model reader, whose callers
        // report with their own message.
        if (!c.ok && c.reader != READER::rir) {
            EXPECT_GT(run.errors, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FuzzFinding, ::testing::ValuesIn(fixture_cases), [](const auto& info) {
        std::string name = std::string(reader_name(info.param.reader)) + "_" + info.param.file;
        std::replace_if(
            name.begin(), name.end(),
            [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

TEST(FuzzFindings, EveryFixtureHasARow) {
    std::set<std::string> listed;
    for (const FIXTURE_CASE& c : fixture_cases)
        listed.insert(std::string(reader_name(c.reader)) + "/" + c.file);
    std::set<std::string> present;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(FIXTURES_DIR) + "/fuzz"))
        if (entry.is_regular_file())
            present.insert(entry.path().parent_path().filename().string() + "/" +
                           entry.path().filename().string());
    EXPECT_EQ(present, listed);
}

} // namespace
