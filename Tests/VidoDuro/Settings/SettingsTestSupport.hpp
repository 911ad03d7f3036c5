#pragma once

// Small builders of settings documents as JSON text, and a read that reports what failed.
#include <limits>
#include <ostream>
#include <string>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {
inline void PrintTo(const SettingsReadIssue& issue, std::ostream* os) {
  *os << "{" << issue.path << " | " << issue.reason << " | " << issue.droppedItems << "}";
}
}  // namespace vidoduro

namespace vidoduro::settingstest {

using namespace tabtest;

// The shared set of id 10 with one tab 11 holding the apps 100 and 101.
inline std::string sharedSetJSON() {
  return json::write(set(10, {tab(11, apps(2, 100), "Shared")}).encode());
}

// A tabs document of `version` with `members` (a JSON text of members with a leading comma, or
// empty) after the required ones.
inline std::string tabsDocument(const std::string& members = "", int version = 5) {
  return "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":" + std::to_string(version) +
         ",\"documentID\":\"00000000-0000-4000-8000-000000000001\",\"sharedTabs\":" +
         sharedSetJSON() + ",\"docks\":[]" + members + "}";
}

// A dock object of a tabs document on `display`, without own items.
inline std::string dockJSON(int id, const std::string& display = "display-1",
                            const std::string& extra = "") {
  return json::write(dock(id, display).encode()).insert(1, extra.empty() ? "" : extra + ",");
}

// What a read of `bytes` failed with, as "<kind> <path>: <detail>", or "ok".
inline std::string failureOf(const std::string& bytes) {
  try {
    (void)SettingsReader::decodeDocument(bytes, SettingsReader::unboundSource(), "General");
    return "ok";
  } catch (const CanonicalStructureError& e) {
    return "structure " + e.path + ": " + e.reason;
  } catch (const SettingsReadError& e) {
    return "unsupported " + std::to_string(e.schemaVersion);
  } catch (const DecodingError& e) {
    static const char* kinds[] = {"typeMismatch", "valueNotFound", "keyNotFound", "dataCorrupted"};
    return std::string("decoding ") + kinds[static_cast<int>(e.kind)] + " " + e.path();
  } catch (const Error& e) {
    return std::string("error ") + e.what();
  }
}

inline DockSettings read(const std::string& bytes) {
  return SettingsReader::decodeDocument(bytes, SettingsReader::unboundSource(), "General").settings;
}

// A current document with every kind of content: presets, arrangements, identities, icons, the
// largest revision.
inline DockSettings richDocument() {
  DockSettings s = document();
  s.sharedTabs.tabs[0].contentRevision = std::numeric_limits<std::uint64_t>::max();
  s.docks.push_back(dock(30, "display-2", DockEdge::left));
  s.knownDisplays = {{"display-1", "Studio"}, {"display-2", "Side"}};
  s.displayIdentities["display-1"] = DisplayDeviceIdentity(1, 2, 3, "Studio", 5120, 2880);
  s.displayArrangements.active = std::vector<std::string>{"display-1", "display-2"};
  s.backgroundTint = DockBackgroundTint::purple;
  s.disabledBadgeBundleIDs = {"com.a", "com.b"};
  s.windowSwitcherShortcut = WindowSwitcherShortcut{.keyCode = 48};
  s.launcherShortcut = WindowSwitcherShortcut{.keyCode = 49};
  s.windowPlacement = WindowPlacementMode::specificDisplay;
  s.windowPlacementDisplayUUID = "display-2";
  s.pinSystemDockDisplayUUID = "display-1";
  s.systemDockEdgeChoice = DockEdge::right;
  s.presetSwitching = PresetSwitching::ask;
  s.offerLoginAtFirstSetup = true;
  s.didOnboard = true;
  s.iconSize = 60;
  s.magnifiedSize = 100;
  DockItem icon = app(500);
  icon.iconAssetID = "icon-1";
  s.sharedTabs.tabs[0].layout.items.push_back(icon);
  s.appIconAssets["icon-1"] = "iVBORw0KGgo=";
  DockPreset p = preset(2, 1000);
  p.name = "Work";
  p.displaySets = {{"display-1"}};
  p.content.docks.push_back(dock(40, "display-1"));
  p.content.backgroundTint = DockBackgroundTint::green;
  p.content.windowPlacementDisplayUUID = "display-1";
  p.openOnLoad = {app(600)};
  s.presets.push_back(p);
  s.normalize();
  s.rememberDisplayArrangement();
  return s;
}

}  // namespace vidoduro::settingstest
