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

TEST(HelperTexts, WithoutLanguageFoldersTheFirstLanguageChooses) {
  bundletest::TempFolder folder;
  fs::create_directories(folder / "Quaymate.app" / "Contents" / "Resources");
  const platform::Bundle withEmptyResources(folder / "Quaymate.app");
  const platform::Bundle withoutResources(folder / "Nothing.app");
  const std::pair<Languages, const HelperText*> cases[] = {
      {{"de-AT", "en"}, &HelperText::german()},
      {{"en-DE", "de"}, &HelperText::english()},
      {{"DE_de"}, &HelperText::german()},
      {{"fr", "de"}, &HelperText::english()},
      {{}, &HelperText::english()},
  };
  for (const auto& [languages, expected] : cases) {
    SCOPED_TRACE(languages.empty() ? "none" : languages.front());
    EXPECT_EQ(HelperText::preferred(languages, withEmptyResources), *expected);
    EXPECT_EQ(HelperText::preferred(languages, withoutResources), *expected);
  }
}

TEST(HelperTexts, ReadsTheBestLanguageFolder) {
  bundletest::TempFolder folder;
  bundletest::writeFile(folder / "en.lproj" / "Localizable.strings",
                        "\"helper.title\" = \"English title\";");
  bundletest::writeFile(
      folder / "de.lproj" / "Localizable.strings",
      "/* German */\n\"helper.title\" = \"Deutscher Titel\";\n\"helper.done\" = \"\";\n");
  const std::optional<HelperText> german = HelperText::load(folder.path, Languages{"de-AT", "en"});
  ASSERT_TRUE(german.has_value());
  HelperText expected = HelperText::english();
  expected.title =
      "Deutscher Titel";  // an empty text and every missing key take the English built-in
  EXPECT_EQ(*german, expected);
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
  EXPECT_EQ(HelperText::load(folder.path, Languages{"fr"})->done, "Fertig!");
  EXPECT_EQ(HelperText::load(folder.path, Languages{"it-CH"})->done, "Fatto");
}

TEST(HelperTexts, AnswersNothingForUnusableFolders) {
  bundletest::TempFolder folder;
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
    ASSERT_EQ(table->count(std::string(key)), 1u);
    EXPECT_EQ(table->at(std::string(key)), *german.field(key));
  }
  EXPECT_EQ(HelperText::load(resources, Languages{"de-AT"}),
            std::optional<HelperText>(HelperText::german()));
}

}  // namespace
