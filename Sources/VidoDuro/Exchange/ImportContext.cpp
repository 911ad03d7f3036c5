/*
 * Builds the facts an import works with and fills in a default for each callback given empty, so
 * code that uses the context can call all three without testing them. The defaults for the two
 * folder tests are derived from the home and container directories.
 */
#include "VidoDuro/Exchange/ImportContext.hpp"

#include <utility>

#include "VidoDuro/Content/ApplicationFolders.hpp"
#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Support/FilePath.hpp"

namespace vidoduro {
namespace {

// The slash test keeps a sibling out: "/a/Downloads2" starts with "/a/Downloads" but is not below
// it.
bool isAtOrBelow(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

ImportContext::ImportContext(std::vector<ExportedDisplay> displays, std::string homeDirectory,
                             std::optional<std::string> containerDirectory, bool sandboxed,
                             ResolveApp resolveApp, PathTest isInApplicationFolders,
                             PathTest isInDownloads)
    : displays(std::move(displays)),
      homeDirectory(std::move(homeDirectory)),
      containerDirectory(std::move(containerDirectory)),
      sandboxed(sandboxed),
      resolveApp(std::move(resolveApp)),
      isInApplicationFolders(std::move(isInApplicationFolders)),
      isInDownloads(std::move(isInDownloads)) {
  // The parameters of the same names were moved from above, so the body has to reach the members
  // through `this`.
  if (!this->resolveApp) {  // a merge never fails: no way to look finds nothing
    this->resolveApp = [](const std::optional<std::string>&, const std::optional<std::string>&) {
      return std::optional<ResolvedApp>();
    };
  }
  if (!this->isInApplicationFolders) {
    // The home is captured by value, not through `this`, so the test still works in a copy of the
    // context or after the original is gone.
    this->isInApplicationFolders = [home = this->homeDirectory](const std::string& path) {
      return ApplicationFolders::contains(path, home);
    };
  }
  if (!this->isInDownloads) {
    std::vector<std::string> folders{FilePath::appending(this->homeDirectory, "Downloads")};
    if (this->containerDirectory)
      folders.push_back(FilePath::appending(*this->containerDirectory, "Downloads"));
    this->isInDownloads = [folders = std::move(folders)](const std::string& path) {
      if (SettingsExport::hasDotPiece(path)) return false;
      for (const std::string& folder : folders)
        if (isAtOrBelow(path, folder)) return true;
      return false;
    };
  }
}

}  // namespace vidoduro
