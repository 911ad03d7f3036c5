/*
 * Turns the gathered facts into an answer for each capability, first for the app alone and then
 * with the helper's operations counted. A capability is mapped to a rule, and the rule is weighed
 * against the sandbox, the build and the granted permissions, in that order. The queries on the
 * environment build on this one decision, except the standing of a permission, which is read
 * straight from the facts. Nothing is cached or changed, so calls may come in any order.
 */
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"

#include <set>

namespace vidoduro {

namespace {

using Unavail = Unavailability;

// The rows of the availability table: which facts decide a capability for the app itself.
enum class Rule { A, B, C, D, E, F, G, H, I };

// The switch has no default, so a compiler that checks enum switches can warn when a new
// capability has no rule.
constexpr Rule ruleOf(Capability capability) {
  using C = Capability;
  switch (capability) {
    case C::systemDockRead:
      return Rule::A;
    case C::systemDockControl:
      return Rule::B;
    case C::badges:
    case C::windowList:
    case C::windowPlacement:
    case C::windowAvoidance:
    case C::keyboardCommands:
    case C::fullScreenMakeRoom:
    case C::systemDockRelocation:
    case C::pointerGuardTap:
    case C::windowTracking:
      return Rule::C;
    case C::quitOtherApps:
    case C::trash:
      return Rule::D;
    case C::emptyTrash:
      return Rule::E;
    case C::itemsByPath:
      return Rule::F;
    case C::windowPresence:
    case C::keyboardNavigation:
    case C::pointerGuardWarp:
    case C::dropIntoFolders:
    case C::dragOutOfPanels:
      return Rule::G;
    case C::windowPictures:
      return Rule::H;
    case C::globalShortcut:
    case C::loginItem:
    case C::folderThumbnails:
    case C::hideOtherApps:
      return Rule::I;
  }
  return Rule::I;
}

// The order of the checks decides which reason is reported. In the sandbox no rule leads to
// needsPermission, so a grant changes nothing there.
Availability appAvailability(const RuntimeFacts& facts, Capability capability) {
  const Rule rule = ruleOf(capability);
  if (facts.sandboxed()) {
    switch (rule) {
      case Rule::G:
      case Rule::H:
        return Availability::unavailable(Unavail::notVerifiedInSandbox);
      case Rule::I:
        return Availability::available();
      default:
        return Availability::unavailable(Unavail::sandbox);
    }
  }
  // These rules are settled before the stripped check, so a stripped build does not affect them:
  // windowPictures without its grant still answers needsPermission there, not strippedBuild.
  switch (rule) {
    case Rule::F:
    case Rule::G:
    case Rule::I:
      return Availability::available();
    case Rule::H:
      return facts.screenRecordingGranted
                 ? Availability::available()
                 : Availability::needsPermission(Permission::screenRecording);
    default:
      break;
  }
  if (facts.stripped) return Availability::unavailable(Unavail::strippedBuild);
  switch (rule) {
    case Rule::A:
      return facts.systemDockPreferencesReadable
                 ? Availability::available()
                 : Availability::unavailable(Unavail::systemRefused);
    case Rule::B:
      return facts.systemDockPreferencesReadable && !facts.systemDockControlRefused
                 ? Availability::available()
                 : Availability::unavailable(Unavail::systemRefused);
    case Rule::C:
      return facts.accessibilityTrusted ? Availability::available()
                                        : Availability::needsPermission(Permission::accessibility);
    case Rule::E:
      return facts.automationFinderRefused
                 ? Availability::needsPermission(Permission::automationFinder)
                 : Availability::available();
    default:
      return Availability::available();  // rule D
  }
}

// A missing permission counts as an answer too, so the helper is not consulted when the app could
// do the work itself once granted.
bool answersForTheApp(const Availability& availability) {
  return !std::holds_alternative<Availability::Unavailable>(availability.value);
}

bool helperServes(const RuntimeFacts& facts, const HelperOperationSet& operations) {
  // Without this check an empty set would pass the loop below and count as served, even with no
  // helper connected.
  if (operations.empty()) return false;
  for (const HelperOperation op : operations) {
    if (!facts.helperOperations.contains(op)) return false;
  }
  return true;
}

// The arguments go by position and most are plain bools, so a swapped pair would still compile;
// keep them in the order of the RuntimeFacts constructor.
RuntimeFacts sandboxFacts(RuntimeFacts::SandboxEvidence evidence, bool dockPreferencesReadable) {
  return RuntimeFacts{evidence, false, false, dockPreferencesReadable, false, false, false,
                      false,    {},    {}};
}

}  // namespace

const RuntimeEnvironment& RuntimeEnvironment::unrestricted() {
  static const RuntimeEnvironment environment(
      sandboxFacts(RuntimeFacts::SandboxEvidence::none, true));
  return environment;
}

const RuntimeEnvironment& RuntimeEnvironment::sandboxed() {
  static const RuntimeEnvironment environment(
      sandboxFacts(RuntimeFacts::SandboxEvidence::entitlement, false));
  return environment;
}

Availability RuntimeEnvironment::availability(Capability of) const {
  return appAvailability(facts, of);
}

Availability RuntimeEnvironment::usable(Capability capability) const {
  Availability own = availability(capability);
  if (answersForTheApp(own)) return own;
  const HelperOperationSet operations = helperOperations(capability);
  // The app's own answer is kept here, so the caller still learns why the app cannot do it.
  if (!helperServes(facts, operations)) return own;
  std::set<HelperPermission> needed;
  for (const HelperOperation op : operations) {
    if (const auto permission = requiredPermission(op)) needed.insert(*permission);
  }
  // Walking the permissions in declaration order, not the operations, fixes which one is named
  // when several are missing. A missing permission that none of these operations needs is passed
  // over.
  for (const HelperPermission helperPermission : allCases<HelperPermission>()) {
    if (needed.contains(helperPermission) &&
        facts.helperMissingPermissions.contains(helperPermission)) {
      // Qualified because the member function permission would otherwise hide the namespace's
      // function.
      return Availability::needsPermission(vidoduro::permission(helperPermission));
    }
  }
  return Availability::available();
}

CapabilitySource RuntimeEnvironment::source(Capability of) const {
  if (answersForTheApp(availability(of))) return CapabilitySource::app;
  return helperServes(facts, helperOperations(of)) ? CapabilitySource::helper
                                                   : CapabilitySource::unavailable;
}

std::vector<RuntimeEnvironment::TableRow> RuntimeEnvironment::table() const {
  std::vector<TableRow> rows;
  rows.reserve(caseCount<Capability>());
  for (const Capability capability : allCases<Capability>())
    rows.push_back({capability, availability(capability)});
  return rows;
}

PermissionStanding RuntimeEnvironment::standing(Permission of) const {
  switch (of) {
    case Permission::accessibility:
      return facts.accessibilityTrusted ? PermissionStanding::granted : PermissionStanding::missing;
    case Permission::automationFinder:
      // Refusal is tested first, so it wins if both Finder facts are set.
      if (facts.automationFinderRefused) return PermissionStanding::missing;
      return facts.automationFinderConfirmed ? PermissionStanding::granted
                                             : PermissionStanding::askedAtFirstUse;
    case Permission::screenRecording:
      return facts.screenRecordingGranted ? PermissionStanding::granted
                                          : PermissionStanding::missing;
  }
  return PermissionStanding::missing;
}

std::optional<Permission> RuntimeEnvironment::permission(Capability behind) const {
  // The facts with every permission withheld: whatever the app would then be asked for.
  RuntimeFacts withheld = facts;
  withheld.accessibilityTrusted = false;
  withheld.screenRecordingGranted = false;
  // Rule E asks for the Finder permission only after a refusal, so withholding it means setting
  // this fact to true. emptyTrash thus names automationFinder outside the sandbox in an unstripped
  // build, even when already confirmed.
  withheld.automationFinderRefused = true;
  const Availability answer = appAvailability(withheld, behind);
  if (const auto* needs = std::get_if<Availability::NeedsPermission>(&answer.value))
    return needs->permission;
  return std::nullopt;
}

}  // namespace vidoduro
