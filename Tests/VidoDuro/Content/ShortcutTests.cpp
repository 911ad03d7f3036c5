/*
 * Checks the fixed Dock shortcuts, the rules that refuse a window shortcut, and the JSON form of
 * shortcuts and modifier sets. The tables pair each input with its expected answer and run under
 * SCOPED_TRACE, so a failure names its case. A WindowSwitcherShortcut can hold out-of-range values
 * in memory, so the conflict, decoding and encoding tests each feed such values in and expect a
 * refusal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VidoDuro/Content/DockShortcut.hpp"
#include "VidoDuro/Content/RunningAppMonitorScope.hpp"
#include "VidoDuro/Content/WindowShortcutRules.hpp"

namespace vidoduro {
namespace {

using M = ShortcutModifiers;
using C = WindowShortcutConflict;

TEST(DockShortcutTable, FixedCombinationsAndTexts) {
  EXPECT_EQ(DockShortcuts::keyCode(DockShortcut::toggleDocks), 2u);
  EXPECT_EQ(DockShortcuts::keyCode(DockShortcut::focusDocks), 3u);
  // Carbon has its own modifier bits, unlike the raw values of ShortcutModifiers: 0x1000 for
  // Control, 0x200 for Shift and 0x100 for Command add up to 0x1300.
  EXPECT_EQ(DockShortcuts::carbonModifiers(DockShortcut::focusDocks), 0x1300u);
  EXPECT_EQ(DockShortcuts::hotKeyID(DockShortcut::focusDocks), 2u);
  EXPECT_EQ(DockShortcuts::symbols(DockShortcut::toggleDocks), "\u2303\u21E7\u2318D");
  EXPECT_EQ(DockShortcuts::spelledOut(DockShortcut::focusDocks), "Control-Shift-Command-F");
  EXPECT_EQ(fromName<DockShortcut>("toggleDocks"), DockShortcut::toggleDocks);
  // Name lookup is case-sensitive, and an unknown name gives nullopt rather than a default.
  EXPECT_EQ(fromName<DockShortcut>("ToggleDocks"), std::nullopt);
  EXPECT_EQ(fromName<RunningAppMonitorScope>("dockDisplay"), RunningAppMonitorScope::dockDisplay);
  EXPECT_EQ(allCases<RunningAppMonitorScope>().front(), RunningAppMonitorScope::allDisplays);
  // Control is 2, Shift 8 and Command 1, so the union is 11; these bits are also what the JSON
  // stores.
  EXPECT_EQ((M::control | M::shift | M::command).rawValue, 11);
}

TEST(WindowShortcutConflicts, FirstRuleThatAppliesWins) {
  struct Case {
    std::uint32_t key;
    M mods;
    std::optional<C> expected;
  };
  // Several rows match more than one rule and so fix the order. Key 56 with bits 16, and key 128
  // without modifiers, must report invalidKey before modifierKey or missingModifier. Control or
  // Option frees key 48 from appSwitcher, while Shift does not. Adding Option to the Dock
  // combination on key 2 turns existingDockShortcut into voiceOver.
  const Case cases[] = {
      {49, M::command, std::nullopt},
      {49, M::shift, C::missingModifier},
      {49, M{}, C::missingModifier},
      {56, M::command, C::modifierKey},
      {54, M::command, C::modifierKey},
      {63, M::command, C::modifierKey},
      {64, M::command, std::nullopt},
      {48, M::command, C::appSwitcher},
      {48, M::command | M::shift, C::appSwitcher},
      {48, M::command | M::control, std::nullopt},
      {48, M::command | M::option, std::nullopt},
      {12, M::control | M::option, C::voiceOver},
      {127, M::control | M::option | M::shift, C::voiceOver},
      {2, M::control | M::option | M::shift | M::command, C::voiceOver},
      {2, M::control | M::shift | M::command, C::existingDockShortcut},
      {3, M::control | M::shift | M::command, C::existingDockShortcut},
      {2, M::control | M::command, std::nullopt},
      {200, M::command, C::invalidKey},
      {56, M{16}, C::invalidKey},
      {128, M{}, C::invalidKey},
  };
  for (const auto& c : cases) {
    // The cast prints the raw value as a number; a byte-sized integer would be streamed as a
    // character.
    SCOPED_TRACE(testing::Message() << c.key << " mods " << int(c.mods.rawValue));
    EXPECT_EQ(WindowShortcutRules::conflict(WindowSwitcherShortcut{c.key, c.mods}), c.expected);
  }
}

TEST(WindowSwitcherShortcutCoding, ReadsOnlyKeysAndModifiersInRange) {
  // 127 and 15 are the highest accepted values, and the unknown member is ignored.
  EXPECT_EQ(json::decode<WindowSwitcherShortcut>(R"({"keyCode":127,"modifiers":15,"other":1})"),
            (WindowSwitcherShortcut{127, M{15}}));
  struct Case {
    const char* text;
    const char* path;
    std::string_view description;
  };
  // Too large, negative, fractional, missing and wrongly typed values share one description per
  // field, so only the path tells which member failed.
  const Case cases[] = {
      {R"({"keyCode":128,"modifiers":1})", "keyCode", ShortcutReasons::keyCodeRange},
      {R"({"keyCode":-1,"modifiers":1})", "keyCode", ShortcutReasons::keyCodeRange},
      {R"({"keyCode":2.5,"modifiers":1})", "keyCode", ShortcutReasons::keyCodeRange},
      {R"({"modifiers":1})", "keyCode", ShortcutReasons::keyCodeRange},
      {R"({"keyCode":1,"modifiers":16})", "modifiers", ShortcutReasons::modifierRange},
      {R"({"keyCode":1})", "modifiers", ShortcutReasons::modifierRange},
      {R"({"keyCode":1,"modifiers":"1"})", "modifiers", ShortcutReasons::modifierRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      json::decode<WindowSwitcherShortcut>(c.text);
      ADD_FAILURE() << "read";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, DecodingError::Kind::dataCorrupted);
      EXPECT_EQ(e.path(), c.path);
      EXPECT_EQ(e.debugDescription, c.description);
    }
  }
}

TEST(ShortcutModifiersCoding, SingleIntegerFromZeroToFifteen) {
  EXPECT_EQ(json::decode<M>("0"), M{});
  EXPECT_EQ(json::decode<M>("9"), M::command | M::shift);
  // 256 would turn into the valid value 0 if it were narrowed to eight bits before the range
  // check, and true must not be read as 1.
  for (const char* text : {"255", "16", "-1", "1.5", "256", "true"}) {
    SCOPED_TRACE(text);
    try {
      json::decode<M>(text);
      ADD_FAILURE() << "read";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.debugDescription, ShortcutReasons::modifierRange);
    }
  }
}

TEST(WindowSwitcherShortcutCoding, WritesInRangeAndRefusesTheRest) {
  EXPECT_EQ(json::encodeToString(WindowSwitcherShortcut{49, M::command | M::option}),
            R"({"keyCode":49,"modifiers":5})");
  // ADD_FAILURE is reached only when encode returns without throwing. The error carries the
  // offending number, here the key code and below the modifier bits.
  try {
    json::encode(WindowSwitcherShortcut{200, M::command});
    ADD_FAILURE();
  } catch (const ShortcutEncodingError& e) {
    EXPECT_EQ(e.value, 200u);
    EXPECT_STREQ(e.what(), "shortcut key code exceeds 127");
  }
  try {
    json::encode(WindowSwitcherShortcut{20, M{16}});
    ADD_FAILURE();
  } catch (const ShortcutEncodingError& e) {
    EXPECT_EQ(e.value, 16u);
    EXPECT_STREQ(e.what(), "unknown shortcut modifier bits");
  }
}

}  // namespace
}  // namespace vidoduro
