#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/SettingsTargetBinding.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// Where the settings document is stored. (Only the static encoding lives here so far; the store
// object itself comes with the storage subsystem.)
class SettingsStore {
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
};

}  // namespace vidoduro
