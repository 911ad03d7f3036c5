#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VidoDuro/Content/RenderContext.hpp"
#include "VidoDuro/Support/Uuid.hpp"
#include "VidoDuro/Windows/CatalogQuery.hpp"

// What window panels and docks consume of the catalog. Equality compares every field.
namespace vidoduro {

// One row of a window panel.
struct PanelWindowRow {
  AXWindowRecord window;
  std::string appName;                             // the owning app's name
  std::optional<WindowLocationEvidence> location;  // where the window is, when joined
  std::uint64_t stableRank;                        // kept stable from round to round

  bool operator==(const PanelWindowRow&) const = default;
};

// The result of one catalog round of a window panel.
struct PanelCatalogSnapshot {
  Uuid panelID;
  Uuid selectionID;
  Uuid roundID;
  CatalogAppSelection selection;
  std::vector<PanelWindowRow> rows;  // in panel order
  CatalogSourceStatus status;
  double startedAt;
  std::optional<double> endedAt;  // none while the round runs
  std::unordered_map<ProcessInstanceID, std::vector<CatalogIssue>> perAppIssues;
  std::vector<ProcessInstanceID> unqueriedApps;  // apps of the selection the round did not query
  std::int64_t unknownLocationCount;             // rows whose location is unknown

  bool operator==(const PanelCatalogSnapshot&) const = default;
};

// One dock that consumes the catalog.
struct CatalogDockConsumer {
  Uuid dockID;
  RenderContext context;    // the content the dock shows
  std::string displayUUID;  // the dock's display key
  WindowSpatialFilter filter;
  bool visible;

  bool operator==(const CatalogDockConsumer&) const = default;
};

}  // namespace vidoduro
