#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VidoDuro/Content/DockItem.hpp"
#include "VidoDuro/Settings/DockSettingsLimits.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// The ordered tiles of one dock list (a tab, a preset, the macOS Dock as read back, an exported
// list), with the edits the dock makes to it.
//
// Edits are pure changes of the value and never fail: a missing identity, a wrong kind or a full
// list or group gives nothing, false or no change. They refuse duplicates by target
// (`DockItem::sameTarget`): the inserts and `ungroup` never add a tile whose target is already a
// tile of the list, and `addMember` and `makeBundle` never add a member whose target is already
// in the group; `update` does not compare targets. Only `insert(item, at)` checks the tile
// limit of the document; the caller gives `insert(contentsOf, ...)` its own. `update`,
// `addMember`, `makeGroup` and `makeBundle` store tiles in canonical form; the inserts and
// `ungroup` store them unchanged. Lookups by id act on the first tile with that id.
//
// Positions are indices into `items` and are clamped into the valid range (below 0 counts as 0,
// beyond the end as the end), so no position is ever out of range.
struct DockLayout {
  std::vector<DockItem> items;

  // Where a member stands: the group's position in the list and the member's among its members.
  struct MemberPosition {
    std::size_t groupIndex;
    std::size_t memberIndex;
    bool operator==(const MemberPosition&) const = default;
  };

  DockLayout() = default;
  explicit DockLayout(std::vector<DockItem> items) : items(std::move(items)) {}

  // Same number of tiles, pairwise equal (identities included).
  bool operator==(const DockLayout&) const = default;

  // ---- finding
  // Position of the first tile with the id.
  std::optional<std::size_t> index(const Uuid& of) const;
  // Whether any tile of the list has the same target as `target`.
  bool contains(const DockItem& target) const;
  // The position directly after the last app tile, moved on over the groups that follow it
  // (spacers may stand between them; spacers after the last such group do not count).
  std::size_t appsEnd() const;
  // The first group tile holding a member with the id, and where that member stands.
  std::optional<MemberPosition> group(const Uuid& containing) const;
  // The members of all tiles of the list together.
  std::size_t memberCount() const;
  // Every tile in order, each directly followed by its members in their order.
  std::vector<DockItem> allItems() const;

  // ---- editing tiles
  // Moves the first tile with the id; `to` counts in the list before the move (0 puts it first,
  // the length of the list puts it last). No such tile: no change.
  void move(const Uuid& id, std::int64_t to);
  // The id of a tile that already has the item's target (no change); nothing when the list holds
  // maxItemsPerList tiles or more; else inserts the item at the clamped position and answers its id.
  std::optional<Uuid> insert(const DockItem& item, std::int64_t at);
  // Inserts, in their order and from one clamped position on, the given tiles whose targets are
  // not yet in the list (nor earlier in `contentsOf`) while the list holds fewer than `limit`
  // tiles; answers how many new targets did not fit.
  int insert(const std::vector<DockItem>& contentsOf, std::int64_t at, int limit);
  // Removes and answers the first tile with the id.
  std::optional<DockItem> remove(const Uuid& id);
  // Lets `edit` change a copy of the first tile with the id, then stores the copy, with its id
  // restored, in canonical form. No such tile: `edit` is not called.
  template <class Edit>
  void update(const Uuid& id, Edit&& edit);

  // ---- groups
  // Adds an app, file or folder to a group as a canonical member without folder options or
  // colour. When a member of the group already has the item's target, a given position moves
  // that member there instead. False unless a member was added (also when the group holds
  // maxGroupMembers or the list maxGroupMembersPerList members).
  bool addMember(const DockItem& item, const Uuid& toGroup, std::optional<std::int64_t> at = std::nullopt);
  // Removes and answers the first member with the id from the first tile with the group's id.
  std::optional<DockItem> removeMember(const Uuid& member, const Uuid& fromGroup);
  // Moves a member within the first tile with the group's id, with the rules of `move`.
  void moveMember(const Uuid& member, const Uuid& inGroup, std::int64_t to);
  // Forms a new group of the listed app, file and folder tiles (at most maxGroupMembers, in list
  // order) and puts it where `at` stood in the list before the change. The new group's id, or
  // nothing when no listed tile may be a member.
  std::optional<Uuid> makeGroup(std::optional<std::string> name, const std::vector<Uuid>& from, std::int64_t at);
  // Turns an app tile into a bundle (a group whose click opens every member) holding it and the
  // further apps whose targets it does not hold yet, up to maxGroupMembers. The bundle's id, or
  // nothing when the anchor is no app tile.
  std::optional<Uuid> makeBundle(const Uuid& around, const std::vector<DockItem>& with,
                                 std::optional<std::string> name = std::nullopt);
  // Replaces a group tile by its members, leaving out members whose target is already in the list.
  void ungroup(const Uuid& id);

  // ---- comparing and copying
  // Equal apart from the identities of tiles and members at every depth.
  bool sameContent(const DockLayout& other) const;
  // A copy in which every tile and every member at every depth has a fresh random id.
  DockLayout withFreshIDs() const;

  // ---- sanitizing
  // The full repair of a list read from outside: the first `itemLimit` tiles are looked at (later
  // ones dropped unseen); each is canonicalized, given an id not seen before in this call (a
  // repeat gets a fresh random one, a dropped tile's id still counts), its name cleaned and
  // clipped, and kept by kind: an app, folder or file only with a usable target (absolute path of
  // at most 4096 bytes without control characters), a link only in its stored URL form, a widget
  // or action only with its payload. Groups stay, with a clean symbol and at most `groupLimit`
  // usable members of distinct targets, all groups together at most `memberLimit` members. No
  // limit may be negative. Never fails.
  void sanitize(std::int64_t itemLimit, std::int64_t groupLimit, std::int64_t memberLimit);
  // With the document limits 300, 64 and 600.
  void sanitize();

  // ---- coding
  // An object; "items" absent or null is an empty list, otherwise a lenient list of tiles
  // (unreadable tiles are left out into the read's ledger, or fail the layout without one).
  // Checks no limit. Other keys are ignored.
  static DockLayout decode(const json::Decoder& in);
  // {"items": [...]}, also for an empty list.
  json::Value encode() const;
  template <class Members>
  void encodeMembers(Members& out) const;

  // ---- item maps
  // The layout of `transform`'s results for the items in order, absent results left out; a
  // result of kind group has its members mapped the same way (one level; members' own members
  // are not visited).
  DockLayout compactMapItems(
      const std::function<std::optional<DockItem>(const DockItem&)>& transform) const;
};

template <class Edit>
void DockLayout::update(const Uuid& id, Edit&& edit) {
  const std::optional<std::size_t> position = index(id);
  if (!position) return;
  DockItem copy = items[*position];
  edit(copy);
  copy.id = id;  // an edit cannot change a tile's identity
  items[*position] = copy.canonicalized();
}

}  // namespace vidoduro
