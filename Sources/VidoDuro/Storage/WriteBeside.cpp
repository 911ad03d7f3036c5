/*
 * Publishes whole files through a temporary neighbour. The writeTemporary functions create, fill
 * and flush that file, then call a publication step which links or renames it to its final name.
 * All file operations go through one open folder descriptor, so they stay in the same folder even
 * if its path is changed meanwhile. The step's return value tells the writing core whether the
 * temporary name still exists and has to be removed.
 */
#include "VidoDuro/Storage/WriteBeside.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro::SettingsMigration {

using SettingsFileLock::Failure;

std::string temporaryName(std::string_view targetName) {
  SystemCalls& calls = SystemCalls::current();
  std::string name = ".";
  name += targetName;
  name += '.';
  name += std::to_string(calls.getpid());
  name += '-';
  name += calls.temporaryFileUuid().text();
  name += ".tmp";
  return name;
}

void writeTemporaryIn(int folderDescriptor, std::string_view targetName,
                      std::span<const std::uint8_t> bytes, mode_t mode, bool durable,
                      const PublicationStep& publish) {
  SystemCalls& calls = SystemCalls::current();
  const std::string name = temporaryName(targetName);
  // The file starts with the private fileMode, so it is never more open than that before fchmod
  // sets the requested mode.
  const int file = calls.openat(folderDescriptor, name.c_str(),
                                O_WRONLY | O_NOFOLLOW | O_CREAT | O_EXCL | O_CLOEXEC, fileMode);
  // Nothing is unlinked here: when the name is already taken, the file behind it belongs to
  // someone else.
  if (file < 0) throw Failure::unavailable(errno);

  // Holds the first failure. Later steps are skipped once it is set, and close or unlinkat cannot
  // overwrite it as they could errno.
  int error = 0;
  if (calls.fchmod(file, mode) != 0) error = errno;
  std::size_t written = 0;
  while (error == 0 && written < bytes.size()) {
    // A short write moves the start forward: if 4 of 10 bytes are taken, the next call offers the
    // remaining 6 from offset 4.
    const ssize_t n = calls.write(file, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
    } else if (n == 0) {
      error = EIO;  // a regular file that takes nothing will never take the rest
    } else {
      written += static_cast<std::size_t>(n);
    }
  }
  // The content is flushed before publication, so a crash cannot leave the final name pointing at
  // data that never reached the disk.
  if (error == 0 && durable && calls.fsync(file) != 0) error = errno;
  // Close runs even after a failure to release the descriptor, and its own error counts only when
  // nothing failed earlier.
  if (calls.close(file) != 0 && error == 0) error = errno;
  if (error != 0) {
    calls.unlinkat(folderDescriptor, name.c_str(), 0);
    throw Failure::unavailable(error);
  }

  // Stays false until the step reports a rename; if the step throws, the temporary name is removed
  // and the error passes unchanged.
  bool consumed = false;
  try {
    consumed = publish(folderDescriptor, name);
  } catch (...) {
    calls.unlinkat(folderDescriptor, name.c_str(), 0);
    throw;
  }
  // Once the new name stands, a folder that cannot be flushed may lose it in a crash: the caller
  // must hear of it and read the file again.
  const int flushError = durable && calls.fsync(folderDescriptor) != 0 ? errno : 0;
  // After a link, both names refer to the same inode, so removing the temporary one leaves the
  // target intact. The flush error was saved beforehand because this call may change errno.
  if (!consumed) calls.unlinkat(folderDescriptor, name.c_str(), 0);
  if (flushError != 0) throw Failure::unavailable(flushError, true);
}

void writeTemporary(std::span<const std::uint8_t> bytes, const URL& target,
                    const std::optional<SettingsFileLock::LockedFolder>& lockedFolder,
                    const PublicationStep& publish) {
  SystemCalls& calls = SystemCalls::current();
  const std::string folderPath = FileURL::path(FileURL::folder(target));
  UniqueDescriptor folder(calls.open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw Failure::unavailable(errno);
  // The comparison uses the descriptor that the write will use, not the path, so the folder that
  // was checked is the folder written to.
  if (lockedFolder) {
    struct stat status {};
    if (calls.fstat(folder.get(), &status) != 0 ||
        static_cast<std::uint64_t>(status.st_dev) != lockedFolder->device ||
        static_cast<std::uint64_t>(status.st_ino) != lockedFolder->inode) {
      throw SettingsStore::StoreError::conflict();
    }
  }
  writeTemporaryIn(folder.get(), FileURL::lastComponent(target), bytes, fileMode, true, publish);
}

void publishExclusive(std::span<const std::uint8_t> bytes, const URL& target,
                      const std::optional<SettingsFileLock::LockedFolder>& lockedFolder,
                      const FinalCheck& finalCheck, const IO& io) {
  const std::string name = FileURL::lastComponent(target);
  writeTemporary(bytes, target, lockedFolder, [&](int folder, const std::string& temporary) {
    if (io.beforeFinalCheck) io.beforeFinalCheck();
    if (finalCheck) finalCheck();
    if (io.beforeLinking) io.beforeLinking();
    // Unlike a rename, a hard link refuses an existing name, so the test for a free name and the
    // publication are one step.
    if (SystemCalls::current().linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) {
      if (errno == EEXIST) throw TargetAppeared();
      throw Failure::unavailable(errno);
    }
    return false;
  });
}

void replaceAtomically(std::span<const std::uint8_t> bytes, const URL& target,
                       const std::optional<SettingsFileLock::LockedFolder>& lockedFolder,
                       const FinalCheck& finalCheck, const IO& io) {
  const std::string name = FileURL::lastComponent(target);
  writeTemporary(bytes, target, lockedFolder, [&](int folder, const std::string& temporary) {
    if (io.beforeFinalCheck) io.beforeFinalCheck();
    if (finalCheck) finalCheck();
    // The rename replaces whatever holds the name at this moment; finalCheck is the last chance to
    // stop it by throwing.
    if (SystemCalls::current().renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
      throw Failure::unavailable(errno);
    }
    return true;
  });
}

void replaceAtomically(int folderDescriptor, std::string_view fileName,
                       std::span<const std::uint8_t> bytes, ReplaceOptions options) {
  const std::string name(fileName);
  // The name must be a single component, because a slash or a dot name would let renameat address
  // something outside or other than a file in this folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    throw Failure::unavailable(EINVAL);
  }
  writeTemporaryIn(
      folderDescriptor, name, bytes, options.mode, options.durable,
      [&](int folder, const std::string& temporary) {
        if (SystemCalls::current().renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
          throw Failure::unavailable(errno);
        }
        return true;
      });
}

void replaceAtomically(const std::string& folderPath, std::string_view fileName,
                       std::span<const std::uint8_t> bytes, ReplaceOptions options) {
  SystemCalls& calls = SystemCalls::current();
  // The descriptor is owned here and stays open until the replacement, including its folder flush,
  // has returned.
  UniqueDescriptor folder(calls.open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw Failure::unavailable(errno);
  replaceAtomically(folder.get(), fileName, bytes, options);
}

}  // namespace vidoduro::SettingsMigration
