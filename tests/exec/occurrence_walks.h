/// @file
/// Random models of occurrence rules (and, on demand, interaction rules) and random walks
/// along their sequences, for the tests that compare two ways of computing the same states.
#pragma once

#include "engine_test_support.h"
#include "exec/stage_program.h"
#include "exec/tlv_state.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

/// Occurrence rules of every law the planning treats apart (exponential, constant time,
/// instantaneous with alternatives), with conditions and parameters that read the model's
/// values, draw, divide by zero (a report) or give a NaN, and firings that change them.
class RANDOM_OCCURRENCES {
public:
    /// With `threeWays`, some instantaneous rules have a third transition, and their records
    /// more law values than a record keeps in place.
    explicit RANDOM_OCCURRENCES(unsigned seed, bool threeWays = false)
        : random_(seed), threeWays_(threeWays) {}

    /// With `interactions`, two stages of interaction rules (two turns, then one) that read
    /// and write the same values, so that the used-rules lists differ from state to state.
    std::string text(bool interactions = false) {
        std::string t = interactions ? "STEPS_ORDER s1 2 ; s2 1 ;\n" : "";
        t += "GLOBAL\n  ATTRIBUTE\n";
        for (const char* b : {"b0", "b1", "b2", "b3"})
            t += std::string("    ") + b + (pick(2) ? " = TRUE" : " = FALSE") +
                 " DOMAIN BOOLEAN ;\n";
        for (const char* i : {"i0", "i1", "i2"})
            t += std::string("    ") + i + " = " + std::to_string(pick(3)) + " DOMAIN INTEGER ;\n";
        t += "    x0 = 1.5 DOMAIN REAL ;\n    x1 = 3.0 DOMAIN REAL ;\n    x2 = 0.0 DOMAIN REAL ;\n";
        t += "  OCCURRENCE\n";
        const int rules = 4 + pick(10);
        for (int r = 0; r < rules; ++r) {
            const std::string n = std::to_string(r);
            t += "    o" + n;
            if (pick(4) != 0)
                t += " IF " + condition();
            switch (pick(5)) {
            case 0:
                t += " MAY_OCCUR TRANSITION c" + n + " DIST C_T (" + delay() + ")";
                break;
            case 1:
                t += " MAY_OCCUR TRANSITION a" + n + " DIST INS (" + probability() + ") INDUCING " +
                     action() + "\n      OR_ELSE TRANSITION b" + n + " DIST INS (" + probability() +
                     ")";
                if (threeWays_ && pick(2) == 0)
                    t += " INDUCING " + action() + "\n      OR_ELSE TRANSITION d" + n +
                         " DIST INS (" + probability() + ")";
                break;
            default:
                t += " MAY_OCCUR FAULT f" + n + " DIST EXP (" + rate() + ")";
            }
            t += " INDUCING " + action() + " ;\n";
        }
        if (!interactions)
            return t;
        t += "  INTERACTION\n";
        const int count = 3 + pick(8);
        for (int r = 0; r < count; ++r) {
            t += "    r" + std::to_string(r) + " STEP s" + std::to_string(1 + pick(2));
            if (pick(3) != 0)
                t += " IF " + condition();
            t += " THEN " + action();
            if (pick(2) == 0)
                t += " ELSE " + action();
            t += " ;\n";
        }
        return t;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    std::string condition() {
        switch (pick(7)) {
        case 0:
            return "b" + std::to_string(pick(4));
        case 1:
            return "NOT b" + std::to_string(pick(4));
        case 2:
            return "i" + std::to_string(pick(3)) + " < 2";
        case 3:
            return "x0 > 2.0";
        case 4:
            return "x0 / x2 > 1.0";
        case 5:
            return "b" + std::to_string(pick(4)) + " AND i0 = 0";
        default:
            return "b0 OR b1";
        }
    }
    std::string rate() {
        switch (pick(7)) {
        case 0:
            return "x0";
        case 1:
            return "x1 + i0";
        case 2:
            return "1.0 / x2";
        case 3:
            return "RAND + 0.5";
        case 4:
            return "SQRT(x0 - 2.0)";
        default:
            return std::to_string(1 + pick(3)) + ".0";
        }
    }
    std::string delay() { return pick(2) ? "x1" : std::to_string(1 + pick(4)) + ".0"; }
    std::string probability() { return pick(2) ? "0.4" : "x0 / 4.0"; }
    std::string action() {
        switch (pick(4)) {
        case 0:
            return "b" + std::to_string(pick(4)) + " <-- NOT b" + std::to_string(pick(4));
        case 1:
            return "i" + std::to_string(pick(3)) + " <-- i" + std::to_string(pick(3)) + " + 1";
        case 2:
            return "x0 <-- x0 + 0.5";
        default:
            return "x1 <-- x1 * 0.5";
        }
    }

    std::mt19937 random_;
    bool threeWays_ = false;
};

const char* const variables[] = {"b0", "b1", "b2", "b3", "i0", "i1", "i2", "x0", "x1", "x2"};

/// How a walk goes: how often it goes back to an earlier state, how often it only reads one,
/// and whether it ends by reading every state of the chain, and in which order.
struct WALK_OPTIONS {
    int backOneIn = 4;
    int readOneIn = 0; // 0: never
    /// How often it drops the successors of an earlier state before anything else touches it,
    /// as going back in a sequence does.
    int dropOneIn = 0;
    /// How often it reads, or edits and plans again, a state anywhere in the chain, keeping
    /// its successors, as a debugger looking back does.
    int readBehindOneIn = 0;
    int editBehindOneIn = 0;
    /// How often it drops the successors of one of the last hundred states of the chain.
    int dropBehindOneIn = 0;
    enum { NONE, NEWEST_FIRST, OLDEST_FIRST } readChain = NONE;
    /// After reading the chain, reads it again the other way.
    bool rereadChain = false;
    /// Each firing goes as the debugger's step does: the firing set noted, the successor made,
    /// then fired into and its phase run by `advanceInteractive`.
    bool interactive = false;
    /// How simultaneous candidates are treated (0: not checked).
    std::int32_t simultaneityMode = 0;
};

class OCCURRENCE_WALK_TEST : public ENGINE_TEST {
protected:
    /// How many states of the last walk's chain were kept as differences at its end.
    std::size_t keptAsDifferences = 0;
    /// How many states the last walk's chain had at its end.
    std::size_t chainLength = 0;
    /// How many of them were whole after the chain was read.
    std::size_t wholeAfterReading = 0;

    void SetUp() override {
        ENGINE_TEST::SetUp();
        occurrenceReports() = OCCURRENCE_REPORTS{true, true};
    }
    void TearDown() override {
        setStageProgramsEnabled(true);
        TLV_STATE::statesBehindAsDifferences = true;
        TLV_STATE::designationsThroughCandidates = true;
        TLV_STATE::dueListsKept = true;
        TLV_STATE::ratesInPlanningPass = true;
        TLV_STATE::settledRuns = true;
        TLV_STATE::recordsReused = true;
        copiesPassOverTheSame = true;
        ENGINE_TEST::TearDown();
    }

    static std::string number(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }

    std::string planned(const TLV_STATE_INT& state) {
        std::string t = "kind " + std::to_string(state.stateKind) + " next " +
                        number(state.nextDate) + " const " + number(state.nextConstantDate) +
                        " counts " + std::to_string(state.constantTimeCount) + "," +
                        std::to_string(state.timedCount) + "," +
                        std::to_string(state.alternativesCount) + " rate " + number(state.rateSum) +
                        " p " + number(state.stepProbability) + " active";
        for (std::uint32_t index : state.active())
            t += " " + std::to_string(index);
        for (const RULE_RECORD& record : state.records()) {
            t += " [" + number(record.date) + " " + std::to_string(record.choice) +
                 (record.valued ? " v" : " -") + (record.evaluated ? " e" : " -") +
                 (record.held ? " h" : " -");
            for (double v : record.lawValues)
                t += " " + number(v);
            t += "]";
        }
        t += " used";
        for (std::int32_t entry : state.usedRules())
            t += " " + std::to_string(entry);
        return t + "\n";
    }

    void setValue(TLV_STATE_INT& state, const char* name, int v) {
        ATTRIBUTE_INFO& info = attribute("GLOBAL", name);
        if (info.domain == DOMAIN_BOOLEEN)
            state.setAttributeValue(info, ValueRecord::ofBoolean(v % 2 != 0));
        else if (info.domain == DOMAIN_REEL)
            state.setAttributeValue(info, ValueRecord::ofReal(v * 0.75));
        else
            state.setAttributeValue(info, ValueRecord::ofInteger(v));
    }

    /// A walk of `steps` operations from the first state of a fresh model of `text`: a
    /// firing from the last state or an earlier one (which drops its successors), with a
    /// designation or a duration at times, or an edit and a new planning of a state.
    std::string walk(const std::string& text, unsigned seed, int steps,
                     const WALK_OPTIONS& options = {}) {
        if (!load(text) || !prepare())
            return "";
        REPORT_CAPTURE capture;
        if (!model->completeModel(true))
            return "";
        model->simultaneityMode = options.simultaneityMode;
        // A new sequence: what it reports once is reported again, as in the other walk.
        occurrenceReports() = OCCURRENCE_REPORTS{true, true};
        resetRngs();
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        TLV_STATE_INT first(*model);
        first.runInteractionRules();
        first.computePlanning();
        std::vector<TLV_STATE_INT*> chain{&first};
        std::string trace = planned(first) + capture.text();
        process_reporter().install_accumulator();
        for (int step = 0; step < steps; ++step) {
            if (options.readBehindOneIn != 0 && pick(options.readBehindOneIn) == 0) {
                const std::size_t behind =
                    static_cast<std::size_t>(pick(static_cast<int>(chain.size())));
                trace += "read behind " + std::to_string(behind) + " " + planned(*chain[behind]);
                continue;
            }
            if (options.dropBehindOneIn != 0 && pick(options.dropBehindOneIn) == 0) {
                const std::size_t behind =
                    chain.size() - 1 -
                    static_cast<std::size_t>(
                        pick(static_cast<int>(std::min<std::size_t>(chain.size(), 100))));
                chain[behind]->dropSuccessors();
                chain.resize(behind + 1);
                trace += "drop behind " + std::to_string(behind) + "\n";
                continue;
            }
            if (options.editBehindOneIn != 0 && pick(options.editBehindOneIn) == 0) {
                const std::size_t behind =
                    static_cast<std::size_t>(pick(static_cast<int>(chain.size())));
                setValue(*chain[behind], variables[pick(10)], pick(5) - 1);
                chain[behind]->computePlanning();
                trace += "edit behind " + std::to_string(behind) + " " + planned(*chain[behind]) +
                         capture.text();
                process_reporter().install_accumulator();
                continue;
            }
            const std::size_t at =
                pick(options.backOneIn) == 0
                    ? static_cast<std::size_t>(pick(static_cast<int>(chain.size())))
                    : chain.size() - 1;
            TLV_STATE_INT& state = *chain[at];
            if (options.dropOneIn != 0 && pick(options.dropOneIn) == 0) {
                state.dropSuccessors();
                chain.resize(at + 1);
                trace += "drop " + std::to_string(at) + "\n";
                continue;
            }
            if (options.readOneIn != 0 && pick(options.readOneIn) == 0) {
                trace += "read " + std::to_string(at) + " " + planned(state);
                continue;
            }
            if (pick(4) == 0) {
                setValue(state, variables[pick(10)], pick(5) - 1);
                state.computePlanning();
                trace += "edit " + std::to_string(at) + " " + planned(state);
            } else {
                if (options.interactive && pick(3) == 0)
                    trace += std::string("default ") +
                             (state.setTransition(0, 0) ? "accepted" : "refused") + "\n";
                if (!state.active().empty() && pick(3) == 0)
                    state.setTransition(state.active()[static_cast<std::size_t>(
                                            pick(static_cast<int>(state.active().size())))] +
                                            1,
                                        1);
                if (pick(4) == 0)
                    state.setTransitionDuration(0.5 * (1 + pick(4)), false);
                chain.resize(at + 1);
                TLV_STATE_INT* next = nullptr;
                if (options.interactive) {
                    const FIRING_SET set = state.firingSet();
                    trace += "set " + number(set.date);
                    for (const auto& [rule, choice] : set.firings)
                        trace += " " + std::to_string(rule) + ":" + std::to_string(choice);
                    trace += "\n";
                    next = state.createSuccessor();
                    if (next != nullptr && !next->advanceInteractive(3))
                        trace += "advance failed\n";
                } else {
                    next = state.fireAndLink(false);
                }
                trace += "fire " + std::to_string(at);
                if (next != nullptr) {
                    if (!options.interactive)
                        next->runInteractionRules();
                    next->computePlanning();
                    chain.push_back(next);
                    trace += " " + planned(*next);
                } else {
                    trace += " none\n";
                }
            }
            trace += capture.text();
            process_reporter().install_accumulator();
        }
        chainLength = chain.size();
        keptAsDifferences = 0;
        for (const TLV_STATE_INT* s : chain)
            keptAsDifferences += s->keptAsDifferences() ? 1 : 0;
        auto readChain = [&](bool oldestFirst) {
            for (std::size_t n = 0; n < chain.size(); ++n) {
                const std::size_t at = oldestFirst ? n : chain.size() - 1 - n;
                trace += "state " + std::to_string(at) + " " + planned(*chain[at]);
            }
        };
        if (options.readChain != WALK_OPTIONS::NONE) {
            const bool oldestFirst = options.readChain == WALK_OPTIONS::OLDEST_FIRST;
            readChain(oldestFirst);
            if (options.rereadChain)
                readChain(!oldestFirst);
        }
        wholeAfterReading = 0;
        for (const TLV_STATE_INT* s : chain)
            wholeAfterReading += s->keptAsDifferences() ? 0 : 1;
        return trace;
    }
};
