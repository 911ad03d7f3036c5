/*
 * Turns two dictionary strings into a checked host and path, and joins such a pair into an https
 * URL. The read step lower-cases the host before testing it, because the host rule accepts
 * lower-case letters only, while the path is tested exactly as given. Building a URL applies both
 * rules again, so its arguments need not come from read.
 */
#include "Quayfresh/Manifest/UpdateConfiguration.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quayfresh {

namespace {

bool isLowerLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isValidLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (unsigned char c : label) {
    if (!isLowerLetter(c) && !isDigit(c) && c != '-') return false;
  }
  return true;
}

// The result is borrowed, not owned; read copies the path out of it before returning.
const std::string* stringMember(const vidoduro::json::Value& info, std::string_view key) {
  const vidoduro::json::Value* value = info.find(key);
  if (value == nullptr || value->kind() != vidoduro::json::Value::Kind::string) return nullptr;
  return &value->asString();
}

}  // namespace

std::string lowercased(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale maps "I" to "i" everywhere; a Turkish locale would give a dotless i, which the
  // host rule refuses.
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::optional<UpdateConfiguration> UpdateConfiguration::read(const std::optional<vidoduro::json::Value>& info) {
  if (!info || !info->isObject() || info->asObject().empty()) return std::nullopt;
  const std::string* host = stringMember(*info, hostKey);
  if (host == nullptr) return std::nullopt;
  const std::string* path = stringMember(*info, pathKey);
  if (path == nullptr) return std::nullopt;
  std::string lowerHost = lowercased(*host);
  if (!isValidHost(lowerHost) || !isValidPath(*path)) return std::nullopt;
  return UpdateConfiguration{std::move(lowerHost), *path};
}

bool UpdateConfiguration::isValidHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t labels = 0;
  std::string_view last;
  std::size_t start = 0;
  while (true) {
    // For "a.b" the first pass takes "a" and moves start to 2, and the second finds no dot and
    // takes "b". A trailing dot, as in "a.b.", leaves an empty last label, which fails.
    const std::size_t dot = host.find('.', start);
    const std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!isValidLabel(label)) return false;
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels < 2) return false;
  for (unsigned char c : last) {
    if (isLowerLetter(c)) return true;
  }
  return false;
}

bool UpdateConfiguration::isValidPath(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.back() == '/') return false;
  if (path.size() > 200) return false;
  // Two dots are refused anywhere, so "/a..b" fails as well as "/../b".
  if (path.find("//") != std::string_view::npos || path.find("..") != std::string_view::npos) return false;
  for (unsigned char c : path) {
    const bool allowed = isLowerLetter(c) || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-' || c == '.' ||
                         c == '/' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

std::optional<std::string> UpdateConfiguration::url(std::string_view host, std::string_view path) {
  // Both rules leave no byte that a URL would escape or reinterpret, so the components join
  // into exactly this text with no port, user, query or fragment.
  if (!isValidHost(host) || !isValidPath(path)) return std::nullopt;
  std::string out = "https://";
  out.append(host);
  out.append(path);
  return out;
}

}  // namespace quayfresh
