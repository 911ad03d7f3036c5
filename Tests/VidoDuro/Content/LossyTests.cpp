/*
 * Checks a list reader that leaves out entries it cannot decode, provided a DecodeLedger is
 * present in the decoding context. The ledger travels with the context, so all lists read from one
 * root add to the same count, up to a cap of 1000 drops. Two errors pass through the reader
 * instead of becoming a drop: TooManyDropped from the ledger and CanonicalStructureError from an
 * entry. The tests compare the list that comes back with the count and the issues left in the
 * ledger.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VidoDuro/Content/Lossy.hpp"

namespace vidoduro {
namespace {

// A tile-like record whose kind is required: an entry without one is unreadable.
struct Tile {
  std::string kind;
  std::optional<std::string> name;
  bool operator==(const Tile&) const = default;
  static Tile decode(const json::Decoder& in) {
    Tile t{in.required<std::string>("kind"), in.lenient<std::string>("name")};
    // One special kind raises the structural error, so a test can set it beside an ordinary
    // unreadable entry, which merely lacks its kind.
    if (t.kind == "structure")
      throw CanonicalStructureError(in.pathText(), "a stored tab needs its entry list");
    return t;
  }
};

// Entry i is unreadable when i is a multiple of the second argument, so 1 spoils every entry. Zero
// switches this off and has to be tested before the remainder is taken, as dividing by zero is
// undefined.
std::string tiles(int count, int unreadableEvery = 0) {
  std::string s = "{\"items\":[";
  for (int i = 0; i < count; ++i) {
    if (i) s += ',';
    s += (unreadableEvery && i % unreadableEvery == 0) ? "{\"name\":\"x\"}" : "{\"kind\":\"app\"}";
  }
  return s + "]}";
}

struct LenientRead {
  // Must stay declared before the context, whose initialiser uses it; members are initialised in
  // the order of declaration.
  std::shared_ptr<DecodeLedger> ledger = std::make_shared<DecodeLedger>();
  json::Context context = DecodeLedger::makeContext(ledger);

  // The ledger outlives the call, so drops of several reads on one LenientRead add up. The text
  // must have the "items" key, because the optional list is dereferenced unchecked.
  std::vector<Tile> read(const std::string& json) {
    const json::Document doc = json::Document::parse(json);
    return *lossyList<Tile>(doc.root(&context), "items");
  }
};

TEST(LossyList, LeavesOutTheUnreadableEntryAndRecordsIt) {
  LenientRead r;
  const auto list = r.read(
      R"({"items":[{"kind":"a"},{"kind":"b"},{"name":"no kind"},{"kind":"d"},{"kind":"e"}]})");
  ASSERT_EQ(list.size(), 4u);
  // The entries behind the gap close up, so "d" moves from 3 to 2, while the issue below keeps the
  // index from the document.
  EXPECT_EQ(list[2].kind, "d");
  EXPECT_EQ(r.ledger->dropped(), 1);
  ASSERT_EQ(r.ledger->issues().size(), 1u);
  EXPECT_EQ(r.ledger->issues()[0],
            (SettingsReadIssue{"items[2]", "an entry this version cannot read is left out", 1}));
}

TEST(LossyList, WithoutLedgerTheEntrysOwnErrorFailsTheRead) {
  // The root gets no context here, so no ledger is found and the first unreadable entry ends the
  // read with its own path.
  const json::Document doc =
      json::Document::parse(R"({"items":[{"kind":"a"},{"kind":"b"},{"name":"x"}]})");
  try {
    (void)lossyList<Tile>(doc.root(), "items");
    FAIL();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind, DecodingError::Kind::keyNotFound);
    EXPECT_EQ(e.path(), "items[2].kind");
  }
}

TEST(LossyList, ThousandDropsPassTheNextFails) {
  LenientRead ok;
  EXPECT_TRUE(ok.read(tiles(1000, 1)).empty());  // every entry unreadable: empty, not absent
  EXPECT_EQ(ok.ledger->dropped(), 1000);
  EXPECT_EQ(ok.ledger->issues().size(), 1000u);

  LenientRead over;
  // The drop that breaks the cap is counted but not recorded, hence 1001 drops beside 1000 issues.
  EXPECT_THROW(over.read(tiles(1001, 1)), DecodeLedger::TooManyDropped);
  EXPECT_EQ(over.ledger->dropped(), 1001);
  EXPECT_EQ(over.ledger->issues().size(), 1000u);
}

TEST(LossyList, ReservesNoMoreThanItsLimitWhateverTheListClaims) {
  // A thousand entries that are not records at all: none is kept, so none needs room.
  std::string numbers = "[";
  for (int i = 0; i < 1000; ++i) numbers += i ? ",1" : "1";
  numbers += "]";
  LenientRead r;
  const json::Document doc = json::Document::parse(numbers);
  const std::vector<Tile> list = decodeLossyList<Tile>(doc.root(&r.context));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(r.ledger->dropped(), 1000);
  // The room set aside is bounded by a constant and not by the number of entries, so a long list
  // of junk costs little memory.
  EXPECT_LE(list.capacity(), lossyListReservation);
  // A long readable list still comes back whole.
  EXPECT_EQ(r.read(tiles(3000)).size(), 3000u);
}

TEST(LossyList, DropsCountAcrossNestedListsOfOneRead) {
  LenientRead r;
  const std::string doc = R"({"items":[{"kind":"a"},{"x":1}],"more":[{"x":1},{"kind":"b"}]})";
  const json::Document parsed = json::Document::parse(doc);
  const json::Decoder root = parsed.root(&r.context);
  (void)lossyList<Tile>(root, "items");
  (void)lossyList<Tile>(root, "more");
  EXPECT_EQ(r.ledger->dropped(), 2);
  EXPECT_EQ(r.ledger->issues()[1].path, "more[0]");
}

TEST(LossyList, StructuralFaultIsNeverAbsorbed) {
  LenientRead r;
  // The structural fault leaves the ledger untouched: it is neither counted nor recorded.
  EXPECT_THROW(r.read(R"({"items":[{"kind":"a"},{"kind":"structure"}]})"), CanonicalStructureError);
  EXPECT_EQ(r.ledger->dropped(), 0);
  EXPECT_TRUE(r.ledger->issues().empty());

  // It passes on with the path and reason it was thrown with.
  LenientRead again;
  try {
    (void)again.read(R"({"items":[{"x":1},{"kind":"structure"}]})");
    FAIL() << "expected CanonicalStructureError";
  } catch (const CanonicalStructureError& e) {
    EXPECT_EQ(e, CanonicalStructureError("items[1]", "a stored tab needs its entry list"));
  }
  EXPECT_EQ(again.ledger->dropped(), 1);  // the entry before it was already counted
}

// A group-like record whose members are a lenient list of tiles: nested Lossy lists of one read.
struct Group {
  std::string kind;
  std::vector<Tile> members;
  static Group decode(const json::Decoder& in) {
    // The kind is read first, as braced initialisers run from left to right. A group without one
    // therefore fails before its members are read and adds no drops from them.
    return Group{in.required<std::string>("kind"),
                 lossyList<Tile>(in, "members").value_or(std::vector<Tile>{})};
  }
};

TEST(LossyList, NestedListsShareTheLedgerAndTheOverflowPassesEveryLevel) {
  LenientRead r;
  const json::Document doc = json::Document::parse(
      R"({"items":[{"kind":"group","members":[{"kind":"a"},{"no":1},{"kind":"c"}]},{"members":[]}]})");
  const auto groups = *lossyList<Group>(doc.root(&r.context), "items");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].members, (std::vector<Tile>{{"a", std::nullopt}, {"c", std::nullopt}}));
  // One drop comes from inside the first group and one is the second group itself, which has no
  // kind. Issues stand in the order the entries were read.
  EXPECT_EQ(r.ledger->dropped(), 2);
  ASSERT_EQ(r.ledger->issues().size(), 2u);
  EXPECT_EQ(r.ledger->issues()[0].path, "items[0].members[1]");
  EXPECT_EQ(r.ledger->issues()[1].path, "items[1]");

  // The 1001st drop happens inside a group's members: the outer entry must not absorb it.
  std::string members = tiles(1001, 1);
  // Cuts the wrapping object off the generated text, its prefix and its last brace, and leaves the
  // bare array to put in as members.
  members = members.substr(std::string("{\"items\":").size(),
                           members.size() - std::string("{\"items\":").size() - 1);
  LenientRead over;
  const json::Document big =
      json::Document::parse(R"({"items":[{"kind":"group","members":)" + members + "}]}");
  EXPECT_THROW((void)lossyList<Group>(big.root(&over.context), "items"),
               DecodeLedger::TooManyDropped);
  EXPECT_EQ(over.ledger->dropped(), 1001);
  EXPECT_EQ(over.ledger->issues().size(), 1000u);
}

TEST(DecodeLedgerCounting, AppendedIssuesDoNotCountTowardTheCap) {
  DecodeLedger ledger;
  // Appended issues are listed but leave the drop count at 0, so a full 1000 drops still fit
  // afterwards: 5 and 1000 make 1005 issues, and the first drop is at index 5.
  for (int i = 0; i < 5; ++i)
    ledger.append(SettingsReadIssue{"docks[0].color", "the colour names no colour", 0});
  for (int i = 0; i < 1000; ++i) ledger.drop({"items", i});
  EXPECT_EQ(ledger.dropped(), 1000);
  EXPECT_EQ(ledger.issues().size(), 1005u);
  EXPECT_EQ(ledger.issues()[5],
            (SettingsReadIssue{"items[0]", std::string(DecodeLedger::droppedReason), 1}));
  EXPECT_THROW(ledger.drop({"items", 1000}), DecodeLedger::TooManyDropped);
  EXPECT_EQ(ledger.dropped(), 1001);
  EXPECT_EQ(ledger.issues().size(), 1005u);
  EXPECT_EQ(DecodeLedger::cap, 1000);
  EXPECT_EQ(DecodeLedger::contextKey, "Pelmora.decodeLedger");
}

TEST(LossyList, ValueOfAnotherTypeUnderTheKeyIsNoLedger) {
  json::Context context;
  // The context can hold other types under the ledger's key. Such a value is treated as no ledger,
  // which makes the read strict.
  context.set(std::string(DecodeLedger::contextKey), std::string("not a ledger"));
  const json::Document doc = json::Document::parse(R"({"items":[{"x":1}]})");
  const json::Decoder root = doc.root(&context);
  EXPECT_EQ(DecodeLedger::of(root), nullptr);
  EXPECT_THROW(lossyList<Tile>(root, "items"), DecodingError);
}

TEST(LossyList, AbsentListIsNothingNullIsNothing) {
  LenientRead r;
  const json::Document doc = json::Document::parse(R"({"n":null})");
  // No value at all differs from an empty list, which is what a list of nothing but unreadable
  // entries gives.
  EXPECT_EQ(lossyList<Tile>(doc.root(&r.context), "items"), std::nullopt);
  EXPECT_EQ(lossyList<Tile>(doc.root(&r.context), "n"), std::nullopt);
}

TEST(SettingsReadIssuePath, JoinsKeysAndIndices) {
  // An index is put in brackets without a full stop, and a key gets a full stop unless it is the
  // first part.
  EXPECT_EQ(SettingsReadIssue::pathText({"docks", 2, "ownTabs", "set", "tabs", 0, "layout"}),
            "docks[2].ownTabs.set.tabs[0].layout");
  EXPECT_EQ(SettingsReadIssue::pathText({}), "");
  EXPECT_EQ(SettingsReadIssue::pathText({3, "items"}), "[3].items");
  EXPECT_EQ(SettingsReadIssue::pathText({"items", 3, "members", 1}), "items[3].members[1]");
  // The full stop goes by position: an empty first key still counts as the first part.
  EXPECT_EQ(SettingsReadIssue::pathText({"", "x"}), ".x");
  EXPECT_EQ(SettingsReadIssue::pathText({"a", "", "b"}), "a..b");
}

}  // namespace
}  // namespace vidoduro
