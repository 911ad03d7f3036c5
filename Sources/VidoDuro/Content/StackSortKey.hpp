#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The order of a folder's contents; absent on a tile means name.
enum class StackSortKey { name, dateAdded, dateModified, dateCreated, kind };

template <>
struct CaseNames<StackSortKey> {
  static constexpr std::string_view typeName = "StackSortKey";
  static constexpr std::array<std::string_view, 5> names{"name", "dateAdded", "dateModified", "dateCreated", "kind"};
};

// Whether the key's natural direction is ascending: names and kinds run A to Z, the three dates
// run newest first.
constexpr bool naturallyAscending(StackSortKey key) {
  return key == StackSortKey::name || key == StackSortKey::kind;
}

}  // namespace vidoduro
