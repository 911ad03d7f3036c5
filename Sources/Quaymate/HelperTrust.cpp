/*
 * Decides whether a process may use the helper, by looking up the identity recorded for its
 * executable's digest and testing it against a requirement text. The checks by process id and by
 * pinned peer both load the trust store and go through `peer`, which hands the user and digest to
 * `satisfies` for the verdict. A bad requirement text or trust store ends as false, not as an
 * exception.
 */
#include "Quaymate/HelperTrust.hpp"

#include <unistd.h>

#include "Quaymate/CodeRequirement.hpp"

namespace quaymate::HelperTrust {

// Team "T1" and identifier "a.b" give the application identifier "T1.a.b".
std::string storeAppRequirement(std::string_view teamID, std::string_view identifier) {
  std::string text =
      "anchor apple generic and (certificate leaf[field.1.2.840.113635.100.6.1.9] exists or certificate "
      "leaf[field.1.2.840.113635.100.6.1.25.1] exists)";
  text += " and identifier \"";
  text += identifier;
  text += "\"";
  text += " and entitlement[\"com.apple.application-identifier\"] = \"";
  text += teamID;
  text += ".";
  text += identifier;
  text += "\"";
  text += " and entitlement[\"com.apple.security.app-sandbox\"] exists";
  return text;
}

bool satisfies(uid_t uid, const std::optional<platform::ipc::Digest>& executable, std::string_view requirement,
               const CodeIdentities& identities) {
  // The user is tested here too, because this can be called without `peer`.
  if (uid != ::geteuid() || !executable) return false;
  try {
    const CodeRequirement parsed = CodeRequirement::parse(requirement);
    const auto identity = identities.identity(*executable);
    return identity && parsed.isSatisfiedBy(*identity);
  } catch (const RequirementSyntaxError&) {
    return false;
  }
}

bool peer(const platform::ipc::PeerProcess& peer, std::string_view requirement, const CodeIdentities& identities) {
  // Another user's process is refused before anything of it is read.
  if (peer.uid() != ::geteuid()) return false;
  return satisfies(peer.uid(), peer.executableDigest(), requirement, identities);
}

bool defaultPeerCheck(const platform::ipc::PeerProcess& candidate, std::string_view requirement) {
  try {
    const IdentityTable identities = TrustStore::load(TrustStore::defaultPath());
    return peer(candidate, requirement, identities);
  } catch (const TrustStoreError&) {
    return false;
  }
}

bool process(std::int32_t pid, std::string_view requirement) {
  const auto candidate = platform::ipc::PeerProcess::ofPid(pid);
  // An id that cannot be pinned answers false before the trust store is read.
  return candidate && defaultPeerCheck(*candidate, requirement);
}

}  // namespace quaymate::HelperTrust
