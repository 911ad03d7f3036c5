#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VidoDuro/Runtime/Availability.hpp"
#include "VidoDuro/Runtime/Capability.hpp"
#include "VidoDuro/Runtime/CapabilitySource.hpp"
#include "VidoDuro/Runtime/Permission.hpp"
#include "VidoDuro/Runtime/PermissionStanding.hpp"
#include "VidoDuro/Runtime/RuntimeFacts.hpp"

namespace vidoduro {

struct DockSettings;

// The capability decisions of the running app over its facts: whether the app can do a capability
// itself, whether it can be done at all once the helper program is counted, who does it and which
// permission stands behind it, and what a settings document wants of all this. A pure value: no
// clock, no file, no state beyond the facts; usable from any thread. Equal when the facts are.
struct RuntimeEnvironment {
  RuntimeFacts facts;

  explicit RuntimeEnvironment(RuntimeFacts facts) : facts(std::move(facts)) {}

  // Not sandboxed, the macOS Dock's preferences readable, every other fact false, no helper.
  static const RuntimeEnvironment& unrestricted();
  // Sandboxed by the app's own entitlement, every fact false (the Dock's preferences not readable
  // either), no helper. (The instance's own answer is isSandboxed(): C++ cannot give a static and
  // a member function the same name and parameters.)
  static const RuntimeEnvironment& sandboxed();

  bool operator==(const RuntimeEnvironment&) const = default;

  // facts.sandboxed(): any sandbox evidence.
  bool isSandboxed() const { return facts.sandboxed(); }

  // The app's own answer, the helper not counted.
  Availability availability(Capability of) const;
  // availability(of) is available.
  bool can(Capability capability) const { return availability(capability).isAvailable(); }
  // The answer with the helper counted; what the rest of the library asks. The helper turns only an
  // app-side unavailable into available or needsPermission (accessibility before screen recording),
  // and only when it offers every operation the capability needs.
  Availability usable(Capability capability) const;
  // app when the app's own answer is available or needs a permission; helper when the helper offers
  // every operation the capability needs (its missing permissions do not matter); else unavailable.
  CapabilitySource source(Capability of) const;

  struct TableRow {
    Capability capability;
    Availability availability;
    bool operator==(const TableRow&) const = default;
  };
  // availability(of:) of every capability, in declaration order.
  std::vector<TableRow> table() const;

  // The app's standing with its permission; the helper's permissions play no part.
  PermissionStanding standing(Permission of) const;
  // The permission the capability would ask the app for under these facts, or none.
  std::optional<Permission> permission(Capability behind) const;

  // A capability the settings want that cannot be used now.
  struct UnmetWish {
    Capability capability;
    Availability availability;             // never available
    std::vector<std::string> settingKeys;  // the keys that want it, in the order they were found
    bool operator==(const UnmetWish&) const = default;
  };
  // In declaration order of the capabilities.
  std::vector<UnmetWish> unmetWishes(const DockSettings& settings) const;
  // The permissions the unmet wishes need, each once, in declaration order.
  std::vector<Permission> missingPermissions(const DockSettings& settings) const;
  // The permissions behind every wanted capability, granted or not, helper ignored; each once, in
  // declaration order.
  std::vector<Permission> permissionsInUse(const DockSettings& settings) const;
};

}  // namespace vidoduro
