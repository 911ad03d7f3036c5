// The diagnostics recorder's record() against a bare locked push of the same event, and a journal
// append of a full batch against one bare write of the same lines, in the same run: recording
// should cost about what the lock and the list cost, and an append about what its one write costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VidoDuro/Runtime/DockDiagnostics.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace {

using namespace vidoduro;
namespace dd = diagnostics;

// Every benchmark here works in groups of this size: the recording loops empty their list or queue
// once per 256 events, and the append loops handle 256 lines per iteration.
constexpr int batch = 256;

struct TemporaryFolder {
  std::string path;
  TemporaryFolder() {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/vd-diagnostics-bench-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  // Declare the folder before whatever uses its path: locals are destroyed in reverse order, so
  // the folder then goes last.
  ~TemporaryFolder() { std::filesystem::remove_all(path); }
  URL journal() const { return FileURL::fromPath(path + "/journal", true); }
};

dd::Event event(double time) {
  return dd::Event{time,
                   1,
                   Uuid::random(),
                   dd::Kind::panelFade,
                   dd::State::visible,
                   dd::State::hidden,
                   dd::Reason::animation,
                   1,
                   2};
}

void BM_RecordBaseline(benchmark::State& state) {
  std::mutex lock;
  std::vector<dd::Event> pending;
  // With this capacity reserved and clear() keeping it, no push_back in the timed loop
  // reallocates.
  pending.reserve(batch);
  const Uuid session = Uuid::random();
  int n = 0;
  for (auto _ : state) {
    {
      std::lock_guard guard(lock);
      pending.push_back(dd::Event{1.0, 1, session, dd::Kind::panelFade, dd::State::visible,
                                  dd::State::hidden, dd::Reason::animation, 1, 2});
    }
    if (++n == batch) {
      n = 0;
      pending.clear();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Record(benchmark::State& state) {
  TemporaryFolder folder;
  auto clock = std::make_shared<dispatch::ManualClock>(1'750'000'000);
  auto queue = std::make_shared<dispatch::ManualScheduler>(clock);
  auto recorder = DockDiagnostics::make(
      folder.journal(), queue, 512, [clock] { return clock->now(); }, clock);
  // Drained before the loop, so that work queued during setup is not timed.
  queue->runUntilIdle();
  int n = 0;
  for (auto _ : state) {
    recorder->record(dd::Kind::panelFade, dd::State::visible, dd::State::hidden,
                     dd::Reason::animation, "6A1F0C3E-dock", "display-v1552-m41234-s16843009");
    if (++n == batch) {
      n = 0;
      // Flushing and running the queue stay off the clock, leaving the record() calls as the
      // measured work.
      state.PauseTiming();
      recorder->flush();
      queue->runUntilIdle();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_AppendBaseline(benchmark::State& state) {
  TemporaryFolder folder;
  // With O_APPEND each write goes to the current end of the file, so after the truncation below
  // the next one starts at offset 0.
  const int fd =
      ::open((folder.path + "/lines").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::string buffer;
  for (int i = 0; i < batch; ++i) {
    json::Value record = json::Value::object();
    record.set("event", event(1'750'000'000).encode());
    record.set("sequence", i + 1);
    buffer += json::write(record, json::WriterOptions::journal) + "\n";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
    // Seeking to the end returns the file size. Past 8 MiB the file is emptied, which bounds disk
    // use; the seek is part of the timed iteration.
    if (::lseek(fd, 0, SEEK_END) > (8 << 20)) ::ftruncate(fd, 0);
  }
  ::close(fd);
  // Counts lines rather than writes, so the rate compares directly with BM_JournalAppend.
  state.SetItemsProcessed(state.iterations() * batch);
}

void BM_JournalAppend(benchmark::State& state) {
  TemporaryFolder folder;
  double now = 1'750'000'000;
  DockDiagnosticsJournal journal(folder.journal(), now, 14400, 20971520);
  std::vector<dd::Event> events;
  for (auto _ : state) {
    now += 0.001;
    // event() runs once per batch, so its 256 copies share one session id. Refilling the vector is
    // timed too, but reuses its storage after the first iteration.
    events.assign(batch, event(now));
    journal.append(events, now);
  }
  state.SetItemsProcessed(state.iterations() * batch);
  // Shows whether compactions took part in the measured time.
  state.counters["compactions"] = static_cast<double>(journal.compactions());
}

BENCHMARK(BM_RecordBaseline);
BENCHMARK(BM_Record);
BENCHMARK(BM_AppendBaseline);
BENCHMARK(BM_JournalAppend);

}  // namespace

BENCHMARK_MAIN();
