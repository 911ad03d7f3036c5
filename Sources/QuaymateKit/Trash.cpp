/*
 * Judges whether the Trash holds anything by the Dock's flag first and the folder's entries
 * second, and opens or empties it through interfaces the caller passes in.
 */
#include "QuaymateKit/Trash.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace quaymatekit::Trash {

bool isFull(const DockPreference& dockPreference, const platform::TrashFolder& trash) {
  if (dockPreference) {
    // Only a true flag decides; a false one, a missing one or another kind falls through to the
    // count.
    if (auto value = dockPreference(trashFullKey);
        value && value->kind() == vidoduro::json::Value::Kind::boolean && value->asBool()) {
      return true;
    }
  }
  // Counting the entries themselves: a folder's link count says nothing about its entries on most
  // Linux file systems.
  const auto entries = trash.entries();
  if (!entries) return false;
  return std::any_of(entries->begin(), entries->end(),
                     [](const std::string& name) { return name != desktopServicesStore; });
}

void open(const platform::TrashFolder& trash, platform::FolderOpener& opener) {
  const std::string path = trash.filesPath();
  struct stat info{};
  // lstat does not follow a final symbolic link, so a link to a folder is not opened.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  opener.openFolder(path);
}

std::optional<platform::ScriptError> emptyViaFinder(platform::AppleEvents& events) {
  return events.runScript(emptyScript);
}

}  // namespace quaymatekit::Trash
