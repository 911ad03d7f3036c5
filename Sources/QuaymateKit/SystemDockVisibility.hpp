#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Platform/Apps/Workspace.hpp"
#include "Platform/Preferences/PreferenceDomain.hpp"
#include "VidoDuro/SystemDock/SystemDockPlan.hpp"

// Carries out one step of the macOS Dock's hide and restore plan through a backend, one write at
// a time: the user's own values are stored and read back intact first, and the first refused
// write stops the step, so the stored values stay for the next attempt. Holds no locks: the
// caller serialises the steps (one serial queue).
namespace quaymatekit::SystemDockVisibility {

// Keys of the helper's own defaults that keep the user's values while the Dock is hidden.
inline constexpr std::string_view savedAutohideKey = "savedSystemDockAutohide";
inline constexpr std::string_view savedDelayKey = "savedSystemDockAutohideDelay";
inline constexpr std::string_view savedTimeModifierKey = "savedSystemDockAutohideTimeModifier";
inline constexpr std::string_view savedAnimationsKey = "savedSystemDockAnimations";

struct Backend {
  using State = vidoduro::SystemDockPlan::State;
  using Animations = vidoduro::SystemDockPlan::Animations;
  using DelayChange = vidoduro::SystemDockPlan::DelayChange;

  // The Dock's current values.
  std::function<State()> read;
  // Writes the auto-hide values; true when stored.
  std::function<bool(std::optional<bool> autohide, const DelayChange& delay, const DelayChange& timeModifier)> write;
  // The user's values kept while the Dock is hidden.
  std::function<std::optional<State>()> saved;
  // Stores the user's values, or deletes them when given nothing; true when stored.
  std::function<bool(const std::optional<State>&)> setSaved;
  std::function<void()> restartDock;
  // Writes the animation values; true when stored. Refuses every write unless given.
  std::function<bool(const Animations&)> writeAnimations = [](const Animations&) { return false; };

  Backend(std::function<State()> read, decltype(write) write, decltype(saved) saved, decltype(setSaved) setSaved,
          std::function<void()> restartDock, decltype(writeAnimations) writeAnimations = {});

  // The live backend: the Dock's domain, the helper's defaults, the running Dock processes.
  // `noteRefused` hears true for every refused Dock write and false for every stored one. The
  // domains are kept alive by the backend.
  static Backend preferences(std::shared_ptr<platform::PreferenceDomain> dock,
                             std::shared_ptr<platform::PreferenceDomain> defaults,
                             std::shared_ptr<platform::Workspace> workspace, std::function<void(bool)> noteRefused);

  // Reads like this one; every change (write, animations, storing or deleting the user's values,
  // restart) calls `onRefused` and is refused.
  Backend readOnly(std::function<void()> onRefused) const;
};

// Auto-hide on and a delay of exactly the hidden delay.
bool isHiddenByUs(const Backend& backend);
// Hidden by us, and the user's values are stored.
bool isHiddenByThisEdition(const Backend& backend);

// Each reads the current and saved values, plans its step and carries it out; the answer tells
// how far it got.
vidoduro::SystemDockPlan::Progress apply(bool hidden, const Backend& backend);
vidoduro::SystemDockPlan::Progress finishHide(const Backend& backend);
vidoduro::SystemDockPlan::Progress restartIgnoredHide(const Backend& backend);
vidoduro::SystemDockPlan::Progress forceVisible(const Backend& backend);

// Carries out an already planned step.
vidoduro::SystemDockPlan::Progress perform(const vidoduro::SystemDockPlan::Step& step, const Backend& backend);

}  // namespace quaymatekit::SystemDockVisibility
