#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What a dock does while an app is in full screen on its display: hide, hide only when it floats
// (`reveal`), stay shown, or make room by shrinking the full-screen window.
enum class FullScreenBehavior { hide, reveal, show, makeRoom };

template <>
struct CaseNames<FullScreenBehavior> {
  static constexpr std::string_view typeName = "FullScreenBehavior";
  static constexpr std::array<std::string_view, 4> names{"hide", "reveal", "show", "makeRoom"};
};

// The behaviour that applies: `makeRoom` falls back to `show` where no room can be made.
constexpr FullScreenBehavior effective(FullScreenBehavior behavior, bool canMakeRoom) {
  if (behavior == FullScreenBehavior::makeRoom)
    return canMakeRoom ? FullScreenBehavior::makeRoom : FullScreenBehavior::show;
  return behavior;
}

// Whether the bar is hidden while an app is in full screen: `hide` always, `reveal` only for a
// floating bar, `show` and `makeRoom` never.
constexpr bool hidesBar(FullScreenBehavior behavior, bool floating) {
  switch (behavior) {
    case FullScreenBehavior::hide:
      return true;
    case FullScreenBehavior::reveal:
      return floating;
    case FullScreenBehavior::show:
    case FullScreenBehavior::makeRoom:
      return false;
  }
  return false;
}

}  // namespace vidoduro
