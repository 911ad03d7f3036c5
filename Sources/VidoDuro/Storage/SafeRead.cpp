/*
 * Follows symbolic links by hand and reads a settings file together with the identity of the file
 * the bytes came from. The link chain is resolved first, then the file is opened by its original
 * path, and the open file is compared with the resolved name both before and after reading.
 * Callers can keep the returned binding and later tell whether the path still leads to the same
 * file.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {

URL SettingsStore::resolvingLinks(const URL& url) {
  SystemCalls& calls = SystemCalls::current();
  URL current = url;
  for (int step = 0; step < maxLinkSteps; ++step) {
    const std::string path = FileURL::path(current);
    std::string destination(4096, '\0');
    const ssize_t length = calls.readlink(path.c_str(), destination.data(), destination.size());
    // readlink fails on a plain file or a missing name, which is the normal end of the chain. A
    // result that fills the whole buffer may be cut short, so it is not followed.
    if (length < 0 || static_cast<std::size_t>(length) >= destination.size()) return current;
    destination.resize(static_cast<std::size_t>(length));
    if (destination.empty()) return current;
    // A relative destination counts from the folder of the link: /a/link pointing to b/c leads to
    // /a/b/c. Links that form a circle end at the step limit.
    const std::string next =
        destination.front() == '/'
            ? destination
            : FilePath::appending(FileURL::path(FileURL::folder(current)), destination);
    current = FileURL::fromPath(next);
  }
  return current;
}

namespace {

using StoreError = SettingsStore::StoreError;

// The file the link chain names must still be the open one.
void checkBinding(const URL& url, const std::string& resolvedPath, const struct stat& opened) {
  if (FileURL::path(SettingsStore::resolvingLinks(url)) != resolvedPath)
    throw StoreError::conflict();
  struct stat named {};
  if (SystemCalls::current().lstat(resolvedPath.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    throw StoreError::conflict();
  }
}

}  // namespace

SettingsStore::BoundBytes SettingsStore::readWithBinding(const URL& url) {
  SystemCalls& calls = SystemCalls::current();
  const URL resolved = resolvingLinks(url);
  const std::string resolvedPath = FileURL::path(resolved);
  const std::string path = FileURL::path(url);
  // O_NONBLOCK keeps the open from waiting for a writer if the path names a pipe; the regular-file
  // test below then rejects it.
  UniqueDescriptor file(calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) throw StoreError::fileRead(StoreError::fileReadNoPermission, errno);
  struct stat status {};
  if (calls.fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > maxReadBytes) {
    throw StoreError::notReadable();
  }
  checkBinding(url, resolvedPath, status);

  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  Bytes chunk(readChunk);
  while (true) {
    const ssize_t n = calls.read(file.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw StoreError::fileRead(StoreError::fileReadUnknown, errno);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    // The file can grow after fstat, so the limit is applied again to what was really read.
    if (static_cast<std::int64_t>(bytes.size()) > maxReadBytes) throw StoreError::notReadable();
  }
  // Catches a file that was swapped by a rename during the reading; its bytes would otherwise be
  // returned under a name that now belongs to another file.
  checkBinding(url, resolvedPath, status);
  return BoundBytes{std::move(bytes),
                    SettingsTargetBinding{resolved, static_cast<std::uint64_t>(status.st_dev),
                                          static_cast<std::uint64_t>(status.st_ino)}};
}

}  // namespace vidoduro
