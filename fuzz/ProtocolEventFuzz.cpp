// Feeds bytes to the helper protocol's event decoder. Malformed input must end in
// HelperProtocol::CodingError and nothing else; a decoded event must encode and read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "VidoDuro/Protocol/HelperProtocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidoduro;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HelperEvent decoded;
  try {
    decoded = HelperProtocol::decodeEvent(bytes);
  } catch (const HelperProtocol::CodingError&) {
    return 0;
  }
  // Re-read without the size limit: escaping may make the written form longer than the input.
  const std::string written = HelperProtocol::encode(decoded);
  if (json::decode<HelperEvent>(written) != decoded) std::abort();
  return 0;
}
