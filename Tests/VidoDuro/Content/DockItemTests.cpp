/*
 * Follows a dock tile from JSON text to its item and back, then through canonical form, target
 * matching, equality and the factories. Reading is tried in two ways: without a context, where an
 * unreadable member fails the tile, and with the context of a LenientRead, whose ledger records
 * what was left out so that a test can inspect it afterwards. decodingFailure turns an expected
 * exception into a value whose kind, path and text can be compared. The canonical and equality
 * tests start from everything(), an item with its attributes filled in regardless of kind.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockItem.hpp"
#include "VidoDuro/Content/DockLink.hpp"
#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"

#include "VidoDuro/Content/ContentPrinters.hpp"

namespace vidoduro {
namespace {

// Spelled in upper case because the round-trip test compares encoded text exactly, and ids are
// written that way.
constexpr std::string_view kID = "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B";

// The parsed document stays alive in a local while its root decoder is in use, and the item is
// returned by value. With a null context there is no ledger to absorb losses.
DockItem decodeItem(const std::string& json, const json::Context* context = nullptr) {
  const json::Document doc = json::Document::parse(json);
  return doc.root(context).decode<DockItem>();
}

// Puts the id first, as the encoder does, so the result can be compared with encoded text. The
// members must be a non-empty fragment without outer commas: "kind":"trash" gives an object with
// exactly two keys.
std::string tile(const std::string& members) { return "{\"id\":\"" + std::string(kID) + "\"," + members + "}"; }

// The keys an encoded value holds, in the order written.
std::string keysOf(const json::Value& value) {
  std::string out;
  // The separator goes before a key only once some text is there, so the first key gets no leading
  // comma and an empty object gives an empty string.
  for (const auto& [key, _] : value.asObject()) out += (out.empty() ? "" : ",") + key;
  return out;
}

// Hands back the caught error so that a test can check several of its fields. Exceptions of other
// types pass through and fail the test by themselves.
DecodingError decodingFailure(const std::string& json, const json::Context* context = nullptr) {
  try {
    (void)decodeItem(json, context);
  } catch (const DecodingError& e) {
    return e;
  }
  // The returned error lets the caller carry on. It could happen to match an expected typeMismatch
  // with an empty path, so the failure recorded here is what makes an unexpected success visible.
  ADD_FAILURE() << "decoded: " << json;
  return DecodingError(DecodingError::Kind::typeMismatch, {}, "");
}

// Bundles a ledger with the context that feeds it. The ledger must be declared before the context,
// since members are initialized in that order and the context is built from it. Entries add up
// over calls, so a test that counts them uses one LenientRead for each scenario.
struct LenientRead {
  std::shared_ptr<DecodeLedger> ledger = std::make_shared<DecodeLedger>();
  json::Context context = DecodeLedger::makeContext(ledger);

  std::vector<DockItem> list(const std::string& json) {
    const json::Document doc = json::Document::parse(json);
    // The result is dereferenced unchecked, so the text passed in must hold an "items" list.
    return *lossyList<DockItem>(doc.root(&context), "items");
  }
  DockItem item(const std::string& json) { return decodeItem(json, &context); }
};

// Every attribute set, whatever the kind: the canonical form must strip what the kind does not use.
DockItem everything(DockItemKind kind) {
  DockItem item{.id = *Uuid::parse(kID), .kind = kind};
  item.path = "/Applications/Mail.app";
  item.bundleID = "com.example.mail";
  item.name = "Mail";
  item.bookmark = Bytes{1, 2, 3};
  item.iconAssetID = std::string(64, 'a');
  item.stackStyle = StackStyle::fan;
  item.sortKey = StackSortKey::dateAdded;
  item.sortAscending = true;
  item.tileIcon = StackTileIcon::stack;
  item.symbol = "star";
  // The factory gives this member a fresh id on each call, so two calls for the same kind are not
  // equal. Comparisons have to start from one result and its copies.
  item.members = std::vector<DockItem>{DockItem::app("/Applications/Notes.app")};
  item.spacerSize = SpacerSize::large;
  item.tint = StackTint::teal;
  item.widget = DockWidget::weather;
  item.url = "https://example.com/";
  item.action = DockAction(DockActionKind::copy);
  item.weatherLocation = tarnwick::DockWeatherLocation{"Oslo", 59.9, 10.7};
  item.groupClick = GroupClickMode::openAll;
  return item;
}

TEST(DockItemDecoding, MinimalTrashRoundTripsToItsTwoKeys) {
  const DockItem item = decodeItem(tile(R"("kind":"trash")"));
  EXPECT_EQ(item, (DockItem{.id = *Uuid::parse(kID), .kind = DockItemKind::trash}));
  // Attributes that are absent are left out of the text, not written as null.
  EXPECT_EQ(json::encodeToString(item), tile(R"("kind":"trash")"));
}

TEST(DockItemDecoding, KeepsEveryReadableAttributeAndWritesThemInOrder) {
  // A group is given values it has no use for, such as a spacer size and a widget, and they still
  // survive the round trip below. Reading keeps them; canonicalized() is what strips them.
  const DockItem full = everything(DockItemKind::group);
  const json::Value encoded = full.encode();
  EXPECT_EQ(keysOf(encoded),
            "id,kind,path,bundleID,name,bookmark,iconAssetID,stackStyle,sortKey,sortAscending,tileIcon,symbol,"
            "members,spacerSize,tint,widget,url,action,weatherLocation,groupClick");
  // Member lists are not nested further on reading, so compare against a member without members.
  EXPECT_EQ(decodeItem(json::write(encoded, json::WriterOptions::protocol)), full);
}

TEST(DockItemDecoding, PresentationAttributesThatCannotBeReadBecomeAbsent) {
  const struct {
    const char* members;
  } cases[] = {
      {R"("stackStyle":3)"},     {R"("stackStyle":"spiral")"}, {R"("sortKey":"size")"},
      {R"("sortAscending":1)"},  {R"("sortAscending":"yes")"}, {R"("tileIcon":"big")"},
      {R"("symbol":12)"},        {R"("spacerSize":"huge")"},   {R"("groupClick":"twice")"},
      {R"("widget":"radar")"},   {R"("url":42)"},              {R"("stackStyle":null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    LenientRead r;
    // On a folder even a bad widget or url is harmless, since neither is its target. The same
    // values on a widget or link tile make the whole tile fail.
    const DockItem item = r.item(tile(std::string(R"("kind":"folder",)") + c.members));
    EXPECT_EQ(item, (DockItem{.id = *Uuid::parse(kID), .kind = DockItemKind::folder}));
    // These losses are silent. An unreadable tint is the exception, and is noted in the ledger.
    EXPECT_TRUE(r.ledger->issues().empty());
  }
}

TEST(DockItemDecoding, EveryKindDecodesPastUnreadablePresentation) {
  // The payload gives a kind what it cannot do without, such as a known widget name, a web address
  // or an action, or else just some readable attribute. A failure must then come from the garbage
  // added after it.
  const struct {
    DockItemKind kind;
    const char* payload;
  } cases[] = {
      {DockItemKind::app, R"("path":"/Applications/A.app")"},
      {DockItemKind::folder, R"("path":"/Users/a/Downloads")"},
      {DockItemKind::file, R"("path":"/Users/a/x.txt")"},
      {DockItemKind::separator, R"("name":"-")"},
      {DockItemKind::trash, R"("name":"Bin")"},
      {DockItemKind::group, R"("members":[])"},
      {DockItemKind::spacer, R"("name":"gap")"},
      {DockItemKind::widget, R"("widget":"battery")"},
      {DockItemKind::link, R"("url":"https://example.com")"},
      {DockItemKind::action, R"("action":{"kind":"ejectVolumes"})"},
  };
  const std::string garbage =
      R"("stackStyle":3,"sortKey":[],"sortAscending":"x","tileIcon":0,"symbol":{},"spacerSize":"huge","tint":"mauve","groupClick":1)";
  for (const auto& c : cases) {
    SCOPED_TRACE(caseName(c.kind));
    // A new ledger for each kind, so that the single issue expected at the end belongs to this
    // tile alone.
    LenientRead r;
    const std::string text = tile("\"kind\":\"" + std::string(caseName(c.kind)) + "\"," + c.payload + "," + garbage);
    const DockItem item = r.item(text);
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_FALSE(item.stackStyle || item.sortKey || item.sortAscending || item.tileIcon || item.symbol ||
                 item.spacerSize || item.tint || item.groupClick);
    // What was readable is written back unchanged, and nothing else.
    const json::Value written = item.encode();
    // The reference is the same tile without the garbage. Running it through decoding and encoding
    // as well means the comparison does not depend on how the payload text is spelled.
    const json::Document original = json::Document::parse(tile("\"kind\":\"" + std::string(caseName(c.kind)) + "\"," + c.payload));
    EXPECT_EQ(written, original.root().decode<DockItem>().encode());
    EXPECT_EQ(r.ledger->dropped(), 0);
    EXPECT_EQ(r.ledger->issues().size(), 1u);  // the unknown colour
  }
}

TEST(DockItemDecoding, UnreadableIdentityKindOrTargetFailsTheTile) {
  // The path names the exact key at fault, down to a nested one such as action.kind. A missing
  // kind is keyNotFound, but a missing widget, action or url is dataCorrupted: those keys are
  // optional in general, and only the check for the tile's kind finds them lacking.
  const struct {
    const char* json;
    DecodingError::Kind kind;
    const char* path;
  } cases[] = {
      {R"({"id":"not-a-uuid","kind":"app"})", DecodingError::Kind::dataCorrupted, "id"},
      {R"({"id":7,"kind":"app"})", DecodingError::Kind::typeMismatch, "id"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"})", DecodingError::Kind::keyNotFound, "kind"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"dock"})", DecodingError::Kind::dataCorrupted, "kind"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"app","path":5})", DecodingError::Kind::typeMismatch, "path"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"app","bundleID":true})", DecodingError::Kind::typeMismatch, "bundleID"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"app","name":[]})", DecodingError::Kind::typeMismatch, "name"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"app","bookmark":"%%%"})", DecodingError::Kind::dataCorrupted, "bookmark"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"app","iconAssetID":1})", DecodingError::Kind::typeMismatch, "iconAssetID"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"app","action":{"kind":"fly"}})", DecodingError::Kind::dataCorrupted, "action.kind"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"widget","widget":"weather","weatherLocation":{"name":"x","latitude":91,"longitude":0}})", DecodingError::Kind::dataCorrupted, "weatherLocation.latitude"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"widget","widget":"Clock"})", DecodingError::Kind::dataCorrupted, "widget"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"widget"})", DecodingError::Kind::dataCorrupted, "widget"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"action"})", DecodingError::Kind::dataCorrupted, "action"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"link"})", DecodingError::Kind::dataCorrupted, "url"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"link","url":"example.com"})", DecodingError::Kind::dataCorrupted, "url"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"link","url":"https://user:pw@example.com"})", DecodingError::Kind::dataCorrupted, "url"},
      {R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"link","url":"ftp://example.com"})", DecodingError::Kind::dataCorrupted, "url"},
      {R"(["not","an","object"])", DecodingError::Kind::typeMismatch, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const DecodingError e = decodingFailure(c.json);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.path(), c.path);
  }
  // An unknown widget name and a missing one share kind and path in the table, so the text is
  // compared as well, here and for a missing action and an unsuitable address.
  EXPECT_EQ(decodingFailure(tile(R"("kind":"widget","widget":"radar")")).debugDescription, DockItemReasons::unknownWidget);
  EXPECT_EQ(decodingFailure(tile(R"("kind":"action")")).debugDescription, DockItemReasons::missingAction);
  EXPECT_EQ(decodingFailure(tile(R"("kind":"link","url":"mailto:a@b.com")")).debugDescription,
            DockItemReasons::missingAddress);
}

TEST(DockItemDecoding, ALinkWhoseTextComesBackUnchangedDecodes) {
  const DockItem item = decodeItem(tile(R"("kind":"link","url":"https://Example.com/a?b=1#c","name":"Ex")"));
  ASSERT_TRUE(item.linkURL());
  // Nothing is normalized on the way: the capital in the host, the query and the fragment all come
  // back as they were given.
  EXPECT_EQ(item.linkURL()->absoluteString(), "https://Example.com/a?b=1#c");
  EXPECT_EQ(item.linkURL()->host, "Example.com");
  // The same text on another kind is kept but is no link.
  EXPECT_FALSE(decodeItem(tile(R"("kind":"app","url":"https://example.com")")).linkURL());
}

TEST(DockItemDecoding, GroupClickSurvivesOnlyAsOpenAllOnAGroup) {
  // Panel is the default click mode, so it reads as absent, just like a group that does not
  // mention it.
  EXPECT_FALSE(decodeItem(tile(R"("kind":"group","groupClick":"panel")")).groupClick);
  const DockItem bundle = decodeItem(tile(R"("kind":"group","groupClick":"openAll")"));
  EXPECT_TRUE(bundle.isBundle());
  EXPECT_EQ(bundle.groupClick, GroupClickMode::openAll);
  const DockItem app = decodeItem(tile(R"("kind":"app","groupClick":"openAll")"));
  // The mode is dropped while reading, not later in canonical form. An app's stackStyle or tint,
  // by contrast, survives until canonicalized() is called.
  EXPECT_FALSE(app.groupClick);
  EXPECT_FALSE(app.isBundle());
}

TEST(DockItemDecoding, AnUnknownTintIsNotedWithoutCountingADrop) {
  LenientRead r;
  const DockItem item = r.item(tile(R"("kind":"folder","tint":"magenta")"));
  EXPECT_FALSE(item.tint);
  // The folder itself is kept, so nothing counts as dropped. The issue therefore carries 0 as its
  // last field, where entries for dropped values carry 1.
  EXPECT_EQ(r.ledger->dropped(), 0);
  ASSERT_EQ(r.ledger->issues().size(), 1u);
  EXPECT_EQ(r.ledger->issues()[0], (SettingsReadIssue{"tint", std::string(DockItemReasons::unknownTint), 0}));

  LenientRead inList;
  (void)inList.list(R"({"items":[{"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"app","tint":7}]})");
  ASSERT_EQ(inList.ledger->issues().size(), 1u);
  // Inside a list the notice takes the full path of the tile. The tint here is a number, so a
  // value of the wrong type is noted just like an unknown name.
  EXPECT_EQ(inList.ledger->issues()[0].path, "items[0].tint");

  // A null tint, a known one and a missing one are all ordinary input and must leave no notice.
  for (const char* quiet : {R"("tint":null)", R"("tint":"red")", R"("name":"x")"}) {
    SCOPED_TRACE(quiet);
    LenientRead q;
    (void)q.item(tile(std::string(R"("kind":"folder",)") + quiet));
    EXPECT_TRUE(q.ledger->issues().empty());
  }
  // Without a ledger the colour is still absent and nothing fails.
  EXPECT_FALSE(decodeItem(tile(R"("kind":"group","tint":"magenta")")).tint);
}

TEST(DockItemDecoding, AListLeavesOutUnreadableTilesAndRecordsThem) {
  LenientRead r;
  const auto items = r.list(R"({"items":[
    {"id":"00000000-0000-4000-8000-000000000001","kind":"app","path":"/Applications/A.app"},
    {"id":"00000000-0000-4000-8000-000000000002","kind":"link","url":"example.com"},
    {"id":"00000000-0000-4000-8000-000000000003","kind":"separator"},
    {"id":"00000000-0000-4000-8000-000000000004","kind":"widget","widget":"nope"},
    {"id":"00000000-0000-4000-8000-000000000005","kind":"action","action":{"kind":"copy"}}]})");
  // Five tiles go in, and those at positions 1 and 3 are unreadable. The rest close up in order,
  // so items[2] below is the tile that stood at position 4.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, DockItemKind::app);
  EXPECT_EQ(items[1].kind, DockItemKind::separator);
  EXPECT_EQ(items[2].action, DockAction(DockActionKind::copy));
  EXPECT_EQ(r.ledger->dropped(), 2);
  ASSERT_EQ(r.ledger->issues().size(), 2u);
  // Paths in the ledger count positions in the source list, not in the shortened result.
  EXPECT_EQ(r.ledger->issues()[0], (SettingsReadIssue{"items[1]", std::string(DecodeLedger::droppedReason), 1}));
  EXPECT_EQ(r.ledger->issues()[1].path, "items[3]");
}

TEST(DockItemDecoding, MembersAreReadLenientlyAndNeverNested) {
  LenientRead r;
  const DockItem group = r.item(tile(R"("kind":"group","members":[
    {"id":"00000000-0000-4000-8000-000000000001","kind":"app","path":"/A.app",
     "members":[{"id":"00000000-0000-4000-8000-000000000002","kind":"app"}]},
    {"id":"00000000-0000-4000-8000-000000000003"},
    {"id":"00000000-0000-4000-8000-000000000004","kind":"file","path":"/f"}])"));
  ASSERT_TRUE(group.members);
  // The middle entry has no kind and is left out, so the file that stood at position 2 is now at
  // position 1.
  ASSERT_EQ(group.members->size(), 2u);
  EXPECT_FALSE((*group.members)[0].members);  // the member's own members are not read
  EXPECT_EQ((*group.members)[1].kind, DockItemKind::file);
  EXPECT_EQ(r.ledger->dropped(), 1);
  EXPECT_EQ(r.ledger->issues()[0].path, "members[1]");

  // All unreadable: an empty list, not an absent one.
  LenientRead empty;
  const DockItem emptied = empty.item(tile(R"("kind":"group","members":[{"kind":"bogus"},3])"));
  // The list was there and only its entries were bad, so it must be present but empty. Each bad
  // entry counts separately, which makes two drops.
  ASSERT_TRUE(emptied.members);
  EXPECT_TRUE(emptied.members->empty());
  EXPECT_EQ(empty.ledger->dropped(), 2);
}

TEST(DockItemDecoding, MembersThatAreNotAListCostOneEntryWithALedgerAndFailWithout) {
  LenientRead r;
  const DockItem group = r.item(tile(R"("kind":"group","name":"G","members":7)"));
  // A member list of the wrong type costs only the list: the group stays and keeps its name. The
  // loss is one entry under "members", with no index.
  EXPECT_EQ(group.name, "G");
  EXPECT_FALSE(group.members);
  EXPECT_EQ(r.ledger->dropped(), 1);
  ASSERT_EQ(r.ledger->issues().size(), 1u);
  EXPECT_EQ(r.ledger->issues()[0], (SettingsReadIssue{"members", std::string(DecodeLedger::droppedReason), 1}));

  // The same kind of mistake without a ledger has nowhere to be recorded, so it fails the whole
  // tile.
  const DecodingError e = decodingFailure(tile(R"("kind":"group","members":{"a":1})"));
  EXPECT_EQ(e.kind, DecodingError::Kind::typeMismatch);
  EXPECT_EQ(e.path(), "members");
  // Without a ledger an unreadable member fails the tile with its own error.
  EXPECT_EQ(decodingFailure(tile(R"("kind":"group","members":[{"id":"00000000-0000-4000-8000-000000000004"}])")).path(),
            "members[0].kind");
}

// Shows that the ledger does not absorb a missing id below sharedTabs or ownTabs: the error passes
// out of lossyList instead of costing one tile.
TEST(DockItemDecoding, AMissingIDInsideTheTabStructureFailsTheWholeRead) {
  for (const char* structure : {"sharedTabs", "ownTabs"}) {
    SCOPED_TRACE(structure);
    LenientRead r;
    // Doubled braces are fmt's escape for single ones. For sharedTabs the text becomes
    // {"sharedTabs":{"tabs":[{"layout":[{"kind":"trash"}]}]}}.
    const std::string doc = fmt::format(R"({{"{}":{{"tabs":[{{"layout":[{{"kind":"trash"}}]}}]}}}})", structure);
    const json::Document parsed = json::Document::parse(doc);
    const json::Decoder root = parsed.root(&r.context);
    // Going down one decoder at a time builds up the path. The error below has to name every step
    // from the root, since that path is what places the tile inside the tab structure.
    const json::Decoder shared = root.nested(structure);
    const json::Decoder tabs = shared.nested("tabs");
    std::optional<CanonicalStructureError> caught;
    // The error is caught inside the callback and copied out, so the checks can run once the walk
    // is over.
    tabs.forEachElement([&](const json::Decoder& tab) {
      try {
        (void)lossyList<DockItem>(tab, "layout");
      } catch (const CanonicalStructureError& e) {
        caught = e;
      }
    });
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->path, fmt::format("{}.tabs[0].layout[0].id", structure));
    EXPECT_EQ(caught->reason, DockItemReasons::missingID);
    // A failure of the structure is not also counted as a dropped tile.
    EXPECT_EQ(r.ledger->dropped(), 0);
  }
}

TEST(DockItemDecoding, AMissingIDOutsideTheTabStructureGetsAFreshOne) {
  // With no context to supply an id, each read makes up its own, so the same text read twice gives
  // two different tiles.
  const DockItem a = decodeItem(R"({"kind":"trash"})");
  const DockItem b = decodeItem(R"({"kind":"trash"})");
  EXPECT_FALSE(a.id.isNil());
  EXPECT_NE(a.id, b.id);
}

TEST(DockItemDecoding, AMissingIDOutsideTheTabStructureComesFromTheIdentityContext) {
  const std::string doc = R"({"items":[{"kind":"app","path":"/A.app"},{"id":null,"kind":"trash"}]})";
  const URL source = *URL::parse("file:///Users/me/Library/settings.json");
  // Builds a new identity context and parses the text again on each call, so equal ids in both
  // reads cannot come from state kept between them.
  const auto readOnce = [&] {
    auto identities = std::make_shared<LegacyIdentityContext>(source, "Dock");
    const json::Context context = LegacyIdentityContext::makeContext(identities);
    const json::Document parsed = json::Document::parse(doc);
    auto items = *lossyList<DockItem>(parsed.root(&context), "items");
    // One id is handed out for each of the two tiles, the one without the key and the one whose id
    // is null.
    EXPECT_EQ(identities->supplied.size(), 2u);
    return items;
  };
  const auto first = readOnce();
  const auto second = readOnce();
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // Derived from the document's source and the tile's path: the same on every read.
  EXPECT_EQ(first[0].id, SettingsReader::deterministicID(source, "decode:items[0]"));
  EXPECT_EQ(first[1].id, SettingsReader::deterministicID(source, "decode:items[1]"));  // null counts as absent
  EXPECT_EQ(first[0].id, second[0].id);
  EXPECT_EQ(first[1].id, second[1].id);
  // The tile's position is part of the derivation, so two tiles from one document do not share an
  // id.
  EXPECT_NE(first[0].id, first[1].id);
  // Another document gets other identities.
  EXPECT_NE(first[0].id, SettingsReader::deterministicID(*URL::parse("file:///other.json"), "decode:items[0]"));
}

TEST(DockItemDecoding, TheFirstUnreadableKeyInReadingOrderDecidesTheError) {
  // Rows hold competing faults, and the reported path shows which was met first. A widget tile
  // with no widget name and a broken bookmark reports bookmark, so targets must be read before the
  // widget check. Moving a read or a check changes which error surfaces.
  const struct {
    const char* members;
    const char* path;
    const char* description;  // for the data-corruption texts of the tile itself
  } cases[] = {
      // kind is read right after the id, before any target
      {R"("kind":"nope","path":5)", "kind", nullptr},
      // targets before the widget, action and link checks
      {R"("kind":"widget","bookmark":"%%%")", "bookmark", nullptr},
      {R"("kind":"link","iconAssetID":false)", "iconAssetID", nullptr},
      // the widget check before the action is read
      {R"("kind":"widget","action":{"kind":"fly"})", "widget", "a widget needs a known widget name"},
      // the action and the weather place are read before an action tile is checked
      {R"("kind":"action","weatherLocation":{"name":"x","latitude":0,"longitude":999})", "weatherLocation.latitude",
       nullptr},
      {R"("kind":"link","action":{"kind":"fly"})", "action.kind", nullptr},
      {R"("kind":"action","url":"ftp://x")", "action", "an action tile needs a known action"},
      {R"("kind":"link","url":"example.com","members":7)", "url", "a link needs a web address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    const DecodingError e = decodingFailure(tile(c.members));
    EXPECT_EQ(e.path(), c.path);
    // Rows without a description fail inside a single key, where only the path matters here. The
    // others fail a check of the tile as a whole and must give its exact text.
    if (c.description) {
      EXPECT_EQ(e.kind, DecodingError::Kind::dataCorrupted);
      EXPECT_EQ(e.debugDescription, c.description);
    }
  }
  // A failing tile records no colour notice: the notice comes after the last check.
  LenientRead r;
  (void)r.list(R"({"items":[{"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","kind":"link","tint":"mauve"}]})");
  EXPECT_EQ(r.ledger->dropped(), 1);
  ASSERT_EQ(r.ledger->issues().size(), 1u);
  // The one entry is the dropped tile itself; its unknown tint must not appear beside it.
  EXPECT_EQ(r.ledger->issues()[0].path, "items[0]");
}

TEST(DockItemDecoding, NullMembersAreAbsentWithoutAnIssue) {
  LenientRead r;
  const DockItem group = r.item(tile(R"("kind":"group","members":null)"));
  // Null is treated as a missing key, unlike the 7 in the earlier test. The list also stays absent
  // here; it is canonicalized() that turns an absent list into an empty one.
  EXPECT_FALSE(group.members);
  EXPECT_EQ(r.ledger->dropped(), 0);
  EXPECT_TRUE(r.ledger->issues().empty());
}

TEST(DockItemEnumerations, NamesInDeclarationOrder) {
  // The generic parameter lets one lambda serve the case list of every enumeration below. Joining
  // the names checks spelling, order and completeness in a single comparison.
  const auto names = [](auto cases) {
    std::string out;
    for (const auto c : cases) out += (out.empty() ? "" : ",") + std::string(caseName(c));
    return out;
  };
  EXPECT_EQ(names(allCases<DockItemKind>()), "app,folder,file,separator,trash,group,spacer,widget,link,action");
  EXPECT_EQ(names(allCases<StackStyle>()), "automatic,fan,grid,list,menu");
  EXPECT_EQ(names(allCases<StackSortKey>()), "name,dateAdded,dateModified,dateCreated,kind");
  EXPECT_EQ(names(allCases<StackTileIcon>()), "standard,stack");
  EXPECT_EQ(names(allCases<StackTint>()), "red,orange,yellow,green,teal,blue,purple,pink");
  EXPECT_EQ(names(allCases<GroupClickMode>()), "panel,openAll");
  EXPECT_EQ(names(allCases<SpacerSize>()), "small,large,flexible");
  EXPECT_EQ(names(allCases<DockActionKind>()),
            "volumeUp,volumeDown,toggleMute,brightnessUp,brightnessDown,copy,paste,undo,redo,audioOutput,audioInput,"
            "ejectVolumes,sequence,launcher");
  EXPECT_EQ(names(allCases<DockWidget>()),
            "clock,date,calendar,weather,battery,cpu,memory,codex,claude,bluetoothBattery,gpu,timer,ipAddress,shelf");
  for (const StackSortKey key : allCases<StackSortKey>()) {
    SCOPED_TRACE(caseName(key));
    // Texts run upwards by default and dates downwards. The canonical form relies on this to
    // decide whether a stored direction is worth keeping.
    EXPECT_EQ(naturallyAscending(key), key == StackSortKey::name || key == StackSortKey::kind);
  }
}

TEST(DockItemDecoding, UnknownKeysAreIgnoredAndTextsKeptAsTheyStand) {
  const DockItem item = decodeItem(tile(R"("kind":"app","name":"  Mail\u0007 ","future":{"x":1},"path":"relative")"));
  EXPECT_EQ(item.name, "  Mail\a ");
  EXPECT_EQ(item.path, "relative");
  // The unknown key is gone after writing, and path comes before name although the input had them
  // the other way round.
  EXPECT_EQ(keysOf(item.encode()), "id,kind,path,name");
}

TEST(DockItemCanonicalForm, KeepsOnlyWhatTheKindUses) {
  const struct {
    DockItemKind kind;
    const char* keys;
  } cases[] = {
      {DockItemKind::app, "id,kind,path,bundleID,name,bookmark,iconAssetID"},
      {DockItemKind::folder, "id,kind,path,bundleID,name,bookmark,stackStyle,sortKey,sortAscending,tileIcon,tint"},
      {DockItemKind::file, "id,kind,path,bundleID,name,bookmark"},
      {DockItemKind::separator, "id,kind,name"},
      {DockItemKind::trash, "id,kind,name"},
      {DockItemKind::group, "id,kind,name,stackStyle,symbol,members,tint,groupClick"},
      {DockItemKind::spacer, "id,kind,spacerSize"},
      {DockItemKind::widget, "id,kind,widget,weatherLocation"},
      {DockItemKind::link, "id,kind,name,url"},
      {DockItemKind::action, "id,kind,name,action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(caseName(c.kind));
    // The values in everything() differ from the defaults, for example an ascending sort on a date
    // key. A key missing from the result was therefore removed because of the kind, not because it
    // held a default.
    const DockItem full = everything(c.kind);
    const DockItem canonical = full.canonicalized();
    EXPECT_EQ(keysOf(canonical.encode()), c.keys);
    EXPECT_EQ(canonical.id, full.id);
    // Canonical form must be stable: applying it a second time changes nothing.
    EXPECT_EQ(canonical.canonicalized(), canonical);
  }
}

TEST(DockItemCanonicalForm, StoresDefaultOptionsAbsent) {
  DockItem folder{.kind = DockItemKind::folder};
  folder.stackStyle = StackStyle::automatic;
  folder.sortKey = StackSortKey::name;
  folder.tileIcon = StackTileIcon::standard;
  folder.sortAscending = true;
  // All four options hold their defaults. Ascending counts as one because it is the natural
  // direction for names.
  EXPECT_EQ(keysOf(folder.canonicalized().encode()), "id,kind");

  folder.sortKey = StackSortKey::dateModified;
  folder.sortAscending = false;  // the natural direction of a date
  EXPECT_EQ(keysOf(folder.canonicalized().encode()), "id,kind,sortKey");
  folder.sortAscending = true;
  // Ascending is unusual for a date, so the direction now has to be stored along with the key.
  EXPECT_EQ(keysOf(folder.canonicalized().encode()), "id,kind,sortKey,sortAscending");
  folder.sortKey = std::nullopt;
  folder.sortAscending = false;
  // Without a key the sort is by name, which naturally ascends, so false is kept even though no
  // key stands beside it.
  EXPECT_EQ(keysOf(folder.canonicalized().encode()), "id,kind,sortAscending");

  DockItem spacer = DockItem::spacer(SpacerSize::large);
  // Set by hand because the factory already stores small as absent, which would leave
  // canonicalized() nothing to remove.
  spacer.spacerSize = SpacerSize::small;
  EXPECT_FALSE(spacer.canonicalized().spacerSize);

  DockItem group{.kind = DockItemKind::group};
  group.groupClick = GroupClickMode::panel;
  const DockItem canonicalGroup = group.canonicalized();
  EXPECT_EQ(canonicalGroup.members, std::vector<DockItem>{});  // absent becomes empty
  EXPECT_FALSE(canonicalGroup.groupClick);
}

TEST(DockItemCanonicalForm, LeavesMembersAsTheyAre) {
  DockItem member = everything(DockItemKind::app);
  member.members = std::nullopt;
  const DockItem group = DockItem::group("G", {member});
  // The member still holds folder options, a widget and more that an app would lose in its own
  // canonical form. Canonicalizing the group does not reach down into it.
  EXPECT_EQ(group.canonicalized().members->front(), member);
}

TEST(DockItemCanonicalForm, AppDropsFolderOptionsAndAction) {
  const DockItem item =
      decodeItem(tile(R"("kind":"app","stackStyle":"fan","tint":"red","spacerSize":"large","action":{"kind":"paste"})"));
  EXPECT_EQ(item.stackStyle, StackStyle::fan);
  EXPECT_EQ(item.tint, StackTint::red);
  EXPECT_EQ(item.spacerSize, SpacerSize::large);
  EXPECT_TRUE(item.action);
  // None of the four attributes belongs to an app, so only the id and kind remain once the
  // canonical form is taken.
  EXPECT_EQ(keysOf(item.canonicalized().encode()), "id,kind");
}

TEST(DockItemSameTarget, FollowsTheKindsRules) {
  // These builders give every item a random id, so a match in the table cannot come from equal
  // ids.
  auto app = [](std::optional<std::string> bundle, std::optional<std::string> path) {
    DockItem item{.id = Uuid::random(), .kind = DockItemKind::app};
    item.bundleID = std::move(bundle);
    item.path = std::move(path);
    return item;
  };
  auto withPath = [](DockItemKind kind, std::optional<std::string> path) {
    DockItem item{.id = Uuid::random(), .kind = kind};
    item.path = std::move(path);
    return item;
  };
  auto widget = [](std::optional<DockWidget> w, std::optional<tarnwick::DockWeatherLocation> place) {
    DockItem item{.id = Uuid::random(), .kind = DockItemKind::widget};
    item.widget = w;
    item.weatherLocation = std::move(place);
    return item;
  };
  auto action = [](std::optional<DockAction> a) {
    DockItem item{.id = Uuid::random(), .kind = DockItemKind::action};
    item.action = std::move(a);
    return item;
  };
  auto linkTo = [](std::optional<std::string> url) {
    DockItem item{.id = Uuid::random(), .kind = DockItemKind::link};
    item.url = std::move(url);
    return item;
  };
  // Both sides of its row get this same action, so they are equal, and the row still expects no
  // match. A simple action such as copy does match when equal.
  const DockAction sequence(DockActionKind::sequence, std::nullopt, std::vector<DockActionStep>{});
  // For apps the bundle id decides when both have one: com.x at two paths matches, while com.x and
  // com.y at one path do not. If either lacks it, the paths decide. Two absent paths, urls or
  // actions are no match. Paths compare by letter case, but the composed and decomposed forms of
  // an accented letter count as equal.
  const struct {
    const char* what;
    DockItem a, b;
    bool same;
  } cases[] = {
      {"apps with equal bundle IDs, other paths", app("com.x", "/A.app"), app("com.x", "/B.app"), true},
      {"apps with other bundle IDs, equal paths", app("com.x", "/A.app"), app("com.y", "/A.app"), false},
      {"apps without bundle IDs, equal paths", app(std::nullopt, "/A.app"), app(std::nullopt, "/A.app"), true},
      {"one app without bundle ID, equal paths", app("com.x", "/A.app"), app(std::nullopt, "/A.app"), true},
      {"apps with nothing", app(std::nullopt, std::nullopt), app(std::nullopt, std::nullopt), false},
      {"app path letter case", app(std::nullopt, "/A.app"), app(std::nullopt, "/a.app"), false},
      {"app paths canonically equal", app(std::nullopt, "/Caf\u00e9.app"), app(std::nullopt, "/Cafe\u0301.app"), true},
      {"app and file on one path", app(std::nullopt, "/A"), withPath(DockItemKind::file, "/A"), false},
      {"folders on one path", withPath(DockItemKind::folder, "/D"), withPath(DockItemKind::folder, "/D"), true},
      {"files without path", withPath(DockItemKind::file, std::nullopt), withPath(DockItemKind::file, std::nullopt), false},
      {"two spacers", DockItem::spacer(SpacerSize::small), DockItem::spacer(SpacerSize::small), false},
      {"two separators", DockItem::separator(), DockItem::separator(), false},
      {"two groups", DockItem::group("G", {}), DockItem::group("G", {}), false},
      {"two trashes", DockItem::trash(), DockItem::trash(), true},
      {"same widget", widget(DockWidget::clock, std::nullopt), widget(DockWidget::clock, std::nullopt), true},
      {"other widget", widget(DockWidget::clock, std::nullopt), widget(DockWidget::date, std::nullopt), false},
      {"weather, same place", widget(DockWidget::weather, tarnwick::DockWeatherLocation{"Oslo", 59.9, 10.7}),
       widget(DockWidget::weather, tarnwick::DockWeatherLocation{"Oslo", 59.9, 10.7}), true},
      {"weather, other place", widget(DockWidget::weather, tarnwick::DockWeatherLocation{"Oslo", 59.9, 10.7}),
       widget(DockWidget::weather, tarnwick::DockWeatherLocation{"Oslo", 59.9, 10.8}), false},
      {"weather, one place", widget(DockWidget::weather, tarnwick::DockWeatherLocation{"Oslo", 59.9, 10.7}),
       widget(DockWidget::weather, std::nullopt), false},
      {"equal links", linkTo("https://a.com"), linkTo("https://a.com"), true},
      {"links differing in case", linkTo("https://a.com"), linkTo("https://A.com"), false},
      {"links without url", linkTo(std::nullopt), linkTo(std::nullopt), false},
      {"equal actions", action(DockAction(DockActionKind::copy)), action(DockAction(DockActionKind::copy)), true},
      {"other device", action(DockAction(DockActionKind::audioOutput, "a")),
       action(DockAction(DockActionKind::audioOutput, "b")), false},
      {"equal sequences", action(sequence), action(sequence), false},
      {"actions absent", action(std::nullopt), action(std::nullopt), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a.sameTarget(c.b), c.same);
    // Asked the other way round too, since the answer must not depend on which tile does the
    // asking. This matters most where only one app has a bundle id.
    EXPECT_EQ(c.b.sameTarget(c.a), c.same);
  }
}

TEST(DockItemEquality, ComparesEveryPropertyAndTextsCanonically) {
  const DockItem base = everything(DockItemKind::folder);
  const DockItem copy = base;
  EXPECT_EQ(copy, base);
  DockItem decomposed = base;
  decomposed.name = "Cafe\u0301";
  DockItem composed = base;
  composed.name = "Caf\u00e9";
  // The accented letter is one code point in one name and a letter plus combining mark in the
  // other. Equality treats them as the same text, though the stored strings differ.
  EXPECT_EQ(decomposed, composed);

  // Eight separate copies, each with one edit matched to its index, so the trace number names the
  // property that equality overlooked: 4 is the added member, 5 the place name.
  std::vector<DockItem> changed(8, base);
  changed[0].id = Uuid::random();
  // Differs from the original name only in its capital, so text comparison must respect letter
  // case.
  changed[1].name = "mail";
  changed[2].bookmark = std::nullopt;
  changed[3].sortAscending = false;
  changed[4].members->push_back(DockItem::trash());
  changed[5].weatherLocation->name = "oslo";
  changed[6].action = DockAction(DockActionKind::paste);
  changed[7].groupClick = std::nullopt;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(changed[i], base);
  }
}

TEST(DockItemFactories, BuildTheirKindWithFreshIDs) {
  const DockItem app = DockItem::app("/Applications/Mail.app", "com.example.mail", "Mail");
  EXPECT_EQ(keysOf(app.encode()), "id,kind,path,bundleID,name");
  EXPECT_NE(app.id, DockItem::app("/Applications/Mail.app").id);
  EXPECT_EQ(DockItem::separator().kind, DockItemKind::separator);
  EXPECT_EQ(DockItem::trash().kind, DockItemKind::trash);
  // Small is the default size and is stored as absent from the start, while flexible below has to
  // be kept.
  EXPECT_FALSE(DockItem::spacer(SpacerSize::small).spacerSize);
  EXPECT_EQ(DockItem::spacer(SpacerSize::flexible).spacerSize, SpacerSize::flexible);
  const DockItem emptyGroup = DockItem::group(std::nullopt, {});
  // A group built without members has an empty list rather than none, which is also what the
  // canonical form requires.
  ASSERT_TRUE(emptyGroup.members);
  EXPECT_TRUE(emptyGroup.members->empty());
  EXPECT_EQ(DockItem::widgetTile(DockWidget::cpu).widget, DockWidget::cpu);

  const auto url = DockLink::url("  Example.com/path \n");
  ASSERT_TRUE(url);
  const DockItem link = DockItem::link(*url, "Example");
  // DockLink::url trimmed the blanks and the line break and added the https scheme, but left the
  // capital in the host alone.
  EXPECT_EQ(link.url, "https://Example.com/path");
  EXPECT_EQ(link.linkURL(), url);
  EXPECT_EQ(decodeItem(json::encodeToString(link)), link);

  // A URL built by hand with user info: the credentials are not stored.
  URL withCredentials = *url;
  withCredentials.user = "ana";
  withCredentials.password = "secret";
  // The credentials have to go before the address is stored, because decoding refuses a link that
  // carries user info. Kept, they would make a tile that could be written but not read back.
  const DockItem guarded = DockItem::link(withCredentials);
  EXPECT_EQ(guarded.url, "https://Example.com/path");
  EXPECT_EQ(guarded.linkURL(), url);
}

TEST(DockItemDerivedValues, FallBackToTheirDefaults) {
  DockItem folder{.kind = DockItemKind::folder};
  EXPECT_EQ(folder.effectiveStackStyle(), StackStyle::automatic);
  EXPECT_EQ(folder.effectiveSortKey(), StackSortKey::name);
  // With no direction stored, the key decides: an absent key means name and ascends, dateModified
  // descends and kind ascends. A stored direction overrides this, as the last check shows.
  EXPECT_TRUE(folder.effectiveSortAscending());
  EXPECT_EQ(folder.effectiveTileIcon(), StackTileIcon::standard);
  // The getter does not look at the kind, so even a folder answers with the default spacer size.
  EXPECT_EQ(folder.effectiveSpacerSize(), SpacerSize::small);
  EXPECT_TRUE(folder.groupMembers().empty());
  folder.sortKey = StackSortKey::dateModified;
  EXPECT_FALSE(folder.effectiveSortAscending());
  folder.sortKey = StackSortKey::kind;
  EXPECT_TRUE(folder.effectiveSortAscending());
  folder.sortAscending = false;
  EXPECT_FALSE(folder.effectiveSortAscending());
}

}  // namespace
}  // namespace vidoduro
