/// @file
/// Numbers of the debugger's files: what is accepted as a whole number, and the "%g" form,
/// the same under a locale that writes decimal commas.
#include "debugger/numbers.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// The whole text must be one decimal number: blanks around it and a single sign are allowed, while
// anything left over, as in "1x" or "1 2", refuses it.
TEST(Numbers, IntegersAreWholeDecimalTexts) {
    struct CASE {
        const char* text;
        bool accepted;
        int value;
    };
    // 2147483647 is the largest 32-bit int. One more must be refused, not wrapped to a negative
    // value.
    const CASE cases[] = {
        {"0", true, 0},    {"42", true, 42},        {"-7", true, -7},
        {"+7", true, 7},   {" \t12\r\n", true, 12}, {"2147483647", true, 2147483647},
        {"", false, 0},    {"  ", false, 0},        {"+", false, 0},
        {"+-1", false, 0}, {"1x", false, 0},        {"1 2", false, 0},
        {"1.0", false, 0}, {"0x10", false, 0},      {"2147483648", false, 0},
    };
    for (const CASE& c : cases) {
        // No case uses -99, so finding it afterwards proves that a refused text leaves the
        // caller's variable untouched.
        int value = -99;
        EXPECT_EQ(parseInteger(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : -99) << '"' << c.text << '"';
    }
}

TEST(Numbers, RealsAreWholeFixedOrExponentTexts) {
    struct CASE {
        const char* text;
        bool accepted;
        double value;
    };
    // "inf" is accepted as written, but "1e999" is refused because it overflows, although both
    // would end as infinity. The hexadecimal form that strtod() would read is refused as well.
    const CASE cases[] = {
        {"1.5", true, 1.5}, {"-2.5e-3", true, -2.5e-3}, {"+3", true, 3.0},   {" 1e+06 ", true, 1e6},
        {".5", true, 0.5},  {"inf", true, HUGE_VAL},    {"1,5", false, 0},   {"", false, 0},
        {"1.5s", false, 0}, {"0x1p3", false, 0},        {"1e999", false, 0}, {"+-1", false, 0},
    };
    for (const CASE& c : cases) {
        double value = -99;
        EXPECT_EQ(parseReal(c.text, value), c.accepted) << '"' << c.text << '"';
        EXPECT_EQ(value, c.accepted ? c.value : -99) << '"' << c.text << '"';
    }
}

TEST(Numbers, RealsAreWrittenLikePercentGInTheCLocale) {
    struct CASE {
        double value;
        const char* text;
    };
    // "%g" keeps six significant digits and changes to an exponent from 1e6 on: 100000 stays
    // fixed, while 123456789 becomes 1.23457e+08.
    const CASE cases[] = {{0.0, "0"},           {0.1, "0.1"},    {1.5, "1.5"},
                          {100000.0, "100000"}, {1e6, "1e+06"},  {123456789.0, "1.23457e+08"},
                          {-2.5, "-2.5"},       {1e-5, "1e-05"}, {2e-07, "2e-07"},
                          {HUGE_VAL, "inf"}};
    // Where a decimal-comma locale is installed, it must not change what is written or read.
    const char* comma = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    // If the locale is not installed, setlocale() returns null and changes nothing; the cases then
    // simply run under the current locale.
    for (const CASE& c : cases) {
        EXPECT_EQ(formatReal(c.value), c.text) << c.value;
        // The round trip is checked on the text, because six digits can't bring every value back:
        // 123456789 returns as 123457000, which is again written as 1.23457e+08.
        double back = 0;
        EXPECT_TRUE(parseReal(c.text, back));
        EXPECT_EQ(formatReal(back), c.text);
    }
    // The numeric locale belongs to the whole process, so it is put back for the tests that
    // follow.
    if (comma != nullptr)
        std::setlocale(LC_NUMERIC, "C");
}

} // namespace
