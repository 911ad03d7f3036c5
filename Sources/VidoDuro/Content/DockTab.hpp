#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Content/RunningAppsChoice.hpp"
#include "VidoDuro/Content/TabColor.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// One named list of tiles of a tab set.
//
// `contentRevision` counts the edits of the tab: it starts at 0 in every tab the core makes and
// every successful tab or layout edit stores the tab with it raised by exactly one, so an edit
// based on an older reading can be told apart and refused. Member-wise construction checks
// nothing; the document validation decides what a valid tab holds.
struct DockTab {
  static constexpr std::uint64_t maxRevision = std::numeric_limits<std::uint64_t>::max();

  Uuid id;
  std::string name;
  std::optional<TabColor> color;  // absent: no colour
  RunningAppsChoice runningApps = RunningAppsChoice::inherit;
  std::uint64_t contentRevision = 0;
  DockLayout layout;

  // All six fields equal; names compare as canonically equivalent Unicode.
  bool operator==(const DockTab& other) const;

  // Strict: "id", "name", "runningApps", "contentRevision" (unsigned 64-bit) and "layout" are
  // required; "color" may be missing or null, otherwise it must name a colour. The layout itself
  // reads leniently (unreadable tiles go to the read's ledger).
  static DockTab decode(const json::Decoder& in);
  // "id", "name", "color" (left out without a colour), "runningApps", "contentRevision", "layout".
  json::Value encode() const;
  template <class Members>
  void encodeMembers(Members& out) const;
};

}  // namespace vidoduro
