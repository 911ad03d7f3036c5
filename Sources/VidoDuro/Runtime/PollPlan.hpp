#pragma once

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <variant>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Decides at what cadence each of the app's polls runs, from facts the app gathers and the current
// time in seconds. Pure: the caller owns the timers and the clock.
namespace PollPlan {

enum class Poll {
  environment,
  systemDock,
  badges,
  trash,
  hoverReconcile,
  avoiderFallback,
  windowPresence,
  configurationBackups,
  windowOverlap,
};

// A poll's cadence; all numbers are seconds.
struct Cadence {
  // Poll every `interval` until the time `until` on the caller's clock.
  struct Burst {
    double interval;
    double until;
    bool operator==(const Burst&) const = default;
  };
  // Poll every `interval`; the timer may fire up to `tolerance` late.
  struct Steady {
    double interval;
    double tolerance;
    bool operator==(const Steady&) const = default;
  };
  struct Off {
    bool operator==(const Off&) const = default;
  };
  std::variant<Burst, Steady, Off> value = Off{};

  static Cadence burst(double interval, double until) { return {Burst{interval, until}}; }
  static Cadence steady(double interval, double tolerance) { return {Steady{interval, tolerance}}; }
  static Cadence off() { return {Off{}}; }
  bool operator==(const Cadence&) const = default;
};

// The facts the app reports; the defaults describe awake screens in an active session with nothing
// shown or wanted.
struct Conditions {
  bool anyDockOnScreen = false;
  bool anyDockSuppressedByFullScreen = false;
  bool anyDockSuppressedBySystemDock = false;
  bool anyDockHovered = false;
  bool anyTrashTileOnScreen = false;
  bool trashAvailable = false;
  bool badgesWanted = false;
  bool avoidSystemDock = false;
  bool systemDockHiddenByUs = false;
  bool screensAwake = true;
  bool sessionActive = true;
  std::optional<double> pointerPushingAtEdgeSince;  // seconds on the caller's clock
  bool windowPresenceWanted = false;
  bool windowOverlapWanted = false;
  bool avoiderFallbackWanted = false;
  bool configurationBackupsWanted = false;
  bool operator==(const Conditions&) const = default;
};

inline constexpr double burstInterval = 0.15;
inline constexpr double burstLength = 3.0;

// An entry for every one of the nine polls. For unchanged conditions the answer changes only when
// `now` reaches a burst's `until`.
std::map<Poll, Cadence> cadences(const Conditions& conditions, double now);

// max(interval * 0.1, 0.02).
double tolerance(double interval);

}  // namespace PollPlan

template <>
struct CaseNames<PollPlan::Poll> {
  static constexpr std::string_view typeName = "PollPlan.Poll";
  static constexpr std::array<std::string_view, 9> names{
      "environment",    "systemDock",           "badges",
      "trash",          "hoverReconcile",       "avoiderFallback",
      "windowPresence", "configurationBackups", "windowOverlap"};
};

}  // namespace vidoduro
