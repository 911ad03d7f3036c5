/*
 * Converts between paths and file URLs by decoding to plain text, editing that text and encoding
 * it again. Functions that build a URL end in fromPath(), which standardizes the path and escapes
 * it, so callers pass it decoded text; text that is already escaped would be escaped twice.
 */
#include "VidoDuro/Storage/FileURL.hpp"

#include <cctype>

#include "VidoDuro/Support/FilePath.hpp"

namespace vidoduro::FileURL {

namespace {

// '%', '?' and '#' are not kept: a literal percent sign becomes "%25" and survives decoding, and
// the other two cannot end the path early.
bool keptInPath(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '/':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
      return true;
    default:
      return false;
  }
}

std::string encoded(std::string_view path) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptInPath(c)) {
      out += ch;
    } else {
      out += '%';
      // A space (0x20) gives "%20" and the byte 0xC3 gives "%C3". The unsigned copy matters here,
      // since a negative char would index before the table.
      out += digits[c >> 4];
      out += digits[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

bool isFileURL(const URL& url) {
  if (url.scheme.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(url.scheme[i])) != "file"[i]) return false;
  }
  return true;
}

URL fromPath(std::string_view path, bool directory) {
  std::string standard = FilePath::standardized(path);
  // The root already ends in a slash; adding one would give "//".
  if (directory && standard != "/") standard += '/';
  URL url;
  url.scheme = "file";
  url.host = "";
  url.path = encoded(standard);
  return url;
}

std::string path(const URL& url) { return FilePath::percentDecoded(url.path); }

bool hasDirectoryPath(const URL& url) { return !url.path.empty() && url.path.back() == '/'; }

URL standardized(const URL& url) {
  if (!isFileURL(url)) return url;
  // Decoding and encoding again also evens out the escapes: "%41" and "A" end up as the same text.
  return fromPath(path(url), hasDirectoryPath(url));
}

std::string lastComponent(const URL& url) {
  std::string text = path(url);
  while (!text.empty() && text.back() == '/') text.pop_back();
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

URL folder(const URL& url) {
  std::string text = FilePath::standardized(path(url));
  const auto slash = text.rfind('/');
  // "/a/b.json" gives "/a"; for "/a" the slash is at 0 and the cut would leave nothing, so the
  // root is used.
  text = slash == 0 || slash == std::string::npos ? "/" : text.substr(0, slash);
  return fromPath(text, true);
}

URL appending(const URL& url, std::string_view component, bool directory) {
  return fromPath(FilePath::appending(path(url), component), directory);
}

URL appendingExtension(const URL& url, std::string_view extension) {
  std::string text = path(url);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // The trailing slashes are gone by now, so "/a/b/" with "bak" gives "/a/b.bak" and not
  // "/a/b/.bak".
  text += '.';
  text += extension;
  return fromPath(text);
}

}  // namespace vidoduro::FileURL
