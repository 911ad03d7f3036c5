// Feeds bytes to the settings reader as a stored file would reach it: the header probe, the
// source schema, a full decode with a ledger and an identity context, and the classification of
// the bytes as the effective file (and, for a document without a header, as the older source).
//
// Reading never changes a file: every system call that could create, write, move, remove or
// chmod anything goes through a seam that ends the run at once. Whatever decodes must encode
// (unless validation, the size limit or a non-finite number refuses it) and read back to itself,
// and bytes classified as ready must read as ready again once re-encoded; the document written
// member by member must be the bytes of its tree.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsReading.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/TargetEvaluation.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace {
using namespace vidoduro;
using Outcome = SettingsRead::Outcome;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// Passes reads through and stops the run at the first call that could change the file system.
class ReadOnlyCalls : public SystemCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override {
    refuseWriting(flags);
    return SystemCalls::open(path, flags, mode);
  }
  int openat(int folder, const char* path, int flags, mode_t mode) override {
    refuseWriting(flags);
    return SystemCalls::openat(folder, path, flags, mode);
  }
  ssize_t write(int, const void*, std::size_t) override { __builtin_trap(); }
  int linkat(int, const char*, int, const char*, int) override { __builtin_trap(); }
  int renameat(int, const char*, int, const char*) override { __builtin_trap(); }
  int renameNoReplace(int, const char*, int, const char*) override { __builtin_trap(); }
  int unlinkat(int, const char*, int) override { __builtin_trap(); }
  int mkdirat(int, const char*, mode_t) override { __builtin_trap(); }
  int fchmod(int, mode_t) override { __builtin_trap(); }
  int ftruncate(int, off_t) override { __builtin_trap(); }

 private:
  static void refuseWriting(int flags) {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0) __builtin_trap();
  }
};

// A location in a folder that does not exist, so nothing could be found or made there.
const SettingsLocation& location() {
  static const SettingsLocation at =
      SettingsLocation::inFolder(FileURL::fromPath("/nonexistent-settings-fuzz/Pelmora", true));
  return at;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

void checkClassification(const SettingsRead& read, const Bytes& bytes) {
  if (const auto* c = std::get_if<Outcome::RecoveryRequired>(&read.outcome.value))
    check(!c->reason.empty());
  if (!read.outcome.is<Outcome::Ready>()) return;
  check(read.settings.has_value());
  const std::string again = SettingsStore::encode(*read.settings);
  const SettingsRead reread =
      SettingsReader::evaluateTarget(bytesOf(again), location(), "General", std::nullopt);
  check(reread.outcome.is<Outcome::Ready>());
  check(read.effectiveBytes == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(DockSettings::maxFileSize)) return 0;
  static ReadOnlyCalls calls;
  static const ScopedSystemCalls seam(calls);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Bytes bytes(data, data + size);

  const SettingsReader::Header header = SettingsReader::header(text);
  (void)SettingsReader::sourceSchema(text);
  try {
    const auto decoded =
        SettingsReader::decodeDocument(text, SettingsReader::unboundSource(), "General");
    check(decoded.dropped <= 1000);
    std::string written;
    try {
      written = SettingsStore::encode(decoded.settings);
    } catch (const Error&) {
      written.clear();  // refused by validation, the size limit or a non-finite number
    }
    if (!written.empty()) {
      const auto again = SettingsStore::decode(written);
      check(SettingsStore::encode(again.settings) == written);
      // Storage writes without building the tree; the tree other callers get says the same.
      check(json::write(again.settings.encode(), json::WriterOptions::settings) ==
            again.settings.encoded());
    }
  } catch (const Error& e) {
    (void)SettingsReader::describe(e);
  }

  checkClassification(SettingsReader::evaluateTarget(bytes, location(), "General", std::nullopt),
                      bytes);
  if (std::holds_alternative<SettingsReader::Header::NoHeader>(header.value)) {
    const SettingsRead older =
        SettingsReader::evaluateLegacy(bytes, location(), *location().legacySourceURL, "General");
    if (const auto* c = std::get_if<Outcome::RecoveryRequired>(&older.outcome.value))
      check(!c->reason.empty());
  }
  return 0;
}
