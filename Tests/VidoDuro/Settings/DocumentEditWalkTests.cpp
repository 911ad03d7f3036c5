/*
 * Drives a settings document through long random sequences of edits and checks after each one that
 * the document still validates. A walker object owns the random generator and draws both the edit
 * and its arguments from it, while the document is passed in and keeps accumulating changes. Small
 * pools of keys, names and slots make the edits run into each other often. Each step returns its
 * name, so that a failure can show the edits that led up to it.
 */
#include <gtest/gtest.h>

#include <random>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

// A seeded walk of the document edits with well-formed arguments: no step may leave a document
// that the store would refuse.
class DocumentEditWalk {
 public:
  explicit DocumentEditWalk(std::uint32_t seed) : random_(seed) {}

  // Runs one random edit and returns its name.
  std::string step(DockSettings& s) {
    // Draws 0 to 25: 0 to 24 have their own case and 25 lands in default. A new case needs a
    // larger bound here, or it is never reached.
    switch (pick(26)) {
      case 0:
        s.registerDisplay(key(), name(), identity(), connected());
        return "registerDisplay";
      case 1: {
        std::vector<DockSettings::ConnectedDisplay> displays;
        // Gives zero to two displays. Keys come from a pool of six and are drawn independently, so
        // the same key can appear twice in one report.
        for (int i = pick(3); i > 0; --i) displays.push_back({key(), name(), identity()});
        s.reconcileConnectedDisplays(displays);
        return "reconcileConnectedDisplays";
      }
      case 2:
        s.consolidateDuplicateDisplays(connected().value_or(std::vector<std::string>{}));
        return "consolidateDuplicateDisplays";
      case 3:
        s.addDock(key(), edge());
        return "addDock";
      case 4:
        s.addFreeDock(key(), zone(), pick(2) == 0);
        return "addFreeDock";
      case 5:
        s.removeDock(dockID(s));
        return "removeDock";
      case 6:
        s.moveDock(dockID(s), key(), edge());
        return "moveDock";
      case 7: {
        // These values are drawn before the edit and captured by the callback; only the enabled
        // flag is drawn inside it, so that draw happens only if the callback runs.
        const std::string display = key();
        const DockEdge e = edge();
        const bool free = pick(3) == 0;
        const DockZone z = zone();
        const auto alignment = static_cast<DockAlignment>(pick(3));
        s.updateDock(dockID(s), [&](DockConfig& d) {
          d.displayUUID = display;
          d.edge = e;
          d.alignment = alignment;
          d.zone = free ? std::optional<DockZone>(z) : std::nullopt;
          d.enabled = pick(2) == 0;
        });
        return "updateDock";
      }
      case 8:
        s.setIconSize(20 + pick(120), dockID(s));
        return "setIconSize";
      case 9:
        s.setAppearanceOverride(pick(2) ? std::optional<double>(30 + pick(90)) : std::nullopt,
                                dockID(s), &DockAppearanceOverrides::iconSize);
        return "setAppearanceOverride";
      case 10:
        s.setContentSource(static_cast<DockContentSource>(pick(3)), dockID(s),
                           pick(2) ? std::optional<DockLayout>(apps(2, 4000)) : std::nullopt,
                           name());
        return "setContentSource";
      case 11:
        s.setMode(pick(2) ? DockMode::individual : DockMode::mirrored);
        return "setMode";
      case 12:
        // A refusal by exception is a permitted outcome. It is swallowed here because the caller
        // validates the document next, so an edit that throws halfway must still leave a valid
        // document.
        try {
          s.makeOwnList(apps(3, 5000), dockID(s), name());
        } catch (const Error&) {
        }
        return "makeOwnList";
      case 13:
        s.mirrorSystemDockInFirstDock(pick(2) ? std::optional<std::string>(key()) : std::nullopt);
        return "mirrorSystemDockInFirstDock";
      case 14:
        s.adoptAsShared(dockID(s));
        return "adoptAsShared";
      case 15:
        s.resetToShared(dockID(s));
        return "resetToShared";
      case 16:
        try {
          s.storePreset(slot(), pick(2) ? std::optional<std::string>(name()) : std::nullopt);
        } catch (const Error&) {
        }
        return "storePreset";
      case 17:
        s.loadPreset(slot());
        return "loadPreset";
      case 18:
        s.clearPreset(slot());
        return "clearPreset";
      case 19:
        s.renamePreset(slot(), name());
        return "renamePreset";
      case 20:
        s.setOpenOnLoad({app(6000), app(6001)}, slot());
        return "setOpenOnLoad";
      case 21:
        s.claimDisplaySet(fingerprint(), slot());
        return "claimDisplaySet";
      case 22:
        s.adoptDisplaySetOnSave(fingerprint(), slot());
        return "adoptDisplaySetOnSave";
      case 23:
        s.releaseDisplaySet(fingerprint().set, slot());
        return "releaseDisplaySet";
      case 24:
        // Only TabError is tolerated here; another exception type would escape step and fail the
        // test.
        try {
          s.activateDisplaySet(fingerprint());
        } catch (const TabError&) {
        }
        return "activateDisplaySet";
      default:
        s.presetSwitching = static_cast<PresetSwitching>(pick(3));
        s.addDockForNewDisplays = pick(2) == 0;
        return "options";
    }
  }

 private:
  // Both ends are inclusive, so n must be at least 1. The standard leaves the distribution's
  // algorithm to the library, so a seed repeats the same walk only with the same toolchain.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string key() { return "D" + std::to_string(pick(6)); }
  std::string name() {
    // "Studio" is listed twice to make equal names likelier, two draws in five. The empty name and
    // the one with spaces and a control character exercise the edges of name handling.
    static const std::vector<std::string> names{"", "Studio", "Studio", "Laptop", " Home\x01 "};
    return names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))];
  }
  std::optional<DisplayDeviceIdentity> identity() {
    // One draw in three has no identity. The others differ only in the third argument, 0 to 2,
    // where 0 means no serial, so matches and near matches are frequent.
    if (pick(3) == 0) return std::nullopt;
    return DisplayDeviceIdentity(1, 2, static_cast<std::uint32_t>(pick(3)), "Studio", 100, 100);
  }
  std::optional<std::vector<std::string>> connected() {
    // No value and an empty list are different inputs: one draw in four gives no connected set at
    // all, the rest give zero to two keys, possibly repeated.
    if (pick(4) == 0) return std::nullopt;
    std::vector<std::string> keys;
    for (int i = pick(3); i > 0; --i) keys.push_back(key());
    return keys;
  }
  DockEdge edge() { return static_cast<DockEdge>(pick(4)); }
  DockZone zone() {
    // Origins run from 0 to 0.9 and widths from 0.1 to 0.9, so the rectangle handed to DockZone
    // can reach past 1, for example 0.9 + 0.9 = 1.8.
    return DockZone(Rect{{pick(10) / 10.0, pick(10) / 10.0}, {0.1 + pick(9) / 10.0, 0.3}});
  }
  std::int64_t slot() { return pick(5); }
  DisplaySet::Fingerprint fingerprint() {
    std::vector<std::string> keys;
    // At least one key is drawn, so the fingerprint never starts from an empty list.
    for (int i = 1 + pick(2); i > 0; --i) keys.push_back(key());
    return {DisplaySet::canonical(keys), pick(5) != 0};
  }
  Uuid dockID(const DockSettings& s) {
    // The empty check must come first, since pick(0) would ask for an invalid range. Otherwise one
    // draw in eight returns uuid(999), to try edits on a dock id that is not taken from the
    // document.
    if (s.docks.empty() || pick(8) == 0) return uuid(999);
    return s.docks[static_cast<std::size_t>(pick(static_cast<int>(s.docks.size())))].id;
  }

  std::mt19937 random_;
};

TEST(DocumentEditWalk, EveryStepLeavesAStorableDocument) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    DocumentEditWalk walk(seed);
    DockSettings s = document();
    // Confirms the starting document is valid, so that a later failure can be blamed on a step.
    ASSERT_NO_THROW(s.validateTabs());
    std::vector<std::string> steps;
    for (int i = 0; i < 150; ++i) {
      steps.push_back(walk.step(s));
      try {
        s.validateTabs();
      } catch (const std::exception& e) {
        std::string trail;
        // Shows at most the last eight names. The size test comes before the subtraction because
        // the type is unsigned: with 3 steps, 3 - 8 would wrap to a huge index and print nothing.
        for (std::size_t k = steps.size() > 8 ? steps.size() - 8 : 0; k < steps.size(); ++k)
          trail += " " + steps[k];
        FAIL() << "after step " << i << ":" << trail << ": " << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace vidoduro
