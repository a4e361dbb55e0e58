/// @file
/// The calculation options of a simulation start, made from the defaults, the model's record
/// in the configuration and what the engineer gives for this start, in that order of
/// precedence: every program that starts simulations agrees on them.
#pragma once

#include "debugger/configuration.h"
#include "debugger/constant_overrides.h"
#include "debugger/simulation_session.h"
#include "frontend/model/parse_param.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the engineer gives for one start; an unset field keeps the record's value, or the
/// default when there is no record.
struct CCalculationChoices {
    std::vector<std::string> groups; ///< empty: not given
    std::optional<int> maxTurns;
    std::optional<int> maxTurnsFixed;
    std::optional<bool> optimiseRuleOrder;
    std::optional<bool> forbidSimultaneous;
    std::optional<bool> checkIndependence;
    /// Values for constants and law parameters, in the order given; the record keeps none.
    CConstantOverrideList constants;
};

class CCalculationOptions {
public:
    /// Turn counts below this are no limit a stage can be saturated within.
    static constexpr int minTurns = 1;

    /// The record of `modelFile` in `configuration`, found as the debugger names it (the path
    /// as given or made absolute), without creating one; nothing when the
    /// debugger never simulated the model.
    static std::optional<CFileSettings> findRecord(CConfiguration& configuration,
                                                   std::string_view modelFile);

    /// The record the start follows; none: the defaults.
    std::optional<CFileSettings> record;
    CCalculationChoices given;

    /// The options of a start on `model`: the defaults, then the record's values, then the
    /// given ones. The groups are the given ones, else the record's, else every group of the
    /// model (none for a null model: a compiled model selects all its groups from an empty
    /// list). A turn count below `minTurns` in the record is no value and keeps the default.
    CStartOptions startOptions(const PARSE_PARAM* model) const;
};

/// Gives the simulation service's loaded model the options' turn counts and checks; to be
/// called once its groups are selected, since selecting them resets the turn count. False,
/// with the reason reported, when the service refuses one.
bool setCalculationParameters(const CStartOptions& options);
