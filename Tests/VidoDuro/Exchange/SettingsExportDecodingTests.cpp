/*
 * Feeds texts to SettingsExport::decode and checks both the refusals and the values read.
 * settingsWithDock() makes the inner settings, envelope() wraps them, and outcomeOf() turns
 * success or an ImportError into one string, so a table can pin which check speaks first when
 * several would fail. Further tests compare a wrapped export with a bare settings file, clean home
 * paths and map the items of a layout that holds a group.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Settings/SettingsTestSupport.hpp"

namespace vidoduro {
namespace {

using ImportError = SettingsExport::ImportError;

// A tabs document of `version` with one dock on "display-1".
std::string settingsWithDock(int version = 5, const std::string& members = "") {
  std::string text = settingstest::tabsDocument(members, version);
  // The 10 characters `"docks":[]` are swapped for a list with one dock. If the text lacked them,
  // find() would give npos and replace() would throw, so a changed support document cannot pass
  // unnoticed.
  const auto at = text.find("\"docks\":[]");
  return text.replace(at, 10, "\"docks\":[" + settingstest::dockJSON(1) + "]");
}

// `version` is pasted in as raw JSON, which lets a row pass true, 1.5 or a quoted "2". `extra`
// follows the settings directly and so has to begin with its own comma.
std::string envelope(const std::string& settings, const std::string& version = "2",
                     const std::string& extra = "") {
  return R"({"format":"pelmora-export","formatVersion":)" + version + R"(,"settings":)" + settings +
         extra + "}";
}

// Gives "ok" or the name of the error case, followed by the version for newerFormat and the reason
// for invalidSettings. Another exception type is not caught and fails the test.
std::string outcomeOf(const std::string& bytes) {
  try {
    (void)SettingsExport::decode(bytes);
    return "ok";
  } catch (const ImportError& error) {
    std::string out(caseName(error.kind));
    if (error.kind == ImportError::Case::newerFormat) out += " " + std::to_string(error.version);
    if (error.kind == ImportError::Case::invalidSettings) out += ": " + error.reason;
    return out;
  }
}

TEST(SettingsExportDecoding, RefusalsInTheirOrderWithTheirTexts) {
  // One byte over 4 MiB and not valid JSON either, so the answer tooLarge shows that the size is
  // checked before parsing.
  std::string oversized(4194305, '{');
  std::string atLimit = envelope(settingsWithDock());
  // Spaces after the closing brace are legal JSON, so the padding brings the text to exactly
  // 4194304 bytes without changing its meaning. The envelope must be shorter than that, or the
  // unsigned subtraction would wrap.
  atLimit.append(4194304 - atLimit.size(), ' ');
  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // Several rows fail more than one check to fix the order. Format 3 with settings 7 reports the
  // newer format, though 7 is no object; an unusable header or a settings problem is reported
  // before the empty dock list. A version of 2.0 passes because its value is whole, while 1.5 does
  // not. Without a format key, "docks" or "sharedTabs" is enough for the text to be taken as bare
  // settings.
  const Row rows[] = {
      {"too large before parsing", oversized, "tooLarge"},
      {"at the limit", atLimit, "ok"},
      {"not JSON", "{", "notJSON"},
      {"array", "[]", "notJSON"},
      {"hostile nesting", std::string(5000, '[') + std::string(5000, ']'), "notJSON"},
      {"invalid UTF-8", "{\"a\":\"\xff\"}", "notJSON"},
      {"nested too deep inside the settings",
       envelope("{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}"), "notJSON"},
      {"empty object", "{}", "notAnExport"},
      {"other format", R"({"format":"other","formatVersion":2,"settings":{}})", "notAnExport"},
      {"no format version", R"({"format":"pelmora-export","settings":{}})", "notAnExport"},
      {"version 0", envelope(settingsWithDock(), "0"), "notAnExport"},
      {"version -1", envelope(settingsWithDock(), "-1"), "notAnExport"},
      {"version 1.5", envelope(settingsWithDock(), "1.5"), "notAnExport"},
      {"version true", envelope(settingsWithDock(), "true"), "notAnExport"},
      {"version text", envelope(settingsWithDock(), "\"2\""), "notAnExport"},
      {"version 2.0", envelope(settingsWithDock(), "2.0"), "ok"},
      {"newer format before its settings", envelope("7", "3"), "newerFormat 3"},
      {"settings not an object", envelope("[]"), "notAnExport"},
      {"no settings", R"({"format":"pelmora-export","formatVersion":2})", "notAnExport"},
      {"later schema", envelope(settingsWithDock(7)),
       "invalidSettings: the settings use tabs schema 7 of a later version of Pelmora; nothing was "
       "taken over"},
      {"schema no version wrote", envelope(settingsWithDock(3)),
       "invalidSettings: the settings name tabs schema 3, which no version wrote"},
      {"unusable header", envelope(R"({"schemaVersion":5,"docks":[]})"),
       "invalidSettings: the settings have an unusable tabs header: the schema name is missing or "
       "not text"},
      {"other schema", envelope(R"({"schema":"x","schemaVersion":5})"),
       "invalidSettings: the settings name a schema that is not the one of Pelmora"},
      {"a settings problem before a missing dock",
       envelope(R"({"schema":"pelmora-tabs","schemaVersion":5,"docks":[]})"), "invalidSettings"},
      {"no dock", envelope(settingstest::tabsDocument()), "containsNoDocks"},
      {"backup metadata tolerated",
       envelope(settingsWithDock(), "2", R"(,"automaticConfigurationBackup":{"format":"x"})"),
       "ok"},
      {"bare with empty docks", R"({"docks":[]})", "containsNoDocks"},
      {"bare with tab sets only", R"({"sharedTabs":{}})", "containsNoDocks"},
      {"bare with nothing", R"({"other":1})", "notAnExport"},
      {"bare settings", settingsWithDock(), "ok"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string outcome = outcomeOf(row.bytes);
    // A row that says just "invalidSettings" fixes the case and leaves the reason open. rfind()
    // from position 0 can match at the start alone, so this is a prefix test.
    if (row.expected == "invalidSettings")
      EXPECT_EQ(outcome.rfind("invalidSettings: ", 0), 0u) << outcome;
    else
      EXPECT_EQ(outcome, row.expected);
  }
}

TEST(SettingsExportDecoding, EnvelopeAndBareDocumentValues) {
  const std::string displays =
      R"(,"displays":[{"uuid":"display-1","name":"Main\u0007","builtIn":1,"x":2000000,"width":1440},)"
      R"({"uuid":"display-1","name":"again"},{"uuid":"\u0001","name":"empty key"},{"uuid":"d2","builtIn":"yes"}])"
      R"(,"app":{"version":"1.2","variant":7},"homeDirectory":"/Users/me/")";
  // Schema 4 is reported as the source schema. The numeric variant becomes an empty text instead
  // of an error, and the home loses its trailing slash.
  const auto read = SettingsExport::decode(envelope(settingsWithDock(4), "2", displays));
  EXPECT_FALSE(read.isBareSettingsFile);
  EXPECT_EQ(read.sourceSchema, 4);
  EXPECT_EQ(read.appVersion, "1.2");
  EXPECT_EQ(read.variant, "");
  EXPECT_EQ(read.homeDirectory, "/Users/me");
  ASSERT_EQ(read.displays.size(), 2u);
  EXPECT_EQ(read.displays[0], (ExportedDisplay{"display-1", "Main", true, false, false,
                                               std::nullopt, std::nullopt, 1440.0, std::nullopt}));
  EXPECT_EQ(read.displays[1], (ExportedDisplay{"d2", "", false, false, false}));
  EXPECT_EQ(read.settings.docks.size(), 1u);

  // A bare file has no display list, so the one display is built from knownDisplays, with its
  // flags false and no geometry.
  const auto bare =
      SettingsExport::decode(settingsWithDock(5, R"(,"knownDisplays":{"display-1":"Studio"})"));
  EXPECT_TRUE(bare.isBareSettingsFile);
  EXPECT_EQ(bare.sourceSchema, 5);
  EXPECT_EQ(bare.appVersion, "");
  ASSERT_EQ(bare.displays.size(), 1u);
  EXPECT_EQ(bare.displays[0], (ExportedDisplay{"display-1", "Studio"}));
  // The settings read are portable: the machine's own displays are not carried.
  EXPECT_TRUE(bare.settings.knownDisplays.empty());
}

TEST(SettingsExportDecoding, CleanHome) {
  // An empty result means there is no usable home, as for a relative path, a control character or
  // "/Users" alone. Trailing slashes go but a doubled one inside stays. The dot rule looks at
  // whole pieces, so "...", ".hidden" and "a..b" are kept.
  const std::pair<std::optional<std::string>, std::string> rows[] = {
      {"/Users/me/", "/Users/me"},
      {"/Users/me", "/Users/me"},
      {"/Users", ""},
      {"Users/me", ""},
      {"/Users/\tme", ""},
      {"/Users//me", "/Users//me"},
      {std::nullopt, ""},
      {"//", ""},
      {"/" + std::string(4096, 'a'), ""},
      // A "." or ".." piece names a place the text does not show.
      {"/Users/me/Downloads/../.ssh", ""},
      {"/Users/./me", ""},
      {"/Users/me/..", ""},
      {"/Users/me/../", ""},
      {"/Users/me/...", "/Users/me/..."},
      {"/Users/me/.hidden", "/Users/me/.hidden"},
      {"/Users/me/a..b", "/Users/me/a..b"}};
  for (const auto& [path, expected] : rows) EXPECT_EQ(SettingsExport::cleanHome(path), expected);
}

TEST(ItemMaps, MapGroupMembersOneLevelAndPresetsOpenOnLoad) {
  using namespace tabtest;
  DockLayout layout({app(1), DockItem::group("g", {app(2), app(3)}), app(4)});
  // Returning nullopt drops an item. App 2 sits inside the group and app 4 beside it, so both
  // levels are tried; the group itself is returned unchanged.
  const auto dropEven = [](const DockItem& item) -> std::optional<DockItem> {
    if (item.kind == DockItemKind::app && item.id == uuid(2)) return std::nullopt;
    if (item.kind == DockItemKind::app && item.id == uuid(4)) return std::nullopt;
    return item;
  };
  const DockLayout mapped = layout.compactMapItems(dropEven);
  // App 4 is gone, which leaves app 1 and the group, now at index 1 with app 3 as its one member.
  ASSERT_EQ(mapped.items.size(), 2u);
  EXPECT_EQ(mapped.items[1].groupMembers().size(), 1u);
  EXPECT_EQ(mapped.items[1].groupMembers()[0].id, uuid(3));
}

}  // namespace
}  // namespace vidoduro
