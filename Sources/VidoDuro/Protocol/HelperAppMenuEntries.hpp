#pragma once

#include <optional>
#include <vector>

#include "VidoDuro/Protocol/HelperAppMenuChoiceGroup.hpp"
#include "VidoDuro/Protocol/HelperAppMenuItem.hpp"

namespace vidoduro {

// An app's menu entries as the helper reports them in an `appMenuEntries` reply.
struct HelperAppMenuEntries {
  std::optional<HelperAppMenuItem> newWindow;       // the entry that opens a new window
  std::optional<HelperAppMenuChoiceGroup> choices;  // one titled group of alternatives
  std::vector<HelperAppMenuItem> others;

  bool operator==(const HelperAppMenuEntries&) const = default;

  // What the helper reports when it finds no menu plan for an app.
  static HelperAppMenuEntries none() { return {}; }

  // "newWindow" and "choices" may be missing; "others" is required.
  static HelperAppMenuEntries decode(const json::Decoder& in);
  // Absent entries are left out; "others" is always written.
  json::Value encode() const;
};

}  // namespace vidoduro
