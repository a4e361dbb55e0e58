/// @file
/// The law table as the model language knows it: numbers, names in both languages, synonyms,
/// parameter counts and integer positions; the RAND_xxx law indexes; Γ.
#include "exec/laws.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the law functions against a hand-written table, so that a change of number, name, count
// or integer position in the engine shows up as a failure here. The fixture fills a French and an
// English catalogue with the same law texts, and the table is read in both directions: from number
// to name and from name back to number. The remaining tests need no fixture: they use the
// process's own catalogue, the mapping between operator codes, random law indexes and law numbers,
// and the values of the gamma function.
constexpr int P = -2; // pairs
// Which positions, counted from 1, must be integers: FIRST means position 1 alone, SECOND means
// the second of each pair, so positions 2, 4, 6 and so on.
enum INTS { NONE, FIRST, SECOND };

struct LAW_ROW {
    int number;
    const char* french;
    const char* english;
    int count;
    INTS integers;
};

const LAW_ROW laws[] = {
    {0, "INCONNU", "INCONNU", 0, NONE},
    {1, "INS", "INS", 1, NONE},
    {2, "EXP", "EXP", 1, NONE},
    {3, "T_C", "C_T", 1, NONE},
    {4, "WEI", "WEI", 4, FIRST},
    {5, "CYCLE", "CYCLE", 2, NONE},
    {6, "POINT", "POINT", P, NONE},
    {7, "UNI", "UNI", 2, NONE},
    {8, "TRIANG", "TRIANG", 3, NONE},
    {9, "GUMBEL", "GUMBEL", 2, NONE},
    {10, "FRECHET", "FRECHET", 3, NONE},
    {11, "PARETO", "PARETO", 4, NONE},
    {12, "NORMAL", "NORMAL", 2, NONE},
    {13, "ERL", "ERL", P, SECOND},
    {14, "LGN", "LGN", 3, FIRST},
    {15, "GAMMA", "GAMMA", 4, FIRST},
    {16, "BETA", "BETA", 4, NONE},
    {17, "T_C_M", "C_T_M", 1, NONE},
    {18, "CYCLE_M", "CYCLE_M", 2, NONE},
    {19, "POINT_M", "POINT_M", P, NONE},
    {20, "UNI_M", "UNI_M", 2, NONE},
    {21, "TRIANG_M", "TRIANG_M", 3, NONE},
    {22, "WEI_M", "WEI_M", 4, FIRST},
    {23, "GUMBEL_M", "GUMBEL_M", 2, NONE},
    {24, "FRECHET_M", "FRECHET_M", 3, NONE},
    {25, "PARETO_M", "PARETO_M", 4, NONE},
    {26, "NORMAL_M", "NORMAL_M", 2, NONE},
    {27, "ERL_M", "ERL_M", P, SECOND},
    {28, "LGN_M", "LGN_M", 3, FIRST},
    {29, "GAMMA_M", "GAMMA_M", 4, FIRST},
    {30, "BETA_M", "BETA_M", 4, NONE},
    {31, "TRIANG_C", "TRIANG_C", 4, NONE},
    {32, "WEI_C", "WEI_C", 5, FIRST},
    {33, "GUMBEL_C", "GUMBEL_C", 3, NONE},
    {34, "FRECHET_C", "FRECHET_C", 4, NONE},
    {35, "PARETO_C", "PARETO_C", 5, NONE},
    {36, "NORMAL_C", "NORMAL_C", 3, NONE},
    {37, "LGN_C", "LGN_C", 4, FIRST},
    {38, "GAMMA_C", "GAMMA_C", 5, FIRST},
    {39, "BETA_C", "BETA_C", 5, NONE},
};

// Both catalogues receive identical registrations and differ only in their selected language, so a
// differing result between them can come only from that choice.
class LawTableTest : public ::testing::Test {
protected:
    DISPLAY_CATALOGUE french, english;
    void SetUp() override {
        registerLawTexts(french);
        registerLawTexts(english);
        french.set_language(LANG_FRENCH);
        english.set_language(LANG_ENGLISH);
    }
};

TEST_F(LawTableTest, EveryLawHasItsNamesCountAndIntegerPositions) {
    // A law added to the engine without a row here stops the test at once, since the loop below
    // only visits the rows it has.
    ASSERT_EQ(std::size(laws), static_cast<std::size_t>(LAW_TABLE_SIZE));
    for (const LAW_ROW& law : laws) {
        SCOPED_TRACE(law.number);
        EXPECT_STREQ(lawName(law.number, french), law.french);
        EXPECT_STREQ(lawName(law.number, english), law.english);
        EXPECT_EQ(lawParameterCount(law.number), law.count);
        // Six positions go past the count of every fixed-count law and cover three pairs: for ERL,
        // 2, 4 and 6 must be integers and 1, 3 and 5 must not.
        for (int position = 1; position <= 6; ++position) {
            bool integer = (law.integers == FIRST && position == 1) ||
                           (law.integers == SECOND && position % 2 == 0);
            EXPECT_EQ(lawParameterIsInteger(law.number, position), integer)
                << "position " << position;
        }
        // Both languages' names read back as the law, whatever the catalogue's language.
        if (law.number != 0) {
            // Law 0 is left out because 0 is also the answer for a name that is not found, so
            // reading it back would prove nothing.
            EXPECT_EQ(lawNumberOf(law.french, french), law.number);
            EXPECT_EQ(lawNumberOf(law.english, french), law.number);
            EXPECT_EQ(lawNumberOf(law.french, english), law.number);
        }
    }
    EXPECT_EQ(LAW_PAIRS, -2);
}

TEST_F(LawTableTest, NumbersOutsideTheTableAreUnknown) {
    // The table ends at 39, so 40 is the first number past it and -1 the last one before it.
    for (int law : {-1, 40, 1000}) {
        EXPECT_STREQ(lawName(law, english), "INCONNU") << law;
        EXPECT_EQ(lawParameterCount(law), 0) << law;
        EXPECT_FALSE(lawParameterIsInteger(law, 1)) << law;
    }
}

TEST_F(LawTableTest, NameLookupWithSynonymsAndDisplayKeys) {
    struct CASE {
        const char* name;
        int law;
    } cases[] = {
        {"EXPONENTIELLE", 2},
        {"EXPONENTIAL", 2},
        {"INSTANTANEE", 1},
        {"INSTANTANEOUS", 1},
        {"TEMPS_CONSTANT", 3},
        {"CONSTANT_TIME", 3},
        {"WEIBULL", 4},
        {"TLV0_ctm", 3},
        {"TLV0_ctm_m", 17},
        {"C_T", 3},
        {"T_C_M", 17},
        // Exact and case-sensitive; the unknown law's own name is not a law.
        {"exp", 0},
        {"Weibull", 0},
        {"EXP ", 0},
        {"INCONNU", 0},
        {"", 0},
        {nullptr, 0},
        {"CT", 0},
        {"WEIBULL_M", 0},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(lawNumberOf(c.name, french), c.law) << (c.name ? c.name : "(null)");
        EXPECT_EQ(lawNumberOf(c.name, english), c.law) << (c.name ? c.name : "(null)");
    }
}

TEST(LawNames, ProcessCatalogueKnowsTheConstantTimeNames) {
    // The engine's own catalogue registration makes the names available without the front end.
    EXPECT_EQ(lawNumberOf("C_T"), 3);
    EXPECT_EQ(lawNumberOf("T_C"), 3);
    EXPECT_EQ(lawNumberOf("C_T_M"), 17);
    // The language of the process catalogue is not set here, so either name of law 3 is accepted,
    // while EXP is the same in both languages.
    const std::string name = lawName(3);
    EXPECT_TRUE(name == "T_C" || name == "C_T") << name;
    EXPECT_STREQ(lawName(2), "EXP");
}

TEST(RandomLaws, IndexesOperatorsAndParameterCounts) {
    // Law index, the function's name and parameter count as written in model expressions.
    struct CASE {
        int index;
        int law;
        int count;
    } cases[] = {
        {1, 2, 1},  {2, 4, 4},  {3, 5, 2},   {4, 6, P},   {5, 7, 2},   {6, 8, 3},   {7, 9, 2},
        {8, 10, 3}, {9, 11, 4}, {10, 12, 2}, {11, 13, P}, {12, 14, 3}, {13, 15, 4}, {14, 16, 4},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(lawOfRandomLaw(c.index), c.law);
        EXPECT_EQ(randomLawParameterCount(c.index), c.count);
        // Two ranges of operator codes lead to the same index: index 1 is reached from 70 and 125,
        // index 14 from 83 and 138.
        EXPECT_EQ(randomLawOfOperator(69 + c.index), c.index);
        EXPECT_EQ(randomLawOfOperator(124 + c.index), c.index);
    }
    // 69, 84, 124 and 139 are the codes just outside the two ranges, and must give 0.
    for (int code : {0, 65, 69, 84, 124, 139})
        EXPECT_EQ(randomLawOfOperator(code), 0) << code;
    EXPECT_EQ(lawOfRandomLaw(0), 0);
    EXPECT_EQ(lawOfRandomLaw(15), 0);
}

TEST(GammaFunction, KnownValues) {
    const double pi = 3.141592653589793;
    struct CASE {
        double x;
        double gamma;
    } cases[] = {
        {1.0, 1.0},
        {2.0, 1.0},
        {3.0, 2.0},
        {5.0, 24.0},
        {10.0, 362880.0},
        {0.5, std::sqrt(pi)},
        {1.5, std::sqrt(pi) / 2.0},
        {2.5, 0.75 * std::sqrt(pi)},
        {0.25, 3.625609908221908},
        {1.0 + 1.0 / 1.5, 0.9027452929509336},
        {20.0, 121645100408832000.0},
    };
    // Dividing by the expected value makes the tolerance relative: near 1.2e17, the result for 20,
    // an absolute 1e-9 would be finer than a double can hold.
    for (const CASE& c : cases)
        EXPECT_NEAR(gammaFunction(c.x) / c.gamma, 1.0, 1e-9) << c.x;
}

} // namespace
