/// @file
/// Expressions and initialisation chains as deep as models make them: evaluation must not
/// depend on the machine stack (run this under the sanitizer build too).
#include "engine_test_support.h"
#include "exec/laws.h"

#include <cmath>
#include <sstream>

namespace {

// Builds expressions of 100000 operands and a chain of 100000 initial values, then checks that
// each gives the right value and reports nothing. Text the parser accepts goes through load, while
// long lists are built as trees in the front end's table by loadWithValue and rightList. In both
// cases the model is written to a file and read back before it is evaluated. evaluateBothWays then
// computes e twice, before and after references are linked, so tests inspect the linked table only
// after calling it. The count must stay even and a multiple of 1000, because tests split it into
// pairs and into 1000 objects.
constexpr int terms = 100000;

class DeepExpressions : public ENGINE_TEST {
protected:
    /// The value of `e`, on demand before linking and again from the linked table.
    void evaluateBothWays(ValueRecord& onDemand, ValueRecord& linked) {
        // ASSERT macros need a function returning void, which is why both results leave through
        // reference parameters.
        ASSERT_TRUE(prepare());
        REPORT_CAPTURE capture;
        ASSERT_TRUE(model->completeModel(false));
        ATTRIBUTE_INFO& e = attribute("GLOBAL", "e");
        // This must come before computeInitialValues, so that the value of e is worked out by this
        // very call.
        onDemand = model->referenceValues.attributeValue(e);
        ASSERT_TRUE(model->computeInitialValues(model->referenceValues, model->evalExpressions));
        ASSERT_TRUE(model->evalExpressions.linkReferences(true));
        // Evaluates the expression again by its number instead of reading the stored value, so the
        // whole tree is walked a second time, now with linked references.
        linked = model->referenceValues.evaluateNumber(e.initialValue);
        EXPECT_EQ(capture.text(), "");
    }

    /// Loads `text`, whose GLOBAL attribute `e` of `domain` gets as value the tree that
    /// `build` makes in the front end's expression table. The parser caps its stack below
    /// such lengths, so long lists are made there, as the parser would nest them.
    template <typename BUILD>
    bool loadWithValue(const std::string& text, int domain, BUILD build) {
        bool compiled = false;
        model = compile_model(text, [&](PARSE_PARAM& source) {
            PARSE_EXPR_TAB& table = source.expressions;
            PARSE_OBJECT& global =
                source.object(source.object_number(source.symbols.find("GLOBAL")));
            auto name = [&source](const char* n) {
                return identifier_operand(0, source.symbols.find(n), 1);
            };
            EXPR_NUMBER number = table.add_operand(build(table, name));
            compiled = table.check_and_compile(number, domain, &global);
            global
                .attributes[source.attribute_number(source.object_number(global.name),
                                                    source.symbols.find("e")) -
                            1]
                .value = number;
        });
        return model != nullptr && compiled;
    }

    /// (first, (second, (...))) with `count` elements made by `element`, nested to the right.
    template <typename ELEMENT>
    static PARSE_OPERAND rightList(PARSE_EXPR_TAB& table, int count, ELEMENT element) {
        // Building starts from the last element because each node needs its tail ready. With count
        // 3 the list is 3, then (2, 3), then (1, (2, 3)). A count of 1 gives the bare element
        // without a list node, and `element` is called with falling k.
        PARSE_OPERAND list = element(count);
        for (int k = count - 1; k >= 1; --k)
            list = table.make_node(UOP_LIST, element(k), list, 1);
        return list;
    }
};

TEST_F(DeepExpressions, ALongSum) {
    std::ostringstream text;
    text << "GLOBAL\n  ATTRIBUTE n = 3 DOMAIN INTEGER ;\n    e = n";
    // The first n is already written, so starting at 1 gives exactly 100000 operands and a sum of
    // 300000.
    for (int k = 1; k < terms; ++k)
        text << " + n";
    text << " DOMAIN INTEGER ;\n";
    ASSERT_TRUE(load(text.str()));
    ValueRecord onDemand, linked;
    evaluateBothWays(onDemand, linked);
    EXPECT_EQ(onDemand.payload.integer, 3 * terms);
    EXPECT_EQ(linked.payload.integer, 3 * terms);
}

TEST_F(DeepExpressions, ALongListCountedByAtLeast) {
    // AT_LEAST terms / 3 WITHIN (f, f, t, f, f, t, ...): every third condition holds.
    ASSERT_TRUE(loadWithValue(
        "GLOBAL\n  ATTRIBUTE t = TRUE DOMAIN BOOLEAN ;\n"
        "            f = FALSE DOMAIN BOOLEAN ;\n"
        "            e = FALSE DOMAIN BOOLEAN ;\n",
        DOMAIN_BOOLEEN, [](PARSE_EXPR_TAB& table, auto name) {
            PARSE_OPERAND list =
                rightList(table, terms, [&](int k) { return name(k % 3 == 0 ? "t" : "f"); });
            return table.make_node(UOP_AT_LEAST, integer_operand(terms / 3, 1), list, 1);
        }));
    ValueRecord onDemand, linked;
    evaluateBothWays(onDemand, linked);
    EXPECT_EQ(onDemand.payload.boolean, 1);
    EXPECT_EQ(linked.payload.boolean, 1);

    const TLV_EXPR& atLeast = model->evalExpressions[attribute("GLOBAL", "e").initialValue];
    EXPECT_EQ(atLeast.code, OP_AT_LEAST);
    EXPECT_EQ(model->referenceValues.countListElements(atLeast.operand2),
              static_cast<std::size_t>(terms));
}

TEST_F(DeepExpressions, SelectingInALongList) {
    ASSERT_TRUE(loadWithValue("GLOBAL\n  ATTRIBUTE i = 99999 DOMAIN INTEGER ;\n"
                              "            e = 0 DOMAIN INTEGER ;\n",
                              DOMAIN_ENTIER, [](PARSE_EXPR_TAB& table, auto name) {
                                  // Element k is worth 2k, so the result tells which element was
                                  // picked: 99999 gives 199998, while the last one, also used for
                                  // an index out of range, would give 200000.
                                  PARSE_OPERAND list = rightList(table, terms, [](int k) {
                                      return integer_operand(2 * k, 1);
                                  });
                                  return table.make_node(UOP_SELECT, name("i"), list, 1);
                              }));
    ValueRecord onDemand, linked;
    evaluateBothWays(onDemand, linked);
    EXPECT_EQ(onDemand.payload.integer, 2 * 99999);
    EXPECT_EQ(linked.payload.integer, 2 * 99999);

    const TLV_EXPR& select = model->evalExpressions[attribute("GLOBAL", "e").initialValue];
    ASSERT_EQ(select.code, OP_INTEGER_SELECT);
    ATTR_VALUES& values = model->referenceValues;
    // Indices below 1 or above the length fall back to the last element, the same one that index
    // 100000 reaches directly.
    for (std::int32_t index : {0, -3, terms + 1, terms})
        EXPECT_EQ(values.readIntegerOperand(*values.selectListElement(select.operand2, index)),
                  2 * terms)
            << index;
    EXPECT_EQ(values.readIntegerOperand(*values.selectListElement(select.operand2, 1)), 2);
}

TEST_F(DeepExpressions, ARandomLawWithManyParameters) {
    // RAND_POINT(1, F1, 2, F2, ...) with the F rising to 1: the draw is one of the T.
    const int pairs = terms / 2;
    ASSERT_TRUE(loadWithValue(
        "GLOBAL\n  ATTRIBUTE e = 0.0 DOMAIN REAL ;\n", DOMAIN_REEL,
        [pairs](PARSE_EXPR_TAB& table, auto) {
            PARSE_OPERAND list = rightList(table, terms, [pairs](int k) {
                return k % 2 == 1 ? real_operand((k + 1) / 2, 1)
                                  : real_operand(static_cast<double>(k / 2) / pairs, 1);
            });
            return table.make_node(UOP_RAND_EXP + (RANDOM_POINT - RANDOM_EXP), list, 1);
        }));
    ASSERT_TRUE(prepare());
    REPORT_CAPTURE capture;
    ASSERT_TRUE(model->completeModel(true));
    EXPECT_EQ(capture.text(), "");
    const double value = model->referenceValues.storedValue(attribute("GLOBAL", "e")).payload.real;
    EXPECT_EQ(value, std::floor(value));
    EXPECT_GE(value, 1.0);
    EXPECT_LE(value, pairs);
}

TEST_F(DeepExpressions, ALongChainOfInitialValuesOnDemand) {
    // x0 = x1 + 1, x1 = x2 + 1, ... across objects: each value asks for the next one first.
    const int objects = 1000, perObject = terms / objects;
    std::ostringstream text;
    for (int o = 0; o < objects; ++o) {
        text << "OBJECT o" << o << " ;\n  ATTRIBUTE\n";
        for (int k = 0; k < perObject; ++k) {
            text << "    x" << k << " = ";
            if (k + 1 < perObject)
                text << "x" << k + 1 << " + 1";
            else if (o + 1 < objects)
                text << "x0(o" << o + 1 << ") + 1";
            else
                text << "0";
            text << " DOMAIN INTEGER ;\n";
        }
    }
    ASSERT_TRUE(load(text.str()));
    ASSERT_TRUE(prepare());
    REPORT_CAPTURE capture;
    ASSERT_TRUE(model->completeModel(true));
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(model->referenceValues.storedValue(attribute("o0", "x0")).payload.integer, terms - 1);
}

} // namespace
