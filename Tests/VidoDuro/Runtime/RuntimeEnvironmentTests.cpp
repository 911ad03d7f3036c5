/*
 * Checks what the app can do for given facts about its sandbox, permissions, build and helper. A
 * test copies the facts of one of the two static environments, changes some, builds a
 * RuntimeEnvironment and reads its answers. `availability` and `can` speak for the app alone,
 * `usable` also counts the helper, and `source` says which of the two does the work. The tables
 * compare short codes such as "needs:accessibility", so a change of rule shows up as a changed
 * word.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimePrinters.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Runtime/SandboxProbe.hpp"

namespace vidoduro {
namespace {

using C = Capability;
using Op = HelperOperation;
using Evidence = RuntimeFacts::SandboxEvidence;

// Lists one code per capability in declaration order, so position i in an expected table belongs
// to the i-th enumerator. Adding or moving a capability means changing both tables below.
std::vector<std::string> codes(const RuntimeEnvironment& environment, bool withHelper) {
  std::vector<std::string> out;
  for (const C capability : allCases<Capability>()) {
    out.push_back(withHelper ? environment.usable(capability).code()
                             : environment.availability(capability).code());
  }
  return out;
}

// Returns a copy, so a test can change the facts without touching the shared static environment.
RuntimeFacts notSandboxed() { return RuntimeEnvironment::unrestricted().facts; }

// A sandboxed app whose helper offers the `offered` operations and lacks the `missing`
// permissions; all else stays as in the static sandboxed environment.
RuntimeFacts sandboxedWithHelper(std::set<HelperOperation> offered,
                                 std::set<HelperPermission> missing) {
  RuntimeFacts facts = RuntimeEnvironment::sandboxed().facts;
  facts.helperOperations = std::move(offered);
  facts.helperMissingPermissions = std::move(missing);
  return facts;
}

std::set<HelperOperation> everyOperation() {
  const auto all = allCases<HelperOperation>();
  return {all.begin(), all.end()};
}

// Without a sandbox nothing is unavailable: a capability either works or waits for a permission.
// Even a waiting one has the app as its source, because the app will do it once the permission is
// given. With no helper in the facts, both lists must agree.
TEST(RuntimeEnvironmentTables, UnrestrictedInDeclarationOrder) {
  const std::vector<std::string> expected = {
      "available",              // systemDockRead
      "available",              // systemDockControl
      "needs:accessibility",    // badges
      "needs:accessibility",    // windowList
      "available",              // windowPresence
      "needs:accessibility",    // windowPlacement
      "needs:accessibility",    // windowAvoidance
      "available",              // quitOtherApps
      "available",              // trash
      "available",              // emptyTrash
      "available",              // itemsByPath
      "available",              // globalShortcut
      "available",              // keyboardNavigation
      "needs:accessibility",    // keyboardCommands
      "available",              // loginItem
      "needs:accessibility",    // fullScreenMakeRoom
      "needs:screenRecording",  // windowPictures
      "needs:accessibility",    // systemDockRelocation
      "needs:accessibility",    // pointerGuardTap
      "available",              // pointerGuardWarp
      "available",              // folderThumbnails
      "available",              // dropIntoFolders
      "available",              // dragOutOfPanels
      "available",              // hideOtherApps
      "needs:accessibility",    // windowTracking
  };
  const auto& environment = RuntimeEnvironment::unrestricted();
  EXPECT_FALSE(environment.isSandboxed());
  EXPECT_EQ(codes(environment, false), expected);
  EXPECT_EQ(codes(environment, true), expected);
  const auto table = environment.table();
  ASSERT_EQ(table.size(), 25u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].capability, allCases<Capability>()[i]);
    EXPECT_EQ(table[i].availability.code(), expected[i]);
    EXPECT_EQ(environment.source(table[i].capability), CapabilitySource::app);
  }
}

TEST(RuntimeEnvironmentTables, SandboxedInDeclarationOrder) {
  const std::string sandbox = "unavailable:sandbox";
  const std::string unverified = "unavailable:notVerifiedInSandbox";
  // Two kinds of refusal are kept apart: `sandbox` for what the sandbox rules out, and
  // `unverified` for what has not been shown to work inside it. Neither is a missing permission,
  // so no grant would help.
  const std::vector<std::string> expected = {
      sandbox,     sandbox,    sandbox,     sandbox, unverified,  sandbox,    sandbox,
      sandbox,     sandbox,    sandbox,     sandbox, "available", unverified, sandbox,
      "available", sandbox,    unverified,  sandbox, sandbox,     unverified, "available",
      unverified,  unverified, "available", sandbox,
  };
  const auto& environment = RuntimeEnvironment::sandboxed();
  EXPECT_TRUE(environment.isSandboxed());
  EXPECT_EQ(environment.facts.sandboxEvidence, Evidence::entitlement);
  EXPECT_EQ(codes(environment, false), expected);
  EXPECT_EQ(codes(environment, true), expected);
  for (const C capability : allCases<Capability>()) {
    SCOPED_TRACE(caseName(capability));
    // These four are the "available" entries of the table, at positions 11, 14, 20 and 23. The app
    // does them itself; the other 21 have no source at all without a helper.
    const bool ruleI = capability == C::globalShortcut || capability == C::loginItem ||
                       capability == C::folderThumbnails || capability == C::hideOtherApps;
    EXPECT_EQ(environment.source(capability),
              ruleI ? CapabilitySource::app : CapabilitySource::unavailable);
    EXPECT_EQ(environment.permission(capability), std::nullopt);
  }
}

// Comparing addresses shows that each call returns the same object, so a reference to it stays
// good between calls.
TEST(RuntimeEnvironmentTables, StaticEnvironmentsAreBuiltOnce) {
  EXPECT_EQ(&RuntimeEnvironment::unrestricted(), &RuntimeEnvironment::unrestricted());
  EXPECT_EQ(&RuntimeEnvironment::sandboxed(), &RuntimeEnvironment::sandboxed());
  EXPECT_NE(RuntimeEnvironment::unrestricted(), RuntimeEnvironment::sandboxed());
  EXPECT_FALSE(RuntimeEnvironment::sandboxed().facts.systemDockPreferencesReadable);
  EXPECT_FALSE(SandboxProbe::offersUnverified);
  EXPECT_EQ(SandboxProbe::marker, "");
}

// The entitlement, the first argument, outweighs the second: with both true the evidence is
// `entitlement`, and `inherited` is the answer only when the second stands alone.
TEST(RuntimeEnvironmentFacts, SandboxEvidence) {
  EXPECT_EQ(RuntimeFacts::evidence(true, true), Evidence::entitlement);
  EXPECT_EQ(RuntimeFacts::evidence(true, false), Evidence::entitlement);
  EXPECT_EQ(RuntimeFacts::evidence(false, true), Evidence::inherited);
  EXPECT_EQ(RuntimeFacts::evidence(false, false), Evidence::none);
  // Only the evidence changes here, yet itemsByPath goes from available to refused, so an
  // inherited sandbox limits the app as an entitled one does.
  RuntimeFacts inherited = notSandboxed();
  inherited.sandboxEvidence = Evidence::inherited;
  EXPECT_TRUE(inherited.sandboxed());
  EXPECT_EQ(RuntimeEnvironment(inherited).usable(C::itemsByPath),
            Availability::unavailable(Unavailability::sandbox));
  EXPECT_EQ(fromName<RuntimeFacts::SandboxEvidence>("inherited"), Evidence::inherited);
  EXPECT_EQ(fromName<RuntimeFacts::SandboxEvidence>("Inherited"), std::nullopt);
  EXPECT_EQ(fromName<CapabilitySource>("helper"), CapabilitySource::helper);
  EXPECT_EQ(fromName<PermissionStanding>("askedAtFirstUse"), PermissionStanding::askedAtFirstUse);
}

// The helper counts only where the app's own answer is unavailable.
TEST(RuntimeEnvironmentHelper, UpgradesOnlyAnAppSideUnavailable) {
  RuntimeFacts readableRefused = notSandboxed();
  readableRefused.systemDockControlRefused = true;
  RuntimeFacts refusedWithDockHelper = readableRefused;
  // The operations that together let the helper take over systemDockControl when the system
  // refuses it to the app.
  refusedWithDockHelper.helperOperations = {Op::systemDockRead, Op::systemDockHide,
                                            Op::systemDockRestore, Op::systemDockEdgeClamp};
  // Lacks the operations behind windowAvoidance and fullScreenMakeRoom. windowTracking stays
  // available through the helper, so it depends on neither.
  std::set<HelperOperation> withoutTwo = everyOperation();
  withoutTwo.erase(Op::windowAvoid);
  withoutTwo.erase(Op::fullScreenMakeRoom);
  RuntimeFacts stripped = notSandboxed();
  stripped.stripped = true;
  RuntimeFacts strippedRecording = stripped;
  strippedRecording.screenRecordingGranted = true;
  // The app has accessibility and the helper lacks both permissions. As the app can act alone, the
  // helper's gaps must not show in the answer.
  RuntimeFacts trustedWithHelper = notSandboxed();
  trustedWithHelper.accessibilityTrusted = true;
  trustedWithHelper.helperOperations = everyOperation();
  trustedWithHelper.helperMissingPermissions = {HelperPermission::accessibility,
                                                HelperPermission::screenRecording};
  // Both refused and confirmed: the refusal wins. Every helper operation is on offer as well, to
  // show that "needs" is not an answer the helper can improve.
  RuntimeFacts finderRefused = notSandboxed();
  finderRefused.automationFinderRefused = true;
  finderRefused.automationFinderConfirmed = true;
  finderRefused.helperOperations = everyOperation();

  struct Case {
    const char* name;
    RuntimeFacts facts;
    Capability capability;
    std::string usable;
    CapabilitySource source;
  };
  // A helper takes over only if it offers every operation the capability needs: windowPictures
  // needs both windowList and windowPicture, and with one of them the app's own refusal stands.
  // Once it takes over, its missing permissions count, accessibility being named before
  // screenRecording. Items by path, window presence and reading the system Dock have no helper
  // route even with every operation on offer. A stripped build loses control of the system Dock
  // but keeps pictures, which need only screen recording.
  const Case cases[] = {
      {"all ops: pictures", sandboxedWithHelper(everyOperation(), {}), C::windowPictures,
       "available", CapabilitySource::helper},
      {"all ops: dock control", sandboxedWithHelper(everyOperation(), {}), C::systemDockControl,
       "available", CapabilitySource::helper},
      {"all ops: items by path", sandboxedWithHelper(everyOperation(), {}), C::itemsByPath,
       "unavailable:sandbox", CapabilitySource::unavailable},
      {"all ops: presence", sandboxedWithHelper(everyOperation(), {}), C::windowPresence,
       "unavailable:notVerifiedInSandbox", CapabilitySource::unavailable},
      {"no avoid: avoidance", sandboxedWithHelper(withoutTwo, {}), C::windowAvoidance,
       "unavailable:sandbox", CapabilitySource::unavailable},
      {"no make-room op", sandboxedWithHelper(withoutTwo, {}), C::fullScreenMakeRoom,
       "unavailable:sandbox", CapabilitySource::unavailable},
      {"no avoid: tracking", sandboxedWithHelper(withoutTwo, {}), C::windowTracking, "available",
       CapabilitySource::helper},
      {"pictures, both missing",
       sandboxedWithHelper({Op::windowList, Op::windowPicture},
                           {HelperPermission::accessibility, HelperPermission::screenRecording}),
       C::windowPictures, "needs:accessibility", CapabilitySource::helper},
      {"pictures, recording missing",
       sandboxedWithHelper({Op::windowList, Op::windowPicture},
                           {HelperPermission::screenRecording}),
       C::windowPictures, "needs:screenRecording", CapabilitySource::helper},
      {"pictures, only one op offered", sandboxedWithHelper({Op::windowPicture}, {}),
       C::windowPictures, "unavailable:notVerifiedInSandbox", CapabilitySource::unavailable},
      {"quit needs no permission",
       sandboxedWithHelper({Op::quitApp},
                           {HelperPermission::accessibility, HelperPermission::screenRecording}),
       C::quitOtherApps, "available", CapabilitySource::helper},
      {"read stays with the app", sandboxedWithHelper(everyOperation(), {}), C::systemDockRead,
       "unavailable:sandbox", CapabilitySource::unavailable},
      {"control refused: read", readableRefused, C::systemDockRead, "available",
       CapabilitySource::app},
      {"control refused", readableRefused, C::systemDockControl, "unavailable:systemRefused",
       CapabilitySource::unavailable},
      {"control refused, dock helper", refusedWithDockHelper, C::systemDockControl, "available",
       CapabilitySource::helper},
      {"stripped: control", stripped, C::systemDockControl, "unavailable:strippedBuild",
       CapabilitySource::unavailable},
      {"stripped: items by path", stripped, C::itemsByPath, "available", CapabilitySource::app},
      {"stripped: presence", stripped, C::windowPresence, "available", CapabilitySource::app},
      {"stripped: pictures", stripped, C::windowPictures, "needs:screenRecording",
       CapabilitySource::app},
      {"stripped: pictures granted", strippedRecording, C::windowPictures, "available",
       CapabilitySource::app},
      // The app does it itself: what the helper lacks does not matter.
      {"app available, helper untrusted", trustedWithHelper, C::windowList, "available",
       CapabilitySource::app},
      {"app available, helper untrusted: dock", trustedWithHelper, C::systemDockControl,
       "available", CapabilitySource::app},
      {"finder refused", finderRefused, C::emptyTrash, "needs:automationFinder",
       CapabilitySource::app},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RuntimeEnvironment environment(c.facts);
    EXPECT_EQ(environment.usable(c.capability).code(), c.usable);
    EXPECT_EQ(environment.source(c.capability), c.source);
    // `can` follows the app's own availability and not `usable`, so it is false for pictures in
    // the sandbox although the helper makes them usable. A caller that accepts the helper has to
    // ask `usable`.
    EXPECT_EQ(environment.can(c.capability), environment.availability(c.capability).isAvailable());
    // Holds for the sandboxed rows here because each is about something the app has lost. A
    // sandboxed row for globalShortcut, which the app keeps, would fail this check.
    if (c.facts.sandboxed()) EXPECT_FALSE(environment.can(c.capability));
  }
  EXPECT_EQ(RuntimeEnvironment(finderRefused).availability(C::emptyTrash).code(),
            "needs:automationFinder");
}

// Accessibility and screen recording are plain yes or no. Finder automation has a third standing:
// a refusal gives `missing` even if it was confirmed, otherwise a confirmation gives `granted`,
// and with neither it is `askedAtFirstUse`.
TEST(RuntimeEnvironmentPermissions, StandingOfEachPermission) {
  struct Case {
    const char* name;
    bool trusted, recording, refused, confirmed;
    PermissionStanding accessibility, automationFinder, screenRecording;
  };
  using S = PermissionStanding;
  const Case cases[] = {
      {"nothing known", false, false, false, false, S::missing, S::askedAtFirstUse, S::missing},
      {"all granted", true, true, false, true, S::granted, S::granted, S::granted},
      {"refused and confirmed", false, false, true, true, S::missing, S::missing, S::missing},
      {"refused only", true, false, true, false, S::granted, S::missing, S::missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeFacts facts = notSandboxed();
    facts.accessibilityTrusted = c.trusted;
    facts.screenRecordingGranted = c.recording;
    facts.automationFinderRefused = c.refused;
    facts.automationFinderConfirmed = c.confirmed;
    facts.helperMissingPermissions = {HelperPermission::accessibility};  // plays no part
    const RuntimeEnvironment environment(facts);
    EXPECT_EQ(environment.standing(Permission::accessibility), c.accessibility);
    EXPECT_EQ(environment.standing(Permission::automationFinder), c.automationFinder);
    EXPECT_EQ(environment.standing(Permission::screenRecording), c.screenRecording);
  }
}

// Names the permission the app's own way of doing the work depends on, whether or not it is
// granted yet. Where the app has no such way there is nothing to name: stripped window tracking
// and sandboxed pictures give no permission, while stripped pictures still name screen recording.
TEST(RuntimeEnvironmentPermissions, PermissionBehindACapability) {
  RuntimeFacts granted = notSandboxed();
  granted.accessibilityTrusted = true;
  granted.screenRecordingGranted = true;
  RuntimeFacts stripped = notSandboxed();
  stripped.stripped = true;
  struct Case {
    const char* name;
    RuntimeFacts facts;
    Capability capability;
    std::optional<Permission> expected;
  };
  const Case cases[] = {
      {"rule C, granted", granted, C::badges, Permission::accessibility},
      {"rule C, stripped", stripped, C::windowTracking, std::nullopt},
      {"empty trash", granted, C::emptyTrash, Permission::automationFinder},
      {"empty trash, stripped", stripped, C::emptyTrash, std::nullopt},
      {"pictures, stripped", stripped, C::windowPictures, Permission::screenRecording},
      {"pictures, sandboxed", RuntimeEnvironment::sandboxed().facts, C::windowPictures,
       std::nullopt},
      {"trash", granted, C::trash, std::nullopt},
      {"dock control", granted, C::systemDockControl, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RuntimeEnvironment(c.facts).permission(c.capability), c.expected);
  }
}

// The operations are listed in a different order in `a` and `b`, which must not matter because a
// std::set sorts them. Then one field at a time is changed, with `b = a` in between so that the
// second difference is tested alone.
TEST(RuntimeEnvironmentFacts, EqualityOverEveryField) {
  RuntimeFacts a =
      sandboxedWithHelper({Op::windowList, Op::badges}, {HelperPermission::screenRecording});
  RuntimeFacts b =
      sandboxedWithHelper({Op::badges, Op::windowList}, {HelperPermission::screenRecording});
  EXPECT_EQ(RuntimeEnvironment(a), RuntimeEnvironment(b));
  b.stripped = true;
  EXPECT_NE(RuntimeEnvironment(a), RuntimeEnvironment(b));
  b = a;
  b.helperMissingPermissions.clear();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vidoduro
