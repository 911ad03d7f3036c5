#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/SettingsTargetBinding.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// One settings file at a URL: loads it with a report of what it found and kept, saves documents
// atomically under the settings folder lock, and offers a compare-and-swap write. Keeps no cache:
// every call reads or writes the file, synchronously on the caller's thread. Symbolic links at the
// URL's last component are followed anew at every use; a link itself is never replaced. Owned
// through std::shared_ptr.
class SettingsStore final {
 public:
  // Failures of storing: the document would be too large, the file cannot be read, or another
  // writer changed it first; `fileRead` is the file error of an open (code 257) or read (code 256)
  // that the system refused, with the errno that names the cause.
  struct StoreError : Error {
    enum class Case { tooLarge, notReadable, conflict, fileRead };
    static constexpr int fileReadUnknown = 256;
    static constexpr int fileReadNoPermission = 257;
    Case kind;
    std::int64_t bytes = 0;  // tooLarge: the size the document would have
    int code = 0;            // fileRead: fileReadNoPermission or fileReadUnknown
    int errorNumber = 0;     // fileRead: the errno

    static StoreError tooLarge(std::int64_t bytes);
    static StoreError notReadable() { return StoreError(Case::notReadable, 0); }
    static StoreError conflict() { return StoreError(Case::conflict, 0); }
    // what() is the system's text for `errorNumber` ("No such file or directory").
    static StoreError fileRead(int code, int errorNumber);
    bool operator==(const StoreError& other) const {
      return kind == other.kind && bytes == other.bytes && code == other.code &&
             errorNumber == other.errorNumber;
    }

   private:
    StoreError(Case kind, std::int64_t bytes, int code = 0, int errorNumber = 0);
  };

  // The guarded read's size limit and chunk.
  static constexpr std::int64_t maxReadBytes = 4194304;
  static constexpr std::size_t readChunk = 65536;
  static constexpr int maxLinkSteps = 32;

  // The URL after following symbolic links at its last component, at most 32 steps; a relative
  // destination is read from the link's folder, and each step is standardised. Never fails: the
  // first name that is no link (or does not exist) ends the walk. Linked folders higher up stay.
  static URL resolvingLinks(const URL& url);

  // The guarded read: opens the URL's own path (read-only, non-blocking, close-on-exec), refuses
  // anything but a regular file of at most 4194304 bytes, and proves before and after reading that
  // the open file is the one the link chain names (same resolved path, same device and inode).
  // Throws StoreError: fileRead(257, errno) when the open fails, fileRead(256, errno) when a read
  // does (EINTR is retried), notReadable, conflict. Changes nothing on disk; takes no lock.
  struct BoundBytes {
    Bytes bytes;
    SettingsTargetBinding binding;
  };
  static BoundBytes readWithBinding(const URL& url);
  static Bytes read(const URL& url) { return readWithBinding(url).bytes; }

  // The bytes a whole document is stored as: on a copy, remembers the docks' places under the
  // active display set, keeps only the icon assets some tile references, runs validateTabs() (its
  // TabError passes unchanged), writes pretty-printed JSON with sorted keys, and throws
  // StoreError::tooLarge with the byte count when the result exceeds DockSettings::maxFileSize. The
  // document given is not changed. Tab edits call it as their fit check and discard the bytes.
  static std::string encode(const DockSettings& settings);

  // A document decoded from bytes bound to no file, with how many entries were left out.
  struct Decoded {
    DockSettings settings;
    std::int64_t dropped = 0;
  };
  // Decodes with the reader's unbound source and the default tab name "General"; the decoder's
  // errors pass through.
  static Decoded decode(std::string_view bytes);
  // Whether decoding the bytes twice gives different documents (decoding fills something in
  // afresh, so a fresh encoding should be stored). False when the bytes do not decode.
  static bool needsWriteBack(std::string_view bytes);

  // ---- the store object

  // What a load found.
  struct LoadResult {
    struct Loaded {  // the decoded document
      DockSettings settings;
      bool operator==(const Loaded&) const = default;
    };
    struct Corrupt {  // unreadable or undecodable: where it was moved, or none when it stayed
      std::optional<URL> movedTo;
      bool operator==(const Corrupt&) const = default;
    };
    struct Missing {  // there is no file
      bool operator==(const Missing&) const = default;
    };
    std::variant<Loaded, Corrupt, Missing> value;
    static LoadResult loaded(DockSettings settings) { return {Loaded{std::move(settings)}}; }
    static LoadResult corrupt(std::optional<URL> movedTo) { return {Corrupt{std::move(movedTo)}}; }
    static LoadResult missing() { return {Missing{}}; }
    template <class Case>
    bool is() const noexcept {
      return std::holds_alternative<Case>(value);
    }
    bool operator==(const LoadResult&) const = default;
  };

  // A load with the copies it kept beside the file and the bytes it decoded.
  struct LoadReport {
    LoadResult result;
    std::int64_t dropped = 0;             // entries the lenient decoder left out
    std::optional<URL> unreadCopy;        // kept because entries were left out
    std::optional<URL> before10Copy;      // kept of a document from before version 3
    std::optional<Bytes> bytes;           // the file's content when it was loaded
    bool operator==(const LoadReport&) const = default;
  };

  static constexpr std::string_view before10Name = "settings.before-1.0.json";
  // Lock wait of write(bytes) away from the process's initial thread; on it the lock is tried once.
  static constexpr double backgroundWriteTimeout = 5;

  // A store for the file; touches nothing on disk. `now` gives seconds since 1970 for the names of
  // the copies it keeps.
  explicit SettingsStore(URL url, std::function<double()> now = {});
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const URL& url() const { return url_; }
  // Called once per load that finds the file unreadable or undecodable, before recovery starts
  // (on the caller's thread, not under the lock).
  std::function<void()> willRecoverUnreadable;

  LoadResult load() { return loadReporting().result; }
  // Never fails. An unreadable or undecodable file is moved to "settings.corrupt-<time>.json"
  // under the folder lock (tried once; never over an existing name), unless it names the tabs
  // schema or is not a regular file: then it stays where it is.
  LoadReport loadReporting();
  void save(const DockSettings& settings) {
    const std::string encoded = encode(settings);
    write(Bytes(encoded.begin(), encoded.end()));
  }
  // Replaces the file (the link's target) with the bytes under the folder lock: waits at most 0 s
  // on the process's initial thread and backgroundWriteTimeout elsewhere. A file in place that
  // names the tabs schema but does not decode is first kept as
  // "<name>.before-tabs-v5-<sha256>.json". Throws StoreError::tooLarge above maxFileSize (nothing
  // touched), SettingsFileLock::Failure, StoreError::conflict when a copy cannot be proved.
  void write(const Bytes& bytes);
  // The compare-and-swap write: replaces the file only while it holds exactly `replacing` (none:
  // while there is no file), else StoreError::conflict and nothing is written.
  void write(const Bytes& bytes, const std::optional<Bytes>& replacing, double timeout);
  // Writes the bytes beside the file under `name` and returns the copy's URL, or none when it could
  // not be written. Without `replacing`, an existing file counts as the copy only when it is a
  // regular 0600 file holding exactly these bytes; otherwise the copy takes the name with
  // "-<sha256>" before ".json". No URL returned names a file that does not hold the bytes.
  std::optional<URL> keepCopy(const Bytes& bytes, std::string_view name, bool replacing);
  // Keeps "settings.before-1.0.json" of a document whose "version" is absent, unreadable or
  // below 3; none otherwise.
  std::optional<URL> keepBefore10CopyIfNeeded(const Bytes& bytes);

 private:
  std::optional<LoadReport> loadedReport(const Bytes& bytes);
  LoadReport recover();
  void replace(const Bytes& bytes, const URL& resolved, double timeout,
               const std::function<void()>& check);
  std::string timeText() const;

  URL url_;
  std::function<double()> now_;
};

}  // namespace vidoduro
