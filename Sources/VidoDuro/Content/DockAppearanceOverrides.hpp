#pragma once

#include <optional>

#include "VidoDuro/Content/DockAppearance.hpp"
#include "VidoDuro/Content/DockBackgroundTint.hpp"
#include "VidoDuro/Content/EffectiveDockAppearance.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// A dock's own values for the 13 global appearance options; an absent value means that the
// global option applies. The members mean what the same members of EffectiveDockAppearance mean.
struct DockAppearanceOverrides {
  // A closed range of one numeric option, lower bound first.
  struct Range {
    double lowerBound;
    double upperBound;
    bool operator==(const Range&) const = default;
  };
  // The document's ranges of the six numeric options; `normalize()` keeps the overrides in them.
  static constexpr Range iconSizeRange{24, 128};
  static constexpr Range magnifiedSizeRange{32, 256};
  static constexpr Range spacingRange{0.02, 0.4};
  static constexpr Range edgeMarginRange{0, 40};
  static constexpr Range opacityRange{0.2, 1};
  static constexpr Range roundnessRange{0, 0.5};

  std::optional<double> iconSize;
  std::optional<bool> magnification;
  std::optional<double> magnifiedSize;
  std::optional<double> spacing;
  std::optional<double> edgeMargin;
  std::optional<DockAppearance> appearance;
  std::optional<double> backgroundOpacity;
  std::optional<DockBackgroundTint> backgroundTint;
  std::optional<bool> fadeWhenOverlapped;
  std::optional<double> roundness;
  std::optional<bool> showIndicators;
  std::optional<bool> showLabels;
  std::optional<bool> showBadges;

  // Absent equals absent; present doubles compare by value (so a NaN never equals itself).
  bool operator==(const DockAppearanceOverrides&) const = default;

  // An override set holding 12 of the appearance's values: all but the background tint, which
  // stays absent so that the dock keeps following the global tint.
  static DockAppearanceOverrides capturing(const EffectiveDockAppearance& appearance);

  // Whether no value is present.
  bool isEmpty() const;

  // Brings each present numeric override into its range: a value that is not finite becomes the
  // range's lower bound, any other is raised to the lower bound (at or below it) and lowered to
  // the upper bound. Absent and non-numeric values are left as they are.
  void normalize();
  // One value brought into `range` as `normalize()` does it.
  static double normalized(double value, Range range);

  // Each of the 13 keys is optional; a value of the wrong type or a name of no case fails the
  // whole set. Nothing is clamped while reading.
  static DockAppearanceOverrides decode(const json::Decoder& in);
  // Each present value under its key; an empty set is {}.
  json::Value encode() const;
};

}  // namespace vidoduro
