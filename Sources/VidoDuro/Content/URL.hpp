#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vidoduro {

// An absolute URL split into its components, as parsed from text by a strict reader of the
// generic syntax (scheme ":" ["//" authority] path ["?" query] ["#" fragment]).
//
// Components hold the text exactly as written, percent escapes included: nothing is decoded,
// lower-cased or re-encoded, so `absoluteString()` gives back the parsed text (except that a port
// is written in plain decimal and an empty port disappears). Characters beyond ASCII are taken as
// they stand in user info, host, path, query and fragment (internationalised addresses), except
// controls, format characters and separators, which are refused.
struct URL {
  std::string scheme;                   // as written; compare case-insensitively
  std::optional<std::string> user;      // present when the authority holds user info
  std::optional<std::string> password;  // present when that user info holds a ":"
  std::optional<std::string> host;      // present exactly when there is an authority (may be empty);
                                        // an IP literal keeps its brackets
  std::optional<std::uint16_t> port;
  std::string path;                     // begins with "/" or is empty when there is an authority
  std::optional<std::string> query;     // without the "?"
  std::optional<std::string> fragment;  // without the "#"

  bool operator==(const URL&) const = default;

  // The URL written out from its components.
  std::string absoluteString() const;

  // The URL the text spells, or nothing when the text is not an absolute URL of the generic
  // syntax: invalid UTF-8, no scheme, a character a component may not hold, a "%" not followed
  // by two hexadecimal digits, a malformed IP literal or a port above 65535. Total: never throws
  // anything but std::bad_alloc.
  static std::optional<URL> parse(std::string_view text);
};

}  // namespace vidoduro
