#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "VidoDuro/Content/DockEdge.hpp"

namespace vidoduro {

// One edge of one display: the place an edge dock holds, and the key of the tables that keep
// places free of own docks. Display keys compare as canonically equivalent texts, and the hash
// agrees with that equality.
struct DockPlace {
  std::string displayUUID;  // the display key
  DockEdge edge = DockEdge::bottom;

  DockPlace() = default;
  DockPlace(std::string displayUUID, DockEdge edge)
      : displayUUID(std::move(displayUUID)), edge(edge) {}

  bool operator==(const DockPlace& other) const;
};

}  // namespace vidoduro

// Feeds the display key (in its canonical form) and then the edge's case name.
template <>
struct std::hash<vidoduro::DockPlace> {
  std::size_t operator()(const vidoduro::DockPlace& place) const;
};
