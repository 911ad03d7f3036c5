/*
 * Names, writes and proves the copies that stand beside a settings file. readSource() picks the
 * bytes and the file they belong to, the name functions derive a URL from both, and
 * preserveOriginalExclusively() publishes the copy if its name is free, then proves what is on
 * disk. checkpoint() follows another path: it refreshes a copy of the same document in place and
 * moves anything else aside under its digest. Files are checked through an open descriptor or by
 * device and inode, so a file swapped in under the same name is noticed.
 */
#include "VidoDuro/Storage/KeptCopies.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/TargetEvaluation.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/Sha256.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro::SettingsMigration {

namespace {

using StoreError = SettingsStore::StoreError;

// The twelve low mode bits: read, write and execute for the three classes plus set-user-ID,
// set-group-ID and sticky. A file of mode 04600 therefore does not pass as 0600.
constexpr mode_t permissionBits = 0xFFF;

// otherBytes and improper are kept apart because keptCopyURL() chooses a second name only for a
// proper copy of other bytes.
enum class Proof { matches, otherBytes, improper };

// Whether `url` is a proper kept copy (regular, not a link, mode 0600, the same file throughout)
// and whether it holds exactly `expected`.
Proof prove(const URL& url, const Bytes& expected) {
  SystemCalls& calls = SystemCalls::current();
  const std::string path = FileURL::path(url);
  // O_NOFOLLOW makes the open fail on a link in the last component, and O_NONBLOCK keeps a FIFO
  // under this name from blocking until a writer comes.
  UniqueDescriptor file(calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return Proof::improper;
  struct stat opened {};
  if (calls.fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      (opened.st_mode & permissionBits) != fileMode) {
    return Proof::improper;
  }
  // A different length already settles that the bytes differ, so nothing is read; the check of the
  // name below still runs.
  bool same = static_cast<std::uint64_t>(opened.st_size) == expected.size();
  if (same) {
    Bytes bytes;
    Bytes chunk(SettingsStore::readChunk);
    // At equal length one more read is needed, either to see the end of the file or to catch bytes
    // added since fstat. With 10 bytes expected, the loop ends on a read of 0 or once more than 10
    // have been gathered.
    while (bytes.size() <= expected.size()) {
      const ssize_t n = calls.read(file.get(), chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return Proof::improper;
      }
      if (n == 0) break;
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    same = bytes == expected;
  }
  // The name is looked up again after reading: if another file took it meanwhile, device or inode
  // differ and the bytes just read prove nothing about it.
  struct stat named {};
  if (calls.lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      (named.st_mode & permissionBits) != fileMode || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return Proof::improper;
  }
  return same ? Proof::matches : Proof::otherBytes;
}

std::string folderPath(const URL& url) { return FilePath::standardized(FileURL::path(url)); }

// The lock's record of the folder holding `file`, from the publication's lists.
const SettingsFileLock::LockedFolder& lockedFolderOf(
    const URL& file, const std::vector<URL>& folders,
    const std::vector<SettingsFileLock::LockedFolder>& locked) {
  // The two lists run in parallel, so the position of the matching folder is also the position of
  // its lock record.
  const std::string wanted = folderPath(FileURL::folder(file));
  for (std::size_t i = 0; i < folders.size() && i < locked.size(); ++i) {
    if (folderPath(folders[i]) == wanted) return locked[i];
  }
  throw StoreError::conflict();
}

// Bytes of a checkpoint that fails its proof, for naming it; a link or anything unreadable
// is named by what can be read without following it (possibly nothing).
Bytes bytesForName(const URL& url) {
  SystemCalls& calls = SystemCalls::current();
  UniqueDescriptor file(
      calls.open(FileURL::path(url).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  Bytes bytes;
  if (!file) return bytes;
  Bytes chunk(SettingsStore::readChunk);
  // Reading stops once the limit is passed, so the digest of a larger file covers only its
  // beginning. That is enough for a name.
  while (static_cast<std::int64_t>(bytes.size()) <= SettingsStore::maxReadBytes) {
    const ssize_t n = calls.read(file.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
  return bytes;
}

// Moves the checkpoint aside to "<name>-<sha256>" without replacing anything; returns the new name.
std::string moveAside(const URL& url, const Bytes& bytes,
                      const SettingsFileLock::LockedFolder& locked) {
  SystemCalls& calls = SystemCalls::current();
  // The folder is opened once and compared with the device and inode recorded under the lock. The
  // rename then goes through this descriptor, so it acts in the locked folder even if the path
  // comes to lead elsewhere.
  UniqueDescriptor folder(
      calls.open(folderPath(FileURL::folder(url)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw SettingsFileLock::Failure::unavailable(errno);
  struct stat status {};
  if (calls.fstat(folder.get(), &status) != 0 ||
      static_cast<std::uint64_t>(status.st_dev) != locked.device ||
      static_cast<std::uint64_t>(status.st_ino) != locked.inode) {
    throw StoreError::conflict();
  }
  const std::string name = FileURL::lastComponent(url);
  const std::string aside = name + "-" + Sha256::hexDigest(bytes);
  if (calls.renameNoReplace(folder.get(), name.c_str(), folder.get(), aside.c_str()) != 0) {
    // A file with this digest was set aside before; it stays, and so does the checkpoint.
    if (errno == EEXIST) throw StoreError::conflict();
    throw SettingsFileLock::Failure::unavailable(errno);
  }
  // Syncing the folder makes the new name survive a crash. When this fails the rename has already
  // taken place.
  if (calls.fsync(folder.get()) != 0) throw SettingsFileLock::Failure::unavailable(errno, true);
  return aside;
}

bool isCheckpointable(const SettingsRead::Outcome& outcome) {
  return outcome.is<SettingsRead::Outcome::Ready>() ||
         outcome.is<SettingsRead::Outcome::UpgradePending>();
}

}  // namespace

bool holdsKeptCopy(const URL& url, const Bytes& bytes) {
  return prove(url, bytes) == Proof::matches;
}

std::optional<ReadSource> readSource(const SettingsRead& read) {
  // The bytes are paired with the most exact URL the read knows: the resolved file first, then the
  // location's own URLs.
  if (read.effectiveBytes) {
    return ReadSource{
        read.targetBinding ? read.targetBinding->resolvedURL : read.location.effectiveURL,
        *read.effectiveBytes};
  }
  if (read.legacyBytes) {
    const auto& location = read.location;
    return ReadSource{location.resolvedLegacySourceURL ? *location.resolvedLegacySourceURL
                      : location.legacySourceURL       ? *location.legacySourceURL
                                                       : location.requestedURL,
                      *read.legacyBytes};
  }
  return std::nullopt;
}

std::optional<URL> originalBackupURL(const SettingsRead& read) {
  const auto source = readSource(read);
  if (!source) return std::nullopt;
  if (read.outcome.is<SettingsRead::Outcome::RecoveryRequired>()) {
    return FileURL::appendingExtension(source->file, "corrupt.bak");
  }
  // The digest ties the name to the bytes: a second try with the same document finds its own copy,
  // while another version gets a file of its own.
  return FileURL::appending(FileURL::folder(source->file),
                            FileURL::lastComponent(source->file) + ".before-tabs-v5-" +
                                Sha256::hexDigest(source->bytes) + ".json");
}

std::optional<URL> keptCopyURL(const SettingsRead& read) {
  auto url = originalBackupURL(read);
  // Only a damaged document can collide here, because its first-choice name carries no digest.
  if (!url || !read.outcome.is<SettingsRead::Outcome::RecoveryRequired>()) return url;
  const auto source = readSource(read);
  // An earlier recovery kept other damaged bytes: those stay, these get a name of their own.
  if (prove(*url, source->bytes) == Proof::otherBytes) {
    return FileURL::appending(FileURL::folder(source->file),
                              FileURL::lastComponent(source->file) + ".corrupt-" +
                                  Sha256::hexDigest(source->bytes) + ".bak");
  }
  // Also reached when the first name is free, already holds these bytes, or holds something
  // improper. The last case is not avoided by a new name; it fails the later proof as a conflict.
  return url;
}

void verifyOriginalBackup(const SettingsRead& read) {
  const auto url = keptCopyURL(read);
  const auto source = readSource(read);
  if (!url || !source || prove(*url, source->bytes) != Proof::matches) throw StoreError::conflict();
}

void preserveOriginalExclusively(const SettingsRead& read, const std::vector<URL>& folders,
                                 const std::vector<SettingsFileLock::LockedFolder>& lockedFolders) {
  const auto url = keptCopyURL(read);
  const auto source = readSource(read);
  if (!url || !source) throw StoreError::conflict();
  // Looked up before anything is written, so a copy whose folder is not locked is refused with
  // nothing changed.
  const auto& locked = lockedFolderOf(*url, folders, lockedFolders);
  if (SettingsReader::fileIsPresent(*url)) {
    verifyOriginalBackup(read);  // never replaced
    return;
  }
  try {
    publishExclusive(source->bytes, *url, locked, {});
  } catch (const TargetAppeared&) {
    // Another writer kept the same bytes meanwhile: prove theirs.
  }
  // Runs after this call's own publication as well, so success means that the file on disk was
  // read back and matched.
  verifyOriginalBackup(read);
}

Bytes recoveryBytes(const URL& url) {
  SystemCalls& calls = SystemCalls::current();
  struct stat status {};
  // lstat reports a link as a link, so S_ISREG refuses it even when it leads to a regular file.
  if (calls.lstat(FileURL::path(url).c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid != calls.geteuid() || (status.st_mode & permissionBits) != fileMode) {
    throw StoreError::notReadable();
  }
  auto read = SettingsStore::readWithBinding(url);
  // The read opens the file by name a second time. It must have ended at the same path, device and
  // inode that lstat saw, or the checks above were made on a different file.
  if (FileURL::path(read.binding.resolvedURL) != FileURL::path(url) ||
      read.binding.device != static_cast<std::uint64_t>(status.st_dev) ||
      read.binding.inode != static_cast<std::uint64_t>(status.st_ino)) {
    throw StoreError::conflict();
  }
  return std::move(read.bytes);
}

URL checkpointURL(const URL& target) { return FileURL::appendingExtension(target, "bak"); }

void checkpoint(const SettingsRead& read, const URL& target,
                const SettingsFileLock::LockedFolder& folder, const FinalCheck& finalCheck,
                std::vector<SettingsReadIssue>& audit) {
  if (!isCheckpointable(read.outcome) || !read.effectiveBytes || !read.targetBinding ||
      !read.settings) {
    throw StoreError::conflict();
  }
  const Bytes& bytes = *read.effectiveBytes;
  const URL url = checkpointURL(target);
  // Checked before the old checkpoint is touched, since moving it aside is already a visible
  // change.
  if (finalCheck) finalCheck();
  if (SettingsReader::fileIsPresent(url)) {
    // Stays empty when a file is there but recoveryBytes() refused it; such a file counts as
    // another document below.
    std::optional<Bytes> present;
    try {
      present = recoveryBytes(url);
    } catch (const StoreError& error) {
      // A link, another user's file, another mode, or a file that changed while read is moved
      // aside below. A file the system failed to open or read (out of descriptors, an I/O error)
      // may well be the good checkpoint: the publication fails and leaves it where it is.
      if (error.kind == StoreError::Case::fileRead) throw;
    }
    bool sameDocument = false;
    if (present) {
      // The old copy is judged by the same evaluation as a target file. Only readable settings
      // with the same documentID may be replaced, whatever version of the document they hold.
      const SettingsRead found =
          SettingsReader::evaluateTarget(*present, read.location, "General", std::nullopt);
      sameDocument = isCheckpointable(found.outcome) && found.settings &&
                     found.settings->documentID == read.settings->documentID;
    }
    if (sameDocument) {
      // The checkpoint is already up to date, so the file is left untouched.
      if (*present == bytes) return;
      const Bytes before = *present;
      // The check handed over reads the checkpoint again and throws a conflict if it no longer
      // holds the bytes judged above, so a newer copy written by someone else is not lost.
      replaceAtomically(bytes, url, folder, [&] {
        if (finalCheck) finalCheck();
        if (recoveryBytes(url) != before) throw StoreError::conflict();
      });
      return;
    }
    // Never overwritten, never in the way: keep it under its digest and start a new checkpoint.
    const std::string aside = moveAside(url, present ? *present : bytesForName(url), folder);
    // Recorded only after the move succeeded; if moveAside() throws, the audit gets no entry.
    audit.push_back(SettingsReadIssue{FileURL::lastComponent(url),
                                      "the checkpoint copy did not hold this document as readable "
                                      "settings; it was moved aside to " +
                                          aside,
                                      0});
  }
  // Reached when there was no checkpoint or the old one has just been moved away. The name should
  // be free in both cases, so the exclusive form is used and nothing is replaced.
  publishExclusive(bytes, url, folder, finalCheck);
}

}  // namespace vidoduro::SettingsMigration
