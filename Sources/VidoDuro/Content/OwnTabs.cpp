/*
 * Stores a dock's own tab set as JSON under a state name, with the set present only in the
 * initialized state. Decoding reads the state first and lets it decide whether "set" is required
 * or forbidden. Encoding goes through encodeMembers, which asks set() which state holds, so one
 * body serves both the tree and the stream output.
 */
#include "VidoDuro/Content/OwnTabs.hpp"

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/JsonMembers.hpp"

namespace vidoduro {

namespace {

enum class OwnTabsState { initialized, uninitialized };

}  // namespace

template <>
struct CaseNames<OwnTabsState> {
  static constexpr std::string_view typeName = "OwnTabs.State";
  static constexpr std::array<std::string_view, 2> names{"initialized", "uninitialized"};
};

const DockTabSet* OwnTabs::set() const {
  // The pointer leads into the variant itself and is valid only while value keeps this
  // alternative.
  const auto* own = std::get_if<Initialized>(&value);
  return own ? &own->set : nullptr;
}

DockTabSet* OwnTabs::set() {
  auto* own = std::get_if<Initialized>(&value);
  return own ? &own->set : nullptr;
}

OwnTabs OwnTabs::decode(const json::Decoder& in) {
  const OwnTabsState state = in.required<OwnTabsState>("state");
  if (state == OwnTabsState::initialized) return initialized(in.required<DockTabSet>("set"));
  if (in.contains("set")) {
    // The key is added to the path so that the error points at "set" rather than at the object
    // around it.
    CodingPath path = in.codingPath();
    path.emplace_back("set");
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(path),
                        std::string(OwnTabsReasons::uninitializedHasSet));
  }
  return uninitialized();
}

json::Value OwnTabs::encode() const {
  return json::treeOf(*this);
}

template <class Members>
void OwnTabs::encodeMembers(Members& out) const {
  if (const DockTabSet* own = set()) {
    out.reserve(2);
    out.add("state", json::Value("initialized"));
    out.object("set", [own](auto& m) { own->encodeMembers(m); });
  } else {
    out.add("state", json::Value("uninitialized"));
  }
}

// The template's body is visible only in this source file, so each member writer used elsewhere
// needs its instantiation here to link.
template void OwnTabs::encodeMembers(json::TreeMembers&) const;
template void OwnTabs::encodeMembers(json::StreamMembers&) const;

}  // namespace vidoduro
