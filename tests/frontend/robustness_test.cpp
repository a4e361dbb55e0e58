/// @file
/// The whole loader on damaged models: every truncation of a real model, and seeded random
/// damage to it, give diagnostics or success and never a crash or a hang.
#include "foundations/process.h"
#include "frontend/model/parse_param.h"
#include "frontend/scanner.h"
#include "model_text.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LoaderRobustness : public ::testing::Test {
protected:
    void SetUp() override { process_reporter().install_accumulator(); }
    void TearDown() override {
        process_reporter().remove_accumulator();
        set_process_language(LANG_NONE);
    }
    /// Loads a text; a failure must come with at least one reported error.
    void load_checked(const std::string& text) {
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        int errors = process_reporter().total_error_count();
        PARSE_PARAM model;
        bool ok = load_model_text(model, text);
        EXPECT_EQ(ok, process_reporter().total_error_count() == errors);
        EXPECT_EQ(process_reporter().context_depth(), 0);
        process_reporter().install_accumulator();
    }
    std::string example = read_file(std::string(TALVEN_SOURCE_DIR) + "/examples/pompes.tv");
};

TEST_F(LoaderRobustness, EveryTruncationOfAModel) {
    ASSERT_GT(example.size(), 1000u);
    for (std::size_t n = 0; n < example.size(); n += 7)
        load_checked(example.substr(0, n));
}

TEST_F(LoaderRobustness, RandomDamage) {
    std::mt19937 gen(20261218);
    for (int round = 0; round < 300; ++round) {
        std::string text = example;
        for (int k = 1 + static_cast<int>(gen() % 8); k > 0; --k) {
            std::size_t at = gen() % text.size();
            switch (gen() % 3) {
            case 0:
                text[at] = static_cast<char>(gen());
                break;
            case 1:
                text.erase(at, 1 + gen() % 20);
                break;
            default:
                text.insert(at, text.substr(gen() % text.size(), 1 + gen() % 40));
            }
        }
        load_checked(text);
    }
}

TEST_F(LoaderRobustness, HugeNamesAndDeepNesting) {
    std::string name(200000, 'n');
    load_checked("OBJET " + name + " ;\n ATTRIBUT " + name + " = VRAI DOMAINE BOOLEEN ;\n");
    load_checked("OBJET o ;\n ATTRIBUT a = " + std::string(100000, '(') + "1" +
                 std::string(100000, ')') + " DOMAINE ENTIER ;\n");
    load_checked("OBJET o ;\n ATTRIBUT a = " + std::string(100000, '(') + " DOMAINE ENTIER ;\n");
    std::string nested;
    for (int i = 0; i < 50000; ++i)
        nested += "(*";
    load_checked(nested + "OBJET o ;");
}

TEST_F(LoaderRobustness, SecondParagraphOfAnObjectNameRefersToItself) {
    // Two paragraphs may give the same object name; each paragraph's attribute values name
    // its own attributes, which the first paragraph need not have.
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    PARSE_PARAM model;
    ::testing::internal::CaptureStderr();
    bool ok = load_model_text(model, "OBJECT pump ;\n  ATTRIBUTE a = TRUE DOMAIN BOOLEAN ;\n"
                                     "OBJECT pump ;\n  ATTRIBUTE on = TRUE DOMAIN BOOLEAN ;\n"
                                     "    speed = on DOMAIN REAL ;\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(ok) << process_reporter().accumulated_text();
    const PARSE_ATTRIBUTE& speed = model.objects[1].attributes[1];
    EXPECT_EQ(model.expressions.compiled().text(speed.value), "on(pump)");
    // Below the conversion to a real: the reference to the second paragraph's `on`.
    const PARSE_TLV_EXPR_TAB& nodes = model.expressions.compiled();
    const TLV_OPERAND* operand = &nodes[speed.value].operand1;
    while (operand->form == OperandForm::ExprNumber)
        operand = &nodes[operand->payload.node].operand1;
    ASSERT_EQ(operand->form, OperandForm::AttributeRef);
    EXPECT_EQ(operand->payload.attribute.object, 2u);
    EXPECT_EQ(operand->payload.attribute.attribute, 1u);
}

/// The attribute an expression's compiled tree reads first, below its conversions.
ATTRIBUTE_REF attribute_read(const PARSE_TLV_EXPR_TAB& nodes, EXPR_NUMBER root, int operand) {
    const TLV_OPERAND* o = operand == 1 ? &nodes[root].operand1 : &nodes[root].operand2;
    while (o->form == OperandForm::ExprNumber)
        o = &nodes[o->payload.node].operand1;
    EXPECT_EQ(o->form, OperandForm::AttributeRef);
    return o->form == OperandForm::AttributeRef ? o->payload.attribute : ATTRIBUTE_REF{0, 0};
}

TEST_F(LoaderRobustness, SeveralGlobalParagraphsAreReadWhereTypingFoundTheAttribute) {
    // The last GLOBAL paragraph is the GLOBAL object, where unqualified names fall back; the
    // name GLOBAL, like any object name, designates the first paragraph. Compilation once took
    // the last for both: a name only the first has compiled to nothing, with an internal
    // error, and a name both have read the last one's value.
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    PARSE_PARAM model;
    ::testing::internal::CaptureStderr();
    const bool ok = load_model_text(
        model,
        "STEPS_ORDER\n  s CONDITION ready(GLOBAL) ;\n"
        "GLOBAL\n  ATTRIBUTE ready = TRUE DOMAIN BOOLEAN ;\n  CONSTANT c = 1 DOMAIN INTEGER ;\n"
        "GLOBAL\n  CONSTANT c = 7 DOMAIN INTEGER ;\n"
        "OBJECT p ;\n  ATTRIBUTE w = c + c(GLOBAL) DOMAIN INTEGER ;\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(ok) << process_reporter().accumulated_text();
    const PARSE_TLV_EXPR_TAB& nodes = model.expressions.compiled();
    const ATTRIBUTE_REF ready = attribute_read(nodes, model.steps[0].condition, 1);
    EXPECT_EQ(ready.object, 1u);
    EXPECT_EQ(ready.attribute, 1u);
    const EXPR_NUMBER w = model.objects[2].attributes[0].value;
    const ATTRIBUTE_REF unqualified = attribute_read(nodes, w, 1);
    const ATTRIBUTE_REF named = attribute_read(nodes, w, 2);
    EXPECT_EQ(unqualified.object, 2u);
    EXPECT_EQ(named.object, 1u);
    EXPECT_EQ(named.attribute, 2u);
}

} // namespace
