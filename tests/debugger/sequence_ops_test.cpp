/// @file
/// Recording, replaying and verifying sequences against a scripted session: which session
/// operations a replay makes and in what order, where it stops and what it says, the validity
/// texts verification writes, its summary and its failures. This file's literals are compiled
/// to ISO-8859-1, like the texts inside the system.
#include "debugger/configuration.h"
#include "debugger/numbers.h"
#include "debugger/sequence_ops.h"
#include "debugger_test_support.h"

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

// Runs recording, replay and verification against a fake session that logs the calls made on it.
// The fake walks a fixed script of states: a start or a return to the beginning enters state 0, a
// choice alters only the current plan, and an accepted advance records what fired and enters the
// next state. Tests compare the returned stop, the reporter's text and often the call log. The log
// outlives a restart, so a test that compares the whole log after a start clears it first. The
// printer defined first lets a failed assertion show the fields of a stop.
void PrintTo(const CReplayStop& s, std::ostream* os) {
    *os << "{kind=" << static_cast<int>(s.kind) << " branch=" << s.branch
        << " transition=" << s.transition << "}";
}

namespace {

using Kind = CReplayStop::Kind;

/// A session whose states are written out in advance. Each state plans some rules, accepts
/// some choices and durations; `advance` moves to the next state of the script and records
/// what fired, as the simulation does: the planned rules due first.
class SCRIPTED_SESSION : public CSequenceSession {
public:
    // A rule's place in the list is its index, counted from 0, which plans and choices use.
    // Recorded steps hold that index plus one. Transitions count from 1 in both, which leaves 0
    // free to mean none.
    struct RULE {
        std::string name;
        std::string object;
        std::vector<std::string> transitions;
    };
    // The date is absolute, on the same scale as the state's date, so a plan dated like its state
    // is due now.
    struct PLAN {
        int transition = 0; ///< 0: not planned
        double date = 0.0;
    };
    // The script entry stays as written: choices go to a copy in `planning_`, so entering the
    // state again brings back its first plan.
    struct STATE {
        double date = 0.0;
        std::vector<PLAN> planning;                 ///< by rule index
        std::vector<std::pair<int, int>> choosable; ///< (rule index, transition) accepted
        double maxDuration = -1.0;                  ///< negative: any duration
        bool canAdvance = true;
    };

    /// Four rules, two of the same name in different objects, and four states.
    SCRIPTED_SESSION() {
        // The call logs show these indices: `setTransition 3 1` is `casse` of the `defaillance`
        // rule in P2.
        rules = {{"defaillance", "P1", {"casse"}},
                 {"reparation", "P1", {"remise"}},
                 {"demarrage", "P2", {"refus", "succes"}},
                 {"defaillance", "P2", {"casse"}}};
        // State 1 plans rule 1 for 150 but accepts choices for rule 2 only, which gives a planned
        // rule whose choice is refused. State 3 accepts a choice but cannot be left, which gives a
        // refused advance. The expected logs, stops and durations below depend on these numbers.
        script = {
            {0.0, {{1, 100.0}, {}, {}, {1, 200.0}}, {{0, 1}, {3, 1}}, 1000.0, true},
            {100.0, {{}, {1, 150.0}, {2, 100.0}, {}}, {{2, 1}, {2, 2}}, -1.0, true},
            {100.0, {{}, {1, 150.0}, {}, {1, 300.0}}, {{1, 1}, {3, 1}}, -1.0, true},
            {150.0, {{}, {}, {}, {1, 300.0}}, {{3, 1}}, -1.0, false},
        };
    }

    // --- adding ---
    bool hasSequence() const override { return running_; }
    std::vector<CRecordedStep> recordedSteps() const override { return steps_; }
    // Both numbers count from 1. A number outside the lists makes `at` throw, and so does 0, which
    // wraps to a huge index once one is subtracted.
    CSequenceTransition transitionNames(int rule, int transition) const override {
        const RULE& r = rules.at(static_cast<std::size_t>(rule - 1));
        return {r.name, r.object, r.transitions.at(static_cast<std::size_t>(transition - 1))};
    }

    // --- replaying ---
    bool isRunning() const override { return running_; }
    // State 0 is entered even when the result is false, so only the return value tells the caller
    // that the replay cannot go on.
    bool goToBeginning() override {
        calls.push_back("goToBeginning");
        // The counter is tested before it goes down. Set to 1, the first call sees 1 and carries
        // on, the second sees 0 and ends the simulation. The counter is then -1, which switches
        // the check off.
        if (replaysLeft_ >= 0 && replaysLeft_-- == 0)
            running_ = false;
        enter(0);
        return running_ && beginningRestored;
    }
    // Name and object must both match, as `defaillance` is at 0 for P1 and at 3 for P2. No match
    // gives -1, because 0 is a valid index.
    int findRule(const std::string& rule, const std::string& object) const override {
        for (std::size_t i = 0; i < rules.size(); ++i)
            if (rules[i].name == rule && rules[i].object == object)
                return static_cast<int>(i);
        return -1;
    }
    // Gives the position plus one, so `succes` in `demarrage` is 2 and 0 means not found. The
    // index must come from a successful `findRule`: -1 would make `at` throw.
    int findTransition(int ruleIndex, const std::string& transition) const override {
        const std::vector<std::string>& names =
            rules.at(static_cast<std::size_t>(ruleIndex)).transitions;
        auto found = std::find(names.begin(), names.end(), transition);
        return found == names.end() ? 0 : static_cast<int>(found - names.begin() + 1);
    }
    int plannedTransition(int ruleIndex) const override { return plan(ruleIndex).transition; }
    double plannedDate(int ruleIndex) const override { return plan(ruleIndex).date; }
    double stateDate() const override { return script.at(current_).date; }
    // The call is logged before the check, so a refused choice shows in the log too, while the
    // plan stays as it was.
    bool setTransition(int ruleIndex, int transition) override {
        calls.push_back("setTransition " + std::to_string(ruleIndex) + " " +
                        std::to_string(transition));
        const auto& accepted = script.at(current_).choosable;
        if (std::find(accepted.begin(), accepted.end(), std::pair{ruleIndex, transition}) ==
            accepted.end())
            return false;
        // The choice takes the state's own date and so becomes due at once. In state 0, choosing
        // rule 0 moves its failure from 100 to 0, ahead of rule 3 at 200, and the next advance
        // fires it alone.
        planning_.at(static_cast<std::size_t>(ruleIndex)) = {transition, stateDate()};
        return true;
    }
    // Only checks the limit and does not keep the duration, so the date that `advance` records
    // comes from the plan alone. The limit itself is accepted: in state 0 a duration of 1000
    // passes and 5000 is refused.
    bool setTransitionDuration(double duration, bool report) override {
        calls.push_back("duration " + formatReal(duration) + (report ? " reported" : " silent"));
        double limit = script.at(current_).maxDuration;
        return limit < 0 || duration <= limit;
    }
    // The mode is logged but has no effect on the move. The second test below keeps `enter` from
    // being asked for a state past the end of the script.
    bool advance(int mode) override {
        calls.push_back("advance " + std::to_string(mode));
        if (!script.at(current_).canAdvance || current_ + 1 >= script.size())
            return false;
        CRecordedStep step;
        // Starts above the scripted dates so that the first planned rule replaces it. Unplanned
        // rules must be skipped, since their default date of 0 would otherwise win.
        step.date = 1e100;
        for (const PLAN& p : planning_)
            if (p.transition != 0)
                step.date = std::min(step.date, p.date);
        // The exact comparison holds because `step.date` is a copy of one of these dates. Rules
        // planned for the same earliest date fire together in one step, listed in rule order.
        for (std::size_t r = 0; r < planning_.size(); ++r)
            if (planning_[r].transition != 0 && planning_[r].date == step.date)
                step.fired.push_back({static_cast<int>(r + 1), planning_[r].transition});
        // The last record belongs to the state being left. It is filled in and an empty one is
        // added for the state entered, so there is one more record than advances. State 0 must
        // have been entered before, as the list is empty until then.
        steps_.back() = step;
        steps_.push_back({});
        enter(current_ + 1);
        return true;
    }

    // --- verifying ---
    bool startSimulation() override {
        // Logged before a refusal, so a test can tell a refused start from one that was not
        // attempted.
        calls.push_back("start");
        if (!startAccepted)
            return false;
        running_ = true;
        steps_ = {{}};
        enter(0);
        return true;
    }
    // The steps and the current state are kept. Only the flag read by both `hasSequence` and
    // `isRunning` changes.
    void stopSimulation() override {
        calls.push_back("stop");
        running_ = false;
    }

    /// Stops running on its own once this many replays have begun (negative: never): the
    /// next one finds no simulation.
    void loseSimulationAfter(int replays) { replaysLeft_ = replays; }

    std::vector<RULE> rules;
    std::vector<STATE> script;
    bool startAccepted = true;
    bool beginningRestored = true;
    std::vector<std::string> calls;

private:
    // State 0 throws away the steps of the earlier walk and leaves the single empty record that
    // `advance` will fill.
    void enter(std::size_t state) {
        if (state == 0)
            steps_ = {{}};
        current_ = state;
        planning_ = script.at(state).planning;
        // A state may list fewer plans than there are rules: the rest become unplanned instead of
        // making `plan` throw.
        planning_.resize(rules.size());
    }
    // Reads the working copy, so a choice made in this state is seen here in place of the scripted
    // plan.
    PLAN plan(int ruleIndex) const { return planning_.at(static_cast<std::size_t>(ruleIndex)); }

    bool running_ = false;
    std::size_t current_ = 0;
    std::vector<PLAN> planning_;
    std::vector<CRecordedStep> steps_;
    int replaysLeft_ = -1;
};

CSequenceTransition fired(const char* rule, const char* object, const char* transition) {
    return {rule, object, transition};
}

// The `true` marks the sequence as checked, so verification takes it unless a test clears the
// flag.
CRecordedSequence sequenceOf(std::vector<CSequenceBranch> branches) {
    return {"", true, {}, std::move(branches)};
}

/// The path of the script that every state accepts: a failure, the start that the state
/// plans by itself, a repair.
CRecordedSequence nominal() {
    // Durations are relative to the state being left: 100 in state 0, then 50 in state 2, lead
    // from date 0 to 150, the date of state 3. The branch without a duration asks for none, so no
    // duration call is made.
    return sequenceOf({{100.0, {fired("defaillance", "P1", "casse")}},
                       {std::nullopt, {fired("demarrage", "P2", "succes")}},
                       {50.0, {fired("reparation", "P1", "remise")}}});
}

// GoogleTest builds a new fixture for each test, so the session begins stopped, with an empty log.
class SequenceOpsTest : public ::testing::Test {
protected:
    SCRIPTED_SESSION session;
    SCRATCH_FOLDER scratch;
};

// ---------------------------------------------------------------------------------------------
// Adding the current sequence

TEST_F(SequenceOpsTest, WithoutASimulationSequenceNothingIsAdded) {
    // The list is not empty beforehand, to show that it is cleared even when there is nothing to
    // add.
    std::vector<std::size_t> numbers{7};
    EXPECT_EQ(sequenceFromSession(session, &numbers), std::nullopt);
    EXPECT_TRUE(numbers.empty());
}

TEST_F(SequenceOpsTest, StepsThatFiredBecomeBranchesTimedFromTheLastOneThatFired) {
    // The steps are given directly, since the script has no step without a firing. The names still
    // come from the base class's rules.
    struct STEPS_SESSION : SCRIPTED_SESSION {
        bool hasSequence() const override { return true; }
        std::vector<CRecordedStep> recordedSteps() const override {
            return {{{{1, 1}}, 2.5},
                    {{}, 3.0}, // interaction rules only: its number is used up
                    {{{3, 2}, {2, 1}}, 4.0},
                    {{{4, 1}}, 4.0},
                    {{}, 0.0}}; // the current state's record
        }
    } steps;
    std::vector<std::size_t> numbers;
    std::optional<CRecordedSequence> added = sequenceFromSession(steps, &numbers);
    ASSERT_TRUE(added.has_value());
    // The durations are differences between the dates of steps that fired: 2.5 from the start,
    // then 4.0 - 2.5 = 1.5, because the empty step at 3.0 does not move the base, then 4.0 - 4.0 =
    // 0.0. The `false` says that an added sequence starts unchecked.
    CRecordedSequence expected{
        "",
        false,
        {},
        {{2.5, {fired("defaillance", "P1", "casse")}},
         {1.5, {fired("demarrage", "P2", "succes"), fired("reparation", "P1", "remise")}},
         {0.0, {fired("defaillance", "P2", "casse")}}}};
    EXPECT_EQ(*added, expected);
    // The numbers are the steps' places counted from 1, one for each branch, with 2 skipped for
    // the step that fired nothing.
    EXPECT_EQ(numbers, (std::vector<std::size_t>{1, 3, 4}));
}

TEST_F(SequenceOpsTest, AFiringTheSessionCannotNameIsLeftOutOfItsBranch) {
    // A file needs every name: such a transition could neither be saved nor replayed.
    struct UNNAMED_SESSION : SCRIPTED_SESSION {
        bool hasSequence() const override { return true; }
        std::vector<CRecordedStep> recordedSteps() const override {
            return {{{{9, 1}, {1, 1}}, 1.0}, {{{9, 1}}, 3.0}, {{}, 0.0}};
        }
        // Rule 9 is beyond the four rules, so the base method would throw. The empty names stand
        // for a transition the session cannot name.
        CSequenceTransition transitionNames(int rule, int transition) const override {
            return rule <= 4 ? SCRIPTED_SESSION::transitionNames(rule, transition)
                             : CSequenceTransition{};
        }
    } unnamed;
    std::optional<CRecordedSequence> added = sequenceFromSession(unnamed);
    ASSERT_TRUE(added.has_value());
    // The second step did fire something, so its branch is kept although no transition is left in
    // it. Its duration is 3.0 - 1.0 = 2.0.
    EXPECT_EQ(added->branches, (std::vector<CSequenceBranch>{
                                   {1.0, {fired("defaillance", "P1", "casse")}}, {2.0, {}}}));
}

TEST_F(SequenceOpsTest, APathWalkedByHandIsAddedAndReplaysToTheSameState) {
    TEST_REPORTER messages;
    ASSERT_TRUE(session.startSimulation());
    // Rule 3 was planned for 200 and is now due at 0, so it fires before rule 0, planned for 100.
    // State 1 then fires rule 2 at its own date of 100. The dates 0 and 100 give the branch
    // durations 0.0 and 100.0 expected below.
    ASSERT_TRUE(session.setTransition(3, 1)); // the second pump fails first
    ASSERT_TRUE(session.advance(3));
    ASSERT_TRUE(session.advance(3)); // the start the state plans
    std::optional<CRecordedSequence> added = sequenceFromSession(session);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->branches,
              (std::vector<CSequenceBranch>{{0.0, {fired("defaillance", "P2", "casse")}},
                                            {100.0, {fired("demarrage", "P2", "succes")}}}));

    // Drops the calls of the walk by hand, so that only those of the replay are compared.
    session.calls.clear();
    EXPECT_EQ(replaySequence(session, *added, true, messages.reporter), CReplayStop{});
    EXPECT_EQ(messages.take(), "");
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"goToBeginning", "setTransition 3 1", "duration 0 reported",
                                        "advance 3", "duration 100 reported", "advance 3"}));
}

// ---------------------------------------------------------------------------------------------
// Replaying

TEST_F(SequenceOpsTest, AReplayChoosesOnlyWhatIsNotPlannedAndSetsDurationsBeforeAdvancing) {
    TEST_REPORTER messages;
    ASSERT_TRUE(session.startSimulation());
    session.calls.clear();
    EXPECT_EQ(replaySequence(session, nominal(), true, messages.reporter), CReplayStop{});
    EXPECT_EQ(messages.take(), "");
    // The start is planned by the state at its own date: choosing it again is not needed.
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"goToBeginning", "setTransition 0 1",
                                        "duration 100 reported", "advance 3", "advance 3",
                                        "setTransition 1 1", "duration 50 reported", "advance 3"}));
}

TEST_F(SequenceOpsTest, EachWayAReplayStopsIsFoundAndReportedInBothLanguages) {
    // A null text is not used here: the empty string means that the replay itself adds no message.
    // The stops count branches and transitions from 0.
    struct CASE {
        const char* what;
        CRecordedSequence sequence;
        CReplayStop stop;
        const char* english;
        const char* french;
    };
    const CSequenceBranch failure{100.0, {fired("defaillance", "P1", "casse")}};
    // A leading `failure` branch brings the session to state 1, dated 100. There rule 3 has no
    // plan and is not accepted, while rule 1 is planned for 150, not for now, so it has to be
    // chosen and is refused. Both give the same stop and the same kind of text.
    const CASE cases[] = {
        {"a rule that no longer exists",
         sequenceOf({failure, {std::nullopt, {fired("vanne", "V1", "ouverture")}}}),
         {Kind::transition, 1, 0},
         "Error   : The rule vanne(V1) can't be found\n",
         "Erreur  : La règle vanne(V1) est introuvable\n"},
        {"a rule name known only in another object",
         sequenceOf({{std::nullopt, {fired("reparation", "P2", "remise")}}}),
         {Kind::transition, 0, 0},
         "Error   : The rule reparation(P2) can't be found\n",
         "Erreur  : La règle reparation(P2) est introuvable\n"},
        {"a transition the rule does not have",
         sequenceOf({{std::nullopt,
                      {fired("defaillance", "P1", "casse"), fired("defaillance", "P1", "fuite")}}}),
         {Kind::transition, 0, 1},
         "Error   : The transition fuite can't be found in the rule defaillance(P1)\n",
         "Erreur  : La transition fuite est introuvable dans la règle defaillance(P1)\n"},
        {"a rule the state does not plan",
         sequenceOf({failure, {std::nullopt, {fired("defaillance", "P2", "casse")}}}),
         {Kind::transition, 1, 0},
         "Error   : The transition casse(P2) can't be fired\n",
         "Erreur  : La transition casse(P2) ne peut être tirée\n"},
        {"a planned rule whose choice the state refuses",
         sequenceOf({failure, {std::nullopt, {fired("reparation", "P1", "remise")}}}),
         {Kind::transition, 1, 0},
         "Error   : The transition remise(P1) can't be fired\n",
         "Erreur  : La transition remise(P1) ne peut être tirée\n"},
        // The session reports these itself.
        {"a refused duration",
         sequenceOf({{5000.0, failure.transitions}}),
         {Kind::branch, 0, 0},
         "",
         ""},
        {"an advance from the last state",
         [] {
             // The three nominal branches end in state 3, where rule 3 can still be chosen. It is
             // the advance that is refused, so the stop names branch 3, the fourth, and no
             // transition.
             CRecordedSequence s = nominal();
             s.branches.push_back({std::nullopt, {fired("defaillance", "P2", "casse")}});
             return s;
         }(),
         {Kind::branch, 3, 0},
         "",
         ""},
    };
    for (const CASE& c : cases) {
        for (LANGUAGE language : {LANG_ENGLISH, LANG_FRENCH}) {
            TEST_REPORTER messages(language);
            // Starting again is needed for each language only to be sure of a running session. The
            // second replay below starts from the first state by itself.
            ASSERT_TRUE(session.startSimulation());
            EXPECT_EQ(replaySequence(session, c.sequence, true, messages.reporter), c.stop)
                << c.what;
            EXPECT_EQ(messages.take(), language == LANG_ENGLISH ? c.english : c.french) << c.what;
            // Without reporting, the same stop and not a word.
            EXPECT_EQ(replaySequence(session, c.sequence, false, messages.reporter), c.stop)
                << c.what;
            EXPECT_EQ(messages.take(), "") << c.what;
        }
    }
}

TEST_F(SequenceOpsTest, ATransitionPlannedLaterIsChosenForNow) {
    // The failure of the first pump is planned, but at 100 while the state is at 0.
    TEST_REPORTER messages;
    ASSERT_TRUE(session.startSimulation());
    session.calls.clear();
    CRecordedSequence sequence =
        sequenceOf({{std::nullopt, {fired("defaillance", "P1", "casse")}}});
    EXPECT_EQ(replaySequence(session, sequence, false, messages.reporter), CReplayStop{});
    // The plan's date of 100 differs from the state's 0, so the choice is made. Without a duration
    // in the branch, `advance` follows directly.
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"goToBeginning", "setTransition 0 1", "advance 3"}));
}

TEST_F(SequenceOpsTest, AReplayThatCannotBeginSaysSoApartFromTheSequence) {
    TEST_REPORTER messages;
    // No simulation at all: nothing is asked of the session.
    EXPECT_EQ(replaySequence(session, nominal(), true, messages.reporter).kind, Kind::notRunning);
    EXPECT_EQ(messages.take(), "Error   : No simulation is running\n");
    EXPECT_EQ(replaySequence(session, nominal(), false, messages.reporter).kind, Kind::notRunning);
    EXPECT_EQ(messages.take(), "");
    // The flag is tested before the session is asked to go anywhere, so even `goToBeginning` is
    // absent from the log.
    EXPECT_TRUE(session.calls.empty());

    // A first state that cannot be restored: the session has said why.
    ASSERT_TRUE(session.startSimulation());
    session.beginningRestored = false;
    session.calls.clear();
    // The session still counts as running here. This kind therefore also covers a replay that
    // could not get back to its first state.
    EXPECT_EQ(replaySequence(session, nominal(), true, messages.reporter).kind, Kind::notRunning);
    EXPECT_EQ(messages.take(), "");
    EXPECT_EQ(session.calls, std::vector<std::string>{"goToBeginning"});
}

TEST_F(SequenceOpsTest, FailureTextsNumberBranchesAndTransitionsFromOne) {
    struct CASE {
        CReplayStop stop;
        LANGUAGE language;
        const char* text;
    };
    // The stop counts from 0 and the text from 1: branch 11 and transition 4 read as 12 and 5. A
    // branch stop ignores its transition field, here 9, and the last two kinds give an empty text
    // whatever their numbers.
    const CASE cases[] = {
        {{Kind::transition, 0, 0}, LANG_FRENCH, "Erreur en branche 1 transition 1"},
        {{Kind::transition, 11, 4}, LANG_FRENCH, "Erreur en branche 12 transition 5"},
        {{Kind::transition, 1, 2}, LANG_ENGLISH, "Error in branch 2 transition 3"},
        {{Kind::branch, 2, 9}, LANG_FRENCH, "Erreur en branche 3"},
        {{Kind::branch, 0, 0}, LANG_ENGLISH, "Error in branch 1"},
        {{Kind::none, 3, 3}, LANG_FRENCH, ""},
        {{Kind::notRunning, 0, 0}, LANG_FRENCH, ""},
    };
    for (const CASE& c : cases) {
        TEST_REPORTER messages(c.language);
        EXPECT_EQ(failureText(c.stop, messages.reporter), c.text);
        EXPECT_EQ(messages.take(), "");
    }
}

// ---------------------------------------------------------------------------------------------
// Verifying

TEST_F(SequenceOpsTest, VerifyingAFileWritesEachValidityAndTheSummary) {
    TEST_REPORTER messages(LANG_FRENCH);
    CConfiguration configuration({}, scratch / "config", messages.reporter);
    configuration.selectFile("/modeles/pompes.tv");
    CSequenceList sequences{sequenceOf({})}; // replaced by the file's
    CVerificationResult result;
    const std::string output = scratch / "verifiees.fds";

    ASSERT_TRUE(verifySequences(session, sequences, fixture("verify/input.fds"), output,
                                &configuration, &result, messages.reporter));
    EXPECT_EQ(messages.take(),
              "Info    : Vérification terminée : 5 erreurs sur 7 séquences vérifiées\n");
    EXPECT_EQ(readWholeFile(output), readWholeFile(fixture("verify/expected_fr.fds")));
    // A successful write makes the output the model's sequence file. The failing case at the end
    // of these tests leaves the earlier one in place.
    EXPECT_EQ(configuration.current().sequenceFile, output);

    ASSERT_EQ(sequences.size(), 7u);
    EXPECT_TRUE(std::all_of(sequences.begin(), sequences.end(),
                            [](const CRecordedSequence& s) { return s.checked; }));
    EXPECT_EQ(result.verified, 7);
    EXPECT_EQ(result.errors, 5);
    // One stop for each sequence, in list order. The two default ones are the valid sequences and
    // the other five make up the error count.
    EXPECT_EQ(result.stops, (std::vector<CReplayStop>{{},
                                                      {},
                                                      {Kind::transition, 1, 0},
                                                      {Kind::transition, 0, 1},
                                                      {Kind::transition, 1, 0},
                                                      {Kind::branch, 0, 0},
                                                      {Kind::branch, 3, 0}}));
    // One simulation for all, stopped at the end; each replay from the first state, silently.
    EXPECT_EQ(std::count(session.calls.begin(), session.calls.end(), "start"), 1);
    EXPECT_EQ(session.calls.back(), "stop");
    EXPECT_EQ(std::count(session.calls.begin(), session.calls.end(), "goToBeginning"), 7);
    EXPECT_EQ(std::count(session.calls.begin(), session.calls.end(), "duration 100 reported"), 0);
    EXPECT_FALSE(session.isRunning());
}

TEST_F(SequenceOpsTest, OnlyCheckedSequencesAreVerifiedAndTheOthersKeepTheirValidity) {
    TEST_REPORTER messages;
    CRecordedSequence unchecked = nominal();
    unchecked.checked = false;
    // An earlier result, with a branch number that this run could not produce, so that a validity
    // written by mistake would show.
    unchecked.validity = SequenceValidity::failed("Error in branch 7");
    CRecordedSequence failing = sequenceOf({{5000.0, {fired("defaillance", "P1", "casse")}}});
    CSequenceList sequences{unchecked, nominal(), failing};
    CVerificationResult result;

    // Without an input file the list itself is verified, and without an output file nothing is
    // written, so no configuration is needed.
    ASSERT_TRUE(verifySequences(session, sequences, std::nullopt, std::nullopt, nullptr, &result,
                                messages.reporter));
    EXPECT_EQ(messages.take(),
              "Info    : Verification finished: 1 errors in 2 sequences verified\n");
    EXPECT_EQ(sequences[0].validity, SequenceValidity::failed("Error in branch 7"));
    EXPECT_EQ(sequences[1].validity, SequenceValidity::valid());
    EXPECT_EQ(sequences[2].validity, SequenceValidity::failed("Error in branch 1"));
    // The unchecked sequence also gets a default stop, which keeps the stops at the same places as
    // the list. A default stop alone therefore does not prove that a sequence was verified.
    EXPECT_EQ(result.stops, (std::vector<CReplayStop>{{}, {}, {Kind::branch, 0, 0}}));
    EXPECT_EQ(std::count(session.calls.begin(), session.calls.end(), "goToBeginning"), 2);
}

TEST_F(SequenceOpsTest, TheSummaryIsShownWhateverTheDisplayThreshold) {
    TEST_REPORTER messages;
    messages.reporter.set_minimum_criticity(6);
    CSequenceList sequences{nominal()};
    ASSERT_TRUE(verifySequences(session, sequences, std::nullopt, std::nullopt, nullptr, nullptr,
                                messages.reporter));
    EXPECT_EQ(messages.take(),
              "Info    : Verification finished: 0 errors in 1 sequences verified\n");
    // The summary gets through without a lasting change to the caller's threshold.
    EXPECT_EQ(messages.reporter.minimum_criticity(), 6);
}

TEST_F(SequenceOpsTest, AVerificationThatCannotBeDoneFailsWithItsReason) {
    const std::string previous = "<LISTE_SEQUENCES/>\n";
    // `loseAfter` goes to `loseSimulationAfter`, where -1 means that the simulation is kept. A
    // null `expected` asks only for some error message, for a case whose exact wording is not
    // compared.
    struct CASE {
        const char* what;
        CSequenceList sequences;
        std::optional<std::string> file;
        bool startAccepted;
        int loseAfter;
        const char* expected;
        std::vector<SequenceValidity> validities; ///< afterwards
        const char* firstCall;                    ///< "" when the session is never called
    };
    CRecordedSequence unchecked = nominal();
    unchecked.checked = false;
    // The first call shows the order of work: a file is read before the simulation starts, but the
    // search for checked sequences comes after the start. In the case of the lost simulation, the
    // first sequence keeps its valid result and the second keeps its default validity. A file that
    // cannot be read leaves the list empty.
    const CASE cases[] = {
        {"no sequence checked",
         {unchecked},
         std::nullopt,
         true,
         -1,
         "Error   : No sequence is selected\n",
         {{}},
         "start"},
        {"an empty list",
         {},
         std::nullopt,
         true,
         -1,
         "Error   : No sequence is selected\n",
         {},
         "start"},
        {"a simulation that does not start",
         {nominal()},
         std::nullopt,
         false,
         -1,
         "",
         {{}},
         "start"},
        {"a simulation lost after one replay",
         {nominal(), nominal()},
         std::nullopt,
         true,
         1,
         "Error   : No simulation is running\n",
         {SequenceValidity::valid(), {}},
         "start"},
        {"an unreadable sequence file",
         {nominal()},
         fixture("sequences/empty_objet.fds"),
         true,
         -1,
         nullptr,
         {},
         ""},
    };
    for (const CASE& c : cases) {
        // A fresh session for each case, because the log and the replay counter would carry over
        // from the one before.
        SCRIPTED_SESSION local;
        local.startAccepted = c.startAccepted;
        local.loseSimulationAfter(c.loseAfter);
        TEST_REPORTER messages;
        CSequenceList sequences = c.sequences;
        // Gives the output file known contents, so that the comparison below shows a failed
        // verification did not write over it.
        writeWholeFile(scratch / "out.fds", previous);

        EXPECT_FALSE(verifySequences(local, sequences, c.file, scratch / "out.fds", nullptr,
                                     nullptr, messages.reporter))
            << c.what;
        std::string reported = messages.take();
        if (c.expected != nullptr)
            EXPECT_EQ(reported, c.expected) << c.what;
        else
            EXPECT_NE(reported.find("Error   : "), std::string::npos) << c.what << reported;
        // Must stop the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(sequences.size(), c.validities.size()) << c.what;
        for (std::size_t i = 0; i < sequences.size(); ++i)
            EXPECT_EQ(sequences[i].validity, c.validities[i]) << c.what << " #" << i;
        EXPECT_EQ(readWholeFile(scratch / "out.fds"), previous) << c.what;
        if (*c.firstCall == '\0') {
            EXPECT_TRUE(local.calls.empty()) << c.what;
        } else {
            ASSERT_FALSE(local.calls.empty()) << c.what;
            EXPECT_EQ(local.calls.front(), c.firstCall) << c.what;
        }
        // Whatever went wrong, no simulation is left running.
        EXPECT_FALSE(local.isRunning()) << c.what;
    }
}

TEST_F(SequenceOpsTest, AVerificationFileThatCannotBeWrittenFailsTheVerification) {
    TEST_REPORTER messages;
    CConfiguration configuration({}, scratch / "config", messages.reporter);
    configuration.selectFile("/modeles/pompes.tv");
    configuration.setSequenceFile("/sequences/avant.fds");
    CSequenceList sequences{nominal()};
    const std::string output = scratch / "missing/out.fds";

    EXPECT_FALSE(verifySequences(session, sequences, std::nullopt, output, &configuration, nullptr,
                                 messages.reporter));
    // The summary comes before the error: the replays are finished and counted when the file is
    // written, so the result is false although no sequence failed.
    EXPECT_EQ(messages.take(), "Info    : Verification finished: 0 errors in 1 sequences verified\n"
                               "Error   : The file " +
                                   output + " can't be created.\n");
    EXPECT_EQ(configuration.current().sequenceFile, "/sequences/avant.fds");
    // The validity found by the replay stays in the list even though it could not be saved.
    EXPECT_EQ(sequences[0].validity, SequenceValidity::valid());
}

} // namespace
