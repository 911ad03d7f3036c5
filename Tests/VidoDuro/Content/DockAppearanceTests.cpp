/*
 * Checks how a dock's look and floating place are worked out from stored and global values.
 * Overrides are brought into range, captured from an appearance, passed through JSON and resolved
 * over the globals; a dock with no override set falls back on its older size fields. The tint
 * tests cover the contrast arithmetic first and then the two searches built on it, safeAlpha and
 * safeGround. NaN, infinities and negative zero recur because each type answers them by its own
 * rule: an override falls to its lower bound, a floating coordinate to the centre. Each test
 * builds its own values, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "VidoDuro/Content/DockAppearanceOverrides.hpp"
#include "VidoDuro/Content/DockBackgroundTint.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockConfigTestSupport.hpp"
#include "VidoDuro/Content/DockFloat.hpp"
#include "VidoDuro/Content/DockTintContrast.hpp"
#include "VidoDuro/Content/EffectiveDockAppearance.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {
namespace {

// NaN compares unequal even to itself, so a result that should be NaN has to be tested with
// std::isnan, not EXPECT_EQ.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

EffectiveDockAppearance globals() {
  // The magnified size 96 lies above the icon size 48, so resolving these values unchanged does
  // not raise it. A test that needs that floor lowers the 96 or overrides one of the two sizes.
  return EffectiveDockAppearance{.iconSize = 48,
                                 .magnification = true,
                                 .magnifiedSize = 96,
                                 .spacing = 0.1,
                                 .edgeMargin = 4,
                                 .appearance = DockAppearance::glass,
                                 .backgroundOpacity = 0.8,
                                 .backgroundTint = DockBackgroundTint::none,
                                 .fadeWhenOverlapped = false,
                                 .roundness = 0.25,
                                 .showIndicators = true,
                                 .showLabels = false,
                                 .showBadges = true};
}

// ---- overrides

TEST(DockAppearanceOverrides, NormalizeBringsNumbersIntoTheirRanges) {
  // Out-of-range finite numbers go to the nearer bound: 200 becomes 128 and 10 becomes 32.
  // Infinity and NaN go to the lower bound instead, so a spacing of inf ends at 0.02 and not at
  // the top of its range.
  DockAppearanceOverrides o{.iconSize = 200,
                            .magnification = true,
                            .magnifiedSize = 10,
                            .spacing = inf,
                            .edgeMargin = -5,
                            .backgroundOpacity = nan,
                            .roundness = 0.7};
  o.normalize();
  EXPECT_EQ(o.iconSize, 128.0);
  EXPECT_EQ(o.magnification, true);
  EXPECT_EQ(o.magnifiedSize, 32.0);
  EXPECT_EQ(o.spacing, 0.02);
  EXPECT_EQ(o.edgeMargin, 0.0);
  EXPECT_EQ(o.backgroundOpacity, 0.2);
  EXPECT_EQ(o.roundness, 0.5);

  // Absent members must stay absent: if normalize filled them in with bounds, an empty set would
  // turn into real overrides that hide the globals.
  DockAppearanceOverrides empty;
  empty.normalize();
  EXPECT_TRUE(empty.isEmpty());

  // The single-value form must follow the same rules as normalize. The edge margin 40.5 gives 40
  // and the opacity 0.19 gives 0.2, while 50 and 0.4 already lie in range and pass through
  // unchanged.
  const struct {
    double value;
    DockAppearanceOverrides::Range range;
    double expected;
  } cases[] = {
      {-inf, DockAppearanceOverrides::iconSizeRange, 24},
      {inf, DockAppearanceOverrides::magnifiedSizeRange, 32},
      {50, DockAppearanceOverrides::iconSizeRange, 50},
      {0.4, DockAppearanceOverrides::spacingRange, 0.4},
      {-0.0, DockAppearanceOverrides::roundnessRange, 0},
      {40.5, DockAppearanceOverrides::edgeMarginRange, 40},
      {0.19, DockAppearanceOverrides::opacityRange, 0.2},
      {1.5, DockAppearanceOverrides::opacityRange, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const double out = DockAppearanceOverrides::normalized(c.value, c.range);
    EXPECT_EQ(out, c.expected);
    // EXPECT_EQ treats -0.0 and 0 as equal, so only the sign bit shows that the -0.0 row came out
    // as positive zero.
    EXPECT_FALSE(std::signbit(out));
  }
}

// Capturing leaves the tint absent, so the captured dock still follows the global tint. The other
// globals here differ on purpose, with icon size 100 and magnified size 20: a member that
// capturing forgot could show through in the resolved result.
TEST(DockAppearanceOverrides, CapturingKeepsEverythingButTheTint) {
  EffectiveDockAppearance effective = globals();
  effective.backgroundTint = DockBackgroundTint::blue;
  const DockAppearanceOverrides o = DockAppearanceOverrides::capturing(effective);
  EXPECT_EQ(o.backgroundTint, std::nullopt);
  DockAppearanceOverrides withTint = o;
  withTint.backgroundTint = DockBackgroundTint::blue;
  // Resolving the captured set over any globals gives back the appearance (with the globals' tint).
  EffectiveDockAppearance other{
      .iconSize = 100, .magnifiedSize = 20, .backgroundTint = DockBackgroundTint::red};
  DockConfig dock = testing::plainDock();
  dock.appearanceOverrides = withTint;
  EXPECT_EQ(EffectiveDockAppearance::resolve(other, &dock), effective);
  dock.appearanceOverrides = o;
  EffectiveDockAppearance expected = effective;
  expected.backgroundTint = DockBackgroundTint::red;
  EXPECT_EQ(EffectiveDockAppearance::resolve(other, &dock), expected);
}

// Decoding does not normalize: the icon size 300 comes back as 300, and bringing it down to 128 is
// left to normalize. Unknown keys are skipped, but a known key with the wrong type or an unknown
// case name fails the whole object.
TEST(DockAppearanceOverrides, JsonReadsAsWrittenAndFailsOnWrongTypes) {
  EXPECT_EQ(json::encodeToString(DockAppearanceOverrides{}), "{}");
  const DockAppearanceOverrides full{.iconSize = 300,  // out of range: kept as read
                                     .magnification = false,
                                     .magnifiedSize = 64,
                                     .spacing = 0.05,
                                     .edgeMargin = 2,
                                     .appearance = DockAppearance::clear,
                                     .backgroundOpacity = 0.5,
                                     .backgroundTint = DockBackgroundTint::pink,
                                     .fadeWhenOverlapped = true,
                                     .roundness = 0.1,
                                     .showIndicators = false,
                                     .showLabels = true,
                                     .showBadges = false};
  const std::string text = json::encodeToString(full, json::WriterOptions::settings);
  EXPECT_EQ(json::decode<DockAppearanceOverrides>(text), full);
  EXPECT_EQ(json::decode<DockAppearanceOverrides>(R"({"iconSize": 64, "unknown": 1})"),
            (DockAppearanceOverrides{.iconSize = 64}));
  for (const char* bad :
       {R"({"iconSize": "64"})", R"({"magnification": 1})", R"({"appearance": "frosted"})",
        R"({"backgroundTint": "magenta"})", R"({"showBadges": "true"})", "[]"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(json::decode<DockAppearanceOverrides>(bad), DecodingError);
  }
}

// ---- resolution

TEST(EffectiveDockAppearance, ResolvesOverridesOverTheGlobals) {
  const EffectiveDockAppearance global = globals();
  DockConfig dock = testing::plainDock();
  // Magnification is overridden with false over a global true. That shows that a present false
  // counts as an override and is not mistaken for an absent value.
  dock.appearanceOverrides = DockAppearanceOverrides{.magnification = false,
                                                     .spacing = 0.3,
                                                     .backgroundTint = DockBackgroundTint::green,
                                                     .showLabels = true};
  EffectiveDockAppearance expected = global;
  expected.magnification = false;
  expected.spacing = 0.3;
  expected.backgroundTint = DockBackgroundTint::green;
  expected.showLabels = true;
  EXPECT_EQ(EffectiveDockAppearance::resolve(global, &dock), expected);
}

TEST(EffectiveDockAppearance, TheMagnifiedSizeIsNeverBelowTheIconSize) {
  const EffectiveDockAppearance global = globals();
  DockConfig dock = testing::plainDock();
  // An override of 40 is legal by itself but lies below the icon size 64, so the resolved
  // magnified size is raised to 64.
  dock.appearanceOverrides = DockAppearanceOverrides{.iconSize = 64, .magnifiedSize = 40};
  EXPECT_EQ(EffectiveDockAppearance::resolve(global, &dock).magnifiedSize, 64.0);

  // The two NaN results differ, and the argument order of a maximum decides them. std::max returns
  // its first argument when the comparison is false, so std::max(icon, magnified) gives 48 for
  // (48, NaN) and NaN for (NaN, 96). Swapping the arguments would give NaN and 96.
  dock.appearanceOverrides = DockAppearanceOverrides{.magnifiedSize = nan};
  EXPECT_EQ(EffectiveDockAppearance::resolve(global, &dock).magnifiedSize, 48.0);
  dock.appearanceOverrides = DockAppearanceOverrides{.iconSize = nan};
  EXPECT_TRUE(std::isnan(EffectiveDockAppearance::resolve(global, &dock).magnifiedSize));

  EffectiveDockAppearance small = global;
  small.magnifiedSize = 30;
  // The floor also applies with no dock at all: a null dock returns the globals with only the
  // magnified size changed, from 30 to 48.
  const EffectiveDockAppearance none = EffectiveDockAppearance::resolve(small, nullptr);
  EXPECT_EQ(none.magnifiedSize, 48.0);
  EffectiveDockAppearance expected = small;
  expected.magnifiedSize = 48;
  EXPECT_EQ(none, expected);
}

TEST(EffectiveDockAppearance, ADockWithoutOverridesUsesItsOlderSizeFields) {
  const EffectiveDockAppearance global = globals();
  // Without overrides the own icon size counts only when usesOwn is set, so 90 is ignored in the
  // first row and used in the second. An absent magnification follows the global true, except on a
  // zoned dock, where it means false.
  struct Case {
    const char* name;
    bool usesOwn;
    double iconSize;
    std::optional<bool> magnification;
    bool zoned;
    double expectedSize;
    bool expectedMagnification;
  };
  const Case cases[] = {
      {"global size whatever iconSize holds", false, 90, std::nullopt, false, 48, true},
      {"own size", true, 90, std::nullopt, false, 90, true},
      {"zone without magnification", false, 52, std::nullopt, true, 48, false},
      {"zone with magnification", false, 52, true, true, 48, true},
      {"own magnification", false, 52, false, false, 48, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockConfig dock = testing::plainDock(
        std::nullopt, c.usesOwn, c.iconSize, c.magnification,
        c.zoned ? std::optional(DockZone(Rect::make(0, 0, 0.5, 0.5))) : std::nullopt);
    // plainDock can hand back a dock that already carries overrides, and those would win over the
    // older fields, so the set is removed before resolving.
    dock.appearanceOverrides.reset();
    const EffectiveDockAppearance out = EffectiveDockAppearance::resolve(global, &dock);
    EXPECT_EQ(out.iconSize, c.expectedSize);
    EXPECT_EQ(out.magnification, c.expectedMagnification);
    EXPECT_EQ(out.magnifiedSize, std::max(96.0, c.expectedSize));
    EXPECT_EQ(out.spacing, global.spacing);
  }
}

TEST(EffectiveDockAppearance, EqualValuesHashAlike) {
  EffectiveDockAppearance a = globals();
  EffectiveDockAppearance b = globals();
  // 0.0 and -0.0 compare equal but have different bits. A hash taken from the raw bits would break
  // the rule that equal values hash alike, and hashed containers would lose entries.
  a.edgeMargin = 0.0;
  b.edgeMargin = -0.0;
  ASSERT_EQ(a, b);
  EXPECT_EQ(std::hash<EffectiveDockAppearance>{}(a), std::hash<EffectiveDockAppearance>{}(b));
}

// ---- background tint

TEST(DockBackgroundTint, MapsToTheTileTintOfTheSameName) {
  // Absence on one side corresponds to none on the other, since StackTint has no case for it.
  // Looping over all StackTint cases means that a tint added there without a background tint of
  // the same name fails here.
  EXPECT_EQ(backgroundTint(std::nullopt), DockBackgroundTint::none);
  EXPECT_EQ(color(DockBackgroundTint::none), std::nullopt);
  for (const StackTint tint : allCases<StackTint>()) {
    SCOPED_TRACE(caseName(tint));
    const DockBackgroundTint background = backgroundTint(tint);
    EXPECT_EQ(caseName(background), caseName(tint));
    EXPECT_EQ(color(background), tint);
  }
  EXPECT_EQ(color(DockBackgroundTint::teal), StackTint::teal);
  EXPECT_EQ(fromName<DockBackgroundTint>("magenta"), std::nullopt);
  EXPECT_EQ(DockTintContrast::preferredAlpha, 0.35);
}

using DockTintContrast::Color;
constexpr Color black{0, 0, 0};
constexpr Color white{1, 1, 1};
constexpr Color blue{0, 0, 1};

TEST(DockTintContrast, ContrastAndMix) {
  // The contrast is (lighter + 0.05) / (darker + 0.05), so white against black gives 1.05 / 0.05 =
  // 21, the largest possible value, in either argument order.
  EXPECT_DOUBLE_EQ(DockTintContrast::contrast(black, white), 21.0);
  EXPECT_DOUBLE_EQ(DockTintContrast::contrast(white, black), 21.0);
  EXPECT_DOUBLE_EQ(DockTintContrast::contrast(blue, blue), 1.0);
  // The third argument is the share of the first colour: 0.25 of white over black gives 0.25 in
  // each component.
  EXPECT_EQ(DockTintContrast::mix(white, black, 0.25), (Color{0.25, 0.25, 0.25}));
  // Components below the sRGB knee are linear: 0.04 / 12.92.
  EXPECT_DOUBLE_EQ(DockTintContrast::luminance(Color{0.04, 0.04, 0.04}), 0.04 / 12.92);
  EXPECT_NEAR(DockTintContrast::luminance(Color{0.5, 0.5, 0.5}), 0.21404, 1e-5);
}

TEST(DockTintContrast, SafeAlphaStepsDownToTheFirstReadableAlpha) {
  // Black text on black laid over white: the stronger the tint, the weaker the contrast.
  const auto contrastAt = [](double t) {
    const Color ground = DockTintContrast::mix(black, white, t);
    return DockTintContrast::contrast(black, ground);
  };
  // The preferred alpha is kept when it is already readable: black at 0.35 over white gives a 0.65
  // grey, whose contrast with black is about 8.6.
  EXPECT_EQ(DockTintContrast::safeAlpha(black, white, black, 1, 0.35, 4.5), 0.35);
  // The limit, about 12.9, falls between the contrasts at alpha 0.21 and 0.2, so the search has to
  // go down to 0.2. The tolerance absorbs the rounding of repeated steps.
  EXPECT_NEAR(DockTintContrast::safeAlpha(black, white, black, 1, 0.35, contrastAt(0.205)), 0.2,
              1e-9);
  // No pair of colours reaches 22, so the search runs out and gives 0. A starting alpha of 0 or
  // less leaves nothing to step through and comes back as it was, even -1.
  EXPECT_EQ(DockTintContrast::safeAlpha(black, white, black, 1, 0.35, 22), 0.0);
  EXPECT_EQ(DockTintContrast::safeAlpha(black, white, black, 1, -1, 22), -1.0);
  EXPECT_EQ(DockTintContrast::safeAlpha(black, white, black, 1, 0, 1), 0.0);
  // An alpha too large to step down from ends the search instead of spinning.
  EXPECT_EQ(DockTintContrast::safeAlpha(black, white, black, 1, 1e300, 22), 0.0);
  EXPECT_EQ(DockTintContrast::safeAlpha(black, white, black, 1, inf, 22), 0.0);
}

TEST(DockTintContrast, SafeGroundMovesTheGreyAwayFromTheText) {
  const double minimum = 4.5;
  // White text on yellow: darker grey.
  const Color yellow{1, 1, 0};
  const std::optional<Color> dark =
      DockTintContrast::safeGround(yellow, 0.5, white, 1, 0.35, minimum);
  ASSERT_TRUE(dark.has_value());
  // With no blue in yellow, the blue component is the grey times 1 - 0.35, so dividing by 0.65
  // recovers the grey that the search chose.
  const double darkGrey = dark->blue / 0.65;  // the tint has no blue
  EXPECT_LT(darkGrey, 0.5);
  // Against white the ground may have a luminance of at most 1.05 / 4.5 - 0.05, about 0.183, so
  // the grey has to drop well below the 0.5 it starts from.
  EXPECT_GE(DockTintContrast::contrast(white, *dark), minimum);
  // It is the first readable grey: one step lighter is not readable.
  const Color lighter =
      DockTintContrast::mix(yellow, Color{darkGrey + 0.01, darkGrey + 0.01, darkGrey + 0.01}, 0.35);
  EXPECT_LT(DockTintContrast::contrast(white, lighter), minimum);

  // Black text: lighter grey.
  const std::optional<Color> light =
      DockTintContrast::safeGround(blue, 0.3, black, 1, 0.35, minimum);
  ASSERT_TRUE(light.has_value());
  // A blue tint adds nothing to red, so here the red component divided by 0.65 gives the grey.
  EXPECT_GT(light->red / 0.65, 0.3);
  EXPECT_GE(DockTintContrast::contrast(black, *light), minimum);

  // Readable at once: the ground of the given grey.
  EXPECT_EQ(DockTintContrast::safeGround(blue, 0.0, white, 1, 0.35, minimum),
            DockTintContrast::mix(blue, black, 0.35));
}

TEST(DockTintContrast, SafeGroundLeavesAGreyAtABoundWhereItIs) {
  // White text on white: darkening would help, but a grey of exactly 1 is never moved; lowering
  // the alpha only makes it worse, so no tint is shown.
  EXPECT_EQ(DockTintContrast::safeGround(blue, 1.0, white, 1, 0.35, 4.5), std::nullopt);
  // Just below the bound the grey can move, so the same colours and alpha that failed at 1.0 now
  // find a ground.
  EXPECT_TRUE(DockTintContrast::safeGround(blue, 0.99, white, 1, 0.35, 4.5).has_value());
  // Phase one runs even without an alpha to lower: a readable plain grey comes back.
  EXPECT_EQ(DockTintContrast::safeGround(blue, 0.2, white, 1, 0, 4.5), (Color{0.2, 0.2, 0.2}));
  EXPECT_EQ(DockTintContrast::safeGround(blue, 1.0, white, 1, 0, 4.5), std::nullopt);
  // A grey that is not a number never reaches a bound: answered, not looped on.
  EXPECT_EQ(DockTintContrast::safeGround(blue, nan, white, 1, 0.35, 4.5), std::nullopt);
}

TEST(DockTintContrast, SafeGroundLowersTheAlphaWhenTheGreyCannotHelp) {
  // Black text on white under a black tint: lightening is the direction, but a grey of 1 cannot
  // move, so the alpha is lowered until the text is readable.
  const auto contrastAt = [](double t) {
    return DockTintContrast::contrast(black, DockTintContrast::mix(black, white, t));
  };
  const std::optional<Color> ground =
      DockTintContrast::safeGround(black, 1.0, black, 1, 0.35, contrastAt(0.205));
  ASSERT_TRUE(ground.has_value());
  // The alpha falls from 0.35 to 0.2, and black at 0.2 over white leaves 0.8 in each component.
  // When even alpha 0 is not readable the answer is nullopt, whereas safeAlpha answers 0 in that
  // case.
  EXPECT_NEAR(ground->red, 0.8, 1e-9);
  EXPECT_EQ(ground->red, ground->blue);
  EXPECT_EQ(DockTintContrast::safeGround(black, 1.0, black, 1, 0.35, 22), std::nullopt);
}

// ---- floating position

TEST(DockFloat, ConstructionNormalisesEachCoordinate) {
  // Finite coordinates are clamped to 0 through 1, while NaN and both infinities become the
  // centre, 0.5. Each coordinate is handled alone, so a NaN x leaves a y of 0.3 as it is.
  EXPECT_EQ(DockFloat(1.7, -0.2), DockFloat(1, 0));
  EXPECT_EQ(DockFloat(nan, 0.3).x, 0.5);
  EXPECT_EQ(DockFloat(nan, 0.3).y, 0.3);
  EXPECT_EQ(DockFloat(-inf, inf), DockFloat(0.5, 0.5));
  EXPECT_FALSE(std::signbit(DockFloat(-0.0, 0).x));
  // Only construction normalises. Code that assigns x or y directly has to keep the range itself.
  DockFloat assigned;
  assigned.x = 3;  // the members store anything
  EXPECT_EQ(assigned.x, 3.0);
}

TEST(DockFloat, StartNearEachEdge) {
  // The y coordinate grows upwards: the bottom edge starts at 0.12 and the top edge at 0.88.
  EXPECT_EQ(DockFloat::start(DockEdge::bottom), DockFloat(0.5, 0.12));
  EXPECT_EQ(DockFloat::start(DockEdge::top), DockFloat(0.5, 0.88));
  EXPECT_EQ(DockFloat::start(DockEdge::left), DockFloat(0.08, 0.5));
  EXPECT_EQ(DockFloat::start(DockEdge::right), DockFloat(0.92, 0.5));
}

TEST(DockFloat, PositionOfABarCentre) {
  const Rect frame = Rect::make(100, 50, 800, 400);
  // The position is the offset from the frame's origin divided by its size: (300 - 100) / 800 and
  // (150 - 50) / 400 both give 0.25. A centre outside the frame is clamped, so x = 20, which works
  // out at -0.1, becomes 0.
  EXPECT_EQ(DockFloat::position(Point{500, 250}, frame), DockFloat(0.5, 0.5));
  EXPECT_EQ(DockFloat::position(Point{300, 150}, frame), DockFloat(0.25, 0.25));
  EXPECT_EQ(DockFloat::position(Point{20, 450}, frame), DockFloat(0, 1));
  // If either side of the frame is zero, both coordinates go to the centre, including the one that
  // could still be divided.
  EXPECT_EQ(DockFloat::position(Point{20, 450}, Rect::make(0, 0, 0, 400)), DockFloat(0.5, 0.5));
  EXPECT_EQ(DockFloat::position(Point{20, 450}, Rect::make(0, 0, 400, 0)), DockFloat(0.5, 0.5));
}

TEST(DockFloat, Json) {
  // Unlike the appearance overrides, a position is normalised while it is read. Both keys are
  // required: a missing one fails the read instead of defaulting to the centre.
  EXPECT_EQ(json::decode<DockFloat>(R"({"x": 1.7, "y": 0.5})"), DockFloat(1, 0.5));
  EXPECT_EQ(json::decode<DockFloat>(R"({"x": -3, "y": 1})"), DockFloat(0, 1));
  EXPECT_EQ(json::encodeToString(DockFloat(0.25, 0)), R"({"x":0.25,"y":0})");
  for (const char* bad :
       {R"({"x": 0.5})", R"({"y": 0.5})", R"({"x": "0.5", "y": 0.5})", "[0.5, 0.5]"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(json::decode<DockFloat>(bad), DecodingError);
  }
}

TEST(DockFloat, EqualPositionsHashAlike) {
  DockFloat a(0, 0.5);
  DockFloat b(0, 0.5);
  // The negative zero is assigned to the member because the constructor would turn it into
  // positive zero, and the hash would then see identical bits.
  b.x = -0.0;
  ASSERT_EQ(a, b);
  EXPECT_EQ(std::hash<DockFloat>{}(a), std::hash<DockFloat>{}(b));
  // The hash must depend on which coordinate is which, or mirrored positions would collide.
  EXPECT_NE(std::hash<DockFloat>{}(DockFloat(0.2, 0.7)),
            std::hash<DockFloat>{}(DockFloat(0.7, 0.2)));
}

}  // namespace
}  // namespace vidoduro
