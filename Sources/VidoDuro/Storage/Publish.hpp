#pragma once

#include "VidoDuro/Storage/SettingsRead.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"
#include "VidoDuro/Support/Bytes.hpp"

namespace vidoduro::SettingsMigration {

// What a publication does when a file turns up where its read found none.
enum class WhenTargetAppeared {
  fail,        // StoreError::conflict
  readTarget,  // end without writing and return a fresh read of that file
};

// Publishes `bytes` as the read's effective settings file, only if the file system still looks as
// it did when `read` was taken: under the folder lock of the target's folder and the older
// source's, it proves the folders, the target (same file and bytes, or still none) and the older
// source unchanged, keeps a copy of the document it replaces where that is wanted, refreshes the
// checkpoint, writes a flushed temporary file, proves everything again, links it (no target may
// exist) or renames it over the target, reads it back and requires `ready`; after that the
// checkpoint is refreshed to the new bytes, a failed refresh being noted in the audit only.
// A settings path that is a symbolic link is published at the file it leads to; the link stays.
//
// Returns the read of what now stands (the given read when the bytes were already in place; a
// fresh read for `readTarget`). Throws SettingsReadError for reads that may not be written,
// StoreError::conflict when anything changed, SettingsFileLock::Failure for the lock and the file
// system (afterPublication set when the new file may already stand), the JSON reader's
// DecodingError for bytes that are no JSON. No temporary file outlives a failure.
// `recovering` permits replacing a `recoveryRequired` read and keeps a copy of whatever is
// replaced.
SettingsRead publish(const Bytes& bytes, const SettingsRead& read, double timeout,
                     WhenTargetAppeared whenTargetAppeared, bool recovering);

// Whether the new bytes add top-level members to the read's effective bytes (false without them
// or when either top level is no object). Throws DecodingError for bytes that are no JSON.
bool addsStoredFields(const Bytes& bytes, const SettingsRead& read);

namespace testing {
// publish with hooks between its steps, for tests that change the file system mid-way.
SettingsRead publish(const Bytes& bytes, const SettingsRead& read, double timeout, const IO& io,
                     WhenTargetAppeared whenTargetAppeared, bool recovering);
}  // namespace testing

}  // namespace vidoduro::SettingsMigration
