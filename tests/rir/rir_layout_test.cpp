/// @file
/// The compiled model file: byte layout of a small model computed by hand, round trip of its
/// tables, and reading of truncated and corrupted files.
#include "file_size_limit.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/model/operator_table.h"
#include "rir/rir_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using BYTES = std::vector<std::uint8_t>;

/// Test programs run in parallel: every file name carries the process number.
std::string temp_path(const char* name) {
    // A fixed name is enough within one process, since the tests in a program run one after
    // another and delete their files when done.
    return platform::join_path(platform::temp_dir(), std::to_string(::getpid()) + "_" + name);
}

BYTES file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream iterators copy the file from start to end as raw characters. A file that cannot be
    // opened gives an empty vector, which the size assertion in SetUp catches.
    return BYTES(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const BYTES& bytes) {
    // Truncation matters because the corruption tests rewrite one path many times: a shorter
    // version must not keep the tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes, lowest first, whatever the byte order of the machine: 0E 00 00 00 gives 14.
// The top byte is widened to unsigned before the shift, so that a value of 128 or more does not
// overflow a signed int. Indexing is unchecked, so `at + 3` must lie inside the buffer.
std::int32_t word(const BYTES& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

TLV_OPERAND constant_integer(std::int32_t v) {
    TLV_OPERAND op;
    op.form = OperandForm::Constant;
    op.payload.integer = v;
    return op;
}

/// A verified-looking model built by hand: object O with the boolean attribute a (variable,
/// reinitialised) and the symbolic attribute s; one step, one rule assigning a, one
/// occurrence rule with an exponential law.
void build_model(PARSE_PARAM& m) {
    // Expression numbers start at 1 and follow the order of the `add` calls: FAUX is 1, the sum 2,
    // the rate 3 and a(O) 4. The tests below spell out these numbers and the byte offsets that
    // follow from them, so adding or moving a node here means recomputing them.
    SYMBOL o = m.symbols.intern("O");
    TLV_EXPR value; // FAUX
    value.code = OP_BOOLEAN_VALUE;
    value.operand1.form = OperandForm::Constant;
    value.operand1.payload.boolean = 0;
    EXPR_NUMBER faux = m.expressions.compiled().add(value);
    // No rule or law uses this node. It is here to put a node with two operands, and so the longer
    // record, in the expression section.
    TLV_EXPR sum; // 1 + 2
    sum.code = OP_INTEGER_ADD;
    sum.operand1 = constant_integer(1);
    sum.operand2 = constant_integer(2);
    EXPR_NUMBER three = m.expressions.compiled().add(sum);
    TLV_EXPR rate;
    rate.code = OP_REAL_VALUE;
    rate.operand1.form = OperandForm::Constant;
    rate.operand1.payload.real = 0.5;
    EXPR_NUMBER half = m.expressions.compiled().add(rate);
    TLV_EXPR ref; // a(O)
    ref.code = OP_BOOLEAN_VALUE;
    ref.operand1.form = OperandForm::AttributeRef;
    // Object number 1 and attribute number 1, both counted from 1. The object is pushed only
    // further down, so the pair holds as long as O stays the first object and a its first
    // attribute.
    ref.operand1.payload.attribute = {1, 1};
    EXPR_NUMBER a_of_o = m.expressions.compiled().add(ref);

    PARSE_OBJECT object;
    object.name = o;
    PARSE_ATTRIBUTE a;
    a.name = m.symbols.intern("a");
    a.object = o;
    a.domain = DOMAIN_BOOLEEN;
    a.nature = NATURE_ATTRIBUT;
    a.reinitialised = 1;
    a.variable = 1;
    a.value = faux;
    object.attributes.push_back(a);
    PARSE_ATTRIBUTE s;
    s.name = m.symbols.intern("s");
    s.object = o;
    s.domain = DOMAIN_SYMBOLIC;
    s.nature = NATURE_CONSTANTE;
    // A symbolic attribute carries a list of values, which makes its record in the file longer
    // than that of a boolean one. The pair a and s covers both shapes.
    s.symbolic_values = {m.symbols.intern("x"), m.symbols.intern("y")};
    object.attributes.push_back(s);
    m.objects.push_back(object);

    // The action assigns expression 4 to attribute 1 of object 1. Being the first in the table it
    // is action 1, the number that closes the PARSE_CONSEQUENT of both the rule and the transition
    // below.
    m.actions.push_back(TLV_AFFECTATION{ACTION_ASSIGNMENT, 1, 1, a_of_o});
    PARSE_STEP step;
    step.names = {m.symbols.intern("e1")};
    step.turn_count = 3;
    // Step and rule point at each other by number: the step lists rule 1, which is pushed just
    // after it, and the rule lists step 1.
    step.rules = {1};
    m.steps.push_back(step);
    PARSE_INTERACTION rule;
    rule.name = m.symbols.intern("r");
    rule.object = o;
    rule.group_set = m.group_sets.default_set;
    rule.then_actions.push_back(PARSE_CONSEQUENT{0, o, a.name, a_of_o, 1});
    rule.steps = {1};
    m.interactions.push_back(rule);
    PARSE_OCCURRENCE occurrence;
    occurrence.name = m.symbols.intern("panne");
    occurrence.object = o;
    occurrence.group_set = m.group_sets.default_set;
    PARSE_TRANSITION t;
    t.kind = TRANSITION_DEFAILLANCE;
    t.name = m.symbols.intern("casse");
    // The law is set on the transition here but is read back from the occurrence. Its single
    // parameter is expression 3, the constant 0.5.
    t.law = 2;
    t.law_parameters = {half};
    t.inducing.push_back(PARSE_CONSEQUENT{0, o, a.name, a_of_o, 1});
    occurrence.transitions.push_back(t);
    m.occurrences.push_back(occurrence);
    (void)three;
}

// Gives each test a freshly built model, the compiled file written from it and that file's bytes
// in memory. Tests that need a damaged file change a copy of `bytes` and write it under another
// name, so `path` keeps the correct file.
class RirTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        // Installed before the write, so that reports from writing as well as reading are
        // collected. The round trip test relies on this when it expects an empty text.
        process_reporter().install_accumulator();
        build_model(model);
        ASSERT_TRUE(write_rir(model, path.c_str()));
        bytes = file_bytes(path);
        // The header and directory fill the first 128 bytes, and `section_offset` and
        // `section_length` index them unchecked. A fatal failure here keeps the test body from
        // running on a buffer that is too short.
        ASSERT_GT(bytes.size(), 128u);
    }
    void TearDown() override {
        platform::remove_file(path);
        process_reporter().remove_accumulator();
        set_process_language(LANG_NONE);
    }

    // A directory entry is two words, offset then length, and the entries start after the four
    // header words. Section 6, for example, has its offset at byte 64 and its length at byte 68.
    std::size_t section_offset(int i) const {
        return static_cast<std::size_t>(word(bytes, 16 + 8 * i));
    }
    std::size_t section_length(int i) const {
        return static_cast<std::size_t>(word(bytes, 20 + 8 * i));
    }

    PARSE_PARAM model;
    std::string path = temp_path("talven_rir_layout.rir");
    BYTES bytes;
};

TEST_F(RirTest, HeaderAndDirectory) {
    ASSERT_GE(bytes.size(), 128u);
    EXPECT_EQ(word(bytes, 0), 3);
    EXPECT_EQ(word(bytes, 4), 2);
    EXPECT_EQ(word(bytes, 8), 2);
    // Fourteen directory entries of 8 bytes after a 16-byte header end at 16 + 112 = 128, which is
    // where the first section starts.
    EXPECT_EQ(word(bytes, 12), 14);
    // Sections follow each other without gaps from 128, in the order of writing.
    const int order[] = {0, 2, 5, 6, 7, 8, 9, 3, 10, 11, 1, 13};
    // Each offset must equal the sum of the lengths before it, so a gap, an overlap or another
    // order shows at the first section concerned. Ending on the file size also rules out stray
    // bytes after the last section.
    std::size_t at = 128;
    for (int section : order) {
        EXPECT_EQ(section_offset(section), at) << "section " << section;
        at += section_length(section);
    }
    EXPECT_EQ(at, bytes.size());
    // An empty section that was written still has an offset, here 128. The unwritten ones below
    // have zero for both offset and length.
    EXPECT_EQ(section_length(0), 0u);
    for (int unwritten : {4, 12}) {
        EXPECT_EQ(section_offset(unwritten), 0u);
        EXPECT_EQ(section_length(unwritten), 0u);
    }
    // no systems and no equations: two zero counts
    EXPECT_EQ(section_length(2), 8u);
    EXPECT_EQ(word(bytes, section_offset(2)), 0);
    EXPECT_EQ(word(bytes, section_offset(2) + 4), 0);
}

// A node is a two-byte operator code followed by nine bytes for each stored operand: one for its
// form and eight for its payload. One operand makes 2 + 9 = 11 bytes and two make 2 + 18 = 20.
TEST_F(RirTest, ExpressionNodesTakeTwoElevenOrTwentyBytes) {
    std::size_t at = section_offset(1);
    EXPECT_EQ(word(bytes, at), 4);
    // 4 nodes: value (11), sum (20), value (11), value (11)
    EXPECT_EQ(section_length(1), 4u + 11 + 20 + 11 + 11);
    // Skips the node count; from here `at` moves from node to node by the size of each.
    at += 4;
    EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), OP_BOOLEAN_VALUE);
    EXPECT_EQ(bytes[at + 2], 1); // Constant
    at += 11;
    EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), OP_INTEGER_ADD);
    EXPECT_EQ(bytes[at + 2], 1);
    EXPECT_EQ(word(bytes, at + 3), 1);
    // The second operand starts at 2 + 9 = 11, with its form there and its payload from byte 12.
    EXPECT_EQ(bytes[at + 11], 1);
    EXPECT_EQ(word(bytes, at + 12), 2);
    at += 20;
    double half;
    // Copied rather than read through a cast pointer, because packed nodes leave the payload at an
    // address that need not suit a double. The exact comparison holds since 0.5 has an exact
    // binary form.
    std::memcpy(&half, &bytes[at + 3], 8);
    EXPECT_EQ(half, 0.5);
    at += 11;
    EXPECT_EQ(bytes[at + 2], 2); // AttributeRef (object 1, attribute 1)
    // Object and attribute number are one word each and together fill the eight payload bytes.
    EXPECT_EQ(word(bytes, at + 3), 1);
    EXPECT_EQ(word(bytes, at + 7), 1);
}

// The section is a count followed by the objects. Each object has four words, the last being its
// attribute count, and then its attributes. An attribute takes three words and one packed byte, 13
// bytes in all, and a symbolic one adds a count and its symbols.
TEST_F(RirTest, ObjectsWithPackedAttributeBytes) {
    std::size_t at = section_offset(6);
    EXPECT_EQ(word(bytes, at), 1);
    EXPECT_EQ(static_cast<SYMBOL>(word(bytes, at + 4)), model.symbols.find("O"));
    EXPECT_EQ(word(bytes, at + 16), 2); // attribute count
    // Steps over the section's count and the four words of the object, 4 + 16 bytes, to the first
    // attribute.
    at += 20;
    EXPECT_EQ(static_cast<SYMBOL>(word(bytes, at)), model.symbols.find("a"));
    EXPECT_EQ(word(bytes, at + 8), 1); // value expression
    // The packed byte holds the nature from bit 5 up, the domain in bits 2 to 4 and two flags in
    // the low bits. Here 128 + 8 + 2 + 1 = 139; attribute s below has neither flag set, which
    // gives 32 + 24 = 56.
    EXPECT_EQ(bytes[at + 12], 139);    // 4 x 32 + 2 x 4 + 2 + 1
    at += 13;                          // a boolean attribute has no value list
    EXPECT_EQ(static_cast<SYMBOL>(word(bytes, at)), model.symbols.find("s"));
    EXPECT_EQ(bytes[at + 12], 1 * 32 + 6 * 4); // constant, symbolic
    EXPECT_EQ(word(bytes, at + 13), 2);        // its two symbolic values follow
    EXPECT_EQ(static_cast<SYMBOL>(word(bytes, at + 17)), model.symbols.find("x"));
}

TEST_F(RirTest, SymbolPoolIsStoredByteForByte) {
    std::size_t at = section_offset(13);
    const std::vector<char>& pool = model.symbols.pool();
    // Fatal on a mismatch, because the comparison that follows reads `pool.size()` bytes from the
    // file buffer.
    ASSERT_EQ(static_cast<std::size_t>(word(bytes, at)), pool.size());
    EXPECT_EQ(std::memcmp(&bytes[at + 4], pool.data(), pool.size()), 0);
    // One more word follows the pool, so the section takes 4 + pool + 4 bytes.
    EXPECT_EQ(word(bytes, at + 4 + pool.size()), 1013);
    EXPECT_EQ(section_length(13), 8 + pool.size());
}

// Reads the untouched file back and checks values that only hold if numbering survives. The tables
// are vectors indexed from 0, while the numbers stored in them, and the index given to
// `expressions`, count from 1.
TEST_F(RirTest, RoundTripKeepsSymbolsNumbersAndTables) {
    RIR_MODEL loaded;
    ASSERT_TRUE(read_rir(path.c_str(), loaded));
    EXPECT_EQ(loaded.symbols.pool(), model.symbols.pool());
    EXPECT_EQ(loaded.symbols.find("panne"), model.symbols.find("panne"));
    ASSERT_EQ(loaded.expressions.size(), 4u);
    EXPECT_EQ(loaded.expressions[2].code, OP_INTEGER_ADD);
    EXPECT_EQ(loaded.expressions[2].operand2.payload.integer, 2);
    EXPECT_EQ(loaded.expressions[3].operand1.payload.real, 0.5);
    // Node 1 has one operand and the file stores nothing for a second, so the reader must leave
    // that one marked as absent.
    EXPECT_EQ(loaded.expressions[1].operand2.form, OperandForm::None);
    EXPECT_EQ(loaded.expressions.text(4), "a(O)"); // references are named from the objects
    ASSERT_EQ(loaded.objects.size(), 1u);
    const RIR_ATTRIBUTE& a = loaded.objects[0].attributes[0];
    EXPECT_EQ(a.domain, DOMAIN_BOOLEEN);
    EXPECT_EQ(a.nature, NATURE_ATTRIBUT);
    EXPECT_EQ(a.variable, 1);
    EXPECT_EQ(a.reinitialised, 1);
    EXPECT_EQ(loaded.objects[0].attributes[1].symbolic_values.size(), 2u);
    ASSERT_EQ(loaded.actions.size(), 1u);
    EXPECT_EQ(loaded.actions[0].operand, 4u);
    ASSERT_EQ(loaded.steps.size(), 1u);
    EXPECT_EQ(loaded.steps[0].turn_count, 3);
    EXPECT_EQ(loaded.steps[0].rules, std::vector<RECORD_NUMBER>{1});
    ASSERT_EQ(loaded.interactions.size(), 1u);
    EXPECT_EQ(loaded.interactions[0].then_actions, std::vector<RECORD_NUMBER>{1});
    ASSERT_EQ(loaded.occurrences.size(), 1u);
    EXPECT_EQ(loaded.occurrences[0].law, 2);
    EXPECT_EQ(loaded.occurrences[0].transitions[0].kind, TRANSITION_DEFAILLANCE);
    EXPECT_EQ(loaded.occurrences[0].transitions[0].law_parameters, std::vector<EXPR_NUMBER>{3});
    // `build_model` adds no groups. These two, and the one set listing them as 2 then 1, come with
    // the container itself.
    ASSERT_EQ(loaded.groups.size(), 2u);
    EXPECT_EQ(loaded.groups[1].membership, std::vector<std::uint8_t>{1});
    ASSERT_EQ(loaded.group_sets.size(), 1u);
    EXPECT_EQ(loaded.group_sets[0].groups, (std::vector<RECORD_NUMBER>{2, 1}));
    EXPECT_EQ(std::string(process_reporter().accumulated_text()), "");
}

TEST_F(RirTest, EveryTruncationFails) {
    std::string cut = temp_path("talven_rir_cut.rir");
    // Starts at the empty file and stops one byte short of the full one. Since the sections reach
    // exactly to the end of the file, even the longest cut takes a byte from the last of them, so
    // no length may be accepted.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        write_bytes(cut, BYTES(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        RIR_MODEL loaded;
        EXPECT_FALSE(read_rir(cut.c_str(), loaded)) << "truncated to " << n;
    }
    platform::remove_file(cut);
}

TEST_F(RirTest, CorruptedWordsNeverCrash) {
    // Every 32-bit word of the file replaced in turn by values that break counts, offsets
    // and references; the read may fail or succeed, but must stay inside the file.
    std::string bad = temp_path("talven_rir_bad.rir");
    // Read as signed words, the first three are -1, the largest and the smallest value. A million
    // is a believable count that this small file cannot hold, 5 is one more than the number of
    // expression nodes, and 0 empties a count or clears a reference.
    const std::uint32_t values[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1000000u, 5u, 0u};
    // Moves by two bytes rather than four, because records of 11 and 13 bytes push later words off
    // multiples of four. The bound keeps the four replaced bytes inside the copy.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 2)
        for (std::uint32_t v : values) {
            // A fresh copy each time, so one word is wrong at a time and an earlier corruption
            // cannot stop the reader before it reaches this one.
            BYTES b = bytes;
            for (int i = 0; i < 4; ++i)
                b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
            write_bytes(bad, b);
            RIR_MODEL loaded;
            // The result is left unchecked on purpose: some replacements still form a readable
            // file. The test fails by crashing, or through a memory checker if the program is
            // built with one.
            read_rir(bad.c_str(), loaded);
        }
    platform::remove_file(bad);
}

TEST_F(RirTest, WrongHeadersFail) {
    struct CASE {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } cases[] = {
        {"first word", 0, 4}, {"second word", 4, 3}, {"third word", 8, 9}, {"entry count", 12, 13}};
    std::string bad = temp_path("talven_rir_header.rir");
    for (const CASE& c : cases) {
        BYTES b = bytes;
        // Changes the lowest byte of a header word, so each word is off by a small amount: 3
        // becomes 4, 2 becomes 3, 2 becomes 9 and 14 becomes 13.
        b[c.at] = c.value;
        write_bytes(bad, b);
        RIR_MODEL loaded;
        EXPECT_FALSE(read_rir(bad.c_str(), loaded)) << c.what;
    }
    platform::remove_file(bad);
}

TEST_F(RirTest, ReferencesOutsideTheirTablesAreRefused) {
    // the action's value expression number (5 of 4 nodes)
    std::string bad = temp_path("talven_rir_ref.rir");
    BYTES b = bytes;
    // Skips the count of actions and three words of the first action (kind, object, attribute) to
    // reach its expression number. That number is 4, so replacing the low byte with 5 is enough to
    // point one past the table.
    std::size_t operand = section_offset(3) + 4 + 12;
    b[operand] = 5;
    write_bytes(bad, b);
    RIR_MODEL loaded;
    EXPECT_FALSE(read_rir(bad.c_str(), loaded));
    // an expression node referring to itself
    b = bytes;
    // Node 2 starts after the count and the 11 bytes of node 1. Its first operand, the constant 1,
    // becomes a reference to expression 2; following such a reference would never come to an end.
    std::size_t sum = section_offset(1) + 4 + 11;
    b[sum + 2] = 3; // ExprNumber
    b[sum + 3] = 2; // node 2 itself
    write_bytes(bad, b);
    RIR_MODEL cyclic;
    EXPECT_FALSE(read_rir(bad.c_str(), cyclic));
    platform::remove_file(bad);
}

/// Appends the optional auxiliary and analysis-target sections to a written file, as other
/// writers of the format may, and points the directory at them.
TEST_F(RirTest, OptionalSectionsAreReadWhenListed) {
    BYTES b = bytes;
    // Appends a word, lowest byte first, the order in which `word` reads it. New sections go at
    // the end, so the offsets already in the directory stay right.
    auto put = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto put_double = [&put](double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        put(static_cast<std::uint32_t>(bits));
        put(static_cast<std::uint32_t>(bits >> 32));
    };
    // Overwrites a directory entry in place, leaving the size of the buffer as it is.
    auto set_entry = [&b](int section, std::uint32_t offset, std::uint32_t length) {
        for (int i = 0; i < 4; ++i) {
            b[16 + 8 * section + i] = static_cast<std::uint8_t>(offset >> (8 * i));
            b[20 + 8 * section + i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
    };
    auto aux = static_cast<std::uint32_t>(b.size());
    // The section holds a count of reals and the reals, then a count of records. A record is a
    // code followed by three lists, each led by its count: 1 and 11, then 2, 21 and 22, then 1 and
    // the real 1.5. That adds up to 60 bytes.
    put(2);
    put_double(0.25);
    put_double(4.0);
    put(1);                                             // one record
    put(7);                                             // its code
    for (std::uint32_t v : {1u, 11u, 2u, 21u, 22u, 1u}) // two integer lists, then one real
        put(v);
    put_double(1.5);
    set_entry(4, aux, static_cast<std::uint32_t>(b.size()) - aux);
    auto targets = static_cast<std::uint32_t>(b.size());
    for (std::uint32_t v : {1u, 1u, 2u, 3u, 4u}) // one target of four words
        put(v);
    set_entry(12, targets, static_cast<std::uint32_t>(b.size()) - targets);
    std::string with_options = temp_path("talven_rir_options.rir");
    write_bytes(with_options, b);

    BINFILE file;
    ASSERT_TRUE(file.open(with_options.c_str(), "rb"));
    RIR_MODEL loaded;
    ASSERT_TRUE(read_rir(file, loaded));
    // Runs on the same open file and the same model after `read_rir`, which on its own leaves
    // these two sections to this call.
    ASSERT_TRUE(read_rir_optional_sections(file, loaded));
    EXPECT_EQ(loaded.aux.values, (std::vector<double>{0.25, 4.0}));
    ASSERT_EQ(loaded.aux.records.size(), 1u);
    EXPECT_EQ(loaded.aux.records[0].code, 7);
    EXPECT_EQ(loaded.aux.records[0].first, std::vector<std::int32_t>{11});
    EXPECT_EQ(loaded.aux.records[0].second, (std::vector<std::int32_t>{21, 22}));
    EXPECT_EQ(loaded.aux.records[0].values, std::vector<double>{1.5});
    ASSERT_EQ(loaded.analysis_targets.size(), 1u);
    EXPECT_EQ(loaded.analysis_targets[0].words[3], 4);

    // The same sections cut short fail instead of reading past them.
    set_entry(12, targets, 12);
    // The listed length of 12 covers the count and two of the four words. The other two are still
    // in the file, so the reader has to respect the directory and not merely the end of the file.
    write_bytes(with_options, b);
    BINFILE cut;
    ASSERT_TRUE(cut.open(with_options.c_str(), "rb"));
    RIR_MODEL short_targets;
    // The main read still succeeds with the shortened entry, which pins the failure on the
    // optional sections.
    ASSERT_TRUE(read_rir(cut, short_targets));
    EXPECT_FALSE(read_rir_optional_sections(cut, short_targets));
    platform::remove_file(with_options);
}

TEST(RirWrite, FailedWriteLeavesThePreviousFile) {
    set_process_language(LANG_ENGLISH);
    process_reporter().install_accumulator();
    std::string path = temp_path("talven_rir_keep.rir");
    write_bytes(path, BYTES{'o', 'l', 'd'});
    // An empty model is enough: it can be written and read back, as the end of this test shows.
    PARSE_PARAM m;
    // A folder that does not exist: nothing can be created there.
    std::string missing = temp_path("talven_no_such_folder/model.rir");
    EXPECT_FALSE(write_rir(m, missing.c_str()));
    EXPECT_EQ(std::string(process_reporter().accumulated_text()),
              "Error   : The file " + missing + " can't be open.\n");
    EXPECT_FALSE(platform::file_exists(missing));
    // Removing and installing the accumulator again drops the first report, so the next comparison
    // sees only the second.
    process_reporter().remove_accumulator();
    process_reporter().install_accumulator();
    {
        // A full disk, even for root.
        FILE_SIZE_LIMIT limit(8);
        // Eight bytes are less than the 128 of header and directory, so even an empty model cannot
        // be written out. The limit ends with the inner block, before the write that must succeed.
        EXPECT_FALSE(write_rir(m, path.c_str()));
    }
    EXPECT_EQ(std::string(process_reporter().accumulated_text()),
              "Error   : The file " + path + " can't be created.\n");
    // The write had to fail without touching these three bytes, which a writer that opened the old
    // file for truncation would already have lost.
    EXPECT_EQ(file_bytes(path), (BYTES{'o', 'l', 'd'}));
    // A successful write replaces the old file completely, and leaves nothing beside it.
    EXPECT_TRUE(write_rir(m, path.c_str()));
    RIR_MODEL loaded;
    EXPECT_TRUE(read_rir(path.c_str(), loaded));
    // Looks in the folder for names made of the file's own name, a dot and something more. The
    // process number in the name keeps files of parallel test programs from matching.
    const std::string name = std::filesystem::path(path).filename().string();
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(name + "."))
            << entry.path() << " was left";
    platform::remove_file(path);
    process_reporter().remove_accumulator();
    set_process_language(LANG_NONE);
}

TEST(RirWrite, ACompiledModelWrittenThroughALinkReplacesTheFileItLeadsTo) {
    const std::string target = temp_path("talven_rir_linked.rir");
    const std::string link = temp_path("talven_rir_link.rir");
    write_bytes(target, BYTES{'o', 'l', 'd'});
    // Clears a link left by an interrupted run, since `symlink` fails when the name already
    // exists.
    platform::remove_file(link);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    PARSE_PARAM m;
    EXPECT_TRUE(write_rir(m, link.c_str()));
    // Renaming a finished file over the link would have turned the link into a plain file and left
    // the old bytes in the target. Both are checked: the link still leads to the target, and the
    // target itself now reads as a model.
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), target);
    RIR_MODEL loaded;
    EXPECT_TRUE(read_rir(target.c_str(), loaded));
    platform::remove_file(link);
    platform::remove_file(target);
}

// `object_number` gives the position counted from 1, or 0 when no object has the name. The test
// also fixes what a caller must do after changing `objects` directly.
TEST(RirModel, ObjectsAreFoundByNameAsTheyNowStand) {
    RIR_MODEL m;
    const SYMBOL a = m.symbols.intern("A"), b = m.symbols.intern("B"), c = m.symbols.intern("C");
    for (SYMBOL name : {a, b, a}) {
        RIR_OBJECT o;
        o.name = name;
        m.objects.push_back(o);
    }
    EXPECT_EQ(m.object_number(a), 1u); // the first of a name
    EXPECT_EQ(m.object_number(b), 2u);
    EXPECT_EQ(m.object_number(c), 0u);
    // An object added is found, as is one renamed in place once the model is told.
    RIR_OBJECT added;
    added.name = c;
    m.objects.push_back(added);
    // Found without calling `objects_changed`, although the lookup of C just above had given 0.
    EXPECT_EQ(m.object_number(c), 4u);
    m.objects[1].name = m.symbols.intern("D");
    // A rename leaves the number of objects as it was, so the model has to be told before the new
    // name can be relied on.
    m.objects_changed();
    EXPECT_EQ(m.object_number(b), 0u);
    EXPECT_EQ(m.object_number(m.symbols.find("D")), 2u);
    // An entry that no longer names its object is not believed, even untold.
    m.objects[3].name = m.symbols.intern("E");
    EXPECT_EQ(m.object_number(c), 0u);
    // Found here with no call to `objects_changed`, right after the lookup of the old name C has
    // failed.
    EXPECT_EQ(m.object_number(m.symbols.find("E")), 4u);
}

} // namespace
