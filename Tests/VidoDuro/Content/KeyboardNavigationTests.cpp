/*
 * Checks how key presses move a focus through a dock's tiles and between its bars, and how edit
 * mode turns keys into selecting, moving and spacing tiles. A key is first turned into an action
 * that depends on the dock's edge; the index functions then turn a signed step into a position
 * among the slots that count as stops. Type-ahead has two halves: TypeAheadBuffer collects
 * characters against a time the caller passes in, and typeAheadIndex looks the collected text up
 * among the titles. Each test builds its own buffers, bars and layouts, so the tests do not depend
 * on their order.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockEditing.hpp"
#include "VidoDuro/Content/KeyboardNavigation.hpp"
#include "VidoDuro/Content/TypeAheadBuffer.hpp"

namespace vidoduro {
namespace {

using K = DockKey::Kind;
using A = DockKeyAction::Kind;
constexpr TileSlot I = TileSlot::icon;
constexpr TileSlot S = TileSlot::separator;
constexpr TileSlot P = TileSlot::smallSpacer;

DockKey key(K kind) { return DockKey::key(kind); }
DockKeyAction act(A kind) { return DockKeyAction::of(kind); }

// ---- key meaning

TEST(KeyboardNavigationKeys, ArrowsDependOnTheEdge) {
  struct Case {
    DockEdge edge;
    // Keys are named by their role, not their direction: back and forward run along the dock, menu
    // points away from its edge into the screen, outward points at the edge. At the bottom edge
    // that makes up the menu key and down the outward one.
    K back, forward, menu, outward;
  };
  const Case cases[] = {
      {DockEdge::bottom, K::left, K::right, K::up, K::down},
      {DockEdge::top, K::left, K::right, K::down, K::up},
      {DockEdge::left, K::up, K::down, K::right, K::left},
      {DockEdge::right, K::up, K::down, K::left, K::right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(caseName(c.edge));
    // Pending type-ahead text must not change what an arrow does, so each expectation runs with
    // both values.
    for (const bool typing : {false, true}) {
      EXPECT_EQ(KeyboardNavigation::action(key(c.back), false, c.edge, typing),
                DockKeyAction::move(-1));
      // The second argument turns a step of the focus into a shift of the item itself, with the
      // same sign for the same key.
      EXPECT_EQ(KeyboardNavigation::action(key(c.back), true, c.edge, typing),
                DockKeyAction::shiftItem(-1));
      EXPECT_EQ(KeyboardNavigation::action(key(c.forward), false, c.edge, typing),
                DockKeyAction::move(1));
      EXPECT_EQ(KeyboardNavigation::action(key(c.forward), true, c.edge, typing),
                DockKeyAction::shiftItem(1));
      EXPECT_EQ(KeyboardNavigation::action(key(c.menu), false, c.edge, typing), act(A::showMenu));
      EXPECT_EQ(KeyboardNavigation::action(key(c.menu), true, c.edge, typing), act(A::showMenu));
      // With the flag set, the arrow towards the edge has no meaning at all: no step, no shift and
      // no menu.
      EXPECT_EQ(KeyboardNavigation::action(key(c.outward), true, c.edge, typing), act(A::none));
    }
  }
}

TEST(KeyboardNavigationKeys, OtherKeys) {
  struct Case {
    DockKey key;
    // This matters for space: with no text pending it opens the menu, while typing it joins the
    // text, so titles containing a blank can be typed. A character key that carries no text gives
    // no action even while typing.
    bool typing;
    DockKeyAction expected;
  };
  const Case cases[] = {
      {DockKey::character("a"), false, DockKeyAction::typeAhead("a")},
      {DockKey::character(""), true, act(A::none)},
      {key(K::home), false, act(A::moveToStart)},
      {key(K::end), false, act(A::moveToEnd)},
      {key(K::returnKey), false, act(A::activate)},
      {key(K::space), false, act(A::showMenu)},
      {key(K::space), true, DockKeyAction::typeAhead(" ")},
      {key(K::menu), false, act(A::showMenu)},
      {key(K::tab), false, act(A::nextBar)},
      {key(K::backTab), false, act(A::previousBar)},
      {key(K::escape), false, act(A::leave)},
      {key(K::other), false, act(A::none)},
  };
  for (const Case& c : cases) {
    // The label is only the number of the kind, so the two space cases share it and differ in
    // typing alone.
    SCOPED_TRACE(static_cast<int>(c.key.kind));
    EXPECT_EQ(KeyboardNavigation::action(c.key, false, DockEdge::bottom, c.typing), c.expected);
  }
}

// ---- moving and keeping the focus

TEST(KeyboardNavigationFocus, MovesBetweenStopsWithoutWrapping) {
  const std::vector<TileSlot> slots{S, I, I, S, P, I, S};  // stops at 1, 2, 5
  struct Case {
    std::optional<std::int64_t> after;
    std::int64_t moving;
    std::optional<std::int64_t> expected;
  };
  // Without a focus, a step of zero or more lands on the first stop and a negative one on the
  // last. A position that is no stop first snaps to the nearest stop and then steps: 3 is nearer
  // to 2 than to 5, so moving 1 gives 5, and 4 snaps to 5, so moving -1 gives 2. Steps count
  // stops, not slots, and end at the outermost stop. The two extreme steps must clamp likewise;
  // negating the minimum would overflow.
  const Case cases[] = {
      {std::nullopt, 1, 1},
      {std::nullopt, 0, 1},
      {std::nullopt, -1, 5},
      {1, 1, 2},
      {2, 1, 5},
      {5, 1, 5},
      {1, -1, 1},
      {1, 10, 5},
      {5, -2, 1},
      {3, 1, 5},
      {4, -1, 2},
      {0, 0, 1},
      {6, -1, 2},
      {-40, 1, 2},
      {99, 0, 5},
      {1, std::numeric_limits<std::int64_t>::max(), 5},
      {5, std::numeric_limits<std::int64_t>::min(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        fmt::format("after {} moving {}", c.after ? std::to_string(*c.after) : "none", c.moving));
    EXPECT_EQ(KeyboardNavigation::index(c.after, c.moving, slots), c.expected);
  }
  // Where no slot is a stop there is nothing to focus, whatever the old position or the step. A
  // flexible spacer is not a stop either.
  EXPECT_EQ(KeyboardNavigation::index(std::nullopt, 1, {S, P, TileSlot::flexibleSpacer}),
            std::nullopt);
  EXPECT_EQ(KeyboardNavigation::index(2, -1, {}), std::nullopt);
}

// Position 1 is one place from both 0 and 2. The tie goes to 0, so a step of 0 stays there and a
// step of 1 reaches 2.
TEST(KeyboardNavigationFocus, AFocusBetweenTwoEqualStopsMovesFromTheEarlierOne) {
  const std::vector<TileSlot> slots{I, S, I};
  EXPECT_EQ(KeyboardNavigation::index(1, 0, slots), 0);
  EXPECT_EQ(KeyboardNavigation::index(1, 1, slots), 2);
}

TEST(KeyboardNavigationFocus, KeepsTheFocusOnTheSameTile) {
  const std::vector<TileSlot> slots{I, S, I, I};
  // Identities run parallel to the slots. "sep" appears twice on purpose, at the separator in 1
  // and at the icon in 3.
  const std::vector<std::string> ids{"a", "sep", "b", "sep"};
  // The identity wins over the old position: "b" sits at 2, although the position given is 0.
  EXPECT_EQ(KeyboardNavigation::index(std::string_view("b"), 0, ids, slots), 2);
  // The first "sep" is not a stop: the later one is not considered.
  EXPECT_EQ(KeyboardNavigation::index(std::string_view("sep"), 1, ids, slots), 0);
  // An identity that is no longer listed falls back to the old position, here the stop at 3, and
  // without one to the first stop.
  EXPECT_EQ(KeyboardNavigation::index(std::string_view("gone"), 3, ids, slots), 3);
  EXPECT_EQ(KeyboardNavigation::index(std::string_view("gone"), std::nullopt, ids, slots), 0);
  EXPECT_EQ(KeyboardNavigation::index(std::nullopt, 1, ids, slots), 0);
  // An identity beyond the slots cannot keep the focus.
  EXPECT_EQ(KeyboardNavigation::index(std::string_view("x"), 2, {"a", "b", "c", "d", "x"}, slots),
            2);
  // The identity is found at 0, but no slot is a stop, so the search ends with nothing.
  EXPECT_EQ(KeyboardNavigation::index(std::string_view("a"), 0, ids, {S, S}), std::nullopt);
}

TEST(KeyboardNavigationFocus, FirstAndLastStops) {
  // The result indexes the whole slot list, not the stops alone, so the two leading slots count.
  EXPECT_EQ(KeyboardNavigation::firstIndex({S, P, I, I, S}), 2);
  EXPECT_EQ(KeyboardNavigation::lastIndex({S, P, I, I, S}), 3);
  EXPECT_EQ(KeyboardNavigation::firstIndex({S, P}), std::nullopt);
  EXPECT_EQ(KeyboardNavigation::lastIndex({}), std::nullopt);
}

// ---- type-ahead

TEST(KeyboardNavigationTypeAhead, RepeatingALetterCyclesThroughItsMatches) {
  const std::vector<std::string> titles{"Safari", "Slack", "Spotify", "Notes"};
  const std::vector<TileSlot> slots{I, I, I, I};
  TypeAheadBuffer buffer;
  std::optional<std::int64_t> focus = 0;
  double now = 100;
  // Each search starts just after the focus and wraps: from Safari at 0 to 1, then 2, then past
  // Notes back to 0, then 1 again.
  const std::int64_t expected[] = {1, 2, 0, 1};
  for (const std::int64_t e : expected) {
    // The repeated letter leaves the text at "s", and it is this one-character text that makes the
    // search move on from the focus. The half-second pauses stay below the buffer's timeout.
    const std::string text = buffer.feed("s", now);
    EXPECT_EQ(text, "s");
    focus = KeyboardNavigation::typeAheadIndex(text, titles, slots, focus);
    EXPECT_EQ(focus, e);
    now += 0.5;
  }
  // A longer buffer searches from the focus itself.
  const std::string text = buffer.feed("l", now);
  EXPECT_EQ(text, "sl");
  EXPECT_EQ(KeyboardNavigation::typeAheadIndex(text, titles, slots, focus), 1);
}

TEST(KeyboardNavigationTypeAhead, MatchesWithCaseDiacriticAndWidthFolding) {
  const std::vector<std::string> titles{"Écran", "Ｍａｉｌ", "straße", "Über", "zed"};
  const std::vector<TileSlot> slots{I, I, I, I, I};
  struct Case {
    std::string buffer;
    std::optional<std::int64_t> expected;
  };
  // Buffer and titles are folded alike before the start of the title is compared. "STRASS" finds
  // the third title because ß folds to two letters, and "ub" and "ü" both find the fourth.
  const Case cases[] = {
      {"ecr", 0}, {"ÉCR", 0}, {"mail", 1}, {"MA", 1},           {"STRASS", 2},
      {"ub", 3},  {"ü", 3},   {"zed", 4},  {"q", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    EXPECT_EQ(KeyboardNavigation::typeAheadIndex(c.buffer, titles, slots, std::nullopt),
              c.expected);
  }
  // Only stops with a title take part; an empty buffer matches nothing.
  EXPECT_EQ(KeyboardNavigation::typeAheadIndex("e", titles, {S, I, I, I, I}, std::nullopt),
            std::nullopt);
  // Titles and slots may differ in length, and only positions found in both are searched. "zed" at
  // 1 is therefore not found when there is just one slot.
  EXPECT_EQ(KeyboardNavigation::typeAheadIndex("z", {"zed"}, {I, I}, std::nullopt), 0);
  EXPECT_EQ(KeyboardNavigation::typeAheadIndex("z", {"a", "zed"}, {I}, std::nullopt), std::nullopt);
  EXPECT_EQ(KeyboardNavigation::typeAheadIndex("", titles, slots, 0), std::nullopt);
  // One character starts after the focus and wraps around to the focus itself last.
  EXPECT_EQ(KeyboardNavigation::typeAheadIndex("z", titles, slots, 4), 4);
}

TEST(TypeAheadBuffer, TimesOutAfterMoreThanOneSecond) {
  TypeAheadBuffer buffer;
  EXPECT_FALSE(buffer.isTyping(0));
  // Times are plain seconds given by the caller, so the timeout is tested without waiting.
  buffer.feed("a", 10);
  EXPECT_EQ(buffer.feed("b", 11.0), "ab");  // exactly 1.0 s later still appends
  // isTyping uses the same inclusive limit as feed: the last input was at 11.0, so 12.0 still
  // counts and 12.001 does not.
  EXPECT_TRUE(buffer.isTyping(12.0));
  EXPECT_FALSE(buffer.isTyping(12.001));
  EXPECT_EQ(buffer.feed("c", 12.001), "c");  // a little more starts over
  buffer.reset();
  EXPECT_EQ(buffer.text(), "");
  // The time equals that of the last input, so only the emptied text can make this false.
  EXPECT_FALSE(buffer.isTyping(12.001));
}

TEST(TypeAheadBuffer, RepeatedLettersAndLimits) {
  TypeAheadBuffer buffer;
  EXPECT_EQ(buffer.feed("a", 0), "a");
  EXPECT_EQ(buffer.feed("A", 0.1), "a");  // the same letter, lower-cased
  EXPECT_EQ(buffer.feed("b", 0.2), "ab");
  EXPECT_EQ(buffer.feed("b", 0.3), "abb");  // repeats only collapse in a one-letter buffer
  buffer.reset();
  EXPECT_EQ(buffer.feed("é", 0), "é");
  // The decomposed spelling counts as a repeat of the same letter, and the text stays as first
  // fed.
  EXPECT_EQ(buffer.feed("e\u0301", 0.1), "é");  // one character of two scalars
  buffer.reset();

  // An empty buffer is not typing however recent the input.
  buffer.feed("", 5);
  EXPECT_FALSE(buffer.isTyping(5));

  // Longer than 64 characters: dropped, but the input still counts as time.
  buffer.reset();
  const std::string sixtyTwo(62, 'x');
  EXPECT_EQ(buffer.feed(sixtyTwo, 20), sixtyTwo);
  // 62 and 3 make 65, so the whole input is dropped rather than cut to fit.
  EXPECT_EQ(buffer.feed("yyy", 20.9), sixtyTwo);
  // The two characters bring the text to exactly 64, which is still allowed.
  EXPECT_EQ(buffer.feed("yy", 21.8),
            sixtyTwo + "yy");  // 0.9 s after the dropped input: still the buffer
  EXPECT_EQ(buffer.feed("z", 22.7), sixtyTwo + "yy");
  EXPECT_TRUE(buffer.isTyping(23.7));
  // Characters, not bytes, count toward the limit.
  buffer.reset();
  std::string accents;
  // Each é takes at least two bytes in UTF-8, so the text is 128 bytes or more but exactly 64
  // characters.
  for (int i = 0; i < 64; ++i) accents += "é";
  EXPECT_EQ(buffer.feed(accents, 30), accents);
}

// ---- bars

using Bar = KeyboardNavigation::Bar<int>;

// The frame matters to the startBar cases, which look for the pointer in it; the ordering cases
// leave it at zero and differ in main, point and edge.
Bar bar(int id, bool main, double x, double y, DockEdge edge, Rect frame = Rect::make(0, 0, 0, 0)) {
  return Bar{id, main, Point{x, y}, edge, frame};
}

TEST(KeyboardNavigationBars, FocusOrder) {
  const std::vector<Bar> bars{
      bar(1, false, -1920, 0, DockEdge::bottom), bar(2, true, 1920, 0, DockEdge::right),
      bar(3, true, 1920, 0, DockEdge::bottom),   bar(4, false, -1920, -500, DockEdge::top),
      bar(5, true, 1920, 0, DockEdge::left),     bar(6, true, 1920, 0, DockEdge::top),
      bar(7, false, 3000, 0, DockEdge::left),
  };
  // Main bars come first, by edge in the order bottom, left, top, right. The others follow by
  // their point: 4 lies above 1 at the same x, and 7 lies to the right of 1 at the same y.
  EXPECT_EQ(KeyboardNavigation::focusOrder(bars), (std::vector<int>{3, 5, 6, 2, 4, 1, 7}));
  EXPECT_TRUE(KeyboardNavigation::focusOrder(std::vector<Bar>{}).empty());
}

TEST(KeyboardNavigationBars, StartBarPrefersTheBarUnderThePointer) {
  const std::vector<Bar> bars{
      bar(1, false, 0, 0, DockEdge::bottom, Rect::make(0, 0, 100, 50)),
      bar(2, true, 500, 0, DockEdge::bottom, Rect::make(500, 0, 100, 50)),
      bar(3, false, 0, 0, DockEdge::top, Rect::make(0, 0, 100, 50)),  // overlaps bar 1
  };
  EXPECT_EQ(KeyboardNavigation::startBar(bars, Point{10, 10}), 1);   // list order, not focus order
  // Bar 1 spans x from 0 up to but not including 100, so no bar holds this point and the main bar
  // is chosen, as it is without a pointer.
  EXPECT_EQ(KeyboardNavigation::startBar(bars, Point{100, 10}), 2);  // the maximum edge is outside
  EXPECT_EQ(KeyboardNavigation::startBar(bars, Point{550, 0}), 2);
  EXPECT_EQ(KeyboardNavigation::startBar(bars, std::nullopt), 2);
  EXPECT_EQ(KeyboardNavigation::startBar(std::vector<Bar>{}, Point{0, 0}), std::nullopt);
}

TEST(KeyboardNavigationBars, NextBarWrapsBothWays) {
  const std::vector<Bar> bars{bar(1, true, 0, 0, DockEdge::bottom),
                              bar(2, true, 0, 0, DockEdge::left),
                              bar(3, false, 10, 0, DockEdge::bottom)};
  EXPECT_EQ(KeyboardNavigation::bar(1, 1, bars), 2);
  EXPECT_EQ(KeyboardNavigation::bar(3, 1, bars), 1);
  EXPECT_EQ(KeyboardNavigation::bar(1, -1, bars), 3);
  // Steps wrap within the focus order 1, 2, 3: from place 1, four back is -3, which comes round to
  // place 0.
  EXPECT_EQ(KeyboardNavigation::bar(2, -4, bars), 1);
  EXPECT_EQ(KeyboardNavigation::bar(2, 0, bars), 2);
  // The step has to be reduced before it is added to place 1, or the sum would overflow. One place
  // on from bar 2 is bar 3.
  EXPECT_EQ(KeyboardNavigation::bar(2, std::numeric_limits<std::int64_t>::max(), bars),
            3);  // 2^63-1 = 1 (mod 3)
  // An unknown bar has no place to step from, so the first bar in focus order is returned, not the
  // one after it.
  EXPECT_EQ(KeyboardNavigation::bar(9, 1, bars), 1);
  EXPECT_EQ(KeyboardNavigation::bar(1, 1, std::vector<Bar>{}), std::nullopt);
}

// ---- edit mode

TEST(DockEditingKeys, Meanings) {
  using E = DockEditKey;
  using EA = DockEditAction::Kind;
  // Edit mode keeps the roles of the arrows, but a plain arrow selects and a flagged one moves the
  // tile.
  EXPECT_EQ(DockEditing::action(E::left, false, DockEdge::bottom), DockEditAction::select(-1));
  EXPECT_EQ(DockEditing::action(E::left, true, DockEdge::bottom), DockEditAction::move(-1));
  EXPECT_EQ(DockEditing::action(E::down, true, DockEdge::right), DockEditAction::move(1));
  EXPECT_EQ(DockEditing::action(E::down, false, DockEdge::left), DockEditAction::select(1));
  // At the right edge, left points into the screen and opens the menu, while right points at the
  // edge and does nothing.
  EXPECT_EQ(DockEditing::action(E::left, false, DockEdge::right), DockEditAction::of(EA::showMenu));
  EXPECT_EQ(DockEditing::action(E::right, false, DockEdge::right), DockEditAction::of(EA::none));
  EXPECT_EQ(DockEditing::action(E::down, false, DockEdge::top), DockEditAction::of(EA::showMenu));
  EXPECT_EQ(DockEditing::action(E::up, true, DockEdge::top), DockEditAction::of(EA::none));
  const struct {
    E key;
    EA expected;
  } cases[] = {{E::home, EA::selectFirst},   {E::end, EA::selectLast},   {E::deleteKey, EA::remove},
               {E::space, EA::insertSpacer}, {E::returnKey, EA::finish}, {E::escape, EA::finish},
               {E::menu, EA::showMenu},      {E::undo, EA::undo},        {E::redo, EA::redo},
               {E::other, EA::none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    // The flag is set for all of these keys, to show that it changes none of their meanings.
    EXPECT_EQ(DockEditing::action(c.key, true, DockEdge::bottom), DockEditAction::of(c.expected));
  }
}

TEST(DockEditingSelection, UsesTheNavigationRulesOverEditableTiles) {
  // The flags take the place of the slots: 1 and 3 are stops, 0 and 2 are not. Position 2 is
  // equally far from both, so it resolves to 1.
  const std::vector<bool> editable{false, true, false, true};
  EXPECT_EQ(DockEditing::index(std::nullopt, -1, editable), 3);
  EXPECT_EQ(DockEditing::index(1, 1, editable), 3);
  EXPECT_EQ(DockEditing::index(2, 0, editable), 1);
  EXPECT_EQ(DockEditing::firstIndex(editable), 1);
  EXPECT_EQ(DockEditing::lastIndex(editable), 3);
  EXPECT_EQ(DockEditing::firstIndex({false}), std::nullopt);
  // "c" sits on a tile that cannot be edited, so the old position 0 is used and snaps to 1.
  EXPECT_EQ(DockEditing::index(std::string_view("c"), 0, {"a", "b", "c", "d"}, editable), 1);
  EXPECT_EQ(DockEditing::index(std::string_view("d"), 0, {"a", "b", "c", "d"}, editable), 3);
}

TEST(DockEditingSelection, GridSteps) {
  using E = DockEditKey;
  const struct {
    E key;
    DockEdge edge;
    // An arrow along the dock steps by one tile, and one across it by a whole row, which is this
    // many tiles. A value of 0 is taken as 1, so up still steps by -1 instead of standing still.
    std::int64_t perRow;
    std::optional<std::int64_t> step;
  } cases[] = {
      {E::left, DockEdge::bottom, 5, -1},
      {E::right, DockEdge::top, 5, 1},
      {E::up, DockEdge::bottom, 5, -5},
      {E::down, DockEdge::bottom, 5, 5},
      {E::up, DockEdge::left, 5, -1},
      {E::down, DockEdge::right, 5, 1},
      {E::left, DockEdge::left, 4, -4},
      {E::right, DockEdge::right, 4, 4},
      {E::up, DockEdge::bottom, 0, -1},
      {E::down, DockEdge::bottom, 1, 1},
      {E::home, DockEdge::bottom, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", static_cast<int>(c.key), caseName(c.edge), c.perRow));
    EXPECT_EQ(DockEditing::gridStep(c.key, c.edge, c.perRow), c.step);
  }
}

// The number becomes the last twelve hexadecimal digits, so 11 ends in 0B. It must not be
// negative, because the sign would land among the digits and the result is dereferenced unchecked.
Uuid tileID(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }

DockLayout tiles(std::initializer_list<int> numbers) {
  DockLayout layout;
  for (int n : numbers)
    layout.items.push_back(
        DockItem{.id = tileID(n), .kind = DockItemKind::app, .path = fmt::format("/A{}.app", n)});
  return layout;
}

std::vector<Uuid> order(const DockLayout& layout) {
  std::vector<Uuid> out;
  for (const auto& item : layout.items) out.push_back(item.id);
  return out;
}

TEST(DockEditingMove, MovesByPlacesClampedToTheList) {
  struct Case {
    int tile;
    std::int64_t by;
    // False whenever the order stays as it was: a step of 0, a tile already at the end it moves
    // towards, or a tile not in the list.
    bool moved;
    std::vector<int> expected;
  };
  // The place is the old index plus the step, clamped to the list. Tile 1 moved by 2 goes from
  // index 0 to 2, which gives 2, 3, 1, 4.
  const Case cases[] = {
      {1, 1, true, {2, 1, 3, 4}},
      {1, 2, true, {2, 3, 1, 4}},
      {3, -2, true, {3, 1, 2, 4}},
      {2, 100, true, {1, 3, 4, 2}},
      {3, -100, true, {3, 1, 2, 4}},
      {2, 0, false, {1, 2, 3, 4}},
      {4, 1, false, {1, 2, 3, 4}},
      {9, 1, false, {1, 2, 3, 4}},
      {1, std::numeric_limits<std::int64_t>::max(), true, {2, 3, 4, 1}},
      {4, std::numeric_limits<std::int64_t>::min(), true, {4, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("tile {} by {}", c.tile, c.by));
    DockLayout layout = tiles({1, 2, 3, 4});
    EXPECT_EQ(DockEditing::move(tileID(c.tile), c.by, layout), c.moved);
    std::vector<Uuid> expected;
    for (int n : c.expected) expected.push_back(tileID(n));
    // Compared for refused moves too, so a move that returned false but still changed the list
    // would fail.
    EXPECT_EQ(order(layout), expected);
  }
  DockLayout empty;
  EXPECT_FALSE(DockEditing::move(tileID(1), 1, empty));
}

TEST(DockEditingMove, SpacerGoesAfterTheTileOrAtAppsEnd) {
  // Two apps followed by a folder, so the end of the apps at 2 differs from the end of the list at
  // 3.
  DockLayout layout = tiles({1, 2});
  layout.items.push_back(
      DockItem{.id = tileID(3), .kind = DockItemKind::folder, .path = "/Users/me/Downloads"});
  // A spacer goes right behind the given tile, even behind a folder. An unknown tile or none puts
  // it at the end of the apps, before the folder.
  EXPECT_EQ(DockEditing::spacerIndex(tileID(1), layout), 1u);
  EXPECT_EQ(DockEditing::spacerIndex(tileID(3), layout), 3u);
  EXPECT_EQ(DockEditing::spacerIndex(tileID(9), layout), layout.appsEnd());
  EXPECT_EQ(DockEditing::spacerIndex(std::nullopt, layout), 2u);
}

}  // namespace
}  // namespace vidoduro
