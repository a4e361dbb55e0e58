/// @file
/// Constant folding at levels 0, 1 and 2, and the scalar arithmetic it shares with
/// evaluation, messages included.
/// This file's literals are compiled to ISO-8859-1, like the catalogues they are compared with.
#include "expr_test_support.h"
#include "frontend/model/expr_arith.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each row drives one prefix expression through building, typing and folding on a table of the
// row's fold level, then compares the resulting tree, the returned flag and the reported messages.
// Typing must come before folding. Cases that need a special constant, another language or a
// widened root have tests of their own on the same model. The last group calls the scalar
// functions directly, for wrapping, range limits, signed zeros and NaN.
struct FOLD_CASE {
    int level;
    const char* expression;
    const char* folded; // shape of the tree after folding
    const char* messages;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FOLD_CASE. Without it a failing row would be shown as raw bytes.
void PrintTo(const FOLD_CASE& c, std::ostream* os) {
    *os << c.level << ": " << c.expression;
}

class Folding : public EXPR_MODEL, public ::testing::WithParamInterface<FOLD_CASE> {};

TEST_P(Folding, FoldsWithTheArithmeticOfEvaluation) {
    const FOLD_CASE& c = GetParam();
    auto t = table_with_fold_level(c.level);
    // k = 4 and q = 0.5, as verification leaves constants: constant nodes of the table
    EXPR_NUMBER k = build(*t, "4");
    // Both constants are built in t itself because an attribute's value is a node number, which
    // means nothing in another table.
    EXPR_NUMBER q = build(*t, "0.5");
    ASSERT_TRUE(t->check_domain(k, DOMAIN_ENTIER, owner()));
    ASSERT_TRUE(t->check_domain(q, DOMAIN_REEL, owner()));
    // At level 2 folding reads through this number: (FACT k) becomes 11(24), while at level 1 it
    // stays 29(k@O).
    attribute("O", "k").value = k;
    attribute("O", "q").value = q;

    // The capture starts only after the constants are checked, so the messages compared below come
    // from the row's own expression.
    REPORT_CAPTURE capture;
    EXPR_NUMBER root = build(*t, c.expression);
    // A domain that is not positive ends the row here, before folding meets a tree that was not
    // typed.
    ASSERT_GT(t->type_expression(root, owner()), 0);
    bool constant = t->fold_expression(root);
    EXPECT_EQ(shape_of(*t, root), c.folded);
    // The flag must be true exactly when the root ends as a value node holding a constant. The
    // code alone is not enough: at level 0, k gives 11(k@O), a value code over a reference, and
    // the flag must be false.
    EXPECT_EQ(constant,
              is_value_code(t->node(root).code) && t->node(root).operand1.kind == OPERAND_CONSTANT);
    EXPECT_EQ(capture.text(), c.messages);
}

// A shape is the node code followed by its operands in parentheses, with references written
// attribute@object and reals with a decimal point. Thus (+ 1 2) is 14(1,2) once typed and 11(3)
// once folded. Only constant operands fold: b1 <> b1 stays a comparison although both sides are
// the same.
const FOLD_CASE level_cases[] = {
    // level 0 folds nothing
    {0, "(+ 1 2)", "14(1,2)", ""},
    {0, "(FACT (- 1))", "29(17(1))", ""},
    {0, "k", "11(k@O)", ""},
    {1, "(+ 1 2)", "11(3)", ""},
    {1, "(+ VRAI 1)", "11(2)", ""},
    {1, "(/ 2 3)", "31(0.666667)", ""},
    {1, "(* VRAI FAUX)", "0(FAUX)", ""},
    {1, "(= 'a' 'a')", "0(VRAI)", ""},
    {1, "(<> 'a' 'a')", "0(FAUX)", ""},
    {1, "(ET (< 1 2) (NON FAUX))", "0(VRAI)", ""},
    {1, "(OU (> 1.5 2) (<> b1 b1))", "6(FAUX,4(b1@O,b1@O))", ""},
    // constant parts of a larger tree become constant operands
    {1, "(+ i (* 2 3))", "14(i@O,6)", ""},
    {1, "(< r (- 1))", "43(r@O,-1.0)", ""},
    // level 1 keeps constants and law parameters as references; level 2 takes their values
    {1, "(FACT k)", "29(k@O)", ""},
    {2, "(FACT k)", "11(24)", ""},
    {2, "(* q 2)", "31(1.0)", ""},
    {2, "(+ i k)", "14(i@O,4)", ""},
    {2, "(ABS (- 3))", "11(3)", ""},
    {2, "(ABS (- 2.5))", "31(2.5)", ""},
    {2, "(FACT (- 1))", "11(0)", "Error   : The parameter of fact must be greater than 0.\n"},
    // random and sequence-dependent functions are never folded; their operands are
    {1, "(+ (RAND) 1.0)", "37(65(),1.0)", ""},
    {1, "(RAND_EXP (+ 1 1))", "70(2.0)", ""},
    {1, "(RAND_UNI (- 1) 2)", "74(48(-1.0,2.0))", ""},
    {1, "(INTEGRALE (* 2 r))", "67(35(2.0,r@O))", ""},
};
// Rows are numbered by position in the generated test names, so a row inserted in the middle
// renames those after it.
INSTANTIATE_TEST_SUITE_P(Levels, Folding, ::testing::ValuesIn(level_cases));

// A failing operation still folds, to zero, and reports one message: (/ 1 0.0) gives 31(0.0). The
// NINT rows agree with adding 0.5 and dropping the fraction: 2.5 gives 3, and -2.7 becomes -2.2,
// then -2. A remainder takes the sign of the dividend. A ?= folds only when its index and its
// whole list are constant, so (?= 1 i 2) is kept.
const FOLD_CASE arithmetic_cases[] = {
    {1, "(FACT 0)", "11(1)", ""},
    {1, "(FACT 1)", "11(1)", ""},
    {1, "(FACT 3)", "11(6)", ""},
    {1, "(FACT 4)", "11(24)", ""},
    {1, "(LNFACT 1)", "31(0.0)", ""},
    {1, "(LNFACT (- 2))", "31(0.0)", "Error   : The parameter of fact must be greater than 0.\n"},
    {1, "(NINT (- 0.5))", "11(0)", ""},
    {1, "(NINT 0.49)", "11(0)", ""},
    {1, "(NINT 2.5)", "11(3)", ""},
    {1, "(NINT (- 2.7))", "11(-2)", ""},
    {1, "(CEIL 2.1)", "11(3)", ""},
    {1, "(FLOOR (- 2.5))", "11(-3)", ""},
    {1, "(CEIL 3e9)", "11(0)", "Error   : The value 3e+09 can't be converted to an integer.\n"},
    {1, "(** (- 8) (/ 1 3))", "31(0.0)", "Error   : Error on the parameters of **.\n"},
    {1, "(** (- 8) 3)", "31(-512.0)", ""},
    {1, "(** 0 0)", "31(0.0)", "Error   : Error on the parameters of **.\n"},
    {1, "(** 0 2)", "31(0.0)", ""},
    {1, "(** 2 (- 1))", "31(0.5)", ""},
    {1, "(/ 1 0.0)", "31(0.0)", "Error   : Zero divide.\n"},
    {1, "(LN 0)", "31(0.0)", "Error   : The parameter of log must be stricly greater than 0.\n"},
    {1, "(LOG (- 1))", "31(0.0)",
     "Error   : The parameter of log must be stricly greater than 0.\n"},
    {1, "(LOG 1000)", "31(3.0)", ""},
    {1, "(SQRT (- 0.0))", "31(-0.0)", ""},
    {1, "(SQRT (- 1))", "31(0.0)", "Error   : The parameter of sqrt must be greater than 0.\n"},
    {1, "(SQRT 2.25)", "31(1.5)", ""},
    {1, "(% 7 0)", "11(0)", "Error   : Remainder of an integer division by zero.\n"},
    {1, "(% (- 7) 2)", "11(-1)", ""},
    {1, "(% 7 (- 2))", "11(1)", ""},
    {1, "(- 5 7)", "11(-2)", ""},
    {1, "(- 2147483647 (- 1))", "11(-2147483648)", ""},
    {1, "(ABS (- 1.5 2))", "31(0.5)", ""},
    {1, "(MIN 3 1 2)", "11(1)", ""},
    {1, "(MAX 1 2.5)", "31(2.5)", ""},
    {1, "(MIN VRAI)", "11(1)", ""},
    {1, "(MAX 4)", "11(4)", ""},
    {1, "(EXP 0)", "31(1.0)", ""},
    {1, "(COS 0)", "31(1.0)", ""},
    {1, "(ATAN 0)", "31(0.0)", ""},
    // ?=: 1-based, and any index out of range (FAUX is 0) selects the last element
    {1, "(?= VRAI 1 2)", "11(1)", ""},
    {1, "(?= FAUX 1 2)", "11(2)", ""},
    {1, "(?= 5 1.5 2.5 3.5)", "31(3.5)", ""},
    {1, "(?= 0 'a' 'b' 'c')", "60('c')", ""},
    {1, "(?= 4 'a' 'b' 'c')", "60('c')", ""},
    {1, "(?= 2 'a' 'b' 'c')", "60('b')", ""},
    {1, "(?= (- 1) VRAI FAUX)", "0(FAUX)", ""},
    {1, "(?= 1 2.5)", "31(2.5)", ""},
    {1, "(?= i 1 2)", "24(i@O,25(1,2))", ""},
    {1, "(?= 1 i 2)", "24(1,25(i@O,2))", ""},
    // AU_MOINS counts the true conditions
    {1, "(AU_MOINS 2 VRAI VRAI FAUX)", "0(VRAI)", ""},
    {1, "(AU_MOINS 2 VRAI FAUX FAUX)", "0(FAUX)", ""},
    {1, "(AU_MOINS 1 VRAI)", "0(VRAI)", ""},
    {1, "(AU_MOINS 0 FAUX)", "0(VRAI)", ""},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, Folding, ::testing::ValuesIn(arithmetic_cases));

class FoldingModel : public EXPR_MODEL {};

TEST_F(FoldingModel, LnfactIsTheLogarithmOfTheFactorial) {
    auto t = table_with_fold_level(1);
    EXPR_NUMBER root = build(*t, "(LNFACT 3)");
    ASSERT_EQ(t->type_expression(root, owner()), DOMAIN_REEL);
    ASSERT_TRUE(t->fold_expression(root));
    // The exact comparison fixes the method as a sum of logarithms, since std::log(6.0) may differ
    // in the last bit. The check of 10! = 3628800 below allows a few units of rounding.
    EXPECT_EQ(t->node(root).operand1.payload.real, std::log(2.0) + std::log(3.0));
    EXPECT_DOUBLE_EQ(tlv_lnfact(10), std::log(3628800.0));
}

TEST_F(FoldingModel, MessagesOfArithmeticAreInTheCurrentLanguage) {
    auto t = table_with_fold_level(1);
    // The capture also covers typing, so the expected text holds only if typing these expressions
    // reports nothing.
    REPORT_CAPTURE capture(LANG_FRENCH);
    for (const char* text : {"(/ 1 0.0)", "(LN 0)", "(FACT (- 1))", "(SQRT (- 1))", "(** 0 0)",
                             "(% 1 0)", "(NINT 1e10)"}) {
        EXPR_NUMBER root = build(*t, text);
        ASSERT_GT(t->type_expression(root, owner()), 0);
        // The result is ignored because the message is what counts here; the loop order is the
        // order of the expected lines.
        t->fold_expression(root);
    }
    EXPECT_EQ(capture.text(), "Erreur  : Division par zéro.\n"
                              "Erreur  : Le paramètre de log doit être strictement positif.\n"
                              "Erreur  : Le paramètre de fact doit être positif.\n"
                              "Erreur  : Le paramètre de sqrt doit être positif.\n"
                              "Erreur  : Erreur sur les paramètres de **.\n"
                              "Erreur  : Reste d'une division entière par zéro.\n"
                              "Erreur  : La valeur 1e+10 ne peut pas être convertie en entier.\n");
    EXPECT_EQ(capture.errors(), 7);
}

TEST_F(FoldingModel, ALevelTwoConstantWithoutAConstantValueStaysAReference) {
    auto t = table_with_fold_level(2);
    attribute("O", "k").value = build(*t, "(+ i 1)"); // not constant (and never typed)
    EXPR_NUMBER root = build(*t, "(+ k 1)");
    ASSERT_EQ(t->type_expression(root, owner()), DOMAIN_ENTIER);
    // The value of k depends on the attribute i, so there is nothing to substitute, and the sum
    // keeps k@O even at level 2.
    EXPECT_FALSE(t->fold_expression(root));
    EXPECT_EQ(shape_of(*t, root), "14(k@O,1)");
}

TEST_F(FoldingModel, CheckingFoldsTheWidenedRoot) {
    auto t = table_with_fold_level(1);
    EXPR_NUMBER root = build(*t, "(+ 1 2)");
    // The sum is the integer 3, but the requested domain is real. The conversion must fold as
    // well, leaving a single real value node instead of a conversion over 11(3).
    ASSERT_TRUE(t->check_domain(root, DOMAIN_REEL, owner()));
    EXPECT_EQ(shape_of(*t, root), "31(3.0)");
    PARSE_OPERAND value;
    ASSERT_TRUE(t->constant_value(root, value));
    EXPECT_EQ(value.domain, DOMAIN_REEL);
    EXPECT_EQ(value.payload.real, 3.0);
}

TEST(ScalarArithmetic, IntegersWrapWithoutMessages) {
    REPORT_CAPTURE capture;
    EXPECT_EQ(tlv_int_add(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(tlv_int_sub(INT_MIN, 1), INT_MAX);
    // The product is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(tlv_int_mul(65536, 65536), 0);
    // INT_MIN has no positive counterpart in 32 bits, so negation and absolute value both wrap
    // back to it.
    EXPECT_EQ(tlv_int_neg(INT_MIN), INT_MIN);
    EXPECT_EQ(tlv_int_abs(INT_MIN), INT_MIN);
    EXPECT_EQ(tlv_int_abs(-5), 5);
    // The plain C++ expression INT_MIN % -1 is undefined because its quotient overflows, so this
    // pair needs its own handling.
    EXPECT_EQ(tlv_int_remainder(INT_MIN, -1), 0);
    EXPECT_EQ(tlv_int_remainder(-7, 3), -1);
    EXPECT_EQ(tlv_fact(12), 479001600);
    // 6227020800 - 4294967296 = 1932053504, which still fits a signed int.
    EXPECT_EQ(tlv_fact(13), 1932053504); // 13! modulo 2^32
    EXPECT_EQ(tlv_fact(34), 0);          // 2^32 divides 34!
    // Every factorial above 34! contains it as a factor, so the wrapped result remains 0 up to the
    // largest argument.
    EXPECT_EQ(tlv_fact(INT_MAX), 0);
    EXPECT_EQ(tlv_int_min(2, 2), 2);
    EXPECT_EQ(tlv_int_max(-1, 3), 3);
    EXPECT_EQ(capture.text(), "");
}

TEST(ScalarArithmetic, ConversionsToIntegerStopAtThe32BitRange) {
    REPORT_CAPTURE capture;
    EXPECT_EQ(tlv_floor(-2147483648.0), INT_MIN);
    EXPECT_EQ(tlv_ceil(2147483647.0), INT_MAX);
    // Adding 0.5 gives 2147483647.1, which is still in range once the fraction is dropped.
    EXPECT_EQ(tlv_nint(2147483646.6), INT_MAX);
    EXPECT_EQ(capture.errors(), 0);
    // Rounding up gives 2147483648, one past INT_MAX; the floor below gives -2147483649, one under
    // INT_MIN. Each of these four calls returns 0 and reports one error.
    EXPECT_EQ(tlv_ceil(2147483647.5), 0);
    EXPECT_EQ(tlv_floor(-2147483648.5), 0);
    EXPECT_EQ(tlv_nint(std::nan("")), 0);
    EXPECT_EQ(tlv_ceil(INFINITY), 0);
    EXPECT_EQ(capture.errors(), 4);
}

TEST(ScalarArithmetic, RealEdgeCases) {
    REPORT_CAPTURE capture;
    // -0.0 == 0.0 is true, so only the sign bit can show that the sign was kept.
    EXPECT_TRUE(std::signbit(tlv_sqrt(-0.0)));
    EXPECT_EQ(tlv_power(-2.0, 0.5), 0.0);
    EXPECT_EQ(tlv_power(0.0, -1.0), 0.0);
    EXPECT_EQ(tlv_power(-2.0, -1.0), -0.5);
    EXPECT_EQ(tlv_real_divide(-1.0, -0.0), 0.0);
    EXPECT_EQ(tlv_real_divide(1.0, 4.0), 0.25);
    // MIN keeps a, MAX keeps a, unless b is strictly on the right side
    EXPECT_TRUE(std::isnan(tlv_real_min(std::nan(""), 1.0)));
    // Comparisons with NaN are false, so b never replaces a: a NaN in first place stays, and one
    // in second place is ignored.
    EXPECT_EQ(tlv_real_min(1.0, std::nan("")), 1.0);
    EXPECT_EQ(tlv_real_max(1.0, std::nan("")), 1.0);
    EXPECT_TRUE(std::signbit(tlv_real_min(-0.0, 0.0)));
    EXPECT_EQ(tlv_lnfact(0), 0.0);
    // The three errors are the fractional power of -2, the negative power of 0 and the division by
    // -0.0. The power -2 to the -1 is valid and reports nothing.
    EXPECT_EQ(capture.errors(), 3);
}

} // namespace
