/*
 * Translates keys into dock actions and finds the tile that takes the focus after a move, a change
 * of tiles or typed text. Keys are first matched against the arrows of the bar's edge, so that one
 * set of rules serves horizontal and vertical bars. The focus functions reduce the slots to an
 * ascending list of stops, work on positions in that list and translate the answer back to a slot
 * index. No state is kept here; the caller passes in the current focus and buffer.
 */
#include "VidoDuro/Content/KeyboardNavigation.hpp"

#include <cstdlib>

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::KeyboardNavigation {
namespace {

using Kind = DockKey::Kind;
using Action = DockKeyAction::Kind;

// The arrows of a bar: back and forward run along it, the menu arrow points from the bar into
// the display, and the remaining arrow points at the bar's own edge.
struct Arrows {
  Kind back, forward, menu, outward;
};

Arrows arrows(DockEdge edge) {
  switch (edge) {
    case DockEdge::bottom:
      return {Kind::left, Kind::right, Kind::up, Kind::down};
    case DockEdge::top:
      return {Kind::left, Kind::right, Kind::down, Kind::up};
    case DockEdge::left:
      return {Kind::up, Kind::down, Kind::right, Kind::left};
    case DockEdge::right:
      return {Kind::up, Kind::down, Kind::left, Kind::right};
  }
  // Reached only by a value outside the enumerators, which is treated like the bottom edge.
  return {Kind::left, Kind::right, Kind::up, Kind::down};
}

std::vector<std::int64_t> stops(const std::vector<TileSlot>& slots) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] == TileSlot::icon) out.push_back(static_cast<std::int64_t>(i));
  }
  return out;
}

// Position in `stops` of the stop nearest to `index`; the earlier one on a tie.
std::size_t nearest(const std::vector<std::int64_t>& stops, std::int64_t index) {
  // The list must not be empty, as the result is used as a subscript; both callers return early
  // without stops. The strict comparison below keeps the earlier stop on a tie: with stops 1 and
  // 3, index 2 gives position 0, which is stop 1.
  std::size_t best = 0;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    // Differences of list positions and a caller's index: computed as unsigned magnitudes so that
    // an index far outside the list cannot overflow.
    const auto distance = [&](std::int64_t stop) {
      return stop >= index ? static_cast<std::uint64_t>(stop) - static_cast<std::uint64_t>(index)
                           : static_cast<std::uint64_t>(index) - static_cast<std::uint64_t>(stop);
    };
    if (distance(stops[i]) < distance(stops[best])) best = i;
  }
  return best;
}

}  // namespace

DockKeyAction action(const DockKey& key, bool option, DockEdge edge, bool typingAhead) {
  const Arrows a = arrows(edge);
  // Each edge assigns all four arrow kinds, so the arrows are settled before the switch. Option
  // changes only the two that run along the bar.
  if (key.kind == a.back) return option ? DockKeyAction::shiftItem(-1) : DockKeyAction::move(-1);
  if (key.kind == a.forward) return option ? DockKeyAction::shiftItem(1) : DockKeyAction::move(1);
  if (key.kind == a.menu) return DockKeyAction::of(Action::showMenu);
  if (key.kind == a.outward) return DockKeyAction::of(Action::none);
  switch (key.kind) {
    case Kind::character:
      return key.text.empty() ? DockKeyAction::of(Action::none)
                              : DockKeyAction::typeAhead(key.text);
    case Kind::home:
      return DockKeyAction::of(Action::moveToStart);
    case Kind::end:
      return DockKeyAction::of(Action::moveToEnd);
    case Kind::returnKey:
      return DockKeyAction::of(Action::activate);
    case Kind::space:
      // While a search is being typed a space belongs to the text, so titles of several words can
      // be matched; otherwise it opens the menu.
      return typingAhead ? DockKeyAction::typeAhead(" ") : DockKeyAction::of(Action::showMenu);
    case Kind::menu:
      return DockKeyAction::of(Action::showMenu);
    case Kind::tab:
      return DockKeyAction::of(Action::nextBar);
    case Kind::backTab:
      return DockKeyAction::of(Action::previousBar);
    case Kind::escape:
      return DockKeyAction::of(Action::leave);
    default:
      return DockKeyAction::of(Action::none);
  }
}

std::optional<std::int64_t> index(std::optional<std::int64_t> after, std::int64_t moving,
                                  const std::vector<TileSlot>& slots) {
  const std::vector<std::int64_t> s = stops(slots);
  if (s.empty()) return std::nullopt;
  // Only the sign of the move counts here: -3 gives the last stop, while 0 and 3 give the first.
  if (!after) return moving < 0 ? s.back() : s.front();
  const std::size_t here = nearest(s, *after);
  const auto last = static_cast<std::int64_t>(s.size()) - 1;
  // Clamp the step to the list first: the target never leaves it, and no sum can overflow.
  const std::int64_t step = std::clamp<std::int64_t>(moving, -last, last);
  // With stops 0, 2 and 3, focus 2 and a move of 5, here is 1 and the step is cut to 2; the sum 3
  // is clamped to 2, which gives slot 3.
  const std::int64_t target =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(here) + step, 0, last);
  return s[static_cast<std::size_t>(target)];
}

std::optional<std::int64_t> index(std::optional<std::string_view> keeping,
                                  std::optional<std::int64_t> previousIndex,
                                  const std::vector<std::string>& identities,
                                  const std::vector<TileSlot>& slots) {
  if (keeping) {
    // Only the first match is tried: if it is not a stop, a later duplicate is not looked for and
    // the previous index decides. The bounds test below covers an identity list longer than the
    // slots.
    const auto found = std::find(identities.begin(), identities.end(), *keeping);
    if (found != identities.end()) {
      const auto position = static_cast<std::size_t>(found - identities.begin());
      if (position < slots.size() && slots[position] == TileSlot::icon)
        return static_cast<std::int64_t>(position);
    }
  }
  const std::vector<std::int64_t> s = stops(slots);
  if (s.empty()) return std::nullopt;
  if (!previousIndex) return s.front();
  return s[nearest(s, *previousIndex)];
}

std::optional<std::int64_t> firstIndex(const std::vector<TileSlot>& slots) {
  const auto found = std::find(slots.begin(), slots.end(), TileSlot::icon);
  if (found == slots.end()) return std::nullopt;
  return found - slots.begin();
}

std::optional<std::int64_t> lastIndex(const std::vector<TileSlot>& slots) {
  const auto found = std::find(slots.rbegin(), slots.rend(), TileSlot::icon);
  if (found == slots.rend()) return std::nullopt;
  // The distance from a reverse iterator to rend is the forward index plus one: in a list of three
  // whose last icon is at 1, it is 2, hence the subtraction.
  return static_cast<std::int64_t>(slots.rend() - found) - 1;
}

std::optional<std::int64_t> typeAheadIndex(std::string_view buffer,
                                           const std::vector<std::string>& titles,
                                           const std::vector<TileSlot>& slots,
                                           std::optional<std::int64_t> after) {
  const std::string needle = unicode::fold(buffer);
  // An empty needle would be a prefix of every title and so match the first candidate.
  if (needle.empty()) return std::nullopt;
  std::vector<std::int64_t> candidates;
  for (std::size_t i = 0; i < slots.size() && i < titles.size(); ++i) {
    if (slots[i] == TileSlot::icon) candidates.push_back(static_cast<std::int64_t>(i));
  }
  std::int64_t start = 0;
  if (after) {
    // Counted in graphemes, not bytes, so an accented letter is still one character. A longer
    // buffer starts at the focus itself, which lets the focused tile stay selected while more
    // letters narrow the search.
    start =
        unicode::graphemeCount(buffer) == 1 ? (*after == INT64_MAX ? *after : *after + 1) : *after;
  }
  // The candidates were collected in ascending order, as lower_bound requires. Candidates 0, 2, 5
  // with start 3 become 5, 0, 2, which makes the search wrap; a start past the last one leaves the
  // order unchanged.
  const auto from = std::lower_bound(candidates.begin(), candidates.end(), start);
  std::rotate(candidates.begin(), from, candidates.end());
  for (const std::int64_t i : candidates) {
    const std::string title = unicode::fold(titles[static_cast<std::size_t>(i)]);
    if (title.size() >= needle.size() && title.compare(0, needle.size(), needle) == 0) return i;
  }
  return std::nullopt;
}

}  // namespace vidoduro::KeyboardNavigation
