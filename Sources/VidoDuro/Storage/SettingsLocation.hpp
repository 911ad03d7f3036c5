#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "VidoDuro/Content/URL.hpp"

namespace vidoduro {

// Which files hold the settings: the URL as requested, the effective file of the current tabs
// format, and the older source whose content is migrated into it (with that source after
// following its links). `resolvedLegacySourceURL` is present exactly when `legacySourceURL` is.
struct SettingsLocation {
  static constexpr std::string_view folderName = "Pelmora";
  static constexpr std::string_view fileName = "settings.tabs-v4.json";
  static constexpr std::string_view legacyFileName = "settings.json";
  static constexpr std::string_view tabsSuffix = ".tabs-v4.json";

  URL requestedURL;
  URL effectiveURL;
  std::optional<URL> legacySourceURL;
  std::optional<URL> resolvedLegacySourceURL;

  bool operator==(const SettingsLocation&) const = default;

  // What the caller asks for: the settings folder inside an Application Support folder, or a
  // file the user named.
  struct Request {
    struct Default {
      URL applicationSupportURL;
      bool operator==(const Default&) const = default;
    };
    struct Explicit {
      URL url;
      bool operator==(const Explicit&) const = default;
    };
    std::variant<Default, Explicit> value;

    static Request byDefault(URL applicationSupportURL) {
      return {Default{std::move(applicationSupportURL)}};
    }
    static Request explicitFile(URL url) { return {Explicit{std::move(url)}}; }
    bool operator==(const Request&) const = default;
  };

  // The location a request names. The default request tests nothing on disk beyond following the
  // older file's links. An explicit file that is a tabs document is the effective file itself;
  // otherwise its tabs sibling is, with the named file as the older source (see the sibling rule
  // for names that already end in the tabs suffix). Throws SettingsReadError::unclassifiedFile
  // with the caller's URL for a URL that cannot name a file (not a file URL, empty, a directory
  // form, the root, an existing folder). Reads at most one file and writes nothing.
  static SettingsLocation bind(const Request& request);

  // The location of the default request's settings folder itself (the application's data folder,
  // where the configuration backups live too): its tabs file, with its "settings.json" as the older
  // source. Tests nothing on disk beyond following the older file's links.
  static SettingsLocation inFolder(const URL& settingsFolder);

  // The tabs file beside `url`: its last component less a final ".json" (unless that is all of
  // it) followed by ".tabs-v4.json", in the same folder.
  static URL siblingURL(const URL& url);
};

namespace SettingsReader {

// Whether the bytes are a JSON object whose "schema" member is the text "pelmora-tabs". Never
// fails: anything else is false.
bool hasTabsSchemaName(std::span<const std::uint8_t> bytes);

// Whether anything stands at the URL's path: an lstat that succeeds or fails other than with
// ENOENT or ENOTDIR, so a dangling link or an entry that cannot be examined counts as present.
bool fileIsPresent(const URL& url);

}  // namespace SettingsReader

}  // namespace vidoduro
