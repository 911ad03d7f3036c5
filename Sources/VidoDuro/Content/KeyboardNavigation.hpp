#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockKey.hpp"
#include "VidoDuro/Content/DockKeyAction.hpp"
#include "VidoDuro/Displays/TileSlot.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// The pure rules of driving the dock from the keyboard: what a key means on a bar of an edge,
// where the focus goes, type-ahead matching of tile titles, and the order in which bars take the
// focus. The app keeps the focus and the type-ahead buffer and carries out the actions.
//
// A bar's tiles are described by one TileSlot per tile in display order; only `icon` slots can
// hold the focus (the "stops"). Indices are positions in that list.
namespace KeyboardNavigation {

// The order of edges that breaks the last tie of the focus order.
inline constexpr std::array<DockEdge, 4> edgeOrder{DockEdge::bottom, DockEdge::left, DockEdge::top,
                                                   DockEdge::right};

// One dock bar for the focus order. `Id` is the caller's identity of a bar (equatable).
template <class Id>
struct Bar {
  Id id;
  bool displayIsMain = false;
  Point
      displayOrigin;  // of the bar's display, in the one screen space the caller uses for all bars
  DockEdge edge = DockEdge::bottom;
  Rect frame;  // in the same space as the pointer passed to startBar

  bool operator==(const Bar&) const = default;
};

// The meaning of a key on a bar of `edge`. `option`: the Option modifier is held; `typingAhead`:
// the type-ahead buffer is in use (TypeAheadBuffer::isTyping).
DockKeyAction action(const DockKey& key, bool option, DockEdge edge, bool typingAhead);

// The focus after moving `moving` stops from the focus `after`. Without a focus a move starts at
// the first stop (the last for a negative move); a focus off any stop starts from the nearest
// stop (ties to the earlier one). The focus never wraps within a bar. Nothing without stops.
std::optional<std::int64_t> index(std::optional<std::int64_t> after, std::int64_t moving,
                                  const std::vector<TileSlot>& slots);

// Where the focus goes after the bar's tiles changed: the first tile whose identity equals
// `keeping` when that tile is a stop; otherwise the stop nearest to `previousIndex` (ties to the
// earlier one), or the first stop without one. `identities` runs parallel to `slots`.
std::optional<std::int64_t> index(std::optional<std::string_view> keeping,
                                  std::optional<std::int64_t> previousIndex,
                                  const std::vector<std::string>& identities,
                                  const std::vector<TileSlot>& slots);

// The first and the last stop.
std::optional<std::int64_t> firstIndex(const std::vector<TileSlot>& slots);
std::optional<std::int64_t> lastIndex(const std::vector<TileSlot>& slots);

// The stop whose title begins with the buffer, compared with case, diacritic and width folding
// and no locale. A one-character buffer searches from the stop after the focus `after` (so a
// repeated letter moves on to the next match), a longer one from the focus itself; the search
// wraps around. `titles` runs parallel to `slots`; stops without a title are skipped.
std::optional<std::int64_t> typeAheadIndex(std::string_view buffer,
                                           const std::vector<std::string>& titles,
                                           const std::vector<TileSlot>& slots,
                                           std::optional<std::int64_t> after);

namespace detail {
inline std::size_t edgeRank(DockEdge edge) {
  return static_cast<std::size_t>(std::find(edgeOrder.begin(), edgeOrder.end(), edge) -
                                  edgeOrder.begin());
}
template <class Id>
std::vector<const Bar<Id>*> ordered(const std::vector<Bar<Id>>& bars) {
  std::vector<const Bar<Id>*> out;
  out.reserve(bars.size());
  for (const auto& bar : bars) out.push_back(&bar);
  std::stable_sort(out.begin(), out.end(), [](const Bar<Id>* a, const Bar<Id>* b) {
    if (a->displayIsMain != b->displayIsMain) return a->displayIsMain;
    if (a->displayOrigin.x != b->displayOrigin.x) return a->displayOrigin.x < b->displayOrigin.x;
    if (a->displayOrigin.y != b->displayOrigin.y) return a->displayOrigin.y < b->displayOrigin.y;
    return edgeRank(a->edge) < edgeRank(b->edge);
  });
  return out;
}
}  // namespace detail

// The bars' identities in focus order: the main display's bars first, then by display origin
// (x, then y, ascending), then bottom, left, top, right. Bars equal in all of these keep their
// order in the list.
template <class Id>
std::vector<Id> focusOrder(const std::vector<Bar<Id>>& bars) {
  std::vector<Id> out;
  out.reserve(bars.size());
  for (const Bar<Id>* bar : detail::ordered(bars)) out.push_back(bar->id);
  return out;
}

// The bar that takes the focus when navigation starts: the first bar in the list whose frame
// contains the pointer (minimum edges inside, maximum edges outside); otherwise, or without a
// pointer, the first bar in focus order. Nothing without bars.
template <class Id>
std::optional<Id> startBar(const std::vector<Bar<Id>>& bars, std::optional<Point> pointer) {
  if (pointer) {
    for (const auto& bar : bars) {
      if (bar.frame.contains(*pointer)) return bar.id;
    }
  }
  const auto order = detail::ordered(bars);
  if (order.empty()) return std::nullopt;
  return order.front()->id;
}

// The bar `by` steps from `after` in focus order, wrapping around in both directions; the first
// bar in focus order when `after` is none of them. Nothing without bars.
template <class Id>
std::optional<Id> bar(const Id& after, std::int64_t by, const std::vector<Bar<Id>>& in) {
  const std::vector<Id> order = focusOrder(in);
  if (order.empty()) return std::nullopt;
  const auto found = std::find(order.begin(), order.end(), after);
  if (found == order.end()) return order.front();
  const auto count = static_cast<std::int64_t>(order.size());
  const std::int64_t position = found - order.begin();
  // Reduce the step first so that no step, however large, overflows.
  const std::int64_t next = ((position + by % count) % count + count) % count;
  return order[static_cast<std::size_t>(next)];
}

}  // namespace KeyboardNavigation
}  // namespace vidoduro
