/// @file
/// Input as large and as deep as the readers must take: nesting, long expressions and huge
/// counts end in a result or a catalogued error, without exhausting the stack or the memory.
#include "allocation_tracker.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/model/operator_table.h"
#include "frontend/model/parse_expr.h"
#include "frontend/scanner.h"
#include "reader_runs.h"
#include "rir/rir_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int deep = 100000;

std::string repeat(const std::string& piece, int count) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

/// 1 + 1 + ... with `terms` terms, nested to the left as the parser reads it.
std::string long_sum(const std::string& term, int terms) {
    return term + repeat(" + " + term, terms - 1);
}

struct DEEP_CASE {
    const char* name;
    READER reader;
    std::function<std::string()> input;
    bool ok;
    const char* message; ///< a part of the English report; empty when nothing is reported
};

void PrintTo(const DEEP_CASE& c, std::ostream* out) {
    *out << c.name;
}

const DEEP_CASE deep_cases[] = {
    {"model_long_constant_sum", READER::model,
     [] { return "GLOBAL ATTRIBUT a DOMAINE ENTIER = " + long_sum("1", deep) + " ;\n"; }, true, ""},
    {"model_long_attribute_sum", READER::model,
     [] {
         return "GLOBAL ATTRIBUT a DOMAINE ENTIER = 1 ; b DOMAINE ENTIER = " + long_sum("a", deep) +
                " ;\n";
     },
     true, ""},
    {"model_nested_comments", READER::model,
     [] {
         return repeat("(* ", deep) + repeat(" *)", deep) +
                "\nGLOBAL ATTRIBUT a DOMAINE BOOLEEN ;\n";
     },
     true, ""},
    {"model_unclosed_nested_comments", READER::model,
     [] { return "GLOBAL ATTRIBUT a DOMAINE BOOLEEN ;\n" + repeat("(* ", deep); }, false,
     "end of file during comment."},
    {"model_nested_parentheses", READER::model,
     [] {
         return "GLOBAL ATTRIBUT a DOMAINE ENTIER = " + repeat("(", deep) + "1" +
                repeat(")", deep) + " ;\n";
     },
     false, "parser stack overflow"},
    {"model_unclosed_parentheses", READER::model,
     [] { return "GLOBAL ATTRIBUT a DOMAINE ENTIER = " + repeat("(", deep); }, false,
     "parser stack overflow"},
    {"model_long_unary_chain", READER::model,
     [] { return "GLOBAL ATTRIBUT a DOMAINE ENTIER = " + repeat("- ", deep) + "1 ;\n"; }, false,
     "parser stack overflow"},
    {"expression_long_sum", READER::expression, [] { return long_sum("1", deep); }, true, ""},
    {"expression_long_real_sum", READER::expression, [] { return long_sum("0.5", deep); }, true,
     ""},
    {"expression_nested_parentheses", READER::expression,
     [] { return repeat("(", deep) + "1" + repeat(")", deep); }, false, "parser stack overflow"},
    {"expression_unclosed_parentheses", READER::expression, [] { return repeat("(", deep); }, false,
     "parser stack overflow"},
    {"expression_comment", READER::expression, [] { return repeat("(* ", deep); }, false,
     "syntax error"},
    {"xml_deep_elements", READER::xml, [] { return repeat("<a>", deep) + repeat("</a>", deep); },
     true, ""},
    {"xml_deep_unclosed_elements", READER::xml, [] { return repeat("<a x=\"1\">", deep); }, false,
     "The tag </a> is lacking in the XML file."},
    {"xml_deep_mismatched_elements", READER::xml, [] { return repeat("<a>", deep) + "</b>"; },
     false, "Tags </b> and </a> doesn't match."},
    {"sequence_deep_wrappers", READER::sequence,
     [] {
         return repeat("<a>", deep) +
                "<LISTE_SEQUENCES><SEQUENCE><BRANCHE><TRANSITION TRANS=\"t\" OBJET=\"o\" "
                "REGLE=\"r\"/></BRANCHE></SEQUENCE></LISTE_SEQUENCES>" +
                repeat("</a>", deep);
     },
     true, ""},
    {"sequence_deep_wrappers_without_sequence", READER::sequence,
     [] { return repeat("<a><b/>", deep) + repeat("</a>", deep); }, false,
     "No sequence can be read in the file:"},
    {"configuration_deep_elements", READER::configuration,
     [] {
         return "<TLF0_CONFIG><TLV0_FILE NAME=\"m.tv\"/>" + repeat("<a>", deep) +
                repeat("</a>", deep) + "</TLF0_CONFIG>";
     },
     true, ""},
};

class DeepInput : public ::testing::TestWithParam<DEEP_CASE> {};

TEST_P(DeepInput, EndsInAResultOrACataloguedError) {
    const DEEP_CASE& c = GetParam();
    READER_RUN run = run_reader(c.reader, c.input());
    EXPECT_EQ(run.ok, c.ok) << run.messages.substr(0, 2000);
    EXPECT_FALSE(has_uncatalogued_report(run.messages)) << run.messages.substr(0, 2000);
    if (c.message[0] == '\0') {
        EXPECT_EQ(run.messages, "");
    } else {
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages.substr(0, 2000);
        EXPECT_GT(run.errors, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, DeepInput, ::testing::ValuesIn(deep_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Compiled model files claiming more than they hold

using BYTES = std::string;

std::uint32_t word(const BYTES& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

void set_word(BYTES& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

void append_word(BYTES& b, std::uint32_t v) {
    b.resize(b.size() + 4);
    set_word(b, b.size() - 4, v);
}

std::size_t section_offset(int section) {
    return 16 + 8 * static_cast<std::size_t>(section);
}

/// The compiled form of the English example, as the debugger writes it.
const BYTES& example_rir() {
    static const BYTES bytes = [] {
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        process_reporter().install_accumulator();
        PARSE_PARAM model;
        std::string path = platform::join_path(
            platform::temp_dir(), "talven_deep_" + std::to_string(::getpid()) + ".rir");
        BYTES b;
        if (load(model, TALVEN_SOURCE_DIR "/examples/pumps.tv") && write_rir(model, path.c_str())) {
            std::FILE* in = std::fopen(path.c_str(), "rb");
            char buffer[4096];
            for (std::size_t n;
                 in != nullptr && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                b.append(buffer, n);
            if (in != nullptr)
                std::fclose(in);
        }
        platform::remove_file(path);
        process_reporter().remove_accumulator();
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        return b;
    }();
    return bytes;
}

/// Reads `bytes` and gives whether it was accepted; `peak` is the most memory held meanwhile
/// beyond what was held before.
bool read_counting(const BYTES& bytes, std::size_t& peak) {
    reset_allocation_peak();
    std::size_t before = allocation_peak();
    bool ok = run_rir(bytes).ok;
    peak = allocation_peak() - before;
    return ok;
}

TEST(RirCounts, TheExampleIsReadAsWritten) {
    ASSERT_GT(example_rir().size(), 128u);
    std::size_t peak = 0;
    EXPECT_TRUE(read_counting(example_rir(), peak));
}

/// The sections the reader reads, each starting with a count.
const int counted_sections[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 13};

TEST(RirCounts, AHugeFirstCountOfAnySectionIsRefusedBeforeAllocating) {
    for (int section : counted_sections)
        for (std::uint32_t count : {0x7FFFFFFFu, 0x10000000u, 0x00FFFFFFu, 0xFFFFFFFFu}) {
            SCOPED_TRACE("section " + std::to_string(section) + " count " + std::to_string(count));
            BYTES b = example_rir();
            set_word(b, word(b, section_offset(section)), count);
            std::size_t peak = 0;
            EXPECT_FALSE(read_counting(b, peak));
            EXPECT_LT(peak, 64 * b.size());
        }
}

/// The example with its group sets and groups replaced by `sets` sets of group 1 and `groups`
/// groups, appended at the end of the file.
BYTES with_groups(std::uint32_t sets, std::uint32_t groups) {
    BYTES b = example_rir();
    std::size_t start = b.size();
    append_word(b, sets);
    for (std::uint32_t s = 0; s < sets; ++s) {
        append_word(b, 1);
        append_word(b, 1);
    }
    set_word(b, section_offset(11), static_cast<std::uint32_t>(start));
    set_word(b, section_offset(11) + 4, static_cast<std::uint32_t>(b.size() - start));
    start = b.size();
    append_word(b, groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        append_word(b, 0);
        append_word(b, 0);
        append_word(b, g == 0 ? 1 : 0);
        if (g == 0)
            append_word(b, 1);
    }
    set_word(b, section_offset(10), static_cast<std::uint32_t>(start));
    set_word(b, section_offset(10) + 4, static_cast<std::uint32_t>(b.size() - start));
    return b;
}

TEST(RirCounts, GroupsTimesGroupSetsStaysInProportionToTheFile) {
    // Every group has one byte per group set: a file of a megabyte could otherwise ask for
    // gigabytes.
    BYTES b = with_groups(100000, 30000);
    std::size_t peak = 0;
    EXPECT_FALSE(read_counting(b, peak));
    EXPECT_LT(peak, 64 * b.size());
    // A model of many groups and group sets within reason is still read.
    EXPECT_TRUE(read_counting(with_groups(2000, 1000), peak));
}

/// The example with `extra` expression nodes after its own: a real constant, then sums whose
/// two operands are both the node before.
BYTES with_shared_nodes(std::uint32_t extra) {
    BYTES b = example_rir();
    std::uint32_t offset = word(b, section_offset(1));
    std::uint32_t length = word(b, section_offset(1) + 4);
    std::uint32_t count = word(b, offset);
    BYTES section = b.substr(offset, length);
    set_word(section, 0, count + extra);
    auto node = [&section](int code,
                           std::initializer_list<std::pair<int, std::uint64_t>> operands) {
        section.push_back(static_cast<char>(code));
        section.push_back(static_cast<char>(code >> 8));
        for (auto [form, payload] : operands) {
            section.push_back(static_cast<char>(form));
            for (int i = 0; i < 8; ++i)
                section.push_back(static_cast<char>(payload >> (8 * i)));
        }
    };
    double value = 1.5;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    node(OP_REAL_VALUE, {{static_cast<int>(OperandForm::Constant), bits}});
    for (std::uint32_t k = 2; k <= extra; ++k) {
        std::uint64_t previous = count + k - 1;
        node(OP_REAL_ADD, {{static_cast<int>(OperandForm::ExprNumber), previous},
                           {static_cast<int>(OperandForm::ExprNumber), previous}});
    }
    set_word(b, section_offset(1), static_cast<std::uint32_t>(b.size()));
    set_word(b, section_offset(1) + 4, static_cast<std::uint32_t>(section.size()));
    return b + section;
}

TEST(RirExpressions, ANodeThatIsTheOperandOfTwoNodesIsRefused) {
    // Printed or evaluated as a tree, each such node doubles the work: 22 of them are read back
    // as millions of nodes, and a few dozen would never be walked to the end.
    std::size_t peak = 0;
    EXPECT_FALSE(read_counting(with_shared_nodes(22), peak));
    // The same file without sharing is read: one extra constant node.
    EXPECT_TRUE(read_counting(with_shared_nodes(1), peak));
}

} // namespace
