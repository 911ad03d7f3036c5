// Feeds bytes (XML or binary) to the property-list reader: a value or nothing, never a crash or an
// exception; a value read writes as JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Bundle/PropertyList.hpp"
#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto value = platform::PropertyList::parse(bytes)) {
    try {
      (void)vidoduro::json::write(*value, vidoduro::json::WriterOptions::protocol);
    } catch (const vidoduro::Error&) {
      // A non-finite real has no JSON form.
    }
  }
  return 0;
}
