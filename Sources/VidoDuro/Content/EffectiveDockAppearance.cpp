/*
 * Settles the appearance values a dock is drawn with, and hashes the result consistently with its
 * equality. resolve starts from the global values, replaces them from the dock's override set or
 * else from its older size fields, and fixes the magnified size last.
 */
#include "VidoDuro/Content/EffectiveDockAppearance.hpp"

#include <cmath>

#include "VidoDuro/Content/DockConfig.hpp"

namespace vidoduro {

EffectiveDockAppearance EffectiveDockAppearance::resolve(const EffectiveDockAppearance& global,
                                                         const DockConfig* dock) {
  EffectiveDockAppearance out = global;
  // An override set that is present but empty still takes this branch, so the older size fields
  // are then ignored.
  if (dock && dock->appearanceOverrides) {
    const DockAppearanceOverrides& o = *dock->appearanceOverrides;
    out.iconSize = o.iconSize.value_or(global.iconSize);
    out.magnification = o.magnification.value_or(global.magnification);
    out.magnifiedSize = o.magnifiedSize.value_or(global.magnifiedSize);
    out.spacing = o.spacing.value_or(global.spacing);
    out.edgeMargin = o.edgeMargin.value_or(global.edgeMargin);
    out.appearance = o.appearance.value_or(global.appearance);
    out.backgroundOpacity = o.backgroundOpacity.value_or(global.backgroundOpacity);
    out.backgroundTint = o.backgroundTint.value_or(global.backgroundTint);
    out.fadeWhenOverlapped = o.fadeWhenOverlapped.value_or(global.fadeWhenOverlapped);
    out.roundness = o.roundness.value_or(global.roundness);
    out.showIndicators = o.showIndicators.value_or(global.showIndicators);
    out.showLabels = o.showLabels.value_or(global.showLabels);
    out.showBadges = o.showBadges.value_or(global.showBadges);
  } else if (dock) {
    // A dock read from a document without overrides: only its older size fields apply.
    out.iconSize = dock->usesOwnIconSize() ? dock->iconSize() : global.iconSize;
    // The dock's own value wins; without one, a dock with a zone gets false even when the global
    // value is true.
    out.magnification = dock->magnification().value_or(dock->zone ? false : global.magnification);
  }
  // A magnified icon is never smaller than the icon itself.
  if (std::isnan(out.magnifiedSize) || std::isnan(out.iconSize) ||
      out.magnifiedSize < out.iconSize) {
    // Runs after every branch because the two sizes may come from different sources: a dock's icon
    // size of 64 with a global magnified size of 48 gives 64. NaN is tested separately since
    // comparisons with it are false.
    out.magnifiedSize = out.iconSize;
  }
  return out;
}

}  // namespace vidoduro

// Every field the equality compares is fed in here. A field left out would only add collisions,
// but equal values must never hash differently.
std::size_t std::hash<vidoduro::EffectiveDockAppearance>::operator()(
    const vidoduro::EffectiveDockAppearance& a) const noexcept {
  std::size_t seed = 0;
  const auto mix = [&seed](std::size_t h) {
    // The shifted seed makes the result depend on order; with a plain xor, an equal icon size and
    // magnified size would cancel each other out.
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  };
  // -0 and 0 compare equal, so they must hash alike.
  const auto number = [&](double v) { mix(std::hash<double>{}(v == 0 ? 0.0 : v)); };
  const auto flag = [&](bool v) { mix(std::hash<bool>{}(v)); };
  number(a.iconSize);
  flag(a.magnification);
  number(a.magnifiedSize);
  number(a.spacing);
  number(a.edgeMargin);
  mix(static_cast<std::size_t>(a.appearance));
  number(a.backgroundOpacity);
  mix(static_cast<std::size_t>(a.backgroundTint));
  flag(a.fadeWhenOverlapped);
  number(a.roundness);
  flag(a.showIndicators);
  flag(a.showLabels);
  flag(a.showBadges);
  return seed;
}
