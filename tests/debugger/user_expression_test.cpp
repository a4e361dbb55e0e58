/// @file
/// User expressions of a running simulation: reading them against the loaded model in its own
/// vocabulary, the messages of refused texts, expected domains, evaluation in states of a real
/// sequence (sequence functions included), forgetting them when the simulation stops, and the
/// value texts of every domain.
#include "debugger/simulation_session.h"
#include "debugger/user_expression.h"
#include "debugger/value_text.h"
#include "debugger_test_support.h"
#include "exec/rng.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"
#include "rir/rir_file.h"

#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// Whether `text` holds `part`; the text is shown when it does not.
::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    // An empty `part` is found in any text, so an expected message left blank would pass
    // unnoticed.
    if (text.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << part << "\" not in \"" << text << "\"";
}

/// The same model in both vocabularies: GLOBAL holds a constant `rate`, integer `level` (2),
/// real `flow` (1.5) and boolean `on` (TRUE); the object `pump` holds `running` and `broken`
/// (FALSE), `mode` ('idle' among 'idle' 'busy' 'failed') and `speed` (3). The pump starts at
/// date 2 (running, 'busy', speed 4) and breaks three hours later (stopped, broken, 'failed',
/// flow 0).
struct MODEL_VOCABULARY {
    const char* file;
    // What the load is expected to recognise from the file itself; SetUp clears the languages
    // beforehand and compares afterwards.
    LANGUAGE language;
};
// The test parameter is an index into this table: 0 is French, 1 is English, and `1 - GetParam()`
// gives the other one.
const MODEL_VOCABULARY vocabularies[] = {{"usine.tv", LANG_FRENCH}, {"plant.tv", LANG_ENGLISH}};

/// A text in the French model's vocabulary and names, then in the English one's.
struct TWO_TEXTS {
    const char* french;
    const char* english;
};

/// A model loaded as the debugger does at a simulation start: the container verified, written
/// as a compiled model, read into the engine, sub-model of every group, initial values, first
/// state planned. The messages are in the model's language.
class USER_EXPRESSION_TEST : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const MODEL_VOCABULARY& vocabulary = vocabularies[GetParam()];
        // Both languages are cleared before the load so that a value left by an earlier test
        // cannot pass for the one found in the model.
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        resetRngs();
        ASSERT_TRUE(load(front, fixture(std::string("expressions/") + vocabulary.file).c_str()));
        // Taken from the catalogue after the load, then used by text() to choose the wording of
        // every expression in the test.
        language = model_keyword_catalogue().language();
        ASSERT_EQ(language, vocabulary.language);
        ASSERT_EQ(message_catalogue().language(), vocabulary.language);

        engine = compileEngine(front, true);
        ASSERT_NE(engine, nullptr);
        first = std::make_unique<TLV_STATE_INT>(*engine);
        // The rules run before the planning, so that transitions are planned from the settled
        // values. step() keeps the same order for each successor.
        ASSERT_TRUE(first->runInteractionRules());
        ASSERT_TRUE(first->computePlanning());
        // Built last because it works on both the loaded model and the engine model, which must
        // agree with each other.
        expressions = std::make_unique<CUserExpressions>(front, *engine, language);
    }

    /// The engine model of `source`, as a simulation start makes it; with `initialValues`
    /// clear, completed the way a model is that only needs its expressions linked.
    static std::unique_ptr<TLV_MODEL> compileEngine(PARSE_PARAM& source, bool initialValues) {
        // The process id keeps the two parameter runs and other test processes apart when they run
        // at the same time.
        const std::string rir = platform::join_path(
            platform::temp_dir(), std::to_string(::getpid()) + "_user_expression.rir");
        if (!write_rir(source, rir.c_str()))
            return nullptr;
        auto model = std::make_unique<TLV_MODEL>();
        const bool read = model->read(rir.c_str());
        // Removed before the result of the read is looked at, so a failed read leaves no file
        // behind either.
        platform::remove_file(rir);
        // The steps run from left to right and stop at the first failure: sub-model, layout of the
        // reference values, then completion. The caller gets null and has to check for it, as
        // SetUp does.
        if (!read || !model->buildSubModel(std::vector<SYMBOL>{}, true) ||
            !model->layoutReferenceValues() || !model->completeModel(initialValues))
            return nullptr;
        return model;
    }

    void TearDown() override {
        // The reverse of the order in SetUp: the expressions and the state both work on the engine
        // model, so it goes after them. The languages are process-wide and are cleared for the
        // next test.
        expressions.reset();
        first.reset();
        engine.reset();
        set_process_language(LANG_NONE);
        scanner_set_language(0);
    }

    const char* text(const TWO_TEXTS& texts) const {
        return language == LANG_FRENCH ? texts.french : texts.english;
    }

    /// Adds and evaluates in `state`; the English value text, or a mark of what failed.
    std::string valueOf(const TWO_TEXTS& texts, ATTR_VALUES& state) {
        const std::size_t index = expressions->add(text(texts));
        if (index == 0)
            return "refused: " + expressions->lastMessages();
        const CUserValue value = expressions->evaluate(index, state);
        if (!value.ok)
            return "failed";
        return expressions->valueText(value, CBooleanWords::english);
    }

    // Finds an attribute by its names in the engine model. Object and attribute numbers start at 1
    // while the vectors start at 0, hence `o - 1` on the way in and `i + 1` on the way out. The
    // reference stays usable only as long as the engine model lives.
    ATTRIBUTE_INFO& attribute(const char* object, const char* name) {
        const RECORD_NUMBER o = engine->object_number(engine->symbols.find(object));
        const SYMBOL a = engine->symbols.find(name);
        const RIR_OBJECT& record = engine->objects.at(o - 1);
        for (std::size_t i = 0; i < record.attributes.size(); ++i)
            if (record.attributes[i].name == a)
                return *engine->attributeInfo(o, static_cast<RECORD_NUMBER>(i + 1));
        ADD_FAILURE() << "no attribute " << name << " in " << object;
        // The function must return a reference even when it finds nothing. The failure is already
        // recorded, and the static object gives the caller something valid to hold.
        static ATTRIBUTE_INFO none;
        return none;
    }
    const char* pumpName() const { return language == LANG_FRENCH ? "pompe" : "pump"; }

    /// The successor of `state`, fired, saturated and planned.
    TLV_STATE_INT* step(TLV_STATE_INT& state) {
        TLV_STATE_INT* next = state.fireAndLink(false);
        // No successor is passed on as null, which callers assert on. The checks inside are EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        if (next != nullptr) {
            EXPECT_TRUE(next->runInteractionRules());
            EXPECT_TRUE(next->computePlanning());
        }
        return next;
    }

    // Declared in the order of dependence, so that members are destroyed from the expressions back
    // to the loaded model even if TearDown did not run.
    PARSE_PARAM front;
    LANGUAGE language = LANG_NONE;
    std::unique_ptr<TLV_MODEL> engine;
    std::unique_ptr<TLV_STATE_INT> first;
    std::unique_ptr<CUserExpressions> expressions;
};

INSTANTIATE_TEST_SUITE_P(BothVocabularies, USER_EXPRESSION_TEST, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Becomes the suffix of the test names, so a failure tells which
                             // vocabulary it came from.
                             return std::string(info.param == 0 ? "French" : "English");
                         });

// The values follow from level 2, speed 3, flow 1.5 and rate 0.5: 2 * 3 - 10 is -4, and 3 % 2 is
// 1. Dividing two integers gives a real, 0.666667. A single real argument makes MIN real. The `?=`
// choice counts from 1, so level 2 picks the second symbol of the list.
TEST_P(USER_EXPRESSION_TEST, ExpressionsOfEveryDomainTakeTheirValueInTheFirstState) {
    const struct {
        TWO_TEXTS text;
        std::int32_t domain;
        // Where the two vocabularies give different texts, the French one stands before the bar
        // and the English one after it.
        const char* value;
    } cases[] = {
        {{"niveau + 1", "level + 1"}, DOMAIN_ENTIER, "3"},
        {{"niveau * vitesse(pompe) - 10", "level * speed(pump) - 10"}, DOMAIN_ENTIER, "-4"},
        {{"vitesse DE pompe % 2", "speed OF pump % 2"}, DOMAIN_ENTIER, "1"},
        {{"debit * 2", "flow * 2"}, DOMAIN_REEL, "3"},
        {{"niveau / 3", "level / 3"}, DOMAIN_REEL, "0.666667"},
        {{"taux + debit", "rate + flow"}, DOMAIN_REEL, "2"},
        {{"debit ** 40", "flow ** 40"}, DOMAIN_REEL, "1.10573e+07"},
        {{"MIN(debit, niveau, 1)", "MIN(flow, level, 1)"}, DOMAIN_REEL, "1"},
        {{"actif", "on"}, DOMAIN_BOOLEEN, "TRUE"},
        {{"NON actif OU marche(pompe)", "NOT on OR running(pump)"}, DOMAIN_BOOLEEN, "FALSE"},
        {{"niveau(GLOBAL) >= 2 ET debit < 2.0", "level(GLOBAL) >= 2 AND flow < 2.0"},
         DOMAIN_BOOLEEN,
         "TRUE"},
        {{"regime(pompe)", "mode(pump)"}, DOMAIN_SYMBOLIC, "'arret'|'idle'"},
        {{"regime(pompe) = 'arret'", "mode(pump) = 'idle'"}, DOMAIN_BOOLEEN, "TRUE"},
        {{"niveau ?= ('service', 'panne', 'arret')", "level ?= ('busy', 'failed', 'idle')"},
         DOMAIN_SYMBOLIC,
         "'panne'|'failed'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.text));
        const std::size_t index = expressions->add(text(c.text));
        // Index 0 means the text was refused, so valid indexes start above it.
        ASSERT_NE(index, 0u) << expressions->lastMessages();
        EXPECT_EQ(expressions->lastMessages(), "");
        EXPECT_EQ(expressions->text(index), text(c.text));
        EXPECT_EQ(expressions->domain(index), c.domain);
        const CUserValue value = expressions->evaluate(index, *first);
        EXPECT_TRUE(value.ok);
        EXPECT_EQ(value.domain, c.domain);
        std::string expected = c.value;
        if (std::size_t bar = expected.find('|'); bar != std::string::npos)
            expected = language == LANG_FRENCH ? expected.substr(0, bar) : expected.substr(bar + 1);
        EXPECT_EQ(expressions->valueText(value, CBooleanWords::english), expected);
    }
    // Reading an expression collects messages in an accumulator of its own, which must not stay
    // installed once add() has returned.
    EXPECT_FALSE(process_reporter().has_accumulator());
}

TEST_P(USER_EXPRESSION_TEST, ValuesFollowTheStateTheyAreEvaluatedIn) {
    // Both expressions are added once and evaluated in several states: the index belongs to the
    // expression, and the values come from the state passed in.
    const std::size_t sum =
        expressions->add(text({"niveau + vitesse(pompe)", "level + speed(pump)"}));
    const std::size_t busy =
        expressions->add(text({"regime(pompe) = 'service'", "mode(pump) = 'busy'"}));
    ASSERT_NE(sum, 0u);
    ASSERT_NE(busy, 0u);
    EXPECT_EQ(expressions->valueText(expressions->evaluate(sum, *first)), "5");
    ATTRIBUTE_INFO& speed = attribute(pumpName(), language == LANG_FRENCH ? "vitesse" : "speed");

    // A value changed by hand, as the state view does.
    first->setAttributeValue(speed, ValueRecord::ofInteger(40));
    // 2 + 40: the change is seen at the next evaluation, without adding the expression again.
    EXPECT_EQ(expressions->valueText(expressions->evaluate(sum, *first)), "42");
    EXPECT_EQ(expressions->evaluate(busy, *first).value.payload.boolean, 0);

    // The pump's start sets the speed to 4 in the successor; the first state keeps its values.
    TLV_STATE_INT* started = step(*first);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->date, 2.0);
    // 2 + 4: the rule that starts the pump has replaced the 40 set by hand in the state before.
    EXPECT_EQ(expressions->valueText(expressions->evaluate(sum, *started)), "6");
    EXPECT_EQ(expressions->evaluate(busy, *started).value.payload.boolean, 1);
    EXPECT_EQ(expressions->evaluate(busy, *first).value.payload.boolean, 0);
    started->setAttributeValue(speed, ValueRecord::ofInteger(-50));
    // 2 - 50 in the successor, while the first state still gives 42. Each state holds its own
    // values, so a change in one does not reach the other.
    EXPECT_EQ(expressions->valueText(expressions->evaluate(sum, *started)), "-48");
    EXPECT_EQ(expressions->valueText(expressions->evaluate(sum, *first)), "42");
}

TEST_P(USER_EXPRESSION_TEST, BooleansAreWrittenInTheDisplayLanguageUnlessEnglishIsAsked) {
    const std::size_t index = expressions->add(text({"actif", "on"}));
    ASSERT_NE(index, 0u);
    // Evaluated once and written several times below: the words are chosen when the text is made,
    // not when the value is computed.
    const CUserValue value = expressions->evaluate(index, *first);
    EXPECT_EQ(expressions->valueText(value, CBooleanWords::english), "TRUE");
    EXPECT_EQ(expressions->valueText(value, CBooleanWords::display),
              language == LANG_FRENCH ? "VRAI" : "TRUE");
    // The display language is the window's, whatever the model's vocabulary.
    message_catalogue().set_language(language == LANG_FRENCH ? LANG_ENGLISH : LANG_FRENCH);
    EXPECT_EQ(expressions->valueText(value, CBooleanWords::display),
              language == LANG_FRENCH ? "TRUE" : "VRAI");
    EXPECT_EQ(expressions->valueText(value, CBooleanWords::english), "TRUE");
}

TEST_P(USER_EXPRESSION_TEST, RefusedTextsGiveNoIndexAndHandBackTheirMessages) {
    const struct {
        TWO_TEXTS text;
        // With DOMAIN_NONE the text itself is at fault; with any other domain the text is well
        // formed and only its result does not fit.
        std::int32_t domain;
        TWO_TEXTS message;
    } cases[] = {
        {{"vitesse(nulle_part) + 1", "speed(nowhere) + 1"},
         DOMAIN_NONE,
         {"L'objet nulle_part est inconnu", "the object nowhere is unknown"}},
        {{"vitesse + 1", "speed + 1"},
         DOMAIN_NONE,
         {"L'attribut ou la constante vitesse(GLOBAL) est inconnu",
          "the attribute or the constant speed(GLOBAL) is unknown"}},
        {{"niveau +", "level +"}, DOMAIN_NONE, {"'+'", "'+'"}},
        {{"actif + 'arret'", "on + 'idle'"},
         DOMAIN_NONE,
         {"Operandes de + incompatibles", "operands of + don't match"}},
        // Each vocabulary's keywords are names in the other one.
        {{"actif AND marche(pompe)", "on ET running(pump)"},
         DOMAIN_NONE,
         {"Erreur sur 'AND'", "Error on 'ET'"}},
        {{"niveau + 1", "level + 1"},
         DOMAIN_BOOLEEN,
         {"L'expression n'est pas du domaine BOOLEEN",
          "the expression is not within the domain BOOLEAN"}},
        {{"debit", "flow"},
         DOMAIN_ENTIER,
         {"L'expression n'est pas du domaine ENTIER",
          "the expression is not within the domain INTEGER"}},
        {{"regime(pompe)", "mode(pump)"},
         DOMAIN_REEL,
         {"L'expression n'est pas du domaine REEL",
          "the expression is not within the domain REAL"}},
        {{"niveau", "level"},
         DOMAIN_SYMBOLIC,
         {"L'expression n'est pas du domaine", "the expression is not within the domain"}},
    };
    // The reporter keeps two counts. The total must grow with each refusal, while the current
    // count, error_count(), must stay at 0.
    ERROR_REPORTER& reporter = process_reporter();
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.text));
        // Read again for each case, since every refusal raises the total.
        const int total = reporter.total_error_count();
        EXPECT_EQ(expressions->add(text(c.text), c.domain), 0u);
        const std::string& messages = expressions->lastMessages();
        // Only a part of the message is given, as the full text also says where the error is. An
        // attribute named without an object is looked up in GLOBAL, which is why `speed + 1` is
        // refused as speed(GLOBAL).
        EXPECT_TRUE(contains(messages, text(c.message)));
        EXPECT_GT(reporter.total_error_count(), total); // the parse did report
        // ... but one mistyped expression is no error of the session.
        EXPECT_EQ(reporter.error_count(), 0);
        EXPECT_FALSE(reporter.has_accumulator());
    }
    // Refused texts take no place in the list, whatever the reason for the refusal.
    EXPECT_EQ(expressions->size(), 0u);
}

TEST_P(USER_EXPRESSION_TEST, ATextWithoutExpressionIsRefusedWithAMessage) {
    for (const char* blank : {"", "   ", "\t\n"}) {
        SCOPED_TRACE(blank);
        EXPECT_EQ(expressions->add(blank), 0u);
        // A blank text holds nothing for a syntax error to point at, so it has a message of its
        // own, in the language of the model.
        EXPECT_TRUE(contains(expressions->lastMessages(),
                             language == LANG_FRENCH ? "Le texte ne contient aucune expression."
                                                     : "The text holds no expression."));
    }
}

// Widening goes from boolean to integer to real: TRUE becomes 1, and level 2 asked as a real is
// still written "2". The other way is refused, as the `flow` case for an integer domain in the
// test above shows.
TEST_P(USER_EXPRESSION_TEST, AnExpectedDomainAcceptsWhatItCanHoldAndWidensNumbers) {
    const struct {
        TWO_TEXTS text;
        std::int32_t expected;
        std::int32_t domain;
        const char* value;
    } cases[] = {
        {{"actif", "on"}, DOMAIN_BOOLEEN, DOMAIN_BOOLEEN, "TRUE"},
        {{"niveau", "level"}, DOMAIN_REEL, DOMAIN_REEL, "2"},
        {{"actif", "on"}, DOMAIN_ENTIER, DOMAIN_ENTIER, "1"},
        {{"actif", "on"}, DOMAIN_REEL, DOMAIN_REEL, "1"},
        {{"vitesse(pompe) * 2", "speed(pump) * 2"}, DOMAIN_ENTIER, DOMAIN_ENTIER, "6"},
        {{"'panne'", "'failed'"}, DOMAIN_SYMBOLIC, DOMAIN_SYMBOLIC, "'panne'|'failed'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.text));
        const std::size_t index = expressions->add(text(c.text), c.expected);
        ASSERT_NE(index, 0u) << expressions->lastMessages();
        // The domain reported is the one asked for, not the one the text would have by itself:
        // `level` alone is an integer, here it is a real.
        EXPECT_EQ(expressions->domain(index), c.domain);
        const CUserValue value = expressions->evaluate(index, *first);
        EXPECT_TRUE(value.ok);
        std::string expected = c.value;
        if (std::size_t bar = expected.find('|'); bar != std::string::npos)
            expected = language == LANG_FRENCH ? expected.substr(0, bar) : expected.substr(bar + 1);
        EXPECT_EQ(expressions->valueText(value, CBooleanWords::english), expected);
    }
}

TEST_P(USER_EXPRESSION_TEST, TheTextFormNamesEveryAttributeWithItsObject) {
    const std::size_t index =
        expressions->add(text({"(niveau + vitesse DE pompe) * 2", "(level + speed OF pump) * 2"}));
    ASSERT_NE(index, 0u);
    // printed() is rebuilt from the expression, whereas text() gives back what was typed. `speed
    // OF pump` comes out as `speed(pump)`, a bare `level` gets its GLOBAL, and the parentheses the
    // product needs are kept.
    EXPECT_EQ(expressions->printed(index), language == LANG_FRENCH
                                               ? "(niveau(GLOBAL) + vitesse(pompe)) * 2"
                                               : "(level(GLOBAL) + speed(pump)) * 2");
}

TEST_P(USER_EXPRESSION_TEST, SequenceFunctionsReadThePredecessorsOfTheState) {
    const std::size_t integral = expressions->add(text({"INTEGRALE(debit)", "INTEGRAL(flow)"}));
    const std::size_t date = expressions->add(text({"DATE_COURANTE", "CURRENT_DATE"}));
    const std::size_t ran =
        expressions->add(text({"DEJA_REALISE(marche(pompe))", "ALREADY_REALIZED(running(pump))"}));
    const std::size_t time =
        expressions->add(text({"TEMPS_DE_SEJOUR(marche(pompe))", "STATE_TIME(running(pump))"}));
    const std::size_t plain = expressions->add(text({"debit", "flow"}));
    // The answer is known as soon as the text is read, before any evaluation. A caller can use it
    // to tell which expressions need a state of a sequence.
    for (std::size_t index : {integral, date, ran, time})
        EXPECT_TRUE(expressions->usesSequenceFunctions(index)) << index;
    EXPECT_FALSE(expressions->usesSequenceFunctions(plain));

    TLV_STATE_INT* started = step(*first); // date 2: the pump runs
    ASSERT_NE(started, nullptr);
    // Changed by hand after the state was planned, so the second interval contributes 10 * 3 = 30
    // on top of the 1.5 * 2 = 3 of the first. The breakdown itself sets the flow to 0 only from
    // date 5 on.
    started->setAttributeValue(attribute("GLOBAL", language == LANG_FRENCH ? "debit" : "flow"),
                               ValueRecord::ofReal(10.0));
    TLV_STATE_INT* broken = step(*started); // date 5: the pump has stopped for good
    ASSERT_NE(broken, nullptr);
    // The expected integral and sojourn below are worked out from this date, so there is no point
    // in going on if it differs.
    ASSERT_EQ(broken->date, 5.0);

    const struct {
        std::size_t index;
        TLV_STATE_INT* state;
        const char* value;
    } cases[] = {
        {integral, first.get(), "0"}, {integral, started, "3"}, // 1.5 during [0, 2)
        {integral, broken, "33"},                               // and 10 during [2, 5)
        {date, first.get(), "0"},     {date, broken, "5"},      {ran, first.get(), "FALSE"},
        {ran, started, "TRUE"},       {ran, broken, "TRUE"}, // it no longer runs, but it did
        {time, started, "0"},         {time, broken, "3"},
    };
    for (const auto& c : cases) {
        // The same expression appears with several states, so the date is needed to tell which
        // case failed.
        SCOPED_TRACE(expressions->text(c.index) + " at " + std::to_string(c.state->date));
        const CUserValue value = expressions->evaluate(c.index, *c.state);
        EXPECT_TRUE(value.ok);
        EXPECT_EQ(expressions->valueText(value, CBooleanWords::english), c.value);
    }
}

// The reference values of the engine model belong to no state and have no predecessors, so an
// integral cannot be computed from them, while a plain expression can.
TEST_P(USER_EXPRESSION_TEST, ValuesOutsideASequenceRefuseSequenceFunctionsOnly) {
    const std::size_t integral = expressions->add(text({"INTEGRALE(debit)", "INTEGRAL(flow)"}));
    const std::size_t plain = expressions->add(text({"debit * 2", "flow * 2"}));
    // Random draws need no sequence.
    const std::size_t draw = expressions->add(
        text({"RAND < 1.0 ET RAND_EXP(taux) >= 0.0", "RAND < 1.0 AND RAND_EXP(rate) >= 0.0"}));
    ASSERT_NE(integral, 0u);
    ASSERT_NE(plain, 0u);
    ASSERT_NE(draw, 0u);
    // Random functions do not count as sequence functions. The text is chosen to be true whatever
    // is drawn, so the test does not depend on the generator's state.
    EXPECT_FALSE(expressions->usesSequenceFunctions(draw));
    // Fixes the message language, so that one English text can be compared for both vocabularies.
    message_catalogue().set_language(LANG_ENGLISH);
    // Unlike add(), which hands its messages back through lastMessages(), evaluate() reports to
    // the process reporter. The text must be read before the accumulator is removed.
    process_reporter().install_accumulator();
    const CUserValue refused = expressions->evaluate(integral, engine->referenceValues);
    const CUserValue value = expressions->evaluate(plain, engine->referenceValues);
    const std::string messages = process_reporter().accumulated_text();
    process_reporter().remove_accumulator();
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(contains(messages, "The expression " + expressions->text(integral) +
                                       " uses sequence functions"));
    EXPECT_TRUE(value.ok);
    EXPECT_EQ(expressions->valueText(value), "3");
    const CUserValue drawn = expressions->evaluate(draw, engine->referenceValues);
    EXPECT_TRUE(drawn.ok);
    EXPECT_EQ(expressions->valueText(drawn, CBooleanWords::english), "TRUE");
}

TEST_P(USER_EXPRESSION_TEST, AnEvaluationErrorIsReportedAndGivesTheNeutralValue) {
    const std::size_t index =
        expressions->add(text({"debit / (niveau - 2)", "flow / (level - 2)"}));
    // The text is accepted: level is 2 only in the state, so the division by zero cannot be seen
    // before the evaluation.
    ASSERT_NE(index, 0u);
    message_catalogue().set_language(LANG_ENGLISH);
    process_reporter().install_accumulator();
    const CUserValue value = expressions->evaluate(index, *first);
    const std::string messages = process_reporter().accumulated_text();
    process_reporter().remove_accumulator();
    // The value can still be written, as 0, so only `ok` tells a failed evaluation from a true
    // zero.
    EXPECT_FALSE(value.ok);
    EXPECT_TRUE(contains(messages, "Zero divide."));
    EXPECT_EQ(expressions->valueText(value), "0");
}

TEST_P(USER_EXPRESSION_TEST, ASymbolTheModelNeverNamesKeepsItsName) {
    // One text serves both vocabularies because a quoted symbol is not a keyword and is not looked
    // up among the model's names.
    const std::size_t alone = expressions->add("'nulle_part'");
    const std::size_t compared =
        expressions->add(text({"regime(pompe) <> 'nulle_part'", "mode(pump) <> 'nulle_part'"}));
    ASSERT_NE(alone, 0u);
    ASSERT_NE(compared, 0u);
    EXPECT_EQ(expressions->valueText(expressions->evaluate(alone, *first)), "'nulle_part'");
    // The pump's mode is a known symbol and the new one equals none of the model's, so the
    // comparison is true.
    EXPECT_EQ(expressions->evaluate(compared, *first).value.payload.boolean, 1);
}

TEST_P(USER_EXPRESSION_TEST, ClearForgetsTheNamesAndNodesAddedAndEveryIndex) {
    // Sizes taken before anything is added. After clear() the tables must be back to exactly
    // these, in the loaded model and in the engine model.
    const std::size_t pool = front.symbols.pool_size();
    const std::size_t nodes = front.expressions.size();
    const std::size_t compiled = front.expressions.compiled().size();
    const std::size_t enginePool = engine->symbols.pool_size();
    const std::size_t engineNodes = engine->evalExpressions.size();

    // The symbol is new to both models, so reading it must intern it in the loaded model's table
    // and in the engine's.
    const std::size_t kept =
        expressions->add(text({"regime(pompe) = 'jamais_vu'", "mode(pump) = 'jamais_vu'"}));
    ASSERT_NE(kept, 0u);
    // A refused text gives no index but still leaves names behind, so clear() has to undo these
    // too.
    EXPECT_EQ(expressions->add("inconnu(nulle_part)"), 0u); // its names are interned all the same
    EXPECT_NE(front.symbols.find("jamais_vu"), 0u);
    EXPECT_NE(front.symbols.find("nulle_part"), 0u);
    EXPECT_NE(engine->symbols.find("jamais_vu"), 0u);
    EXPECT_GT(front.expressions.compiled().size(), compiled);
    EXPECT_EQ(engine->evalExpressions.size(), engineNodes); // the engine's own table is untouched

    expressions->clear();
    EXPECT_EQ(front.symbols.pool_size(), pool);
    EXPECT_EQ(front.expressions.size(), nodes);
    EXPECT_EQ(front.expressions.compiled().size(), compiled);
    EXPECT_EQ(front.symbols.find("jamais_vu"), 0u);
    EXPECT_EQ(front.symbols.find("nulle_part"), 0u);
    EXPECT_EQ(engine->symbols.pool_size(), enginePool);
    EXPECT_EQ(engine->symbols.find("jamais_vu"), 0u);
    // The model's own names are all still there.
    EXPECT_NE(front.symbols.find(pumpName()), 0u);
    EXPECT_EQ(expressions->size(), 0u);

    // An index of the stopped simulation names nothing, not even a later expression.
    EXPECT_FALSE(expressions->valid(kept));
    // Asking for the text of a dead index is allowed and gives an empty one, whereas evaluating it
    // fails and reports a message naming the index.
    EXPECT_EQ(expressions->text(kept), "");
    process_reporter().install_accumulator();
    EXPECT_FALSE(expressions->evaluate(kept, *first).ok);
    const std::string messages = process_reporter().accumulated_text();
    process_reporter().remove_accumulator();
    EXPECT_TRUE(contains(messages, std::to_string(kept)));
    const std::size_t again = expressions->add(text({"niveau", "level"}));
    EXPECT_NE(again, 0u);
    // Numbering goes on after clear() instead of starting over, so an index kept from before
    // cannot come to mean another expression.
    EXPECT_NE(again, kept);
    EXPECT_EQ(expressions->valueText(expressions->evaluate(again, *first)), "2");
}

TEST_P(USER_EXPRESSION_TEST, ReadingCollectsOnItsOwnAndGivesTheOuterCollectionBack) {
    ERROR_REPORTER& reporter = process_reporter();
    // Plays the part of a caller that is already collecting when an expression is read.
    reporter.install_accumulator();
    reporter.report("VER_unknown_object", 1, "before");
    CUserExpressionParse parsed;
    EXPECT_EQ(parseUserExpression(front, language, text({"vitesse(x)", "speed(x)"}), 0, parsed),
              0u);
    // The reading starts with an empty collection, so what the caller had reported before does not
    // end up among its messages.
    EXPECT_EQ(parsed.messages.find("before"), std::string::npos);
    ASSERT_TRUE(reporter.has_accumulator());
    reporter.report("VER_unknown_object", 1, "after");

    EXPECT_NE(parseUserExpression(front, language, text({"niveau", "level"}), DOMAIN_REEL, parsed),
              0u);
    EXPECT_EQ(parsed.domain, DOMAIN_REEL);
    // `parsed` is reused after a refusal, so a successful reading has to clear the messages of the
    // one before.
    EXPECT_EQ(parsed.messages, "");
    // The index is the compiled root in the container, widened to the domain asked.
    ASSERT_TRUE(front.expressions.compiled().valid(parsed.compiled));
    // `level` is an integer and a real was asked for, so a conversion node is placed on top of the
    // attribute and becomes the root.
    EXPECT_EQ(front.expressions.compiled()[parsed.compiled].code, OP_INTEGER_TO_REAL);

    // What the caller collected around both readings is still there, and nothing of theirs.
    const std::string outer = reporter.accumulated_text();
    EXPECT_TRUE(contains(outer, "before"));
    EXPECT_TRUE(contains(outer, "after"));
    EXPECT_FALSE(contains(outer, "(x)"));
    // Exactly the caller's two. The message about the unknown object `x`, reported between them,
    // went to `parsed` only.
    ASSERT_EQ(reporter.accumulated_messages().size(), 2u);
    EXPECT_EQ(reporter.accumulated_messages()[1].key, "VER_unknown_object");
    reporter.remove_accumulator();
    // The keyword catalogue goes back to what it was.
    EXPECT_EQ(model_keyword_catalogue().language(), language);
}

TEST_P(USER_EXPRESSION_TEST, AnActionCollectingAroundAReadingKeepsEveryMessageOfItsOwn) {
    ERROR_REPORTER& reporter = process_reporter();
    CUserExpressionParse parsed;
    // The same nesting through runCollecting, which installs a collection for the action and takes
    // it away again, as the check after it shows.
    const CActionResult result = runCollecting([&] {
        reporter.report("VER_unknown_object", 1, "first");
        parseUserExpression(front, language, text({"vitesse(x)", "speed(x)"}), 0, parsed);
        reporter.report("VER_unknown_object", 1, "last");
        return true;
    });
    EXPECT_FALSE(reporter.has_accumulator());
    // Had the reading dropped the outer collection, "first" would be lost; had it shared it, there
    // would be three messages here.
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_TRUE(contains(result.messages[0].text, "first"));
    EXPECT_TRUE(contains(result.messages[1].text, "last"));
    EXPECT_NE(parsed.messages, "");
}

TEST_P(USER_EXPRESSION_TEST, AttributesAreReadTheWayTheEngineReadsThem) {
    // Without initial values the engine keeps attribute references, which compute an initial
    // value on demand; value slots would read the zeroed buffer.
    std::unique_ptr<TLV_MODEL> bare = compileEngine(front, false);
    ASSERT_NE(bare, nullptr);
    // A second set of expressions on the same loaded model, tied to the engine model without
    // initial values. It is declared after `bare`, so it is destroyed first.
    CUserExpressions onBare(front, *bare, language);
    const std::size_t index = onBare.add(text({"niveau + vitesse(pompe)", "level + speed(pump)"}));
    ASSERT_NE(index, 0u);
    const CUserValue value = onBare.evaluate(index, bare->referenceValues);
    EXPECT_TRUE(value.ok);
    // 2 + 3, the initial values of the model text, although the engine model was completed without
    // them.
    EXPECT_EQ(onBare.valueText(value), "5");
}

TEST_P(USER_EXPRESSION_TEST, AnEngineModelOfAnotherModelRefusesTheExpressions) {
    // The other vocabulary's model has the same shape under other names: the numbers agree,
    // the attributes do not.
    PARSE_PARAM other;
    // Cleared again so that the second load finds its own language. The process-wide languages may
    // differ from the fixture's `language` from here on, but text() uses the member and still
    // gives the wording of `front`.
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    ASSERT_TRUE(load(
        other, fixture(std::string("expressions/") + vocabularies[1 - GetParam()].file).c_str()));
    std::unique_ptr<TLV_MODEL> otherEngine = compileEngine(other, true);
    ASSERT_NE(otherEngine, nullptr);
    // Pairs the loaded model of one vocabulary with the engine model of the other.
    CUserExpressions mismatched(front, *otherEngine, language);
    // The text is correct for `front`, so the refusal can only come from comparing the attribute
    // with its counterpart in the engine model.
    EXPECT_EQ(mismatched.add(text({"niveau + 1", "level + 1"})), 0u);
    EXPECT_EQ(mismatched.size(), 0u);
    const std::size_t constant = mismatched.add("1 + 2"); // it names no attribute
    ASSERT_NE(constant, 0u);
    // Without an attribute there is nothing to mismatch, so the constant is accepted and evaluated
    // with the values of its own engine model.
    EXPECT_TRUE(mismatched.evaluate(constant, otherEngine->referenceValues).ok);
    // Values of another engine model would be read at the wrong places.
    EXPECT_FALSE(mismatched.evaluate(constant, *first).ok);
}

// Covers two ways of nesting deeply: a sum that gains one level with each of its 20000 terms, and
// 3000 parentheses around a single number. A function calling itself once per level could run out
// of stack on such texts.
TEST_P(USER_EXPRESSION_TEST, LongExpressionsAreCopiedAndEvaluatedWithoutDeepRecursion) {
    const struct {
        std::string text;
        const char* value;
    } cases[] = {
        {[] {
             std::string sum = "0";
             for (int i = 0; i < 20000; ++i)
                 sum += " + 1";
             return sum;
         }(),
         "20000"},
        {std::string(3000, '(') + "2" + std::string(3000, ')') + " * 3", "6"},
    };
    for (const auto& c : cases) {
        const std::size_t index = expressions->add(c.text);
        // Cut to 500 characters, because a message about such a text could be very long.
        ASSERT_NE(index, 0u) << expressions->lastMessages().substr(0, 500);
        EXPECT_EQ(expressions->valueText(expressions->evaluate(index, *first)), c.value);
    }
}

// --- value texts ---

TEST(ValueText, EveryDomainIsWrittenAsTheStateViewWritesIt) {
    // The table stands alone, with no model behind it: a value text needs only the domain, the
    // record and the symbol names.
    SYMBOL_TAB symbols;
    const SYMBOL busy = symbols.intern("busy");
    // Reals are written with six significant digits, so 1234567 becomes 1.23457e+06 while 123456
    // stays whole. The smallest integer is spelled as a subtraction because 2147483648 does not
    // fit in an int. A domain without a value text, or a record that holds nothing, gives an empty
    // text.
    const struct {
        std::int32_t domain;
        ValueRecord value;
        const char* text;
    } cases[] = {
        {DOMAIN_BOOLEEN, ValueRecord::ofBoolean(true), "TRUE"},
        {DOMAIN_BOOLEEN, ValueRecord::ofBoolean(false), "FALSE"},
        {DOMAIN_ENTIER, ValueRecord::ofInteger(0), "0"},
        {DOMAIN_ENTIER, ValueRecord::ofInteger(-2147483647 - 1), "-2147483648"},
        {DOMAIN_REEL, ValueRecord::ofReal(0.0), "0"},
        {DOMAIN_REEL, ValueRecord::ofReal(2.5), "2.5"},
        {DOMAIN_REEL, ValueRecord::ofReal(-0.1), "-0.1"},
        {DOMAIN_REEL, ValueRecord::ofReal(1.0 / 3.0), "0.333333"},
        {DOMAIN_REEL, ValueRecord::ofReal(123456.0), "123456"},
        {DOMAIN_REEL, ValueRecord::ofReal(1234567.0), "1.23457e+06"},
        {DOMAIN_REEL, ValueRecord::ofReal(0.0001), "0.0001"},
        {DOMAIN_REEL, ValueRecord::ofReal(0.00001234), "1.234e-05"},
        {DOMAIN_REEL, ValueRecord::ofReal(1e100), "1e+100"},
        {DOMAIN_REEL, ValueRecord::ofReal(std::numeric_limits<double>::infinity()), "inf"},
        {DOMAIN_SYMBOLIC, ValueRecord::ofSymbol(busy), "'busy'"},
        {4, ValueRecord::ofSymbol(busy), ""}, // an attribute holding objects
        {DOMAIN_NONE, ValueRecord::ofInteger(7), ""},
        {DOMAIN_ERROR, ValueRecord::ofInteger(7), ""},
        {DOMAIN_ENTIER, ValueRecord{}, ""}, // nothing was evaluated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueText(c.domain, c.value, symbols, CBooleanWords::english), c.text);
    }
    // A symbol of no model table writes empty quotes rather than reading beyond the table.
    EXPECT_EQ(valueText(DOMAIN_SYMBOLIC, ValueRecord::ofSymbol(1u << 30), symbols), "''");
}

TEST(ValueText, DisplayedBooleansFollowTheMessageLanguage) {
    SYMBOL_TAB symbols;
    const struct {
        LANGUAGE language;
        // With no language set, the display words are the French ones.
        const char *yes, *no;
    } cases[] = {{LANG_FRENCH, "VRAI", "FAUX"},
                 {LANG_ENGLISH, "TRUE", "FALSE"},
                 {LANG_NONE, "VRAI", "FAUX"}};
    for (const auto& c : cases) {
        message_catalogue().set_language(c.language);
        EXPECT_EQ(valueText(DOMAIN_BOOLEEN, ValueRecord::ofBoolean(true), symbols), c.yes);
        EXPECT_EQ(valueText(DOMAIN_BOOLEEN, ValueRecord::ofBoolean(false), symbols), c.no);
        // Asking for English gives TRUE under each of the three settings, so this form does not
        // depend on the display language.
        EXPECT_EQ(valueText(DOMAIN_BOOLEEN, ValueRecord::ofBoolean(true), symbols,
                            CBooleanWords::english),
                  "TRUE");
    }
    // These tests have no fixture to clean up after them, so the process-wide language is cleared
    // here.
    message_catalogue().set_language(LANG_NONE);
}

} // namespace
