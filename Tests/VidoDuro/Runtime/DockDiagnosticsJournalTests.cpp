/*
 * Exercises the diagnostics journal against real files: opening, locking, appending, expiry,
 * compaction, snapshots, repair after torn writes, and erasing. Tests either let a journal write
 * its folder or craft one by hand, then compare counters, file text and failures. Time is passed
 * in as plain seconds, so expiry and clock changes need no waiting. System call faults and
 * descriptor counts come from a seam that is active while its ScopedSystemCalls object lives. A
 * journal locks its folder, so a test must end one journal before it opens the next on the same
 * folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "VidoDuro/Runtime/DiagnosticsTestSupport.hpp"
#include "VidoDuro/Runtime/DockDiagnostics.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {
namespace {

using namespace diagnosticstest;
using Journal = DockDiagnosticsJournal;

constexpr double retention = 14400;
constexpr std::int64_t budget = 20971520;

// Written out as text rather than through the journal, so a change to the header format shows up
// as a failure. The number alone goes through the JSON writer, to be formatted as the journal
// formats it.
std::string header(double highWater, std::uint64_t sequence) {
  return R"({"format":"dock-diagnostics-1","highWater":)" + json::write(json::Value(highWater)) +
         R"(,"sequence":)" + std::to_string(sequence) + "}\n";
}

// Uses the journal's writer options, so that a crafted line has the form of one the journal wrote.
std::string recordLine(std::uint64_t sequence, double time) {
  json::Value record = json::Value::object();
  record.set("event", event(time).encode());
  record.set("sequence", static_cast<unsigned long long>(sequence));
  return json::write(record, json::WriterOptions::journal) + "\n";
}

// A journal folder made by hand, with modes as the journal makes them.
void craft(const JournalFolder& folder, const std::string& journal,
           const std::string& lock = std::string(Journal::lockBytes)) {
  ::mkdir(folder.journal().c_str(), 0700);
  storagetest::Folder::write(folder.file("writer.lock"), lock);
  storagetest::Folder::write(folder.file("events.jsonl"), journal);
}

TEST(DiagnosticsJournalOpening, EmptyFolderGetsLockAndHeader) {
  JournalFolder folder;
  {
    // The inner scope ends the journal, so the checks after it see what stays on disk.
    Journal journal(folder.url(), 1000.5, retention, budget);
    EXPECT_EQ(journal.recordCount(), 0u);
    EXPECT_EQ(journal.nextExpiry(), std::nullopt);
    // The limit of the events file is half of what the 24 bytes of the lock file leave: (20971520
    // - 24) / 2 = 10485748.
    EXPECT_EQ(journal.fileLimit(), (budget - 24) / 2);
  }
  EXPECT_EQ(storagetest::Folder::mode(folder.journal()), 0700);
  EXPECT_EQ(storagetest::Folder::read(folder.file("writer.lock")), "dock-diagnostics-lock-1\n");
  EXPECT_EQ(storagetest::Folder::read(folder.file("events.jsonl")),
            R"({"format":"dock-diagnostics-1","highWater":1000.5,"sequence":0})"
            "\n");
  EXPECT_EQ(storagetest::Folder::mode(folder.file("writer.lock")), 0600);
  EXPECT_EQ(storagetest::Folder::mode(folder.file("events.jsonl")), 0600);
  EXPECT_EQ(folder.journalEntries(), (std::vector<std::string>{"events.jsonl", "writer.lock"}));
}

TEST(DiagnosticsJournalOpening, LimitsAndRetention) {
  JournalFolder folder;
  // 4095 is one byte below the smallest budget accepted; 4096 opens further down.
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), 10, retention, 4095); }), Failure::capacity);
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), 10, 0, budget); }), Failure::capacity);
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), std::nan(""), retention, budget); }),
            Failure::capacity);
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), -1, retention, budget); }), Failure::capacity);
  EXPECT_FALSE(storagetest::Folder::exists(folder.journal()));  // nothing opened before the checks
  Journal small(folder.url(), 10, 86400, 4096);
  // (4096 - 24) / 2 = 2036.
  EXPECT_EQ(small.fileLimit(), 2036);
  // A longer retention is cut to 14400 seconds without a failure.
  EXPECT_EQ(small.retention(), 14400);
}

// Every hostile folder or file gives its failure at once, leaves no descriptor open and never
// blocks.
TEST(DiagnosticsJournalOpening, HostileFoldersAndFiles) {
  struct Case {
    const char* name;
    std::function<URL(const JournalFolder&)> prepare;
    Failure failure;
  };
  const auto plain = [](const JournalFolder& f) { return f.url(); };
  // A journal that would open: its high-water time 5 lies before the opening time 10. Rows that
  // start from it and then spoil one thing show that this one thing causes the failure.
  const auto withJournal = [](const JournalFolder& f) {
    craft(f, header(5, 0));
    return f.url();
  };
  const Case table[] = {
      {"relative path", [](const JournalFolder&) { return *URL::parse("file:relative/journal"); },
       Failure::unsafePath},
      {"not a file URL",
       [](const JournalFolder& f) { return *URL::parse("https://example.com" + f.journal()); },
       Failure::unsafePath},
      {"the root", [](const JournalFolder&) { return FileURL::fromPath("/", true); },
       Failure::unsafePath},
      {"a dot-dot component",
       [](const JournalFolder& f) { return *URL::parse("file://" + f.path() + "/../x/"); },
       Failure::unsafePath},
      {"missing parent",
       [](const JournalFolder& f) { return FileURL::fromPath(f.path() + "/none/journal", true); },
       Failure::unsafePath},
      {"link as folder",
       [](const JournalFolder& f) {
         ::mkdir((f / "real").c_str(), 0700);
         ::symlink((f / "real").c_str(), f.journal().c_str());
         return f.url();
       },
       Failure::unsafePath},
      {"link as parent",
       [](const JournalFolder& f) {
         ::mkdir((f / "real").c_str(), 0700);
         ::symlink((f / "real").c_str(), (f / "parent").c_str());
         return FileURL::fromPath(f / "parent/journal", true);
       },
       Failure::unsafePath},
      {"folder mode 0755",
       [](const JournalFolder& f) {
         ::mkdir(f.journal().c_str(), 0700);
         ::chmod(f.journal().c_str(), 0755);
         return f.url();
       },
       Failure::unsafePath},
      {"folder is a file",
       [](const JournalFolder& f) {
         storagetest::Folder::write(f.journal(), "x");
         return f.url();
       },
       Failure::unsafePath},
      {"link as journal file",
       [&](const JournalFolder& f) {
         withJournal(f);
         // The link's target holds a valid header, so the failure must come from the link and not
         // from what it leads to.
         storagetest::Folder::write(f / "elsewhere", header(5, 0));
         std::filesystem::remove(f.file("events.jsonl"));
         ::symlink((f / "elsewhere").c_str(), f.file("events.jsonl").c_str());
         return f.url();
       },
       Failure::unsafePath},
      {"link as lock file",
       [&](const JournalFolder& f) {
         withJournal(f);
         storagetest::Folder::write(f / "elsewhere", std::string(Journal::lockBytes));
         std::filesystem::remove(f.file("writer.lock"));
         ::symlink((f / "elsewhere").c_str(), f.file("writer.lock").c_str());
         return f.url();
       },
       Failure::unsafePath},
      {"hard link as journal file",
       [&](const JournalFolder& f) {
         withJournal(f);
         ::link(f.file("events.jsonl").c_str(), (f / "second").c_str());
         // The second name lies outside the journal folder, which therefore has no extra entry;
         // what is left to refuse is the second link to the events file.
         return f.url();
       },
       Failure::unsafePath},
      {"journal mode 0644",
       [&](const JournalFolder& f) {
         withJournal(f);
         ::chmod(f.file("events.jsonl").c_str(), 0644);
         return f.url();
       },
       Failure::unsafePath},
      {"journal is a FIFO",
       [](const JournalFolder& f) {
         ::mkdir(f.journal().c_str(), 0700);
         ::mkfifo(f.file("events.jsonl").c_str(), 0600);
         // Opening a FIFO normally waits for the other end, so a journal that opened it in
         // blocking mode would hang here instead of failing.
         return f.url();
       },
       Failure::unsafePath},
      {"lock file is a FIFO",
       [](const JournalFolder& f) {
         ::mkdir(f.journal().c_str(), 0700);
         ::mkfifo(f.file("writer.lock").c_str(), 0600);
         return f.url();
       },
       Failure::unsafePath},
      {"leftover temporary is a FIFO",
       [&](const JournalFolder& f) {
         withJournal(f);
         ::mkfifo(f.file("events.tmp").c_str(), 0600);
         return f.url();
       },
       Failure::unsafePath},
      {"lock file of 25 bytes",
       [](const JournalFolder& f) {
         // The wrong size is reported as an unsafe path, while the next row has the right 24 bytes
         // with other content and is reported as corrupt.
         craft(f, header(5, 0), std::string(Journal::lockBytes) + "x");
         return f.url();
       },
       Failure::unsafePath},
      {"lock file of 24 other bytes",
       [](const JournalFolder& f) {
         craft(f, header(5, 0), "dock-diagnostics-lock-2\n");
         return f.url();
       },
       Failure::corrupt},
      {"journal larger than its limit",
       [](const JournalFolder& f) {
         // The 3000 filler bytes exceed the limit of 2036 that follows from the 4096 byte budget
         // used below. The size has to be checked before the lines are decoded, or the filler
         // would give a decoding error instead.
         craft(f, header(5, 0) + std::string(3000, 'x') + "\n");
         return f.url();
       },
       Failure::unsafePath},
      {"header of another format",
       [](const JournalFolder& f) {
         craft(f, R"({"format":"dock-diagnostics-2","highWater":5,"sequence":0})"
                  "\n");
         return f.url();
       },
       Failure::corrupt},
      {"header with an extra key",
       [](const JournalFolder& f) {
         craft(f, R"({"extra":1,"format":"dock-diagnostics-1","highWater":5,"sequence":0})"
                  "\n");
         return f.url();
       },
       Failure::corrupt},
      {"record with an extra key",
       [](const JournalFolder& f) {
         std::string line = recordLine(1, 5);
         // Position 1 is just after the opening brace, so the line stays valid JSON with its keys
         // in sorted order; the unknown key is the sole defect.
         line.insert(1, R"("a":1,)");
         craft(f, header(5, 1) + line);
         return f.url();
       },
       Failure::corrupt},
      {"two records with one sequence",
       [](const JournalFolder& f) {
         // Sequence numbers must rise from record to record, so the repeated 1 is refused even
         // though the times rise and the header's number agrees.
         craft(f, header(5, 1) + recordLine(1, 4) + recordLine(1, 5));
         return f.url();
       },
       Failure::corrupt},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    // A fresh folder per row keeps the leftovers of one case out of the next.
    JournalFolder folder;
    const URL url = row.prepare(folder);
    FaultInjectingSystemCalls seam;
    {
      ScopedSystemCalls scoped(seam);
      EXPECT_EQ(failureOf([&] { Journal(url, 10, retention, 4096); }), row.failure);
    }
    // When a constructor throws, the object's own destructor does not run, so the journal has to
    // close what it opened on its way out.
    EXPECT_TRUE(seam.openDescriptors().empty());
  }
}

TEST(DiagnosticsJournalOpening, LinesTheReaderCannotReadFailWithItsError) {
  // The bodies hold an empty line, a line that is not JSON, and a record of an unknown kind. Each
  // ends with a line feed, so none passes for a torn last line that could be dropped. The expected
  // exception is the reader's DecodingError, which failureOf would not catch.
  for (
      const std::string& body :
      {header(5, 0) + "\n", header(5, 1) + "not json\n",
       header(5, 1) +
           R"({"event":{"after":"visible","before":"hidden","display":0,"dock":0,"elapsedMS":1,"kind":"nothing","reason":"reveal","session":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","time":4},"sequence":1})"
           "\n"}) {
    SCOPED_TRACE(body);
    JournalFolder folder;
    craft(folder, body);
    EXPECT_THROW(Journal(folder.url(), 10, retention, budget), DecodingError);
  }
}

TEST(DiagnosticsJournalConcurrency, SecondJournalIsBusyUntilTheFirstIsGone) {
  JournalFolder folder;
  auto first = std::make_unique<Journal>(folder.url(), 10, retention, budget);
  // Both journals live in one process, so the lock must also hold between two openings by the same
  // process. A lock owned by the process as a whole, such as a classic fcntl record lock, would
  // let the second one in.
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), 10, retention, budget); }), Failure::busy);
  first.reset();
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), 10, retention, budget); }), std::nullopt);
}

TEST(DiagnosticsJournalConcurrency, JournalInAnotherProcessIsBusy) {
  JournalFolder folder;
  // The first pipe tells the parent that the child holds the journal; the second keeps the child
  // waiting until the parent has seen the busy failure.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves through _exit on each path, because returning or throwing would let it
    // carry on with the remaining tests as a second test process.
    try {
      Journal journal(folder.url(), 10, retention, budget);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      (void)!::read(release[0], &c, 1);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  char c = 0;
  // Waits for the byte the child sends after opening its journal. Without it the parent might open
  // the folder first and find it free.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), 10, retention, budget); }), Failure::busy);
  (void)!::write(release[1], &c, 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child has been reaped by now, so its lock is gone and the folder opens again.
  EXPECT_EQ(failureOf([&] { Journal(folder.url(), 10, retention, budget); }), std::nullopt);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST(DiagnosticsJournalDescriptors, AllCloseOnExecAndNoneLeftAfterRelease) {
  JournalFolder folder;
  FaultInjectingSystemCalls seam;
  ScopedSystemCalls scoped(seam);
  {
    Journal journal(folder.url(), 10, retention, 4096);
    for (int i = 0; i < 40; ++i) journal.append({event(10 + i)}, 10 + i);  // compacts on the way
    // Writing the first header counts as one compaction, so more than one proves that the file was
    // replaced at least once while the journal was open.
    EXPECT_GT(journal.compactions(), 1);
    const auto open = seam.openDescriptors();
    // The count is taken after the rewrites, so a descriptor left over from a replaced file would
    // raise it above three.
    EXPECT_EQ(open.size(), 3u);
    for (int fd : open) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
  }
  EXPECT_TRUE(seam.openDescriptors().empty());
}

TEST(DiagnosticsJournalAppending, WindowAndLines) {
  JournalFolder folder;
  {
    Journal journal(folder.url(), 20000, retention, budget);
    // The window includes now and excludes its old end. At 20000 the event at 20001 lies in the
    // future and the one at 5600 is exactly 14400 seconds old, so both are dropped; 19999.5 and
    // 20000 stay.
    journal.append({event(20001), event(20000 - retention), event(19999.5), event(20000, 256, 0)},
                   20000);
    EXPECT_EQ(journal.recordCount(), 2u);
    // The whole batch goes out in a single write, not one per event.
    EXPECT_EQ(journal.appendWrites(), 1);
    // The oldest record kept decides the next expiry: 19999.5 + 14400 = 34399.5.
    EXPECT_EQ(journal.nextExpiry(), 19999.5 + retention);
  }
  const auto content = lines(storagetest::Folder::read(folder.file("events.jsonl")));
  ASSERT_EQ(content.size(), 3u);
  // The first record kept has number 1 although two events before it were dropped, so dropped
  // events use up no sequence number.
  EXPECT_EQ(
      content[1],
      R"({"event":{"after":"visible","before":"hidden","display":2,"dock":1,"elapsedMS":42,"kind":"panelVisibility","reason":"reveal","session":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","time":19999.5},"sequence":1})");
  Journal again(folder.url(), 20001, retention, budget);
  EXPECT_EQ(again.recordCount(), 2u);
  EXPECT_EQ(again.sequence(), 2u);
}

TEST(DiagnosticsJournalAppending, LimitsOfABatchAndOfAnEvent) {
  JournalFolder folder;
  Journal journal(folder.url(), 100, retention, budget);
  // A batch is taken whole or not at all: with 514 events nothing is stored, while 513 are still
  // accepted.
  EXPECT_EQ(failureOf([&] { journal.append(std::vector<dd::Event>(514, event(99)), 100); }),
            Failure::capacity);
  EXPECT_EQ(journal.recordCount(), 0u);
  journal.append(std::vector<dd::Event>(513, event(99)), 100);
  EXPECT_EQ(journal.recordCount(), 513u);
  // The dock number may go up to 256, which an earlier test stores, so 257 is the first one
  // refused.
  EXPECT_EQ(failureOf([&] { journal.append({event(99, 257)}, 100); }), Failure::corrupt);
  JournalFolder other;
  // A second folder gives the negative display its own journal, so its failure cannot be an
  // after-effect of the one above.
  Journal negative(other.url(), 100, retention, budget);
  EXPECT_EQ(failureOf([&] { negative.append({event(99, 0, -1)}, 100); }), Failure::corrupt);
}

TEST(DiagnosticsJournalAppending, ExhaustedSequenceIsCorrupt) {
  JournalFolder folder;
  // The file itself is valid and opens, but the number after 18446744073709551615 would wrap to 0.
  // The append must fail rather than break the rising order.
  craft(folder, header(5, std::numeric_limits<std::uint64_t>::max()) +
                    recordLine(std::numeric_limits<std::uint64_t>::max(), 5));
  Journal journal(folder.url(), 10, retention, budget);
  EXPECT_EQ(failureOf([&] { journal.append({event(9)}, 10); }), Failure::corrupt);
}

TEST(DiagnosticsJournalExpiry, RemovesABatchWithTheFirstExpiredRecord) {
  struct Case {
    double retention;
    std::vector<double> times;
    double now;
    std::size_t left;
  };
  // Once the oldest record expires, records up to a margin younger go with it, which saves a
  // rewrite for each. The margin is 60 seconds or a tenth of the retention, whichever is less. At
  // 15400 the record from 1000 expires and takes those up to 1060 along, leaving 1061. With a
  // retention of 100 the margin is 10, so 1000 to 1010 go and 1011 stays.
  const Case table[] = {
      {14400, {1000, 1030, 1059.9, 1060, 1061}, 1000 + 14399.9, 5},  // none expired yet
      {14400, {1000, 1030, 1059.9, 1060, 1061}, 1000 + 14400, 1},    // up to 60 s younger goes too
      {100, {1000, 1005, 1010, 1011}, 1100, 1},                      // a tenth of the window
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.retention);
    JournalFolder folder;
    Journal journal(folder.url(), 999, row.retention, budget);
    std::vector<dd::Event> events;
    for (double t : row.times) events.push_back(event(t));
    // The newest event's time serves as now, so that none of the events counts as future and gets
    // dropped.
    journal.append(events, row.times.back());
    const auto before = journal.compactions();
    // An empty batch adds nothing but still runs the expiry.
    journal.append({}, row.now);
    EXPECT_EQ(journal.recordCount(), row.left);
    // One rewrite removes the whole group; when nothing has expired the file is not rewritten.
    EXPECT_EQ(journal.compactions(), before + (row.left == row.times.size() ? 0 : 1));
  }
}

TEST(DiagnosticsJournalExpiry, ClockRollbackLeavesOneRecordContinuingTheNumbers) {
  JournalFolder folder;
  {
    Journal journal(folder.url(), 5000, retention, budget);
    journal.append({event(4990), event(5000)}, 5000);
  }
  // Opening at 4000 finds a high-water time of 5000, so the clock has gone back. Both old records
  // are dropped and a single clockRollback record takes their place. It gets number 3, after 1 and
  // 2, so numbers are not reused.
  Journal journal(folder.url(), 4000, retention, budget);
  EXPECT_EQ(journal.recordCount(), 1u);
  EXPECT_EQ(journal.sequence(), 3u);
  const auto content = lines(storagetest::Folder::read(folder.file("events.jsonl")));
  ASSERT_EQ(content.size(), 2u);
  EXPECT_NE(content[0].find(R"("sequence":3)"), std::string::npos);
  EXPECT_NE(content[1].find(R"("kind":"clockRollback","reason":"clockRollback")"),
            std::string::npos);
  EXPECT_NE(content[1].find(R"("sequence":3})"), std::string::npos);
}

TEST(DiagnosticsJournalCompaction, OverTheByteLimitKeepsThreeQuarters) {
  JournalFolder folder;
  Journal journal(folder.url(), 100, retention, 16384);
  const std::int64_t limit = journal.fileLimit();
  double t = 100;
  // The header counts as the first compaction, so the loop stops right after the append that
  // causes the first real rewrite. The file is then measured before further appends make it grow.
  while (journal.compactions() < 2) {
    journal.append({event(t)}, t);
    t += 1;
  }
  const auto size =
      static_cast<std::int64_t>(std::filesystem::file_size(folder.file("events.jsonl")));
  // The file limit is (16384 - 24) / 2 = 8180, so at most 6135 bytes may remain.
  EXPECT_LE(size, limit * 3 / 4);
  const auto content = lines(storagetest::Folder::read(folder.file("events.jsonl")));
  EXPECT_EQ(content.size(), journal.recordCount() + 1);
  // t has already moved on by one, so the last event appended carries t - 1.
  EXPECT_NE(content.back().find(json::write(json::Value(t - 1))),
            std::string::npos);  // the newest stays
  EXPECT_LE(journal.peakBytes(), 16384);
}

TEST(DiagnosticsJournalCompaction, OverTheRecordLimitKeeps6144) {
  JournalFolder folder;
  Journal journal(folder.url(), 100, retention, budget);
  double t = 100;
  // Stops at 15 batches, or 7695 records, because one more would make 8208 and pass the limit of
  // 8192. The budget is large enough that the byte limit plays no part.
  while (journal.recordCount() + 513 <= 8192) {
    journal.append(std::vector<dd::Event>(513, event(t)), t);
    t += 1;
  }
  EXPECT_EQ(journal.compactions(), 1);  // the first header only
  journal.append(std::vector<dd::Event>(513, event(t)), t);
  // 6144 is three quarters of 8192, the same share that the byte limit leaves.
  EXPECT_EQ(journal.recordCount(), 6144u);
  EXPECT_EQ(journal.compactions(), 2);
  EXPECT_LE(journal.peakBytes(), budget);
}

TEST(DiagnosticsJournalSnapshot, WindowAndBudget) {
  JournalFolder folder;
  Journal journal(folder.url(), 1000, retention, budget);
  journal.append({event(990), event(997), event(997.5), event(1000)}, 1000);
  struct Case {
    double seconds;
    std::int64_t limit;
    const char* first;
    std::int64_t count, omitted;
  };
  // The heading shows whole seconds, but records are chosen by the exact value. The old end is
  // excluded: with 3.0 the record at 997 is exactly three seconds old and falls out, with 3.1 it
  // is in. Negative and NaN spans count as 0, and 20000 is cut to 14400. Omitted counts records
  // inside the window that the byte limit leaves out, the oldest first.
  const Case table[] = {
      {-1, 16384, "seconds=0; omitted=0", 0, 0},
      {std::nan(""), 16384, "seconds=0; omitted=0", 0, 0},
      {20000, 16384, "seconds=14400; omitted=0", 4, 0},
      {2.9, 16384, "seconds=2; omitted=0", 2, 0},  // selects by the exact 2.9 s
      {3.0, 16384, "seconds=3; omitted=0", 2, 0},
      {3.1, 16384, "seconds=3; omitted=0", 3, 0},
      {20000, 100, "seconds=14400; omitted=4", 0, 4},  // 96 bytes for lines: none fits
      {20000, 160 + 2 * 230, "seconds=14400; omitted=2", 2, 2},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.first);
    const auto snap = journal.snapshot(row.seconds, 1000, row.limit);
    EXPECT_TRUE(snap.available);
    EXPECT_EQ(snap.count, row.count);
    EXPECT_EQ(snap.omitted, row.omitted);
    const auto text = lines(snap.text);
    // The extra line is the heading, which is present even when no record is.
    ASSERT_EQ(text.size(), static_cast<std::size_t>(row.count + 1));
    EXPECT_EQ(text[0], std::string("Dock diagnostics v1; local excerpt; ") + row.first);
    if (row.count > 0)
      EXPECT_NE(text.back().find(R"("time":1000})"), std::string::npos);  // newest last
  }
  EXPECT_EQ(journal.snapshot(20000, 1000, 100000).text.size(),
            journal.snapshot(20000, 1000, 16384).text.size());
}

TEST(DiagnosticsJournalRepair, TornFilesReopen) {
  struct Case {
    const char* name;
    std::string journal;
    bool temporary;
    std::size_t records;
  };
  const std::string whole = header(5, 2) + recordLine(1, 4) + recordLine(2, 5);
  // The torn record is cut after 40 bytes and has no line feed, so it is dropped and the two whole
  // records stay. A torn header leaves nothing to keep, and the journal starts empty.
  const Case table[] = {
      {"torn last record", whole + recordLine(3, 6).substr(0, 40), false, 2},
      {"torn header", header(5, 0).substr(0, 10), false, 0},
      {"empty temporary", whole, true, 2},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    JournalFolder folder;
    craft(folder, row.journal);
    if (row.temporary) storagetest::Folder::write(folder.file("events.tmp"), "");
    {
      Journal journal(folder.url(), 10, retention, budget);
      EXPECT_EQ(journal.recordCount(), row.records);
      // Appending after the repair shows that the new line starts cleanly. If the torn bytes were
      // still there, it would stick to them and the second opening would not count one more
      // record.
      journal.append({event(9)}, 10);
    }
    EXPECT_FALSE(storagetest::Folder::exists(folder.file("events.tmp")));
    Journal again(folder.url(), 10, retention, budget);
    EXPECT_EQ(again.recordCount(), row.records + 1);
  }
}

TEST(DiagnosticsJournalRepair, WriteFailingPartWayLeavesNoTornLine) {
  JournalFolder folder;
  {
    Journal journal(folder.url(), 10, retention, budget);
    journal.append({event(5)}, 10);
    // The seam comes in after the first append, so its call counts start with the write under
    // test. The first write takes at most 50 bytes, less than one record line, and the second
    // fails with a full disk.
    FaultInjectingSystemCalls seam;
    ScopedSystemCalls scoped(seam);
    seam.add(FaultInjectingSystemCalls::Fault::shortWrites(50, 1));
    seam.add(FaultInjectingSystemCalls::Fault::failing(SystemCall::write, ENOSPC, 2));
    EXPECT_EQ(failureOf([&] { journal.append({event(6), event(7)}, 10); }), Failure::io);
  }
  const std::string content = storagetest::Folder::read(folder.file("events.jsonl"));
  EXPECT_EQ(content.back(), '\n');
  Journal again(folder.url(), 10, retention, budget);
  // Just the event from before the fault is left. Neither event of the failed batch may appear,
  // not even the part that reached the file.
  EXPECT_EQ(again.recordCount(), 1u);
}

// A child appends and compacts until it is killed before a random system call; each time the folder
// must reopen with every record readable and the numbers increasing.
TEST(DiagnosticsJournalCrashSafety, KilledAtRandomMomentsAlwaysReopens) {
  JournalFolder folder;
  // The fixed seed makes each run draw the same calls, positions and piece sizes, so a failing
  // round can be repeated.
  std::mt19937 random(20261219);
  const SystemCall calls[] = {SystemCall::write,    SystemCall::openat,   SystemCall::renameat,
                              SystemCall::fsync,    SystemCall::unlinkat, SystemCall::close,
                              SystemCall::ftruncate};
  std::uint64_t lastSequence = 0;
  double t = 1000;
  int killed = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const SystemCall call = calls[random() % std::size(calls)];
    const int nth = 1 + static_cast<int>(random() % 60);
    const std::size_t piece = 1 + random() % 300;
    std::fflush(nullptr);  // the child must not write our buffered output again
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultInjectingSystemCalls seam;
      ScopedSystemCalls scoped(seam);
      seam.add(FaultInjectingSystemCalls::Fault::killing(call, nth));
      seam.add(FaultInjectingSystemCalls::Fault::shortWrites(piece));
      try {
        // A budget of 8192 gives a file limit of 4084 bytes, so 300 events force many compactions
        // and kills can also land in the middle of a rewrite.
        Journal journal(folder.url(), t, retention, 8192);
        for (int i = 0; i < 150; ++i)
          journal.append({event(t + i * 0.01), event(t + i * 0.01)}, t + i * 0.01);
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child may finish before its chosen call is reached, so exit code 0 is fine. Code 3 means
    // that the journal threw, which fails the test.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    killed += WIFSIGNALED(status) ? 1 : 0;
    // A child's times reach at most t + 1.49, so a step of 10 keeps the clock moving forward and
    // no rollback record disturbs the numbers.
    t += 10;
    Journal journal(folder.url(), t, retention, 8192);
    // Equal is allowed, because a child can die before any of its records reaches the file.
    EXPECT_GE(journal.sequence(), lastSequence);
    lastSequence = journal.sequence();
    const auto content = lines(storagetest::Folder::read(folder.file("events.jsonl")));
    std::uint64_t previous = 0;
    for (std::size_t i = 1; i < content.size(); ++i) {
      const auto document = json::Document::parse(content[i]);
      const auto sequence = document.root().required<std::uint64_t>("sequence");
      EXPECT_GT(sequence, previous);
      previous = sequence;
    }
    EXPECT_EQ(content.size(), journal.recordCount() + 1);
  }
  EXPECT_GE(killed, 10);  // most rounds die before their work is done

  // A recorder on the folder records.
  auto clock = std::make_shared<dispatch::ManualClock>(t + 10);
  auto queue = std::make_shared<dispatch::ManualScheduler>(clock);
  auto recorder = DockDiagnostics::make(
      folder.url(), queue, 8, [clock] { return clock->now(); }, clock);
  recorder->record(dd::Kind::session, dd::State::inactive, dd::State::active,
                   dd::Reason::lifecycle);
  std::optional<dd::Snapshot> snap;
  recorder->snapshot(5, [&](dd::Snapshot s) { snap = s; });
  // The snapshot arrives through a callback that runs on the manual queue, so snap is empty until
  // the queue is run. The children's last records are over 18 seconds old by this clock, so the
  // five second window holds just the new one.
  queue->runUntilIdle();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->count, 1);
}

TEST(DiagnosticsJournalErase, RemovesOnlyItsOwnFiles) {
  {
    JournalFolder folder;
    { Journal journal(folder.url(), 10, retention, budget); }
    storagetest::Folder::write(folder.file("events.tmp"), "");
    // The events file, the lock and the leftover temporary are the journal's own, and with them
    // gone the empty folder goes too.
    EXPECT_TRUE(Journal::erase(folder.url()));
    EXPECT_FALSE(storagetest::Folder::exists(folder.journal()));
    EXPECT_TRUE(Journal::erase(folder.url()));  // nothing there is gone too
  }
  {
    JournalFolder folder;
    { Journal journal(folder.url(), 10, retention, budget); }
    storagetest::Folder::write(folder.file("notes.txt"), "mine");
    // The result says whether the folder is gone. The journal's own files are removed even so, and
    // the foreign file stays untouched.
    EXPECT_FALSE(Journal::erase(folder.url()));
    EXPECT_EQ(folder.journalEntries(), std::vector<std::string>{"notes.txt"});
  }
  {
    JournalFolder folder;
    Journal journal(folder.url(), 10, retention, budget);
    EXPECT_FALSE(Journal::erase(folder.url()));  // a live journal keeps its folder
    EXPECT_EQ(folder.journalEntries(), (std::vector<std::string>{"events.jsonl", "writer.lock"}));
  }
  {
    JournalFolder folder;
    ::mkdir((folder / "real").c_str(), 0700);
    storagetest::Folder::write(folder / "real/events.jsonl", "keep");
    ::symlink((folder / "real").c_str(), folder.journal().c_str());
    // The folder's name is a link, and erase must not follow it: the file behind it has the
    // journal's own file name and would otherwise be deleted.
    EXPECT_FALSE(Journal::erase(folder.url()));
    EXPECT_EQ(storagetest::Folder::read(folder / "real/events.jsonl"), "keep");
  }
}

}  // namespace
}  // namespace vidoduro
