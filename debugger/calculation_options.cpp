/// @file
/// Merging the record's calculation options with the ones given for a start.
#include "debugger/calculation_options.h"

#include "simulation/simulation.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

// Returns a copy of the record, so later changes to the configuration do not reach it, and
// changing the copy leaves the configuration as it was.
std::optional<CFileSettings> CCalculationOptions::findRecord(CConfiguration& configuration,
                                                             std::string_view modelFile) {
    // The window names a model by the path its file dialog gave, a console by the one typed:
    // the same file is found under either.
    std::vector<std::string> names{std::string(modelFile)};
    // With an error code, a path that cannot be made absolute does not throw; the search then goes
    // on with the given spelling alone.
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(std::filesystem::path(std::string(modelFile)), error);
    // Normalising works on the text only, without following links: "./a/../m.tv" typed in /w is
    // looked up as /w/m.tv.
    if (!error)
        names.push_back(absolute.lexically_normal().string());
    // Names form the outer loop, so a record under the given spelling wins over one under the
    // absolute path, even if the latter comes first in the list.
    for (const std::string& name : names)
        for (const CFileSettings& r : configuration.files())
            if (CConfiguration::sameFileName(r.name, name))
                return r;
    return std::nullopt;
}

CStartOptions CCalculationOptions::startOptions(const PARSE_PARAM* model) const {
    CStartOptions start;
    if (record) {
        if (record->maxTurn >= minTurns)
            start.maxTurns = record->maxTurn;
        if (record->maxTurnFix >= minTurns)
            start.maxTurnsFixed = record->maxTurnFix;
        start.optimiseRuleOrder = record->optimRI;
        start.forbidSimultaneous = record->altarica != 0;
        start.checkIndependence = record->occDependence != 0;
    }
    // At this point each field holds the default or the record's value, which serves as the
    // fallback: with 50 recorded, a given 80 yields 80 and an unset choice yields 50.
    start.maxTurns = given.maxTurns.value_or(start.maxTurns);
    start.maxTurnsFixed = given.maxTurnsFixed.value_or(start.maxTurnsFixed);
    start.optimiseRuleOrder = given.optimiseRuleOrder.value_or(start.optimiseRuleOrder);
    start.forbidSimultaneous = given.forbidSimultaneous.value_or(start.forbidSimultaneous);
    start.checkIndependence = given.checkIndependence.value_or(start.checkIndependence);
    if (!given.groups.empty())
        start.groups = given.groups;
    else if (record && !record->groups.empty())
        start.groups = record->groups;
    else if (model != nullptr)
        start.groups = modelGroupNames(*model);
    start.constants = given.constants;
    return start;
}

bool setCalculationParameters(const CStartOptions& options) {
    const std::int32_t simultaneity = options.forbidSimultaneous ? -1 : 0;
    const std::int32_t independence = options.checkIndependence ? -1 : 0;
    const std::int32_t fixedTurns = options.maxTurnsFixed;
    const std::int32_t turns = options.maxTurns;
    // The chain stops at the first refusal: later parameters are not sent, and those already
    // accepted are not undone here.
    return setParameter(PARAMETER_SIMULTANEITY, &simultaneity) &&
           setParameter(PARAMETER_DEPENDENCE, &independence) &&
           setParameter(PARAMETER_MAX_TURNS_FIXED, &fixedTurns) &&
           setParameter(PARAMETER_MAX_TURNS, &turns);
}
