/*
 * Handles a set of optional appearance settings in which an absent field means no override. A set
 * can be captured from a full appearance, tested for emptiness, brought into range, and read from
 * or written to JSON. Decoding keeps numbers as they were stored; only normalize applies the
 * ranges, so it has to be called separately.
 */
#include "VidoDuro/Content/DockAppearanceOverrides.hpp"

#include <cmath>

namespace vidoduro {

// The background tint is not copied, so it stays absent in the result.
DockAppearanceOverrides DockAppearanceOverrides::capturing(const EffectiveDockAppearance& a) {
  DockAppearanceOverrides out;
  out.iconSize = a.iconSize;
  out.magnification = a.magnification;
  out.magnifiedSize = a.magnifiedSize;
  out.spacing = a.spacing;
  out.edgeMargin = a.edgeMargin;
  out.appearance = a.appearance;
  out.backgroundOpacity = a.backgroundOpacity;
  out.fadeWhenOverlapped = a.fadeWhenOverlapped;
  out.roundness = a.roundness;
  out.showIndicators = a.showIndicators;
  out.showLabels = a.showLabels;
  out.showBadges = a.showBadges;
  return out;
}

// Tests presence, not value: a field holding false or 0 still counts as an override.
bool DockAppearanceOverrides::isEmpty() const {
  return !iconSize && !magnification && !magnifiedSize && !spacing && !edgeMargin && !appearance &&
         !backgroundOpacity && !backgroundTint && !fadeWhenOverlapped && !roundness &&
         !showIndicators && !showLabels && !showBadges;
}

double DockAppearanceOverrides::normalized(double value, Range range) {
  // This also sends positive infinity to the lower bound. NaN must be caught here, because both
  // comparisons below are false for it and it would be returned unchanged.
  if (!std::isfinite(value)) return range.lowerBound;
  // "At or below" so that -0 becomes the bound 0 itself.
  if (value <= range.lowerBound) return range.lowerBound;
  // With a range of 0 to 1, for instance, 1.5 gives 1 and 0.4 stays as it is.
  return value > range.upperBound ? range.upperBound : value;
}

void DockAppearanceOverrides::normalize() {
  // An absent value stays absent, so normalizing never creates an override. Each field is limited
  // on its own; the icon size and the magnified size are not compared with each other.
  const auto keep = [](std::optional<double>& value, Range range) {
    if (value) value = normalized(*value, range);
  };
  keep(iconSize, iconSizeRange);
  keep(magnifiedSize, magnifiedSizeRange);
  keep(spacing, spacingRange);
  keep(edgeMargin, edgeMarginRange);
  keep(backgroundOpacity, opacityRange);
  keep(roundness, roundnessRange);
}

// Every key may be missing, so an empty object gives a set for which isEmpty is true.
DockAppearanceOverrides DockAppearanceOverrides::decode(const json::Decoder& in) {
  DockAppearanceOverrides out;
  out.iconSize = in.optional<double>("iconSize");
  out.magnification = in.optional<bool>("magnification");
  out.magnifiedSize = in.optional<double>("magnifiedSize");
  out.spacing = in.optional<double>("spacing");
  out.edgeMargin = in.optional<double>("edgeMargin");
  out.appearance = in.optional<DockAppearance>("appearance");
  out.backgroundOpacity = in.optional<double>("backgroundOpacity");
  out.backgroundTint = in.optional<DockBackgroundTint>("backgroundTint");
  out.fadeWhenOverlapped = in.optional<bool>("fadeWhenOverlapped");
  out.roundness = in.optional<double>("roundness");
  out.showIndicators = in.optional<bool>("showIndicators");
  out.showLabels = in.optional<bool>("showLabels");
  out.showBadges = in.optional<bool>("showBadges");
  return out;
}

json::Value DockAppearanceOverrides::encode() const {
  json::Value out = json::Value::object();
  // A new field needs a line here as well as in decode and isEmpty, or it would be lost on saving
  // or overlooked when testing for emptiness.
  out.setIfPresent("iconSize", iconSize)
      .setIfPresent("magnification", magnification)
      .setIfPresent("magnifiedSize", magnifiedSize)
      .setIfPresent("spacing", spacing)
      .setIfPresent("edgeMargin", edgeMargin)
      .setIfPresent("appearance", appearance)
      .setIfPresent("backgroundOpacity", backgroundOpacity)
      .setIfPresent("backgroundTint", backgroundTint)
      .setIfPresent("fadeWhenOverlapped", fadeWhenOverlapped)
      .setIfPresent("roundness", roundness)
      .setIfPresent("showIndicators", showIndicators)
      .setIfPresent("showLabels", showLabels)
      .setIfPresent("showBadges", showBadges);
  return out;
}

}  // namespace vidoduro
