/// @file
/// Typing of parse-time trees: typed codes, inserted conversions, list contexts, identifier
/// resolution and the messages of faulty expressions (one per error).
/// This file's literals are compiled to ISO-8859-1, like the catalogues they are compared with.
#include "expr_test_support.h"

#include <gtest/gtest.h>

namespace {

// One row of a typing table. An empty messages text is an expectation too: typing must then report
// nothing.
struct TYPING_CASE {
    const char* expression;
    const char* shape; // typed tree; nullptr when typing fails
    int domain;
    const char* messages; // English, as the reporter writes them
};

// googletest finds this overload by the namespace of the type, so it must stay beside TYPING_CASE.
// A failing case is then named by its expression and not by the bytes of the struct.
void PrintTo(const TYPING_CASE& c, std::ostream* os) {
    *os << c.expression;
}

// The fixture is built anew for each row, so nodes and typed results of one case cannot affect the
// next.
class Typing : public EXPR_MODEL, public ::testing::WithParamInterface<TYPING_CASE> {};

TEST_P(Typing, GivesTheTypedTreeOrOneMessagePerError) {
    const TYPING_CASE& c = GetParam();
    // Must come before build(): function names are looked up in the current language, and the
    // expected messages are in English.
    REPORT_CAPTURE capture;
    EXPR_NUMBER root = build(c.expression);
    EXPECT_EQ(table.type_expression(root, owner()), c.domain);
    // Typing both returns the domain and stores it in the root node; the two must agree,
    // DOMAIN_ERROR included.
    EXPECT_EQ(table.node(root).domain, c.domain);
    // A success is compared as a whole tree, conversions included. After a failure the root must
    // still have an untyped code, which is what lets it be typed again later.
    if (c.shape != nullptr)
        EXPECT_EQ(shape_of(table, root), c.shape);
    else
        EXPECT_FALSE(is_typed_code(table.node(root).code));
    // The whole text is compared, so an extra, missing or reordered message fails the case.
    EXPECT_EQ(capture.text(), c.messages);
}

// Short names that keep the rows of the tables below narrow.
constexpr int B = DOMAIN_BOOLEEN;
constexpr int I = DOMAIN_ENTIER;
constexpr int R = DOMAIN_REEL;
constexpr int S = DOMAIN_SYMBOLIC;
constexpr int E = DOMAIN_ERROR;

// A lone leaf gets the value code of its domain: 0 boolean, 11 integer, 31 real, 60 symbol. GLOBAL
// is also tried when an object is written: g@P ends as g@GLOBAL because P has no g. x@O fails
// since neither O nor GLOBAL declares x, and the message names O, the object that was asked for.
const TYPING_CASE wrapper_cases[] = {
    {"12", "11(12)", I, ""},
    {"2.5", "31(2.5)", R, ""},
    {"VRAI", "0(VRAI)", B, ""},
    {"'rouge'", "60('rouge')", S, ""},
    {"i", "11(i@O)", I, ""},
    {"x@P", "31(x@P)", R, ""},
    // not in the owner: the GLOBAL object; in both: the owner's own attribute
    {"g", "31(g@GLOBAL)", R, ""},
    {"shared", "11(shared@O)", I, ""},
    {"g@P", "31(g@GLOBAL)", R, ""},
    {"k", "11(k@O)", I, ""},
    {"zz", nullptr, E, "Error   : Line 1 : the attribute or the constant zz(O) is unknown.\n"},
    {"x@Q", nullptr, E, "Error   : Line 1 : the object Q is unknown.\n"},
    {"x@O", nullptr, E, "Error   : Line 1 : the attribute or the constant x(O) is unknown.\n"},
};
INSTANTIATE_TEST_SUITE_P(Wrapper, Typing, ::testing::ValuesIn(wrapper_cases));

// Operands of different numeric domains are brought to the wider one: in (+ 1 2.5) the integer
// gets conversion 12 and the node becomes the real addition 37. Booleans count as integers in +
// and -, through conversion 1, but the product of two booleans is code 5, the same as ET. Division
// and power are real even for two integers, so (/ 2 3) converts both sides. Symbols can be
// compared by = and <> but not ordered, and % refuses reals.
const TYPING_CASE binary_cases[] = {
    {"(+ VRAI 1)", "14(1(VRAI),1)", I, ""},
    {"(* VRAI FAUX)", "5(VRAI,FAUX)", B, ""},
    {"(/ 2 3)", "36(12(2),12(3))", R, ""},
    {"(* 2 3)", "13(2,3)", I, ""},
    {"(+ 1 2.5)", "37(12(1),2.5)", R, ""},
    {"(- r i)", "38(r@O,12(i@O))", R, ""},
    {"(- b1 b2)", "15(1(b1@O),1(b2@O))", I, ""},
    {"(% 7 2)", "16(7,2)", I, ""},
    {"(** 2 3)", "39(12(2),12(3))", R, ""},
    {"(= 'a' 'b')", "61('a','b')", B, ""},
    {"(<> s 'b')", "62(s@O,'b')", B, ""},
    {"(= b1 VRAI)", "3(b1@O,VRAI)", B, ""},
    {"(<> b1 1)", "19(1(b1@O),1)", B, ""},
    {"(< i r)", "43(12(i@O),r@O)", B, ""},
    {"(<= 1 2)", "21(1,2)", B, ""},
    {"(> 1.5 2)", "45(1.5,12(2))", B, ""},
    {"(>= 1 2)", "23(1,2)", B, ""},
    {"(ET b1 b2)", "5(b1@O,b2@O)", B, ""},
    {"(OU b1 b@P)", "6(b1@O,b@P)", B, ""},
    {"(+ 'a' 1)", nullptr, E, "Error   : Line 1 : operands of + don't match.\n"},
    {"(< 'a' 'b')", nullptr, E, "Error   : Line 1 : operands of < don't match.\n"},
    {"(= s 2.5)", nullptr, E, "Error   : Line 1 : operands of = don't match.\n"},
    {"(% 1.5 2)", nullptr, E, "Error   : Line 1 : % matches integer operands.\n"},
    {"(ET 1 2)", nullptr, E, "Error   : Line 1 : AND matches boolean operands.\n"},
    {"(OU b1 2.5)", nullptr, E, "Error   : Line 1 : OR matches boolean operands.\n"},
};
INSTANTIATE_TEST_SUITE_P(Binary, Typing, ::testing::ValuesIn(binary_cases));

// The operand is typed first and its domain picks the code: ABS is 28 over an integer and 51 over
// a real. Where the function needs a wider domain a conversion is inserted: (SIN 1) gives
// 52(12(1)). A boolean goes to real in one step, by code 2 and not by 1 then 12, as (SQRT VRAI)
// shows. FACT and LNFACT take integers, so they convert a boolean with code 1, and FACT refuses
// 2.5.
const TYPING_CASE unary_cases[] = {
    {"(- 3)", "17(3)", I, ""},
    {"(- 2.5)", "40(2.5)", R, ""},
    {"(- VRAI)", "17(1(VRAI))", I, ""},
    {"(NON b1)", "7(b1@O)", B, ""},
    {"(SIN 1)", "52(12(1))", R, ""},
    {"(SQRT VRAI)", "59(2(VRAI))", R, ""},
    {"(ABS (- 3))", "28(17(3))", I, ""},
    {"(ABS 2.5)", "51(2.5)", R, ""},
    {"(FACT 4)", "29(4)", I, ""},
    {"(LNFACT VRAI)", "30(1(VRAI))", R, ""},
    {"(NINT 2)", "34(12(2))", I, ""},
    {"(CEIL 2.5)", "32(2.5)", I, ""},
    {"(FLOOR r)", "33(r@O)", I, ""},
    {"(INTEGRALE i)", "67(12(i@O))", R, ""},
    {"(DEJA_REALISE b1)", "68(b1@O)", B, ""},
    {"(TEMPS_DE_SEJOUR b1)", "69(b1@O)", R, ""},
    {"(NON 3)", nullptr, E, "Error   : Line 1 : the operand of NOT must be boolean.\n"},
    {"(NON 'a')", nullptr, E, "Error   : Line 1 : the operand of NOT must be boolean.\n"},
    {"(- 'a')", nullptr, E,
     "Error   : Line 1 : The operand of - must be boolean, integer or real.\n"},
    {"(SIN 'a')", nullptr, E,
     "Error   : Line 1 : The operand of SIN must be boolean, integer or real.\n"},
    {"(FACT 2.5)", nullptr, E, "Error   : Line 1 : the operand of FACT must be integer.\n"},
    {"(DEJA_REALISE 1)", nullptr, E,
     "Error   : Line 1 : the operand of ALREADY_REALIZED must be boolean.\n"},
    {"(FLOOR VRAI)", nullptr, E,
     "Error   : Line 1 : The operand of FLOOR must be boolean, integer or real.\n"},
    {"(NINT 'a')", nullptr, E,
     "Error   : Line 1 : The operand of NINT must be boolean, integer or real.\n"},
    // a bare function name is an operator without its operand
    {"(SIN)", nullptr, E,
     "Error   : Line 1 : the number of operands of SIN is not correct : expected 1.\n"},
};
INSTANTIATE_TEST_SUITE_P(Unary, Typing, ::testing::ValuesIn(unary_cases));

// The list nodes take the common domain of their items: 10 boolean, 25 integer, 48 real, 64
// symbol. One real is enough to convert the others: (?= i 1 2.5 3) becomes
// 47(i@O,48(12(1),48(2.5,12(3)))). AU_MOINS turns its booleans into integers. MIN and MAX leave no
// list node: two operands sit directly in the function node, three give a nested function node,
// and a single one reduces to a plain value or, for a boolean, to its conversion. Other functions
// refuse a list by its length.
const TYPING_CASE list_cases[] = {
    {"(AU_MOINS 2 b1 b2 b3)", "8(2,25(1(b1@O),25(1(b2@O),1(b3@O))))", B, ""},
    {"(AU_MOINS 1 b1)", "8(1,1(b1@O))", B, ""},
    {"(AU_MOINS 1.5 b1 b2)", nullptr, E,
     "Error   : Line 1 : AT_LEAST matches integer operands or boolean operands\n"},
    {"(AU_MOINS 1 i)", nullptr, E,
     "Error   : Line 1 : AT_LEAST matches integer operands or boolean operands\n"},
    {"(AU_MOINS 2 b1 'x')", nullptr, E,
     "During the control of the operator AT_LEAST.\n"
     "Error   : Line 1 : AT_LEAST matches boolean operands.\n"},
    {"(?= b1 1 2)", "24(1(b1@O),25(1,2))", I, ""},
    {"(?= i 1 2.5 3)", "47(i@O,48(12(1),48(2.5,12(3))))", R, ""},
    {"(?= i b1 b2)", "9(i@O,10(b1@O,b2@O))", B, ""},
    {"(?= i 'a' s)", "63(i@O,64('a',s@O))", S, ""},
    {"(?= i 2.5)", "47(i@O,2.5)", R, ""},
    {"(?= i 'a' 1)", nullptr, E, "Error   : Line 1 : operands of ?= don't match.\n"},
    {"(?= r 1 2)", nullptr, E, "Error   : Line 1 : the test operand must be boolean or integer.\n"},
    {"(?= 's' 1 2)", nullptr, E,
     "Error   : Line 1 : the test operand must be boolean or integer.\n"},
    {"(MIN i j)", "26(i@O,j@O)", I, ""},
    {"(MIN i j r)", "49(12(i@O),49(12(j@O),r@O))", R, ""},
    {"(MAX b1 b2)", "27(1(b1@O),1(b2@O))", I, ""},
    {"(MIN i)", "11(i@O)", I, ""},
    {"(MIN b1)", "1(b1@O)", I, ""},
    {"(MAX r)", "31(r@O)", R, ""},
    {"(MIN 's' 't')", nullptr, E, "Error   : Line 1 : operands of MIN don't match.\n"},
    {"(MAX 's')", nullptr, E,
     "Error   : Line 1 : The operand of MAX must be boolean, integer or real.\n"},
    {"(SIN 1 2)", nullptr, E,
     "Error   : Line 1 : the number of operands of SIN is not correct : expected 1.\n"},
    {"(ABS i j k)", nullptr, E,
     "Error   : Line 1 : the number of operands of ABS is not correct : expected 1.\n"},
};
INSTANTIATE_TEST_SUITE_P(Lists, Typing, ::testing::ValuesIn(list_cases));

// The parameters of a law are converted to real, and several of them form a list of code 48.
// RAND_POINT takes pairs, so four parameters pass and three do not; the message then shows the
// internal count -2 as it is. With the right number of parameters, as in (RAND_EXP 's'), the
// complaint is about their domain instead.
const TYPING_CASE function_cases[] = {
    {"(RAND)", "65()", R, ""},
    {"(DATE_COURANTE)", "66()", R, ""},
    {"(RAND 1)", nullptr, E,
     "Error   : Line 1 : the number of operands of RAND is not correct : expected 0.\n"},
    {"(RAND_EXP 0.1)", "70(0.1)", R, ""},
    {"(RAND_EXP 1)", "70(12(1))", R, ""},
    {"(RAND_UNI 0 VRAI)", "74(48(12(0),2(VRAI)))", R, ""},
    {"(RAND_TRIANG 1 2 3.0)", "75(48(12(1),48(12(2),3.0)))", R, ""},
    {"(RAND_POINT 1 0.5 2 1.0)", "73(48(12(1),48(0.5,48(12(2),1.0))))", R, ""},
    {"(RAND_ERL 1 2)", "80(48(12(1),12(2)))", R, ""},
    {"(RAND_BETA 1 2 3 4)", "83(48(12(1),48(12(2),48(12(3),12(4)))))", R, ""},
    {"(RAND_EXP 1 2)", nullptr, E,
     "Error   : Line 1 : the distribution law has not the right number of parameters "
     "(waited 1 : obtained 2)\n"},
    {"(RAND_POINT 1 0.5 2)", nullptr, E,
     "Error   : Line 1 : the distribution law has not the right number of parameters "
     "(waited -2 : obtained 3)\n"},
    {"(RAND_POINT)", nullptr, E,
     "Error   : Line 1 : the distribution law has not the right number of parameters "
     "(waited -2 : obtained 0)\n"},
    {"(RAND_EXP)", nullptr, E,
     "Error   : Line 1 : the distribution law has not the right number of parameters "
     "(waited 1 : obtained 0)\n"},
    {"(RAND_EXP 's')", nullptr, E,
     "Error   : Line 1 : the parameters of a random function must be numeric.\n"},
    {"(RAND_UNI s 1)", nullptr, E,
     "Error   : Line 1 : the parameters of a random function must be numeric.\n"},
};
INSTANTIATE_TEST_SUITE_P(Functions, Typing, ::testing::ValuesIn(function_cases));

// An operator over a failed operand fails silently. The other operand is still typed, and that is
// how the last case gets its second message.
const TYPING_CASE propagation_cases[] = {
    // an error is reported once, however deep it sits
    {"(+ (* (+ 'a' 1) 2) (SIN 3))", nullptr, E, "Error   : Line 1 : operands of + don't match.\n"},
    {"(NON (ET zz b1))", nullptr, E,
     "Error   : Line 1 : the attribute or the constant zz(O) is unknown.\n"},
    {"(MIN 1 (RAND_EXP 1 2) 3)", nullptr, E,
     "Error   : Line 1 : the distribution law has not the right number of parameters "
     "(waited 1 : obtained 2)\n"},
    // two independent errors, two messages, left first
    {"(* (+ 'a' 1) (NON 2))", nullptr, E,
     "Error   : Line 1 : operands of + don't match.\n"
     "Error   : Line 1 : the operand of NOT must be boolean.\n"},
};
INSTANTIATE_TEST_SUITE_P(Propagation, Typing, ::testing::ValuesIn(propagation_cases));

// Plain tests need a fixture without a parameter; the model is the same as for the tables above.
class TypingModel : public EXPR_MODEL {};

TEST_F(TypingModel, MessagesCarryTheNodeLineAndTheCurrentLanguage) {
    REPORT_CAPTURE capture(LANG_FRENCH);
    // Three different lines, so a message that took its line from anywhere but its own expression
    // would show.
    EXPR_NUMBER a = build("(?= r 1 2)", 17);
    EXPR_NUMBER b = build("(AU_MOINS 2 b1 'x')", 18);
    EXPR_NUMBER c = build("(+ 'a' 1)", 19);
    EXPECT_EQ(table.type_expression(a, owner()), DOMAIN_ERROR);
    EXPECT_EQ(table.type_expression(b, owner()), DOMAIN_ERROR);
    EXPECT_EQ(table.type_expression(c, owner()), DOMAIN_ERROR);
    EXPECT_EQ(capture.text(),
              "Erreur  : Ligne 17 : L'opérande du test doit être booléen ou entier\n"
              "Pendant la verification de l'opérateur AU_MOINS\n"
              "Erreur  : Ligne 18 : AU_MOINS attend des operandes booleens\n"
              "Erreur  : Ligne 19 : Operandes de + incompatibles\n");
    // Four lines of text but three errors: the "Pendant la verification" line gives the context
    // and is not counted.
    EXPECT_EQ(capture.errors(), 3);
    // The context opened for AU_MOINS has to be closed although its typing failed; otherwise it
    // would still be open for later messages.
    EXPECT_EQ(process_reporter().context_depth(), 0);
}

TEST_F(TypingModel, TypedNodesAreKeptAndFailedOnesAreTypedAgain) {
    REPORT_CAPTURE capture;
    EXPR_NUMBER good = build("(+ i 1)");
    // Fatal on failure, since the comparison of sizes below means nothing unless the first typing
    // succeeded.
    ASSERT_EQ(table.type_expression(good, owner()), DOMAIN_ENTIER);
    std::size_t nodes = table.size();
    EXPECT_EQ(table.type_expression(good, owner()), DOMAIN_ENTIER);
    EXPECT_EQ(table.size(), nodes); // no second conversion or rewrite

    // each attempt on a faulty value reports its error again
    EXPR_NUMBER bad = build("(+ (- r i) 's')");
    EXPECT_EQ(table.type_expression(bad, owner()), DOMAIN_ERROR);
    // Measured after the first attempt, which types (- r i) as 38(r@O,12(i@O)) and so may add a
    // node for the conversion before the + fails on 's'. A second attempt has to reuse that
    // operand and add nothing.
    nodes = table.size();
    EXPECT_EQ(table.type_expression(bad, owner()), DOMAIN_ERROR);
    EXPECT_EQ(table.size(), nodes); // the left operand kept its conversion
    EXPECT_EQ(capture.text(), "Error   : Line 1 : operands of + don't match.\n"
                              "Error   : Line 1 : operands of + don't match.\n");
}

TEST_F(TypingModel, IdentifiersResolveAgainstTheOwnerThenGlobal) {
    REPORT_CAPTURE capture;
    // without an owner a name without object designates nothing, even in GLOBAL
    EXPECT_EQ(table.type_expression(build("g"), nullptr), DOMAIN_ERROR);
    // The two blanks surround an empty object name, as there was neither a written object nor an
    // owner to name.
    EXPECT_EQ(capture.text(), "Error   : Line 1 : the object  is unknown.\n");
    // a qualified name needs no owner
    EXPR_NUMBER x = build("x@P");
    EXPECT_EQ(table.type_expression(x, nullptr), DOMAIN_REEL);
    // another owner sees its own attributes and GLOBAL's
    EXPR_NUMBER shared = build("shared");
    // P has no "shared", so GLOBAL's real one is found, whereas from O the same name gives O's
    // integer. The tree is a new one because a typed node keeps its first resolution and would
    // ignore another owner.
    EXPECT_EQ(table.type_expression(shared, &model.objects[1]), DOMAIN_REEL);
    EXPECT_EQ(shape_of(table, shared), "31(shared@GLOBAL)");
}

TEST_F(TypingModel, TheOwnersNameDesignatesTheOwnerItself) {
    // a second object O: O's name given inside it is that object, not the first O
    add_object("O", {{"only_here", DOMAIN_BOOLEEN, NATURE_ATTRIBUT}});
    REPORT_CAPTURE capture;
    // Index 3 is the O added above. It went to the end, so GLOBAL keeps the number 3 that the
    // table was given.
    EXPECT_EQ(table.type_expression(build("only_here@O"), &model.objects[3]), DOMAIN_BOOLEEN);
    // Seen from P, the name O has to be searched and leads to the first O, which has no only_here.
    // A second tree is built because the first is already typed.
    EXPECT_EQ(table.type_expression(build("only_here@O"), &model.objects[1]), DOMAIN_ERROR);
    EXPECT_EQ(capture.text(),
              "Error   : Line 1 : the attribute or the constant only_here(O) is unknown.\n");
}

TEST_F(TypingModel, ConstantsCanBeRefusedByTheResolver) {
    REPORT_CAPTURE capture;
    // Passed in as the object asked for, 0 meaning none, and filled with the name of the object
    // where the attribute was found.
    SYMBOL object = 0;
    SYMBOL k = model.symbols.find("k");
    // The fourth argument admits constants and the last is the line for the message.
    EXPECT_NE(table.resolve_attribute(object, k, owner(), true, 4), nullptr);
    EXPECT_EQ(object, model.symbols.find("O"));
    // Set back to 0 because the call above left O in it; the next lookup should again start from
    // an unqualified name.
    object = 0;
    // A refused constant is reported just like a name that does not exist. The same holds below
    // for q, which is a PARAMETRE_LOI and not a CONSTANTE.
    EXPECT_EQ(table.resolve_attribute(object, k, owner(), false, 4), nullptr);
    object = 0;
    EXPECT_EQ(table.resolve_attribute(object, model.symbols.find("q"), owner(), false, 5), nullptr);
    EXPECT_EQ(capture.text(),
              "Error   : Line 4 : the attribute or the constant k(O) is unknown.\n"
              "Error   : Line 5 : the attribute or the constant q(O) is unknown.\n");
}

TEST_F(TypingModel, SequenceFunctionsAreNoted) {
    REPORT_CAPTURE capture;
    EXPECT_FALSE(table.uses_sequence_functions());
    // Ordinary functions must leave the flag alone, even though they are functions over numbers
    // like the laws below.
    table.type_expression(build("(+ (SIN 1) (FACT 2))"), owner());
    EXPECT_FALSE(table.uses_sequence_functions());
    // The last text has one parameter too many and fails to type, yet the flag must be set: the
    // use of a law counts even when its parameters are wrong.
    for (const char* text : {"(RAND)", "(DATE_COURANTE)", "(INTEGRALE r)", "(DEJA_REALISE b1)",
                             "(TEMPS_DE_SEJOUR b1)", "(RAND_EXP 1)", "(RAND_EXP 1 2)"}) {
        // A new table for each text, so that the flag set by one function cannot answer for the
        // next.
        auto t = table_with_fold_level(0);
        t->type_expression(build(*t, text), owner());
        EXPECT_TRUE(t->uses_sequence_functions()) << text;
    }
}

TEST_F(TypingModel, TheOperatorBeingTypedIsKnownOnlyDuringTyping) {
    REPORT_CAPTURE capture;
    EXPECT_EQ(table.typing_operator(), -1);
    // SIN is typed inside MIN, so the value has to come back to -1 after nested operators as well,
    // not just after a single one.
    table.type_expression(build("(MIN 1 (SIN 2))"), owner());
    EXPECT_EQ(table.typing_operator(), -1);
}

} // namespace
