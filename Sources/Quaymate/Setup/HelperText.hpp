#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Bundle/Bundle.hpp"

namespace quaymate {

// The texts of the setup alerts: read from the helper's language folders
// ("<resources>/<language>.lproj/Localizable.strings") or built in, English and German.
struct HelperText {
  std::string title;
  std::string purpose;
  std::string statusReady;
  std::string statusApproval;
  std::string statusFailed;
  std::string done;
  std::string remove;
  std::string loginItems;
  std::string confirmTitle;
  std::string confirmText;
  std::string cancel;
  std::string confirmRemove;
  std::string removeFailed;
  std::string checkForUpdates;
  bool operator==(const HelperText&) const = default;

  // The key of each field in "Localizable.strings", in field order.
  static constexpr std::array<std::string_view, 14> keys{
      "helper.title",        "helper.purpose",        "helper.statusReady", "helper.statusApproval",
      "helper.statusFailed", "helper.done",           "helper.remove",      "helper.loginItems",
      "helper.confirmTitle", "helper.confirmText",    "helper.cancel",      "helper.confirmRemove",
      "helper.removeFailed", "helper.checkForUpdates"};

  static const HelperText& english();
  static const HelperText& german();

  // The field under a key of `keys`, or null.
  std::string* field(std::string_view key);

  // The texts for the user's preferred languages (most preferred first): those of the bundle's
  // resources when they can be read, else the German built-ins when the first language begins
  // with "de", else the English ones.
  static HelperText preferred(std::span<const std::string> languages,
                              const platform::Bundle& bundle);

  // The texts of the best language folder in `resources` for `languages`, every field missing
  // or empty there taking its English built-in; nothing when the folder cannot be listed, has
  // no language folder, or the chosen one has no readable, non-empty "Localizable.strings".
  static std::optional<HelperText> load(const std::filesystem::path& resources,
                                        std::span<const std::string> languages);
};

}  // namespace quaymate
