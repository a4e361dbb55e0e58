/// @file
/// The character set of a model text: the decision for the whole text, and the conversion of
/// UTF-8 to ISO-8859-1.
#include "frontend/source_encoding.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// `utf8` is the expected answer for the text as a whole; no position or partial result is
// compared.
struct DECISION {
    const char* name;
    std::string text;
    bool utf8;
};

class SOURCE_DECISION : public ::testing::TestWithParam<DECISION> {};

TEST_P(SOURCE_DECISION, ATextIsUtf8OnlyWhenWellFormedBeyondAscii) {
    EXPECT_EQ(is_utf8_text(GetParam().text), GetParam().utf8);
}

// Plain ASCII answers false, while a byte order mark is enough for true. One malformed sequence
// decides against the whole text: in `latin1_e_acute_nbsp` the opening pair is well-formed, but
// the later `\xE9` is followed by `b`, which is no continuation byte. Some literals are split
// because a hexadecimal escape would otherwise swallow a following letter such as the `b` of
// `bit`.
INSTANTIATE_TEST_SUITE_P(
    Texts, SOURCE_DECISION,
    ::testing::Values(DECISION{"empty", "", false},
                      DECISION{"ascii", "OBJET o ; (* long enough *)", false},
                      DECISION{"utf8_letters",
                               "d\xC3\xA9"
                               "bit \xC3\x80\xC2\xA0",
                               true},
                      DECISION{"utf8_beyond_latin1",
                               "\xC5\x81\xC3\xB3"
                               "d\xC5\xBA \xE2\x82\xAC \xF0\x9F\x98\x80",
                               true},
                      DECISION{"bom_then_ascii", "\xEF\xBB\xBFOBJET o ;", true},
                      // Latin-1 accents are lone high bytes, or pairs that UTF-8 would not write.
                      DECISION{"latin1_letter",
                               "d\xE9"
                               "bit",
                               false},
                      DECISION{"latin1_a_grave_nbsp", "\xC0\xA0l'arr\xEAt", false},
                      // "\xC9\xA0" alone is well-formed (U+0260); a Latin-1 text seldom is.
                      DECISION{"latin1_e_acute_nbsp",
                               "\xC9\xA0"
                               "fin d\xE9"
                               "bit",
                               false},
                      DECISION{"truncated_at_end", "ab\xC3", false},
                      DECISION{"overlong_slash", "\xC0\xAF", false},
                      DECISION{"overlong_three_bytes", "\xE0\x80\xAF", false},
                      DECISION{"surrogate", "\xED\xA0\x80", false},
                      DECISION{"above_unicode", "\xF4\x90\x80\x80", false},
                      DECISION{"lone_continuation", "a\x80z", false}),
    [](const ::testing::TestParamInfo<DECISION>& info) { return std::string(info.param.name); });

TEST(SourceEncoding, Utf8BecomesLatin1AndWhatLatin1LacksIsListedWithItsLine) {
    std::vector<FOREIGN_CHARACTER> foreign;
    std::string text = "\xEF\xBB\xBF"
                       "a \xC3\xA9\r\nb\rc \xE2\x82\xAC\n\xC5\x81 \xC3\xBF";
    // The text is converted in place. Each character beyond Latin-1 leaves the single byte `\x1A`
    // and an entry in `foreign`.
    ASSERT_TRUE(decode_model_text(text, 1, foreign));
    // The byte order mark goes; line ends stay as written.
    EXPECT_EQ(text, "a \xE9\r\nb\rc \x1A\n\x1A \xFF");
    ASSERT_EQ(foreign.size(), 2u);
    EXPECT_EQ(foreign[0].code_point, 0x20ACu);
    EXPECT_EQ(foreign[0].line, 3);
    EXPECT_EQ(foreign[1].code_point, 0x141u);
    EXPECT_EQ(foreign[1].line, 4);
}

TEST(SourceEncoding, LineEndsAreCountedAcrossPieces) {
    bool pending_cr = false;
    // `\n`, `\r\n` and `\r` make three. The flag is passed from call to call and says whether the
    // last piece ended in `\r`.
    EXPECT_EQ(count_line_ends("a\nb\r\nc\rd", pending_cr), 3);
    EXPECT_FALSE(pending_cr);
    // A "\r\n" cut between two pieces is one line end.
    EXPECT_EQ(count_line_ends("e\r", pending_cr), 1);
    EXPECT_TRUE(pending_cr);
    // The `\r` was counted with the piece before, so the leading `\n` only completes it and the
    // second `\n` is the one counted.
    EXPECT_EQ(count_line_ends("\nf\n", pending_cr), 1);
    EXPECT_FALSE(pending_cr);
    EXPECT_EQ(count_line_ends("", pending_cr), 0);
    // The result is the index of the first byte beyond ASCII, or the whole length when there is
    // none.
    EXPECT_EQ(ascii_prefix_length("plain text, then \xE9"), 17u);
    EXPECT_EQ(ascii_prefix_length("plain"), 5u);
}

TEST(SourceEncoding, ALatin1TextIsLeftAsItIs) {
    std::vector<FOREIGN_CHARACTER> foreign;
    // `\xC0` never occurs in well-formed UTF-8, so the first byte settles it, although the pair
    // `\xC9\xA0` further on would pass by itself.
    const std::string latin1 = "\xC0\xA0l'arr\xEAt \xC9\xA0"
                               "fin";
    std::string text = latin1;
    EXPECT_FALSE(decode_model_text(text, 1, foreign));
    EXPECT_EQ(text, latin1);
    EXPECT_TRUE(foreign.empty());
}

} // namespace
