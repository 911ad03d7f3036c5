#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Runtime/DiagnosticsEvent.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// The on-disk history of the dock's state transitions: a recent window of events (at most 14400
// seconds) within a byte budget, in a folder the caller chooses.
//
// The journal owns three descriptors: the folder, "writer.lock" (exclusively flock'ed for the
// journal's whole life, so that one journal per folder is open on the machine) and "events.jsonl"
// (opened for appending). Every file is reached relative to the folder's descriptor, never through
// a symbolic link, and must belong to the effective user with exact modes (0700 for the folder,
// 0600 for the files). Every system call goes through SystemCalls::current().
//
// "events.jsonl" holds a header line and one record line per record, each compact JSON with sorted
// keys and a line feed. A compaction writes the whole next content to "events.tmp", flushes it and
// renames it over "events.jsonl"; a crash leaves either file whole. A crash during an append can
// leave a torn last line, which the next open cuts off.
//
// Not thread-safe: use one journal from one thread or serial queue at a time. A failure inside
// append or snapshot can leave the in-memory state ahead of the file; drop the journal then.
class DockDiagnosticsJournal {
 public:
  enum class Failure { unsafePath, busy, corrupt, io, capacity };

  // Thrown by every operation; lines that are not JSON or hold a value of the wrong type throw the
  // JSON reader's DecodingError instead.
  struct Error : vidoduro::Error {
    explicit Error(Failure failure);
    Failure failure;
  };

  static constexpr std::string_view lockBytes = "dock-diagnostics-lock-1\n";
  static constexpr std::string_view format = "dock-diagnostics-1";
  static constexpr double maximumRetention = 14400;
  static constexpr std::int64_t maximumBudget = 20971520;
  static constexpr std::size_t maximumRecords = 8192;
  static constexpr std::size_t trimmedRecords = 6144;
  static constexpr std::size_t maximumAppend = 513;

  // Opens or creates the journal in `directory` (a file URL of an absolute path; only its last
  // component is created, with mode 0700) at time `now` (seconds since 1970), keeping `retention`
  // seconds (at most 14400) within `maximumBytes` (at most 20971520 counted) for the lock file and
  // two journal files.
  DockDiagnosticsJournal(const URL& directory, double now, double retention,
                         std::int64_t maximumBytes);
  ~DockDiagnosticsJournal();
  DockDiagnosticsJournal(const DockDiagnosticsJournal&) = delete;
  DockDiagnosticsJournal& operator=(const DockDiagnosticsJournal&) = delete;

  // Stores the events that lie inside the window (now - retention, now]; others are dropped
  // silently. At most 513 events.
  void append(const std::vector<diagnostics::Event>& events, double now);

  // The records of the last `seconds` (at most the retention), newest first within `limit` bytes
  // (clamped to 256 to 16384, of which 160 are kept for the first line), written oldest first.
  diagnostics::Snapshot snapshot(double seconds, double now, std::int64_t limit);

  // When the oldest record leaves the window; nothing without records.
  std::optional<double> nextExpiry() const;

  std::int64_t peakBytes() const { return peakBytes_; }
  std::int64_t compactions() const { return compactions_; }
  std::int64_t appendWrites() const { return appendWrites_; }
  std::int64_t fileLimit() const { return fileLimit_; }
  double retention() const { return retention_; }
  std::size_t recordCount() const { return records_.size(); }
  std::uint64_t sequence() const { return sequence_; }

  // Removes the journal's folder at `directory`: reaches it by the same no-follow walk, takes its
  // lock (held by a live journal: nothing is removed), unlinks only "events.jsonl", "events.tmp"
  // and "writer.lock", then the folder. True when nothing is left at the path; false when other
  // entries keep the folder (they stay) or the walk or the lock fails.
  static bool erase(const URL& directory);

 private:
  struct Record {
    std::uint64_t sequence;
    diagnostics::Event event;
  };

  void close() noexcept;
  void readLock();
  void discardLeftoverTemporary();
  void load(double now);
  void maintain(double now);
  void compact(double now, bool trim);
  Record next(const diagnostics::Event& event);
  void updatePeak();
  void appendLines(const std::string& buffer);

  int directoryFD_ = -1;
  int lockFD_ = -1;
  int journalFD_ = -1;
  double retention_ = 0;
  std::int64_t fileLimit_ = 0;
  std::vector<Record> records_;
  std::uint64_t sequence_ = 0;
  double highWater_ = 0;
  std::int64_t size_ = 0;
  std::int64_t peakBytes_ = 0;
  std::int64_t compactions_ = 0;
  std::int64_t appendWrites_ = 0;
};

}  // namespace vidoduro
