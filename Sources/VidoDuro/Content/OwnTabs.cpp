#include "VidoDuro/Content/OwnTabs.hpp"

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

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
    CodingPath path = in.codingPath();
    path.emplace_back("set");
    throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(path),
                        std::string(OwnTabsReasons::uninitializedHasSet));
  }
  return uninitialized();
}

json::Value OwnTabs::encode() const {
  json::Value out = json::Value::object();
  if (const DockTabSet* own = set()) {
    out.set("state", json::Value("initialized"));
    out.set("set", own->encode());
  } else {
    out.set("state", json::Value("uninitialized"));
  }
  return out;
}

}  // namespace vidoduro
