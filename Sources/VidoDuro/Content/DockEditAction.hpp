#pragma once

#include <cstdint>

namespace vidoduro {

// What a key does in edit mode. The app carries it out.
struct DockEditAction {
  enum class Kind {
    select,  // move the selection by `amount` editable tiles
    move,    // move the selected tile by `amount` places
    selectFirst,
    selectLast,
    remove,
    insertSpacer,
    undo,
    redo,
    showMenu,
    finish,  // leave edit mode
    none,
  };

  Kind kind = Kind::none;
  std::int64_t amount = 0;  // of select and move; 0 otherwise

  bool operator==(const DockEditAction&) const = default;

  static DockEditAction select(std::int64_t by) { return DockEditAction{Kind::select, by}; }
  static DockEditAction move(std::int64_t by) { return DockEditAction{Kind::move, by}; }
  static DockEditAction of(Kind kind) { return DockEditAction{kind, 0}; }
};

}  // namespace vidoduro
