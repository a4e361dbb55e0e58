/// @file
/// The curves of the "Courbes" dock without any widget: the points (date, value) of chosen
/// attributes and expressions over the states of the sequence export, their drawn outline
/// (booleans and symbols as steps, numbers as lines), the state a click on the plot means, and
/// the walk back to that state.
#pragma once

#include "debugger/sequence_export.h"

#include <cstddef>
#include <string>
#include <vector>

class CSimulationSession;
class TLV_MODEL;

enum class CCurveShape { line, steps };

/// One state's value on a curve.
struct CCurvePoint {
    std::size_t position = 0; ///< the state's place in the sequence, 1 for the first
    double date = 0.0;
    double value = 0.0; ///< a boolean as 0 or 1, a symbol as its rank in `levels`
};

/// A curve over the sequence: states without a value of the curve have no point.
struct CCurveSeries {
    CCurveShape shape = CCurveShape::line;
    std::vector<CCurvePoint> points;
    /// The symbols of a symbolic curve, by rank: the given domain order, then any other
    /// symbol met, in order of appearance.
    std::vector<std::string> levels;
};

/// The series of the export's expression `column` (its place in `exported.expressions`);
/// `symbolOrder` is the order of a symbolic domain, empty when unknown.
CCurveSeries curveSeries(const CSequenceExport& exported, std::size_t column,
                         const std::vector<std::string>& symbolOrder = {});

/// The outline drawn for a series: a line through its points, or, for steps, each value held
/// until the next state's date, where the outline rises or falls at that date (a point
/// doubled at each date).
std::vector<std::pair<double, double>> drawnOutline(const CCurveSeries& series);

/// The position of the state whose point is nearest to (date, value): nearest by date first,
/// then, among states of one date, by value, the later state winning a tie. 0 for a series
/// without points.
std::size_t nearestPosition(const CCurveSeries& series, double date, double value);

/// The expression naming an attribute as the evaluation tool reads it: "name(object)", each
/// name between bars unless it is a plain identifier that cannot be a keyword.
std::string attributeExpression(const std::string& object, const std::string& attribute);
/// The symbols of the attribute at `attributeIndex` (engine model order) in their domain's
/// order; empty for an attribute of another domain.
std::vector<std::string> attributeSymbolOrder(const TLV_MODEL& model, std::size_t attributeIndex);

/// The current state's place in the sequence, 1 for the first; 0 without a simulation.
std::size_t currentPosition(const CSimulationSession& session);
