/*
 * Checks a store of shelves, each a list of file entries with a modified date, kept under the text
 * of a UUID. The edits take their date from the caller as seconds, so no clock is involved. Text
 * is read in two ways: read and decode skip bad entries and shelves and answer a broken document
 * with empty contents, while json::decode is strict. Up to 100 entries on a shelf and 32 shelves
 * are kept, both when adding and when reading. The last tests compare the written text exactly and
 * read it back.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "VidoDuro/Content/ShelfContents.hpp"

namespace vidoduro {
namespace {

// The number is written in hexadecimal, so uuid(11) ends in 0B. The result of parse is
// dereferenced unchecked, so the number must be one that gives valid text.
Uuid uuid(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }

// The same number gives an equal entry each time, so tests can rebuild an entry to compare with
// it. Identities start at 1000 to stay clear of the low numbers used for shelves.
ShelfEntry entry(int n, std::string path = "") {
  if (path.empty()) path = fmt::format("/Users/me/file{}.txt", n);
  return ShelfEntry{uuid(1000 + n), path, fmt::format("file{}", n), std::nullopt};
}

// Ranges that do not overlap share neither identities nor paths, so a second call starting where
// the first ended adds only new files.
std::vector<ShelfEntry> entries(int from, int count) {
  std::vector<ShelfEntry> out;
  for (int i = from; i < from + count; ++i) out.push_back(entry(i));
  return out;
}

// A shelf document with one member per given key, each with `count` readable entries.
std::string document(const std::vector<std::pair<std::string, std::string>>& shelves, int count = 1) {
  std::string out = R"({"version":1,"shelves":{)";
  bool first = true;
  for (const auto& [key, modified] : shelves) {
    if (!first) out += ',';
    first = false;
    std::string list;
    for (int i = 0; i < count; ++i) {
      // Every shelf gets the same identities and paths. That is fine because repeats are looked
      // for within one shelf, not across shelves.
      list += fmt::format(R"({}{{"id":"{}","path":"/f{}","name":"n{}"}})", i ? "," : "", uuid(5000 + i).text(), i, i);
    }
    // An empty date leaves the "modified" member out altogether instead of writing an empty text,
    // which makes an undated shelf.
    out += fmt::format(R"("{}":{{"entries":[{}]{}}})", key, list,
                       modified.empty() ? "" : fmt::format(R"(,"modified":"{}")", modified));
  }
  return out + "}}";
}

const Uuid shelfA = uuid(1);
const Uuid shelfB = uuid(2);

// ---- add

TEST(ShelfAdd, CreatesMissingShelfStampedWithTheDate) {
  ShelfContents contents;
  // The first number counts the entries added and the second those refused because the shelf is
  // full.
  EXPECT_EQ(contents.add(entries(0, 3), shelfA, 500), (ShelfContents::AddResult{3, 0}));
  ASSERT_EQ(contents.shelves.count(shelfA.text()), 1u);
  EXPECT_EQ(contents.shelves.at(shelfA.text()).modified, 500);
  EXPECT_EQ(contents.entries(shelfA), entries(0, 3));
  EXPECT_TRUE(contents.entries(shelfB).empty());
}

TEST(ShelfAdd, NothingAddedChangesNothing) {
  ShelfContents contents;
  contents.add(entries(0, 2), shelfA, 100);
  const ShelfContents before = contents;

  SCOPED_TRACE("empty list");
  EXPECT_EQ(contents.add({}, shelfA, 900), (ShelfContents::AddResult{0, 0}));
  EXPECT_EQ(contents.add({}, shelfB, 900), (ShelfContents::AddResult{0, 0}));
  EXPECT_EQ(contents, before);  // no empty shelf B stored

  // The earlier trace is still in scope, so a failure from here on shows both labels and the later
  // one applies.
  SCOPED_TRACE("paths already on the shelf, under new ids");
  std::vector<ShelfEntry> again = entries(0, 2);
  // Repeats are recognised by path, so fresh identities do not get the same files in twice.
  again[0].id = uuid(77);
  again[1].id = uuid(78);
  EXPECT_EQ(contents.add(again, shelfA, 900), (ShelfContents::AddResult{0, 0}));
  EXPECT_EQ(contents, before);
}

TEST(ShelfAdd, FullShelfRefusesAndKeepsItsDate) {
  struct Case {
    int existing, given;
    ShelfContents::AddResult result;
    double modified;
  };
  // With 99 on the shelf, one of three fits, two are refused and the date becomes 900. A full
  // shelf takes none and keeps its date of 100, since nothing changed.
  const Case cases[] = {{99, 3, {1, 2}, 900}, {100, 4, {0, 4}, 100}, {0, 120, {100, 20}, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} on the shelf, {} given", c.existing, c.given));
    ShelfContents contents;
    // With nothing to put on first, the shelf does not exist yet and the add under test creates
    // it.
    if (c.existing) contents.add(entries(0, c.existing), shelfA, 100);
    EXPECT_EQ(contents.add(entries(c.existing, c.given), shelfA, 900), c.result);
    EXPECT_EQ(contents.entries(shelfA).size(), static_cast<std::size_t>(c.existing + c.result.added));
    EXPECT_EQ(contents.shelves.at(shelfA.text()).modified, c.modified);
  }
}

TEST(ShelfAdd, RepeatedPathInOneCallIsSkippedSilently) {
  ShelfContents contents;
  const ShelfEntry first = entry(1, "/a");
  ShelfEntry second = entry(2, "/a");
  // The second entry repeats the path of the first and is neither added nor refused, so it shows
  // up in neither number. The first one keeps its place and identity.
  EXPECT_EQ(contents.add({first, second, entry(3, "/b")}, shelfA, 1), (ShelfContents::AddResult{2, 0}));
  EXPECT_EQ(contents.entries(shelfA), (std::vector<ShelfEntry>{first, entry(3, "/b")}));
}

TEST(ShelfAdd, CanonicallyEquivalentPathsAreOnePath) {
  ShelfContents contents;
  contents.add({entry(1, "/Caf\u00e9")}, shelfA, 1);
  // One path spells é as a single code point, the other as an e followed by a combining accent.
  // The bytes differ, yet they count as the same file.
  EXPECT_EQ(contents.add({entry(2, "/Cafe\u0301")}, shelfA, 2), (ShelfContents::AddResult{0, 0}));
  EXPECT_EQ(contents.entries(shelfA).size(), 1u);
}

TEST(ShelfAdd, ThirtyThirdShelfEvictsTheOldestOther) {
  // The second date is older than those of all 32 existing shelves. The new shelf must still stay,
  // because the one to go is chosen among the others.
  for (const double newDate : {10000.0, -1.0}) {
    SCOPED_TRACE(fmt::format("new shelf dated {}", newDate));
    ShelfContents contents;
    // The dates run from 1000 down to 969, so shelf 131 is the oldest and shelf 130, dated 970,
    // has to survive.
    for (int i = 0; i < 32; ++i) contents.add({entry(i)}, uuid(100 + i), 1000 - i);  // uuid(131) is oldest
    ASSERT_EQ(contents.shelves.size(), 32u);
    EXPECT_EQ(contents.add({entry(99)}, uuid(400), newDate), (ShelfContents::AddResult{1, 0}));
    EXPECT_EQ(contents.shelves.size(), 32u);
    EXPECT_EQ(contents.shelves.count(uuid(131).text()), 0u);
    EXPECT_EQ(contents.shelves.count(uuid(400).text()), 1u);
    EXPECT_EQ(contents.shelves.count(uuid(130).text()), 1u);
  }
}

// ---- remove, clear, update

TEST(ShelfRemove, RemovesByIdKeepingOrderAndDeletesAnEmptiedShelf) {
  ShelfContents contents;
  contents.add(entries(0, 4), shelfA, 100);

  // Removing nothing returns false and leaves the date alone.
  EXPECT_FALSE(contents.remove({uuid(9999)}, shelfA, 300));
  EXPECT_EQ(contents.shelves.at(shelfA.text()).modified, 100);
  EXPECT_FALSE(contents.remove({entry(0).id}, shelfB, 300));

  // One matching identity is enough for a change; unknown ones in the same call are ignored.
  EXPECT_TRUE(contents.remove({entry(1).id, entry(3).id, uuid(9999)}, shelfA, 300));
  EXPECT_EQ(contents.entries(shelfA), (std::vector<ShelfEntry>{entry(0), entry(2)}));
  EXPECT_EQ(contents.shelves.at(shelfA.text()).modified, 300);

  EXPECT_TRUE(contents.remove({entry(0).id, entry(2).id}, shelfA, 400));
  // A shelf without entries is not kept, so its key goes along with the last entry.
  EXPECT_EQ(contents.shelves.count(shelfA.text()), 0u);
}

TEST(ShelfClear, RemovesTheWholeShelf) {
  ShelfContents contents;
  contents.add(entries(0, 2), shelfA, 1);
  contents.add(entries(0, 2), shelfB, 1);
  EXPECT_TRUE(contents.clear(shelfA));
  // A second clear finds no shelf and reports that nothing changed.
  EXPECT_FALSE(contents.clear(shelfA));
  EXPECT_TRUE(contents.entries(shelfA).empty());
  EXPECT_EQ(contents.entries(shelfB).size(), 2u);
}

TEST(ShelfUpdate, ReplacesInPlaceWithoutStamping) {
  ShelfContents contents;
  contents.add(entries(0, 3), shelfA, 100);

  ShelfEntry renamed = entry(1);
  renamed.name = "renamed";
  renamed.bookmark = Bytes{1, 2, 3};
  ShelfEntry moved = entry(2, "/elsewhere/file2.txt");
  // Has the identity of entry 2 but the path of entry 0. Accepting it would put one path on the
  // shelf twice.
  ShelfEntry clash = entry(2);
  clash.path = entry(0).path;  // the path of another entry
  ShelfEntry stranger = entry(50);

  struct Case {
    const char* what;
    ShelfEntry given;
    Uuid shelf;
    bool changed;
  };
  // The cases run in order on the same contents, and accepted updates carry over to later ones.
  // When the clash is tried, entry 2 has already moved to its new path.
  const Case cases[] = {
      {"identical entry", entry(0), shelfA, false},
      {"new name and bookmark", renamed, shelfA, true},
      {"new path of its own", moved, shelfA, true},
      {"path of another entry", clash, shelfA, false},
      {"no entry with the id", stranger, shelfA, false},
      {"no such shelf", renamed, shelfB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShelfContents before = contents;
    EXPECT_EQ(contents.update(c.given, c.shelf), c.changed);
    if (c.changed) {
      const auto list = contents.entries(shelfA);
      const auto found = std::find_if(list.begin(), list.end(), [&](const ShelfEntry& e) { return e.id == c.given.id; });
      ASSERT_NE(found, list.end());
      EXPECT_EQ(*found, c.given);
      // The entry is replaced rather than appended, so the shelf keeps its three entries.
      EXPECT_EQ(list.size(), 3u);
    } else {
      EXPECT_EQ(contents, before);
    }
    // An update never touches the date, whether it was accepted or not.
    EXPECT_EQ(contents.shelves.at(shelfA.text()).modified, 100);
  }
  // The edits kept the order of the shelf.
  const auto list = contents.entries(shelfA);
  EXPECT_EQ(list[0], entry(0));
  EXPECT_EQ(list[1], renamed);
  EXPECT_EQ(list[2], moved);
}

// ---- reading

TEST(ShelfRead, WholeDocumentFaultsGiveEmptyContentsMarkedUnreadable) {
  const std::string a = shelfA.text();
  // These are faults of the document's structure: a shelf without an entry list, or with a date
  // that is not a readable text. They empty the whole result, unlike a fault in a single entry,
  // which costs only that entry.
  const char* const unreadable[] = {
      "not json",
      "",
      "[1, 2]",
      R"({"shelves": [1]})",
      R"({"shelves": {"X": 3}})",
      R"({"shelves": {"00000000-0000-4000-8000-000000000001": {"modified": "2024-01-01T00:00:00Z"}}})",
      R"({"shelves": {"00000000-0000-4000-8000-000000000001": {"entries": {}}}})",
      R"({"shelves": {"00000000-0000-4000-8000-000000000001": {"entries": [], "modified": "yesterday"}}})",
      R"({"shelves": {"00000000-0000-4000-8000-000000000001": {"entries": [], "modified": 12}}})",
      // A structural fault in a shelf that would be skipped still fails the document.
      R"({"shelves": {"not-a-uuid": {"entries": 1}, "00000000-0000-4000-8000-000000000001": {"entries": []}}})",
  };
  for (const char* text : unreadable) {
    SCOPED_TRACE(text);
    const ShelfContents::Reading reading = ShelfContents::read(text);
    EXPECT_TRUE(reading.unreadable());
    EXPECT_EQ(reading.contents, ShelfContents{});
    EXPECT_EQ(reading.contents.version, 1);
    // decode gives the same empty contents but no sign of the failure; a caller who needs to tell
    // a broken document from an empty one has to use read.
    EXPECT_EQ(ShelfContents::decode(std::string_view(text)), ShelfContents{});
  }
  // These hold no shelves but are sound, so they must not be marked unreadable. A higher version
  // number and a key that is no UUID are tolerated as well.
  const char* const empty[] = {"{}", R"({"version": 1})", R"({"shelves": null})", R"({"shelves": {}})",
                               R"({"version": 7, "shelves": {"not-a-uuid": {"entries": []}}})"};
  for (const char* text : empty) {
    SCOPED_TRACE(text);
    const ShelfContents::Reading reading = ShelfContents::read(text);
    EXPECT_FALSE(reading.unreadable());
    EXPECT_EQ(reading.contents, ShelfContents{});
  }
}

TEST(ShelfRead, LeavesOutUnreadableEmptyAndRepeatedEntries) {
  const std::string a = shelfA.text();
  // Two of the eight entries survive, /one and /five. The others lack a name, have an empty path,
  // a bad identity or an undecodable bookmark, are a bare number, or repeat the path /one.
  const std::string text = fmt::format(R"({{"version": 7, "shelves": {{"{}": {{"modified": "2024-05-06T07:08:09Z", "entries": [
      {{"id": "{}", "path": "/one", "name": "One", "bookmark": "AQID"}},
      {{"id": "{}", "path": "/two"}},
      {{"id": "{}", "path": "", "name": "empty"}},
      {{"id": "not a uuid", "path": "/three", "name": "Three"}},
      {{"id": "{}", "path": "/four", "name": "Four", "bookmark": "*bad*"}},
      7,
      {{"id": "{}", "path": "/one", "name": "Again"}},
      {{"id": "{}", "path": "/five", "name": "Five", "bookmark": null}}]}}}}}})",
                                       a, uuid(11).text(), uuid(12).text(), uuid(13).text(), uuid(14).text(),
                                       uuid(15).text(), uuid(16).text());
  const ShelfContents::Reading reading = ShelfContents::read(text);
  // The failure is dereferenced only when the assertion fails, which is when it holds a value.
  ASSERT_FALSE(reading.unreadable()) << *reading.failure;
  // The document says 7, but the contents carry 1, the version that is written.
  EXPECT_EQ(reading.contents.version, 1);
  // "AQID" is Base64 for the bytes 1, 2, 3. A bookmark of null counts as no bookmark and does not
  // spoil its entry.
  const std::vector<ShelfEntry> expected{{uuid(11), "/one", "One", Bytes{1, 2, 3}}, {uuid(16), "/five", "Five", std::nullopt}};
  EXPECT_EQ(reading.contents.entries(shelfA), expected);
  EXPECT_EQ(reading.contents.shelves.at(a).modified, 1714979289);
}

TEST(ShelfRead, SkipsShelvesWithBadKeysOrNothingLeft) {
  const std::string a = shelfA.text();
  // One of four shelves is kept. The others have a key that is no UUID, lose both their entries,
  // or had none to begin with.
  const std::string text = fmt::format(R"({{"shelves": {{
      "{}": {{"entries": [{{"id": "{}", "path": "/x", "name": "x"}}]}},
      "shelf-one": {{"entries": [{{"id": "{}", "path": "/y", "name": "y"}}]}},
      "{}": {{"entries": [{{"path": "/z"}}, {{"id": "{}", "path": "", "name": "z"}}]}},
      "{}": {{"entries": []}}}}}})",
                                       a, uuid(20).text(), uuid(21).text(), uuid(3).text(), uuid(22).text(),
                                       uuid(4).text());
  const ShelfContents contents = ShelfContents::decode(std::string_view(text));
  ASSERT_EQ(contents.shelves.size(), 1u);
  EXPECT_EQ(contents.shelves.begin()->first, a);
  // A shelf without a date is still read, and gets the oldest date there is for it.
  EXPECT_EQ(contents.shelves.begin()->second.modified, ShelfContents::distantPast);
}

TEST(ShelfRead, OnlyHyphenatedUuidTextNamesAShelf) {
  // Upper and lower case both pass, but the hyphens are required, and braces, blanks or a letter
  // beyond F make the key invalid. A bad key costs only its shelf and leaves the document
  // readable.
  const struct {
    const char* key;
    bool kept;
  } cases[] = {
      {"0A1B2C3D-0000-4000-8000-00000000ABCD", true},
      {"0a1b2c3d-0000-4000-8000-00000000abcd", true},
      {"0A1B2C3D00004000800000000000ABCD", false},
      {"{0A1B2C3D-0000-4000-8000-00000000ABCD}", false},
      {" 0A1B2C3D-0000-4000-8000-00000000ABCD", false},
      {"0A1B2C3D-0000-4000-8000-00000000ABCG", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const ShelfContents::Reading reading = ShelfContents::read(document({{c.key, "2024-01-01T00:00:00Z"}}));
    EXPECT_FALSE(reading.unreadable());
    EXPECT_EQ(reading.contents.shelves.size(), c.kept ? 1u : 0u);
  }
}

TEST(ShelfRead, AModifiedDateOfNullIsTheDistantPast) {
  // Null is treated like a missing date, whereas a number or unreadable text in the same place
  // fails the document.
  const std::string text = fmt::format(R"({{"shelves": {{"{}": {{"entries": [{{"id": "{}", "path": "/x", "name": "x"}}],
      "modified": null}}}}}})", shelfA.text(), uuid(20).text());
  const ShelfContents::Reading reading = ShelfContents::read(text);
  ASSERT_FALSE(reading.unreadable());
  ASSERT_EQ(reading.contents.shelves.count(shelfA.text()), 1u);
  EXPECT_EQ(reading.contents.shelves.at(shelfA.text()).modified, ShelfContents::distantPast);
}

TEST(ShelfRead, KeysAreKeptAsUpperCaseUuidText) {
  const std::string lower = "0a1b2c3d-0000-4000-8000-00000000abcd";
  const Uuid id = *Uuid::parse(lower);
  const ShelfContents contents = ShelfContents::decode(std::string_view(document({{lower, "2024-01-01T00:00:00Z"}})));
  // The lookup goes by identity, whose text is in upper case, so it finds the shelf only because
  // the key was converted on reading.
  EXPECT_EQ(contents.entries(id).size(), 1u);
  ASSERT_EQ(contents.shelves.size(), 1u);
  EXPECT_EQ(contents.shelves.begin()->first, "0A1B2C3D-0000-4000-8000-00000000ABCD");
  // Editing the shelf read from a lower-case key acts on that shelf, not on a second one.
  ShelfContents edited = contents;
  edited.add({entry(1)}, id, 5);
  EXPECT_EQ(edited.shelves.size(), 1u);
  // The added path differs from the "/f0" that was read, so both entries stay.
  EXPECT_EQ(edited.entries(id).size(), 2u);
}

TEST(ShelfRead, TwoKeysForOneShelfKeepTheLaterModified) {
  const std::string upper = "0A1B2C3D-0000-4000-8000-00000000ABCD";
  const std::string lower = "0a1b2c3d-0000-4000-8000-00000000abcd";
  const Uuid id = *Uuid::parse(upper);
  // The shelf under the upper-case key holds "/up", the one under the lower-case key "/low".
  const auto shelf = [](const std::string& key, const std::string& path, const std::string& modified) {
    // Both shelves use the same entry identity, so the path alone tells which of them was kept.
    return fmt::format(R"("{}": {{"entries": [{{"id": "{}", "path": "{}", "name": "n"}}]{}}})", key, uuid(7).text(), path,
                       modified.empty() ? "" : fmt::format(R"(, "modified": "{}")", modified));
  };
  struct Case {
    const char* what;
    std::string first, second;
    double modified;
    const char* path;
  };
  // The later date wins wherever it stands in the document, a shelf without a date loses to a
  // dated one, and equal dates keep the one read first. 1704067200 is the start of January 2024
  // and 1706745600 that of February, both in UTC. In the last case even the same key given twice
  // reaches the comparison.
  const Case cases[] = {
      {"later second", shelf(upper, "/up", "2024-01-01T00:00:00Z"), shelf(lower, "/low", "2024-02-01T00:00:00Z"),
       1706745600, "/low"},
      {"later first", shelf(lower, "/low", "2024-02-01T00:00:00Z"), shelf(upper, "/up", "2024-01-01T00:00:00Z"),
       1706745600, "/low"},
      {"undated loses", shelf(lower, "/low", ""), shelf(upper, "/up", "2024-01-01T00:00:00Z"), 1704067200, "/up"},
      {"equal dates keep the first", shelf(lower, "/low", "2024-01-01T00:00:00Z"),
       shelf(upper, "/up", "2024-01-01T00:00:00Z"), 1704067200, "/low"},
      {"the same key twice", shelf(upper, "/up", "2024-01-01T00:00:00Z"), shelf(upper, "/low", "2024-02-01T00:00:00Z"),
       1706745600, "/low"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ShelfContents contents =
        ShelfContents::decode(std::string_view(fmt::format(R"({{"shelves": {{{}, {}}}}})", c.first, c.second)));
    ASSERT_EQ(contents.shelves.size(), 1u);
    EXPECT_EQ(contents.shelves.at(id.text()).modified, c.modified);
    const auto list = contents.entries(id);
    // The losing shelf is discarded whole; its entries are not merged into the winner.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().path, c.path);
  }
}

TEST(ShelfRead, KeepsTheLimits) {
  SCOPED_TRACE("150 distinct entries keep the first 100");
  // The surplus is cut from the end, so the entries kept are the first 100 in document order.
  const ShelfContents big = ShelfContents::decode(std::string_view(document({{shelfA.text(), "2024-01-01T00:00:00Z"}}, 150)));
  const auto list = big.entries(shelfA);
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list.front().path, "/f0");
  EXPECT_EQ(list.back().path, "/f99");

  SCOPED_TRACE("40 shelves keep the 32 latest; one without a date goes first");
  std::vector<std::pair<std::string, std::string>> shelves;
  for (int i = 0; i < 40; ++i) {
    // Shelf 0 has no date; shelves 1...39 are a day apart, in a key order unrelated to their dates.
    const std::string date = i == 0    ? ""
                             : i <= 28 ? fmt::format("2024-02-{:02}T00:00:00Z", i)
                                       : fmt::format("2024-03-{:02}T00:00:00Z", i - 28);
    // 17 and 40 have no common factor, so the remainders are all different and the 40 shelves get
    // 40 distinct keys.
    shelves.push_back({uuid((i * 17) % 40 + 100).text(), date});
  }
  const ShelfContents many = ShelfContents::decode(std::string_view(document(shelves)));
  EXPECT_EQ(many.shelves.size(), 32u);
  // Eight of the 40 have to go. The undated shelf counts as the oldest and is the first of them.
  EXPECT_EQ(many.shelves.count(shelves[0].first), 0u);
  // Shelves 1...7 (February 2...8) are the next oldest and go; 8 and later stay.
  for (int i = 1; i < 8; ++i) EXPECT_EQ(many.shelves.count(shelves[i].first), 0u) << i;
  for (int i = 8; i < 40; ++i) EXPECT_EQ(many.shelves.count(shelves[i].first), 1u) << i;
}

// ---- writing

TEST(ShelfWrite, WritesThePrettySortedDocument) {
  ShelfContents contents;
  // The fraction of .75 is dropped in the written date, which ends in 07:08:09Z.
  contents.add({ShelfEntry{uuid(11), "/Users/me/a.txt", "a", std::nullopt}}, shelfA, 1714979289.75);
  // Put in directly rather than by add, so the shelf keeps the date set above.
  contents.shelves.at(shelfA.text()).entries.push_back(ShelfEntry{uuid(12), "/b", "b", Bytes{0xff}});
  // Keys are sorted, while the entries keep their own order. Slashes are escaped, including the
  // one in "/w==", the Base64 form of the byte 0xff, and an absent bookmark is left out instead of
  // written as null.
  const std::string expected = R"({
  "shelves" : {
    "00000000-0000-4000-8000-000000000001" : {
      "entries" : [
        {
          "id" : "00000000-0000-4000-8000-00000000000B",
          "name" : "a",
          "path" : "\/Users\/me\/a.txt"
        },
        {
          "bookmark" : "\/w==",
          "id" : "00000000-0000-4000-8000-00000000000C",
          "name" : "b",
          "path" : "\/b"
        }
      ],
      "modified" : "2024-05-06T07:08:09Z"
    }
  },
  "version" : 1
})";
  EXPECT_EQ(contents.encoded(), expected);
}

TEST(ShelfWrite, ReadsBackWhatItWrote) {
  ShelfContents contents;
  // The dates are whole seconds, as a fraction would be lost in writing and the contents would no
  // longer compare equal.
  contents.add(entries(0, 5), shelfA, 1700000000);
  contents.add({ShelfEntry{uuid(40), "/with \"quotes\" and \u00e9", "\u540d\u524d", Bytes{0, 1, 2, 250}}}, shelfB, 1600000000);
  const ShelfContents::Reading back = ShelfContents::read(contents.encoded());
  EXPECT_FALSE(back.unreadable());
  EXPECT_EQ(back.contents, contents);
  // The strict reader has to accept the written text too and give the same contents.
  EXPECT_EQ(json::decode<ShelfContents>(contents.encoded()), contents);
}

TEST(ShelfWrite, StrictReadingKeepsShelfKeysInUpperCase) {
  const std::string upper = "0A1B2C3D-0000-4000-8000-00000000ABCD";
  const std::string lower = "0a1b2c3d-0000-4000-8000-00000000abcd";
  const Uuid id = *Uuid::parse(upper);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> shelves;
    std::size_t count;
    double modified;
  };
  const Case cases[] = {
      {"lower-case key", {{lower, "2024-01-01T00:00:00Z"}}, 1, 1704067200},
      {"later lower-case key wins", {{upper, "2024-01-01T00:00:00Z"}, {lower, "2024-02-01T00:00:00Z"}}, 1, 1706745600},
      {"earlier lower-case key loses", {{lower, "2024-01-01T00:00:00Z"}, {upper, "2024-02-01T00:00:00Z"}}, 1, 1706745600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The strict reader converts keys to upper case as well, and of two keys for one shelf it
    // keeps the later date, in either order.
    const ShelfContents contents = json::decode<ShelfContents>(document(c.shelves));
    ASSERT_EQ(contents.shelves.size(), c.count);
    ASSERT_EQ(contents.shelves.count(id.text()), 1u);
    EXPECT_EQ(contents.shelves.at(id.text()).modified, c.modified);
    EXPECT_EQ(contents.entries(id).size(), 1u);
  }
  // A key that is no UUID text is kept as it stands: the strict reader drops nothing.
  EXPECT_EQ(json::decode<ShelfContents>(document({{"shelf-one", "2024-01-01T00:00:00Z"}})).shelves.count("shelf-one"), 1u);
}

TEST(ShelfWrite, NonFiniteDateFailsTheWrite) {
  ShelfContents contents;
  // Adding accepts the date unchecked. It has no text form, so the write throws instead of
  // producing a document that could not be read back.
  contents.add(entries(0, 1), shelfA, std::numeric_limits<double>::quiet_NaN());
  EXPECT_THROW((void)contents.encoded(), EncodingError);
}

}  // namespace
}  // namespace vidoduro
