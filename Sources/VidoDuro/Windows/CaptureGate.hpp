#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <variant>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Whether the app may start listing other apps' windows or capturing a window picture, with a
// back-off after failures. The gate holds no clock: `now` is seconds from the caller, always the
// same clock. One owner mutates it at a time.
class CaptureGate {
 public:
  static constexpr double firstCooldown = 60;      // seconds of pause after the first failure
  static constexpr double longestCooldown = 3600;  // the longest pause
  static constexpr int maxDoublings = 16;          // the pause's exponent stops growing here

  // How a listing or capture ended.
  enum class Outcome { success, failure, declinedByUser };

  // What the gate reports, by precedence: declined, then waiting for a listing, then cooling.
  struct State {
    struct Cooling {
      double until;  // the end of the pause
      bool operator==(const Cooling&) const = default;
    };
    struct Ready {
      bool operator==(const Ready&) const = default;
    };
    struct Waiting {
      bool operator==(const Waiting&) const = default;
    };
    struct Declined {
      bool operator==(const Declined&) const = default;
    };

    std::variant<Cooling, Ready, Waiting, Declined> value;

    static State cooling(double until) { return State{Cooling{until}}; }
    static State ready() { return State{Ready{}}; }
    static State waiting() { return State{Waiting{}}; }
    static State declined() { return State{Declined{}}; }

    bool operator==(const State&) const = default;
  };

  explicit CaptureGate(bool declined) : declined_(declined) {}

  bool declined() const { return declined_; }
  bool listingInFlight() const { return listingInFlight_; }
  std::int64_t failures() const { return failures_; }

  State state(double now) const;
  // Declined, or a pause runs past `now`; a listing in flight does not count.
  bool isPaused(double now) const { return declined_ || quietUntil_ > now; }

  // Whether a listing may start now. Without the permission (`granted` false) the gate forgets
  // refusal, failures and pause and answers false, so a later grant starts clean.
  bool mayList(bool granted, double now);
  // Whether a capture may start now; a listing in flight does not hold it back. Same reset.
  bool mayCapture(bool granted, double now);

  void listingBegan() { listingInFlight_ = true; }
  void listingEnded(Outcome outcome, double now);
  void captureEnded(Outcome outcome, double now) { record(outcome, now); }

  // The user allows listing and capture again; a listing in flight stays in flight.
  void resume() { reset(); }

  bool operator==(const CaptureGate&) const = default;

 private:
  void reset();
  void record(Outcome outcome, double now);

  bool declined_;
  bool listingInFlight_ = false;
  std::int64_t failures_ = 0;
  double quietUntil_ = -std::numeric_limits<double>::infinity();  // nothing starts before this
};

template <>
struct CaseNames<CaptureGate::Outcome> {
  static constexpr std::string_view typeName = "CaptureGate.Outcome";
  static constexpr std::array<std::string_view, 3> names{"success", "failure", "declinedByUser"};
};

}  // namespace vidoduro
