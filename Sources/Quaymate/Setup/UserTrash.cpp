/*
 * Moves a file or folder into a Trash folder by renaming it, after writing an info file that
 * records its origin and the time. move first makes sure that the folders exist and that the item
 * shares their file system, then tries names in turn until it has created the info file
 * exclusively and found the target name free. When writing the info or renaming fails after that,
 * the info file is removed again before the error goes out.
 */
#include "Quaymate/Setup/UserTrash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace quaymate::UserTrash {
namespace fs = std::filesystem;

namespace {

// Names tried before giving up on a crowded Trash.
constexpr int maxAttempts = 10000;

std::string localTime(double now) {
  const std::time_t seconds = static_cast<std::time_t>(now);
  std::tm parts{};
  ::localtime_r(&seconds, &parts);
  // "2001-02-03T04:05:06" takes 19 characters and a terminator, so 32 bytes suffice. Fractions of
  // a second are cut off before.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

// Attempt 2 turns "Notes.txt" into "Notes.2.txt". A name like ".profile" is all stem and becomes
// ".profile.2".
std::string candidateName(const fs::path& item, int attempt) {
  if (attempt == 1) return item.filename().string();
  // A folder keeps its extension last (".app" stays ".app").
  return item.stem().string() + "." + std::to_string(attempt) + item.extension().string();
}

void makeFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw TrashError("Cannot create " + folder.string() + ": " + std::strerror(errno));
  }
  // EEXIST is also the answer for a file or link of that name. lstat does not follow links, so
  // even a link to a folder is refused.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw TrashError(folder.string() + " is not a folder");
  }
}

// The folders above the Trash, when missing: on a fresh account even the data folder
// ("~/.local/share") may not exist yet. Created private, as a data folder should be.
void makeParents(const fs::path& folder) {
  const fs::path parent = folder.parent_path();
  // Ends the recursion at "/", which is its own parent, or before the first part of a relative
  // path.
  if (parent.empty() || parent == folder) return;
  struct stat info {};
  // Only existence counts here, so a data folder reached through a link is accepted, unlike in
  // makeFolder.
  if (::lstat(parent.c_str(), &info) == 0) return;
  makeParents(parent);
  if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
    throw TrashError("Cannot create " + parent.string() + ": " + std::strerror(errno));
  }
}

void writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  // A write may take only part of the text, so the loop goes on from the first unwritten byte. An
  // interrupted call is repeated, and a count of zero is an error so that the loop cannot spin.
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0)
      throw TrashError(std::string("Cannot write the Trash info: ") + std::strerror(errno));
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace

std::optional<fs::path> defaultRoot() {
  // A relative XDG_DATA_HOME is ignored and HOME decides instead.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return fs::path(data) / "Trash";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return fs::path(home) / ".local" / "share" / "Trash";
  }
  return std::nullopt;
}

std::string encodedPath(std::string_view path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : path) {
    // Unsigned, since a negative char would give a negative index into hex. Byte 0xC3 has the
    // halves 12 and 3 and becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '/' || c == '-' || c == '_' ||
                       c == '.' || c == '~';
    if (plain) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(hex[byte >> 4]);
      encoded.push_back(hex[byte & 0x0F]);
    }
  }
  return encoded;
}

fs::path move(const fs::path& item, const fs::path& root, double now) {
  std::error_code error;
  // Normalized as text only, so a link is moved itself and not its target. A path ending in "/"
  // has no file name and is refused below.
  const fs::path absolute = fs::absolute(item, error).lexically_normal();
  struct stat itemInfo {};
  if (error || absolute.filename().empty() || ::lstat(absolute.c_str(), &itemInfo) != 0) {
    throw TrashError("Nothing to move to the Trash at " + item.string());
  }
  makeParents(root);
  makeFolder(root);
  makeFolder(root / "files");
  makeFolder(root / "info");
  struct stat trashInfo {};
  // rename works only within one file system, so the devices are compared before a name is
  // claimed.
  if (::stat((root / "files").c_str(), &trashInfo) != 0 || trashInfo.st_dev != itemInfo.st_dev) {
    throw TrashError(item.string() + " lies on another file system than the Trash");
  }
  const std::string info = "[Trash Info]\nPath=" + encodedPath(absolute.string()) +
                           "\nDeletionDate=" + localTime(now) + "\n";
  for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
    const std::string name = candidateName(absolute, attempt);
    const fs::path infoFile = root / "info" / (name + ".trashinfo");
    const fs::path target = root / "files" / name;
    // O_EXCL makes the creation itself the claim: of two processes after the same name one
    // succeeds, and the other gets EEXIST and tries the next.
    const int fd =
        ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw TrashError("Cannot write " + infoFile.string() + ": " + std::strerror(errno));
    }
    struct stat existing {};
    // rename would replace a file already at the target, so the name must be free there too.
    if (::lstat(target.c_str(), &existing) == 0) {
      // A trashed entry without its info file: the name is taken all the same.
      ::close(fd);
      ::unlink(infoFile.c_str());
      continue;
    }
    try {
      writeAll(fd, info);
      if (::fsync(fd) != 0)
        throw TrashError(std::string("Cannot write the Trash info: ") + std::strerror(errno));
    } catch (...) {
      ::close(fd);
      ::unlink(infoFile.c_str());
      throw;
    }
    ::close(fd);
    if (::rename(absolute.c_str(), target.c_str()) != 0) {
      // Saved first, because unlink may overwrite errno before the message is built.
      const int failure = errno;
      ::unlink(infoFile.c_str());
      throw TrashError("Cannot move " + item.string() + " to the Trash: " + std::strerror(failure));
    }
    return target;
  }
  throw TrashError("The Trash holds too many items named like " + absolute.filename().string());
}

}  // namespace quaymate::UserTrash
