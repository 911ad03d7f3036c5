/*
 * Carries out the Dock's hide and restore steps against a replaceable set of functions, the
 * `Backend`. Each operation reads the current and the saved state, lets a planner choose a step
 * from them, and `perform` turns the step's actions into backend calls. `Backend::preferences`
 * binds those calls to real preference domains, with the user's earlier values kept in a second
 * domain; `readOnly` keeps the reads and refuses the changes.
 */
#include "QuaymateKit/SystemDockVisibility.hpp"

#include "QuaymateKit/SystemDockPreferences.hpp"

namespace quaymatekit::SystemDockVisibility {

namespace json = vidoduro::json;
namespace plan = vidoduro::SystemDockPlan;
using plan::Animations;
using plan::DelayChange;
using plan::State;

Backend::Backend(std::function<State()> read_, decltype(write) write_, decltype(saved) saved_,
                 decltype(setSaved) setSaved_, std::function<void()> restartDock_,
                 decltype(writeAnimations) writeAnimations_)
    : read(std::move(read_)),
      write(std::move(write_)),
      saved(std::move(saved_)),
      setSaved(std::move(setSaved_)),
      restartDock(std::move(restartDock_)) {
  // An empty argument leaves the member as it was initialised instead of overwriting it with an
  // empty function.
  if (writeAnimations_) writeAnimations = std::move(writeAnimations_);
}

namespace {

std::optional<bool> booleanIn(const json::Value& object, std::string_view key) {
  const json::Value* value = object.find(key);
  if (!value || value->kind() != json::Value::Kind::boolean) return std::nullopt;
  return value->asBool();
}

std::optional<double> numberOf(const std::optional<json::Value>& value) {
  if (!value || !value->isNumber()) return std::nullopt;
  return value->asDouble();
}

std::optional<State> readSaved(platform::PreferenceDomain& defaults) {
  // This key marks whether anything is saved at all: without it the other saved keys are ignored.
  // If it is there but not a boolean, a state is still returned, with autohide false.
  const auto autohide = defaults.copy(savedAutohideKey);
  if (!autohide) return std::nullopt;
  State state;
  state.autohide = autohide->kind() == json::Value::Kind::boolean && autohide->asBool();
  // Without a stored object the animations stay absent, which differs from an object whose two
  // members are both missing.
  if (auto animations = defaults.copy(savedAnimationsKey); animations && animations->isObject()) {
    state.animations = Animations{booleanIn(*animations, SystemDockPreferences::noBouncingKey),
                                  booleanIn(*animations, SystemDockPreferences::launchAnimationKey)};
  }
  state.delay = numberOf(defaults.copy(savedDelayKey));
  state.timeModifier = numberOf(defaults.copy(savedTimeModifierKey));
  return state;
}

// Writes every key for both outcomes, removing those the state has no value for; a key left over
// from an earlier save would otherwise be read back by `readSaved` as part of this one. Each call
// stands left of &&, so one refusal does not skip the rest.
bool storeSaved(platform::PreferenceDomain& defaults, const std::optional<State>& state) {
  bool taken = true;
  if (!state) {
    taken = defaults.remove(savedAutohideKey) && taken;
    taken = defaults.remove(savedDelayKey) && taken;
    taken = defaults.remove(savedTimeModifierKey) && taken;
    taken = defaults.remove(savedAnimationsKey) && taken;
  } else {
    taken = defaults.set(savedAutohideKey, json::Value(state->autohide)) && taken;
    if (state->animations) {
      json::Value animations = json::Value::object();
      // An absent member is left out of the object, so `booleanIn` finds nothing and it reads back
      // as absent.
      if (state->animations->noBouncing) {
        animations.set(SystemDockPreferences::noBouncingKey, json::Value(*state->animations->noBouncing));
      }
      if (state->animations->launchAnimation) {
        animations.set(SystemDockPreferences::launchAnimationKey, json::Value(*state->animations->launchAnimation));
      }
      taken = defaults.set(savedAnimationsKey, std::move(animations)) && taken;
    } else {
      taken = defaults.remove(savedAnimationsKey) && taken;
    }
    taken = (state->delay ? defaults.set(savedDelayKey, json::Value(*state->delay)) : defaults.remove(savedDelayKey)) && taken;
    taken = (state->timeModifier ? defaults.set(savedTimeModifierKey, json::Value(*state->timeModifier))
                                 : defaults.remove(savedTimeModifierKey)) &&
            taken;
  }
  // The values count as kept only once they are on disk.
  return defaults.synchronize() && taken;
}

}  // namespace

Backend Backend::preferences(std::shared_ptr<platform::PreferenceDomain> dock,
                             std::shared_ptr<platform::PreferenceDomain> defaults,
                             std::shared_ptr<platform::Workspace> workspace, std::function<void(bool)> noteRefused) {
  // The callback hears about each Dock write, not just failures: true after a refused one, false
  // after a stored one. Changes to the saved values do not pass through it.
  auto note = [noteRefused](bool stored) {
    if (noteRefused) noteRefused(!stored);
    return stored;
  };
  // The lambdas hold the shared pointers by value, so the domains and the workspace live as long
  // as the backend or a copy of it. Without a workspace, a restart does nothing.
  return Backend(
      [dock] { return SystemDockPreferences::read(*dock); },
      [dock, note](std::optional<bool> autohide, const DelayChange& delay, const DelayChange& timeModifier) {
        return note(SystemDockPreferences::write(*dock, autohide, delay, timeModifier));
      },
      [defaults] { return readSaved(*defaults); },
      [defaults](const std::optional<State>& state) { return storeSaved(*defaults, state); },
      [workspace] {
        if (workspace) SystemDockPreferences::restartDock(*workspace);
      },
      [dock, note](const Animations& animations) { return note(SystemDockPreferences::writeAnimations(*dock, animations)); });
}

// Copies `read` and `saved`, so the result does not depend on this object's lifetime. Each other
// call runs `onRefused` and, where it has an answer, gives false, so `perform` sees an ordinary
// failed write.
Backend Backend::readOnly(std::function<void()> onRefused) const {
  auto refuse = [onRefused] {
    if (onRefused) onRefused();
    return false;
  };
  return Backend(
      read, [refuse](std::optional<bool>, const DelayChange&, const DelayChange&) { return refuse(); }, saved,
      [refuse](const std::optional<State>&) { return refuse(); }, [refuse] { refuse(); },
      [refuse](const Animations&) { return refuse(); });
}

bool isHiddenByUs(const Backend& backend) { return plan::isHiddenByUs(backend.read()); }

bool isHiddenByThisEdition(const Backend& backend) {
  const State current = backend.read();
  return plan::isHiddenByThisEdition(current, backend.saved());
}

// Each action is mapped to one backend call, and its bool tells `carryOut` whether that action
// succeeded.
plan::Progress perform(const plan::Step& step, const Backend& backend) {
  return plan::carryOut(step, [&](const plan::Action& action) {
    return std::visit(
        [&](const auto& part) -> bool {
          using T = std::decay_t<decltype(part)>;
          // The visitor receives a const reference, so the type must be decayed before it can
          // equal an alternative's type.
          if constexpr (std::is_same_v<T, plan::Action::Remember>) {
            // The saved values are read back and compared after storing, so a store that claims
            // success but lost something still fails here.
            return backend.setSaved(part.values) && plan::rememberedIntact(part.values, backend.saved());
          } else if constexpr (std::is_same_v<T, plan::Action::WriteAnimations>) {
            return backend.writeAnimations(part.values);
          } else if constexpr (std::is_same_v<T, plan::Action::WriteAutohide>) {
            return backend.write(part.autohide, part.delay, part.timeModifier);
          } else if constexpr (std::is_same_v<T, plan::Action::Forget>) {
            // The Dock already holds the restored values; it must still be restarted to show them.
            // Saved values that could not be deleted are harmless: the next restore finds the Dock
            // not hidden by us and only forgets them again.
            backend.setSaved(std::nullopt);
            return true;
          } else {
            // This branch takes every alternative not named above, so a new kind of action needs
            // its own branch or it would restart the Dock. A restart has no result and counts as
            // done.
            backend.restartDock();
            return true;
          }
        },
        action.kind);
  });
}

namespace {

// Reads both states once before planning, so the planner decides from a single pair of values. The
// template lets it take lambdas as well as plain functions.
template <class Planner>
plan::Progress run(const Backend& backend, Planner planner) {
  const State current = backend.read();
  const std::optional<State> saved = backend.saved();
  return perform(planner(current, saved), backend);
}

}  // namespace

plan::Progress apply(bool hidden, const Backend& backend) {
  // The lambda binds `hidden`, because `run` passes a planner just the current and the saved
  // state.
  return run(backend, [hidden](const State& c, const std::optional<State>& s) { return plan::step(c, s, hidden); });
}

plan::Progress finishHide(const Backend& backend) { return run(backend, plan::finishHide); }
plan::Progress restartIgnoredHide(const Backend& backend) { return run(backend, plan::restartIgnoredHide); }
plan::Progress forceVisible(const Backend& backend) { return run(backend, plan::forceVisible); }

}  // namespace quaymatekit::SystemDockVisibility
