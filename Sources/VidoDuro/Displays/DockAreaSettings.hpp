#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Content/EffectiveDockAppearance.hpp"
#include "VidoDuro/Displays/CameraHousingMode.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

struct DockSettings;

// What the dock area (DockPlacement::area) reads of the settings document: every dock in
// document order with its effective size values and whether its shown list holds a flexible
// spacer, and the document's camera housing mode.
struct DockAreaSettings {
  struct Dock {
    Uuid id;
    std::string displayUUID;  // the display key
    bool enabled = true;
    DockEdge edge = DockEdge::bottom;
    bool floatsOrZoned = false;  // has a floating position or a zone
    std::optional<std::int64_t> rows;
    double iconSize = 0;       // effective appearance, points
    double spacingFactor = 0;  // effective appearance
    double edgeMargin = 0;     // effective appearance, points
    bool hasFlexibleSpacer = false;  // one of the shown list's top-level tiles is a flexible spacer

    bool operator==(const Dock&) const = default;

    // The entry of a dock with its effective appearance and the list it shows.
    static Dock of(const DockConfig& config, const EffectiveDockAppearance& appearance, const DockLayout& shown);
  };

  std::vector<Dock> docks;
  CameraHousingMode cameraHousingMode = CameraHousingMode::show;

  bool operator==(const DockAreaSettings&) const = default;

  // The first dock with the id, or nullptr.
  const Dock* dock(const Uuid& id) const;

  // What the area of `forDock` reads of a document: the document's dock with that id (when it has
  // one), then every other dock on forDock's display in document order, each with its effective
  // appearance and the list it shows; and the camera housing mode.
  static DockAreaSettings of(const DockSettings& settings, const DockConfig& forDock);
};

// Whether a list's top-level tiles hold a flexible spacer.
bool hasFlexibleSpacer(const DockLayout& layout);

}  // namespace vidoduro
