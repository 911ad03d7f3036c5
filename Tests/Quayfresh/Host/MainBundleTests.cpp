/*
 * Checks reading a bundle's information dictionary from an XML property list and what is derived
 * from it, the identifier and the update configuration. Each test writes its text to one temporary
 * file and reads it back as a JSON value. Input that cannot be used gives an empty optional.
 */
#include "Quayfresh/Host/MainBundle.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "Quayfresh/Manifest/UpdateConfiguration.hpp"

namespace quayfresh {
namespace {

class MainBundleTest : public ::testing::Test {
 protected:
  void write(const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  // remove() reports a missing file by returning false, not by throwing, so a test may delete the
  // file itself first.
  void TearDown() override { std::filesystem::remove(file); }
  // The process ID keeps test processes that run at the same time from sharing a file.
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("quayfresh-info-" + std::to_string(::getpid()) + ".plist");
};

TEST_F(MainBundleTest, ReadsTheInformationDictionaryOfAPropertyList) {
  write(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.Orvell.Pelmora.Helper</string>
  <key>PelmoraUpdateHost</key><string>Updates.Example.TEST</string>
  <key>PelmoraUpdatePath</key><string>/m/manifest.txt</string>
  <key>Build</key><integer>42</integer>
  <key>Enabled</key><true/>
  <key>Blob</key><data>AAEC</data>
  <key>List</key><array><string>a</string><real>1.5</real></array>
</dict></plist>)");
  const std::optional<vidoduro::json::Value> info = MainBundle::readPropertyList(file);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(MainBundle::identifier(info), "com.Orvell.Pelmora.Helper");
  EXPECT_EQ(info->find("Build")->asInt64(), 42);
  EXPECT_TRUE(info->find("Enabled")->asBool());
  // Data elements stay as the Base64 text in the file; they are not decoded into bytes.
  EXPECT_EQ(info->find("Blob")->asString(), "AAEC");
  EXPECT_EQ(info->find("List")->asArray().size(), 2u);
  // The host is written in mixed case above and comes back in lower case.
  EXPECT_EQ(UpdateConfiguration::read(info), (UpdateConfiguration{"updates.example.test", "/m/manifest.txt"}));
}

TEST_F(MainBundleTest, UnreadableOrNonDictionaryFilesGiveNothing) {
  // This is a well-formed property list, but its top level is an array where a dictionary is
  // needed.
  write("<plist version=\"1.0\"><array><string>a</string></array></plist>");
  EXPECT_FALSE(MainBundle::readPropertyList(file).has_value());
  write("not a property list");
  EXPECT_FALSE(MainBundle::readPropertyList(file).has_value());
  std::filesystem::remove(file);
  EXPECT_FALSE(MainBundle::readPropertyList(file).has_value());
  // The test program does not run from a bundle.
  EXPECT_FALSE(MainBundle::contentsFolder().has_value());
  EXPECT_FALSE(MainBundle::infoDictionary().has_value());
}

}  // namespace
}  // namespace quayfresh
