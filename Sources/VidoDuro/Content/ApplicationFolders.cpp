#include "VidoDuro/Content/ApplicationFolders.hpp"

#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::ApplicationFolders {

std::array<std::string, 5> roots(std::string_view home) {
  return {"/Applications", FilePath::appending(home, "Applications"), "/System/Applications",
          "/System/Library/CoreServices", "/System/Cryptexes/App/System/Applications"};
}

bool contains(std::string_view path, std::string_view home) {
  // Compared in composed form so that a decomposed accent in either text still matches.
  const std::string candidate = unicode::nfc(path);
  for (const auto& root : roots(home)) {
    if (FilePath::isInside(candidate, unicode::nfc(root))) return true;
  }
  return false;
}

}  // namespace vidoduro::ApplicationFolders
