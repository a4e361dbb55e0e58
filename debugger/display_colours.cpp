/// @file
/// The window's colour table and the contrast arithmetic it is checked with.
#include "debugger/display_colours.h"

#include <algorithm>
#include <cmath>

namespace {

struct ROW {
    CRoleColours light;
    CRoleColours dark;
};

constexpr CRgb white{255, 255, 255};

const ROW& row(CColourRole role) {
    // Light: exactly what the window always painted, so that habits and pictures hold. Dark:
    // the same hues, text colours lightened and backgrounds darkened under a light text.
    static const ROW rows[colourRoleCount] = {
        {{CRgb{0, 255, 0}, {}}, {CRgb{120, 220, 120}, {}}},
        {{CRgb{255, 0, 0}, {}}, {CRgb{255, 120, 120}, {}}},
        {{CRgb{255, 0, 0}, {}}, {CRgb{255, 120, 120}, {}}},
        {{CRgb{0, 255, 0}, {}}, {CRgb{120, 220, 120}, {}}},
        {{{}, CRgb{240, 240, 240}}, {white, CRgb{85, 85, 85}}},
        {{{}, CRgb{0, 255, 255}}, {white, CRgb{0, 95, 95}}},
        {{{}, CRgb{255, 255, 255}}, {white, CRgb{30, 30, 30}}},
        {{{}, CRgb{255, 170, 0}}, {white, CRgb{130, 75, 0}}},
        {{{}, CRgb{0, 255, 0}}, {white, CRgb{0, 110, 0}}},
        {{{}, CRgb{255, 0, 0}}, {white, CRgb{160, 0, 0}}},
        {{{}, CRgb{0, 230, 0}}, {white, CRgb{0, 95, 0}}},
        {{{}, CRgb{230, 0, 0}}, {white, CRgb{135, 0, 0}}},
    };
    return rows[static_cast<int>(role)];
}

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

CRoleColours roleColours(CColourRole role, bool darkPalette) {
    return darkPalette ? row(role).dark : row(role).light;
}

double relativeLuminance(CRgb colour) {
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

double contrastRatio(CRgb a, CRgb b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkPalette(CRgb window) {
    return contrastRatio(window, CRgb{0, 0, 0}) < contrastRatio(window, white);
}

CRgb paletteText(bool darkPalette) {
    return darkPalette ? white : CRgb{0, 0, 0};
}

CRgb paletteBase(bool darkPalette) {
    // Fusion's dark base; the darker bases of other styles only widen the contrast.
    return darkPalette ? CRgb{45, 45, 45} : white;
}
