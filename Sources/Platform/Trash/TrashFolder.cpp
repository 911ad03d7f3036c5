#include "Platform/Trash/TrashFolder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Names in an open folder, without "." and "..". Takes ownership of `fd`.
std::optional<std::vector<std::string>> listFolder(int fd) {
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const bool failed = errno != 0;
  ::closedir(dir);
  if (failed) return std::nullopt;
  return names;
}

// A folder of the Trash, "<root>/<name>", reached without following a symbolic link in the
// place of either; -1 with errno set when it cannot be. Whoever can swap the root for a link
// must not be able to point emptying at another folder.
int openTrashFolder(const std::string& root, const char* name) {
  const int rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (rootFd < 0) return -1;
  const int fd = ::openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int failure = errno;
  ::close(rootFd);
  errno = failure;
  return fd;
}

// Removes `name` inside the folder `parent` (a descriptor), descending into folders without
// following symbolic links.
bool removeAt(int parent, const std::string& name) {
  struct stat info {};
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const int again = ::dup(fd);
    auto children = listFolder(fd);
    if (again < 0 || !children) {
      if (again >= 0) ::close(again);
      return false;
    }
    bool ok = true;
    for (const auto& child : *children) ok = removeAt(again, child) && ok;
    ::close(again);
    if (!ok) return false;
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
  }
  return ::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT;
}

bool emptyFolder(const std::string& root, const char* name) {
  const int fd = openTrashFolder(root, name);
  if (fd < 0) return errno == ENOENT;
  const int again = ::dup(fd);
  auto names = listFolder(fd);
  if (again < 0 || !names) {
    if (again >= 0) ::close(again);
    return false;
  }
  bool ok = true;
  for (const auto& name : *names) ok = removeAt(again, name) && ok;
  ::close(again);
  return ok;
}

}  // namespace

std::optional<std::string> TrashFolder::defaultRoot() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
    return std::string(data) + "/Trash";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.local/share/Trash";
  return std::nullopt;
}

std::optional<std::vector<std::string>> TrashFolder::entries() const {
  const int fd = openTrashFolder(root_, "files");
  if (fd < 0) return std::nullopt;
  return listFolder(fd);
}

bool TrashFolder::empty() const {
  // Entries first: an info file left without its entry is harmless, the reverse would hide it.
  const bool files = emptyFolder(root_, "files");
  const bool info = emptyFolder(root_, "info");
  return files && info;
}

bool XdgFolderOpener::openFolder(const std::string& path) {
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  // Reap it from a detached waiter so no zombie is left behind.
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace platform
