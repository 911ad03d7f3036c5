// Feeds bytes to the configuration backups' slot decoder as a slot file would reach it, and to
// the canonical payload they are proved by. A slot that decodes carries a generation of at least
// 1 and the digest of its own payload; a payload is its own canonical form, so a backup written
// from it proves again.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "VidoDuro/Storage/ConfigurationBackups.hpp"
#include "VidoDuro/Support/Sha256.hpp"

namespace {
using namespace vidoduro;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr std::size_t maxSlotBytes = 4194304;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > maxSlotBytes) return 0;
  const Bytes bytes(data, data + size);
  try {
    const auto snapshot = ConfigurationBackups::decodeSlot(bytes, "backup-1.json");
    check(snapshot.id == "backup-1.json");
    check(snapshot.generation >= 1);
    check(snapshot.digest == Sha256::hexDigest(ConfigurationBackups::canonicalPayload(bytes)));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Not a valid backup: the listing leaves it out.
  }
  std::string payload;
  try {
    payload = ConfigurationBackups::canonicalPayload(bytes);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return 0;
  }
  check(ConfigurationBackups::canonicalPayload(Bytes(payload.begin(), payload.end())) == payload);
  return 0;
}
