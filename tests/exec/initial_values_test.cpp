/// @file
/// Initial values: model order, on-demand initialisation, loops, use before initialisation,
/// the failure list, completion and the linking of the evaluation table.
#include "engine_test_support.h"

namespace {

// Fixture for models given as source text. compute() runs the whole path in order (load, prepare,
// complete) and keeps the messages; value() and status() then read one attribute by object and
// name. Tests that must act between preparation and completion call the steps themselves.
class InitialValues : public ENGINE_TEST {
protected:
    /// Loads, builds the sub-model and computes the initial values; the messages go to
    /// `messages_`.
    bool compute(const std::string& text) {
        // A text that does not load or prepare also gives false, but leaves messages_ empty. Tests
        // that expect a failure therefore compare the messages as well, to be sure that completion
        // is what failed.
        if (!load(text) || !prepare())
            return false;
        // The capture starts after preparation, so messages_ holds only what completion reports.
        REPORT_CAPTURE capture;
        const bool ok = model->completeModel(true);
        messages_ = capture.text();
        return ok;
    }

    // Reads the value through storedValue, which also serves for attributes whose initialisation
    // failed: the loop test finds 0 there.
    ValueRecord value(const char* object, const char* name) {
        return model->referenceValues.storedValue(attribute(object, name));
    }
    InitStatus status(const char* object, const char* name) {
        return attribute(object, name).status;
    }

    std::string messages_;
};

TEST_F(InitialValues, LaterAttributesAreInitialisedOnDemand) {
    // `a` comes first but needs b and then x of a later object, which itself needs b. With b = 5,
    // x = 5 + 1 = 6 and a = 5 * 2 + 6 = 16, so the result is right only if both are computed while
    // `a` is being evaluated.
    ASSERT_TRUE(compute("GLOBAL\n"
                        "  ATTRIBUTE a = b * 2 + x(tank) DOMAIN INTEGER ;\n"
                        "            b = 5 DOMAIN INTEGER ;\n"
                        "OBJECT tank ;\n"
                        "  ATTRIBUTE x = b(GLOBAL) + 1 DOMAIN INTEGER ;\n"));
    EXPECT_EQ(messages_, "");
    EXPECT_EQ(value("GLOBAL", "a").payload.integer, 16);
    EXPECT_EQ(value("GLOBAL", "b").payload.integer, 5);
    EXPECT_EQ(value("tank", "x").payload.integer, 6);
    EXPECT_EQ(status("GLOBAL", "a"), InitStatus::Initialised);
    EXPECT_EQ(status("tank", "x"), InitStatus::Initialised);
}

TEST_F(InitialValues, AnAttributeThatReadsItselfLoops) {
    // `a` is still being computed when its own expression asks for it, which is what the loop
    // message reports. `ok` has no part in the loop and shows that a failure does not stop the
    // pass.
    EXPECT_FALSE(compute("GLOBAL\n  ATTRIBUTE a = a + 1 DOMAIN INTEGER ;\n"
                         "            ok = 2 DOMAIN INTEGER ;\n"));
    EXPECT_EQ(messages_, "Error   : Loop on the attribute a during initialisation.\n"
                         "Error   : Following 1 attributes cannot be initialized :\n"
                         "\ta OF GLOBAL\n.\n");
    EXPECT_EQ(status("GLOBAL", "a"), InitStatus::InitFailed);
    // A failed attribute holds the zero of its domain, not a leftover or partial result.
    EXPECT_EQ(value("GLOBAL", "a").payload.integer, 0);
    EXPECT_EQ(value("GLOBAL", "ok").payload.integer, 2); // the others are computed all the same
    // A failure in the initial values leaves the model not completed; success sets completion to
    // 1.
    EXPECT_EQ(model->completion, 0);
}

TEST_F(InitialValues, TwoAttributesReadingEachOtherBothFail) {
    // Computing `a` asks for b, which asks for `a` again while it is in progress. That fails b,
    // and the failure of b then fails `a`. Only one loop message comes out, since b is not
    // evaluated a second time when its own turn arrives.
    EXPECT_FALSE(compute("OBJECT pump ;\n"
                         "  ATTRIBUTE a = b + 1 DOMAIN INTEGER ;\n"
                         "            b = a + 1 DOMAIN INTEGER ;\n"));
    // The first one reached loops through the second; both are listed once.
    EXPECT_EQ(messages_, "Error   : Loop on the attribute a during initialisation.\n"
                         "Error   : Following 2 attributes cannot be initialized :\n"
                         "\ta OF pump\n\tb OF pump\n.\n");
    EXPECT_EQ(status("pump", "a"), InitStatus::InitFailed);
    EXPECT_EQ(status("pump", "b"), InitStatus::InitFailed);
}

TEST_F(InitialValues, AnAttributeWithoutValueReadBeforeItsTurn) {
    // Neither `early` nor `late` has an initial value, so only their place relative to the reader
    // differs. `a` reads late before its turn and fails; c reads early after its turn and gets 0 +
    // 1 = 1.
    EXPECT_FALSE(compute("GLOBAL\n"
                         "  ATTRIBUTE early DOMAIN INTEGER ;\n"
                         "            a = late + 1 DOMAIN INTEGER ;\n"
                         "            c = early + 1 DOMAIN INTEGER ;\n"
                         "            late DOMAIN INTEGER ;\n"));
    EXPECT_EQ(messages_, "Error   : The attribute late is used before initialization.\n"
                         "Error   : Following 1 attributes cannot be initialized :\n"
                         "\ta OF GLOBAL\n.\n");
    // One declared earlier already holds its zero value; the late one gets it in its turn.
    EXPECT_EQ(value("GLOBAL", "c").payload.integer, 1);
    // Being read too early fails the reader, not the attribute that was read.
    EXPECT_EQ(status("GLOBAL", "late"), InitStatus::Initialised);
    EXPECT_EQ(status("GLOBAL", "a"), InitStatus::InitFailed);
}

TEST_F(InitialValues, AFailureOnDemandFailsTheAttributeThatAskedToo) {
    // `asks` triggers the evaluation of bad, whose zero divide fails both. `after` comes when bad
    // is already marked as failed, so the order of these three declarations is what separates the
    // two outcomes.
    EXPECT_FALSE(compute("GLOBAL\n"
                         "  ATTRIBUTE asks = bad + 1.0 DOMAIN REAL ;\n"
                         "            bad = 1.0 / 0.0 DOMAIN REAL ;\n"
                         "            after = bad + 1.0 DOMAIN REAL ;\n"));
    // `after` reads the failed value without a new message, so it succeeds with 0 + 1.
    EXPECT_EQ(messages_, "Error   : Zero divide.\n"
                         "Error   : Following 2 attributes cannot be initialized :\n"
                         "\tasks OF GLOBAL\n\tbad OF GLOBAL\n.\n");
    EXPECT_EQ(value("GLOBAL", "after").payload.real, 1.0);
    EXPECT_EQ(status("GLOBAL", "after"), InitStatus::Initialised);
}

TEST_F(InitialValues, TheFailureListUsesTheMessageLanguage) {
    // The steps are run one by one instead of through compute(), so that the language can change
    // after preparation and before completion, where the messages are produced.
    ASSERT_TRUE(load("GLOBAL\n  ATTRIBUTE a = a DOMAIN BOOLEAN ;\n"));
    ASSERT_TRUE(prepare());
    set_process_language(LANG_FRENCH);
    REPORT_CAPTURE capture;
    EXPECT_FALSE(model->completeModel(true));
    messages_ = capture.text();
    // The escapes are the ISO-8859-1 codes of ê and é. Each ends where it should because the next
    // letter, t or s, is not a hexadecimal digit; a following letter from a to f would be taken
    // into the escape.
    EXPECT_EQ(messages_, "Erreur  : Boucle sur l'attribut a pendant l'initialisation\n"
                         "Erreur  : Les 1 attributs suivants ne peuvent \xEAtre initialis\xE9s :\n"
                         "\ta DE GLOBAL\n.\n");
}

TEST_F(InitialValues, AttributesWithoutValueGetTheZeroOfTheirDomain) {
    ASSERT_TRUE(load("STEPS_ORDER s ;\n"
                     "GLOBAL\n"
                     "  ATTRIBUTE b DOMAIN BOOLEAN ;\n"
                     "            i DOMAIN INTEGER ;\n"
                     "            r DOMAIN REAL ;\n"
                     "            s DOMAIN 'on' 'off' ;\n"
                     "  INTERACTION set STEP s THEN b, i <-- 1, r <-- 1.0, s <-- 'on' ;\n"));
    ASSERT_TRUE(prepare());
    // Whatever the buffer held, the initial values overwrite it.
    ATTR_VALUES& reference = model->referenceValues;
    // Fills each attribute with something other than zero (true, 3.0 or 77), so the zeros checked
    // after completion cannot be what the buffer happened to contain.
    for (const char* name : {"b", "i", "r", "s"}) {
        const ATTRIBUTE_INFO& info = attribute("GLOBAL", name);
        // The write must match how the domain is stored: a bit for booleans, a double for reals,
        // and a word for both integers and symbols.
        if (info.domain == DOMAIN_BOOLEEN)
            reference.writeBit(info.location, true);
        else if (info.domain == DOMAIN_REEL)
            reference.writeDouble(info.location, 3.0);
        else
            reference.writeWord(info.location, 77);
    }
    REPORT_CAPTURE capture;
    ASSERT_TRUE(model->completeModel(true));
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(value("GLOBAL", "b").payload.boolean, 0);
    EXPECT_EQ(value("GLOBAL", "i").payload.integer, 0);
    EXPECT_EQ(value("GLOBAL", "r").payload.real, 0.0);
    EXPECT_EQ(value("GLOBAL", "s").payload.symbol, 0u);
    for (const char* name : {"b", "i", "r", "s"})
        EXPECT_EQ(status("GLOBAL", name), InitStatus::Initialised) << name;
}

TEST_F(InitialValues, ReinitialisationValuesAreInitialValuesToo) {
    // `again` takes its value from a REINITIALISATION expression and flag is an EFFECT without any
    // expression. Both must still have a value after completion: 4 * 3 = 12 for again and false
    // for flag.
    ASSERT_TRUE(compute("STEPS_ORDER s ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE base = 4 DOMAIN INTEGER ;\n"
                        "            again REINITIALISATION base * 3 DOMAIN INTEGER ;\n"
                        "  EFFECT flag ;\n"
                        "  INTERACTION set STEP s THEN again <-- 0, flag ;\n"));
    EXPECT_EQ(messages_, "");
    const ATTRIBUTE_INFO& again = attribute("GLOBAL", "again");
    // Both kinds must lie in the reinitialised block, since that is the block the restore below
    // brings back.
    EXPECT_EQ(blockOf(again), BLOCK_REINITIALISED);
    EXPECT_EQ(blockOf(attribute("GLOBAL", "flag")), BLOCK_REINITIALISED);
    EXPECT_EQ(value("GLOBAL", "again").payload.integer, 12);
    EXPECT_EQ(value("GLOBAL", "flag").payload.boolean, 0);

    // Works on a copy of the reference state. again goes from 12 to 1 and flag from false to true;
    // restoring the block must undo both, after which the copy equals the reference again.
    ATTR_VALUES state(model->referenceValues);
    state.setAttributeValue(attribute("GLOBAL", "again"), ValueRecord::ofInteger(1));
    state.setAttributeValue(attribute("GLOBAL", "flag"), ValueRecord::ofBoolean(true));
    state.restoreReinitialised(model->referenceValues);
    EXPECT_TRUE(state.sameVariableValues(model->referenceValues));
}

TEST_F(InitialValues, CompletionLinksTheEvaluationTableOnly) {
    ASSERT_TRUE(compute("GLOBAL\n"
                        "  ATTRIBUTE n = 3 DOMAIN INTEGER ;\n"
                        "            m = (n + 1) * 2 DOMAIN INTEGER ;\n"));
    ASSERT_EQ(messages_, "");
    EXPECT_EQ(model->completion, 1);
    // The expression number is valid in both tables: the evaluation table keeps the numbering of
    // the loaded one, which lets the test compare the two nodes at the same root.
    const EXPR_NUMBER root = attribute("GLOBAL", "m").initialValue;
    const TLV_EXPR& linked = model->evalExpressions[root];
    const TLV_EXPR& loaded = model->expressions[root];
    EXPECT_EQ(linked.code, OP_INTEGER_MUL);
    // The loaded table still refers to its operand by number after completion. Only the evaluation
    // table has the number replaced by a direct link.
    EXPECT_EQ(loaded.operand1.form, OperandForm::ExprNumber);
    ASSERT_EQ(linked.operand1.form, OperandForm::ExprLink);
    // The link must point into the evaluation table itself, at the node with the number the loaded
    // operand gives. A link into the loaded table would lead to nodes that are not linked.
    EXPECT_EQ(linked.operand1.payload.link, &model->evalExpressions[loaded.operand1.payload.node]);
    const TLV_EXPR& sum = *linked.operand1.payload.link;
    ASSERT_EQ(sum.operand1.form, OperandForm::ValueSlot);
    const ATTRIBUTE_INFO& n = attribute("GLOBAL", "n");
    EXPECT_EQ(sum.operand1.payload.slot.location, n.location);
    // The slot keeps the attribute number in the upper 16 bits and the object number in the lower
    // 16, so that the reference can still be named. Attribute 3 of object 2 would give 3 * 65536 +
    // 2 = 196610; the two stay apart only while the object number is below 65536.
    EXPECT_EQ(sum.operand1.payload.slot.numbers, (n.attribute << 16) | n.object);
    // The linked table prints as the loaded one.
    EXPECT_EQ(model->evalExpressions.text(root), model->expressions.text(root));
    EXPECT_EQ(model->evalExpressions.text(root), "(n(GLOBAL) + 1) * 2");

    // Completing again does nothing and succeeds.
    const std::uint8_t* values = model->referenceValues.variablePart();
    EXPECT_TRUE(model->completeModel(true));
    // The same address shows that the second completion did not replace the value buffer, so
    // pointers taken after the first one stay good.
    EXPECT_EQ(model->referenceValues.variablePart(), values);
}

TEST_F(InitialValues, CompletionWithoutInitialValuesKeepsAttributeReferences) {
    ASSERT_TRUE(load("GLOBAL\n  ATTRIBUTE n = 3 DOMAIN INTEGER ;\n"
                     "            m = (n + 1) * 2 DOMAIN INTEGER ;\n"));
    ASSERT_TRUE(prepare());
    // With false, the expressions are linked to each other but no initial value is computed. n
    // therefore keeps its attribute reference instead of a value slot, and its status stays
    // NotInitialised.
    ASSERT_TRUE(model->completeModel(false));
    const TLV_EXPR& product = model->evalExpressions[attribute("GLOBAL", "m").initialValue];
    ASSERT_EQ(product.operand1.form, OperandForm::ExprLink);
    EXPECT_EQ(product.operand1.payload.link->operand1.form, OperandForm::AttributeRef);
    EXPECT_EQ(attribute("GLOBAL", "n").status, InitStatus::NotInitialised);
    // Values are then computed on demand.
    REPORT_CAPTURE capture;
    // attributeValue computes what is missing: m asks for n, gets 3, and gives (3 + 1) * 2 = 8
    // without any message.
    EXPECT_EQ(model->referenceValues.attributeValue(attribute("GLOBAL", "m")).payload.integer, 8);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(InitialValues, LinkedExpressionsReadTheValuesOfTheirState) {
    ASSERT_TRUE(compute("STEPS_ORDER s ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE n = 3 DOMAIN INTEGER ;\n"
                        "            twice = n * 2 DOMAIN INTEGER ;\n"
                        "  INTERACTION r STEP s THEN n <-- n + 1 ;\n"));
    ATTR_VALUES state(model->referenceValues);
    // Only the copy changes. Expressions are linked to a location, not to the address of a value,
    // so one evaluation table serves both states: the copy gives 10 * 2 = 20 and the reference
    // still gives 3 * 2 = 6.
    state.setAttributeValue(attribute("GLOBAL", "n"), ValueRecord::ofInteger(10));
    const EXPR_NUMBER twice = attribute("GLOBAL", "twice").initialValue;
    EXPECT_EQ(state.evaluateNumber(twice).payload.integer, 20);
    EXPECT_EQ(model->referenceValues.evaluateNumber(twice).payload.integer, 6);
    ValueRecord checked;
    // evaluateChecked reports success by its return value and hands the result back through the
    // second argument, unlike evaluateNumber, which returns the record.
    EXPECT_TRUE(state.evaluateChecked(twice, checked));
    EXPECT_EQ(checked.payload.integer, 20);
}

TEST_F(InitialValues, ExpressionsAddedAfterLinkingKeepEveryLinkValid) {
    ASSERT_TRUE(compute("GLOBAL\n  ATTRIBUTE n = 3 DOMAIN INTEGER ;\n"
                        "            m = (n + 1) * (n - 1) DOMAIN INTEGER ;\n"));
    EVAL_EXPR_TAB& table = model->evalExpressions;
    const EXPR_NUMBER m = attribute("GLOBAL", "m").initialValue;
    // The debugger's expressions: each reads m's expression by number and n by reference.
    EXPR_NUMBER last = 0;
    // Links are pointers into the table, so growth must not leave any of them pointing at old
    // storage. Thousands of additions make the table grow well past the few nodes of this model.
    for (int k = 0; k < 5000; ++k) {
        TLV_EXPR node;
        node.code = OP_INTEGER_ADD;
        node.operand1.form = OperandForm::ExprNumber;
        // New nodes are given in the unlinked forms, with the number of m's expression and the
        // object and attribute numbers of n. The linking call after the loop turns them into a
        // link and a slot.
        node.operand1.payload.node = m;
        node.operand2.form = OperandForm::AttributeRef;
        node.operand2.payload.attribute = {attribute("GLOBAL", "n").object,
                                           attribute("GLOBAL", "n").attribute};
        last = table.add(node);
    }
    EXPECT_TRUE(table.linkReferences(true));
    EXPECT_EQ(table[last].operand1.form, OperandForm::ExprLink);
    EXPECT_EQ(table[last].operand2.form, OperandForm::ValueSlot);
    // m is (3 + 1) * (3 - 1) = 8, and the last node adds n to it: 8 + 3 = 11.
    EXPECT_EQ(model->referenceValues.evaluateNumber(last).payload.integer, 11);
    // m's own nodes were linked before the additions, so this is the check that the older links
    // still lead to the right nodes.
    EXPECT_EQ(model->referenceValues.evaluateNumber(m).payload.integer, 8);
}

} // namespace
