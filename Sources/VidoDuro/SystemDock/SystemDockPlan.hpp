#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The pure planner that hides the macOS Dock without quitting or patching it: its own auto-hiding
// is turned on with a delay so long that it never shows in practice, and the user's own values are
// given back when the dock stops. Each function takes the Dock's current preference values and the
// user's saved values and returns one `Step`, a complete description of what the caller must write,
// store and restart. Nothing here reads or writes anything; the caller carries a step out through
// `actions(step)` (or `carryOut`), one write at a time, stopping at the first refused write.
namespace SystemDockPlan {

// The "autohide-delay" (seconds) written to hide the Dock; a Dock with auto-hide on and exactly
// this delay counts as hidden by us.
inline constexpr double hiddenDelay = 1000;
// The "autohide-time-modifier" written to finish a hide.
inline constexpr double hiddenTimeModifier = 1000;
// Another attempt after the Dock ignored a hide is made while fewer than this many were made...
inline constexpr std::int64_t maxIgnoredHideRestarts = 3;
// ...and no sooner than this many seconds after the ignored hide was noticed.
inline constexpr double ignoredHideRestartInterval = 4;

// The Dock's two animation preferences; an absent member means the key is not set.
struct Animations {
  std::optional<bool> noBouncing;       // "no-bouncing"
  std::optional<bool> launchAnimation;  // "launchanim"

  // The values written while the Dock is hidden: no bouncing, no launch animation.
  static const Animations suppressed;

  bool operator==(const Animations&) const = default;

  // {"noBouncing": Bool, "launchAnimation": Bool}, absent members left out.
  static Animations decode(const json::Decoder& in);
  json::Value encode() const;
};

inline constexpr Animations Animations::suppressed{true, false};

// One reading of the Dock's preference domain, or the user's saved values.
struct State {
  bool autohide = false;                 // "autohide"; a missing key reads as false
  std::optional<double> delay;           // "autohide-delay"; absent = not set or not a number
  std::optional<double> timeModifier;    // "autohide-time-modifier"; as `delay`
  std::optional<Animations> animations;  // absent = not read, and then no step ever writes them

  bool operator==(const State&) const = default;

  static State decode(const json::Decoder& in);
  json::Value encode() const;
};

// What to do with one numeric key.
struct DelayChange {
  struct Set {
    double value;
    bool operator==(const Set&) const = default;
  };
  struct Keep {
    bool operator==(const Keep&) const = default;
  };
  struct Remove {
    bool operator==(const Remove&) const = default;
  };

  // Write this number.
  static DelayChange set(double value) { return DelayChange{Set{value}}; }
  // Leave the key unchanged.
  static DelayChange keep() { return DelayChange{Keep{}}; }
  // Delete the key, so that the Dock uses its built-in default.
  static DelayChange remove() { return DelayChange{Remove{}}; }

  std::variant<Set, Keep, Remove> kind = Keep{};

  bool isKeep() const { return std::holds_alternative<Keep>(kind); }
  // The number to write, for `set` only.
  std::optional<double> setValue() const;

  bool operator==(const DelayChange&) const = default;

  // {"set": {"_0": 1000}}, {"keep": {}} or {"remove": {}}.
  static DelayChange decode(const json::Decoder& in);
  json::Value encode() const;
};

// One unit of work for the writer. A default-made step is the empty step: it asks for nothing.
// Carry it out in the order of `actions(step)`: the user's values are stored, and read back
// intact, before anything of the Dock changes, and they are forgotten only after a restore
// was written.
struct Step {
  std::optional<bool> autohide;                    // absent = leave "autohide"; a value = write it
  DelayChange delay = DelayChange::keep();         // applied to "autohide-delay"
  DelayChange timeModifier = DelayChange::keep();  // applied to "autohide-time-modifier"
  std::optional<State> remember;         // store as the user's saved values, replacing any
  bool forget = false;                   // delete the stored user's values
  bool restartDock = false;              // restart the Dock so it takes up the written values
  std::optional<Animations> animations;  // write both animation keys (absent member: delete
                                         // the key); absent = leave both keys

  // Whether any of "autohide", "autohide-delay" and "autohide-time-modifier" is to be written.
  bool writesAutohideValues() const {
    return autohide.has_value() || !delay.isKeep() || !timeModifier.isKeep();
  }

  bool operator==(const Step&) const = default;

  static Step decode(const json::Decoder& in);
  json::Value encode() const;
};

// ---- the state tests

// True exactly when auto-hide is on and the delay is present and exactly `hiddenDelay`.
bool isHiddenByUs(const State& state);
// Hidden by us, and this installation holds the user's values.
bool isHiddenByThisEdition(const State& current, const std::optional<State>& saved);

// ---- the steps

// Hides (`hide` true) or restores (`hide` false) the Dock. Without saved values a Dock hidden by us
// is left alone in both directions; `forceVisible` is the way out then.
Step step(const State& current, const std::optional<State>& saved, bool hide);
// The second phase of a hide: the time modifier set to `hiddenTimeModifier` and a restart, while
// the Dock is hidden by this installation and the time modifier is not yet there.
Step finishHide(const State& current, const std::optional<State>& saved);
// Another attempt when the Dock did not hide after the first phase; the caller decides whether to
// make one with `shouldRestartIgnoredHide`.
Step restartIgnoredHide(const State& current, const std::optional<State>& saved);
// Makes the Dock visible whatever is stored, for when a restore from saved values is not possible.
Step forceVisible(const State& current, const std::optional<State>& saved);

// True exactly when fewer than `maxIgnoredHideRestarts` attempts were made and at least
// `ignoredHideRestartInterval` seconds passed since `ignoredSince` (both on the caller's clock);
// false when the difference is not a number.
bool shouldRestartIgnoredHide(double ignoredSince, double now, std::int64_t attempts);

// ---- what the dock app does about the Dock when it starts

struct StartDecision {
  // Leave the Dock visible; `restore` true = it is hidden by us and must be restored first.
  struct KeepVisible {
    bool restore;
    bool operator==(const KeepVisible&) const = default;
  };
  struct Hide {
    bool operator==(const Hide&) const = default;
  };
  // Already hidden by us without the stored marker: take that over and hide.
  struct AdoptAndHide {
    bool operator==(const AdoptAndHide&) const = default;
  };
  // Ask the user before hiding.
  struct Ask {
    bool operator==(const Ask&) const = default;
  };
  // Hiding is wanted but cannot be done.
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };

  static StartDecision keepVisible(bool restore) { return StartDecision{KeepVisible{restore}}; }
  static StartDecision hide() { return StartDecision{Hide{}}; }
  static StartDecision adoptAndHide() { return StartDecision{AdoptAndHide{}}; }
  static StartDecision ask() { return StartDecision{Ask{}}; }
  static StartDecision unavailable() { return StartDecision{Unavailable{}}; }

  std::variant<KeepVisible, Hide, AdoptAndHide, Ask, Unavailable> kind;

  bool operator==(const StartDecision&) const = default;
};

// First match wins: the file does not want a hide (keep visible, restoring when hidden by us);
// hiding is impossible; the marker is set (hide); hidden by us (adopt and hide); otherwise ask.
StartDecision startDecision(bool fileWantsHide, std::optional<bool> marker, bool hiddenByUs,
                            bool canHide);

// ---- carrying a step out

// One store, write or restart of a step. `actions(step)` lists them in the order they must be
// performed; every one but the restart must succeed before the next is attempted.
struct Action {
  // Store `values` as the user's saved values, replacing any stored ones. Succeeds only when the
  // store was accepted and reading the saved values back gives `values` (`rememberedIntact`): the
  // Dock's preferences are changed only once the user's own values are safely kept.
  struct Remember {
    State values;
    bool operator==(const Remember&) const = default;
  };
  // Write "no-bouncing" and "launchanim" (an absent member deletes its key) and synchronise.
  struct WriteAnimations {
    Animations values;
    bool operator==(const WriteAnimations&) const = default;
  };
  // Write "autohide" (when given), "autohide-delay" and "autohide-time-modifier" as asked, then
  // synchronise the domain; succeeds only when the synchronisation does.
  struct WriteAutohide {
    std::optional<bool> autohide;
    DelayChange delay;
    DelayChange timeModifier;
    bool operator==(const WriteAutohide&) const = default;
  };
  // Delete the stored user's values; done only after everything before it took effect.
  struct Forget {
    bool operator==(const Forget&) const = default;
  };
  // Restart the Dock; its outcome is not waited for and cannot stop anything (it comes last).
  struct RestartDock {
    bool operator==(const RestartDock&) const = default;
  };

  using Kind = std::variant<Remember, WriteAnimations, WriteAutohide, Forget, RestartDock>;
  Kind kind;

  bool operator==(const Action&) const = default;
};

// The step's actions in the order they are carried out: remember, animations, auto-hide values,
// forget, restart; each present only when the step asks for it. The empty step has none.
std::vector<Action> actions(const Step& step);

// Whether the saved values read back after a `Remember` are the ones that were stored. Numbers
// compare exactly, except that a stored NaN reads back as equal to a NaN.
bool rememberedIntact(const State& stored, const std::optional<State>& readBack);

// How far carrying a step out got.
struct Progress {
  std::size_t performed = 0;      // actions that took effect (a restart counts once made)
  std::optional<Action> refused;  // the action that failed and stopped the step
  bool completed() const { return !refused.has_value(); }
  bool operator==(const Progress&) const = default;
};

// Carries `step` out through `perform`, which does one action and answers whether it took effect
// (for a `Remember`: stored and read back intact). Stops at the first action that did not; the
// answer for a `RestartDock` is ignored. Everything I/O is `perform`'s: this only keeps the order.
Progress carryOut(const Step& step, const std::function<bool(const Action&)>& perform);

// Readable forms for logs and test failures.
std::ostream& operator<<(std::ostream& out, const Animations& animations);
std::ostream& operator<<(std::ostream& out, const State& state);
std::ostream& operator<<(std::ostream& out, const DelayChange& change);
std::ostream& operator<<(std::ostream& out, const Step& step);
std::ostream& operator<<(std::ostream& out, const StartDecision& decision);
std::ostream& operator<<(std::ostream& out, const Action& action);

}  // namespace SystemDockPlan

// Whether the dock app presents itself as a regular app (its own Dock icon and menu bar) or as an
// accessory app (neither). While a held space is released the presented policy flips to the
// opposite of the wanted one until the release ends.
struct AppActivationPlan {
  bool settingsOpen = false;
  bool hideWhenWindowsClosed = true;

  bool releasingHeldSpace() const { return releasingHeldSpace_; }
  bool releasingFromRegular() const { return releasingFromRegular_; }

  // `settingsOpen` or not `hideWhenWindowsClosed`.
  bool wantsRegularApp() const { return settingsOpen || !hideWhenWindowsClosed; }
  // The policy to apply.
  bool isRegularApp() const {
    return releasingHeldSpace_ || (wantsRegularApp() && !releasingFromRegular_);
  }

  // Starts a release; false (and nothing changed) when one is already under way.
  bool beginHeldSpaceRelease();
  void endHeldSpaceRelease();

  bool operator==(const AppActivationPlan&) const = default;

 private:
  bool releasingHeldSpace_ = false;
  bool releasingFromRegular_ = false;
};

}  // namespace vidoduro
