#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Exchange/ExportedDisplay.hpp"

namespace vidoduro {

// The app on this computer that an imported app item stands for.
struct ResolvedApp {
  std::string path;
  std::optional<std::string> bundleID;  // absent: the item keeps its own
  std::string name;
  bool operator==(const ResolvedApp&) const = default;
};

// The facts of this computer that every import operation receives: its displays, the user's home
// folder, the app's sandbox container, and the three questions only the app can answer. The
// callbacks are called synchronously on the caller's thread and their answers are used as given.
struct ImportContext {
  using ResolveApp = std::function<std::optional<ResolvedApp>(
      const std::optional<std::string>& path, const std::optional<std::string>& bundleID)>;
  using PathTest = std::function<bool(const std::string& path)>;

  std::vector<ExportedDisplay> displays;  // `uuid` holds the display key, `name` its name
  std::string homeDirectory;
  std::optional<std::string> containerDirectory;  // the home inside the sandbox container
  bool sandboxed = false;
  ResolveApp resolveApp;            // never empty (an empty one given finds no app)
  PathTest isInApplicationFolders;  // never empty
  PathTest isInDownloads;           // never empty

  // An absent test gets its default:
  // - isInApplicationFolders: ApplicationFolders::contains with `homeDirectory` as given, which
  //   folds "." and ".." pieces before it compares;
  // - isInDownloads: the path equals, or lies below, "<home>/Downloads" or, with a container,
  //   "<container>/Downloads". A path with a "." or ".." piece is never in Downloads: it is not
  //   folded here but refused, so that neither default can be talked into a folder by a prefix
  //   that ".." walks out of again.
  ImportContext(std::vector<ExportedDisplay> displays, std::string homeDirectory,
                std::optional<std::string> containerDirectory, bool sandboxed,
                ResolveApp resolveApp, PathTest isInApplicationFolders = {},
                PathTest isInDownloads = {});
};

}  // namespace vidoduro
