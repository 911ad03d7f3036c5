/*
 * Reads the state name first and lets it decide whether the "set" key is demanded or forbidden, so
 * a decoded value cannot mix the two forms.
 */
#include "VidoDuro/Storage/StoredOwnTabs.hpp"

#include <array>
#include <string_view>

#include "VidoDuro/Storage/StoredTabSet.hpp"

namespace vidoduro {

namespace {

enum class StoredOwnTabsState { uninitialized, initialized };

}  // namespace

// The texts stand in the order of the enumerators; keep both lists in step when a state is added.
template <>
struct CaseNames<StoredOwnTabsState> {
  static constexpr std::string_view typeName = "StoredOwnTabs.State";
  static constexpr std::array<std::string_view, 2> names{"uninitialized", "initialized"};
};

StoredOwnTabs StoredOwnTabs::decode(const json::Decoder& in) {
  const auto state = in.required<StoredOwnTabsState>("state");
  if (state == StoredOwnTabsState::initialized) {
    return StoredOwnTabs{OwnTabs::initialized(in.required<StoredTabSet>("set").value)};
  }
  if (in.contains("set")) {
    CodingPath path = in.codingPath();
    path.emplace_back("set");
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(path),
                        std::string(OwnTabsReasons::uninitializedHasSet));
  }
  return StoredOwnTabs{OwnTabs::uninitialized()};
}

}  // namespace vidoduro
