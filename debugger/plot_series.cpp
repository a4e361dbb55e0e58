/// @file
/// Curves of the sequence export and the walk back to a chosen state.
#include "debugger/plot_series.h"

#include "debugger/simulation_session.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "frontend/model/model_codes.h"
#include "simulation/sequence.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives the rank of a symbol in `levels`, appending it when absent. Since nothing is inserted or
// reordered, ranks already stored in points stay right: with levels {A, B}, "B" gives 1, then a
// new "C" is added at the end and gives 2.
std::size_t levelOf(std::vector<std::string>& levels, const std::string& symbol) {
    const auto found = std::find(levels.begin(), levels.end(), symbol);
    if (found != levels.end())
        return static_cast<std::size_t>(found - levels.begin());
    levels.push_back(symbol);
    return levels.size() - 1;
}

} // namespace

CCurveSeries curveSeries(const CSequenceExport& exported, std::size_t column,
                         const std::vector<std::string>& symbolOrder) {
    CCurveSeries series;
    series.levels = symbolOrder;
    // A column out of range gives a series without points, but `levels` still holds the given
    // order.
    if (column >= exported.expressions.size())
        return series;
    const std::int32_t domain = exported.expressions[column].domain;
    // The shape comes from the domain declared for the column, while each value below is converted
    // by the domain it carries itself.
    series.shape =
        domain == DOMAIN_ENTIER || domain == DOMAIN_REEL ? CCurveShape::line : CCurveShape::steps;
    for (const CExportState& state : exported.states) {
        // A skipped state leaves a gap, so a point's index in `points` can differ from its state's
        // position. That is why the position is stored in the point.
        if (column >= state.values.size() || !state.values[column].present)
            continue;
        const CExportValue& v = state.values[column];
        CCurvePoint point;
        point.position = state.position;
        point.date = state.date;
        switch (v.domain) {
        case DOMAIN_BOOLEEN:
            point.value = v.value.payload.boolean != 0 ? 1.0 : 0.0;
            break;
        case DOMAIN_ENTIER:
            point.value = static_cast<double>(v.value.payload.integer);
            break;
        case DOMAIN_REEL:
            point.value = v.value.payload.real;
            break;
        case DOMAIN_SYMBOLIC:
            point.value = static_cast<double>(levelOf(series.levels, v.symbol));
            break;
        default:
            // Inside the switch this continues the loop over the states, so a value of another
            // domain adds no point.
            continue;
        }
        series.points.push_back(point);
    }
    return series;
}

std::vector<std::pair<double, double>> drawnOutline(const CCurveSeries& series) {
    std::vector<std::pair<double, double>> outline;
    for (std::size_t i = 0; i < series.points.size(); ++i) {
        const CCurvePoint& p = series.points[i];
        // Points (0, 1) and (5, 0) as steps give (0, 1), (5, 1), (5, 0): the old value is repeated
        // at the new date before the new one.
        if (series.shape == CCurveShape::steps && i != 0)
            outline.emplace_back(p.date, series.points[i - 1].value);
        outline.emplace_back(p.date, p.value);
    }
    return outline;
}

std::size_t nearestPosition(const CCurveSeries& series, double date, double value) {
    std::size_t best = 0;
    double bestDate = 0.0;
    double bestValue = 0.0;
    for (const CCurvePoint& p : series.points) {
        const double d = std::fabs(p.date - date);
        const double v = std::fabs(p.value - value);
        // `best` being 0 means that no point was taken yet, which works because positions start at
        // 1. Two dates equally far on either side of the click also count as a tie and are
        // separated by value.
        if (best == 0 || d < bestDate || (d == bestDate && v <= bestValue)) {
            best = p.position;
            bestDate = d;
            bestValue = v;
        }
    }
    return best;
}

namespace {

/// A name as the scanner reads it back: bare when it is a plain identifier that cannot be a
/// keyword (keywords are upper-case letters and underscores), else between bars.
std::string nameText(const std::string& name) {
    // An empty name is not plain and comes out as "||".
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    bool keywordLike = true;
    for (char c : name) {
        const bool upper = (c >= 'A' && c <= 'Z') || c == '_';
        // One character outside upper-case letters and underscores is enough to rule out a
        // keyword: "A1" stays bare, "AB" goes between bars.
        keywordLike = keywordLike && upper;
        plain = plain && (upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.');
    }
    return plain && !keywordLike ? name : "|" + name + "|";
}

} // namespace

std::string attributeExpression(const std::string& object, const std::string& attribute) {
    return nameText(attribute) + "(" + nameText(object) + ")";
}

std::vector<std::string> attributeSymbolOrder(const TLV_MODEL& model, std::size_t attributeIndex) {
    std::vector<std::string> order;
    if (attributeIndex >= model.attributes.size())
        return order;
    const ATTRIBUTE_INFO& info = model.attributes[attributeIndex];
    // Object and attribute numbers start at 1, so 0 is refused before the subtractions below,
    // which would wrap around.
    if (info.domain != DOMAIN_SYMBOLIC || info.object == 0 || info.object > model.objects.size())
        return order;
    const auto& object = model.objects[info.object - 1];
    if (info.attribute == 0 || info.attribute > object.attributes.size())
        return order;
    // A symbol without text takes no rank, and those after it move up by one.
    for (SYMBOL symbol : object.attributes[info.attribute - 1].symbolic_values)
        if (const char* name = model.symbols.text(symbol))
            order.emplace_back(name);
    return order;
}

std::size_t currentPosition(const CSimulationSession& session) {
    // The session numbers its states from 1; without a state the number stays 0.
    return session.status().stateNumber;
}
