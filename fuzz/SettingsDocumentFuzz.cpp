// Feeds bytes to the settings reader as a stored file would reach it: the header probe, the
// source schema and a full decode with a ledger and an identity context. Whatever decodes must
// encode (unless it holds a non-finite number or fails validation) and read back to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace {
using namespace vidoduro;

void check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(DockSettings::maxFileSize)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)SettingsReader::header(bytes);
  (void)SettingsReader::sourceSchema(bytes);
  try {
    const auto decoded =
        SettingsReader::decodeDocument(bytes, SettingsReader::unboundSource(), "General");
    check(decoded.dropped <= 1000);
    std::string written;
    try {
      written = SettingsStore::encode(decoded.settings);
    } catch (const Error&) {
      return 0;  // refused by validation, the size limit or a non-finite number
    }
    const auto again = SettingsStore::decode(written);
    check(SettingsStore::encode(again.settings) == written);
  } catch (const Error& e) {
    (void)SettingsReader::describe(e);
  }
  return 0;
}
