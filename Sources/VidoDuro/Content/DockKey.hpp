#pragma once

#include <string>
#include <utility>

namespace vidoduro {

// A key as keyboard navigation knows it: typed text, or one of the named keys. The app maps its
// key events to these values.
struct DockKey {
  enum class Kind {
    character,
    left,
    right,
    up,
    down,
    home,
    end,
    returnKey,
    space,
    menu,
    tab,
    backTab,
    escape,
    other
  };

  Kind kind = Kind::other;
  std::string text;  // the typed text of `character`; empty for every other kind

  bool operator==(const DockKey&) const = default;

  static DockKey character(std::string text) { return DockKey{Kind::character, std::move(text)}; }
  static DockKey key(Kind kind) { return DockKey{kind, {}}; }
};

}  // namespace vidoduro
