/*
 * Checks how a bundle's paths are worked out from its folder layout and information dictionary,
 * and how property lists become JSON values. Tests write an Info.plist into a temporary folder,
 * construct a Bundle on it and compare the derived paths. Two layouts occur: applications keep
 * their parts under Contents, frameworks keep them directly in the bundle folder. Absent or
 * unusable data shows up as an empty optional, not as an exception.
 */
#include <gtest/gtest.h>

#include "Platform/Bundle/Bundle.hpp"
#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Platform/Bundle/PropertyList.hpp"

namespace {
namespace fs = std::filesystem;
using bundletest::plist;
using bundletest::stringEntry;

TEST(BundleLayout, FindsTheBundleOfAnExecutable) {
  // From Contents/MacOS the search climbs to the folder that holds Contents. Any other place, such
  // as Contents/bin below, makes the executable's own folder the bundle.
  EXPECT_EQ(platform::Bundle::containing("/opt/Quaymate.app/Contents/MacOS/Quaymate").url(),
            fs::path("/opt/Quaymate.app"));
  EXPECT_EQ(platform::Bundle::containing("/usr/local/bin/Quaymate").url(),
            fs::path("/usr/local/bin"));
  EXPECT_EQ(platform::Bundle::containing("/x/Contents/bin/Quaymate").url(),
            fs::path("/x/Contents/bin"));
  // A trailing slash is dropped. Otherwise the path would end in an empty file name and compare
  // unequal to the same folder written without it.
  EXPECT_EQ(platform::Bundle("/opt/Quaymate.app/").url(), fs::path("/opt/Quaymate.app"));
}

TEST(BundleLayout, ReadsAnApplicationBundle) {
  bundletest::TempFolder folder;
  const fs::path app = folder / "Quaymate.app";
  bundletest::writeFile(
      app / "Contents" / "Info.plist",
      plist(stringEntry("CFBundleIdentifier", "com.Orvell.Pelmora.Helper") +
            stringEntry("CFBundleExecutable", "Quaymate") + "<key>LSUIElement</key><true/>\n"));
  fs::create_directories(app / "Contents" / "Resources");
  const platform::Bundle bundle(app);
  EXPECT_EQ(bundle.contentsFolder(), app / "Contents");
  EXPECT_EQ(bundle.resourcesFolder(), std::optional<fs::path>(app / "Contents" / "Resources"));
  // This folder was never created, so the path is derived from the layout alone. The resources
  // folder, by contrast, is an optional that depends on the folder being there.
  EXPECT_EQ(bundle.frameworksFolder(), app / "Contents" / "Frameworks");
  EXPECT_EQ(bundle.identifier(), std::optional<std::string>("com.Orvell.Pelmora.Helper"));
  // No executable was written either: the path is put together from the dictionary entry without
  // looking for the file.
  EXPECT_EQ(bundle.executablePath(),
            std::optional<fs::path>(app / "Contents" / "MacOS" / "Quaymate"));
  const std::optional<vidoduro::json::Value> info = bundle.infoDictionary();
  ASSERT_TRUE(info.has_value());
  ASSERT_NE(info->find("LSUIElement"), nullptr);
  EXPECT_TRUE(info->find("LSUIElement")->asBool());
  // The key exists but holds a boolean, and infoString answers for text values without converting
  // others.
  EXPECT_EQ(bundle.infoString("LSUIElement"), std::nullopt);
}

TEST(BundleLayout, ReadsAFrameworkBundle) {
  bundletest::TempFolder folder;
  const fs::path framework = folder / "Quayfresh.framework";
  fs::create_directories(framework);
  // Without an information dictionary the executable is named after the bundle.
  EXPECT_EQ(platform::Bundle(framework).executablePath(),
            std::optional<fs::path>(framework / "Quayfresh"));
  // The framework folder is still bare here. Writing the Info.plist below also creates Resources,
  // so the order of these checks matters.
  EXPECT_EQ(platform::Bundle(framework).resourcesFolder(), std::nullopt);
  bundletest::writeFile(framework / "Resources" / "Info.plist",
                        plist(stringEntry("CFBundleExecutable", "Code")));
  // A new Bundle is constructed after the file was written, and now the dictionary's name wins
  // over the folder's name.
  EXPECT_EQ(platform::Bundle(framework).executablePath(),
            std::optional<fs::path>(framework / "Code"));
}

TEST(BundleLayout, RefusesExecutableNamesThatLeaveTheBundle) {
  bundletest::TempFolder folder;
  const fs::path framework = folder / "Quayfresh.framework";
  // The entry must be a plain file name. Separators and dot names could point outside the folder
  // where the executable belongs, and such an entry gives no path at all instead of falling back
  // to the bundle's name.
  for (const char* name : {"../evil.so", "a/b", "..", ".", ""}) {
    SCOPED_TRACE(name);
    bundletest::writeFile(framework / "Resources" / "Info.plist",
                          plist(stringEntry("CFBundleExecutable", name)));
    EXPECT_EQ(platform::Bundle(framework).executablePath(), std::nullopt);
  }
}

TEST(PropertyListReading, ConvertsValuesAndRefusesOthers) {
  const std::optional<vidoduro::json::Value> value =
      platform::PropertyList::parse(plist("<key>n</key><integer>42</integer><key>r</key><real>1.5</"
                                          "real><key>list</key><array><string>a</string>"
                                          "<false/></array><key>d</key><data>AAEC</data>\n"));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->find("n")->asInt64(), 42);
  EXPECT_EQ(value->find("r")->asDouble(), 1.5);
  ASSERT_EQ(value->find("list")->asArray().size(), 2u);
  EXPECT_EQ(value->find("list")->asArray()[0].asString(), "a");
  // Binary data has no JSON counterpart, so it comes through as its base64 text, not as decoded
  // bytes.
  EXPECT_EQ(value->find("d")->asString(), "AAEC");
  EXPECT_FALSE(platform::PropertyList::parse("not a property list").has_value());
  EXPECT_FALSE(platform::PropertyList::parse("").has_value());
  bundletest::TempFolder folder;
  bundletest::writeFile(
      folder / "array.plist",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
  EXPECT_TRUE(platform::PropertyList::read(folder / "array.plist").has_value());
  // The same well-formed file passes read but fails here, because its root is an array and not a
  // dictionary.
  EXPECT_FALSE(platform::PropertyList::readDictionary(folder / "array.plist").has_value());
  EXPECT_FALSE(platform::PropertyList::read(folder / "missing.plist").has_value());
}

TEST(PropertyListReading, StringHoldingAZeroByteIsRefusedNotFatal) {
  // Such a string made libplist's copying getter abort the whole process; libplist cannot keep
  // what follows the zero byte, so the list is refused as not well-formed.
  const std::string text(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a\0b</string></plist>", 70);
  // Guards the test itself: the zero byte must really be in the input for the refusal below to
  // mean anything.
  ASSERT_NE(text.find('\0'), std::string::npos);
  EXPECT_EQ(platform::PropertyList::parse(text), std::nullopt);
}

}  // namespace
