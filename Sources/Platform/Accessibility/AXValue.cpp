/*
 * Converts between paths and file URLs. Url::file escapes byte by byte and filePath reverses it,
 * so a path that starts with "/" and holds no NUL comes back the same, except that a trailing "/"
 * is dropped.
 */
#include "Platform/Accessibility/AXValue.hpp"

namespace platform::ax {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

Url Url::file(std::string_view path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text = "file://";
  // Unsigned, so that bytes above 127 index the hex table correctly: the UTF-8 bytes C3 A9 become
  // "%C3%A9".
  for (unsigned char c : path) {
    if (isUnreserved(c)) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back('%');
      text.push_back(hex[c >> 4]);
      text.push_back(hex[c & 15]);
    }
  }
  return Url{std::move(text)};
}

std::optional<std::string> Url::filePath() const {
  constexpr std::string_view scheme = "file://";
  std::string_view rest(text);
  if (rest.substr(0, scheme.size()) != scheme) return std::nullopt;
  rest.remove_prefix(scheme.size());
  // An authority other than the empty one or "localhost" names another machine.
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest.remove_prefix(slash);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%') {
      // The bounds checks turn a cut-off escape such as "%4" at the end into a malformed one. A
      // complete "%2F" gives 2 * 16 + 15 = 47, a "/".
      const int hi = i + 1 < rest.size() ? hexDigit(rest[i + 1]) : -1;
      const int lo = i + 2 < rest.size() ? hexDigit(rest[i + 2]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      const char c = static_cast<char>(hi * 16 + lo);
      if (c == '\0') return std::nullopt;
      path.push_back(c);
      i += 2;
    } else if (rest[i] == '?' || rest[i] == '#') {
      // A literal "?" or "#" starts the query or fragment; an escaped one was decoded above and
      // stays in the path.
      break;
    } else {
      path.push_back(rest[i]);
    }
  }
  // A directory URL ends in "/"; its path does not.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace platform::ax
