/// @file
/// The window's colour table: the light palette keeps the historical colours, and on a dark
/// palette every role is readable and keeps its hue.
#include "debugger/display_colours.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// One role with the exact colours expected on a light palette. An empty half means that the role
// leaves that part to the palette, and the test requires it to be empty as well, not merely equal
// to the palette's colour.
struct LIGHT_CASE {
    CColourRole role;
    std::optional<CRgb> text;
    std::optional<CRgb> background;
};

/// The colours the window painted before it knew of dark palettes.
const LIGHT_CASE historical[] = {
    {CColourRole::stateTrue, CRgb{0, 255, 0}, {}},
    {CColourRole::stateFalse, CRgb{255, 0, 0}, {}},
    {CColourRole::evaluationTrue, CRgb{255, 0, 0}, {}},
    {CColourRole::evaluationFalse, CRgb{0, 255, 0}, {}},
    {CColourRole::changedValue, {}, CRgb{240, 240, 240}},
    {CColourRole::constantOverridden, {}, CRgb{0, 255, 255}},
    {CColourRole::constantModel, {}, CRgb{255, 255, 255}},
    {CColourRole::constantMissing, {}, CRgb{255, 170, 0}},
    {CColourRole::sequenceValid, {}, CRgb{0, 255, 0}},
    {CColourRole::sequenceFailed, {}, CRgb{255, 0, 0}},
    {CColourRole::sequenceLoadedValid, {}, CRgb{0, 230, 0}},
    {CColourRole::sequenceLoadedFailed, {}, CRgb{230, 0, 0}},
};

// The dark colours are not fixed number by number. Only their family is checked, so shades can be
// tuned as long as they stay readable and recognisable.
enum class HUE { green, red, cyan, orange, grey };

// The evaluation roles run opposite to the state roles: a true evaluation is red and a false one
// green. The default covers changedValue and constantModel; a role added without a case here would
// be tested as grey.
HUE hueOf(CColourRole role) {
    switch (role) {
    case CColourRole::stateTrue:
    case CColourRole::evaluationFalse:
    case CColourRole::sequenceValid:
    case CColourRole::sequenceLoadedValid:
        return HUE::green;
    case CColourRole::stateFalse:
    case CColourRole::evaluationTrue:
    case CColourRole::sequenceFailed:
    case CColourRole::sequenceLoadedFailed:
        return HUE::red;
    case CColourRole::constantOverridden:
        return HUE::cyan;
    case CColourRole::constantMissing:
        return HUE::orange;
    default:
        return HUE::grey;
    }
}

/// The colour that carries the role's meaning: its background when it has one, else its text.
CRgb meaningful(const CRoleColours& colours) {
    return colours.background ? *colours.background : *colours.text;
}

class COLOUR_ROLE : public testing::TestWithParam<LIGHT_CASE> {};

// The light colours are compared exactly. For the dark ones the test checks contrast first and
// then the relation between the channels.
TEST_P(COLOUR_ROLE, LightIsHistoricalAndDarkIsReadableInTheSameHue) {
    const LIGHT_CASE& c = GetParam();
    const CRoleColours light = roleColours(c.role, false);
    EXPECT_EQ(light.text, c.text);
    EXPECT_EQ(light.background, c.background);

    const CRoleColours dark = roleColours(c.role, true);
    // A half that the role leaves empty is filled with the dark palette's own colour, since that
    // is what it will be seen with. 4.5 is the least contrast that the WCAG guidelines ask for
    // normal text at level AA.
    const CRgb text = dark.text.value_or(paletteText(true));
    const CRgb background = dark.background.value_or(paletteBase(true));
    EXPECT_GE(contrastRatio(text, background), 4.5);
    // A dark palette whose base is black reads a text role at least as well.
    if (!dark.background) {
        EXPECT_GE(contrastRatio(text, CRgb{0, 0, 0}), 4.5);
    }

    const CRgb shown = meaningful(dark);
    // Comparisons between channels define each hue. For orange, red must exceed green and green
    // exceed blue, as in the light 255, 170, 0; for cyan, green and blue must be equal and both
    // above red.
    switch (hueOf(c.role)) {
    case HUE::green:
        EXPECT_GT(shown.green, shown.red);
        EXPECT_GT(shown.green, shown.blue);
        break;
    case HUE::red:
        EXPECT_GT(shown.red, shown.green);
        EXPECT_GT(shown.red, shown.blue);
        break;
    case HUE::cyan:
        EXPECT_EQ(shown.green, shown.blue);
        EXPECT_GT(shown.green, shown.red);
        break;
    case HUE::orange:
        EXPECT_GT(shown.red, shown.green);
        EXPECT_GT(shown.green, shown.blue);
        break;
    case HUE::grey:
        EXPECT_EQ(shown.red, shown.green);
        EXPECT_EQ(shown.green, shown.blue);
        break;
    }
}

// The list is indexed by the numeric value of the role, so it has to follow the order of the
// enumerators. A new role needs an entry at the same position, or the name lookup below would read
// past the end.
const char* const roleNames[] = {
    "stateTrue",     "stateFalse",         "evaluationTrue",      "evaluationFalse",
    "changedValue",  "constantOverridden", "constantModel",       "constantMissing",
    "sequenceValid", "sequenceFailed",     "sequenceLoadedValid", "sequenceLoadedFailed",
};

INSTANTIATE_TEST_SUITE_P(EveryRole, COLOUR_ROLE, testing::ValuesIn(historical),
                         [](const testing::TestParamInfo<LIGHT_CASE>& info) {
                             return std::string(roleNames[static_cast<int>(info.param.role)]);
                         });

// Entry i must hold the role numbered i. Together with the size check this rules out both a
// missing and a repeated role.
TEST(DISPLAY_COLOURS, TheTableCoversEveryRoleOnce) {
    EXPECT_EQ(sizeof historical / sizeof historical[0], static_cast<std::size_t>(colourRoleCount));
    for (int i = 0; i < colourRoleCount; ++i)
        EXPECT_EQ(static_cast<int>(historical[i].role), i);
}

// Black on white gives (1.0 + 0.05) / (0.0 + 0.05) = 21, the highest ratio possible. The swapped
// call must give the same, so the function has to put the lighter colour on top by itself.
TEST(DISPLAY_COLOURS, ContrastFollowsTheRelativeLuminance) {
    EXPECT_DOUBLE_EQ(relativeLuminance(CRgb{0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(relativeLuminance(CRgb{255, 255, 255}), 1.0);
    EXPECT_DOUBLE_EQ(contrastRatio(CRgb{0, 0, 0}, CRgb{255, 255, 255}), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(CRgb{255, 255, 255}, CRgb{0, 0, 0}), 21.0);
    // Published figures: pure red on white is 4.0:1, #777 on white 4.48:1.
    EXPECT_NEAR(contrastRatio(CRgb{255, 0, 0}, CRgb{255, 255, 255}), 4.0, 0.01);
    // This grey falls just short of the 4.5 asked of the dark colours, which makes it a good
    // probe: a small error in the luminance curve would move it across the limit.
    EXPECT_NEAR(contrastRatio(CRgb{0x77, 0x77, 0x77}, CRgb{255, 255, 255}), 4.48, 0.01);
}

// The greys tried here place the change from dark to light somewhere between 100 and 160, without
// fixing the exact point.
TEST(DISPLAY_COLOURS, ThePaletteIsDarkByItsWindowColour) {
    EXPECT_FALSE(isDarkPalette(CRgb{239, 239, 239})); // Fusion's light window
    EXPECT_FALSE(isDarkPalette(CRgb{255, 255, 255}));
    EXPECT_TRUE(isDarkPalette(CRgb{53, 53, 53})); // a usual dark window
    EXPECT_TRUE(isDarkPalette(CRgb{0, 0, 0}));
    EXPECT_TRUE(isDarkPalette(CRgb{100, 100, 100}));
    EXPECT_FALSE(isDarkPalette(CRgb{160, 160, 160}));
}

} // namespace
