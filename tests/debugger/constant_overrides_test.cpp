/// @file
/// Entered constant values: what the compiled model computes from them, that the loaded model
/// gets its own values back exactly, and the message of every refusal. This file's literals
/// are compiled to ISO-8859-1, like the texts inside the system.
#include "debugger/constant_overrides.h"
#include "debugger_test_support.h"
#include "exec/tlv_model.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "rir/rir_file.h"

#include <memory>
#include <vector>

namespace {

/// Collects what the process reporter is given while it lives; the front end reports there.
class PROCESS_MESSAGES {
public:
    // Install and remove act on the one process-wide reporter, so collection lasts exactly as long
    // as this object. Declare it before the call whose messages are wanted.
    PROCESS_MESSAGES() { process_reporter().install_accumulator(); }
    ~PROCESS_MESSAGES() { process_reporter().remove_accumulator(); }
    // One installation pairs with one removal. A copy would remove the accumulator a second time
    // without having installed one.
    PROCESS_MESSAGES(const PROCESS_MESSAGES&) = delete;
    PROCESS_MESSAGES& operator=(const PROCESS_MESSAGES&) = delete;

    /// Everything reported since the last call.
    std::string take() {
        // The text is copied before the accumulator is installed again, because the pointer leads
        // into the reporter's own storage. A null pointer becomes an empty string, since building
        // a std::string from null is undefined.
        const char* text = process_reporter().accumulated_text();
        std::string fresh = text == nullptr ? std::string() : std::string(text);
        // Installing again is what makes the next call start from nothing; without it the messages
        // already taken would come back.
        process_reporter().install_accumulator();
        return fresh;
    }
};

// Every test works on its own freshly loaded model and compares it with two snapshots taken before
// anything is entered: the value fields and the bytes of the compiled file. The first shows that
// the attributes are back, the second that the rest of what gets written is unchanged too.
class ConstantOverridesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages are compared word for word, so the language must be chosen before the first one
        // can be reported. TearDown clears it again, also after the tests that switch to French.
        set_process_language(LANG_ENGLISH);
        PROCESS_MESSAGES loading;
        // The streamed take() is evaluated only when the load fails. After a successful load the
        // collected text is still there for the next assertion, which rejects even a warning. A
        // fatal failure here keeps the test body from running.
        ASSERT_TRUE(load(model, fixture("constants/overrides.tv").c_str())) << loading.take();
        ASSERT_EQ(loading.take(), "");
        // Both snapshots must be taken here, while the model still holds nothing but what was
        // loaded.
        ownValues = attributeValues();
        ownFile = compiledBytes();
    }
    void TearDown() override { set_process_language(LANG_NONE); }

    /// Every attribute's value field, in model order.
    std::vector<EXPR_NUMBER> attributeValues() const {
        // The fields themselves are compared later, not what they evaluate to: an attribute given
        // another expression with an equal result would still count as changed.
        std::vector<EXPR_NUMBER> values;
        for (const PARSE_OBJECT& object : model.objects)
            for (const PARSE_ATTRIBUTE& attribute : object.attributes)
                values.push_back(attribute.value);
        return values;
    }

    // Each call overwrites own.rir in the scratch folder. That does not disturb the first
    // snapshot, whose bytes are kept in ownFile.
    std::string compiledBytes() {
        const std::string path = scratch / "own.rir";
        EXPECT_TRUE(write_rir(model, path.c_str()));
        return readWholeFile(path);
    }

    /// Reads a compiled model and computes its initial values.
    std::unique_ptr<TLV_MODEL> initialised(const std::string& path) {
        // The steps are chained with &&, so the first one that fails stops the rest. The caller
        // must check for null before using the result, because a failure is only recorded here and
        // does not end the test.
        auto compiled = std::make_unique<TLV_MODEL>();
        // A collector of its own lets a failure show the engine's messages. It uses the same
        // process reporter as the caller's collector, so callers take their own messages first.
        PROCESS_MESSAGES engine;
        bool ok = compiled->read(path.c_str()) &&
                  compiled->buildSubModel(std::vector<SYMBOL>{}, true) &&
                  compiled->layoutReferenceValues() && compiled->completeModel(true);
        EXPECT_TRUE(ok) << engine.take();
        return ok ? std::move(compiled) : nullptr;
    }

    // Object and attribute numbers count from 1, while the vectors count from 0. Object number 0
    // means the name was not found; object 1 is objects.at(0), and the attribute found at i = 1 is
    // asked for as number 2.
    static ValueRecord initialValue(TLV_MODEL& compiled, const char* object, const char* name) {
        const RECORD_NUMBER o = compiled.object_number(compiled.symbols.find(object));
        const SYMBOL a = compiled.symbols.find(name);
        if (o != 0) {
            const RIR_OBJECT& record = compiled.objects.at(o - 1);
            for (std::size_t i = 0; i < record.attributes.size(); ++i)
                if (record.attributes[i].name == a)
                    return compiled.referenceValues.storedValue(
                        *compiled.attributeInfo(o, static_cast<RECORD_NUMBER>(i + 1)));
        }
        // An unknown object and an unknown attribute both end here. The failure is not fatal, so
        // an empty record is returned and the caller's remaining checks still run.
        ADD_FAILURE() << "no attribute " << name << " in " << object;
        return {};
    }

    SCRATCH_FOLDER scratch;
    PARSE_PARAM model;
    std::vector<EXPR_NUMBER> ownValues;
    std::string ownFile;
};

/// Values for the two constants the model leaves without one.
const CConstantOverrideList initialising = {{"GLOBAL", "missing", "0.5"}, {"P1", "unset", "7"}};

TEST_F(ConstantOverridesTest, EnteredValuesAreWhatTheCompiledModelStartsFrom) {
    PROCESS_MESSAGES messages;
    // The list begins with the two constants that have no value, so the model can be completed.
    // P1(unset) is entered again further down to show what a repeated entry does.
    CConstantOverrideList entered = initialising;
    entered.insert(entered.end(), {
                                      // an integer widened for a real, read by another attribute
                                      {"GLOBAL", "lambda", "3"},
                                      // computed from a constant of another object
                                      {"P1", "unset", "2 + count(GLOBAL)"},
                                      {"GLOBAL", "flag", "NOT TRUE"},
                                      {"GLOBAL", "mode", "'demanded'"},
                                      {"P1", "mu", "0.125"},
                                      {"P1", "lambda", ""}, // no override: the model's value
                                  });
    const std::string path = scratch / "model.rir";
    // Four warnings are expected for eight entries. GLOBAL(missing) and both entries for P1(unset)
    // fill constants without a value, and the empty text for P1(lambda) is skipped, so those four
    // entries say nothing.
    ASSERT_TRUE(writeCompiledModel(model, entered, path)) << messages.take();
    // The model's own values are replaced, each with a warning, in the order entered.
    const std::string replaced = "Warning : The constant has already an initial value\n";
    // A repeated entry for a constant without a value of its own replaces nothing of the model.
    EXPECT_EQ(messages.take(),
              "While verifying the initialization of GLOBAL(lambda)\n" + replaced +
                  "While verifying the initialization of GLOBAL(flag)\n" + replaced +
                  "While verifying the initialization of GLOBAL(mode)\n" + replaced +
                  "While verifying the initialization of P1(mu)\n" + replaced);
    // The entered values go into the written file only; once the call returns, the model in memory
    // holds its own again.
    EXPECT_EQ(attributeValues(), ownValues);

    // The compiled file is read into a separate model, so the values below come from what was
    // written and not from the parse model.
    std::unique_ptr<TLV_MODEL> compiled = initialised(path);
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(initialValue(*compiled, "GLOBAL", "missing").payload.real, 0.5);
    EXPECT_EQ(initialValue(*compiled, "GLOBAL", "lambda").payload.real, 3.0);
    // No entry names level. Its value is computed from its own expression, which reads the entered
    // lambda of 3.
    EXPECT_EQ(initialValue(*compiled, "GLOBAL", "level").payload.real, 6.0);
    // The first entry gave 7. The second gives 2 + count(GLOBAL), and 5 is right only if count is
    // 3, so this also checks that a text may refer to another object's constant.
    EXPECT_EQ(initialValue(*compiled, "P1", "unset").payload.integer, 5); // the later entry wins
    EXPECT_EQ(initialValue(*compiled, "GLOBAL", "flag").payload.boolean, 0);
    // A symbol is only meaningful in its own table, so the text is looked up through the compiled
    // model and not through the parse model.
    EXPECT_STREQ(compiled->symbols.text(initialValue(*compiled, "GLOBAL", "mode").payload.symbol),
                 "demanded");
    EXPECT_EQ(initialValue(*compiled, "P1", "mu").payload.real, 0.125);
    // The constant of the same name in P1 keeps its own value, and so does what reads it.
    EXPECT_EQ(initialValue(*compiled, "P1", "lambda").payload.real, 2.0E-4);
    EXPECT_EQ(initialValue(*compiled, "P1", "rate").payload.real, 2.0E-4);
}

TEST_F(ConstantOverridesTest, TheModelGetsItsOwnValuesBackExactly) {
    PROCESS_MESSAGES messages;
    CConstantOverrideList entered = initialising;
    // This text names a constant of another object and does arithmetic, so it has to be built as
    // an expression and is more than a literal put in place.
    entered.push_back({"GLOBAL", "lambda", "lambda(P1) * 10"});
    {
        CConstantOverrides applied;
        ASSERT_TRUE(applied.apply(model, entered)) << messages.take();
        // Two initialising entries and lambda make three; the size counts the overrides currently
        // in force.
        EXPECT_EQ(applied.size(), 3u);
        // Without this check, the comparisons after restoring would also pass if apply() had
        // changed nothing.
        EXPECT_NE(attributeValues(), ownValues);
        // After restore() the same object is empty and can be applied again, which the second half
        // of this block relies on.
        applied.restore();
        EXPECT_EQ(applied.size(), 0u);
        EXPECT_EQ(attributeValues(), ownValues);

        // Going out of scope gives the values back as well.
        ASSERT_TRUE(applied.apply(model, entered));
        EXPECT_NE(attributeValues(), ownValues);
    }
    EXPECT_EQ(attributeValues(), ownValues);
    // Once the caller drops what the entered texts added, the model writes as it was read.
    model.rollback();
    // Comparing bytes also catches leftovers that no attribute refers to and that
    // attributeValues() can't see. The values are restored first and the additions rolled back
    // second.
    EXPECT_EQ(compiledBytes(), ownFile);
}

TEST_F(ConstantOverridesTest, EachRefusedValueIsReportedInItsContextAndNothingStaysApplied) {
    // The expected text doubles as the label of a failed check, so a failure in the loop shows
    // which case it belongs to.
    struct CASE {
        LANGUAGE language;
        CConstantOverride entry;
        const char* expected;
    };
    // Each message is preceded by its own context line. For GLOBAL(flag) the context therefore
    // appears twice: once for the warning that a value is being replaced, and once for the domain
    // error that refuses the new one.
    const CASE cases[] = {
        {LANG_ENGLISH,
         {"P9", "lambda", "1"},
         "While verifying the initialization of P9(lambda)\n"
         "Error   : Line 0 : the object P9 is unknown.\n"},
        {LANG_FRENCH,
         {"P9", "lambda", "1"},
         "Pendant la vérification de l'initialisation de P9(lambda)\n"
         "Erreur  : Ligne 0 : L'objet P9 est inconnu\n"},
        {LANG_ENGLISH,
         {"P1", "zeta", "1"},
         "While verifying the initialization of P1(zeta)\n"
         "Error   : Line 0 : the attribute or the constant zeta(P1) is unknown.\n"},
        // GLOBAL's constants are named in P1's expressions, but are not P1's.
        {LANG_ENGLISH,
         {"P1", "count", "1"},
         "While verifying the initialization of P1(count)\n"
         "Error   : Line 0 : the attribute or the constant count(P1) is unknown.\n"},
        // A state variable is not a constant, whatever its name.
        {LANG_ENGLISH,
         {"P1", "running", "FALSE"},
         "While verifying the initialization of P1(running)\n"
         "Error   : Line 0 : the attribute or the constant running(P1) is unknown.\n"},
        {LANG_ENGLISH,
         {"GLOBAL", "missing", "'standby'"},
         "While verifying the initialization of GLOBAL(missing)\n"
         "Error   : Line 0 : the expression is not within the domain REAL.\n"},
        {LANG_ENGLISH,
         {"GLOBAL", "flag", "1.5"},
         "While verifying the initialization of GLOBAL(flag)\n"
         "Warning : The constant has already an initial value\n"
         "While verifying the initialization of GLOBAL(flag)\n"
         "Error   : Line 0 : the expression is not within the domain BOOLEAN.\n"},
        {LANG_ENGLISH,
         {"GLOBAL", "missing", "nothing * 2"},
         "While verifying the initialization of GLOBAL(missing)\n"
         "Error   : Line 0 : the attribute or the constant nothing(GLOBAL) is unknown.\n"},
        {LANG_ENGLISH,
         {"GLOBAL", "missing", "   "},
         "While verifying the initialization of GLOBAL(missing)\n"
         "Error   : The value '   ' is not an expression.\n"},
        {LANG_FRENCH,
         {"GLOBAL", "missing", "\t"},
         "Pendant la vérification de l'initialisation de GLOBAL(missing)\n"
         "Erreur  : La valeur '\t' n'est pas une expression.\n"},
    };
    for (const CASE& c : cases) {
        set_process_language(c.language);
        // A file left by an earlier case would make the last check of this one meaningless.
        // Removing a file that does not exist is not an error.
        std::filesystem::remove(scratch / "refused.rir");
        PROCESS_MESSAGES messages;
        // The two acceptable entries come before the refused one, so the checks below show that
        // good values are not kept when another entry fails.
        CConstantOverrideList entered = initialising;
        entered.push_back(c.entry);
        CConstantOverrides applied;
        EXPECT_FALSE(applied.apply(model, entered)) << c.expected;
        // The messages are taken before writeCompiledModel() runs, because it goes through the
        // same refused list again and may report the same things.
        EXPECT_EQ(messages.take(), c.expected);
        EXPECT_EQ(applied.size(), 0u) << c.expected;
        EXPECT_EQ(attributeValues(), ownValues) << c.expected;
        // A context left open by a refusal would be attached to the messages of later operations.
        EXPECT_EQ(process_reporter().context_depth(), 0) << c.expected;
        // The refusal must come before the file is created; a caller that finds a file can then
        // take it for a complete one.
        EXPECT_FALSE(writeCompiledModel(model, entered, scratch / "refused.rir")) << c.expected;
        EXPECT_FALSE(std::filesystem::exists(scratch / "refused.rir")) << c.expected;
        // Rolling back drops what the refused texts added to the model, so the cases stay
        // independent of their order.
        model.rollback();
    }
}

TEST_F(ConstantOverridesTest, AValueThatDoesNotParseIsReportedByTheParserOnly) {
    PROCESS_MESSAGES messages;
    CConstantOverrides applied;
    // The text breaks off after an operator, which makes it a syntax error rather than a blank
    // text.
    EXPECT_FALSE(applied.apply(model, {{"GLOBAL", "missing", "1 +"}}));
    const std::string reported = messages.take();
    // With start position 0, rfind() can only match at the very beginning, so this is a "starts
    // with" test. The parser's own wording is left open.
    EXPECT_EQ(reported.rfind("While verifying the initialization of GLOBAL(missing)\n", 0), 0u)
        << reported;
    EXPECT_NE(reported.find("Error   : "), std::string::npos) << reported;
    // This message belongs to blank texts. Here it would be a second complaint about one mistake.
    EXPECT_EQ(reported.find("is not an expression"), std::string::npos) << reported;
}

TEST_F(ConstantOverridesTest, EveryRefusedValueIsReportedInOneAttempt) {
    PROCESS_MESSAGES messages;
    CConstantOverrides applied;
    // The middle entry is good and the third repeats the same constant with a wrong type. The
    // first refusal does not stop the pass, so two errors come out of one call. No "already"
    // warning is expected for the repeat, because the 0.5 it would replace was entered and is not
    // the model's own.
    EXPECT_FALSE(applied.apply(
        model,
        {{"P9", "lambda", "1"}, {"GLOBAL", "missing", "0.5"}, {"GLOBAL", "missing", "'standby'"}}));
    EXPECT_EQ(messages.take(),
              "While verifying the initialization of P9(lambda)\n"
              "Error   : Line 0 : the object P9 is unknown.\n"
              "While verifying the initialization of GLOBAL(missing)\n"
              "Error   : Line 0 : the expression is not within the domain REAL.\n");
    EXPECT_EQ(attributeValues(), ownValues);
}

TEST_F(ConstantOverridesTest, AReplacedValueIsRefusedWhenTheCatalogueMakesItAnError) {
    const ERROR_MESSAGE_ROW strict[] = {
        {"FS_already_init", 6, "La constante possède déjà une valeur initiale",
         "The constant has already an initial value"},
        {nullptr, 0, nullptr, nullptr},
    };
    PROCESS_MESSAGES messages;
    CConstantOverrides applied;
    // Applying registers the debugger's own rows first: the stricter row must come after.
    ASSERT_TRUE(applied.apply(model, initialising));
    process_reporter().register_messages(strict);
    CConstantOverrideList entered = initialising;
    entered.push_back({"GLOBAL", "lambda", "3"});
    // The result is kept in a variable so that the normal rows can be registered again before
    // anything is checked.
    bool accepted = applied.apply(model, entered);
    // The reporter is shared by the whole process, so the stricter row would otherwise also apply
    // to the tests that run afterwards.
    registerDebuggerMessages(process_reporter());

    EXPECT_FALSE(accepted);
    EXPECT_EQ(messages.take(), "While verifying the initialization of GLOBAL(lambda)\n"
                               "Error   : The constant has already an initial value\n");
    // Nothing of the earlier, accepted call remains either: a refused apply() leaves the model
    // with its own values, not with the previous overrides.
    EXPECT_EQ(attributeValues(), ownValues);
}

TEST_F(ConstantOverridesTest, ConstantsWithoutAnyValueAreListedInModelOrder) {
    struct CASE {
        CConstantOverrideList entered;
        bool ok;
        const char* expected;
    };
    // In the second case GLOBAL(missing) gets a value, the entry for GLOBAL(unset) does not count
    // for P1(unset), and the empty text for P1(unset) counts as none. Only P1(unset) is left to
    // report.
    const CASE cases[] = {
        {{},
         false,
         "Error   : The constant GLOBAL(missing) has no initial value\n"
         "Error   : The constant P1(unset) has no initial value\n"},
        {{{"GLOBAL", "missing", "1"}, {"GLOBAL", "unset", "1"}, {"P1", "unset", ""}},
         false,
         "Error   : The constant P1(unset) has no initial value\n"},
        {initialising, true, ""},
    };
    for (const CASE& c : cases) {
        PROCESS_MESSAGES messages;
        // The list is only checked against the model here, without applying it, so no restore is
        // needed between the cases.
        EXPECT_EQ(checkConstantsInitialised(model, c.entered), c.ok) << c.expected;
        EXPECT_EQ(messages.take(), c.expected);
    }
    // The switch comes after the loop, whose expected texts are English. TearDown resets the
    // language.
    set_process_language(LANG_FRENCH);
    PROCESS_MESSAGES messages;
    EXPECT_FALSE(checkConstantsInitialised(model, {{"P1", "unset", "2"}}));
    EXPECT_EQ(messages.take(), "Erreur  : La constante GLOBAL(missing) n'est pas initialisée\n");
}

} // namespace
