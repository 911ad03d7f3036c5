/*
 * Pins the exact texts and JSON shapes of the helper protocol's enums and records. The enum tests
 * compare the declared cases with literal lists, so renaming, adding or reordering a case fails
 * here. The record tests compare encoded text with a literal, decode it back, and then feed in
 * documents with missing, extra or out-of-range members. No state is shared between the tests, so
 * they can run in any order or alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Protocol/HelperAppMenuEntries.hpp"
#include "VidoDuro/Protocol/HelperKeyCommand.hpp"
#include "VidoDuro/Protocol/HelperMediaCommand.hpp"
#include "VidoDuro/Protocol/HelperOperation.hpp"
#include "VidoDuro/Protocol/HelperPermission.hpp"
#include "VidoDuro/Protocol/HelperWindow.hpp"
#include "VidoDuro/Protocol/HelperWindowAction.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {
namespace {

using Op = HelperOperation;

TEST(HelperOperationVocabulary, WireNamesInOrderWithTheirPermissions) {
  // Row i must describe the i-th declared operation, because the loop below pairs the two lists by
  // index. A new operation needs its row at the same position. A nullopt entry means the operation
  // asks for no permission.
  const std::pair<const char*, std::optional<HelperPermission>> table[] = {
      {"systemDockRead", std::nullopt},
      {"systemDockHide", HelperPermission::accessibility},
      {"systemDockRestore", std::nullopt},
      {"systemDockEdgeClamp", HelperPermission::accessibility},
      {"windowList", HelperPermission::accessibility},
      {"windowAction", HelperPermission::accessibility},
      {"windowPlace", HelperPermission::accessibility},
      {"windowAvoid", HelperPermission::accessibility},
      {"fullScreenMakeRoom", HelperPermission::accessibility},
      {"windowPicture", HelperPermission::screenRecording},
      {"mediaControl", std::nullopt},
      {"badges", HelperPermission::accessibility},
      {"quitApp", std::nullopt},
      {"trashShow", std::nullopt},
      {"trashEmpty", std::nullopt},
      {"keyCommand", HelperPermission::accessibility},
      {"displayBrightness", std::nullopt},
      {"windowEvents", HelperPermission::accessibility},
      {"appMenuEntries", HelperPermission::accessibility},
      {"showAllWindows", HelperPermission::accessibility},
      {"relaunchFinder", std::nullopt},
  };
  const auto cases = allCases<HelperOperation>();
  // This has to stop the test on a mismatch: the loop runs to cases.size(), so an enum longer than
  // the table would read past the end of the array.
  ASSERT_EQ(cases.size(), std::size(table));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(table[i].first);
    EXPECT_EQ(caseName(cases[i]), table[i].first);
    // Looking the name up again must lead back to the same case, which also rules out two
    // operations sharing one name.
    EXPECT_EQ(fromName<HelperOperation>(table[i].first), cases[i]);
    EXPECT_EQ(requiredPermission(cases[i]), table[i].second);
    // In JSON an operation is its bare name as a string, so windowList is written as "windowList"
    // with the quotes.
    EXPECT_EQ(json::write(json::encode(cases[i])), std::string("\"") + table[i].first + "\"");
  }
}

TEST(HelperOperationVocabulary, OnlyExactWireNames) {
  EXPECT_EQ(fromName<HelperOperation>(""), std::nullopt);
  // This and the next name differ from windowList by one letter's case, which is enough to miss;
  // no folding takes place.
  EXPECT_EQ(fromName<HelperOperation>("WindowList"), std::nullopt);
  EXPECT_EQ(fromName<HelperOperation>("windowlist"), std::nullopt);
  EXPECT_EQ(fromName<HelperOperation>("windowAvoid"), Op::windowAvoid);
  // The two ways in report an unknown name differently: fromName returns nullopt, while JSON
  // decoding throws.
  EXPECT_THROW(json::decode<HelperOperation>("\"WindowList\""), DecodingError);
}

TEST(HelperPermissionVocabulary, MapsOntoTheRuntimePermissions) {
  const auto cases = allCases<HelperPermission>();
  // Stops here on a mismatch, since the lines below index both elements directly.
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(caseName(cases[0]), "accessibility");
  EXPECT_EQ(caseName(cases[1]), "screenRecording");
  EXPECT_EQ(permission(HelperPermission::accessibility), Permission::accessibility);
  // The runtime's second permission (automationFinder) has no helper counterpart.
  EXPECT_EQ(permission(HelperPermission::screenRecording), Permission::screenRecording);
  EXPECT_EQ(fromName<HelperPermission>("automationFinder"), std::nullopt);
}

TEST(HelperCommandVocabulary, TextsInDeclarationOrderAndCaseSensitive) {
  // Comparing whole lists checks order and count along with the spelling. The braced list needs
  // its outer parentheses, because the preprocessor would otherwise split the macro arguments at
  // its commas.
  EXPECT_EQ((std::vector<std::string_view>(CaseNames<HelperWindowAction>::names.begin(),
                                           CaseNames<HelperWindowAction>::names.end())),
            (std::vector<std::string_view>{"raise", "minimize", "unminimize", "close"}));
  EXPECT_EQ((std::vector<std::string_view>(CaseNames<HelperKeyCommand>::names.begin(),
                                           CaseNames<HelperKeyCommand>::names.end())),
            (std::vector<std::string_view>{"copy", "paste", "undo", "redo"}));
  EXPECT_EQ((std::vector<std::string_view>(CaseNames<HelperMediaCommand>::names.begin(),
                                           CaseNames<HelperMediaCommand>::names.end())),
            (std::vector<std::string_view>{"playPause", "next", "previous"}));
  EXPECT_EQ(fromName<HelperWindowAction>("Raise"), std::nullopt);
  EXPECT_EQ(fromName<HelperKeyCommand>("COPY"), std::nullopt);
  EXPECT_EQ(fromName<HelperMediaCommand>("playpause"), std::nullopt);
}

TEST(HelperWindowJson, AllSixKeysRequired) {
  // The encoder is held to this text byte for byte: the members in this order, the slash escaped
  // as \/, and whole numbers without a fraction. The frame is a pair of pairs, so x 12.5, y -40,
  // width 640 and height 480 become [[12.5,-40],[640,480]].
  const std::string text =
      R"({"id":7,"title":"Notes \/ Today","frame":[[12.5,-40],[640,480]],"minimized":true,"main":false,"windowNumber":88})";
  const HelperWindow window{7, "Notes / Today", Rect::make(12.5, -40, 640, 480), true, false, 88};
  EXPECT_EQ(json::encodeToString(window), text);
  EXPECT_EQ(json::decode<HelperWindow>(text), window);
  for (const char* key : {"id", "title", "frame", "minimized", "main", "windowNumber"}) {
    SCOPED_TRACE(key);
    // Encoding afresh in each round leaves exactly one key out. Erasing from a shared object would
    // let later rounds throw because of keys removed earlier.
    json::Value object = window.encode();
    auto& members = object.asObject();
    std::erase_if(members, [&](const auto& member) { return member.first == key; });
    EXPECT_THROW(json::decode<HelperWindow>(json::write(object)), DecodingError);
  }
  // The document is complete, so only the negative windowNumber can cause the throw.
  EXPECT_THROW(json::decode<HelperWindow>(
                   R"({"id":7,"title":"t","frame":[[0,0],[1,1]],"minimized":true,"main":false,"windowNumber":-1})"),
               DecodingError);
  // 4294967296 is 2^32, one more than 32 unsigned bits can hold. A decoder that merely cut the
  // number down would turn it into id 0 and accept it.
  EXPECT_THROW(json::decode<HelperWindow>(
                   R"({"id":4294967296,"title":"t","frame":[[0,0],[1,1]],"minimized":true,"main":false,"windowNumber":1})"),
               DecodingError);
}

// Extra members are skipped at the top level, inside an item and inside the nested group, whatever
// their value is: array, null, number or object. The order of keys is free as well, as the item
// with its title before its handle shows.
TEST(HelperVocabularyJson, UnknownKeysAreIgnored) {
  EXPECT_EQ(json::decode<HelperWindow>(
                R"({"id":7,"title":"t","frame":[[0,0],[1,1]],"minimized":true,"main":false,"windowNumber":9,"z":[1]})"),
            (HelperWindow{7, "t", Rect::make(0, 0, 1, 1), true, false, 9}));
  EXPECT_EQ(json::decode<HelperAppMenuItem>(R"({"title":"Quit","x":null,"handle":6})"), (HelperAppMenuItem{6, "Quit"}));
  EXPECT_EQ(json::decode<HelperAppMenuEntries>(
                R"({"others":[],"choices":{"title":"P","items":[],"extra":1},"unknown":{}})"),
            (HelperAppMenuEntries{std::nullopt, HelperAppMenuChoiceGroup{"P", {}}, {}}));
}

TEST(HelperAppMenuEntriesJson, OptionalPartsLeftOutAndOthersRequired) {
  // An absent optional part is left out of the text altogether and not written as null.
  EXPECT_EQ(json::encodeToString(HelperAppMenuEntries::none()), R"({"others":[]})");
  EXPECT_EQ(json::decode<HelperAppMenuEntries>(R"({"others":[]})"), HelperAppMenuEntries::none());
  // An empty list of others must still be spelled out, so an empty object does not count as
  // none().
  EXPECT_THROW(json::decode<HelperAppMenuEntries>("{}"), DecodingError);
  // Being strict goes down into the parts: an item without a title fails the whole document, and
  // so does a choices group without items, although the group itself may be missing.
  EXPECT_THROW(json::decode<HelperAppMenuEntries>(R"({"others":[{"handle":1}]})"), DecodingError);
  EXPECT_THROW(json::decode<HelperAppMenuEntries>(R"({"others":[],"choices":{"title":"t"}})"), DecodingError);

  // With the first part absent and the other two filled, the text must hold choices before others,
  // and handle before title in each item.
  const HelperAppMenuEntries entries{std::nullopt, HelperAppMenuChoiceGroup{"Profiles", {{4, "Home"}, {5, "Work"}}},
                                     {{6, "Quit"}}};
  const std::string text =
      R"({"choices":{"title":"Profiles","items":[{"handle":4,"title":"Home"},{"handle":5,"title":"Work"}]},"others":[{"handle":6,"title":"Quit"}]})";
  EXPECT_EQ(json::encodeToString(entries), text);
  EXPECT_EQ(json::decode<HelperAppMenuEntries>(text), entries);
}

}  // namespace
}  // namespace vidoduro
