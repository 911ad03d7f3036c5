#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"

namespace quayfresh {

// Full Unicode lower-case mapping of UTF-8 text, independent of the user's locale.
std::string lowercased(std::string_view text);

// The one update host and the manifest path, read from the host bundle's information
// dictionary. A configuration exists only when both values are present and pass their rules.
// Pure: no state, callable from any thread.
struct UpdateConfiguration {
  std::string host;  // lower-cased, passes isValidHost
  std::string path;  // passes isValidPath, case kept
  bool operator==(const UpdateConfiguration&) const = default;

  static constexpr std::string_view hostKey = "PelmoraUpdateHost";
  static constexpr std::string_view pathKey = "PelmoraUpdatePath";

  // `info` is the information dictionary (an object of any values), or nothing. A key whose
  // value is not a string counts as missing. The host is lower-cased; nothing else is repaired.
  static std::optional<UpdateConfiguration> read(const std::optional<vidoduro::json::Value>& info);

  // The host rule: 1 to 253 bytes, at least two dot-separated labels of 1 to 63 bytes of
  // [a-z0-9-] that neither begin nor end with "-", and a last label holding a letter.
  // Case is not changed here: upper-case letters fail.
  static bool isValidHost(std::string_view host);

  // The path rule: begins with "/", does not end with "/", at most 200 bytes, no "//", no "..",
  // and only the bytes [A-Za-z0-9._/-].
  static bool isValidPath(std::string_view path);

  // "https://" + host + path when both pass their rules (the host used unchanged), else nothing.
  static std::optional<std::string> url(std::string_view host, std::string_view path);
};

}  // namespace quayfresh
