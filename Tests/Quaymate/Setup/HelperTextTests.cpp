/*
 * Checks the helper's texts in two layers: the built-in English and German sets, and the sets read
 * from a language folder's Localizable.strings. The first tests pin the built-ins word for word,
 * the middle ones write small folders into a temporary directory to see which folder is picked and
 * when nothing usable is found, and the last one holds the shipped files against the built-ins. A
 * change of wording therefore has to reach the built-ins, the table in this file and the strings
 * files together, or one of these tests fails.
 */
#include <gtest/gtest.h>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Platform/Bundle/StringsFile.hpp"
#include "Quaymate/Setup/HelperText.hpp"

namespace {
namespace fs = std::filesystem;
using quaymate::HelperText;
using Languages = std::vector<std::string>;

TEST(HelperTexts, BuiltInsHoldEveryKey) {
  HelperText text = HelperText::english();
  for (std::string_view key : HelperText::keys) {
    SCOPED_TRACE(key);
    // field answers with a pointer, null for an unknown key, so this has to be an ASSERT: the next
    // line dereferences the result.
    ASSERT_NE(text.field(key), nullptr);
    EXPECT_FALSE(text.field(key)->empty());
    EXPECT_FALSE(HelperText(HelperText::german()).field(key)->empty());
  }
  EXPECT_EQ(text.field("helper.unknown"), nullptr);
  EXPECT_EQ(HelperText::german().confirmRemove, "Entfernen");
  EXPECT_EQ(HelperText::english().removeFailed,
            "The helper couldn\u2019t be removed completely. Move \u201cPelmora Helper\u201d to "
            "the Trash in the Finder.");
}

// Every built-in text, word for word, under its key.
TEST(HelperTexts, BuiltInsSayExactlyThis) {
  struct Case {
    std::string_view key;
    std::string english, german;
  };
  const Case cases[] = {
      {"helper.title", "Pelmora Helper", "Pelmora Helper"},
      {"helper.purpose",
       "The helper adds system functions that an app from the Mac App Store "
       "can\u2019t perform itself, such as window previews and hiding the macOS Dock, "
       "to Pelmora. It only runs while Pelmora needs it and asks for permissions only "
       "when you turn on a function that needs them.",
       "Der Helper erg\u00e4nzt Pelmora um Systemfunktionen, die eine App aus dem Mac "
       "App Store nicht selbst ausf\u00fchren darf, etwa Fenstervorschau und das "
       "Ausblenden des macOS-Docks. Er l\u00e4uft nur, solange Pelmora ihn braucht, "
       "und fragt erst nach Freigaben, wenn du eine Funktion einschaltest, die sie "
       "braucht."},
      {"helper.statusReady", "Ready. You can close this window.",
       "Bereit. Du kannst dieses Fenster schlie\u00dfen."},
      {"helper.statusApproval",
       "macOS still needs your approval: allow \u201cPelmora Helper\u201d in Login "
       "Items.",
       "macOS braucht noch deine Zustimmung: Erlaube \u201ePelmora Helper\u201c in "
       "den Anmeldeobjekten."},
      {"helper.statusFailed",
       "The helper couldn\u2019t be set up. Move it to the Applications folder and "
       "open it again.",
       "Der Helper lie\u00df sich nicht einrichten. Lege ihn in den Ordner "
       "\u201eProgramme\u201c und \u00f6ffne ihn erneut."},
      {"helper.done", "Done", "Fertig"},
      {"helper.remove", "Remove Helper\u2026", "Helper entfernen \u2026"},
      {"helper.loginItems", "Open Login Items", "Anmeldeobjekte \u00f6ffnen"},
      {"helper.confirmTitle", "Remove Pelmora Helper?", "Pelmora Helper entfernen?"},
      {"helper.confirmText",
       "Pelmora keeps working, but without the functions that need the helper. The "
       "macOS Dock is shown again.",
       "Pelmora l\u00e4uft weiter, aber ohne die Funktionen, die den Helper brauchen. "
       "Das macOS-Dock wird wieder eingeblendet."},
      {"helper.cancel", "Cancel", "Abbrechen"},
      {"helper.confirmRemove", "Remove", "Entfernen"},
      {"helper.removeFailed",
       "The helper couldn\u2019t be removed completely. Move \u201cPelmora "
       "Helper\u201d to the Trash in the Finder.",
       "Der Helper lie\u00df sich nicht vollst\u00e4ndig entfernen. Lege "
       "\u201ePelmora Helper\u201c im Finder in den Papierkorb."},
      {"helper.checkForUpdates", "Check for Updates\u2026", "Nach Updates suchen \u2026"},
  };
  // Stops before the loop when the counts differ. With more rows than keys the loop would index
  // past the end of keys, and with fewer some texts would go unchecked.
  ASSERT_EQ(std::size(cases), HelperText::keys.size());
  HelperText english = HelperText::english();
  HelperText german = HelperText::german();
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.key);
    EXPECT_EQ(HelperText::keys[index], c.key);  // keys in field order
    ASSERT_NE(english.field(c.key), nullptr);
    EXPECT_EQ(*english.field(c.key), c.english);
    EXPECT_EQ(*german.field(c.key), c.german);
  }
}

TEST(HelperTexts, WithoutLanguageFoldersTheFirstLanguageChooses) {
  bundletest::TempFolder folder;
  // The first bundle has a Resources folder with no language folder in it, the second does not
  // exist on disk. Both must lead to the same built-in set.
  fs::create_directories(folder / "Quaymate.app" / "Contents" / "Resources");
  const platform::Bundle withEmptyResources(folder / "Quaymate.app");
  const platform::Bundle withoutResources(folder / "Nothing.app");
  // Only the first language decides here: "fr" before "de" gives English, although German would be
  // available. "DE_de" still counts as German, so neither letter case nor the underscore may
  // matter. The table keeps addresses, which works because german() and english() return
  // references to sets that outlive it.
  const std::pair<Languages, const HelperText*> cases[] = {
      {{"de-AT", "en"}, &HelperText::german()},
      {{"en-DE", "de"}, &HelperText::english()},
      {{"DE_de"}, &HelperText::german()},
      {{"fr", "de"}, &HelperText::english()},
      {{}, &HelperText::english()},
  };
  for (const auto& [languages, expected] : cases) {
    // front() on an empty vector is undefined, so the case without languages gets a label of its
    // own.
    SCOPED_TRACE(languages.empty() ? "none" : languages.front());
    EXPECT_EQ(HelperText::preferred(languages, withEmptyResources), *expected);
    EXPECT_EQ(HelperText::preferred(languages, withoutResources), *expected);
  }
}

TEST(HelperTexts, ReadsTheBestLanguageFolder) {
  bundletest::TempFolder folder;
  bundletest::writeFile(folder / "en.lproj" / "Localizable.strings",
                        "\"helper.title\" = \"English title\";");
  // One file covers three things: a comment to skip, a text to take over, and an empty text that
  // must count as missing.
  bundletest::writeFile(
      folder / "de.lproj" / "Localizable.strings",
      "/* German */\n\"helper.title\" = \"Deutscher Titel\";\n\"helper.done\" = \"\";\n");
  // There is no folder for "de-AT" itself, so the match has to be made on the language without its
  // region.
  const std::optional<HelperText> german = HelperText::load(folder.path, Languages{"de-AT", "en"});
  ASSERT_TRUE(german.has_value());
  HelperText expected = HelperText::english();
  expected.title =
      "Deutscher Titel";  // an empty text and every missing key take the English built-in
  // Gaps are filled from the English built-ins even in a German file: `done` comes out as "Done",
  // not as "Fertig".
  EXPECT_EQ(*german, expected);
  // The region must not sway the choice: "en-DE" is English, and "de" is only the second
  // preference.
  EXPECT_EQ(HelperText::load(folder.path, Languages{"en-DE", "de"})->title, "English title");
  // No preference served: "en" when present.
  EXPECT_EQ(HelperText::load(folder.path, Languages{"fr"})->title, "English title");
}

TEST(HelperTexts, FallsBackToTheFirstFolderWithoutEnglish) {
  bundletest::TempFolder folder;
  bundletest::writeFile(folder / "it.lproj" / "Localizable.strings",
                        "\"helper.done\" = \"Fatto\";");
  bundletest::writeFile(folder / "de.lproj" / "Localizable.strings",
                        "\"helper.done\" = \"Fertig!\";");
  // Neither "fr" nor "en" has a folder here. de.lproj wins although it.lproj was written first, so
  // the choice can't depend on the order of creation.
  EXPECT_EQ(HelperText::load(folder.path, Languages{"fr"})->done, "Fertig!");
  EXPECT_EQ(HelperText::load(folder.path, Languages{"it-CH"})->done, "Fatto");
}

TEST(HelperTexts, AnswersNothingForUnusableFolders) {
  bundletest::TempFolder folder;
  // From here the folder is built up step by step: missing, without language folders, with an
  // empty en.lproj, with a strings file that holds only a comment, and with one that breaks off
  // inside a quoted text. Each step must give no value rather than a half-filled set.
  EXPECT_FALSE(HelperText::load(folder / "missing", Languages{"en"}).has_value());
  EXPECT_FALSE(HelperText::load(folder.path, Languages{"en"}).has_value());
  fs::create_directories(folder / "en.lproj");
  EXPECT_FALSE(HelperText::load(folder.path, Languages{"en"}).has_value());
  bundletest::writeFile(folder / "en.lproj" / "Localizable.strings", "/* empty */");
  EXPECT_FALSE(HelperText::load(folder.path, Languages{"en"}).has_value());
  bundletest::writeFile(folder / "en.lproj" / "Localizable.strings", "\"helper.title\" = \"broken");
  EXPECT_FALSE(HelperText::load(folder.path, Languages{"en"}).has_value());
  // The chosen folder unusable means the built-ins, even when another folder could be read.
  bundletest::writeFile(folder / "de.lproj" / "Localizable.strings",
                        "\"helper.title\" = \"Titel\";");
  EXPECT_FALSE(HelperText::load(folder.path, Languages{"en"}).has_value());
}

TEST(HelperTexts, TheShippedStringsFilesEqualTheBuiltIns) {
  const fs::path resources = VD_RESOURCES_DIR;
  EXPECT_EQ(HelperText::load(resources, Languages{"en-US"}),
            std::optional<HelperText>(HelperText::english()));
  // German from the file must be the German built-ins, key for key.
  const std::optional<platform::StringsFile::Table> table =
      platform::StringsFile::read(resources / "de.lproj" / "Localizable.strings");
  ASSERT_TRUE(table.has_value());
  HelperText german = HelperText::german();
  for (std::string_view key : HelperText::keys) {
    SCOPED_TRACE(key);
    // The raw table is read because load would fill a missing key with English, and that would go
    // unnoticed for helper.title, which reads the same in both languages. The count also has to
    // come first, since at() throws for a missing key.
    ASSERT_EQ(table->count(std::string(key)), 1u);
    EXPECT_EQ(table->at(std::string(key)), *german.field(key));
  }
  EXPECT_EQ(HelperText::load(resources, Languages{"de-AT"}),
            std::optional<HelperText>(HelperText::german()));
}

}  // namespace
