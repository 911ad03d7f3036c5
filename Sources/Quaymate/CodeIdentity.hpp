#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/IPC/PeerProcess.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace quaymate {

// An entitlement's value: a Boolean, a text, or something else (which only counts as present).
struct EntitlementValue {
  struct Other {
    bool operator==(const Other&) const = default;
  };
  std::variant<bool, std::string, Other> value;
  bool operator==(const EntitlementValue&) const = default;
};

// What is known of one trusted client executable: the facts a code requirement is evaluated
// against. There are no code signatures here; the trust store vouches for an executable by its
// SHA-256 instead.
struct CodeIdentity {
  std::string identifier;
  std::string teamIdentifier;
  // "apple generic" (signed through the platform maker's developer programme) or "apple"
  // (the maker's own code); nothing for code of no trusted origin.
  std::optional<std::string> anchor;
  // Certificate extension fields of the signing leaf certificate, by OID text.
  std::set<std::string, std::less<>> certificateFields;
  std::map<std::string, EntitlementValue, std::less<>> entitlements;
  bool operator==(const CodeIdentity&) const = default;
};

// Finds the identity of an executable by its digest.
class CodeIdentities {
 public:
  virtual ~CodeIdentities() = default;
  virtual std::optional<CodeIdentity> identity(const platform::ipc::Digest& executable) const = 0;
};

// An in-memory table of identities by digest.
class IdentityTable final : public CodeIdentities {
 public:
  void add(const platform::ipc::Digest& executable, CodeIdentity identity) {
    table_[executable] = std::move(identity);
  }
  std::size_t size() const { return table_.size(); }
  std::optional<CodeIdentity> identity(const platform::ipc::Digest& executable) const override;

 private:
  std::map<platform::ipc::Digest, CodeIdentity> table_;
};

// The trust store file could not be used.
struct TrustStoreError : vidoduro::Error {
  using Error::Error;
};

// The trust store: a JSON file listing trusted client executables,
//   {"clients":[{"sha256":"<64 hex digits>","identifier":"...","teamIdentifier":"...",
//                "anchor":"apple generic","certificateFields":["1.2..."],
//                "entitlements":{"key":"text" or true}}]}
namespace TrustStore {
// Environment variable naming another trust store file.
inline constexpr std::string_view pathVariable = "QUAYMATE_TRUST_STORE";
// The file's name beside the helper's executable.
inline constexpr std::string_view fileName = "quaymate-trust.json";

// $QUAYMATE_TRUST_STORE, else the file beside the running executable. (A store moved into a
// folder others may write is refused by `load`.)
std::string defaultPath();
// Reads the file. It must belong to the effective user and be writable by nobody else, since
// whoever can write it decides who may talk to the helper; its folder must belong to the user or
// to root and be writable by nobody else, and the file must not be a link. Throws TrustStoreError.
IdentityTable load(const std::string& path);
// The table of a trust store's JSON text; throws TrustStoreError naming the bad entry.
IdentityTable parse(std::string_view text);
// One entry's JSON object (the form `parse` reads), for writing a store.
std::string entryJson(const platform::ipc::Digest& executable, const CodeIdentity& identity);
}  // namespace TrustStore

}  // namespace quaymate
