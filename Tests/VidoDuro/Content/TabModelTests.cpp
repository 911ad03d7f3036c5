/*
 * Pins down the JSON form, equality and fresh-ID copying of tabs, tab sets and a dock's own-tabs
 * state, and the values and texts of TabError. Values are built with the small local helpers,
 * written with json::encodeToString and read back with json::decode, so that expected texts fix
 * the key order and bad texts fix the kind and path of the error. Bad tab texts start from one
 * readable tab and change a single part, which leaves one possible cause for a failure. The tests
 * share no state and run in any order.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/OwnTabs.hpp"
#include "VidoDuro/Content/TabError.hpp"

namespace vidoduro {
namespace {

// Puts n in the last twelve digits in hexadecimal, so uuid(10) ends in 00000000000A. The parse
// result is dereferenced unchecked, so n must not be negative: a minus sign would take the place
// of a digit.
Uuid uuid(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }

// The one item gets the id 1000 + n, so tab(1) holds item 1001 and tab(2) item 1002, and tabs of
// one set share no item ids.
DockTab tab(int n, std::string name = "Dock") {
  DockTab t;
  t.id = uuid(n);
  t.name = std::move(name);
  t.layout.items.push_back(
      DockItem{.id = uuid(1000 + n), .kind = DockItemKind::app, .path = "/Applications/A.app"});
  return t;
}

// The extra text is pasted directly behind the layout, so it must bring its own leading comma. The
// revision goes in without quotes, which lets a test pass a fraction, a negative number or a
// quoted string. Doubled braces are fmt's escape for single ones.
std::string tabJSON(std::string_view extra, std::string_view revision = "7") {
  return fmt::format(
      R"({{"id":"{}","name":"Work","runningApps":"on","contentRevision":{},"layout":{{"items":[]}}{}}})",
      uuid(1).text(), revision, extra);
}

TEST(DockTabCoding, WritesKeysInOrderAndLeavesOutAbsentColour) {
  DockTab t = tab(1);
  // The writer escapes each slash of the path as \/, and an unset colour leaves no key behind, not
  // even a null.
  EXPECT_EQ(
      json::encodeToString(t),
      fmt::format(
          R"({{"id":"{}","name":"Dock","runningApps":"inherit","contentRevision":0,"layout":{{"items":[{{"id":"{}","kind":"app","path":"\/Applications\/A.app"}}]}}}})",
          uuid(1).text(), uuid(1001).text()));
  t.color = TabColor::indigo;
  t.contentRevision = DockTab::maxRevision;
  const std::string text = json::encodeToString(t);
  // Matching across two keys also fixes the place of the colour, directly before runningApps.
  EXPECT_NE(text.find(R"("color":"indigo","runningApps")"), std::string::npos) << text;
  EXPECT_EQ(json::decode<DockTab>(text), t);  // the largest revision reads back unchanged
}

TEST(DockTabCoding, ColourMayBeMissingOrNullButMustNameAColour) {
  EXPECT_EQ(json::decode<DockTab>(tabJSON("")).color, std::nullopt);
  EXPECT_EQ(json::decode<DockTab>(tabJSON(R"(,"color":null)")).color, std::nullopt);
  EXPECT_EQ(json::decode<DockTab>(tabJSON(R"(,"color":"mint")")).color, TabColor::mint);
  // Caught by hand because EXPECT_THROW checks the type alone, and the kind and path matter here
  // too.
  try {
    json::decode<DockTab>(tabJSON(R"(,"color":"magenta")"));
    FAIL() << "an unknown colour must fail the strict reader";
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind, DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(e.path(), "color");
  }
}

TEST(DockTabCoding, RefusesRevisionsThatAreNoUnsigned64BitInteger) {
  // 18446744073709551616 is 2^64, one more than the largest value accepted below. The last entry
  // is a JSON string, which is refused although its text is a number.
  for (const char* revision : {"-1", "1.5", "18446744073709551616", "\"3\""}) {
    SCOPED_TRACE(revision);
    EXPECT_THROW(json::decode<DockTab>(tabJSON("", revision)), DecodingError);
  }
  EXPECT_EQ(json::decode<DockTab>(tabJSON("", "18446744073709551615")).contentRevision,
            std::numeric_limits<std::uint64_t>::max());
}

TEST(DockTabCoding, EveryKeyButColourIsRequired) {
  for (const char* key : {"id", "name", "runningApps", "contentRevision", "layout"}) {
    SCOPED_TRACE(key);
    // Reading and writing the sample first gives the writer's own spacing, so the needle of quoted
    // key and colon can be found as plain text.
    json::Value v = json::encode(json::decode<DockTab>(tabJSON("")));
    std::string text = json::write(v, json::WriterOptions::protocol);
    const std::string needle = fmt::format("\"{}\":", key);
    const auto at = text.find(needle);
    // Must stop the test here: npos + 1 wraps to 0, so the replace would overwrite the start of
    // the text and the decode would fail for the wrong reason.
    ASSERT_NE(at, std::string::npos);
    // Rename the key so it is missing.
    text.replace(at + 1, std::string(key).size(), std::string(key) + "X");
    EXPECT_THROW(json::decode<DockTab>(text), DecodingError);
  }
}

TEST(DockTabEquality, ComparesEveryFieldAndNamesCanonically) {
  // One code point for the accented letter here, a plain e with a combining accent below:
  // different bytes, yet canonically the same name.
  const DockTab base = tab(1, "Caf\u00e9");
  DockTab decomposed = base;
  decomposed.name = "Cafe\u0301";
  EXPECT_EQ(base, decomposed);
  DockTab revised = base;
  revised.contentRevision = 1;
  EXPECT_NE(base, revised);
  DockTab coloured = base;
  coloured.color = TabColor::red;
  EXPECT_NE(base, coloured);
  DockTab running = base;
  running.runningApps = RunningAppsChoice::off;
  EXPECT_NE(base, running);
  DockTab emptied = base;
  emptied.layout.items.clear();
  EXPECT_NE(base, emptied);
}

TEST(TabColorCases, ThirteenFromRedToGray) {
  const auto cases = allCases<TabColor>();
  ASSERT_EQ(cases.size(), 13u);
  EXPECT_EQ(cases.front(), TabColor::red);
  EXPECT_EQ(cases.back(), TabColor::gray);
  EXPECT_EQ(fromName<TabColor>("teal"), TabColor::teal);
  // Names are matched with regard to case.
  EXPECT_EQ(fromName<TabColor>("Teal"), std::nullopt);
  EXPECT_EQ(fromName<RunningAppsChoice>("inherit"), RunningAppsChoice::inherit);
  EXPECT_EQ(fromName<RunningAppsChoice>("maybe"), std::nullopt);
}

TEST(DockTabSetCoding, RoundTripsAndFailsOnOneUnreadableTab) {
  DockTabSet set{uuid(50), uuid(2), {tab(1), tab(2)}};
  const std::string text = json::encodeToString(set);
  EXPECT_EQ(json::decode<DockTabSet>(text), set);
  // Searching backwards from position 0 can match at the start only, so a result of 0 means that
  // the text begins with this prefix.
  EXPECT_EQ(text.rfind(fmt::format(R"({{"id":"{}","primaryTabID":"{}","tabs":[)", uuid(50).text(),
                                   uuid(2).text()),
                       0),
            0u);

  // The first tab is sound and the second has nothing but an id, so the error must carry index 1
  // and the first key found missing, name.
  const std::string broken =
      fmt::format(R"({{"id":"{}","primaryTabID":"{}","tabs":[{},{{"id":"{}"}}]}})", uuid(50).text(),
                  uuid(1).text(), tabJSON(""), uuid(3).text());
  try {
    json::decode<DockTabSet>(broken);
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind, DecodingError::Kind::keyNotFound);
    EXPECT_EQ(e.path(), "tabs[1].name");
  }
  // Neither the count of tabs nor the primary tab is checked by the reader.
  const std::string empty = fmt::format(R"({{"id":"{}","primaryTabID":"{}","tabs":[]}})",
                                        uuid(50).text(), uuid(9).text());
  EXPECT_TRUE(json::decode<DockTabSet>(empty).tabs.empty());
}

TEST(DockTabSetFreshIDs, FollowsThePrimaryTabAndRestartsRevisions) {
  // The primary tab is the second one, so a copy that simply chose its first tab would be caught.
  DockTabSet set{uuid(50), uuid(2), {tab(1, "A"), tab(2, "B")}};
  set.tabs[0].contentRevision = 4;
  set.tabs[1].contentRevision = 9;
  set.tabs[1].color = TabColor::pink;
  const DockTabSet fresh = set.withFreshIDs();
  ASSERT_EQ(fresh.tabs.size(), 2u);
  EXPECT_NE(fresh.id, set.id);
  EXPECT_EQ(fresh.primaryTabID, fresh.tabs[1].id);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NE(fresh.tabs[i].id, set.tabs[i].id);
    EXPECT_EQ(fresh.tabs[i].contentRevision, 0u);
    EXPECT_EQ(fresh.tabs[i].name, set.tabs[i].name);
    // Items get new ids as well; sameContent still holds, so it does not count those ids.
    EXPECT_NE(fresh.tabs[i].layout.items[0].id, set.tabs[i].layout.items[0].id);
    EXPECT_TRUE(fresh.tabs[i].layout.sameContent(set.tabs[i].layout));
  }
  EXPECT_EQ(fresh.tabs[1].color, TabColor::pink);

  set.primaryTabID = uuid(77);  // names no tab: the copy's primary names none either
  const DockTabSet orphan = set.withFreshIDs();
  for (const auto& t : orphan.tabs) EXPECT_NE(orphan.primaryTabID, t.id);
}

TEST(OwnTabsCoding, RoundTripsBothStates) {
  const OwnTabs none = OwnTabs::uninitialized();
  EXPECT_EQ(json::encodeToString(none), R"({"state":"uninitialized"})");
  EXPECT_EQ(json::decode<OwnTabs>(json::encodeToString(none)), none);
  const OwnTabs own = OwnTabs::initialized(DockTabSet{uuid(50), uuid(1), {tab(1)}});
  EXPECT_EQ(json::decode<OwnTabs>(json::encodeToString(own)), own);
  EXPECT_NE(own, none);
  EXPECT_EQ(OwnTabs{}, none);
}

TEST(OwnTabsCoding, RefusesStatesThatDoNotFitTheirSet) {
  struct Case {
    const char* text;
    DecodingError::Kind kind;
    const char* path;
    const char* description;  // empty: not checked
  };
  // The first two cases show that the key itself is refused for an uninitialized state, whether it
  // holds null or an object.
  const Case cases[] = {
      {R"({"state":"uninitialized","set":null})", DecodingError::Kind::dataCorrupted, "set",
       "uninitialized has no set"},
      {R"({"state":"uninitialized","set":{}})", DecodingError::Kind::dataCorrupted, "set",
       "uninitialized has no set"},
      {R"({"state":"initialized"})", DecodingError::Kind::keyNotFound, "set", ""},
      {R"({"state":"open"})", DecodingError::Kind::dataCorrupted, "state", ""},
      {R"({})", DecodingError::Kind::keyNotFound, "state", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      json::decode<OwnTabs>(c.text);
      ADD_FAILURE() << "read";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.path(), c.path);
      // An empty description skips the text comparison where the wording is not part of the test.
      if (*c.description) {
        EXPECT_EQ(e.debugDescription, c.description);
      }
    }
  }
}

TEST(TabErrorValue, EqualityFollowsCaseAndPayloadAndTextIsTheReadersForm) {
  EXPECT_EQ(TabError::capacityExceeded("sharedTabs.tabs", 12, 13),
            TabError::capacityExceeded("sharedTabs.tabs", 12, 13));
  EXPECT_NE(TabError::capacityExceeded("sharedTabs.tabs", 12, 13),
            TabError::capacityExceeded("sharedTabs.tabs", 12, 14));
  EXPECT_NE(TabError::invalidStructure("a"), TabError::invalidStructure("b"));
  EXPECT_NE(TabError::missingTab(), TabError::missingSet());
  EXPECT_EQ(TabError::lastTab(), TabError::lastTab());
  EXPECT_STREQ(TabError::invalidStructure("tab.id").what(), "tab.id: invalid structure");
  // The limit comes before the count found in the arguments, while the text names the count first:
  // 300, 400 becomes "400 where at most 300 fit".
  EXPECT_STREQ(TabError::capacityExceeded("sharedTabs.items", 300, 400).what(),
               "sharedTabs.items: 400 where at most 300 fit");
  // Errors without a payload give just their case name.
  EXPECT_STREQ(TabError::missingTab().what(), "missingTab");
  EXPECT_STREQ(TabError::revisionOverflow().what(), "revisionOverflow");
}

}  // namespace
}  // namespace vidoduro
