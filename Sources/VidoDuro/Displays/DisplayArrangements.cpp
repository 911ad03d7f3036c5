/*
 * Records where each dock sits for the active set of displays, checks the stored result and
 * converts it to and from JSON. remember() writes under the active list and decode() copies what
 * it reads; neither calls validate(), so limits and uniqueness are established only once
 * validate() has passed. Lookup in remember() goes by canonical equivalence, while validate() ties
 * the active list to a saved one by exact equality.
 */
#include "VidoDuro/Displays/DisplayArrangements.hpp"

#include <algorithm>
#include <set>

#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Displays/DisplayKeys.hpp"
#include "VidoDuro/Displays/DisplaySet.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

constexpr std::string_view rootPath = "displayArrangements";
constexpr std::string_view positionsPath = "displayArrangements.positions";
constexpr std::string_view activePath = "displayArrangements.active";

// Gives the form a display key must already have: validate() compares a key with this result and
// refuses it when cleaning or clipping would change it.
std::string cleanKey(std::string_view key) {
  return TextHygiene::clipped(TextHygiene::clean(key), DisplayArrangements::maxKeyLength);
}

}  // namespace

void DisplayArrangements::remember(const std::vector<DockConfig>& docks) {
  if (!active) return;
  std::vector<Position> positions;
  positions.reserve(docks.size());
  for (const DockConfig& d : docks) {
    positions.push_back(Position{d.id, d.displayUUID, d.edge, d.alignment, d.floating, d.zone});
  }
  // Another spelling of the same keys has to find the existing arrangement; appending a second one
  // would make validate() throw for a repeated display set.
  const auto sameSet = [&](const Arrangement& a) { return DisplayKeys::same(a.displays, *active); };
  for (Arrangement& a : saved) {
    if (sameSet(a)) {
      // The active spelling replaces the saved one because validate() looks for the active list
      // with plain string equality.
      a.displays = *active;
      // Moving out of `positions` inside the loop relies on the return that follows; a second
      // match would receive a moved-from list.
      a.positions = std::move(positions);
      return;
    }
  }
  saved.push_back(Arrangement{*active, std::move(positions)});
}

void DisplayArrangements::validate() const {
  // Converted to a signed 64-bit value to match the limit's type and the count passed to the
  // error. 32 arrangements pass, 33 throw.
  const auto count = static_cast<std::int64_t>(saved.size());
  if (count > maxArrangements)
    throw TabError::capacityExceeded(std::string(rootPath), maxArrangements, count);
  // Display lists compared as canonically equal texts, so two spellings of one set count once.
  std::set<std::vector<std::string>> seenDisplays;
  for (const Arrangement& arrangement : saved) {
    const auto& displays = arrangement.displays;
    // The list is compared with its canonical form and refused when it differs; nothing is
    // repaired here, since validate() is const.
    if (displays.empty() || static_cast<std::int64_t>(displays.size()) > maxDisplays ||
        displays != DisplaySet::canonical(displays)) {
      throw TabError::invalidStructure(std::string(rootPath));
    }
    std::vector<std::string> normalized;
    normalized.reserve(displays.size());
    for (const auto& key : displays) normalized.push_back(unicode::nfc(key));
    if (!seenDisplays.insert(std::move(normalized)).second)
      throw TabError::invalidStructure(std::string(rootPath));

    if (static_cast<std::int64_t>(arrangement.positions.size()) > maxPositions)
      throw TabError::invalidStructure(std::string(positionsPath));
    // Created anew for each arrangement, so one dock may appear in many arrangements but only once
    // within each.
    std::set<Uuid> docks;
    for (const Position& position : arrangement.positions) {
      // A failed insert reveals a repeated dock id. Emptiness is tested separately because the
      // comparison with the cleaned key does not in itself rule out an empty one.
      if (!docks.insert(position.dockID).second || position.displayUUID.empty() ||
          position.displayUUID != cleanKey(position.displayUUID)) {
        throw TabError::invalidStructure(std::string(positionsPath));
      }
    }
  }
  // No active list is valid. A newly set one passes only if an identical list is saved, which
  // remember() ensures by storing the active spelling.
  if (active && std::none_of(saved.begin(), saved.end(),
                             [&](const Arrangement& a) { return a.displays == *active; })) {
    throw TabError::invalidStructure(std::string(activePath));
  }
}

DisplayArrangements::Position DisplayArrangements::Position::decode(const json::Decoder& in) {
  Position out;
  out.dockID = in.required<Uuid>("dockID");
  out.displayUUID = in.required<std::string>("displayUUID");
  out.edge = in.required<DockEdge>("edge");
  out.alignment = in.required<DockAlignment>("alignment");
  out.floating = in.optional<DockFloat>("floating");
  out.zone = in.optional<DockZone>("zone");
  return out;
}

json::Value DisplayArrangements::Position::encode() const {
  json::Value out = json::Value::object();
  out.set("dockID", json::encode(dockID))
      .set("displayUUID", json::Value(displayUUID))
      .set("edge", json::encode(edge))
      .set("alignment", json::encode(alignment))
      .setIfPresent("floating", floating)
      .setIfPresent("zone", zone);
  return out;
}

DisplayArrangements::Arrangement DisplayArrangements::Arrangement::decode(const json::Decoder& in) {
  Arrangement out;
  out.displays = in.required<std::vector<std::string>>("displays");
  out.positions = in.required<std::vector<Position>>("positions");
  return out;
}

json::Value DisplayArrangements::Arrangement::encode() const {
  json::Value out = json::Value::object();
  out.set("displays", json::encode(displays)).set("positions", json::encode(positions));
  return out;
}

DisplayArrangements DisplayArrangements::decode(const json::Decoder& in) {
  DisplayArrangements out;
  out.active = in.optional<std::vector<std::string>>("active");
  // Entries are taken over in file order without checks on count, duplicates or key form.
  out.saved = in.required<std::vector<Arrangement>>("saved");
  return out;
}

json::Value DisplayArrangements::encode() const {
  json::Value out = json::Value::object();
  out.setIfPresent("active", active).set("saved", json::encode(saved));
  return out;
}

}  // namespace vidoduro
