#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace vidoduro {

// What a key does in keyboard navigation. The app carries it out.
struct DockKeyAction {
  enum class Kind {
    move,       // move the focus by `amount` focusable tiles
    shiftItem,  // move the focused tile itself by `amount` places
    typeAhead,  // feed `text` to the type-ahead buffer and jump
    moveToStart,
    moveToEnd,
    activate,
    showMenu,  // open the focused tile's menu
    nextBar,
    previousBar,
    leave,  // end keyboard navigation
    none,
  };

  Kind kind = Kind::none;
  std::int64_t amount = 0;  // of move and shiftItem; 0 otherwise
  std::string text;         // of typeAhead; empty otherwise

  bool operator==(const DockKeyAction&) const = default;

  static DockKeyAction move(std::int64_t by) { return DockKeyAction{Kind::move, by, {}}; }
  static DockKeyAction shiftItem(std::int64_t by) { return DockKeyAction{Kind::shiftItem, by, {}}; }
  static DockKeyAction typeAhead(std::string text) {
    return DockKeyAction{Kind::typeAhead, 0, std::move(text)};
  }
  static DockKeyAction of(Kind kind) { return DockKeyAction{kind, 0, {}}; }
};

}  // namespace vidoduro
