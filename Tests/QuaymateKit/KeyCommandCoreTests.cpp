/*
 * Checks how a key command reaches another application: by pressing the matching item in its menu
 * bar or, failing that, by posting key events to its process. The send makes both key events
 * first, then asks whether the target is allowed, then searches the menus, waiting and looking
 * again while the item is disabled. KeyFixture joins a simulated desktop, a recording keyboard and
 * a counted wait, so a test can tell which route was taken and after how many retries. The retry
 * loop is also tested by itself with scripted answers.
 */
#include <gtest/gtest.h>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/Keyboard/Keyboard.hpp"
#include "Platform/PlatformTestSupport.hpp"
#include "QuaymateKit/KeyCommandCore.hpp"

namespace {

namespace kc = quaymatekit::KeyCommandCore;
using platform::KeyboardEvent;
using Posted = platform::SimulatedKeyboard::Posted;

// Undo and Redo share the key Z and differ only in modifiers. Copy has a lowercase key and no
// modifiers entry, and Paste starts out disabled. Deep Copy lies one level too far down to be
// found, and Bare has no menus at all.
constexpr auto desktop = R"({
  "apps": [
    {"pid": 600, "name": "Editor", "menus": [
      {"title": "Apple", "items": [{"title": "About"}]},
      {"title": "Edit", "items": [
        {"title": "Undo", "key": "Z", "modifiers": 0},
        {"title": "Redo", "key": "Z", "modifiers": 1},
        {"title": "Copy", "key": "c"},
        {"title": "Paste", "key": "V", "enabled": false}
      ]}
    ]},
    {"pid": 601, "name": "Deep", "menus": [
      {"title": "Edit", "items": [{"title": "More", "items": [{"title": "Deep Copy", "key": "C"}]}]}
    ]},
    {"pid": 602, "name": "Bare"}
  ]
})";

// The wait callable captures this, so a fixture must not be copied or moved: the copy's wait would
// still count in the original.
struct KeyFixture {
  platformtest::Desk desk = platformtest::Desk::fromJson(desktop);
  platform::SimulatedKeyboard keyboard;
  int waits = 0;
  std::function<void()> onWait;
  std::function<void()> wait = [this] {
    // Counted before the hook runs, so onWait sees the number of the wait in progress, which is 2
    // during the second.
    ++waits;
    if (onWait) onWait();
  };

  kc::Outcome send(std::uint16_t key, std::uint64_t flags, platform::Pid pid, bool allowed = true) {
    return kc::send(desk.ax(), keyboard, key, flags, pid, [allowed] { return allowed; }, wait);
  }
  // Keeps the titles of press actions only, in the order in which the model recorded them.
  std::vector<std::string> pressed() const {
    std::vector<std::string> out;
    for (const auto& record : desk.model->actions()) {
      if (record.action == "AXPress") out.push_back(record.title);
    }
    return out;
  }
  void setEnabled(platform::Pid pid, std::string_view title, bool enabled) {
    // A title that is not in the menus makes value() throw, so a misspelt name fails the test
    // instead of changing nothing.
    const auto id = desk.model->menuItem(pid, title).value();
    std::lock_guard lock(desk.model->mutex);
    desk.model->nodes.at(id).enabled = enabled;
  }
};

TEST(KeyCommandCore, ProtocolCommandsMapToTheirKeys) {
  EXPECT_EQ(kc::keyStroke(vidoduro::HelperKeyCommand::copy), (kc::KeyStroke{8, 0x100000}));
  EXPECT_EQ(kc::keyStroke(vidoduro::HelperKeyCommand::paste), (kc::KeyStroke{9, 0x100000}));
  EXPECT_EQ(kc::keyStroke(vidoduro::HelperKeyCommand::undo), (kc::KeyStroke{6, 0x100000}));
  // Redo is undo's key 6 with 0x20000 added to the flags, so only the flags tell the two apart.
  EXPECT_EQ(kc::keyStroke(vidoduro::HelperKeyCommand::redo), (kc::KeyStroke{6, 0x120000}));
}

TEST(KeyCommandCore, PressesTheMatchingMenuItemOrPostsTheKeys) {
  struct Case {
    const char* name;
    std::uint16_t key;
    std::uint64_t flags;
    platform::Pid pid;
    std::vector<std::string> pressed;  // empty: the keys are posted
    int waits;
  };
  // Flags 0x100000 go with modifier mask 0 and 0x120000 with mask 1, which is how Undo and Redo
  // are told apart. Disabled Paste is looked up four times with three waits between. The other
  // rows that post have no item to wait for, so they fall back to the keys at once.
  const Case cases[] = {
      {"copy, lowercase key character", 8, 0x100000, 600, {"Copy"}, 0},
      {"undo presses only the mask-0 item", 6, 0x100000, 600, {"Undo"}, 0},
      {"redo presses only the mask-1 item", 6, 0x120000, 600, {"Redo"}, 0},
      {"item that stays disabled", 9, 0x100000, 600, {}, 3},
      {"key outside the table", 0, 0x100000, 600, {}, 0},
      {"flags without Command", 8, 0x20000, 600, {}, 0},
      {"item only inside a submenu", 8, 0x100000, 601, {}, 0},
      {"no menu bar", 8, 0x100000, 602, {}, 0},
      {"no such process", 8, 0x100000, 4242, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    // Both routes report sent, even for a process that does not exist, so the outcome alone does
    // not show which was taken. The pressed titles and the posted events do.
    EXPECT_EQ(f.send(c.key, c.flags, c.pid), kc::Outcome::sent);
    EXPECT_EQ(f.pressed(), c.pressed);
    EXPECT_EQ(f.waits, c.waits);
    if (c.pressed.empty()) {
      // Key down comes before key up, both carry the same flags, and both go to the process rather
      // than to the whole system.
      EXPECT_EQ(f.keyboard.posted(), (std::vector<Posted>{{c.pid, KeyboardEvent{c.key, true, c.flags}},
                                                          {c.pid, KeyboardEvent{c.key, false, c.flags}}}));
    } else {
      EXPECT_TRUE(f.keyboard.posted().empty());
    }
  }
}

TEST(KeyCommandCore, AnItemEnabledWithinTheRetriesIsPressed) {
  KeyFixture f;
  f.onWait = [&] {
    // Enabled during the second wait, so the third look finds it and the last retry goes unused.
    if (f.waits == 2) f.setEnabled(600, "Paste", true);
  };
  EXPECT_EQ(f.send(9, 0x100000, 600), kc::Outcome::sent);
  EXPECT_EQ(f.pressed(), std::vector<std::string>{"Paste"});
  EXPECT_EQ(f.waits, 2);
  EXPECT_TRUE(f.keyboard.posted().empty());
}

TEST(KeyCommandCore, UnreadableMenuAttributesAndARefusedPress) {
  struct Case {
    const char* name;
    const char* item;                   // the menu item changed
    std::function<void(platform::simulation::Node&)> change;
    std::uint16_t key;
    std::uint64_t flags;
    std::vector<std::string> pressed;  // empty: the keys are posted
    int waits;
  };
  const Case cases[] = {
      // Unreadable modifiers count as 0: the undo item still matches undo, never redo.
      {"unreadable modifiers match mask 0", "Undo",
       [](platform::simulation::Node& n) { n.unreadable.insert(std::string(platform::ax::name::menuItemCmdModifiers)); }, 6,
       0x100000, {"Undo"}, 0},
      {"unreadable modifiers are not mask 1", "Redo",
       [](platform::simulation::Node& n) { n.unreadable.insert(std::string(platform::ax::name::menuItemCmdModifiers)); }, 6,
       0x120000, {}, 0},
      // An enabled state that cannot be read counts as disabled: four searches, then the keys.
      {"unreadable enabled state", "Copy",
       [](platform::simulation::Node& n) { n.unreadable.insert(std::string(platform::ax::name::enabled)); }, 8, 0x100000, {}, 3},
      {"refused press posts the keys", "Copy",
       [](platform::simulation::Node& n) { n.errors["perform:AXPress"] = platform::ax::code::cannotComplete; }, 8, 0x100000, {},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    {
      // Only the named item is altered, and before the send, so the other items still behave as
      // the desktop describes.
      const auto id = f.desk.model->menuItem(600, c.item).value();
      std::lock_guard lock(f.desk.model->mutex);
      c.change(f.desk.model->nodes.at(id));
    }
    EXPECT_EQ(f.send(c.key, c.flags, 600), kc::Outcome::sent);
    EXPECT_EQ(f.waits, c.waits);
    if (c.pressed.empty()) {
      EXPECT_EQ(f.keyboard.posted(), (std::vector<Posted>{{600, KeyboardEvent{c.key, true, c.flags}},
                                                          {600, KeyboardEvent{c.key, false, c.flags}}}));
    } else {
      EXPECT_EQ(f.pressed(), c.pressed);
      EXPECT_TRUE(f.keyboard.posted().empty());
    }
  }
}

TEST(KeyCommandCore, RefusedTargetOrMissingEventsDoNothing) {
  {
    KeyFixture f;
    EXPECT_EQ(f.send(8, 0x100000, 600, false), kc::Outcome::targetRefused);
    // Two events made although nothing was sent: they are created before the target is checked.
    EXPECT_EQ(f.keyboard.eventsMade(), 2);
    EXPECT_TRUE(f.pressed().empty());
    EXPECT_TRUE(f.keyboard.posted().empty());
  }
  // 0 fails the event source, 1 fails both events and 2 fails just one of them. A single missing
  // event is enough to stop the send, so a lone key down is never posted.
  for (const int failing : {0, 1, 2}) {
    SCOPED_TRACE(failing);
    KeyFixture f;
    if (failing == 0) f.keyboard.setSourceFails(true);
    if (failing == 1) f.keyboard.setEventFails(true, true);
    if (failing == 2) f.keyboard.setEventFails(false, true);
    bool asked = false;
    // The callback would allow the target, so eventsUnavailable cannot come from a refusal. The
    // flag shows that the question was not even asked.
    EXPECT_EQ(kc::send(f.desk.ax(), f.keyboard, 8, 0x100000, 600, [&] { return asked = true; }, f.wait),
              kc::Outcome::eventsUnavailable);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(f.pressed().empty());
    EXPECT_TRUE(f.keyboard.posted().empty());
  }
}

TEST(KeyCommandCore, EnabledMenuItemRetries) {
  struct Case {
    const char* name;
    int retries;
    std::vector<std::optional<bool>> answers;  // nothing: not found; false: disabled
    std::optional<int> expected;               // the attempt whose item is answered
    int lookups, waits;
  };
  // Retries count the looks after the first, so 3 allows four looks and three waits, and a
  // negative number acts as 0. Where a true follows the last expected look, it is there to be
  // found by a loop that goes on too long, which would then give an answer instead of nothing.
  const Case cases[] = {
      {"found enabled at once", 3, {true}, 0, 1, 0},
      {"enabled on the third look", 3, {false, false, true}, 2, 3, 2},
      {"disabled four times", 3, {false, false, false, false, true}, std::nullopt, 4, 3},
      {"not found ends at once", 3, {std::nullopt, true}, std::nullopt, 1, 0},
      {"negative retries look once", -2, {false, true}, std::nullopt, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int lookups = 0, waits = 0;
    const auto found = kc::enabledMenuItem<int>(c.retries, [&] { ++waits; },
                                                [&]() -> std::optional<std::pair<int, bool>> {
                                                  // at() throws when the loop looks more often than
                                                  // the case has answers.
                                                  const auto answer = c.answers.at(lookups);
                                                  // The attempt number serves as the item, so the
                                                  // result shows which look it came from: answers
                                                  // false, false, true give 2.
                                                  const int attempt = lookups++;
                                                  if (!answer) return std::nullopt;
                                                  return std::make_pair(attempt, *answer);
                                                });
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(lookups, c.lookups);
    EXPECT_EQ(waits, c.waits);
  }
}

}  // namespace
