/// @file
/// Text form of compiled and parse-time nodes in both keyword languages.
#include "expr_test_support.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

namespace {

// Expressions are compiled and their infix text is compared in French and English, both as a whole
// expression and as an operand of a larger one. Further tests print nodes before and after typing,
// operands held as slots or addresses instead of node numbers, output to a stream, and output cut
// at a length limit. The keyword language is process-wide state, so it has to be set before the
// text is asked for.
struct PRINT_CASE {
    const char* expression;
    const char* french_top;
    const char* english_top;
    const char* french_nested;
};

void PrintTo(const PRINT_CASE& c, std::ostream* os) {
    *os << c.expression;
}

class CompiledText : public EXPR_MODEL, public ::testing::WithParamInterface<PRINT_CASE> {};

TEST_P(CompiledText, PrintsInTheKeywordLanguage) {
    // Failures of the text checks below do not end the body, so a mismatch still reaches the final
    // switch to LANG_NONE and no chosen language is left behind.
    const PRINT_CASE& c = GetParam();
    EXPR_NUMBER n = build(c.expression);
    {
        REPORT_CAPTURE capture;
        // DOMAIN_NONE asks for no particular domain, which lets boolean, numeric and string rows
        // share this body. Afterwards n is used as a number in the compiled table, no longer in
        // the parse table.
        ASSERT_TRUE(table.check_and_compile(n, DOMAIN_NONE, owner())) << capture.text();
    }
    const PARSE_TLV_EXPR_TAB& compiled = table.compiled();
    set_process_language(LANG_FRENCH);
    // The flag true means the node is the whole expression, so a binary operator leaves off its
    // outer parentheses; with false it keeps them.
    EXPECT_EQ(compiled.text(n, true), c.french_top);
    EXPECT_EQ(compiled.text(n, false), c.french_nested);
    set_process_language(LANG_ENGLISH);
    EXPECT_EQ(compiled.text(n, true), c.english_top);
    set_process_language(LANG_NONE);
    EXPECT_EQ(compiled.text(n), c.french_top); // an undetermined language is French
}

// Spaces are part of the expected text, as in " RAND ". An inner binary operator keeps its
// parentheses even where precedence would not need them, and function arguments count as nested:
// FLOOR((r(O) / 2)). Unary minus adds its own pair, hence -((i(O) + 1)). Three arguments of MAX
// compile to two nested calls, MAX(i(O) , MAX(j(O) , 3)).
const PRINT_CASE operator_cases[] = {
    {"(* (+ i j) i)", "(i(O) + j(O)) * i(O)", "(i(O) + j(O)) * i(O)", "((i(O) + j(O)) * i(O))"},
    {"(- 1 (- 2 3))", "1 - (2 - 3)", "1 - (2 - 3)", "(1 - (2 - 3))"},
    {"(+ r 1)", "r(O) + 1", "r(O) + 1", "(r(O) + 1)"},
    {"(= s 'rouge')", "s(O) = 'rouge'", "s(O) = 'rouge'", "(s(O) = 'rouge')"},
    {"(ET b1 (NON b2))", "b1(O) ET NON b2(O)", "b1(O) AND NOT b2(O)", "(b1(O) ET NON b2(O))"},
    {"(NON (OU b1 b@P))", "NON (b1(O) OU b(P))", "NOT (b1(O) OR b(P))", "NON (b1(O) OU b(P))"},
    {"(- i)", "-(i(O))", "-(i(O))", "-(i(O))"},
    {"(- (+ i 1))", "-((i(O) + 1))", "-((i(O) + 1))", "-((i(O) + 1))"},
    {"(ABS g)", "ABS(g(GLOBAL))", "ABS(g(GLOBAL))", "ABS(g(GLOBAL))"},
    {"(MIN i j)", "MIN(i(O) , j(O))", "MIN(i(O) , j(O))", "MIN(i(O) , j(O))"},
    {"(MAX i j 3)", "MAX(i(O) , MAX(j(O) , 3))", "MAX(i(O) , MAX(j(O) , 3))",
     "MAX(i(O) , MAX(j(O) , 3))"},
    {"(AU_MOINS 2 b1 b2 b3)", "AU_MOINS 2 PARMI ( b1(O) ,  b2(O) , b3(O))",
     "AT_LEAST 2 WITHIN ( b1(O) ,  b2(O) , b3(O))", "AU_MOINS 2 PARMI ( b1(O) ,  b2(O) , b3(O))"},
    {"(AU_MOINS 1 b1)", "AU_MOINS 1 PARMI (b1(O))", "AT_LEAST 1 WITHIN (b1(O))",
     "AU_MOINS 1 PARMI (b1(O))"},
    {"(?= i 1 2)", "i(O) ?=( 1 , 2)", "i(O) ?=( 1 , 2)", "(i(O) ?=( 1 , 2))"},
    {"(?= b1 'a' 'b' 'c')", "b1(O) ?=( 'a' ,  'b' , 'c')", "b1(O) ?=( 'a' ,  'b' , 'c')",
     "(b1(O) ?=( 'a' ,  'b' , 'c'))"},
    // a list of one constant is read in the domain of the ?= node
    {"(?= i 2.5)", "i(O) ?=(2.5)", "i(O) ?=(2.5)", "(i(O) ?=(2.5))"},
    {"(RAND)", " RAND ", " RAND ", " RAND "},
    {"(+ (RAND) (DATE_COURANTE))", " RAND  +  DATE_COURANTE ", " RAND  +  CURRENT_DATE ",
     "( RAND  +  DATE_COURANTE )"},
    {"(INTEGRALE r)", "INTEGRALE(r(O))", "INTEGRAL(r(O))", "INTEGRALE(r(O))"},
    {"(TEMPS_DE_SEJOUR b1)", "TEMPS_DE_SEJOUR(b1(O))", "STATE_TIME(b1(O))",
     "TEMPS_DE_SEJOUR(b1(O))"},
    {"(DEJA_REALISE b1)", "DEJA_REALISE(b1(O))", "ALREADY_REALIZED(b1(O))", "DEJA_REALISE(b1(O))"},
    {"(RAND_TRIANG 1 2 3)", "RAND_TRIANGLE( 1 ,  2 , 3)", "RAND_TRIANGLE( 1 ,  2 , 3)",
     "RAND_TRIANGLE( 1 ,  2 , 3)"},
    {"(RAND_ERL 0.5 2)", "RAND_ERLANG( 0.5 , 2)", "RAND_ERLANG( 0.5 , 2)", "RAND_ERLANG( 0.5 , 2)"},
    {"(FLOOR (/ r 2))", "FLOOR((r(O) / 2))", "FLOOR((r(O) / 2))", "FLOOR((r(O) / 2))"},
};
INSTANTIATE_TEST_SUITE_P(Operators, CompiledText, ::testing::ValuesIn(operator_cases));

// A real loses its trailing zeros, so 3.0 prints like the integer 3. Fixed notation ends where six
// digits no longer reach the units: 100000.0 stays 100000, while 1000000.0 becomes 1e+06. Only the
// boolean words change with the language.
const PRINT_CASE constant_cases[] = {
    {"VRAI", "VRAI", "TRUE", "VRAI"},
    {"FAUX", "FAUX", "FALSE", "FAUX"},
    {"(= b1 VRAI)", "b1(O) = VRAI", "b1(O) = TRUE", "(b1(O) = VRAI)"},
    {"-12", "-12", "-12", "-12"},
    {"'rouge'", "'rouge'", "'rouge'", "'rouge'"},
    // six significant digits, the shorter of fixed and exponent notation
    {"0.1", "0.1", "0.1", "0.1"},
    {"2.50", "2.5", "2.5", "2.5"},
    {"3.0", "3", "3", "3"},
    {"100000.0", "100000", "100000", "100000"},
    {"1000000.0", "1e+06", "1e+06", "1e+06"},
    {"123456789.0", "1.23457e+08", "1.23457e+08", "1.23457e+08"},
    {"0.0000001", "1e-07", "1e-07", "1e-07"},
    {"0.000123456789", "0.000123457", "0.000123457", "0.000123457"},
    {"(- 0.0)", "-(0)", "-(0)", "-(0)"},
};
INSTANTIATE_TEST_SUITE_P(Constants, CompiledText, ::testing::ValuesIn(constant_cases));

class TextForm : public EXPR_MODEL {};

TEST_F(TextForm, ParseTimeNodesPrintWithTheSameRules) {
    REPORT_CAPTURE capture(LANG_ENGLISH);
    // before typing identifiers have no object yet, and untyped codes print their names
    EXPR_NUMBER sum = build("(* (+ i x@P) 2)");
    // The text has to be checked before type_expression runs, because typing fills in the owner:
    // i() here becomes i(O) below. x@P names its object in the source and shows it from the start.
    EXPECT_EQ(table.text(sum), "(i() + x(P)) * 2");
    EXPR_NUMBER calls = build("(ET (NON b1) (AU_MOINS 1 b1 b2))");
    EXPECT_EQ(table.text(calls), "NOT b1() AND AT_LEAST 1 WITHIN ( b1() , b2())");
    EXPR_NUMBER functions = build("(MIN (RAND_TRIANG 1 2 3) (DATE_COURANTE))");
    // untyped MIN is binary: its argument list, then its separator and no second operand
    EXPECT_EQ(table.text(functions, false), "MIN( RAND_TRIANG( 1 ,  2 , 3) ,  CURRENT_DATE  , )");
    EXPR_NUMBER select = build("(?= i 1.5 2)");
    // Before typing, the choices follow ?= without parentheses; the typed form below has them.
    EXPECT_EQ(table.text(select), "i() ?=  1.5 , 2");
    // the wrapper is a binary operator without names or second operand
    EXPECT_EQ(table.text(build("12")), "12  ");
    EXPECT_EQ(table.text(build("12"), false), "(12  )");

    // typed, the identifiers show their objects; conversion nodes print as their operand
    ASSERT_EQ(table.type_expression(sum, owner()), DOMAIN_REEL);
    EXPECT_EQ(table.text(sum), "(i(O) + x(P)) * 2");
    ASSERT_EQ(table.type_expression(select, owner()), DOMAIN_REEL);
    EXPECT_EQ(table.text(select), "i(O) ?=( 1.5 , 2)");
    EXPECT_EQ(capture.text(), "");
}

/// A compiled table that names attribute references itself, as the engine's table does.
class NAMING_TABLE : public TLV_EXPR_TAB {
public:
    // The base class is given the address of the symbol table, so the symbols must outlive this
    // table.
    explicit NAMING_TABLE(const SYMBOL_TAB& symbols) : TLV_EXPR_TAB(8, &symbols) {}
    SYMBOL object = 0;
    SYMBOL attribute = 0;
    // Mutable because the const override below records each pair of numbers it is asked for, in
    // call order.
    mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;

    // The same two names are returned whatever the numbers are, so the printed text cannot reveal
    // a wrong number; the recorded pairs can.
    void attribute_names(std::uint32_t o, std::uint32_t a, SYMBOL& object_name,
                         SYMBOL& attribute_name) const override {
        asked.emplace_back(o, a);
        object_name = object;
        attribute_name = attribute;
    }
};

TEST_F(TextForm, LinkedOperandsPrintLikeNumberedOnes) {
    NAMING_TABLE linked(model.symbols);
    linked.object = model.symbols.intern("Pompe");
    linked.attribute = model.symbols.intern("debit");
    TLV_EXPR sum;
    sum.code = OP_REAL_ADD;
    sum.operand1.form = OperandForm::ValueSlot;
    // The second word packs attribute 7 in the high half and object 3 in the low half. Printing
    // must split it again and ask for object 3, attribute 7.
    sum.operand1.payload.slot = VALUE_SLOT{64, (7u << 16) | 3u};
    sum.operand2.form = OperandForm::Constant;
    sum.operand2.payload.real = 1.5;
    EXPR_NUMBER inner = linked.add(sum);
    TLV_EXPR product;
    product.code = OP_REAL_MUL;
    product.operand1.form = OperandForm::ExprLink;
    // This operand holds the node's address, not its number. It can be taken only after the inner
    // node is added, and that node must stay where it is while the product is added.
    product.operand1.payload.link = &linked[inner];
    product.operand2.form = OperandForm::AttributeRef;
    product.operand2.payload.attribute = ATTRIBUTE_REF{2, 5};
    EXPR_NUMBER root = linked.add(product);

    std::string out;
    // The left operand is printed first, so the slot's pair is recorded before that of the
    // attribute reference.
    linked.print_node(out, linked[root], true);
    EXPECT_EQ(out, "(debit(Pompe) + 1.5) * debit(Pompe)");
    // the companion word of a value slot keeps the attribute above the object number
    ASSERT_EQ(linked.asked.size(), 2u);
    EXPECT_EQ(linked.asked[0], (std::pair<std::uint32_t, std::uint32_t>{3, 7}));
    EXPECT_EQ(linked.asked[1], (std::pair<std::uint32_t, std::uint32_t>{2, 5}));
}

TEST_F(TextForm, PrintingWritesToAStream) {
    EXPR_NUMBER n = build("(+ i 1)");
    ASSERT_TRUE(table.check_and_compile(n, DOMAIN_ENTIER, owner()));
    MEMORY_STREAM out;
    // The stream form prints the node as a whole expression, without outer parentheses.
    table.compiled().print(out.file(), n);
    EXPECT_EQ(out.text(), "i(O) + 1");
}

TEST_F(TextForm, APrintWithinALimitIsTheStartOfTheWholeText) {
    REPORT_CAPTURE capture(LANG_ENGLISH);
    std::string text = "b2";
    // Each round wraps the text in one more OU on the right, giving 40 nested levels. A level adds
    // "NOT b1(O) OR " and, except for the outermost, a pair of parentheses, so the whole text is
    // well over the 400 characters required below.
    for (int i = 0; i < 40; ++i)
        text = "(OU (NON b1) " + text + ")";
    EXPR_NUMBER n = build(text.c_str());
    ASSERT_TRUE(table.check_and_compile(n, DOMAIN_BOOLEEN, owner()));
    const TLV_EXPR_TAB& compiled = table.compiled();
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top);
        const std::string whole = compiled.text(n, top);
        ASSERT_GT(whole.size(), 400u) << whole;
        for (const std::size_t limit :
             {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{255}, whole.size() - 1,
              whole.size(), whole.size() + 10, std::string::npos}) {
            SCOPED_TRACE(limit);
            // The output starts with four characters of its own to show that printing appends and
            // that the limit counts the total length, including what was already there.
            std::string out = "NOT ";
            compiled.print_number_within(out, n, top, limit);
            ASSERT_EQ(out.compare(0, 4, "NOT "), 0);
            const std::string printed = out.substr(4);
            EXPECT_EQ(whole.compare(0, printed.size(), printed), 0) << printed;
            // The complete output is whole.size() + 4 characters long. A limit equal to
            // whole.size() is therefore still exceeded, while whole.size() + 10 leaves room for
            // everything.
            if (limit < whole.size() + 4) {
                EXPECT_GT(out.size(), limit); // enough to tell the text is longer
            } else {
                EXPECT_EQ(printed, whole);
            }
            // No further than the piece that went past the limit: a reference at most.
            if (limit < whole.size()) {
                // With limit 0 or 1 the prefix alone is already too long, so the bound starts from
                // its 4 characters instead of the limit.
                EXPECT_LE(out.size(), std::max<std::size_t>(limit, 4) + 16);
            }
        }
    }
    std::string none;
    // Number 0 stands for no node and must add nothing to the string.
    compiled.print_number_within(none, 0, true, 10);
    EXPECT_EQ(none, "");
    EXPECT_EQ(capture.text(), "");
}

} // namespace
