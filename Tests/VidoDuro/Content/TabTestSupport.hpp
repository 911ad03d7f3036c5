#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VidoDuro/Settings/DockSettings.hpp"

// Small builders of tabs, sets, docks and documents for the tab model tests.
namespace vidoduro::tabtest {

inline Uuid uuid(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }

inline DockItem app(int n) {
  return DockItem{.id = uuid(n),
                  .kind = DockItemKind::app,
                  .path = fmt::format("/Applications/App{}.app", n),
                  .bundleID = fmt::format("com.example.app{}", n)};
}

inline DockLayout apps(int count, int first) {
  DockLayout layout;
  for (int i = first; i < first + count; ++i) layout.items.push_back(app(i));
  return layout;
}

inline DockTab tab(int id, DockLayout layout = {}, std::string name = "Tab") {
  DockTab t;
  t.id = uuid(id);
  t.name = std::move(name);
  t.layout = std::move(layout);
  return t;
}

inline DockTabSet set(int id, std::vector<DockTab> tabs) {
  const Uuid primary = tabs.empty() ? uuid(0) : tabs.front().id;
  return DockTabSet{uuid(id), primary, std::move(tabs)};
}

inline DockConfig dock(int id, std::string display = "display-1", DockEdge edge = DockEdge::bottom,
                       std::optional<DockZone> zone = std::nullopt) {
  return DockConfig(uuid(id), std::move(display), edge, DockAlignment::center, true, false,
                    std::nullopt, false, 52, std::nullopt, std::nullopt, std::nullopt,
                    RunningAppMonitorScope::allDisplays, false, zone, std::nullopt);
}

inline DockConfig ownDock(int id, DockTabSet own, std::string display = "display-1",
                          DockEdge edge = DockEdge::bottom) {
  DockConfig d = dock(id, std::move(display), edge);
  d.ownTabs = OwnTabs::initialized(std::move(own));
  d.usesOwnItems = true;
  return d;
}

// A valid document: a shared set of one tab with two apps (ids 100...), one dock on the bottom
// edge with its own set of one tab (ids 200...).
inline DockSettings document() {
  DockSettings s;
  s.documentID = uuid(1);
  s.sharedTabs = set(10, {tab(11, apps(2, 100), "Shared")});
  s.docks.push_back(ownDock(20, set(21, {tab(22, apps(2, 200), "Own")})));
  return s;
}

inline DockPreset preset(std::int64_t slot, int base) {
  DockPreset p;
  p.slot = slot;
  p.name = fmt::format("Preset {}", slot);
  p.content.sharedTabs = set(base, {tab(base + 1, apps(1, base + 10))});
  return p;
}

// The TabError `f` throws; a test failure when it throws none.
template <class F>
TabError tabErrorOf(F&& f) {
  try {
    f();
  } catch (const TabError& e) {
    return e;
  }
  ADD_FAILURE() << "no TabError";
  return TabError::backendUnavailable();
}

}  // namespace vidoduro::tabtest
