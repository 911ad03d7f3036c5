// The durable replacement of a settings-sized file (temporary file created exclusively, mode set,
// written, flushed, renamed, folder flushed) against the bare sequence of the same system calls
// over the same bytes in the same run: write a fixed temporary name, fsync, rename, fsync the
// folder. A whole publication over a ready target (lock, checks, checkpoint, read-back) is
// reported beside them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchRatios.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/Publish.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/TargetEvaluation.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"

namespace {

using vidoduro::SettingsMigration::byteSpan;

class BenchFolder {
 public:
  BenchFolder() {
    // Beside the build rather than in a tmpfs /tmp, so that fsync costs what it costs on disk.
    std::string pattern = (std::filesystem::current_path() / "publish-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~BenchFolder() {
    ::close(descriptor_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  int descriptor() const { return descriptor_; }

 private:
  std::string path_;
  int descriptor_ = -1;
};

void bareReplace(benchmark::State& state) {
  BenchFolder folder;
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    const int file = ::openat(folder.descriptor(), ".settings.tmp",
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fsync(file);
    ::close(file);
    ::renameat(folder.descriptor(), ".settings.tmp", folder.descriptor(), "settings.json");
    ::fsync(folder.descriptor());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void replaceAtomically(benchmark::State& state) {
  BenchFolder folder;
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    vidoduro::SettingsMigration::replaceAtomically(folder.descriptor(), "settings.json",
                                                   byteSpan(bytes));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void replaceAtomicallyBesideTarget(benchmark::State& state) {
  BenchFolder folder;
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  const auto target = vidoduro::FileURL::fromPath(folder.path() + "/settings.json");
  for (auto _ : state) {
    vidoduro::SettingsMigration::replaceAtomically(byteSpan(bytes), target, std::nullopt, {});
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// A whole publication over a ready target: lock, checks, checkpoint, replacement, read-back and
// checkpoint refresh, alternating between two versions of one document.
void publishOverReadyTarget(benchmark::State& state) {
  using namespace vidoduro;
  BenchFolder folder;
  const std::string path = folder.path() + "/settings.tabs-v4.json";
  const URL target = FileURL::fromPath(path);
  const SettingsLocation location{target, target, std::nullopt, std::nullopt};
  DockSettings document;
  const std::string first = SettingsStore::encode(document);
  SettingsMigration::replaceAtomically(folder.path(), "settings.tabs-v4.json", byteSpan(first));
  SettingsRead read = SettingsReader::readPresentTarget(location, "General");
  document.magnification = !document.magnification;
  const std::string second = SettingsStore::encode(document);
  const Bytes versions[2] = {Bytes(second.begin(), second.end()),
                             Bytes(first.begin(), first.end())};
  std::size_t next = 0;
  for (auto _ : state) {
    read = SettingsMigration::publish(versions[next], read, 5,
                                      SettingsMigration::WhenTargetAppeared::fail, false);
    next ^= 1;
  }
  state.counters["documentBytes"] = static_cast<double>(first.size());
}

BENCHMARK(bareReplace)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(replaceAtomically)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(replaceAtomicallyBesideTarget)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK(publishOverReadyTarget)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return vdbench::runWithRatios(
      argc, argv,
      {
          {"replaceAtomically/65536/repeats:9/real_time", "bareReplace/65536/repeats:9/real_time"},
          {"replaceAtomically/1048576/repeats:9/real_time",
           "bareReplace/1048576/repeats:9/real_time"},
          {"replaceAtomicallyBesideTarget/65536/repeats:9/real_time",
           "bareReplace/65536/repeats:9/real_time"},
          {"replaceAtomicallyBesideTarget/1048576/repeats:9/real_time",
           "bareReplace/1048576/repeats:9/real_time"},
          {"publishOverReadyTarget/repeats:9/real_time", "bareReplace/65536/repeats:9/real_time"},
      });
}
