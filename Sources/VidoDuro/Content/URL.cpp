/*
 * Splits address text into its components without changing a byte, and joins them again.
 * URL::parse takes the scheme up to the first colon, cuts off the fragment and then the query,
 * hands what stands between "//" and the next slash to parseAuthority, and keeps the remainder as
 * the path. Outside IP literals and the port, each piece must pass validComponent with the
 * character set of its Part. The first failure gives up the half-filled URL and returns nothing.
 */
#include "VidoDuro/Content/URL.hpp"

#include <cstddef>

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

// Plain ranges rather than <cctype>, whose answers depend on the locale and which is undefined for
// negative char values.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Characters beyond ASCII that no component may hold: invisible or layout-changing scalars
// would let two different addresses look alike.
bool isRefusedNonAscii(char32_t cp) {
  using unicode::GeneralCategory;
  switch (unicode::generalCategory(cp)) {
    case GeneralCategory::control:
    case GeneralCategory::format:
    case GeneralCategory::spaceSeparator:
    case GeneralCategory::lineSeparator:
    case GeneralCategory::paragraphSeparator:
    case GeneralCategory::unassigned:
    case GeneralCategory::surrogate:
      return true;
    default:
      return false;
  }
}

enum class Part { userInfo, host, path, query };

// The percent sign is missing here because validComponent handles escapes before it asks. A host
// gets nothing beyond the common characters, so a colon or bracket in a plain host name fails.
bool allowedAscii(char c, Part part) {
  if (isUnreserved(c) || isSubDelim(c)) return true;
  switch (part) {
    case Part::userInfo: return c == ':';
    case Part::host: return false;
    case Part::path: return c == ':' || c == '@' || c == '/';
    case Part::query: return c == ':' || c == '@' || c == '/' || c == '?';
  }
  return false;
}

// Whether every character of `text` may stand in the given component.
bool validComponent(std::string_view text, Part part) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%41" passes, while "%4" at the end fails the length
      // test before anything past the end is read.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 3;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      if (!allowedAscii(c, part)) return false;
      ++i;
      continue;
    }
    // Advances by the whole decoded scalar, so i never lands inside a multi-byte sequence.
    const auto decoded = unicode::decodeScalar(text, i);
    if (!decoded.wellFormed || isRefusedNonAscii(decoded.scalar)) return false;
    i += decoded.length;
  }
  return true;
}

// Wants exactly four decimal numbers from 0 to 255 without leading zeros: "0" is fine, "01" is
// not.
bool validIPv4(std::string_view s) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    int value = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < 3) value = value * 10 + (s[i++] - '0');
    const std::size_t len = i - start;
    // The scan stops after three digits, which keeps value at 999 or less; in "1234" the "4" is
    // then found where a dot or the end must be. A trailing dot fails through len == 0.
    if (len == 0 || value > 255 || (len > 1 && s[start] == '0')) return false;
    ++parts;
    if (i == s.size()) break;
    if (s[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4;
}

// Counts the 16-bit groups and remembers whether "::" has stood in for some. Without it there must
// be eight groups; with it at most seven, so "1::8" passes with two.
bool validIPv6(std::string_view s) {
  int groups = 0;
  bool compressed = false;
  std::size_t i = 0;
  if (s.substr(0, 2) == "::") {
    compressed = true;
    i = 2;
    if (i == s.size()) return true;
  } else if (!s.empty() && s[0] == ':') {
    return false;
  }
  while (i < s.size()) {
    std::size_t start = i;
    while (i < s.size() && isHex(s[i]) && i - start < 5) ++i;
    const std::size_t len = i - start;
    if (i < s.size() && s[i] == '.') {  // an IPv4 tail takes the last two groups
      // The tail is checked from the start of its first number to the end of the text, so nothing
      // may follow it.
      if (!validIPv4(s.substr(start))) return false;
      groups += 2;
      i = s.size();
      break;
    }
    // The scan reads up to five digits so that an overlong group shows up as length five. Length
    // zero catches a third colon in a row.
    if (len == 0 || len > 4) return false;
    ++groups;
    if (i == s.size()) break;
    if (s[i] != ':') return false;
    ++i;
    if (i < s.size() && s[i] == ':') {
      // A second "::" would leave open how many groups each one stands for.
      if (compressed) return false;
      compressed = true;
      ++i;
      if (i == s.size()) break;
    } else if (i == s.size()) {
      return false;  // a single trailing ":"
    }
  }
  return compressed ? groups < 8 : groups == 8;
}

bool validIPLiteral(std::string_view inner) {
  if (!inner.empty() && (inner[0] == 'v' || inner[0] == 'V')) {
    const std::size_t dot = inner.find('.');
    // Refuses a missing dot, "v." without a version and "v1." with nothing after the dot.
    if (dot == std::string_view::npos || dot == 1 || dot + 1 == inner.size()) return false;
    for (std::size_t i = 1; i < dot; ++i)
      if (!isHex(inner[i])) return false;
    for (std::size_t i = dot + 1; i < inner.size(); ++i)
      if (!isUnreserved(inner[i]) && !isSubDelim(inner[i]) && inner[i] != ':') return false;
    return true;
  }
  return validIPv6(inner);
}

bool parseAuthority(std::string_view authority, URL& url) {
  // Splits at the last "@". An earlier one ends up in the user info, where it is not allowed, so
  // the whole authority fails.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view info = authority.substr(0, at);
    if (!validComponent(info, Part::userInfo)) return false;
    // The first colon separates the two: "a:b:c" gives user "a" and password "b:c". Without a
    // colon, password stays unset.
    const std::size_t colon = info.find(':');
    url.user = std::string(info.substr(0, colon));
    if (colon != std::string_view::npos) url.password = std::string(info.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  std::string_view hostText;
  std::string_view rest;
  // A bracketed literal must be recognised first, since the colons inside it would otherwise be
  // taken for the start of the port.
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || !validIPLiteral(authority.substr(1, close - 1))) return false;
    hostText = authority.substr(0, close + 1);
    rest = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.find(':');
    hostText = authority.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
    if (!validComponent(hostText, Part::host)) return false;
  }
  if (!rest.empty()) {
    if (rest[0] != ':') return false;
    rest.remove_prefix(1);
    if (!rest.empty()) {
      // At most five digits, so value stays below 100000 and cannot overflow. Leading zeros count:
      // "00080" gives 80, "000080" is refused.
      if (rest.size() > 5) return false;
      unsigned value = 0;
      for (char c : rest) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
      }
      if (value > 65535) return false;
      url.port = static_cast<std::uint16_t>(value);
    }
  }
  // Set even when empty, because its presence is what makes absoluteString write the "//".
  url.host = std::string(hostText);
  return true;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
  URL url;
  std::size_t i = 0;
  if (text.empty() || !isAlpha(text[0])) return std::nullopt;
  while (i < text.size() && (isAlpha(text[i]) || isDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) ++i;
  if (i == text.size() || text[i] != ':') return std::nullopt;
  url.scheme = std::string(text.substr(0, i));
  std::string_view rest = text.substr(i + 1);

  // Fragment and query first: neither may be split by what follows them.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    const std::string_view fragment = rest.substr(hash + 1);
    // The query's character set has no "#", so a second one fails, while "?" is allowed.
    if (!validComponent(fragment, Part::query)) return std::nullopt;
    url.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    const std::string_view query = rest.substr(question + 1);
    if (!validComponent(query, Part::query)) return std::nullopt;
    url.query = std::string(query);
    rest = rest.substr(0, question);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // The slash stays with the path, which is why a path after an authority is empty or begins
    // with "/".
    const std::size_t slash = rest.find('/');
    if (!parseAuthority(rest.substr(0, slash), url)) return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  if (!validComponent(rest, Part::path)) return std::nullopt;
  url.path = std::string(rest);
  return url;
}

std::string URL::absoluteString() const {
  std::string out = scheme;
  out += ':';
  // User, password and port are written only along with a host, and a password only along with a
  // user.
  if (host) {
    out += "//";
    if (user) {
      out += *user;
      if (password) {
        out += ':';
        out += *password;
      }
      out += '@';
    }
    out += *host;
    if (port) {
      out += ':';
      out += std::to_string(*port);
    }
  }
  out += path;
  if (query) {
    out += '?';
    out += *query;
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

}  // namespace vidoduro
