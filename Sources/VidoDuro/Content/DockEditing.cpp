/*
 * Works out what a key press does to a dock's tile list, without holding any state. A key first
 * becomes an action that depends on the bar's edge; the selection functions then turn their flags
 * into slots and leave the search to KeyboardNavigation, while move and spacerIndex work directly
 * on a DockLayout. Only move changes its argument, and its result tells the caller whether
 * anything changed.
 */
#include "VidoDuro/Content/DockEditing.hpp"

#include <algorithm>

#include "VidoDuro/Content/KeyboardNavigation.hpp"

namespace vidoduro::DockEditing {
namespace {

using Action = DockEditAction::Kind;

// One slot per flag, in the same order, so an index found in the slots is also an index into the
// tiles. A tile that may not be selected poses as a separator, which the navigation rules pass
// over.
std::vector<TileSlot> slots(const std::vector<bool>& editable) {
  std::vector<TileSlot> out;
  out.reserve(editable.size());
  for (const bool e : editable) out.push_back(e ? TileSlot::icon : TileSlot::separator);
  return out;
}

}  // namespace

DockEditAction action(DockEditKey key, bool option, DockEdge edge) {
  const bool horizontal = isHorizontal(edge);
  const DockEditKey back = horizontal ? DockEditKey::left : DockEditKey::up;
  const DockEditKey forward = horizontal ? DockEditKey::right : DockEditKey::down;
  DockEditKey menu = DockEditKey::up;
  switch (edge) {
    case DockEdge::bottom:
      menu = DockEditKey::up;
      break;
    case DockEdge::top:
      menu = DockEditKey::down;
      break;
    case DockEdge::left:
      menu = DockEditKey::right;
      break;
    case DockEdge::right:
      menu = DockEditKey::left;
      break;
  }
  // The arrows along the bar are settled first, then the one pointing away from its edge, so the
  // switch meets just one remaining arrow. On a left bar up and down select, right opens the menu
  // and left does nothing. Option matters only for the two arrows along the bar.
  if (key == back) return option ? DockEditAction::move(-1) : DockEditAction::select(-1);
  if (key == forward) return option ? DockEditAction::move(1) : DockEditAction::select(1);
  if (key == menu) return DockEditAction::of(Action::showMenu);
  switch (key) {
    case DockEditKey::left:
    case DockEditKey::right:
    case DockEditKey::up:
    case DockEditKey::down:
      return DockEditAction::of(Action::none);  // the arrow toward the bar's edge
    case DockEditKey::home:
      return DockEditAction::of(Action::selectFirst);
    case DockEditKey::end:
      return DockEditAction::of(Action::selectLast);
    case DockEditKey::deleteKey:
      return DockEditAction::of(Action::remove);
    case DockEditKey::space:
      return DockEditAction::of(Action::insertSpacer);
    case DockEditKey::returnKey:
    case DockEditKey::escape:
      return DockEditAction::of(Action::finish);
    case DockEditKey::menu:
      return DockEditAction::of(Action::showMenu);
    case DockEditKey::undo:
      return DockEditAction::of(Action::undo);
    case DockEditKey::redo:
      return DockEditAction::of(Action::redo);
    case DockEditKey::other:
      return DockEditAction::of(Action::none);
  }
  return DockEditAction::of(Action::none);
}

std::optional<std::int64_t> index(std::optional<std::int64_t> after, std::int64_t moving,
                                  const std::vector<bool>& editable) {
  return KeyboardNavigation::index(after, moving, slots(editable));
}

std::optional<std::int64_t> firstIndex(const std::vector<bool>& editable) {
  return KeyboardNavigation::firstIndex(slots(editable));
}

std::optional<std::int64_t> lastIndex(const std::vector<bool>& editable) {
  return KeyboardNavigation::lastIndex(slots(editable));
}

std::optional<std::int64_t> index(std::optional<std::string_view> keeping,
                                  std::optional<std::int64_t> previousIndex,
                                  const std::vector<std::string>& identities,
                                  const std::vector<bool>& editable) {
  return KeyboardNavigation::index(keeping, previousIndex, identities, slots(editable));
}

std::optional<std::int64_t> gridStep(DockEditKey key, DockEdge edge, std::int64_t perRow) {
  const std::int64_t row = perRow < 2 ? 1 : perRow;
  const bool horizontal = isHorizontal(edge);
  switch (key) {
    // With 4 tiles per row, right is 1 on a bottom bar but 4 on a left bar, where down is 1.
    case DockEditKey::left:
      return horizontal ? -1 : -row;
    case DockEditKey::right:
      return horizontal ? 1 : row;
    case DockEditKey::up:
      return horizontal ? -row : -1;
    case DockEditKey::down:
      return horizontal ? row : 1;
    default:
      return std::nullopt;
  }
}

bool move(const Uuid& id, std::int64_t by, DockLayout& in) {
  const std::optional<std::size_t> found = in.index(id);
  // An empty list must leave here: last would be -1, and clamp needs its lower bound not above its
  // upper one.
  if (in.items.empty() || !found) return false;
  const auto current = static_cast<std::int64_t>(*found);
  const auto last = static_cast<std::int64_t>(in.items.size()) - 1;
  // Limiting the step before adding it keeps a huge `by` from overflowing the sum. In a list of 4,
  // moving index 1 by 10 gives step 3, then target 3.
  const std::int64_t step = std::clamp<std::int64_t>(by, -last, last);
  const std::int64_t target = std::clamp<std::int64_t>(current + step, 0, last);
  if (target == current) return false;
  // The list's move counts its target in the list before the move.
  in.move(id, target > current ? target + 1 : target);
  return true;
}

std::size_t spacerIndex(const std::optional<Uuid>& after, const DockLayout& in) {
  if (after) {
    // An id that is no longer in the list is treated like no id.
    if (const std::optional<std::size_t> found = in.index(*after)) return *found + 1;
  }
  return in.appsEnd();
}

}  // namespace vidoduro::DockEditing
