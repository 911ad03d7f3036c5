#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Runtime/Availability.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

struct RuntimeEnvironment;

// What an action tile does. Stored and exchanged by case name.
enum class DockActionKind {
  volumeUp,
  volumeDown,
  toggleMute,
  brightnessUp,
  brightnessDown,
  copy,
  paste,
  undo,
  redo,
  audioOutput,
  audioInput,
  ejectVolumes,
  sequence,
  launcher,
};

template <>
struct CaseNames<DockActionKind> {
  static constexpr std::string_view typeName = "DockActionKind";
  static constexpr std::array<std::string_view, 14> names{
      "volumeUp", "volumeDown", "toggleMute", "brightnessUp", "brightnessDown", "copy",     "paste",
      "undo",     "redo",       "audioOutput", "audioInput",  "ejectVolumes",   "sequence", "launcher"};
};

// The editing commands, which are sent as key commands to the frontmost app.
constexpr bool requiresKeyboardCommands(DockActionKind kind) {
  return kind == DockActionKind::copy || kind == DockActionKind::paste || kind == DockActionKind::undo ||
         kind == DockActionKind::redo;
}

// Kinds a sequence never holds as a step: a sequence itself, and the two actions that take the
// user elsewhere (ejecting volumes, opening the launcher).
constexpr bool isExcludedFromSequences(DockActionKind kind) {
  return kind == DockActionKind::sequence || kind == DockActionKind::ejectVolumes || kind == DockActionKind::launcher;
}

// Whether an action of this kind can run in the environment: ejecting volumes is not verified in
// any sandbox, the editing commands need the keyboard commands capability (the helper counted),
// and every other kind can always run.
Availability availability(DockActionKind kind, const RuntimeEnvironment& in);

}  // namespace vidoduro
