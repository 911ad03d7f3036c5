/*
 * Path handling on text alone. standardized() is the base: it splits a path at slashes and
 * rebuilds it in one absolute spelling, which isInside() compares by prefix. The other functions
 * work on their input as given, without standardizing it.
 */
#include "VidoDuro/Support/FilePath.hpp"

#include <vector>

namespace vidoduro::FilePath {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// "/a/./b/../c/" keeps a, then b, drops b at "..", keeps c and gives "/a/c". The kept pieces are
// views into `path`, so nothing is copied until the end.
std::string standardized(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view piece = path.substr(start, end - start);
    if (piece.empty() || piece == ".") {
      // repeated, trailing or current-folder pieces vanish
    } else if (piece == "..") {
      if (!kept.empty()) kept.pop_back();
    } else {
      kept.push_back(piece);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string out;
  out.reserve(path.size() + 1);
  for (const auto piece : kept) {
    out += '/';
    out += piece;
  }
  return out.empty() ? "/" : out;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      // Decoded bytes are not scanned again: "%2541" becomes "%41", not "A".
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string appending(std::string_view base, std::string_view component) {
  if (base.empty()) return std::string(component);
  std::string out(base);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty() || out.back() != '/') out += '/';
  out += component;
  return out;
}

bool isInside(std::string_view path, std::string_view folder) {
  const std::string candidate = standardized(path);
  std::string prefix = standardized(folder);
  // The closing slash keeps "/a/bc" from counting as inside "/a/b"; the root already ends in one.
  if (prefix != "/") prefix += '/';
  return candidate.size() > prefix.size() && candidate.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace vidoduro::FilePath
