#pragma once

#include <string>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

// Builders of documents with known displays for the registry tests.
namespace vidoduro::displaytest {

using namespace tabtest;

inline DisplayDeviceIdentity hardware(std::uint32_t serial, std::string name = "Studio",
                                      std::int64_t width = 2560) {
  return DisplayDeviceIdentity(1, 2, serial, name, width, 1440);
}

// A valid document without docks and with the automatic dock for new displays off.
inline DockSettings emptyDocument() {
  DockSettings s = document();
  s.docks.clear();
  s.addDockForNewDisplays = false;
  return s;
}

inline void know(DockSettings& s, const std::string& key, const std::string& name,
                 std::optional<DisplayDeviceIdentity> identity = std::nullopt) {
  s.knownDisplays[key] = name;
  if (identity) s.displayIdentities[key] = *identity;
}

// A dock that differs from a default dock only in its alignment.
inline DockConfig customDock(int id, std::string display, DockEdge edge = DockEdge::bottom) {
  DockConfig d = dock(id, std::move(display), edge);
  d.alignment = DockAlignment::start;
  return d;
}

inline DisplayArrangements::Position position(int dock, std::string display,
                                              DockEdge edge = DockEdge::bottom) {
  DisplayArrangements::Position p;
  p.dockID = uuid(dock);
  p.displayUUID = std::move(display);
  p.edge = edge;
  return p;
}

}  // namespace vidoduro::displaytest
