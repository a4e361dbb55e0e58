/// @file
/// Rule actions: assignments and the solving of linear equation systems into a state.
#pragma once

#include "exec/attr_values.h"
#include "exec/eval_expr.h"
#include "rir/rir_model.h"

#include <cstdint>
#include <memory>
#include <vector>

class TLV_MODEL;
class PLANNING_PROGRAM;
class STAGE_PROGRAM;

/// What one branch of a rule does, as the stage saturation applies it.
struct QUICK_BRANCH {
    enum KIND : std::uint8_t {
        BRANCH_UNMADE,  // not looked at yet
        BRANCH_GENERAL, // through applyActions
        BRANCH_EMPTY,   // no action
        BRANCH_ASSIGN,  // one assignment of `value` to the boolean `target`
        BRANCH_VALUE,   // one assignment of the value of `node` to `target`, of any domain
    };
    /// The assigned expression of BRANCH_VALUE, read where it lies (going through the action
    /// and its list costs a load of a block of its own per application), and, when a stage
    /// program compiled it, its operations in the program's list: `ops` the first, `opCount`
    /// of them (none when not compiled).
    struct EXPRESSION {
        const TLV_EXPR* node;
        std::uint32_t ops;
        std::uint32_t opCount;
    };

    QUICK_BRANCH() : value() {}

    ATTRIBUTE_INFO* target = nullptr;
    /// One or the other by the kind: a rule of a large stage is read whole at each visit.
    union {
        QUICK_BOOLEAN value;   // BRANCH_ASSIGN
        EXPRESSION expression; // BRANCH_VALUE
    };
    std::uint8_t kind = BRANCH_UNMADE;
    /// Whether an operation of the compiled expression may report, which the application
    /// must then look for.
    bool mayReport = false;
};

/// One rule of a stage as its saturation applies it: the condition and the branches in
/// their compiled form where they have the usual shapes, in the general one elsewhere. A stage
/// program makes them once and keeps them while what they are made from stays as it was; a
/// saturation without a program makes them part by part as it first needs them, anew at every
/// call. Watches are read at each store, never compiled in.
struct QUICK_RULE {
    enum CONDITION : std::uint8_t {
        CONDITION_UNMADE,
        CONDITION_NONE,
        CONDITION_QUICK,
        CONDITION_GENERAL,
        CONDITION_VALUE, // compiled by a stage program: `compiled.count` operations from
                         // `compiled.first` in its list
    };
    struct OPERATIONS {
        std::uint32_t first;
        std::uint32_t count;
    };

    QUICK_RULE() : test() {}

    QUICK_BRANCH then;
    QUICK_BRANCH otherwise;
    /// One of them by the condition's kind.
    union {
        QUICK_BOOLEAN test;            // CONDITION_QUICK
        const TLV_EXPR* conditionNode; // CONDITION_GENERAL
        OPERATIONS compiled;           // CONDITION_VALUE
    };
    std::uint8_t condition = CONDITION_UNMADE;
};

/// Applies the actions of a model (its TLV_AFFECTATION table, numbered from 1) to states.
/// Keeps its solver work areas between calls so that a saturation turn allocates nothing once
/// the largest system has been solved.
class TLV_AFFECTATION_TAB {
public:
    explicit TLV_AFFECTATION_TAB(TLV_MODEL& model);
    TLV_AFFECTATION_TAB(const TLV_AFFECTATION_TAB&) = delete;
    TLV_AFFECTATION_TAB& operator=(const TLV_AFFECTATION_TAB&) = delete;
    virtual ~TLV_AFFECTATION_TAB();

    bool applyAction(RECORD_NUMBER action, ATTR_VALUES& state);
    /// Every action in order, even after a failure; true only when all succeeded.
    bool applyActions(const std::vector<RECORD_NUMBER>& actions, ATTR_VALUES& state) {
        return applyActions(actions.data(), actions.size(), state);
    }
    bool applyActions(const RECORD_NUMBER* actions, std::size_t count, ATTR_VALUES& state);
    /// Solves one system (number from 1) and stores the solution with change detection.
    bool solveSystem(RECORD_NUMBER system, ATTR_VALUES& state);

    TLV_MODEL& model() { return model_; }

    /// The stage saturation's work area, kept between calls like the solver's; a nested
    /// saturation finds it lent and makes one of its own.
    std::vector<QUICK_RULE> quickRules;
    /// The stage programs, by stage number from 1; each made at the first saturation of its
    /// stage and again whenever what it was made from changed.
    std::vector<std::unique_ptr<STAGE_PROGRAM>> stagePrograms;
    /// What the selected occurrence rules read, made at the first planning and again whenever
    /// what it was made from changed.
    std::unique_ptr<PLANNING_PROGRAM> planningProgram;

protected:
    /// An action of a kind this table does not know: assertion line, its expression evaluated,
    /// failure.
    virtual bool applyUnknownAction(const TLV_AFFECTATION& action, ATTR_VALUES& state);

private:
    TLV_MODEL& model_;
    std::vector<ATTRIBUTE_INFO*> unknowns_;
    std::vector<double> coefficients_; // per kept equation, one per term
    std::vector<std::size_t> termStart_;
    std::vector<RECORD_NUMBER> kept_;
    std::vector<double> rightHandSides_;
    std::vector<double> matrix_;
    std::vector<double> scale_;
    std::vector<std::size_t> permutation_;
};

/// Solves `a` x = `b` in place (n-by-n, row major; b receives x) by Crout LU decomposition with
/// implicit partial pivoting and substitution. False when the matrix is singular: a row of
/// zeros or a pivot exactly 0. `scale` and `permutation` are work areas.
bool solveLinearSystem(std::size_t n, std::vector<double>& a, std::vector<double>& b,
                       std::vector<double>& scale, std::vector<std::size_t>& permutation);
