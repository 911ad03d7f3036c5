/*
 * Builds the exact bytes a settings document is stored as and decodes bytes that belong to no
 * file. Encoding tidies and validates a copy before measuring it, so callers can use it purely as
 * a fit check.
 */
#include "VidoDuro/Storage/SettingsStore.hpp"

#include <cstring>

#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {

// The base class is initialised before the members, so the message is built from the parameters.
// Only fileRead consults errorNumber.
SettingsStore::StoreError::StoreError(Case kind, std::int64_t bytes, int code, int errorNumber)
    : Error(kind == Case::tooLarge ? "the settings would be " + std::to_string(bytes) +
                                         " bytes, more than can be written"
            : kind == Case::notReadable ? std::string("the settings file cannot be read")
            : kind == Case::fileRead
                ? std::string(std::strerror(errorNumber))
                : std::string("the settings file was changed by another writer")),
      kind(kind),
      bytes(bytes),
      code(code),
      errorNumber(errorNumber) {}

SettingsStore::StoreError SettingsStore::StoreError::fileRead(int code, int errorNumber) {
  return StoreError(Case::fileRead, 0, code, errorNumber);
}

SettingsStore::StoreError SettingsStore::StoreError::tooLarge(std::int64_t bytes) {
  return StoreError(Case::tooLarge, bytes);
}

std::string SettingsStore::encode(const DockSettings& settings) {
  DockSettings copy = settings;
  // Both changes come before validation and encoding, so the checks and the size apply to what is
  // really stored.
  copy.rememberDisplayArrangement();
  copy.reclaimAppIconAssets();
  copy.validateTabs();
  std::string bytes = copy.encoded();
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size > DockSettings::maxFileSize) throw StoreError::tooLarge(size);
  return bytes;
}

SettingsStore::Decoded SettingsStore::decode(std::string_view bytes) {
  auto decoded = SettingsReader::decodeDocument(bytes, SettingsReader::unboundSource(), "General");
  return Decoded{std::move(decoded.settings), decoded.dropped};
}

bool SettingsStore::needsWriteBack(std::string_view bytes) {
  try {
    // Identities generated during decoding differ between two runs, which makes the documents
    // unequal; a document that already holds all its values compares equal.
    return decode(bytes).settings != decode(bytes).settings;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vidoduro
