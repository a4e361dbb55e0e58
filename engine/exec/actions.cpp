/// @file
/// Rule actions: assignments and the solving of linear equation systems into a state.
#include "exec/actions.h"

#include "exec/planning_program.h"
#include "exec/stage_program.h"
#include "exec/tlv_model.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"

#include <cmath>

namespace {
// Applies numbered rule actions to a state. An assignment evaluates an expression and stores it in
// one attribute; a system action gathers the equations that hold in that state, solves them as a
// dense linear system and stores one value per unknown. Numbers count from 1 in the model's
// tables, so each is checked before 1 is subtracted. The solving path works in vectors owned by
// the table object, so one object cannot run two solves at the same time.
const char* const unit = "tlv_action";
} // namespace

TLV_AFFECTATION_TAB::TLV_AFFECTATION_TAB(TLV_MODEL& model) : model_(model) {}

TLV_AFFECTATION_TAB::~TLV_AFFECTATION_TAB() = default;

bool TLV_AFFECTATION_TAB::applyAction(RECORD_NUMBER number, ATTR_VALUES& state) {
    if (number == 0 || number > model_.actions.size()) {
        report_assertion(unit, __LINE__, "affectation_number_unknown");
        return false;
    }
    const TLV_AFFECTATION& action = model_.actions[number - 1];
    switch (action.kind) {
    case ACTION_ASSIGNMENT: {
        ValueRecord value;
        // A failed evaluation leaves before the store, so the target keeps its old value.
        if (!state.evaluateChecked(action.operand, value))
            return false;
        ATTRIBUTE_INFO* target =
            model_.attributeInfo(action.target_object, action.target_attribute);
        if (target == nullptr) {
            report_assertion(unit, __LINE__, "affectation_target_unknown");
            return false;
        }
        // No conversion takes place: the store reads the payload field that matches the target's
        // domain, so the expression has to yield that domain.
        state.setAttributeValue(*target, value);
        return true;
    }
    case ACTION_SOLVE_SYSTEM:
        return solveSystem(action.operand, state);
    default:
        return applyUnknownAction(action, state);
    }
}

bool TLV_AFFECTATION_TAB::applyUnknownAction(const TLV_AFFECTATION& action, ATTR_VALUES& state) {
    report_assertion(unit, __LINE__, "affectation_nature_unknown");
    ValueRecord ignored;
    // An unknown kind gives no promise that its operand is an expression number, hence the
    // validity test before the evaluation.
    if (state.expressions() != nullptr && state.expressions()->valid(action.operand))
        state.evaluateChecked(action.operand, ignored);
    return false;
}

bool TLV_AFFECTATION_TAB::applyActions(const RECORD_NUMBER* actions, std::size_t count,
                                       ATTR_VALUES& state) {
    bool ok = true;
    // The call stands to the left of && on purpose: with `ok` first, one failure would skip the
    // remaining actions.
    for (std::size_t k = 0; k < count; ++k)
        ok = applyAction(actions[k], state) && ok;
    return ok;
}

// Works in two passes: the first evaluates the equations and lists the unknowns, the second places
// the coefficients in a square matrix. For x + y = 3 and x - y = 1, unknowns_ is {x, y},
// coefficients_ {1, 1, 1, -1}, termStart_ {0, 2} and rightHandSides_ {3, 1}, which the solver
// turns into {2, 1}.
bool TLV_AFFECTATION_TAB::solveSystem(RECORD_NUMBER number, ATTR_VALUES& state) {
    if (number == 0 || number > model_.systems.size()) {
        report_assertion(unit, __LINE__, "system_number_unknown");
        return false;
    }
    const RIR_SYSTEM& system = model_.systems[number - 1];
    const TLV_EXPR_TAB& nodes = *state.expressions();
    unknowns_.clear();
    coefficients_.clear();
    termStart_.clear();
    kept_.clear();
    rightHandSides_.clear();
    bool ok = true;

    for (RECORD_NUMBER e : system.equations) {
        if (e == 0 || e > model_.equations.size()) {
            report_assertion(unit, __LINE__, "equation_number_unknown");
            ok = false;
            continue;
        }
        const RIR_EQUATION& equation = model_.equations[e - 1];
        // Condition 0 means unconditional. An equation whose condition is false is dropped before
        // its terms are read, so it adds neither a row nor an unknown.
        if (equation.condition != 0 && !state.evaluateBoolean(nodes[equation.condition]))
            continue;
        const std::size_t start = coefficients_.size();
        bool hasVariable = false;
        for (const RIR_TERM& term : equation.terms) {
            const double c = state.evaluateReal(nodes[term.coefficient]);
            // Pushed even when zero, so that the coefficient of term t stays at start + t, where
            // the second pass looks for it.
            coefficients_.push_back(c);
            if (c == 0.0 || std::isnan(c))
                continue;
            hasVariable = true;
            ATTRIBUTE_INFO* info = model_.attributeInfo(term.object, term.attribute);
            if (info == nullptr) {
                report_assertion(unit, __LINE__, "equation_term_unknown");
                ok = false;
                continue;
            }
            bool present = false;
            // Attributes are compared by record address; the order of first appearance becomes the
            // column order.
            for (const ATTRIBUTE_INFO* u : unknowns_)
                present = present || u == info;
            if (!present)
                unknowns_.push_back(info);
        }
        const double rhs = equation.right_hand_side == 0
                               ? 0.0
                               : state.evaluateReal(nodes[equation.right_hand_side]);
        // Without a nonzero coefficient the equation reads 0 = rhs. It is dropped silently when
        // rhs is 0; otherwise, as in 0 = 5, it is reported, and the reporter's answer decides
        // whether the solve fails.
        if (!hasVariable) {
            coefficients_.resize(start);
            if (rhs != 0.0 && process_reporter().report("TLV_uncoherent_equation",
                                                        model_.symbols.text(equation.name),
                                                        model_.symbols.text(equation.object)))
                ok = false;
            continue;
        }
        kept_.push_back(e);
        termStart_.push_back(start);
        rightHandSides_.push_back(rhs);
    }

    const std::size_t n = unknowns_.size();
    if (kept_.size() != n &&
        process_reporter().report("TLV_not_square_matrix", model_.symbols.text(system.name),
                                  static_cast<int>(kept_.size()), static_cast<int>(n)))
        ok = false;
    // Nothing is solved or stored here. The result can still be true, for instance when every
    // condition was false and no equation is left.
    if (!ok || kept_.empty() || kept_.size() != n)
        return ok;

    matrix_.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const RIR_EQUATION& equation = model_.equations[kept_[i] - 1];
        for (std::size_t t = 0; t < equation.terms.size(); ++t) {
            const RIR_TERM& term = equation.terms[t];
            const ATTRIBUTE_INFO* info = model_.attributeInfo(term.object, term.attribute);
            // A term whose attribute had only zero coefficients matches no column and is passed
            // over.
            for (std::size_t j = 0; j < n; ++j)
                if (unknowns_[j] == info)
                    matrix_[i * n + j] = coefficients_[termStart_[i] + t];
        }
    }
    // The solver overwrites both the matrix and the right-hand sides; on success the latter hold
    // the solution in the order of unknowns_. On a singular matrix the state is left untouched.
    if (!solveLinearSystem(n, matrix_, rightHandSides_, scale_, permutation_))
        return !process_reporter().report("TLV_system_error", model_.symbols.text(system.name));
    for (std::size_t j = 0; j < n; ++j)
        state.setAttributeValue(*unknowns_[j], ValueRecord::ofReal(rightHandSides_[j]));
    return true;
}

bool solveLinearSystem(std::size_t n, std::vector<double>& a, std::vector<double>& b,
                       std::vector<double>& scale, std::vector<std::size_t>& permutation) {
    scale.assign(n, 0.0);
    permutation.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // fmax passes over a NaN, so a row made only of NaN counts as a row of zeros.
        double largest = 0.0;
        for (std::size_t j = 0; j < n; ++j)
            largest = std::fmax(largest, std::fabs(a[i * n + j]));
        if (largest == 0.0)
            return false;
        // Weighs each row by its own largest entry, so that a row written in large units does not
        // win the pivot by its units alone: in (10, 1000) the 10 weighs 0.01, against 1 for the
        // first entry of (1, 1).
        scale[i] = 1.0 / largest;
    }
    for (std::size_t j = 0; j < n; ++j) {
        // Entries above the diagonal need the finished columns to the left and the finished rows
        // above, which is why the columns go left to right and the rows downwards.
        for (std::size_t i = 0; i < j; ++i) {
            double sum = a[i * n + j];
            for (std::size_t k = 0; k < i; ++k)
                sum -= a[i * n + k] * a[k * n + j];
            a[i * n + j] = sum;
        }
        double best = 0.0;
        std::size_t pivotRow = j;
        for (std::size_t i = j; i < n; ++i) {
            double sum = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                sum -= a[i * n + k] * a[k * n + j];
            a[i * n + j] = sum;
            // Ties go to the last row examined.
            const double merit = scale[i] * std::fabs(sum);
            if (merit >= best) {
                best = merit;
                pivotRow = i;
            }
        }
        if (pivotRow != j) {
            for (std::size_t k = 0; k < n; ++k)
                std::swap(a[pivotRow * n + k], a[j * n + k]);
            // Only the displaced row's scale is kept, since later columns look for pivots below
            // row j alone.
            scale[pivotRow] = scale[j];
        }
        permutation[j] = pivotRow;
        if (a[j * n + j] == 0.0)
            return false;
        // Dividing the column by its pivot leaves a lower factor with an implied diagonal of 1, so
        // the forward substitution needs no division.
        const double inverse = 1.0 / a[j * n + j];
        for (std::size_t i = j + 1; i < n; ++i)
            a[i * n + j] *= inverse;
    }
    // Forward substitution, applying the row interchanges as they come.
    for (std::size_t i = 0; i < n; ++i) {
        // The wanted entry is saved before b[i] takes its place. For rows (0, 2) and (4, 1) with b
        // = (2, 9), permutation[0] is 1, b becomes (9, 2), and the back substitution gives (2, 1).
        double sum = b[permutation[i]];
        b[permutation[i]] = b[i];
        for (std::size_t k = 0; k < i; ++k)
            sum -= a[i * n + k] * b[k];
        b[i] = sum;
    }
    // The test decrements an unsigned index: i runs from n - 1 down to 0, and n = 0 does nothing.
    for (std::size_t i = n; i-- > 0;) {
        double sum = b[i];
        for (std::size_t k = i + 1; k < n; ++k)
            sum -= a[i * n + k] * b[k];
        b[i] = sum / a[i * n + i];
    }
    return true;
}
