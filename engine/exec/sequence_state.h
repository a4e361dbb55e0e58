/// @file
/// What the sequence-dependent functions (DATE_COURANTE, INTEGRALE, DEJA_REALISE,
/// TEMPS_DE_SEJOUR) need to know of a state: its values, its dates and its predecessor.
#pragma once

#include <cstdint>

class ATTR_VALUES;
struct TLV_EXPR;

/// A state seen as one link of the chain of states of its sequence. States implement it and
/// return themselves from `ATTR_VALUES::sequenceState`.
class SEQUENCE_STATE {
public:
    /// The values operands are read in; a `ValueSlot` thus reads this state's own buffer.
    virtual ATTR_VALUES& stateValues() = 0;
    /// The state before this one in its sequence; nullptr for the initial state.
    virtual SEQUENCE_STATE* previousState() const = 0;
    /// The date at which the state was entered.
    virtual double stateDate() const = 0;
    /// The current date of the state (equal to its date).
    virtual double stateCurrentDate() const = 0;
    /// The date at which the state was left: its next date once it has a successor.
    virtual double stateExitDate() const = 0;

protected:
    ~SEQUENCE_STATE() = default;
};

/// The boolean sequence function of `node` (DEJA_REALISE) evaluated from `state` backwards.
/// Any other code writes the assertion line "unknown_foreign_operator" and gives false.
bool sequenceBooleanFunction(SEQUENCE_STATE& state, const TLV_EXPR& node);

/// The real sequence functions of `node` (DATE_COURANTE, INTEGRALE, TEMPS_DE_SEJOUR) over the
/// chain ending at `state`. Any other code writes "unknown_foreign_operator" and gives 0.0.
double sequenceRealFunction(SEQUENCE_STATE& state, const TLV_EXPR& node);
