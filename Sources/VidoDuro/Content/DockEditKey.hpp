#pragma once

namespace vidoduro {

// A key as edit mode knows it. The app maps its key events to these values.
enum class DockEditKey {
  left,
  right,
  up,
  down,
  home,
  end,
  deleteKey,
  space,
  returnKey,
  escape,
  menu,
  undo,
  redo,
  other
};

}  // namespace vidoduro
