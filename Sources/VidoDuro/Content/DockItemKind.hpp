#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What a tile is. Stored and exchanged by case name.
enum class DockItemKind { app, folder, file, separator, trash, group, spacer, widget, link, action };

template <>
struct CaseNames<DockItemKind> {
  static constexpr std::string_view typeName = "DockItemKind";
  static constexpr std::array<std::string_view, 10> names{"app", "folder", "file", "separator", "trash", "group", "spacer", "widget", "link", "action"};
};

}  // namespace vidoduro
