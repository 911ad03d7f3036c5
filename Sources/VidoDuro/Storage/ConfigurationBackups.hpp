#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// Up to five automatic backups of the configuration in "<application folder>/configuration-
// backups" (0700): export documents with one more top-level key, "automaticConfigurationBackup",
// that describes the backup and carries the SHA-256 of the rest in its canonical form
// (json::WriterOptions::backupPayload), so a damaged or edited backup is never listed or restored.
//
// Every call opens, checks and locks the folder (a non-blocking flock: a second caller fails at
// once with `io`) for its whole duration, on the caller's thread. Times are seconds since
// 2001-01-01 00:00:00 UTC, passed in.
class ConfigurationBackups {
 public:
  enum class Reason { daily, beforeChange };

  struct Snapshot {
    std::string id;           // the slot file name
    std::int64_t generation;  // at least 1; each new backup gets the highest plus 1
    double createdAt;
    Reason reason;
    std::string digest;                 // 64 lower-case hex digits of the canonical payload
    std::optional<double> lastDailyAt;  // the newest daily backup known when this one was written
    bool operator==(const Snapshot&) const = default;
  };

  struct Failure : Error {
    enum class Case { unsafePath, io, invalidBackup, noAvailableSlot };
    Case kind;
    explicit Failure(Case kind);
    bool operator==(const Failure& other) const { return kind == other.kind; }
  };

  // What one slot file holds, as `verify` finds it.
  struct SlotCheck {
    std::string id;                    // the slot file name
    bool present = false;              // anything stands under the name
    std::optional<Snapshot> snapshot;  // a valid backup
    std::string problem;               // why a present slot is not a valid backup
    bool operator==(const SlotCheck&) const = default;
  };

  static constexpr std::string_view folderName = "configuration-backups";
  static constexpr std::string_view metadataKey = "automaticConfigurationBackup";
  static constexpr std::string_view metadataFormat = "pelmora-configuration-backup-1";
  static constexpr std::array<std::string_view, 5> slotNames{
      "backup-1.json", "backup-2.json", "backup-3.json", "backup-4.json", "backup-5.json"};
  static constexpr double dailyInterval = 86400;

  explicit ConfigurationBackups(const URL& applicationDirectory);
  const URL& directory() const { return directory_; }

  // Every listed backup, newest generation first; none without a folder. Files that fail their
  // checks are left out. Throws Failure for an unusable folder.
  std::vector<Snapshot> snapshots() const;
  // Every slot in slot order, each checked as a listing checks it, with the reason a present file
  // is left out; an empty list without a folder. Throws Failure for an unusable folder.
  std::vector<SlotCheck> verify() const;
  // The backup's bytes, only while the file still checks out as exactly this snapshot (else
  // invalidBackup).
  Bytes data(const Snapshot& snapshot) const;
  // Writes one backup of an export document (not a bare settings file, nothing dropped). A free
  // slot is taken first, else the oldest backup is replaced, except that a beforeChange backup
  // never replaces the newest daily one (noAvailableSlot when nothing may go).
  void capture(const Bytes& exportDocument, Reason reason, double now) const;
  // Writes a daily backup unless the newest backup's last daily time lies less than a day before
  // `now`; then `exportDocument` is not even called. Returns whether one was written.
  bool captureDailyIfNeeded(const std::function<Bytes()>& exportDocument, double now) const;

  // Checks the bytes of one slot file as a listing does (metadata, format, generation, time and the
  // digest of the canonical payload) and gives its snapshot under the name `id`. Throws Failure
  // (invalidBackup), the JSON reader's DecodingError and the export decoder's ImportError.
  static Snapshot decodeSlot(const Bytes& bytes, std::string_view id);
  // The canonical payload of an export document or a backup: the top-level object without the
  // backup's own member, compact with sorted keys. Throws as decodeSlot.
  static std::string canonicalPayload(const Bytes& document);

 private:
  URL directory_;
};

template <>
struct CaseNames<ConfigurationBackups::Reason> {
  static constexpr std::string_view typeName = "Reason";
  static constexpr std::array<std::string_view, 2> names{"daily", "beforeChange"};
};

template <>
struct CaseNames<ConfigurationBackups::Failure::Case> {
  static constexpr std::string_view typeName = "ConfigurationBackups.Failure";
  static constexpr std::array<std::string_view, 4> names{"unsafePath", "io", "invalidBackup",
                                                         "noAvailableSlot"};
};

}  // namespace vidoduro
