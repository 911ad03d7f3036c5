#pragma once

#include <string_view>

#include "Platform/Apps/Workspace.hpp"
#include "Platform/Preferences/PreferenceDomain.hpp"
#include "VidoDuro/SystemDock/SystemDockPlan.hpp"

// The macOS Dock's preference domain as the hide and restore plan needs it. Missing or mistyped
// values read as false or nothing; nothing here throws.
namespace quaymatekit::SystemDockPreferences {

inline constexpr std::string_view autohideKey = "autohide";
inline constexpr std::string_view delayKey = "autohide-delay";
inline constexpr std::string_view timeModifierKey = "autohide-time-modifier";
inline constexpr std::string_view noBouncingKey = "no-bouncing";
inline constexpr std::string_view launchAnimationKey = "launchanim";
inline constexpr std::string_view dockBundleIdentifier = "com.apple.dock";

// Synchronises the domain (result ignored) and reads the values; the animations are always
// present in the answer, possibly with both members absent.
vidoduro::SystemDockPlan::State read(platform::PreferenceDomain& dock);
// Sets "autohide" when given, applies the two delay changes, synchronises; answers whether the
// changes were taken and synchronised.
bool write(platform::PreferenceDomain& dock, std::optional<bool> autohide, const vidoduro::SystemDockPlan::DelayChange& delay,
           const vidoduro::SystemDockPlan::DelayChange& timeModifier);
// Sets (or, for an absent member, removes) "no-bouncing" then "launchanim", synchronises.
bool writeAnimations(platform::PreferenceDomain& dock, const vidoduro::SystemDockPlan::Animations& animations);
// Ends every running Dock process (the system starts the Dock again); results are ignored.
void restartDock(platform::Workspace& workspace);

}  // namespace quaymatekit::SystemDockPreferences
