/*
 * Turns a configured stack style into the one shown, from the entry count and the fan's capacity;
 * the result is never automatic.
 */
#include "VidoDuro/Content/StackRules.hpp"

namespace vidoduro::StackRules {

StackStyle resolved(StackStyle configured, bool isGroup, std::int64_t count,
                    std::int64_t fanCapacity) {
  switch (configured) {
    case StackStyle::grid:
    case StackStyle::list:
    case StackStyle::menu:
      return configured;
    case StackStyle::fan:
      return fanCapacity >= 3 ? StackStyle::fan : StackStyle::grid;
    case StackStyle::automatic:
      break;
  }
  if (isGroup) return StackStyle::grid;
  // count <= fanCapacity - 1, written so that no bound can overflow.
  const bool fans = count >= 1 && count <= automaticFanLimit && count < fanCapacity;
  // With a capacity of 6, five entries fan out and six become a grid.
  return fans ? StackStyle::fan : StackStyle::grid;
}

}  // namespace vidoduro::StackRules
