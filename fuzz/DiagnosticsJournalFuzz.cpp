// Opens a diagnostics journal whose "events.jsonl" holds arbitrary bytes: the open either fails
// with a journal failure or a decoding error, or yields a journal whose file holds exactly its
// records; an append then succeeds and a second open reads the same records back.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "VidoDuro/Runtime/DockDiagnosticsJournal.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

namespace {

// Traps instead of using assert, so the checks also hold in builds that define NDEBUG.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Runs mkdtemp once per process and reuses the result for later inputs. Only the parent folder is
// created here; the "journal" folder inside it is made by the fuzzer entry point.
const std::string& folder() {
  static const std::string path = [] {
    char pattern[] = "/tmp/vd-journal-fuzz-XXXXXX";
    check(::mkdtemp(pattern) != nullptr);
    return std::string(pattern) + "/journal";
  }();
  return path;
}

void put(const std::string& file, const std::uint8_t* data, std::size_t size) {
  // O_TRUNC drops what the previous input left, so a shorter input is not followed by old bytes.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0);
  // A short write traps too, since the journal would otherwise open on a cut input. An empty input
  // passes with 0 == 0.
  check(::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vidoduro::DockDiagnosticsJournal;
  const std::string& path = folder();
  ::mkdir(path.c_str(), 0700);
  ::unlink((path + "/events.tmp").c_str());
  put(path + "/events.jsonl", data, size);
  const auto url = vidoduro::FileURL::fromPath(path, true);
  constexpr double now = 1'750'000'000;
  std::size_t records = 0;
  try {
    // The journal is local to the try block, so it is destroyed before the second open of the same
    // folder.
    DockDiagnosticsJournal journal(url, now, 14400, 65536);
    records = journal.recordCount();
    check(records <= DockDiagnosticsJournal::maximumRecords);
    const vidoduro::diagnostics::Event event{now,
                                             0,
                                             vidoduro::Uuid{},
                                             vidoduro::diagnostics::Kind::space,
                                             vidoduro::diagnostics::State::unknown,
                                             vidoduro::diagnostics::State::active,
                                             vidoduro::diagnostics::Reason::unknown,
                                             1,
                                             1};
    journal.append({event}, now);
    // Counted again because the second open sees the file as the append left it.
    records = journal.recordCount();
  } catch (const DockDiagnosticsJournal::Error&) {
    return 0;
  } catch (const vidoduro::DecodingError&) {
    return 0;
  }
  // Stands outside the try block: an exception here escapes and the fuzzer reports it, as a file
  // the journal has just written must open. Time and limits repeat the first open's, so a
  // differing count cannot come from the arguments.
  DockDiagnosticsJournal again(url, now, 14400, 65536);
  check(again.recordCount() == records);
  return 0;
}
