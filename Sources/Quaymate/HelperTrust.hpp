#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/IPC/PeerProcess.hpp"
#include "Quaymate/CodeIdentity.hpp"

// Who may talk to the helper. There are no code signatures on this platform: a peer's identity
// is what the trust store records for the SHA-256 of the executable its pinned process runs, and
// the client code requirement is evaluated against that identity. The user is the real boundary
// (a peer of another user is refused first); the program identity keeps the user's other programs
// out by accident, not a process of the same user that loads code into a trusted client.
namespace quaymate::HelperTrust {

// The client code requirement: an app-store or developer-signed anchor, the identifier, the
// application identifier entitlement equal to "<team>.<identifier>", and the sandbox entitlement.
std::string storeAppRequirement(std::string_view teamID, std::string_view identifier);

// True only when the peer runs as the effective user of this process, its pinned process still
// runs, its executable's identity is in `identities`, and that identity satisfies the
// requirement. An unreadable requirement, executable or identity answers false.
bool peer(const platform::ipc::PeerProcess& peer, std::string_view requirement, const CodeIdentities& identities);

// The decision itself, from the facts `peer` gathers: the peer's user, the digest of its
// executable (nothing when it could not be read while the process was pinned).
bool satisfies(uid_t uid, const std::optional<platform::ipc::Digest>& executable, std::string_view requirement,
               const CodeIdentities& identities);

// The same for a process named by id alone (pinned at the call), against the trust store at
// TrustStore::defaultPath(). An unusable trust store answers false.
bool process(std::int32_t pid, std::string_view requirement);

// The default peer check of the listener: `peer` against the trust store at
// TrustStore::defaultPath(), read afresh for each check so a rebuilt client is found.
bool defaultPeerCheck(const platform::ipc::PeerProcess& peer, std::string_view requirement);

}  // namespace quaymate::HelperTrust
