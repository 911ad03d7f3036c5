#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// Where the settings document is stored. (Only the static encoding lives here so far; the store
// object itself comes with the storage subsystem.)
class SettingsStore {
 public:
  // Failures of storing: the document would be too large, the file cannot be read, or another
  // writer changed it first.
  struct StoreError : Error {
    enum class Case { tooLarge, notReadable, conflict };
    Case kind;
    std::int64_t bytes = 0;  // tooLarge: the size the document would have

    static StoreError tooLarge(std::int64_t bytes);
    static StoreError notReadable() { return StoreError(Case::notReadable, 0); }
    static StoreError conflict() { return StoreError(Case::conflict, 0); }
    bool operator==(const StoreError& other) const {
      return kind == other.kind && bytes == other.bytes;
    }

   private:
    StoreError(Case kind, std::int64_t bytes);
  };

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
