#pragma once

#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "VidoDuro/Protocol/HelperOperation.hpp"
#include "VidoDuro/Protocol/HelperPermission.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What the running app knows about itself and the connected helper, gathered by the app and handed
// in whole: every capability decision is a function of this value alone.
struct RuntimeFacts {
  // How the app knows it runs in the App Sandbox.
  enum class SandboxEvidence {
    none,         // not sandboxed
    entitlement,  // the app's own sandbox entitlement is present
    inherited,    // only the sandbox container variable of the app's environment is present
  };

  SandboxEvidence sandboxEvidence;
  bool accessibilityTrusted;           // the app itself is trusted for Accessibility
  bool screenRecordingGranted;         // the app itself may record the screen
  bool systemDockPreferencesReadable;  // the macOS Dock's preferences can be read
  bool systemDockControlRefused;       // the system refused the app's change of them
  bool automationFinderRefused;        // the user refused the app's automation of the Finder
  bool automationFinderConfirmed;      // that automation is known to be granted
  bool stripped;                       // the app runs as a stripped build
  // What the helper named in its handshake reply; both empty without a helper.
  std::set<HelperOperation> helperOperations;           // the operations it offers
  std::set<HelperPermission> helperMissingPermissions;  // its own permissions not granted

  // Every fact given, in declaration order: none has a default, so a fact the app forgot to gather
  // cannot pass unnoticed.
  RuntimeFacts(SandboxEvidence sandboxEvidence, bool accessibilityTrusted,
               bool screenRecordingGranted, bool systemDockPreferencesReadable,
               bool systemDockControlRefused, bool automationFinderRefused,
               bool automationFinderConfirmed, bool stripped,
               std::set<HelperOperation> helperOperations,
               std::set<HelperPermission> helperMissingPermissions)
      : sandboxEvidence(sandboxEvidence),
        accessibilityTrusted(accessibilityTrusted),
        screenRecordingGranted(screenRecordingGranted),
        systemDockPreferencesReadable(systemDockPreferencesReadable),
        systemDockControlRefused(systemDockControlRefused),
        automationFinderRefused(automationFinderRefused),
        automationFinderConfirmed(automationFinderConfirmed),
        stripped(stripped),
        helperOperations(std::move(helperOperations)),
        helperMissingPermissions(std::move(helperMissingPermissions)) {}

  bool operator==(const RuntimeFacts&) const = default;

  // Any sandbox evidence at all: wherever a decision says "sandboxed", it means this.
  bool sandboxed() const { return sandboxEvidence != SandboxEvidence::none; }

  // The evidence from the two things the app can read about itself: its own entitlement wins over
  // the container variable of its environment.
  static constexpr SandboxEvidence evidence(bool ownEntitlement, bool containerVariable) {
    if (ownEntitlement) return SandboxEvidence::entitlement;
    return containerVariable ? SandboxEvidence::inherited : SandboxEvidence::none;
  }
};

template <>
struct CaseNames<RuntimeFacts::SandboxEvidence> {
  static constexpr std::string_view typeName = "SandboxEvidence";
  static constexpr std::array<std::string_view, 3> names{"none", "entitlement", "inherited"};
};

}  // namespace vidoduro
