/// @file
/// Building, checking against an expected domain, compilation to numbered nodes, mark and
/// rollback, and the internal-inconsistency lines.
#include "expr_test_support.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

// Expressions built from prefix text are typed, checked against an expected domain and compiled
// here, and the resulting numbered nodes are read back. check_and_compile replaces the number it
// receives: on success it becomes the number of the compiled root, on refusal it stays the
// parse-time number. Parse-time and compiled nodes are counted in two separate tables, so a number
// has meaning only together with its table. The last tests cover mark and rollback, which restore
// both tables at once, and the assertion lines written for calls made on inconsistent nodes.
class Compiling : public EXPR_MODEL {};

TEST_F(Compiling, OperandsBecomeExpressionsThroughTheWrapper) {
    PARSE_OPERAND constant = integer_operand(7, 12);
    // A bare operand gets a node of its own, which takes its line, 12, from the operand since
    // add_operand is given no other.
    EXPR_NUMBER wrapped = table.add_operand(constant);
    EXPECT_EQ(table.node(wrapped).code, UOP_WRAPPER);
    EXPECT_EQ(table.node(wrapped).line, 12);
    EXPECT_EQ(table.node(wrapped).operand1.payload.integer, 7);
    EXPECT_EQ(table.node(wrapped).operand2.kind, OPERAND_NONE);

    // The line passed to make_node, 13, becomes the line of the result, whatever the lines of the
    // operands (12 here).
    PARSE_OPERAND sum = table.make_node(UOP_ADD, constant, real_operand(1.5, 12), 13);
    EXPECT_EQ(sum.kind, OPERAND_NODE);
    EXPECT_EQ(sum.line, 13);
    EXPECT_EQ(table.add_operand(sum), sum.payload.node); // a node is not wrapped again
    EXPECT_EQ(table.node(sum.payload.node).operand2.payload.real, 1.5);
    PARSE_OPERAND rand = table.make_node(UOP_RAND, 14);
    EXPECT_EQ(table.node(rand.payload.node).operand1.kind, OPERAND_NONE);
}

// With no folding, 1 + 2 stays an addition instead of becoming the value 3. Constants are held
// inside the operands and take no node of their own, so the compiled table has one entry.
TEST_F(Compiling, FoldLevelZeroKeepsTheTreeAsWritten) {
    EXPR_NUMBER n = build("(+ 1 2)");
    ASSERT_TRUE(table.check_and_compile(n, DOMAIN_ENTIER, owner()));
    ASSERT_EQ(table.compiled().size(), 1u);
    EXPECT_EQ(n, 1u);
    const TLV_EXPR& sum = table.compiled()[n];
    EXPECT_EQ(sum.code, OP_INTEGER_ADD);
    EXPECT_EQ(sum.operand1.form, OperandForm::Constant);
    EXPECT_EQ(sum.operand1.payload.integer, 1);
    EXPECT_EQ(sum.operand2.form, OperandForm::Constant);
    EXPECT_EQ(sum.operand2.payload.integer, 2);
}

TEST_F(Compiling, ABareLiteralIsOneValueNode) {
    struct {
        const char* text;
        int expected;
        int code;
    } cases[] = {{"VRAI", DOMAIN_BOOLEEN, OP_BOOLEAN_VALUE},
                 {"12", DOMAIN_ENTIER, OP_INTEGER_VALUE},
                 {"2.5", DOMAIN_REEL, OP_REAL_VALUE},
                 {"'rouge'", DOMAIN_SYMBOLIC, OP_SYMBOL_VALUE}};
    for (const auto& c : cases) {
        // The table keeps the nodes of earlier cases, so growth is measured from here instead of
        // testing for a size of 1.
        std::size_t before = table.compiled().size();
        EXPR_NUMBER n = build(c.text);
        ASSERT_TRUE(table.check_and_compile(n, c.expected, owner())) << c.text;
        EXPECT_EQ(table.compiled().size(), before + 1) << c.text;
        EXPECT_EQ(table.compiled()[n].code, c.code) << c.text;
        EXPECT_EQ(table.compiled()[n].operand1.form, OperandForm::Constant) << c.text;
        EXPECT_EQ(table.compiled()[n].operand2.form, OperandForm::None) << c.text;
    }
    // Compiled numbers start at 1, which makes size() the number of the newest node. This check
    // therefore needs 'rouge' to stay the last case of the array.
    EXPECT_EQ(table.compiled()[table.compiled().size()].operand1.payload.symbol,
              model.symbols.find("rouge"));
}

TEST_F(Compiling, OperandsAreCompiledDepthFirst) {
    // r is real and i is an integer, so i needs a conversion node before the addition. Operands
    // get their numbers before the node that uses them: conversion 1, sum 2, product 3.
    EXPR_NUMBER n = build("(* (+ r i) x@P)");
    ASSERT_TRUE(table.check_and_compile(n, DOMAIN_REEL, owner()));
    const PARSE_TLV_EXPR_TAB& c = table.compiled();
    // 12(i), then r + 12(i), then the product
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(c[1].code, OP_INTEGER_TO_REAL);
    EXPECT_EQ(c[1].operand1.form, OperandForm::AttributeRef);
    // Attribute references hold the model's numbers: i@O is object 1, attribute 4; r@O is
    // attribute 6 of the same object; x@P is object 2, attribute 1.
    EXPECT_EQ(c[1].operand1.payload.attribute.object, 1u);
    EXPECT_EQ(c[1].operand1.payload.attribute.attribute, 4u);
    EXPECT_EQ(c[2].code, OP_REAL_ADD);
    EXPECT_EQ(c[2].operand1.payload.attribute.attribute, 6u);
    EXPECT_EQ(c[2].operand2.form, OperandForm::ExprNumber);
    EXPECT_EQ(c[2].operand2.payload.node, 1u);
    EXPECT_EQ(c[3].code, OP_REAL_MUL);
    EXPECT_EQ(c[3].operand1.form, OperandForm::ExprNumber);
    EXPECT_EQ(c[3].operand1.payload.node, 2u);
    EXPECT_EQ(c[3].operand2.payload.attribute.object, 2u);
    EXPECT_EQ(c[3].operand2.payload.attribute.attribute, 1u);

    // This goes into the same table after the product, so the node is found through r and not
    // through a fixed number.
    EXPR_NUMBER r = build("(RAND)");
    ASSERT_TRUE(table.check_and_compile(r, DOMAIN_REEL, owner()));
    EXPECT_EQ(table.compiled()[r].code, OP_RAND);
    EXPECT_EQ(table.compiled()[r].operand1.form, OperandForm::None);
    EXPECT_EQ(table.compiled()[r].operand2.form, OperandForm::None);
}

TEST_F(Compiling, ANameWithoutObjectCompilesToTheAttributesValue) {
    // The node is filled in by hand and compiled without typing, so nothing attaches an object to
    // the name g. The compiled operand then carries the attribute's value as a node number, and 42
    // only has to come through unchanged.
    attribute("GLOBAL", "g").value = 42;
    PARSE_EXPR value;
    value.code = OP_REAL_VALUE;
    value.domain = DOMAIN_REEL;
    value.operand1 = identifier_operand(0, model.symbols.find("g"), 1);
    EXPR_NUMBER n = table.compile_expression(table.add_node(value));
    EXPECT_EQ(table.compiled()[n].operand1.form, OperandForm::ExprNumber);
    EXPECT_EQ(table.compiled()[n].operand1.payload.node, 42u);
}

struct CHECK_CASE {
    const char* expression;
    int expected;
    int root_code; // -1 when the check fails
    const char* messages;
};

// googletest calls this overload to show a parameter; without it a failing case would be listed as
// raw bytes.
void PrintTo(const CHECK_CASE& c, std::ostream* os) {
    *os << c.expression << " / " << c.expected;
}

class Checking : public EXPR_MODEL, public ::testing::WithParamInterface<CHECK_CASE> {};

TEST_P(Checking, WidensAtTheRootOrRefuses) {
    const CHECK_CASE& c = GetParam();
    REPORT_CAPTURE capture;
    EXPR_NUMBER n = build(c.expression, 3);
    // check_and_compile may overwrite n, so the parse-time number is kept to prove that a refusal
    // leaves it alone.
    EXPR_NUMBER written = n;
    bool ok = table.check_and_compile(n, c.expected, owner());
    // Refusal is coded as -1 and a root code of 0 counts as success, hence the comparison with >=
    // 0.
    EXPECT_EQ(ok, c.root_code >= 0);
    if (ok) {
        EXPECT_EQ(table.compiled()[n].code, c.root_code);
        EXPECT_EQ(n, table.compiled().size()); // the root is compiled last
    } else {
        EXPECT_EQ(n, written);
        EXPECT_EQ(table.compiled().size(), 0u);
    }
    EXPECT_EQ(capture.text(), c.messages);
}

const CHECK_CASE check_cases[] = {
    {"(+ i 1)", DOMAIN_REEL, OP_INTEGER_TO_REAL, ""},
    {"b1", DOMAIN_ENTIER, OP_BOOLEAN_TO_INTEGER, ""},
    {"b1", DOMAIN_REEL, OP_BOOLEAN_TO_REAL, ""},
    {"(ET b1 b2)", DOMAIN_ENTIER, OP_BOOLEAN_TO_INTEGER, ""},
    {"i", DOMAIN_ENTIER, OP_INTEGER_VALUE, ""},
    {"b1", DOMAIN_BOOLEEN, OP_BOOLEAN_VALUE, ""},
    {"s", DOMAIN_SYMBOLIC, OP_SYMBOL_VALUE, ""},
    {"'a'", 7, OP_SYMBOL_VALUE, ""}, // any code from 4 up is the symbolic domain
    {"r", DOMAIN_NONE, OP_REAL_VALUE, ""},
    {"2.5", DOMAIN_ENTIER, -1,
     "Error   : Line 3 : the expression is not within the domain INTEGER.\n"},
    {"(+ r 1)", DOMAIN_ENTIER, -1,
     "Error   : Line 3 : the expression is not within the domain INTEGER.\n"},
    {"1", DOMAIN_BOOLEEN, -1,
     "Error   : Line 3 : the expression is not within the domain BOOLEAN.\n"},
    {"'a'", DOMAIN_REEL, -1, "Error   : Line 3 : the expression is not within the domain REAL.\n"},
    {"i", DOMAIN_SYMBOLIC, -1,
     "Error   : Line 3 : the expression is not within the domain SYMBOL.\n"},
    // a typing error is the only message
    {"(+ 'a' 1)", DOMAIN_REEL, -1, "Error   : Line 3 : operands of + don't match.\n"},
};
INSTANTIATE_TEST_SUITE_P(Domains, Checking, ::testing::ValuesIn(check_cases));

TEST_F(Compiling, TheWidenedRootConvertsTheWrittenTree) {
    EXPR_NUMBER n = build("(+ i 1)");
    ASSERT_TRUE(table.check_and_compile(n, DOMAIN_REEL, owner()));
    const TLV_EXPR& root = table.compiled()[n];
    ASSERT_EQ(root.operand1.form, OperandForm::ExprNumber);
    EXPECT_EQ(table.compiled()[root.operand1.payload.node].code, OP_INTEGER_ADD);
    set_process_language(LANG_FRENCH);
    // The conversion adds no text of its own, but the sum is now its operand and no longer the
    // top, which is why it gains parentheses.
    EXPECT_EQ(table.compiled().text(n), "(i(O) + 1)");
}

TEST_F(Compiling, TheExpectedDomainIsNamedInTheModelLanguage) {
    REPORT_CAPTURE capture(LANG_FRENCH);
    EXPR_NUMBER n = build("2.5", 9);
    EXPECT_FALSE(table.check_domain(n, DOMAIN_ENTIER, owner()));
    EXPECT_EQ(capture.text(), "Erreur  : Ligne 9 : L'expression n'est pas du domaine ENTIER\n");
}

TEST_F(Compiling, RollbackForgetsNodesAndTheSequenceFlag) {
    EXPR_NUMBER kept = build("(+ i 1)");
    ASSERT_TRUE(table.check_and_compile(kept, DOMAIN_ENTIER, owner()));
    // Everything added so far lies before the mark and must survive the rollback, including the
    // compiled root that is printed at the end.
    table.mark();
    std::size_t nodes = table.size();
    std::size_t compiled = table.compiled().size();

    // RAND is what sets the sequence flag. Once rollback removes the only expression using it, the
    // flag must be false again.
    EXPR_NUMBER user = build("(+ (RAND) 1.0)");
    ASSERT_TRUE(table.check_and_compile(user, DOMAIN_REEL, owner()));
    EXPECT_TRUE(table.uses_sequence_functions());
    table.rollback();
    EXPECT_EQ(table.size(), nodes);
    EXPECT_EQ(table.compiled().size(), compiled);
    EXPECT_FALSE(table.uses_sequence_functions());
    EXPECT_EQ(table.compiled().text(kept), "i(O) + 1");
    // numbers are given again from the mark
    EXPECT_EQ(build("3"), nodes + 1);
}

// The captured text is matched as a whole, so these five faulty calls must keep their order and
// nothing else may write to stderr between them.
TEST_F(Compiling, InconsistenciesWriteAssertionLines) {
    ::testing::internal::CaptureStderr();
    PARSE_OPERAND copy = table.copy_operand(integer_operand(5, 1));
    // Without typing the node still has its parse-time operator, for which compilation finds no
    // code; folding the untyped (- 2) below ends in the same assertion.
    EXPR_NUMBER untyped = build("(+ 1 2)");
    table.compile_expression(untyped);
    auto folding = table_with_fold_level(1);
    folding->fold_expression(build(*folding, "(- 2)"));
    PARSE_EXPR unknown;
    unknown.code = OP_REAL_VALUE;
    unknown.operand1 = identifier_operand(model.symbols.find("O"), model.symbols.intern("zz"), 1);
    table.compile_expression(table.add_node(unknown));
    EXPECT_STREQ(domain_name(DOMAIN_ERROR), "ERREUR");
    std::string err = ::testing::internal::GetCapturedStderr();
    // An assertion only writes its line and execution goes on: the copied operand still has its
    // value.
    EXPECT_EQ(copy.payload.integer, 5);
    const std::regex expected(
        "parse_expr line [0-9]+: Assertion <cannot_duplicate_operand> failed\n"
        "parse_expr line [0-9]+: Assertion <cannot_resolve_code> failed\n"
        "parse_expr line [0-9]+: Assertion <cannot_resolve_code> failed\n"
        "parse_expr line [0-9]+: Assertion <nature_cannot_be_solved> failed\n"
        "tlv_expr line [0-9]+: Assertion <incorrect_domain> failed\n");
    EXPECT_TRUE(std::regex_match(err, expected)) << err;
}

} // namespace
