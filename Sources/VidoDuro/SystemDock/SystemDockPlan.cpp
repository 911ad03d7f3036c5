/*
 * Works out what to write to the Dock's preferences, as plain data, and then drives that work in a
 * fixed order. `step` sends a reading of the Dock and the user's saved values to `hideStep` or
 * `restoreStep`; `finishHide`, `restartIgnoredHide` and `forceVisible` build the steps for the
 * later phases and the way out. `actions` flattens a step into a list, and `carryOut` feeds that
 * list to the caller's function until one is refused. No state is kept between calls, so each
 * decision is only as good as the reading passed in. JSON coding, printing and the small
 * activation-policy switch complete it.
 */
#include "VidoDuro/SystemDock/SystemDockPlan.hpp"

#include <cmath>
#include <ostream>

namespace vidoduro {
namespace SystemDockPlan {

namespace {

// Exact comparison is the whole test of ownership: 1000 is ours, while 999.5, NaN or an absent
// value is the user's. A user who picked 1000 cannot be told apart from us.
bool isOurs(const std::optional<double>& value) {
  return value.has_value() && *value == hiddenDelay;
}
bool isOurTimeModifier(const std::optional<double>& value) {
  return value.has_value() && *value == hiddenTimeModifier;
}

// `set(saved.X)` when there is a saved X, otherwise `remove`.
DelayChange restoreFromSaved(const std::optional<double>& savedValue) {
  return savedValue ? DelayChange::set(*savedValue) : DelayChange::remove();
}

// Two kinds of absence become one here: no saved record, and a record without a delay.
// `restoreFromSaved` turns both into `remove`.
std::optional<double> savedDelay(const std::optional<State>& saved) {
  return saved ? saved->delay : std::nullopt;
}
std::optional<double> savedTimeModifier(const std::optional<State>& saved) {
  return saved ? saved->timeModifier : std::nullopt;
}
std::optional<Animations> savedAnimations(const std::optional<State>& saved) {
  return saved ? saved->animations : std::nullopt;
}

// A time modifier of ours goes back to the user's (or is removed); any other is left alone.
DelayChange timeModifierBack(const State& current, const std::optional<State>& saved) {
  // With 1000 now and 0.5 saved this gives set(0.5); with 1000 now and nothing saved, remove; with
  // 0.5 now, keep.
  return isOurTimeModifier(current.timeModifier) ? restoreFromSaved(savedTimeModifier(saved))
                                                 : DelayChange::keep();
}

Step hideStep(const State& current, const std::optional<State>& saved) {
  Step out;
  if (isHiddenByUs(current)) {
    // Our own numbers are all that can be read now, so storing them would pass them off as the
    // user's. The step stays empty.
    if (!saved) return out;
    // A saved record without animations takes over the ones just read. This has to be stored
    // before the suppressed ones are written, or a restore would have nothing to give back.
    if (!saved->animations && current.animations) {
      State completed = *saved;
      completed.animations = current.animations;
      out.remember = completed;
    }
    // Nothing of the Dock is written in this case, so asking again to hide a hidden Dock does not
    // restart it each time.
    if (!current.animations || *current.animations == Animations::suppressed) return out;
    // The animations were switched back on while the Dock was hidden.
    out.timeModifier = timeModifierBack(current, saved);
    // If the time modifier was ours it has just been given back, so `finishHide` later finds it
    // missing, sets it again and asks for its own restart.
    out.restartDock = true;
    out.animations = Animations::suppressed;
    return out;
  }

  // Reached with auto-hide off, or with it on and a delay that is not ours. Both values are needed
  // for `isHiddenByUs` to hold on the next reading.
  out.autohide = true;
  out.delay = DelayChange::set(hiddenDelay);
  // The first phase leaves the user's time modifier in place; `finishHide` sets ours.
  out.timeModifier = timeModifierBack(current, saved);

  // The user's own values: a delay or time modifier of ours is a leftover of an earlier hide, and
  // suppressed animations may be ours too, so those come from the saved values.
  State user;
  // Auto-hide can be taken as read: if it is on here, the delay is not ours, so the setting counts
  // as the user's.
  user.autohide = current.autohide;
  // With auto-hide off, a delay of 1000 and 0.2 saved, 0.2 is remembered again. With nothing saved
  // the delay is remembered as absent, and a later restore deletes the key.
  user.delay = isOurs(current.delay) ? savedDelay(saved) : current.delay;
  user.timeModifier =
      isOurTimeModifier(current.timeModifier) ? savedTimeModifier(saved) : current.timeModifier;
  if (current.animations && *current.animations == Animations::suppressed) {
    // Without a saved record the suppressed pair is taken as the user's own choice, since nothing
    // says otherwise.
    const std::optional<Animations> fromSaved = savedAnimations(saved);
    user.animations = fromSaved ? fromSaved : current.animations;
  } else {
    user.animations = current.animations;
  }
  out.remember = user;

  out.restartDock = true;
  // Animations that were not read are not in `remember` either, so overwriting them would lose the
  // user's values.
  if (current.animations) out.animations = Animations::suppressed;
  return out;
}

Step restoreStep(const State& current, const std::optional<State>& saved) {
  Step out;
  if (isHiddenByUs(current)) {
    // Without saved values there is nothing to go back to, and the empty step leaves the Dock
    // hidden until `forceVisible` is used.
    if (!saved) return out;
    // All three values come from the saved record, even if the time modifier was changed during
    // the hide. Saved auto-hide off with no delay gives false and remove.
    out.autohide = saved->autohide;
    out.delay = restoreFromSaved(saved->delay);
    out.timeModifier = restoreFromSaved(saved->timeModifier);
    out.forget = true;
    out.restartDock = true;
    // If the record has no animations this stays absent, and both animation keys are left as they
    // are.
    out.animations = saved->animations;
    return out;
  }
  if (isOurs(current.delay)) {
    // Auto-hide off with our delay left behind: both numbers go back, whatever the modifier is.
    out.delay = restoreFromSaved(savedDelay(saved));
    // With nothing saved both numbers are removed, unlike the hidden case above, which then does
    // nothing. Auto-hide is already off and is not written.
    out.timeModifier = restoreFromSaved(savedTimeModifier(saved));
    out.forget = true;
    out.restartDock = true;
    out.animations = savedAnimations(saved);
    return out;
  }
  // The delay is not ours, so auto-hide and delay stay as they are now; a saved delay must not
  // overwrite a newer choice.
  out.timeModifier = timeModifierBack(current, saved);
  out.forget = saved.has_value();
  out.animations = savedAnimations(saved);
  // Saved animations are written even when they equal the current ones, but then they do not cause
  // a restart. With nothing saved and no modifier of ours, the step is empty.
  out.restartDock = isOurTimeModifier(current.timeModifier) ||
                    (out.animations.has_value() && out.animations != current.animations);
  return out;
}

bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
  // Presence is compared first, so both dereferences below have a value. NaN is unequal to itself,
  // hence the extra test; without it a faithfully stored NaN would count as a failed store.
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return *a == *b || (std::isnan(*a) && std::isnan(*b));
}

}  // namespace

// ---- values

std::optional<double> DelayChange::setValue() const {
  // `get_if` gives null for both keep and remove, so an empty result does not tell which of the
  // two it is; `isKeep` does.
  if (const auto* s = std::get_if<Set>(&kind)) return s->value;
  return std::nullopt;
}

Animations Animations::decode(const json::Decoder& in) {
  return Animations{in.optional<bool>("noBouncing"), in.optional<bool>("launchAnimation")};
}

json::Value Animations::encode() const {
  json::Value out = json::Value::object();
  out.setIfPresent("noBouncing", noBouncing).setIfPresent("launchAnimation", launchAnimation);
  return out;
}

State State::decode(const json::Decoder& in) {
  // Members are filled by position. Delay and time modifier have the same type, so swapping them
  // would still compile.
  return State{in.required<bool>("autohide"), in.optional<double>("delay"),
               in.optional<double>("timeModifier"), in.optional<Animations>("animations")};
}

json::Value State::encode() const {
  json::Value out = json::Value::object();
  out.set("autohide", json::Value(autohide))
      .setIfPresent("delay", delay)
      .setIfPresent("timeModifier", timeModifier)
      .setIfPresent("animations", animations);
  return out;
}

namespace {
// The position in this list is the index `decode` switches on: 0 set, 1 keep, 2 remove. Reordering
// it changes what stored text means.
constexpr std::array<std::string_view, 3> delayChangeCases{"set", "keep", "remove"};
}

DelayChange DelayChange::decode(const json::Decoder& in) {
  const json::CaseKey key = json::decodeCaseKey(in, delayChangeCases);
  switch (key.index) {
    case 0:
      return set(key.payload.required<double>("_0"));
    case 1:
      return keep();
    // Index 2 lands here, as would any name added to the list without a case of its own.
    default:
      return remove();
  }
}

json::Value DelayChange::encode() const {
  if (const auto v = setValue()) {
    json::Value payload = json::Value::object();
    payload.set("_0", json::Value(*v));
    return json::encodeCase("set", std::move(payload));
  }
  return json::encodeCase(isKeep() ? "keep" : "remove");
}

Step Step::decode(const json::Decoder& in) {
  // Filled by position too; the neighbouring `forget` and `restartDock` are both plain bools and
  // must keep the order of the struct.
  return Step{in.optional<bool>("autohide"),
              in.required<DelayChange>("delay"),
              in.required<DelayChange>("timeModifier"),
              in.optional<State>("remember"),
              in.required<bool>("forget"),
              in.required<bool>("restartDock"),
              in.optional<Animations>("animations")};
}

json::Value Step::encode() const {
  json::Value out = json::Value::object();
  out.setIfPresent("autohide", autohide)
      .set("delay", delay.encode())
      .set("timeModifier", timeModifier.encode())
      .setIfPresent("remember", remember)
      .set("forget", json::Value(forget))
      .set("restartDock", json::Value(restartDock))
      .setIfPresent("animations", animations);
  return out;
}

// ---- tests and steps

bool isHiddenByUs(const State& state) { return state.autohide && isOurs(state.delay); }

bool isHiddenByThisEdition(const State& current, const std::optional<State>& saved) {
  return isHiddenByUs(current) && saved.has_value();
}

Step step(const State& current, const std::optional<State>& saved, bool hide) {
  return hide ? hideStep(current, saved) : restoreStep(current, saved);
}

Step finishHide(const State& current, const std::optional<State>& saved) {
  Step out;
  // Once a fresh reading shows our modifier this yields the empty step, so calling it again causes
  // no second restart. `current` must be read after the first phase was written.
  if (isHiddenByThisEdition(current, saved) && !isOurTimeModifier(current.timeModifier)) {
    out.timeModifier = DelayChange::set(hiddenTimeModifier);
    out.restartDock = true;
  }
  return out;
}

Step restartIgnoredHide(const State& current, const std::optional<State>& saved) {
  Step out;
  // Auto-hide and delay are not touched, so the values of the first phase are still in place when
  // the Dock restarts, and `finishHide` can follow.
  out.timeModifier = timeModifierBack(current, saved);
  out.restartDock = true;
  return out;
}

Step forceVisible(const State& current, const std::optional<State>& saved) {
  Step out;
  if (current.autohide) out.autohide = false;
  // Any delay is deleted, even one the user set: 0.3 goes as well as 1000. The time modifier goes
  // only if it is ours.
  if (current.delay) out.delay = DelayChange::remove();
  if (isOurTimeModifier(current.timeModifier)) out.timeModifier = DelayChange::remove();
  out.forget = true;
  out.animations = savedAnimations(saved);
  // Must come after the assignments above, as it looks at what they asked for. A visible Dock
  // without a delay may need only the forget.
  out.restartDock = out.writesAutohideValues() ||
                    (out.animations.has_value() && out.animations != current.animations);
  return out;
}

bool shouldRestartIgnoredHide(double ignoredSince, double now, std::int64_t attempts) {
  // With `ignoredSince` 10 and `now` 14, two earlier attempts allow another and three do not; at
  // 13.9 it is too early. A clock that went backwards gives a negative wait and false.
  const double waited = now - ignoredSince;
  return attempts < maxIgnoredHideRestarts &&
         waited >= ignoredHideRestartInterval;  // NaN compares false
}

StartDecision startDecision(bool fileWantsHide, std::optional<bool> marker, bool hiddenByUs,
                            bool canHide) {
  // Tested before `canHide`, so a Dock still hidden by us is restored even when hiding is not
  // possible.
  if (!fileWantsHide) return StartDecision::keepVisible(hiddenByUs);
  if (!canHide) return StartDecision::unavailable();
  // An absent marker is unequal to true, so it is treated like false and falls through to the next
  // tests.
  if (marker == true) return StartDecision::hide();
  if (hiddenByUs) return StartDecision::adoptAndHide();
  return StartDecision::ask();
}

// ---- carrying out

std::vector<Action> actions(const Step& step) {
  // A first hide with animations read gives remember, animations, auto-hide values, restart. The
  // order protects the user's values: they are stored before being overwritten and forgotten only
  // after being written back.
  std::vector<Action> out;
  if (step.remember) out.push_back(Action{Action::Remember{*step.remember}});
  if (step.animations) out.push_back(Action{Action::WriteAnimations{*step.animations}});
  if (step.writesAutohideValues()) {
    out.push_back(Action{Action::WriteAutohide{step.autohide, step.delay, step.timeModifier}});
  }
  if (step.forget) out.push_back(Action{Action::Forget{}});
  if (step.restartDock) out.push_back(Action{Action::RestartDock{}});
  return out;
}

bool rememberedIntact(const State& stored, const std::optional<State>& readBack) {
  // Reading nothing back is a failure even if every optional value in `stored` is absent.
  if (!readBack) return false;
  return stored.autohide == readBack->autohide && sameNumber(stored.delay, readBack->delay) &&
         sameNumber(stored.timeModifier, readBack->timeModifier) &&
         stored.animations == readBack->animations;
}

Progress carryOut(const Step& step, const std::function<bool(const Action&)>& perform) {
  Progress progress;
  for (const Action& action : actions(step)) {
    const bool tookEffect = perform(action);
    // Earlier writes are not undone. If a restore writes the animations but its auto-hide write is
    // refused, `performed` is 1, the saved values are kept and no restart is made. A failed
    // restart still counts as performed.
    if (!tookEffect && !std::holds_alternative<Action::RestartDock>(action.kind)) {
      progress.refused = action;
      return progress;
    }
    ++progress.performed;
  }
  return progress;
}

// ---- printing

namespace {

// Bools have their own printer because a stream shows them as 1 and 0 by default.
void printBool(std::ostream& out, const std::optional<bool>& value) {
  if (value)
    out << (*value ? "true" : "false");
  else
    out << "absent";
}
void printNumber(std::ostream& out, const std::optional<double>& value) {
  if (value)
    out << *value;
  else
    out << "absent";
}
template <class T>
void printOptional(std::ostream& out, const std::optional<T>& value) {
  if (value)
    out << *value;
  else
    out << "absent";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Animations& animations) {
  out << "{noBouncing: ";
  printBool(out, animations.noBouncing);
  out << ", launchAnimation: ";
  printBool(out, animations.launchAnimation);
  return out << "}";
}

std::ostream& operator<<(std::ostream& out, const State& state) {
  out << "{autohide: " << (state.autohide ? "true" : "false") << ", delay: ";
  printNumber(out, state.delay);
  out << ", timeModifier: ";
  printNumber(out, state.timeModifier);
  out << ", animations: ";
  printOptional(out, state.animations);
  return out << "}";
}

std::ostream& operator<<(std::ostream& out, const DelayChange& change) {
  if (const auto v = change.setValue()) return out << "set(" << *v << ")";
  return out << (change.isKeep() ? "keep" : "remove");
}

std::ostream& operator<<(std::ostream& out, const Step& step) {
  out << "{autohide: ";
  printBool(out, step.autohide);
  out << ", delay: " << step.delay << ", timeModifier: " << step.timeModifier << ", remember: ";
  printOptional(out, step.remember);
  out << ", forget: " << (step.forget ? "true" : "false")
      << ", restartDock: " << (step.restartDock ? "true" : "false") << ", animations: ";
  printOptional(out, step.animations);
  return out << "}";
}

std::ostream& operator<<(std::ostream& out, const StartDecision& decision) {
  // `std::visit` needs a matching overload for every alternative, so adding a kind of decision
  // without one here does not compile.
  struct Printer {
    std::ostream& out;
    void operator()(const StartDecision::KeepVisible& k) const {
      out << "keepVisible(restore: " << (k.restore ? "true" : "false") << ")";
    }
    void operator()(const StartDecision::Hide&) const { out << "hide"; }
    void operator()(const StartDecision::AdoptAndHide&) const { out << "adoptAndHide"; }
    void operator()(const StartDecision::Ask&) const { out << "ask"; }
    void operator()(const StartDecision::Unavailable&) const { out << "unavailable"; }
  };
  std::visit(Printer{out}, decision.kind);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Action& action) {
  struct Printer {
    std::ostream& out;
    void operator()(const Action::Remember& a) const { out << "remember" << a.values; }
    void operator()(const Action::WriteAnimations& a) const {
      out << "writeAnimations" << a.values;
    }
    void operator()(const Action::WriteAutohide& a) const {
      out << "writeAutohide{autohide: ";
      printBool(out, a.autohide);
      out << ", delay: " << a.delay << ", timeModifier: " << a.timeModifier << "}";
    }
    void operator()(const Action::Forget&) const { out << "forget"; }
    void operator()(const Action::RestartDock&) const { out << "restartDock"; }
  };
  std::visit(Printer{out}, action.kind);
  return out;
}

}  // namespace SystemDockPlan

// ---- AppActivationPlan

bool AppActivationPlan::beginHeldSpaceRelease() {
  if (releasingHeldSpace_ || releasingFromRegular_) return false;
  // The flag picked here fixes the policy until the release ends: `isRegularApp` is true with
  // `releasingHeldSpace_` and false with `releasingFromRegular_`, even if `settingsOpen` changes
  // meanwhile.
  if (wantsRegularApp())
    releasingFromRegular_ = true;
  else
    releasingHeldSpace_ = true;
  return true;
}

void AppActivationPlan::endHeldSpaceRelease() {
  // Both flags are cleared without asking which was set, so a call with no release under way
  // changes nothing.
  releasingHeldSpace_ = false;
  releasingFromRegular_ = false;
}

}  // namespace vidoduro
