#pragma once

#include <optional>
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
};

}  // namespace vidoduro
