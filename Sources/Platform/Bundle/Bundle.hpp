#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"

namespace platform {

// A folder laid out as a bundle. Two layouts are known:
// - an application, "<name>.app/Contents/" with "MacOS/<executable>", "Info.plist",
//   "Resources/" and "Frameworks/";
// - a framework or plugin, "<name>.framework/" with "<executable>" and "Resources/Info.plist"
//   (or "Info.plist" beside the executable).
// A Bundle is a value naming the folder; it reads the disk only when asked.
class Bundle {
 public:
  // `url` is kept lexically normal, without a trailing separator.
  explicit Bundle(const std::filesystem::path& url);

  // The bundle of the running program: the ".app" folder three levels above the executable
  // when it lies at "<bundle>/Contents/MacOS/<name>", else the executable's own folder (a
  // program run from its build tree is a bundle with no information dictionary).
  static Bundle main();
  // The bundle that holds `executable`, by the same rule.
  static Bundle containing(const std::filesystem::path& executable);

  const std::filesystem::path& url() const { return url_; }

  // "<url>/Contents" for an application layout, else the bundle folder itself.
  std::filesystem::path contentsFolder() const;
  // The resources folder, when it exists.
  std::optional<std::filesystem::path> resourcesFolder() const;
  // The folder of embedded frameworks: "<contents>/Frameworks".
  std::filesystem::path frameworksFolder() const;
  // The file of the information dictionary, when it exists.
  std::optional<std::filesystem::path> infoPlistFile() const;
  // The information dictionary, read anew at each call; nothing when absent or unreadable.
  std::optional<vidoduro::json::Value> infoDictionary() const;
  // A text of the information dictionary.
  std::optional<std::string> infoString(std::string_view key) const;
  // "CFBundleIdentifier".
  std::optional<std::string> identifier() const;
  // The path of the bundle's executable: the information dictionary's "CFBundleExecutable",
  // else the bundle's name without its extension; under "MacOS/" for an application. Nothing
  // when the name is not a plain file name (no folders, not "." or "..").
  std::optional<std::filesystem::path> executablePath() const;

 private:
  bool isApplicationLayout() const;

  std::filesystem::path url_;
};

}  // namespace platform
