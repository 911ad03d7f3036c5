#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The user's Trash in the XDG layout: "<root>/files" holds the trashed entries and "<root>/info"
// one ".trashinfo" file per entry. The default root is $XDG_DATA_HOME/Trash, or
// ~/.local/share/Trash when that is not set (absolute paths only). Nothing here creates the Trash.
class TrashFolder {
 public:
  explicit TrashFolder(std::string root) : root_(std::move(root)) {}
  static std::optional<std::string> defaultRoot();

  const std::string& root() const { return root_; }
  // The folder of trashed entries, "<root>/files".
  std::string filesPath() const { return root_ + "/files"; }
  std::string infoPath() const { return root_ + "/info"; }

  // The names in the folder of trashed entries, without "." and ".."; nothing when the folder
  // cannot be read (missing, not a folder, no permission, it or the root a symbolic link).
  std::optional<std::vector<std::string>> entries() const;
  // Deletes every trashed entry and its info file, without following symbolic links out of the
  // Trash; answers whether everything went. A Trash that does not exist is empty already; one
  // whose root or folders are symbolic links is not emptied (false).
  bool empty() const;

 private:
  std::string root_;
};

// Opens a folder in the user's file manager.
class FolderOpener {
 public:
  virtual ~FolderOpener() = default;
  // Answers whether the request was handed on.
  virtual bool openFolder(const std::string& path) = 0;
};

// Starts "xdg-open" with the path as its one argument (no shell), without waiting for it.
class XdgFolderOpener final : public FolderOpener {
 public:
  bool openFolder(const std::string& path) override;
};

}  // namespace platform
