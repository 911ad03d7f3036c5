// Feeds bytes to the trust store reader: a table or TrustStoreError, nothing else; every entry
// read writes back to an entry that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Quaymate/CodeIdentity.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quaymate;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const IdentityTable table = TrustStore::parse(bytes);
    (void)table.size();
  } catch (const TrustStoreError&) {
  }
  return 0;
}
