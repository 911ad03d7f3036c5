/*
 * Checks which capabilities a settings document asks for, and which of them an environment cannot
 * give. Documents start from quiet(), where nothing is wanted, and gain the options under test.
 * The first test compares the complete map from capability to the setting names that want it, so
 * an unexpected entry fails as much as a missing one. The later tests pass documents to several
 * RuntimeEnvironment values and compare unmet wishes, missing permissions and permissions in use.
 * Vectors compare in order, so the expected lists also fix the order of names and wishes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../Content/TabTestSupport.hpp"
#include "RuntimePrinters.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {
namespace {

using C = Capability;
using K = DockActionKind;
using Wanted = std::map<Capability, std::vector<std::string>>;
using tabtest::uuid;

// A document in which no option wants anything: every listed option off, absent, `system`,
// `none`, `activate` or not `makeRoom`, no docks.
DockSettings quiet() {
  // These options are switched off by hand rather than left to the defaults, so a case shows the
  // effect of its own edit alone.
  DockSettings s;
  s.showBadges = false;
  s.focusShortcut = false;
  s.keepWindowsClear = false;
  s.magicSwitch = false;
  s.stackThumbnails = false;
  s.dropIntoFolders = false;
  s.hideSystemDock = false;
  return s;
}

DockItem actionTile(int id, DockAction action) {
  return DockItem{.id = uuid(id), .kind = DockItemKind::action, .action = std::move(action)};
}

// Overwrites the id that DockItem::trash() came with, so the tile has a known one.
DockItem trashTile(int id) {
  DockItem tile = DockItem::trash();
  tile.id = uuid(id);
  return tile;
}

// Relies on the shared set having a first tab, since front() on an empty vector is undefined.
void addSharedTile(DockSettings& s, DockItem tile) {
  s.sharedTabs.tabs.front().layout.items.push_back(std::move(tile));
}

// Applies the edit before returning, so a case can build and push a dock in one expression.
DockConfig dockWith(int id, const std::function<void(DockConfig&)>& edit) {
  DockConfig d = tabtest::dock(id);
  edit(d);
  return d;
}

// The order of the capabilities in an expected map is free, as std::map sorts its keys. The order
// of the names in each list is not: windowSwitcherShortcut has to come before launcherShortcut.
TEST(WantedCapabilities, OneEntryPerCheck) {
  // Some cases capture this by reference, so it has to outlive the table below.
  const WindowSwitcherShortcut shortcut{49, ShortcutModifiers::command};
  struct Case {
    const char* name;
    std::function<void(DockSettings&)> edit;
    Wanted expected;
  };
  const Case cases[] = {
      {"nothing wanted", [](DockSettings&) {}, {}},
      {"badges", [](DockSettings& s) { s.showBadges = true; }, {{C::badges, {"showBadges"}}}},
      {"both shortcuts",
       [&](DockSettings& s) {
         // The switcher wants window tracking on top of the global shortcut, while the launcher
         // wants the shortcut alone. That is why the second list holds one name.
         s.windowSwitcherShortcut = shortcut;
         s.launcherShortcut = shortcut;
       },
       {{C::globalShortcut, {"windowSwitcherShortcut", "launcherShortcut"}},
        {C::windowTracking, {"windowSwitcherShortcut"}}}},
      {"monitor scope, once for two docks",
       [](DockSettings& s) {
         // Reasons name settings, not docks, so two docks with the same scope give one entry and
         // not two.
         for (int id : {1, 2}) {
           s.docks.push_back(dockWith(id, [](DockConfig& d) {
             d.runningAppMonitorScope = RunningAppMonitorScope::dockDisplay;
           }));
         }
       },
       {{C::windowPresence, {"docks.runningAppMonitorScope"}}}},
      {"scope and desktops on different docks",
       [](DockSettings& s) {
         // Dock 1 sets the desktops option and dock 2 the scope, yet the scope is expected first.
         // The names follow a fixed order of settings, not the order of the docks.
         s.docks.push_back(
             dockWith(1, [](DockConfig& d) { d.runningAppsOnCurrentDesktops = true; }));
         s.docks.push_back(dockWith(2, [](DockConfig& d) {
           d.runningAppMonitorScope = RunningAppMonitorScope::dockDisplay;
         }));
       },
       {{C::windowPresence,
         {"docks.runningAppMonitorScope", "docks.runningAppsOnCurrentDesktops"}}}},
      {"window view after the switcher shortcut",
       [&](DockSettings& s) {
         // The window view joins windowTracking behind the shortcut's name and adds nothing to
         // globalShortcut.
         s.windowSwitcherShortcut = shortcut;
         s.docks.push_back(dockWith(1, [](DockConfig& d) { d.viewMode = DockViewMode::windows; }));
       },
       {{C::globalShortcut, {"windowSwitcherShortcut"}},
        {C::windowTracking, {"windowSwitcherShortcut", "docks.viewMode"}}}},
      {"window view on an action pad",
       [](DockSettings& s) {
         // The view mode does not count on an action pad. Without the pad flag this dock would
         // want windowTracking, as in the case above.
         s.docks.push_back(dockWith(1, [](DockConfig& d) {
           d.viewMode = DockViewMode::windows;
           d.actionPad = true;
         }));
       },
       {}},
      {"focus, avoidance, placement",
       [](DockSettings& s) {
         // Four options lead to three capabilities, because magicSwitch and windowPlacement share
         // one, in that order.
         s.focusShortcut = true;
         s.keepWindowsClear = true;
         s.magicSwitch = true;
         s.windowPlacement = WindowPlacementMode::mainDisplay;
       },
       {{C::windowPlacement, {"magicSwitch", "windowPlacement"}},
        {C::windowAvoidance, {"keepWindowsClear"}},
        {C::keyboardNavigation, {"focusShortcut"}}}},
      {"previews",
       [](DockSettings& s) { s.windowPreviews = true; },
       {{C::windowPictures, {"windowPreviews"}}}},
      {"scroll cycles, click minimises",
       [](DockSettings& s) {
         // The chosen value decides the capability, not the option: cycleWindows and minimize want
         // the window list, while showHide and hide in the next case want hideOtherApps.
         s.scrollOnIcon = IconScrollAction::cycleWindows;
         s.clickOnActiveApp = ActiveAppClickAction::minimize;
       },
       {{C::windowList, {"scrollOnIcon", "clickOnActiveApp"}}}},
      {"scroll shows and hides, click hides",
       [](DockSettings& s) {
         s.scrollOnIcon = IconScrollAction::showHide;
         s.clickOnActiveApp = ActiveAppClickAction::hide;
       },
       {{C::hideOtherApps, {"scrollOnIcon", "clickOnActiveApp"}}}},
      {"click cycles",
       [](DockSettings& s) { s.clickOnActiveApp = ActiveAppClickAction::cycleWindows; },
       {{C::windowList, {"clickOnActiveApp"}}}},
      {"make room, globally and on a dock",
       [](DockSettings& s) {
         // The global option is reported under its own name, a dock's override simply as "docks".
         s.fullScreenBehavior = FullScreenBehavior::makeRoom;
         s.docks.push_back(dockWith(
             1, [](DockConfig& d) { d.fullScreenBehavior = FullScreenBehavior::makeRoom; }));
       },
       {{C::fullScreenMakeRoom, {"fullScreenBehavior", "docks"}}}},
      {"other full-screen behaviours",
       [](DockSettings& s) {
         // Only makeRoom makes a wish; hide as the global choice and show on a dock leave the map
         // empty.
         s.fullScreenBehavior = FullScreenBehavior::hide;
         s.docks.push_back(
             dockWith(1, [](DockConfig& d) { d.fullScreenBehavior = FullScreenBehavior::show; }));
       },
       {}},
      {"dock, stacks, drops",
       [](DockSettings& s) {
         s.hideSystemDock = true;
         s.stackThumbnails = true;
         s.dropIntoFolders = true;
       },
       {{C::systemDockControl, {"hideSystemDock"}},
        {C::folderThumbnails, {"stackThumbnails"}},
        {C::dropIntoFolders, {"dropIntoFolders"}}}},
      {"a copy tile",
       [](DockSettings& s) { addSharedTile(s, actionTile(50, DockAction(K::copy))); },
       {{C::keyboardCommands, {"docks"}}}},
      {"a redo tile in a dock's own tabs",
       [](DockSettings& s) {
         // Tiles in a dock's own tabs count like those in the shared tabs, and the reason is
         // "docks" in both cases.
         s.docks.push_back(tabtest::ownDock(
             20, tabtest::set(
                     21, {tabtest::tab(22, DockLayout({actionTile(50, DockAction(K::redo))}))})));
       },
       {{C::keyboardCommands, {"docks"}}}},
      {"a sequence with a copy step",
       [](DockSettings& s) {
         // A tile counts by its own action. The steps of a sequence are not looked into, so this
         // copy step wants nothing.
         addSharedTile(s, actionTile(50, DockAction(K::sequence, std::nullopt,
                                                    std::vector<DockActionStep>{
                                                        DockActionStep(DockAction(K::copy))})));
       },
       {}},
      {"a copy tile inside a group",
       [](DockSettings& s) {
         // Groups are not searched either: a paste tile inside one wants nothing, although a copy
         // tile directly in the list does.
         addSharedTile(s, DockItem::group("G", {actionTile(50, DockAction(K::paste))}));
       },
       {}},
      {"a copy tile only in a preset",
       [](DockSettings& s) {
         // Content kept in a preset makes no wish; the tile would have to be in the shared tabs or
         // in a dock's own tabs.
         DockPreset preset = tabtest::preset(1, 300);
         preset.content.sharedTabs.tabs.front().layout.items.push_back(
             actionTile(50, DockAction(K::undo)));
         s.presets.push_back(preset);
       },
       {}},
      {"a trash tile and a mirroring dock",
       [](DockSettings& s) {
         // The tile and the mirroring dock both want the trash, yet each of the two capabilities
         // names "docks" once.
         addSharedTile(s, trashTile(50));
         s.docks.push_back(dockWith(1, [](DockConfig& d) { d.mirrorsSystemDock = true; }));
       },
       {{C::trash, {"docks"}}, {C::emptyTrash, {"docks"}}}},
      {"a mirroring dock alone",
       [](DockSettings& s) {
         // Mirroring is enough to want both trash capabilities, with no trash tile in the
         // document. The window view is ignored on such a dock, so windowTracking must not appear.
         s.docks.push_back(dockWith(1, [](DockConfig& d) {
           d.mirrorsSystemDock = true;
           d.viewMode = DockViewMode::windows;
         }));
       },
       {{C::trash, {"docks"}}, {C::emptyTrash, {"docks"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document for each case keeps one edit from leaking into the next.
    DockSettings s = quiet();
    c.edit(s);
    EXPECT_EQ(s.wantedCapabilities(), c.expected);
  }
}

// An environment's limits matter only for what the settings ask. Even the sandbox, which fails
// several wishes in the next test, has to report nothing here.
TEST(WantedCapabilities, NothingWantedMeansNothingUnmet) {
  const DockSettings s = quiet();
  // The braced list holds copies that live as long as the loop, so the reference stays valid.
  for (const RuntimeEnvironment& environment :
       {RuntimeEnvironment::unrestricted(), RuntimeEnvironment::sandboxed()}) {
    EXPECT_TRUE(environment.unmetWishes(s).empty());
    EXPECT_TRUE(environment.missingPermissions(s).empty());
    EXPECT_TRUE(environment.permissionsInUse(s).empty());
  }
}

// One document with six wishes is held against five environments. The sixth wish, folderThumbnails
// from stackThumbnails, is met in all five and so appears in no expected list.
TEST(WantedCapabilities, UnmetWishesAndPermissions) {
  using P = Permission;
  using W = RuntimeEnvironment::UnmetWish;
  const auto needs = [](P p) { return Availability::needsPermission(p); };
  const auto unavailable = [](Unavailability u) { return Availability::unavailable(u); };

  DockSettings s = quiet();
  s.showBadges = true;
  s.magicSwitch = true;
  s.windowPreviews = true;
  s.stackThumbnails = true;
  // This one tile makes two wishes, trash and emptyTrash, which the environments can answer
  // differently.
  addSharedTile(s, trashTile(50));

  RuntimeFacts finderRefused = RuntimeEnvironment::unrestricted().facts;
  // Finder automation counts as missing once it has been refused. In the plain unrestricted case
  // emptyTrash is met; this flag alone turns it into an unmet wish.
  finderRefused.automationFinderRefused = true;
  RuntimeFacts granted = RuntimeEnvironment::unrestricted().facts;
  granted.accessibilityTrusted = true;
  granted.screenRecordingGranted = true;
  RuntimeFacts helper = RuntimeEnvironment::sandboxed().facts;
  // With every helper operation present, what stays unmet is due to the missing permission and not
  // to a missing operation.
  for (const auto op : allCases<HelperOperation>()) helper.helperOperations.insert(op);
  helper.helperMissingPermissions = {HelperPermission::accessibility};

  const std::vector<P> all = {P::accessibility, P::automationFinder, P::screenRecording};
  // missing holds the permissions that block a wish. inUse holds those the wanted features rely
  // on, granted or not, which is why it is the same in the first three cases while missing
  // changes.
  struct Case {
    const char* name;
    RuntimeEnvironment environment;
    std::vector<W> unmet;
    std::vector<P> missing;
    std::vector<P> inUse;
  };
  // Wishes that lack the same permission name it once: badges and windowPlacement both need
  // accessibility, but missing lists it a single time. A wish that is unavailable adds nothing to
  // missing, so the plain sandbox has five unmet wishes and an empty list. With the helper,
  // windowPictures waits for accessibility instead of screenRecording.
  const Case cases[] = {
      {"unrestricted",
       RuntimeEnvironment::unrestricted(),
       {W{C::badges, needs(P::accessibility), {"showBadges"}},
        W{C::windowPlacement, needs(P::accessibility), {"magicSwitch"}},
        W{C::windowPictures, needs(P::screenRecording), {"windowPreviews"}}},
       {P::accessibility, P::screenRecording},
       all},
      {"finder refused",
       RuntimeEnvironment(finderRefused),
       {W{C::badges, needs(P::accessibility), {"showBadges"}},
        W{C::windowPlacement, needs(P::accessibility), {"magicSwitch"}},
        W{C::emptyTrash, needs(P::automationFinder), {"docks"}},
        W{C::windowPictures, needs(P::screenRecording), {"windowPreviews"}}},
       all,
       all},
      {"everything granted", RuntimeEnvironment(granted), {}, {}, all},
      {"sandboxed",
       RuntimeEnvironment::sandboxed(),
       {W{C::badges, unavailable(Unavailability::sandbox), {"showBadges"}},
        W{C::windowPlacement, unavailable(Unavailability::sandbox), {"magicSwitch"}},
        W{C::trash, unavailable(Unavailability::sandbox), {"docks"}},
        W{C::emptyTrash, unavailable(Unavailability::sandbox), {"docks"}},
        W{C::windowPictures,
          unavailable(Unavailability::notVerifiedInSandbox),
          {"windowPreviews"}}},
       {},
       {}},
      {"sandboxed, helper lacks accessibility",
       RuntimeEnvironment(helper),
       {W{C::badges, needs(P::accessibility), {"showBadges"}},
        W{C::windowPlacement, needs(P::accessibility), {"magicSwitch"}},
        W{C::windowPictures, needs(P::accessibility), {"windowPreviews"}}},
       {P::accessibility},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.environment.unmetWishes(s), c.unmet);
    EXPECT_EQ(c.environment.missingPermissions(s), c.missing);
    EXPECT_EQ(c.environment.permissionsInUse(s), c.inUse);
  }
}

}  // namespace
}  // namespace vidoduro
