/*
 * Keeps a bounded window of events in memory and mirrors it in a line-based file that is appended
 * to until it has to be rewritten. Opening walks to the folder, takes the lock, discards a
 * leftover temporary file and only then loads the records; each step relies on the one before.
 * Append and snapshot both go through maintain first, which expires old records or restarts the
 * history when the clock went back. Rewriting always goes through compact, which replaces the file
 * and reopens it. The sequence counter, the high-water time and the file size must stay in step
 * with the file for appends and reloads to be valid.
 */
#include "VidoDuro/Runtime/DockDiagnosticsJournal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <set>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {

using diagnostics::Event;
using Failure = DockDiagnosticsJournal::Failure;
using JournalError = DockDiagnosticsJournal::Error;

namespace {

constexpr const char* lockName = "writer.lock";
constexpr const char* journalName = "events.jsonl";
constexpr const char* temporaryName = "events.tmp";
// The 23 visible characters and the line feed make 24 bytes. This is both the largest lock file
// accepted and the share of the byte budget set aside for it.
constexpr std::int64_t lockLength =
    static_cast<std::int64_t>(DockDiagnosticsJournal::lockBytes.size());
constexpr std::size_t chunk = 8192;
// O_NONBLOCK keeps an open from hanging when a FIFO sits at the name; validateFile then refuses it
// as not a regular file.
constexpr int fileFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

SystemCalls& os() { return SystemCalls::current(); }

[[noreturn]] void fail(Failure failure) { throw JournalError(failure); }

const char* failureText(Failure failure) {
  switch (failure) {
    case Failure::unsafePath:
      return "The diagnostics journal's folder or one of its files is not safe to use.";
    case Failure::busy:
      return "Another diagnostics journal has this folder open.";
    case Failure::corrupt:
      return "The diagnostics journal's files hold inconsistent content.";
    case Failure::io:
      return "The diagnostics journal could not read or write its files.";
    case Failure::capacity:
      return "The diagnostics journal's limits were exceeded.";
  }
  return "The diagnostics journal failed.";
}

// Finite and not negative; negative zero counts as zero.
bool usableTime(double t) { return std::isfinite(t) && !(t < 0); }

// The cast turns negative values into huge ones, so one comparison checks both ends: -1 becomes
// 2^64 - 1 and is refused, while 0 and 256 pass.
bool usableAlias(std::int64_t alias) { return static_cast<std::uint64_t>(alias) <= 256; }

// The folder at the end of an absolute path, reached from "/" one component at a time without
// following a link; `parent` is the folder that holds it.
struct FolderWalk {
  // erase needs the parent, because a folder can only be unlinked relative to the folder that
  // holds it. When `missing` is set, `folder` stays empty.
  UniqueDescriptor parent;
  UniqueDescriptor folder;
  std::string name;
  bool missing = false;  // only without `create`: the last component does not exist
};

// Splits the path at slashes and drops empty pieces, so "/a//b/" gives "a" and "b"; "/" alone
// gives none and is refused. With `create` only the last piece may be made; a missing folder
// further up fails as an unsafe path.
FolderWalk walkTo(const URL& url, bool create) {
  if (!FileURL::isFileURL(url)) fail(Failure::unsafePath);
  const std::string path = FileURL::path(url);
  if (path.empty() || path.front() != '/') fail(Failure::unsafePath);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) pieces.emplace_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (pieces.empty()) fail(Failure::unsafePath);
  for (const std::string& piece : pieces) {
    // O_NOFOLLOW does not stop "..", which is a real directory entry, so dot components are
    // refused before anything is opened.
    if (piece == "." || piece == "..") fail(Failure::unsafePath);
  }
  FolderWalk walk;
  UniqueDescriptor current(os().open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current) fail(Failure::io);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    const char* piece = pieces[i].c_str();
    // EEXIST is fine here: a folder that was already there still has to pass the owner and mode
    // check at the end.
    if (last && create && os().mkdirat(current.get(), piece, 0700) != 0 && errno != EEXIST)
      fail(Failure::io);
    // Each piece is opened relative to the descriptor of the one before, so renaming a folder
    // already passed cannot redirect the rest of the walk.
    UniqueDescriptor opened(
        os().openat(current.get(), piece, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
      if (last && !create && errno == ENOENT) {
        walk.missing = true;
        walk.parent = std::move(current);
        walk.name = pieces[i];
        return walk;
      }
      fail(Failure::unsafePath);
    }
    if (last) {
      // Must happen before `current` is overwritten below, which would close the parent's
      // descriptor.
      walk.parent = std::move(current);
    }
    current = std::move(opened);
  }
  // Only the final folder is checked for owner and mode; the ones above it commonly belong to the
  // system. The mask 07777 also refuses set-ID and sticky bits.
  struct stat status {};
  if (os().fstat(current.get(), &status) != 0 || status.st_uid != os().geteuid() ||
      (status.st_mode & 07777) != 0700)
    fail(Failure::unsafePath);
  walk.folder = std::move(current);
  walk.name = pieces.back();
  return walk;
}

// A regular file of the effective user with one link, mode 0600 and at most `maximum` bytes.
void validateFile(int fd, std::int64_t maximum) {
  // Checks the open descriptor and not the name, so the file examined is the file used afterwards.
  // A link count other than 1 refuses a file that is also reachable under a second name.
  struct stat status {};
  if (os().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != os().geteuid() ||
      status.st_nlink != 1 || (status.st_mode & 07777) != 0600 || status.st_size < 0 ||
      status.st_size > maximum)
    fail(Failure::unsafePath);
}

// The whole file from a freshly opened descriptor (whose position is its start).
std::string readFile(int fd, std::int64_t maximum) {
  validateFile(fd, maximum);
  std::string out;
  char buffer[chunk];
  for (;;) {
    const ssize_t n = os().read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(Failure::io);
    }
    if (n == 0) return out;
    // The size was checked before reading, but the file can still grow meanwhile, so the limit is
    // enforced again on the bytes that actually arrive.
    if (static_cast<std::int64_t>(out.size()) + n > maximum) fail(Failure::capacity);
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Writes every byte; false (errno set) on an error or a write of nothing.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = os().write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so one is supplied to keep the promise to callers.
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The exact key set of a JSON object, duplicates refused.
bool hasExactKeys(const json::Decoder& in, std::initializer_list<std::string_view> expected) {
  if (in.kind() != json::Decoder::Kind::object) return false;
  const auto keys = in.keys();
  if (keys.size() != expected.size()) return false;
  // Comparing the sizes alone would let a repeated key hide a missing one: "a", "a" has as many
  // keys as "a", "b". The set exposes the repetition.
  const std::set<std::string_view> found(keys.begin(), keys.end());
  if (found.size() != keys.size()) return false;
  return std::all_of(expected.begin(), expected.end(),
                     [&](std::string_view key) { return found.count(key) == 1; });
}

// State as of the last rewrite: the last sequence number handed out and the time then. It lets
// numbering and rollback detection survive even when no record is left in the file.
struct Header {
  std::uint64_t sequence;
  double highWater;
};

Header decodeHeader(std::string_view line) {
  const json::Document document = json::Document::parse(line);
  const json::Decoder root = document.root();
  if (!hasExactKeys(root, {"format", "sequence", "highWater"})) fail(Failure::corrupt);
  const auto format = root.required<std::string>("format");
  const Header header{root.required<std::uint64_t>("sequence"), root.required<double>("highWater")};
  if (format != DockDiagnosticsJournal::format || !usableTime(header.highWater))
    fail(Failure::corrupt);
  return header;
}

std::string headerLine(std::uint64_t sequence, double highWater) {
  json::Value header = json::Value::object();
  header.set("format", std::string(DockDiagnosticsJournal::format));
  header.set("highWater", highWater);
  header.set("sequence", static_cast<unsigned long long>(sequence));
  return json::write(header, json::WriterOptions::journal) + '\n';
}

// Also used by snapshot, so the excerpt shows records exactly as the file holds them.
std::string recordLine(std::uint64_t sequence, const Event& event) {
  json::Value record = json::Value::object();
  record.set("event", event.encode());
  record.set("sequence", static_cast<unsigned long long>(sequence));
  return json::write(record, json::WriterOptions::journal) + '\n';
}

}  // namespace

DockDiagnosticsJournal::Error::Error(Failure failure)
    : vidoduro::Error(failureText(failure)), failure(failure) {}

DockDiagnosticsJournal::DockDiagnosticsJournal(const URL& directory, double now, double retention,
                                               std::int64_t maximumBytes) {
  // Written as !(retention > 0) so that NaN is refused too.
  if (maximumBytes < 4096 || !(retention > 0) || !usableTime(now)) fail(Failure::capacity);
  retention_ = std::min(retention, maximumRetention);
  // During a compaction the old and the new journal exist side by side, so each gets half of what
  // the lock file leaves. With the full budget that is (20971520 - 24) / 2 = 10485748 bytes.
  fileLimit_ = (std::min(maximumBytes, maximumBudget) - lockLength) / 2;
  highWater_ = now;
  directoryFD_ = walkTo(directory, true).folder.release();
  try {
    // The lock comes first: the temporary file may only be removed, and the journal only cut or
    // rewritten, once no other journal can be using them.
    readLock();
    discardLeftoverTemporary();
    load(now);
    updatePeak();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the descriptors opened so far, and
    // the lock with them, are given up here.
    close();
    throw;
  }
}

DockDiagnosticsJournal::~DockDiagnosticsJournal() { close(); }

void DockDiagnosticsJournal::close() noexcept {
  // The journal is closed before the lock, so the next holder of the lock never overlaps with this
  // one's open file.
  for (int* fd : {&journalFD_, &lockFD_, &directoryFD_}) {
    if (*fd >= 0) os().close(*fd);
    *fd = -1;
  }
}

void DockDiagnosticsJournal::readLock() {
  UniqueDescriptor lock(os().openat(directoryFD_, lockName, O_RDWR | O_CREAT | fileFlags, 0600));
  if (!lock) fail(Failure::unsafePath);
  validateFile(lock.get(), lockLength);
  // Does not wait: a folder in use fails at once as busy. The content is read only after the lock
  // is held, since another writer could still be filling the file before that.
  if (os().flock(lock.get(), LOCK_EX | LOCK_NB) != 0) fail(Failure::busy);
  lockFD_ = lock.release();
  const std::string content = readFile(lockFD_, lockLength);
  // A writer that died while filling the file leaves a prefix of the lock bytes; finish it. Any
  // other content is not ours.
  if (!lockBytes.starts_with(content)) fail(Failure::corrupt);
  // Reading left the position at the end, so the write continues there. After a 5-byte prefix the
  // remaining 19 bytes follow; a new, empty file gets all 24.
  if (!writeAll(lockFD_, lockBytes.substr(content.size()))) fail(Failure::io);
}

void DockDiagnosticsJournal::discardLeftoverTemporary() {
  UniqueDescriptor temporary(os().openat(directoryFD_, temporaryName, O_RDONLY | fileFlags));
  if (!temporary) {
    if (errno == ENOENT) return;
    fail(Failure::unsafePath);
  }
  // A file that fails the check is left in place and the open fails, so only a file of the
  // expected kind is deleted.
  validateFile(temporary.get(), fileLimit_);
  // A compaction that did not reach its rename, whatever it had written: "events.jsonl" is the
  // journal.
  if (os().unlinkat(directoryFD_, temporaryName, 0) != 0) fail(Failure::io);
}

void DockDiagnosticsJournal::load(double now) {
  UniqueDescriptor journal(
      os().openat(directoryFD_, journalName, O_RDWR | O_APPEND | O_CREAT | fileFlags, 0600));
  if (!journal) fail(Failure::unsafePath);
  validateFile(journal.get(), fileLimit_);
  journalFD_ = journal.release();
  std::string content = readFile(journalFD_, fileLimit_);
  // An append cut short by a crash leaves a torn last line: the records before it are whole.
  if (!content.empty() && content.back() != '\n') {
    // With "H\nR1\nR2" the last feed is at index 4, so 5 bytes stay and "R2" goes. Without any
    // feed even the header was torn, and nothing is kept.
    const std::size_t lastFeed = content.rfind('\n');
    const std::size_t keep = lastFeed == std::string::npos ? 0 : lastFeed + 1;
    if (os().ftruncate(journalFD_, static_cast<off_t>(keep)) != 0 || os().fsync(journalFD_) != 0)
      fail(Failure::io);
    content.resize(keep);
  }
  size_ = static_cast<std::int64_t>(content.size());
  // A new or fully cut file gets its header through compact, so that a later append never writes
  // records into a file without one.
  if (content.empty()) {
    compact(now, false);
    return;
  }
  // The lines are views into `content`, which must stay unchanged while they are read. The content
  // ends in a line feed here, so the search below always finds one and the loop ends.
  std::vector<std::string_view> lines;
  std::string_view rest(content);
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    lines.push_back(rest.substr(0, feed));
    rest.remove_prefix(feed + 1);
  }
  const Header header = decodeHeader(lines.front());
  sequence_ = header.sequence;
  highWater_ = header.highWater;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const json::Document document = json::Document::parse(lines[i]);
    const json::Decoder root = document.root();
    if (!hasExactKeys(root, {"event", "sequence"})) fail(Failure::corrupt);
    if (!hasExactKeys(root.nested("event"), {"after", "before", "display", "dock", "elapsedMS",
                                             "kind", "reason", "session", "time"}))
      fail(Failure::corrupt);
    const Record record{root.required<std::uint64_t>("sequence"), root.required<Event>("event")};
    // Numbers must rise strictly, starting at 1 or above. Gaps are allowed, as between 7 and 9,
    // but a repeat or a step back marks the file as corrupt.
    const std::uint64_t previous = records_.empty() ? 0 : records_.back().sequence;
    if (record.sequence <= previous || !usableTime(record.event.time) ||
        !usableAlias(record.event.dock) || !usableAlias(record.event.display) ||
        records_.size() >= maximumRecords)
      fail(Failure::corrupt);
    // Appends do not rewrite the header, so records may be ahead of it: header 10 with records 11
    // and 12 continues at 13.
    sequence_ = std::max(sequence_, record.sequence);
    highWater_ = std::max(highWater_, record.event.time);
    records_.push_back(record);
  }
  maintain(now);
}

// Brings records and file in line with `now`, and runs before events are added or read. Without
// expiry or a rollback it only moves the high-water time and does no disk work.
void DockDiagnosticsJournal::maintain(double now) {
  if (!usableTime(now)) fail(Failure::corrupt);
  if (highWater_ > now) {
    // The clock went back: the window no longer means anything. Keep the numbering and say so.
    records_.clear();
    const Event rollback{now,
                         0,
                         Uuid::random(),
                         diagnostics::Kind::clockRollback,
                         diagnostics::State::unknown,
                         diagnostics::State::unknown,
                         diagnostics::Reason::clockRollback,
                         0,
                         0};
    // The counter is not reset with the records: if 41 was the last number, the rollback record
    // becomes 42, which keeps the order that load demands.
    records_.push_back(next(rollback));
    highWater_ = now;
    compact(now, false);
    return;
  }
  const double oldest = now - retention_;
  // Looks at all records, because they are ordered by sequence number and not necessarily by event
  // time. A record exactly at `oldest` counts as expired, matching the window's open lower end.
  const bool expired = std::any_of(records_.begin(), records_.end(),
                                   [&](const Record& r) { return r.event.time <= oldest; });
  if (!expired) {
    highWater_ = now;
    return;
  }
  // Take what expires within the next tenth of the window (at most a minute) in the same batch, so
  // that expiry rewrites the file at most about once a minute.
  const double cutoff = std::min(oldest + std::min(retention_ / 10, 60.0), now);
  std::erase_if(records_, [&](const Record& r) { return r.event.time <= cutoff; });
  compact(now, false);
  highWater_ = now;
}

// Hands out the next number, starting at 1. The largest value is refused, since wrapping to 0
// would produce a file that load rejects.
DockDiagnosticsJournal::Record DockDiagnosticsJournal::next(const Event& event) {
  if (!usableTime(event.time) || !usableAlias(event.dock) || !usableAlias(event.display) ||
      sequence_ == std::numeric_limits<std::uint64_t>::max())
    fail(Failure::corrupt);
  return Record{++sequence_, event};
}

void DockDiagnosticsJournal::append(const std::vector<Event>& events, double now) {
  if (events.size() > maximumAppend) fail(Failure::capacity);
  maintain(now);
  std::string buffer;
  for (const Event& event : events) {
    // The negated form also drops an event whose time is NaN, because every comparison with NaN is
    // false. Dropped events use up no sequence number.
    if (!(now - retention_ < event.time && event.time <= now)) continue;
    const Record record = next(event);
    records_.push_back(record);
    buffer += recordLine(record.sequence, record.event);
  }
  highWater_ = std::max(highWater_, now);
  // When either limit would be passed, the buffer is not written at all: the new records are
  // already in `records_`, and the compaction writes them together with the older ones it keeps.
  if (size_ + static_cast<std::int64_t>(buffer.size()) <= fileLimit_ &&
      records_.size() <= maximumRecords) {
    if (buffer.empty()) return;
    appendLines(buffer);
    size_ += static_cast<std::int64_t>(buffer.size());
    ++appendWrites_;
    updatePeak();
  } else {
    compact(now, true);
  }
}

// Relies on `size_` not yet counting this buffer: it is still the length before the write and so
// the right place to cut. The caller adds the buffer's length only after success.
void DockDiagnosticsJournal::appendLines(const std::string& buffer) {
  if (writeAll(journalFD_, buffer)) return;
  // Leave no torn line behind: cut the file back to its last whole record. The journal is dropped
  // after this failure either way.
  os().ftruncate(journalFD_, static_cast<off_t>(size_));
  fail(Failure::io);
}

// Rewrites the file from the newest records. With `trim` it goes well below the limits, to 6144
// records and three quarters of the bytes, so that a full journal has room for many appends before
// the next rewrite.
void DockDiagnosticsJournal::compact(double now, bool trim) {
  const std::string header = headerLine(sequence_, now);
  const std::size_t take = std::min(records_.size(), trim ? trimmedRecords : maximumRecords);
  std::vector<std::string> lines;
  lines.reserve(take);
  std::int64_t total = static_cast<std::int64_t>(header.size());
  for (std::size_t i = records_.size() - take; i < records_.size(); ++i) {
    lines.push_back(recordLine(records_[i].sequence, records_[i].event));
    total += static_cast<std::int64_t>(lines.back().size());
  }
  const std::int64_t budget = trim ? fileLimit_ * 3 / 4 : fileLimit_;
  std::size_t dropped = 0;
  // Drops from the front, the oldest first, until the rest fits. The header is part of `total` and
  // cannot be dropped.
  while (total > budget && dropped < lines.size())
    total -= static_cast<std::int64_t>(lines[dropped++].size());
  const std::size_t kept = lines.size() - dropped;
  // Memory is cut to match before the file is written, so a failure further down leaves the two
  // different.
  records_.erase(records_.begin(), records_.end() - static_cast<std::ptrdiff_t>(kept));
  // Reached only when every record is gone and the header alone is still too long.
  if (total > fileLimit_) fail(Failure::capacity);

  std::string content;
  content.reserve(static_cast<std::size_t>(total));
  content += header;
  for (std::size_t i = dropped; i < lines.size(); ++i) content += lines[i];

  // O_EXCL insists on a file created right now, so content that is already there is never mixed
  // into the new journal.
  UniqueDescriptor temporary(
      os().openat(directoryFD_, temporaryName, O_WRONLY | O_CREAT | O_EXCL | fileFlags, 0600));
  if (!temporary) fail(Failure::unsafePath);
  validateFile(temporary.get(), fileLimit_);
  // Removes the name again, because a leftover would make the next exclusive create fail.
  const auto discard = [&] {
    temporary.reset();
    os().unlinkat(directoryFD_, temporaryName, 0);
  };
  if (!writeAll(temporary.get(), content)) {
    discard();
    fail(Failure::io);
  }
  // Both files and the lock file exist together from here until the rename.
  peakBytes_ = std::max(peakBytes_, size_ + static_cast<std::int64_t>(content.size()) + lockLength);
  // The content is flushed before the rename; otherwise a power loss could leave the new name
  // pointing at data that never reached the disk.
  if (os().fsync(temporary.get()) != 0 ||
      os().renameat(directoryFD_, temporaryName, directoryFD_, journalName) != 0) {
    discard();
    fail(Failure::io);
  }
  // The old descriptor still refers to the replaced file, and appends through it would vanish with
  // it. The journal is therefore reopened by name, without O_CREAT, since the rename has just put
  // it there.
  if (journalFD_ >= 0) os().close(journalFD_);
  journalFD_ = -1;
  UniqueDescriptor journal(os().openat(directoryFD_, journalName, O_RDWR | O_APPEND | fileFlags));
  if (!journal) fail(Failure::unsafePath);
  validateFile(journal.get(), fileLimit_);
  journalFD_ = journal.release();
  size_ = static_cast<std::int64_t>(content.size());
  ++compactions_;
  os().fsync(directoryFD_);  // the rename's durability; a failure here loses nothing now
}

void DockDiagnosticsJournal::updatePeak() { peakBytes_ = std::max(peakBytes_, size_ + lockLength); }

// Agrees with maintain to the instant: a record at 1000 with a retention of 14400 gives 15400, and
// at exactly that time maintain treats it as expired. The minimum is searched because sequence
// order need not be time order.
std::optional<double> DockDiagnosticsJournal::nextExpiry() const {
  if (records_.empty()) return std::nullopt;
  const auto oldest = std::min_element(
      records_.begin(), records_.end(),
      [](const Record& a, const Record& b) { return a.event.time < b.event.time; });
  return oldest->event.time + retention_;
}

diagnostics::Snapshot DockDiagnosticsJournal::snapshot(double seconds, double now,
                                                       std::int64_t limit) {
  maintain(now);
  const double window = std::min(retention_, seconds >= 0 ? seconds : 0.0);  // NaN and negatives: 0
  // Pointers into `records_` stay valid because nothing changes it after the maintain call above.
  std::vector<const Record*> selected;
  for (const Record& record : records_) {
    if (now - window < record.event.time && record.event.time <= now) selected.push_back(&record);
  }
  // A limit of 16384 leaves 16224 bytes for records, and one of 256 or less leaves 96.
  const std::int64_t budget =
      std::min<std::int64_t>(std::max<std::int64_t>(limit, 256), 16384) - 160;
  std::vector<std::string> kept;
  std::int64_t used = 0;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    std::string line = recordLine((*it)->sequence, (*it)->event);
    // Stops at the first record that does not fit instead of trying smaller older ones, so the
    // excerpt is an unbroken run up to the newest record.
    if (used + static_cast<std::int64_t>(line.size()) > budget) break;
    used += static_cast<std::int64_t>(line.size());
    kept.push_back(std::move(line));
  }
  diagnostics::Snapshot out;
  out.count = static_cast<std::int64_t>(kept.size());
  out.omitted = static_cast<std::int64_t>(selected.size() - kept.size());
  out.available = true;
  // The window is cut to whole seconds for display only: 90.7 is shown as 90, while the selection
  // used the exact value.
  out.text = "Dock diagnostics v1; local excerpt; seconds=" +
             std::to_string(static_cast<std::int64_t>(window)) +
             "; omitted=" + std::to_string(out.omitted) + "\n";
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) out.text += *it;
  return out;
}

bool DockDiagnosticsJournal::erase(const URL& directory) {
  FolderWalk walk;
  try {
    walk = walkTo(directory, false);
  } catch (const JournalError&) {
    return false;
  }
  if (walk.missing) return true;
  // The lock keeps a live journal's folder in place; without a lock file there is no journal.
  UniqueDescriptor lock(os().openat(walk.folder.get(), lockName, O_RDWR | fileFlags));
  if (lock && os().flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // No lock file, or a symbolic link in its place, does not stop the removal: unlinking a link
  // removes the link itself and not its target. Any other open error does.
  if (!lock && errno != ENOENT && errno != ELOOP) return false;
  // Results are ignored because names may be absent; whatever remains makes the folder's removal
  // below fail. The lock's name goes last, while the lock is still held.
  for (const char* name : {journalName, temporaryName, lockName})
    os().unlinkat(walk.folder.get(), name, 0);
  lock.reset();
  walk.folder.reset();
  // The system removes only an empty folder, so foreign entries keep it in place and the result is
  // false.
  return os().unlinkat(walk.parent.get(), walk.name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace vidoduro
