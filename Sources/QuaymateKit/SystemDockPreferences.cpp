/*
 * Reads and writes the Dock's hiding and animation settings through a preference domain, and ends
 * the Dock's processes on request. Reads accept a value only if it has the expected kind. Writes
 * offer every change, synchronise at the end and report success only if all of it was taken;
 * restarting the Dock is left to the caller.
 */
#include "QuaymateKit/SystemDockPreferences.hpp"

namespace quaymatekit::SystemDockPreferences {

namespace json = vidoduro::json;
using vidoduro::SystemDockPlan::Animations;
using vidoduro::SystemDockPlan::DelayChange;
using vidoduro::SystemDockPlan::State;

namespace {

// There is no conversion between kinds: a number 1 stored under the key reads as nothing, not as
// true.
std::optional<bool> boolean(platform::PreferenceDomain& dock, std::string_view key) {
  auto value = dock.copy(key);
  if (!value || value->kind() != json::Value::Kind::boolean) return std::nullopt;
  return value->asBool();
}

std::optional<double> number(platform::PreferenceDomain& dock, std::string_view key) {
  auto value = dock.copy(key);
  if (!value || !value->isNumber()) return std::nullopt;
  return value->asDouble();
}

// A change has three forms: a value is set, a keep leaves the key alone and counts as success, and
// what remains removes the key.
bool apply(platform::PreferenceDomain& dock, std::string_view key, const DelayChange& change) {
  if (auto value = change.setValue()) return dock.set(key, json::Value(*value));
  if (change.isKeep()) return true;
  return dock.remove(key);
}

bool applyOptional(platform::PreferenceDomain& dock, std::string_view key, std::optional<bool> value) {
  return value ? dock.set(key, json::Value(*value)) : dock.remove(key);
}

}  // namespace

State read(platform::PreferenceDomain& dock) {
  dock.synchronize();
  State state;
  state.autohide = boolean(dock, autohideKey).value_or(false);
  state.delay = number(dock, delayKey);
  state.timeModifier = number(dock, timeModifierKey);
  state.animations = Animations{boolean(dock, noBouncingKey), boolean(dock, launchAnimationKey)};
  return state;
}

bool write(platform::PreferenceDomain& dock, std::optional<bool> autohide, const DelayChange& delay,
           const DelayChange& timeModifier) {
  // A refused change makes the whole write refused; the later changes are still offered so the
  // domain is not left half way by the order of the keys, but nothing claims success.
  bool taken = true;
  if (autohide) taken = dock.set(autohideKey, json::Value(*autohide)) && taken;
  taken = apply(dock, delayKey, delay) && taken;
  taken = apply(dock, timeModifierKey, timeModifier) && taken;
  // `synchronize` stands on the left so that it also runs after a refused change; the other way
  // round, && would skip it.
  return dock.synchronize() && taken;
}

bool writeAnimations(platform::PreferenceDomain& dock, const Animations& animations) {
  bool taken = applyOptional(dock, noBouncingKey, animations.noBouncing);
  taken = applyOptional(dock, launchAnimationKey, animations.launchAnimation) && taken;
  return dock.synchronize() && taken;
}

void restartDock(platform::Workspace& workspace) {
  // Null entries in the list are skipped.
  for (const auto& app : workspace.applications(dockBundleIdentifier)) {
    if (app) app->forceTerminate();
  }
}

}  // namespace quaymatekit::SystemDockPreferences
