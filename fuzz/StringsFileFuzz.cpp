// Feeds bytes to the ".strings" reader: a table or nothing, never a crash or an exception; every
// key and value read is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Bundle/StringsFile.hpp"
#include "VidoDuro/Support/Unicode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto table = platform::StringsFile::parse(bytes)) {
    for (const auto& [key, value] : *table)
      if (!vidoduro::unicode::isValidUtf8(key) || !vidoduro::unicode::isValidUtf8(value))
        std::abort();
  }
  return 0;
}
