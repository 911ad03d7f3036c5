/*
 * Pins the names, order, JSON form and helper operations of the capability, permission and
 * availability vocabularies. Each test walks a hand-written list and compares it with what the
 * runtime code returns, so a renamed, moved or added capability fails until the list agrees. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Runtime/Availability.hpp"
#include "VidoDuro/Runtime/Capability.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {
namespace {

using Op = HelperOperation;

TEST(CapabilityVocabulary, NamesInOrderWithTheirHelperOperations) {
  // Rows are matched with allCases by position, so a new capability needs its row at the same
  // place. An empty set states that the capability uses no helper operation.
  const std::pair<const char*, HelperOperationSet> table[] = {
      {"systemDockRead", {}},
      {"systemDockControl", {Op::systemDockRead, Op::systemDockHide, Op::systemDockRestore, Op::systemDockEdgeClamp}},
      {"badges", {Op::badges}},
      {"windowList", {Op::windowList, Op::windowAction}},
      {"windowPresence", {}},
      {"windowPlacement", {Op::windowList, Op::windowPlace, Op::windowAction}},
      {"windowAvoidance", {Op::windowList, Op::windowAvoid}},
      {"quitOtherApps", {Op::quitApp}},
      {"trash", {Op::trashShow}},
      {"emptyTrash", {Op::trashEmpty}},
      {"itemsByPath", {}},
      {"globalShortcut", {}},
      {"keyboardNavigation", {}},
      {"keyboardCommands", {Op::keyCommand}},
      {"loginItem", {}},
      {"fullScreenMakeRoom", {Op::windowList, Op::fullScreenMakeRoom}},
      {"windowPictures", {Op::windowList, Op::windowPicture}},
      {"systemDockRelocation", {}},
      {"pointerGuardTap", {}},
      {"pointerGuardWarp", {}},
      {"folderThumbnails", {}},
      {"dropIntoFolders", {}},
      {"dragOutOfPanels", {}},
      {"hideOtherApps", {}},
      {"windowTracking", {Op::windowList, Op::windowAction, Op::windowEvents}},
  };
  const auto cases = allCases<Capability>();
  // These two checks stop the test on failure, because the loop indexes the table by the position
  // in cases and would read past the end of a shorter table.
  ASSERT_EQ(cases.size(), 25u);
  ASSERT_EQ(std::size(table), 25u);
  HelperOperationSet used;
  std::size_t servable = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(table[i].first);
    EXPECT_EQ(caseName(cases[i]), table[i].first);
    EXPECT_EQ(json::decode<Capability>(std::string("\"") + table[i].first + "\""), cases[i]);
    EXPECT_EQ(json::write(json::encode(cases[i])), std::string("\"") + table[i].first + "\"");
    EXPECT_EQ(helperOperations(cases[i]), table[i].second);
    used.insert(table[i].second.begin(), table[i].second.end());
    // Of the 25 rows 13 have an empty set, which leaves the 12 expected below.
    if (!table[i].second.empty()) ++servable;
  }
  EXPECT_EQ(servable, 12u);
  // Operations that no capability lists. Once a capability starts to use one, it has to leave this
  // list as well as enter the table.
  for (Op unused : {Op::mediaControl, Op::displayBrightness, Op::appMenuEntries, Op::showAllWindows,
                    Op::relaunchFinder}) {
    EXPECT_EQ(used.count(unused), 0u) << caseName(unused);
  }
  // Name lookup respects case: "windowList" exists, yet the capital W yields no value.
  EXPECT_EQ(fromName<Capability>("WindowList"), std::nullopt);
}

TEST(PermissionVocabulary, NamesInOrder) {
  const auto cases = allCases<Permission>();
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_EQ(caseName(cases[0]), "accessibility");
  EXPECT_EQ(caseName(cases[1]), "automationFinder");
  EXPECT_EQ(caseName(cases[2]), "screenRecording");
  EXPECT_EQ(fromName<Permission>("ScreenRecording"), std::nullopt);
}

TEST(AvailabilityCode, TextFormsAndEquality) {
  const std::pair<Availability, const char*> cases[] = {
      {Availability::available(), "available"},
      {Availability::needsPermission(Permission::accessibility), "needs:accessibility"},
      {Availability::needsPermission(Permission::automationFinder), "needs:automationFinder"},
      {Availability::needsPermission(Permission::screenRecording), "needs:screenRecording"},
      {Availability::unavailable(Unavailability::sandbox), "unavailable:sandbox"},
      {Availability::unavailable(Unavailability::strippedBuild), "unavailable:strippedBuild"},
      {Availability::unavailable(Unavailability::systemRefused), "unavailable:systemRefused"},
      {Availability::unavailable(Unavailability::notVerifiedInSandbox), "unavailable:notVerifiedInSandbox"},
  };
  for (const auto& [availability, code] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(availability.code(), code);
    // The code is wrapped in a std::string because comparing two char pointers would compare
    // addresses, not text.
    EXPECT_EQ(availability.isAvailable(), std::string(code) == "available");
  }
  // Equality covers the permission carried along, not just the kind of availability.
  EXPECT_NE(Availability::needsPermission(Permission::accessibility),
            Availability::needsPermission(Permission::screenRecording));
  EXPECT_NE(Availability::unavailable(Unavailability::sandbox), Availability::available());
}

}  // namespace
}  // namespace vidoduro
