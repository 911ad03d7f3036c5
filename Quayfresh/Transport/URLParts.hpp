#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quayfresh {

// The components of an absolute URL as the URL parser reads them.
struct URLParts {
  std::string absolute;  // the parser's own text of the whole URL (normalised)
  std::string scheme;    // as the parser reports it (lower-cased)
  std::optional<std::string> host;
  std::optional<std::string> port;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  std::string path;

  // Nothing when the text is not an absolute URL with a scheme (any scheme is read).
  static std::optional<URLParts> parse(std::string_view text);
};

}  // namespace quayfresh
