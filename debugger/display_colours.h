/// @file
/// The colours the debugger's window gives values, constants and sequences, for a light and a
/// dark palette: on a light palette they are the historical ones; on a dark one each role keeps
/// its hue with text and background at least 4.5:1 apart.
#pragma once

#include <cstdint>
#include <optional>

struct CRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const CRgb&, const CRgb&) = default;
};

enum class CColourRole {
    stateTrue,            ///< a true boolean in the state view (green text)
    stateFalse,           ///< a false boolean in the state view (red text)
    evaluationTrue,       ///< a true boolean in the evaluation tool (red text)
    evaluationFalse,      ///< a false boolean in the evaluation tool (green text)
    changedValue,         ///< a value that differs from the previous state's (grey background)
    constantOverridden,   ///< a constant the engineer entered (cyan background)
    constantModel,        ///< a constant with the model's value (white background)
    constantMissing,      ///< a constant without any value (orange background)
    sequenceValid,        ///< a sequence just verified valid (green background)
    sequenceFailed,       ///< a sequence just verified failed, and its failing item (red)
    sequenceLoadedValid,  ///< a sequence read as valid from a file (lighter green)
    sequenceLoadedFailed, ///< a sequence read as failed from a file (lighter red)
};
inline constexpr int colourRoleCount = 12;

/// What a role paints: its text colour, its background, or both. A part left empty keeps the
/// palette's own colour.
struct CRoleColours {
    std::optional<CRgb> text;
    std::optional<CRgb> background;
};

/// The colours of `role` on a dark palette or a light one.
CRoleColours roleColours(CColourRole role, bool darkPalette);

/// WCAG relative luminance of a colour (0 for black, 1 for white).
double relativeLuminance(CRgb colour);
/// WCAG contrast ratio of two colours, from 1 to 21.
double contrastRatio(CRgb a, CRgb b);

/// Whether a palette whose window colour is `window` is dark: black text would stand out less
/// on it than white text.
bool isDarkPalette(CRgb window);

/// The text and background a role is read against on each palette: the role's own colours,
/// the palette's plain text and base for a part the role leaves to the palette.
CRgb paletteText(bool darkPalette);
CRgb paletteBase(bool darkPalette);
