#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonValue.hpp"
#include "VidoDuro/Support/Uuid.hpp"

// The values the diagnostics journal stores and the recorder's callers use. They are reached as
// DockDiagnostics::Kind, DockDiagnostics::Event... (see DockDiagnostics.hpp).
namespace vidoduro::diagnostics {

// What changed. The core library itself produces clockRollback (the journal) and queueOverflow
// (the recorder); every other kind is the app's.
enum class Kind {
  application,
  panelCreated,
  panelVisibility,
  panelParking,
  panelFade,
  arrivalPrediction,
  systemDockObservation,
  systemDockWindow,
  releaseDelay,
  locatorGrace,
  fullScreen,
  space,
  display,
  sleep,
  session,
  focus,
  clockRollback,
  queueOverflow,
};

// A state before or after a transition.
enum class State { unknown, absent, visible, hidden, parked, active, inactive, pending, released };

// Why a transition happened.
enum class Reason {
  unknown,
  lifecycle,
  configuration,
  pointerPrediction,
  observedSystemDock,
  releaseTimer,
  locatorGrace,
  fullScreen,
  systemDockKept,
  waitingForPreset,
  shortcut,
  displayMissing,
  autoHide,
  reveal,
  animation,
  focus,
  clockRollback,
  capacity,
};

// One recorded transition. Its JSON form has the member names as keys, the session as upper-case
// UUID text and the vocabularies by name; all nine keys are required when reading.
struct Event {
  double time;              // wall-clock seconds since 1970 at recording
  std::uint64_t elapsedMS;  // whole milliseconds since the recorder started, by uptime
  Uuid session;             // the recorder instance that recorded it
  Kind kind;
  State before;
  State after;
  Reason reason;
  std::int64_t dock;     // per-recorder alias of the dock: 0 for none, else 1 to 256
  std::int64_t display;  // the same for the display
  bool operator==(const Event&) const = default;

  static Event decode(const json::Decoder& in);
  json::Value encode() const;
};

// An excerpt of the journal. The empty snapshot stands for a recorder without a journal.
struct Snapshot {
  std::string text;
  std::int64_t count = 0;    // records in the text
  std::int64_t omitted = 0;  // records of the chosen window that did not fit
  bool available = false;    // false when there was no journal to read
  bool operator==(const Snapshot&) const = default;

  // The text when asked for and available.
  std::optional<std::string> includedText(bool include) const;
};

}  // namespace vidoduro::diagnostics

namespace vidoduro {

template <>
struct CaseNames<diagnostics::Kind> {
  static constexpr std::string_view typeName = "DockDiagnostics.Kind";
  static constexpr std::array<std::string_view, 18> names{"application",
                                                          "panelCreated",
                                                          "panelVisibility",
                                                          "panelParking",
                                                          "panelFade",
                                                          "arrivalPrediction",
                                                          "systemDockObservation",
                                                          "systemDockWindow",
                                                          "releaseDelay",
                                                          "locatorGrace",
                                                          "fullScreen",
                                                          "space",
                                                          "display",
                                                          "sleep",
                                                          "session",
                                                          "focus",
                                                          "clockRollback",
                                                          "queueOverflow"};
};

template <>
struct CaseNames<diagnostics::State> {
  static constexpr std::string_view typeName = "DockDiagnostics.State";
  static constexpr std::array<std::string_view, 9> names{"unknown",  "absent",  "visible",
                                                         "hidden",   "parked",  "active",
                                                         "inactive", "pending", "released"};
};

template <>
struct CaseNames<diagnostics::Reason> {
  static constexpr std::string_view typeName = "DockDiagnostics.Reason";
  static constexpr std::array<std::string_view, 18> names{"unknown",
                                                          "lifecycle",
                                                          "configuration",
                                                          "pointerPrediction",
                                                          "observedSystemDock",
                                                          "releaseTimer",
                                                          "locatorGrace",
                                                          "fullScreen",
                                                          "systemDockKept",
                                                          "waitingForPreset",
                                                          "shortcut",
                                                          "displayMissing",
                                                          "autoHide",
                                                          "reveal",
                                                          "animation",
                                                          "focus",
                                                          "clockRollback",
                                                          "capacity"};
};

}  // namespace vidoduro
