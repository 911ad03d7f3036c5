#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Support/Error.hpp"

// Settings-related files are never rewritten in place: the whole new content goes to a fresh
// hidden temporary file in the target's folder (created exclusively, mode 0600, flushed) and
// becomes visible under the target's name in one step, a hard link when the name must still be
// free or a rename over a known file, after which the folder is flushed.
//
// The temporary name is "." + target name + "." + pid + "-" + UUID + ".tmp"; O_EXCL and O_NOFOLLOW
// mean no two writers share one and a planted link cannot redirect the write. A temporary file
// never outlives a failed call; only a process killed mid-call leaves one behind.
//
// Failures of the file system are SettingsFileLock::Failure::unavailable with the errno. When the
// folder cannot be flushed after the link or rename, the failure has `afterPublication` set: the
// new name may already stand.
namespace vidoduro::SettingsMigration {

// Points at which a publication lets a caller interpose; every hook is optional and a failing
// hook ends the step it runs in, its error passing unchanged.
struct IO {
  std::function<void()> afterLocking;      // first thing inside the publication's folder lock
  std::function<void()> beforePreserving;  // just before the kept copy of the replaced document
  std::function<void()>
      beforeFinalCheck;  // temporary file complete and flushed, before the final check
  std::function<void()>
      beforeLinking;  // exclusive publication: after the final check, before the link
  std::function<void()> afterPublishing;  // after the link or rename and the folder flush
};

// A file exists at a name that must be free. Never leaves the settings storage.
struct TargetAppeared : Error {
  TargetAppeared() : Error("a file appeared where none was expected") {}
};

using FinalCheck = std::function<void()>;
// Makes the complete temporary file visible; returns true when it consumed the temporary name
// (rename) and false when that name must still be removed (link).
using PublicationStep = std::function<bool(int folderDescriptor, const std::string& temporaryName)>;

inline constexpr mode_t fileMode = 0600;

std::string temporaryName(std::string_view targetName);

// The writing core over an open folder: temporary file, mode set with fchmod whatever the umask,
// all bytes written (short writes continued, EINTR repeated), fsync, close, then `publish`, then
// the folder's fsync when `durable`. The temporary file is removed on every failure.
void writeTemporaryIn(int folderDescriptor, std::string_view targetName,
                      std::span<const std::uint8_t> bytes, mode_t mode, bool durable,
                      const PublicationStep& publish);

// Opens the target's folder, proves it is `lockedFolder` when one is given (else
// StoreError::conflict), and runs writeTemporaryIn with mode 0600, durably.
void writeTemporary(std::span<const std::uint8_t> bytes, const URL& target,
                    const std::optional<SettingsFileLock::LockedFolder>& lockedFolder,
                    const PublicationStep& publish);

// Writes the bytes under the target's name, which must not exist: runs io.beforeFinalCheck, the
// final check and io.beforeLinking, then links; a taken name throws TargetAppeared.
void publishExclusive(std::span<const std::uint8_t> bytes, const URL& target,
                      const std::optional<SettingsFileLock::LockedFolder>& lockedFolder,
                      const FinalCheck& finalCheck, const IO& io = {});

// Writes the bytes over the target's name by one rename, after io.beforeFinalCheck and the final
// check.
void replaceAtomically(std::span<const std::uint8_t> bytes, const URL& target,
                       const std::optional<SettingsFileLock::LockedFolder>& lockedFolder,
                       const FinalCheck& finalCheck, const IO& io = {});

// The same replacement for any caller that holds a folder rather than a settings location
// (preference files, journals): `fileName` is one component inside the folder. `durable` flushes
// the file before and the folder after the rename; a failing flush of either is a failure.
struct ReplaceOptions {
  mode_t mode = fileMode;
  bool durable = true;
};
void replaceAtomically(int folderDescriptor, std::string_view fileName,
                       std::span<const std::uint8_t> bytes, ReplaceOptions options = {});
void replaceAtomically(const std::string& folderPath, std::string_view fileName,
                       std::span<const std::uint8_t> bytes, ReplaceOptions options = {});

inline std::span<const std::uint8_t> byteSpan(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace vidoduro::SettingsMigration
