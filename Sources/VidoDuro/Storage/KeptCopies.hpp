#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Storage/SettingsFileLock.hpp"
#include "VidoDuro/Storage/SettingsRead.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"
#include "VidoDuro/Support/Bytes.hpp"

// The copies a publication keeps of what it replaces, beside the file they came from, all mode
// 0600 and made visible through the primitives of WriteBeside:
// - the kept copy of a replaced document, "<name>.before-tabs-v5-<sha256>.json" (for a damaged
//   one "<name>.corrupt.bak", or "<name>.corrupt-<sha256>.bak" when an earlier recovery already
//   kept other damaged bytes there): written once, never replaced, proved before it is trusted;
// - the checkpoint copy "<name>.bak": the last good bytes of the target, which recovery restores
//   first. One that holds another document, or no longer reads, is moved aside to
//   "<name>.bak-<sha256 of its bytes>" rather than overwritten or left to block saving.
// Everything runs while the publication holds the folder lock.
namespace vidoduro::SettingsMigration {

// The file whose bytes the read holds and the bytes themselves (effective first, then older).
struct ReadSource {
  URL file;
  Bytes bytes;
};
std::optional<ReadSource> readSource(const SettingsRead& read);

// The name the kept copy of a read's original bytes takes beside the file it came from, or nothing
// when the read holds no bytes.
std::optional<URL> originalBackupURL(const SettingsRead& read);

// The kept copy this read's bytes live (or will live) under: originalBackupURL, except for a
// damaged document whose "<name>.corrupt.bak" is already a proper kept copy of other bytes.
std::optional<URL> keptCopyURL(const SettingsRead& read);

// Makes the kept copy if there is none and proves it. `folders` and `lockedFolders` are the
// publication's lists, position by position; the copy's folder must be among them (else conflict).
void preserveOriginalExclusively(const SettingsRead& read, const std::vector<URL>& folders,
                                 const std::vector<SettingsFileLock::LockedFolder>& lockedFolders);

// Whether `url` is a proper kept copy (a regular 0600 file, not a link, the same file throughout)
// holding exactly `bytes`.
bool holdsKeptCopy(const URL& url, const Bytes& bytes);

// Proves the kept copy: a regular 0600 file, not a link, holding exactly the read's bytes.
// Throws StoreError::conflict otherwise.
void verifyOriginalBackup(const SettingsRead& read);

// The bytes of a kept file, read only when it is a regular file of this user with mode 0600
// (StoreError::notReadable otherwise) and still the same file when read (StoreError::conflict).
Bytes recoveryBytes(const URL& url);

// The checkpoint copy's URL: the target file's name with ".bak" appended.
URL checkpointURL(const URL& target);

// Refreshes the checkpoint copy of `target` to the read's bytes (a ready or upgradePending read
// with bytes, binding and settings; else StoreError::conflict). A present checkpoint of another
// document or one that no longer reads is moved aside first; each move is appended to `audit`.
void checkpoint(const SettingsRead& read, const URL& target,
                const SettingsFileLock::LockedFolder& folder, const FinalCheck& finalCheck,
                std::vector<SettingsReadIssue>& audit);

}  // namespace vidoduro::SettingsMigration
