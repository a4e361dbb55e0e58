/// @file
/// Trees as deep as the parser makes them from long sums and lists: typing, folding,
/// compiling and printing must not depend on the depth.
#include "expr_test_support.h"

#include <gtest/gtest.h>

namespace {

constexpr int terms = 100000;

class DeepTrees : public EXPR_MODEL {
protected:
    /// i + 1 + 1 + ... nested to the left, as the parser reads a sum.
    EXPR_NUMBER left_sum(PARSE_EXPR_TAB& t, PARSE_OPERAND first) {
        PARSE_OPERAND sum = first;
        for (int k = 1; k < terms; ++k)
            sum = t.make_node(UOP_ADD, sum, integer_operand(1, k), k);
        return t.add_operand(sum);
    }

    /// (1, (2, (... terms))) nested to the right, as the parser reads an argument list.
    PARSE_OPERAND right_list(PARSE_EXPR_TAB& t) {
        PARSE_OPERAND list = integer_operand(terms, 1);
        for (int k = terms - 1; k >= 1; --k)
            list = t.make_node(UOP_LIST, integer_operand(k, 1), list, 1);
        return list;
    }
};

std::string expected_sum_text(const std::string& first, int count) {
    // ((...((first + 1) + 1)...) + 1) + 1: every sum but the top one is nested
    std::string text(static_cast<std::size_t>(count - 2), '(');
    text += first;
    for (int k = 0; k < count - 2; ++k)
        text += " + 1)";
    return text + " + 1";
}

TEST_F(DeepTrees, ALongSumWithAnAttributeIsTypedFoldedCompiledAndPrinted) {
    auto t = table_with_fold_level(2);
    EXPR_NUMBER root = left_sum(*t, identifier_operand(0, model.symbols.find("i"), 1));
    EXPECT_EQ(t->text(root), expected_sum_text("i()", terms));

    REPORT_CAPTURE capture;
    EXPR_NUMBER compiled = root;
    ASSERT_TRUE(t->check_and_compile(compiled, DOMAIN_ENTIER, owner()));
    EXPECT_EQ(capture.text(), "");
    // nothing folds: every partial sum holds the attribute
    EXPECT_EQ(t->compiled().size(), static_cast<std::size_t>(terms - 1));
    EXPECT_EQ(t->compiled()[compiled].code, OP_INTEGER_ADD);
    EXPECT_EQ(t->compiled().text(compiled), expected_sum_text("i(O)", terms));
    EXPECT_EQ(t->text(root), expected_sum_text("i(O)", terms));
}

TEST_F(DeepTrees, ALongConstantSumFoldsToOneValue) {
    auto t = table_with_fold_level(1);
    EXPR_NUMBER root = left_sum(*t, integer_operand(1, 1));
    ASSERT_TRUE(t->check_and_compile(root, DOMAIN_REEL, owner()));
    ASSERT_EQ(t->compiled().size(), 1u);
    EXPECT_EQ(t->compiled()[root].code, OP_REAL_VALUE);
    EXPECT_EQ(t->compiled()[root].operand1.payload.real, static_cast<double>(terms));
}

TEST_F(DeepTrees, ALongSumAtFoldLevelZeroAndItsError) {
    REPORT_CAPTURE capture;
    EXPR_NUMBER root = left_sum(table, real_operand(0.5, 1));
    EXPR_NUMBER compiled = root;
    ASSERT_TRUE(table.check_and_compile(compiled, DOMAIN_REEL, owner()));
    // every integer 1 is converted to a real: one conversion node per term
    EXPECT_EQ(table.compiled().size(), static_cast<std::size_t>(2 * (terms - 1)));

    // a faulty first term gives one message for the whole sum
    EXPR_NUMBER bad = left_sum(table, symbol_operand(model.symbols.intern("a"), 1));
    EXPECT_EQ(table.type_expression(bad, owner()), DOMAIN_ERROR);
    EXPECT_EQ(capture.text(), "Error   : Line 1 : operands of + don't match.\n");
}

TEST_F(DeepTrees, ALongListUnderSelectionAndMinimum) {
    auto t = table_with_fold_level(1);
    PARSE_OPERAND select =
        t->make_node(UOP_SELECT, integer_operand(terms - 1, 1), right_list(*t), 1);
    EXPR_NUMBER chosen = t->add_operand(select);
    ASSERT_TRUE(t->check_and_compile(chosen, DOMAIN_ENTIER, owner()));
    EXPECT_EQ(t->compiled()[chosen].operand1.payload.integer, terms - 1);

    PARSE_OPERAND min = t->make_node(UOP_MIN, right_list(*t), 1);
    EXPR_NUMBER smallest = t->add_operand(min);
    ASSERT_TRUE(t->check_and_compile(smallest, DOMAIN_ENTIER, owner()));
    EXPECT_EQ(t->compiled()[smallest].operand1.payload.integer, 1);

    auto unfolded = table_with_fold_level(0);
    PARSE_OPERAND points = unfolded->make_node(UOP_RAND_EXP + 3, right_list(*unfolded), 1);
    EXPR_NUMBER draw = unfolded->add_operand(points);
    ASSERT_TRUE(unfolded->check_and_compile(draw, DOMAIN_REEL, owner()));
    std::string text = unfolded->compiled().text(draw);
    EXPECT_EQ(text.substr(0, 24), "RAND_POINT( 1 ,  2 ,  3 ");
    EXPECT_EQ(text.substr(text.size() - 16), " 99999 , 100000)");
}

TEST_F(DeepTrees, ALongUnaryChain) {
    auto t = table_with_fold_level(1);
    PARSE_OPERAND chain = boolean_operand(true, 1);
    for (int k = 0; k < terms; ++k)
        chain = t->make_node(UOP_NOT, chain, 1);
    EXPR_NUMBER root = t->add_operand(chain);
    ASSERT_TRUE(t->check_and_compile(root, DOMAIN_BOOLEEN, owner()));
    EXPECT_EQ(t->compiled()[root].operand1.payload.boolean, terms % 2 == 0 ? 1 : 0);
}

} // namespace
