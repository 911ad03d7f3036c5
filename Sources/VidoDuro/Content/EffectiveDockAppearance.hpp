#pragma once

#include <cstddef>
#include <functional>

#include "VidoDuro/Content/DockAppearance.hpp"
#include "VidoDuro/Content/DockBackgroundTint.hpp"

namespace vidoduro {

struct DockConfig;

// The complete set of the 13 appearance values a dock is drawn and laid out with: its own
// overrides resolved over the document's global options.
struct EffectiveDockAppearance {
  double iconSize = 0;         // points
  bool magnification = false;  // icons magnify under the pointer
  double magnifiedSize = 0;    // points
  double spacing = 0;          // between tiles, as a factor of the icon size
  double edgeMargin = 0;       // points from the display edge
  DockAppearance appearance = DockAppearance::glass;
  double backgroundOpacity = 0;
  DockBackgroundTint backgroundTint = DockBackgroundTint::none;
  bool fadeWhenOverlapped = false;
  double roundness = 0;
  bool showIndicators = false;
  bool showLabels = false;
  bool showBadges = false;

  bool operator==(const EffectiveDockAppearance&) const = default;

  // The appearance of `dock` over `global`, the document's 13 global options (the settings
  // document's `effectiveAppearance(for:)` passes the first dock with the asked ID, or nullptr).
  //  - no dock: the global values;
  //  - a dock with an override set: each present override, else the global value;
  //  - a dock without one (read from a document that had none): its older own icon size when
  //    `usesOwnIconSize`, its older `magnification` when set (else the global one, or false for
  //    a dock with a zone), global values for the rest.
  // In every case the magnified size is raised to at least the icon size (a NaN on either side
  // gives the icon size).
  static EffectiveDockAppearance resolve(const EffectiveDockAppearance& global,
                                         const DockConfig* dock);
};

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::EffectiveDockAppearance> {
  std::size_t operator()(const vidoduro::EffectiveDockAppearance& a) const noexcept;
};
