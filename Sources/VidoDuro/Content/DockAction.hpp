#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockActionKind.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

struct DockActionStep;

// What an action tile does: one action, or a sequence of steps with pauses between them.
//
// Invariants kept by the constructor and the reader: only a `sequence` has `steps`; a step never
// holds a sequence, ejectVolumes or launcher action; a sequence holds at most `maximumSteps`.
struct DockAction {
  static constexpr std::size_t maximumSteps = 20;

  DockActionKind kind;
  // The device an audioOutput or audioInput action selects; kept as given for every kind.
  std::optional<std::string> deviceUID;
  std::optional<std::vector<DockActionStep>> steps;

  // Steps given to a kind other than `sequence` are dropped; a sequence's steps lose the excluded
  // kinds (order kept) and are cut to the first `maximumSteps`.
  // (Two constructors rather than default arguments: a default argument of the step list would
  // need DockActionStep complete here.)
  explicit DockAction(DockActionKind kind, std::optional<std::string> deviceUID = std::nullopt);
  DockAction(DockActionKind kind, std::optional<std::string> deviceUID, std::optional<std::vector<DockActionStep>> steps);

  // `steps`, or an empty list.
  std::vector<DockActionStep> sequenceSteps() const;

  // All three fields equal; the device texts compare as canonically equivalent Unicode.
  bool operator==(const DockAction& other) const;

  // {"kind", "deviceUID"?, "steps"?}. A missing or unknown kind, or a deviceUID that is not text,
  // fails; a sequence's steps are read leniently (an unreadable step goes to the read's ledger).
  static DockAction decode(const json::Decoder& in);
  json::Value encode() const;
};

// One step of a sequence: an action and the wait after it.
struct DockActionStep {
  static constexpr double minimumPause = 0.1;  // seconds
  static constexpr double maximumPause = 10;   // seconds

  // A closed range of pauses in seconds.
  struct PauseRange {
    double lowerBound;
    double upperBound;
    constexpr bool contains(double seconds) const { return seconds >= lowerBound && seconds <= upperBound; }
  };
  // The pauses a step may hold: minimumPause...maximumPause.
  static constexpr PauseRange pauseRange{minimumPause, maximumPause};

  DockAction action;
  std::optional<double> pause;  // seconds, within minimumPause...maximumPause when present

  // A finite positive pause is clamped into the pause range; zero, negative, infinite, NaN or no
  // pause is stored absent.
  explicit DockActionStep(DockAction action, std::optional<double> pause = std::nullopt);

  bool operator==(const DockActionStep&) const = default;

  // {"action", "pause"?}. The action is required; a pause that is not a number is absent.
  static DockActionStep decode(const json::Decoder& in);
  json::Value encode() const;
};

inline std::vector<DockActionStep> DockAction::sequenceSteps() const { return steps.value_or(std::vector<DockActionStep>{}); }

}  // namespace vidoduro
