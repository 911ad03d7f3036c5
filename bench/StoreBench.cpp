// SettingsStore::write of a 1 MiB settings file (folder lock, the check of the file in place,
// temporary file created exclusively and flushed, rename, folder flushed) against the bare
// sequence of the same system calls over the same bytes in the same run: write a fixed temporary
// name, fsync, rename, fsync the folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchRatios.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace {

class BenchFolder {
 public:
  BenchFolder() {
    // Beside the build rather than in a tmpfs /tmp, so that fsync costs what it costs on disk.
    std::string pattern = (std::filesystem::current_path() / "store-bench-XXXXXX").string();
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

constexpr std::size_t fileSize = 1 << 20;

// A settings document of this version, padded to 1 MiB: the store reads and checks what stands.
std::string documentBytes() {
  std::string text = vidoduro::SettingsStore::encode(vidoduro::DockSettings());
  text.append(fileSize - text.size(), ' ');
  return text;
}

void bareReplace(benchmark::State& state) {
  BenchFolder folder;
  const std::string bytes = documentBytes();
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
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileSize);
}

void storeWrite(benchmark::State& state) {
  BenchFolder folder;
  const std::string text = documentBytes();
  const vidoduro::Bytes bytes(text.begin(), text.end());
  vidoduro::SettingsStore store(vidoduro::FileURL::fromPath(folder.path() + "/settings.json"));
  store.write(bytes);
  for (auto _ : state) store.write(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileSize);
}

BENCHMARK(bareReplace)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(storeWrite)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  return vdbench::runWithRatios(argc, argv,
                                {{"storeWrite/repeats:9/real_time", "bareReplace/repeats:9/real_time"}});
}
