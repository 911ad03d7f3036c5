/*
 * Implements the edits, lookups, comparison and JSON coding of a tile list, all working on the
 * single vector `items`. The helpers in the unnamed namespace carry the shared rules: lookup by
 * id, clamping of positions, moving within a list, and the form a tile takes as a member. `move`
 * and `moveMember` share one routine, so tiles and members follow the same position rule. Grouping
 * edits hand back the id of the new group, because the positions known before the call may no
 * longer hold after it.
 */
#include "VidoDuro/Content/DockLayout.hpp"

#include <algorithm>

#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Support/JsonMembers.hpp"

namespace vidoduro {
namespace {

using Limits = DockSettingsLimits;

// `at` clamped into 0...size.
std::size_t clamped(std::int64_t at, std::size_t size) {
  // Values of 0 and below must leave before the unsigned cast, where -1 would turn into a huge
  // number and land at the end. With size 3, -5 gives 0, 2 gives 2 and 9 gives 3.
  if (at <= 0) return 0;
  return static_cast<std::uint64_t>(at) >= size ? size : static_cast<std::size_t>(at);
}

std::optional<std::size_t> firstWithID(const std::vector<DockItem>& list, const Uuid& id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return std::nullopt;
}

// Moves the first tile with the id; `to` counts in the list before the move.
void moveInList(std::vector<DockItem>& list, const Uuid& id, std::int64_t to) {
  const std::optional<std::size_t> from = firstWithID(list, id);
  if (!from) return;
  DockItem tile = std::move(list[*from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*from));
  // Taken after the removal, so the list before the move held n + 1 tiles.
  const std::size_t n = list.size();
  // Clamped into 0...n + 1: the length of the list before the move still means "last".
  std::size_t target = to <= 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(to), n + 1);
  // In A B C D, moving A to 3 lowers the target to 2 and gives B C A D, with A in front of the
  // tile that stood at 3. Moving A to 4 lowers it to 3, the end. Had 4 been clamped to n = 3
  // first, A would stop in front of D.
  if (*from < target) --target;  // the tiles behind the removed one moved up
  target = std::min(target, n);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(target), std::move(tile));
}

// Shared by `addMember` and `makeGroup`, so neither puts a group inside a group. `makeBundle` is
// stricter and takes apps only.
bool mayBeMember(DockItemKind kind) {
  return kind == DockItemKind::app || kind == DockItemKind::file || kind == DockItemKind::folder;
}

// A group member: canonical, without folder options and without colour.
DockItem asMember(const DockItem& tile) {
  DockItem member = tile.canonicalized();
  member.stackStyle.reset();
  member.sortKey.reset();
  member.sortAscending.reset();
  member.tileIcon.reset();
  member.tint.reset();
  return member;
}

bool hasTarget(const std::vector<DockItem>& list, const DockItem& tile) {
  return std::any_of(list.begin(), list.end(), [&](const DockItem& other) { return other.sameTarget(tile); });
}

// Overwrites the id of a copy and of its members at every depth with one and the same value, so
// that the ordinary == then compares everything except identity.
DockItem stripped(const DockItem& tile) {
  DockItem out = tile;
  out.id = Uuid{};
  if (out.members) {
    for (DockItem& member : *out.members) member = stripped(member);
  }
  return out;
}

// Walks the tile like `stripped`, but draws a separate random id for the tile and for each member.
DockItem refreshed(const DockItem& tile) {
  DockItem out = tile;
  out.id = Uuid::random();
  if (out.members) {
    for (DockItem& member : *out.members) member = refreshed(member);
  }
  return out;
}

void appendWithMembers(std::vector<DockItem>& out, const DockItem& tile) {
  out.push_back(tile);
  if (tile.members) {
    for (const DockItem& member : *tile.members) appendWithMembers(out, member);
  }
}

}  // namespace

// ---- finding

std::optional<std::size_t> DockLayout::index(const Uuid& of) const { return firstWithID(items, of); }

bool DockLayout::contains(const DockItem& target) const { return hasTarget(items, target); }

// Scans backwards for the last app, then forwards over groups and spacers. For app, spacer, group,
// spacer, folder the first loop gives 1, the group raises it to 3, the second spacer changes
// nothing and the folder stops the scan. Without an app the forward scan starts at 0, so leading
// groups still count.
std::size_t DockLayout::appsEnd() const {
  std::size_t end = 0;
  for (std::size_t i = items.size(); i > 0; --i) {
    if (items[i - 1].kind == DockItemKind::app) {
      end = i;
      break;
    }
  }
  for (std::size_t i = end; i < items.size(); ++i) {
    const DockItemKind kind = items[i].kind;
    if (kind == DockItemKind::group) end = i + 1;
    else if (kind != DockItemKind::spacer) break;
  }
  return end;
}

std::optional<DockLayout::MemberPosition> DockLayout::group(const Uuid& containing) const {
  for (std::size_t g = 0; g < items.size(); ++g) {
    // Members held by a tile of another kind are passed over here, although `memberCount` and
    // `allItems` do include them.
    if (items[g].kind != DockItemKind::group || !items[g].members) continue;
    if (auto m = firstWithID(*items[g].members, containing)) return MemberPosition{g, *m};
  }
  return std::nullopt;
}

std::size_t DockLayout::memberCount() const {
  std::size_t count = 0;
  for (const DockItem& tile : items) count += tile.members ? tile.members->size() : 0;
  return count;
}

std::vector<DockItem> DockLayout::allItems() const {
  std::vector<DockItem> out;
  // `memberCount` looks one level deep while `appendWithMembers` follows every level, so with
  // nested members this reserves only a lower bound.
  out.reserve(items.size() + memberCount());
  for (const DockItem& tile : items) appendWithMembers(out, tile);
  return out;
}

// ---- editing tiles

void DockLayout::move(const Uuid& id, std::int64_t to) { moveInList(items, id, to); }

std::optional<Uuid> DockLayout::insert(const DockItem& item, std::int64_t at) {
  // Searched before the limit is tested, so a full list still answers the id of a tile that
  // already has the target.
  for (const DockItem& tile : items) {
    if (tile.sameTarget(item)) return tile.id;
  }
  if (items.size() >= static_cast<std::size_t>(Limits::maxItemsPerList)) return std::nullopt;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(clamped(at, items.size())), item);
  return item.id;
}

int DockLayout::insert(const std::vector<DockItem>& contentsOf, std::int64_t at, int limit) {
  std::size_t position = clamped(at, items.size());
  int notFitting = 0;
  for (const DockItem& item : contentsOf) {
    // Tests the list as it grows, which also catches a target repeated within `contentsOf`. Such
    // duplicates are not counted as not fitting.
    if (contains(item)) continue;
    // The sign test keeps a negative limit from becoming a huge one in the cast. The loop runs on
    // once the list is full, to count the rest: with 2 tiles, limit 3 and three new targets, one
    // goes in and the answer is 2.
    if (limit > 0 && items.size() < static_cast<std::size_t>(limit)) {
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), item);
      ++position;
    } else {
      ++notFitting;
    }
  }
  return notFitting;
}

std::optional<DockItem> DockLayout::remove(const Uuid& id) {
  const std::optional<std::size_t> position = index(id);
  if (!position) return std::nullopt;
  DockItem removed = std::move(items[*position]);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(*position));
  return removed;
}

// ---- groups

bool DockLayout::addMember(const DockItem& item, const Uuid& toGroup, std::optional<std::int64_t> at) {
  const std::optional<std::size_t> g = index(toGroup);
  if (!g || items[*g].kind != DockItemKind::group) return false;
  if (!mayBeMember(item.kind)) return false;
  DockItem& group = items[*g];
  // Looks for the target before testing the limits, so a member can be repositioned even when the
  // group is full.
  if (group.members) {
    std::vector<DockItem>& members = *group.members;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (!members[i].sameTarget(item)) continue;
      if (at) {
        // The target is already a member: a drop at a position moves that member there.
        DockItem existing = std::move(members[i]);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
        // The position counts among the remaining members, after the removal: moving A to 2 in A B
        // C gives B C A. `moveMember` counts before the removal and would give B A C.
        members.insert(members.begin() + static_cast<std::ptrdiff_t>(clamped(*at, members.size())), std::move(existing));
      }
      return false;
    }
  }
  // Two limits apply: one for this group, one for the members of the whole list together.
  const std::size_t groupSize = group.members ? group.members->size() : 0;
  if (groupSize >= static_cast<std::size_t>(Limits::maxGroupMembers) ||
      memberCount() >= static_cast<std::size_t>(Limits::maxGroupMembersPerList)) {
    return false;
  }
  // Created only after every refusal has passed, so a refused call leaves an absent member list
  // absent.
  if (!group.members) group.members.emplace();
  std::vector<DockItem>& members = *group.members;
  const std::size_t position = at ? clamped(*at, members.size()) : members.size();
  members.insert(members.begin() + static_cast<std::ptrdiff_t>(position), asMember(item));
  return true;
}

std::optional<DockItem> DockLayout::removeMember(const Uuid& member, const Uuid& fromGroup) {
  const std::optional<std::size_t> g = index(fromGroup);
  // Asks for a member list, not for the group kind. Taking the last member leaves the group tile
  // in place with an empty list.
  if (!g || !items[*g].members) return std::nullopt;
  std::vector<DockItem>& members = *items[*g].members;
  const std::optional<std::size_t> m = firstWithID(members, member);
  if (!m) return std::nullopt;
  DockItem removed = std::move(members[*m]);
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(*m));
  return removed;
}

void DockLayout::moveMember(const Uuid& member, const Uuid& inGroup, std::int64_t to) {
  const std::optional<std::size_t> g = index(inGroup);
  if (!g || !items[*g].members) return;  // an absent member list holds nothing to move
  moveInList(*items[*g].members, member, to);
}

std::optional<Uuid> DockLayout::makeGroup(std::optional<std::string> name, const std::vector<Uuid>& from,
                                          std::int64_t at) {
  // Collects indices in ascending order, whatever the order of `from`. The cut to the limit below
  // therefore keeps the frontmost tiles, and the erasing further down relies on this order.
  std::vector<std::size_t> picked;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (mayBeMember(items[i].kind) && std::find(from.begin(), from.end(), items[i].id) != from.end()) picked.push_back(i);
  }
  if (picked.empty()) return std::nullopt;
  if (picked.size() > static_cast<std::size_t>(Limits::maxGroupMembers)) picked.resize(Limits::maxGroupMembers);

  // Only the tiles that become members leave the list, so only they shift the position; picked
  // tiles beyond the group's limit stay where they are.
  std::int64_t before = 0;
  std::vector<DockItem> members;
  members.reserve(picked.size());
  for (std::size_t i : picked) {
    if (static_cast<std::int64_t>(i) < at) ++before;
    members.push_back(asMember(items[i]));
  }
  // Erases from the back, so the smaller indices still to be erased stay valid.
  for (auto i = picked.rbegin(); i != picked.rend(); ++i) items.erase(items.begin() + static_cast<std::ptrdiff_t>(*i));

  DockItem group = DockItem::group(std::move(name), std::move(members));
  const Uuid id = group.id;
  // Grouping A and C of A B C D at 3 counts two tiles before it, so the group goes to 1 in the
  // remaining B D and ends up between them, still in front of D.
  const std::int64_t position = at < 0 ? 0 : at - before;
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(clamped(position, items.size())), std::move(group));
  return id;
}

std::optional<Uuid> DockLayout::makeBundle(const Uuid& around, const std::vector<DockItem>& with,
                                           std::optional<std::string> name) {
  const std::optional<std::size_t> anchor = index(around);
  if (!anchor || items[*anchor].kind != DockItemKind::app) return std::nullopt;
  std::vector<DockItem> members{items[*anchor].canonicalized()};
  for (const DockItem& tile : with) {
    if (tile.kind != DockItemKind::app || hasTarget(members, tile)) continue;
    if (members.size() >= static_cast<std::size_t>(Limits::maxGroupMembers)) break;
    DockItem member = tile.canonicalized();
    // The tiles in `with` are not removed from any list, so each copy needs an id of its own.
    member.id = Uuid::random();
    members.push_back(std::move(member));
  }
  DockItem bundle = DockItem::group(std::move(name), std::move(members));
  bundle.groupClick = GroupClickMode::openAll;
  const Uuid id = bundle.id;
  // The bundle takes the anchor's slot, so the list keeps its length and no other tile shifts.
  items[*anchor] = std::move(bundle);
  return id;
}

void DockLayout::ungroup(const Uuid& id) {
  const std::optional<std::size_t> g = index(id);
  if (!g || items[*g].kind != DockItemKind::group) return;
  std::vector<DockItem> members = items[*g].groupMembers();
  // The group leaves the list before its members are compared and inserted, which is why they were
  // fetched first.
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(*g));
  std::size_t position = *g;
  for (DockItem& member : members) {
    // Sees members already put back too, so of two with the same target only the first returns. X,
    // a group of A X B, then Y becomes X A B Y.
    if (contains(member)) continue;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(member));
    ++position;
  }
}

// ---- comparing and copying

bool DockLayout::sameContent(const DockLayout& other) const {
  if (items.size() != other.items.size()) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Position by position, so the same tiles in another order are not the same content.
    if (!(stripped(items[i]) == stripped(other.items[i]))) return false;
  }
  return true;
}

DockLayout DockLayout::withFreshIDs() const {
  DockLayout out;
  out.items.reserve(items.size());
  for (const DockItem& tile : items) out.items.push_back(refreshed(tile));
  return out;
}

// ---- coding

DockLayout DockLayout::decode(const json::Decoder& in) {
  if (in.kind() != json::Decoder::Kind::object) in.typeMismatch("a dock layout object");
  DockLayout layout;
  // When no list comes back, the layout keeps its empty `items`.
  if (auto tiles = lossyList<DockItem>(in, "items")) layout.items = std::move(*tiles);
  return layout;
}

json::Value DockLayout::encode() const {
  return json::treeOf(*this);
}

template <class Members>
void DockLayout::encodeMembers(Members& out) const {
  out.reserve(1);
  out.list("items", items, [](const DockItem& tile, auto& m) { tile.encodeMembers(m); });
}

// The template body is visible only in this source file, so each writer type used elsewhere needs
// its instantiation here, or linking fails.
template void DockLayout::encodeMembers(json::TreeMembers&) const;
template void DockLayout::encodeMembers(json::StreamMembers&) const;

}  // namespace vidoduro
