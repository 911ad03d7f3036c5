/*
 * Builds, compares and converts tile actions and the steps of a sequence. Decoding goes through
 * the constructors, so stored data is filtered and clamped just like values built in code. Actions
 * and steps refer to each other: a sequence decodes its steps, and each step decodes an action in
 * turn.
 */
#include "VidoDuro/Content/DockAction.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

// Filters before it counts, so excluded steps use up no room: 22 steps with two launchers among
// them keep all 20 others. A sequence whose steps are all excluded gets an empty list, not an
// absent one.
std::optional<std::vector<DockActionStep>> sequenceOnly(DockActionKind kind,
                                                        std::optional<std::vector<DockActionStep>> steps) {
  if (kind != DockActionKind::sequence || !steps) return std::nullopt;
  std::vector<DockActionStep> kept;
  kept.reserve(std::min(steps->size(), DockAction::maximumSteps));
  for (auto& step : *steps) {
    if (kept.size() == DockAction::maximumSteps) break;
    if (isExcludedFromSequences(step.action.kind)) continue;
    kept.push_back(std::move(step));
  }
  return kept;
}

// For example 0.02 becomes 0.1, 45 becomes 10 and -3 becomes absent. The finite check has to come
// first, since clamping would turn infinity into 10 and let NaN through.
std::optional<double> clampedPause(std::optional<double> pause) {
  if (!pause || !std::isfinite(*pause) || *pause <= 0) return std::nullopt;
  return std::clamp(*pause, DockActionStep::minimumPause, DockActionStep::maximumPause);
}

}  // namespace

DockAction::DockAction(DockActionKind kind, std::optional<std::string> deviceUID)
    : kind(kind), deviceUID(std::move(deviceUID)) {}

DockAction::DockAction(DockActionKind kind, std::optional<std::string> deviceUID,
                       std::optional<std::vector<DockActionStep>> steps)
    : kind(kind), deviceUID(std::move(deviceUID)), steps(sequenceOnly(kind, std::move(steps))) {}

bool DockAction::operator==(const DockAction& other) const {
  // Once presence is known to match, testing one side is enough to dereference both below.
  if (kind != other.kind || deviceUID.has_value() != other.deviceUID.has_value()) return false;
  if (deviceUID && !unicode::canonicallyEqual(*deviceUID, *other.deviceUID)) return false;
  return steps == other.steps;
}

DockAction DockAction::decode(const json::Decoder& in) {
  const auto kind = in.required<DockActionKind>("kind");
  auto deviceUID = in.optional<std::string>("deviceUID");
  // Other kinds never look at "steps", so a malformed value there cannot fail them.
  if (kind != DockActionKind::sequence) return DockAction(kind, std::move(deviceUID));
  // A value under "steps" that is not a list fails the action (count() refuses it).
  return DockAction(kind, std::move(deviceUID), lossyList<DockActionStep>(in, "steps"));
}

json::Value DockAction::encode() const {
  json::Value out = json::Value::object();
  out.set("kind", json::encode(kind));
  out.setIfPresent("deviceUID", deviceUID);
  out.setIfPresent("steps", steps);
  return out;
}

DockActionStep::DockActionStep(DockAction action, std::optional<double> pause)
    : action(std::move(action)), pause(clampedPause(pause)) {}

DockActionStep DockActionStep::decode(const json::Decoder& in) {
  auto action = in.required<DockAction>("action");
  return DockActionStep(std::move(action), in.lenient<double>("pause"));
}

json::Value DockActionStep::encode() const {
  json::Value out = json::Value::object();
  out.set("action", action.encode());
  out.setIfPresent("pause", pause);
  return out;
}

}  // namespace vidoduro
