#include "VidoDuro/Content/ApplicationFolders.hpp"

#include <vector>

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::ApplicationFolders {

namespace {

// The platform's path-component append: exactly one "/" between the two, a trailing "/" of the
// base dropped.
std::string appending(std::string_view base, std::string_view component) {
  if (base.empty()) return std::string(component);
  std::string out(base);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty() || out.back() != '/') out += '/';
  out += component;
  return out;
}

std::string normalized(std::string_view path) {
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
  for (const auto piece : kept) {
    out += '/';
    out += piece;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::array<std::string, 5> roots(std::string_view home) {
  return {"/Applications", appending(home, "Applications"), "/System/Applications", "/System/Library/CoreServices",
          "/System/Cryptexes/App/System/Applications"};
}

bool contains(std::string_view path, std::string_view home) {
  // Compared in composed form so that a decomposed accent in either text still matches.
  const std::string candidate = unicode::nfc(normalized(path));
  for (const auto& root : roots(home)) {
    const std::string prefix = unicode::nfc(root) + "/";
    if (candidate.size() > prefix.size() && candidate.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace vidoduro::ApplicationFolders
