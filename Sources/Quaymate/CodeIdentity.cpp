/*
 * Turns a JSON trust store into a table from executable digest to identity, and writes single
 * entries back in the same form. The path, by default from defaultPath, goes to load, which checks
 * the folder, opens the file, checks what it opened and only then reads it and passes the text to
 * parse. The finished table answers lookups by digest. Both load and parse report a store they
 * refuse as TrustStoreError.
 */
#include "Quaymate/CodeIdentity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "Platform/IPC/UniqueFd.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace quaymate {

// Returns a copy, so the answer does not depend on the table's lifetime. An unlisted digest gives
// nothing.
std::optional<CodeIdentity> IdentityTable::identity(const platform::ipc::Digest& executable) const {
  const auto found = table_.find(executable);
  if (found == table_.end()) return std::nullopt;
  return found->second;
}

namespace TrustStore {

namespace json = vidoduro::json;

std::string defaultPath() {
  // The view is copied into a string because getenv needs a terminating null. A variable set to an
  // empty text counts as unset.
  if (const char* path = std::getenv(std::string(pathVariable).c_str()); path && *path) return path;
  char self[PATH_MAX];
  // readlink writes no terminating null, so the path below is built from the returned length.
  const ssize_t size = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (size <= 0) return std::string(fileName);
  std::string path(self, static_cast<std::size_t>(size));
  const auto slash = path.rfind('/');
  // The slash is kept: for "/opt/q/helper" it is at index 6, so the first 7 characters, "/opt/q/",
  // precede the file name.
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
         std::string(fileName);
}

IdentityTable parse(std::string_view text) {
  try {
    const json::Document document = json::Document::parse(text);
    auto root = document.root();
    auto clients = root.nested("clients");
    IdentityTable table;
    clients.forEachElement([&](const json::Decoder& entry) {
      const auto digest = platform::ipc::digestFromHex(entry.required<std::string>("sha256"));
      if (!digest) entry.dataCorrupted("sha256 is not 64 hexadecimal digits");
      CodeIdentity identity;
      identity.identifier = entry.required<std::string>("identifier");
      identity.teamIdentifier = entry.optional<std::string>("teamIdentifier").value_or("");
      identity.anchor = entry.optional<std::string>("anchor");
      for (auto& field : entry.optional<std::vector<std::string>>("certificateFields")
                             .value_or(std::vector<std::string>{}))
        identity.certificateFields.insert(std::move(field));
      if (auto entitlements = entry.nestedIfPresent("entitlements")) {
        entitlements->forEachMember([&](std::string_view key, const json::Decoder& value) {
          // Starts as Other, so a number, null, list or object still records that the entitlement
          // is present.
          EntitlementValue stored{EntitlementValue::Other{}};
          if (value.kind() == json::Decoder::Kind::boolean)
            stored.value = value.boolValue();
          else if (value.kind() == json::Decoder::Kind::string)
            stored.value = value.stringValue();
          identity.entitlements.emplace(std::string(key), std::move(stored));
        });
      }
      // A later entry with the same digest replaces the earlier one. An entry that throws discards
      // the whole table, so a store is accepted entirely or not at all.
      table.add(*digest, std::move(identity));
    });
    return table;
  } catch (const vidoduro::DecodingError& error) {
    // Converted so that callers meet one error type for bad content and for a bad file, with the
    // JSON path kept in the message.
    throw TrustStoreError("the trust store is not readable at " + error.path() + ": " +
                          error.debugDescription);
  }
}

IdentityTable load(const std::string& path) {
  // Whoever may write the folder may put another file in the store's place, so the folder is
  // held to the same rule: this user's (or the system's) and writable by nobody else. A store
  // moved by the environment into a shared place is refused.
  const auto slash = path.rfind('/');
  // "trust.json" gives ".", "/trust.json" gives "/" where the substring would be empty, and
  // "/etc/q/trust.json" gives "/etc/q".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct stat place {};
  if (::stat(folder.c_str(), &place) != 0 || !S_ISDIR(place.st_mode))
    throw TrustStoreError("cannot inspect the trust store's folder " + folder);
  // Mode 0755 passes and 0775 is refused because of the group's write bit.
  if ((place.st_uid != ::geteuid() && place.st_uid != 0) ||
      (place.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    throw TrustStoreError("the trust store's folder may be changed by another user: " + folder);
  // O_NOFOLLOW makes the open fail on a link. The checks that follow use the descriptor, not the
  // path, so they describe the very file that is read even if the path is replaced meanwhile.
  platform::ipc::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) throw TrustStoreError("cannot open the trust store " + path);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw TrustStoreError("the trust store is not a file: " + path);
  // Stricter than for the folder: a file owned by root is accepted only when the effective user is
  // root.
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    throw TrustStoreError("the trust store may be changed by another user: " + path);
  // Checked before the buffer is sized from it; exactly 4194304 bytes still passes.
  if (info.st_size > 4 * 1024 * 1024)
    throw TrustStoreError("the trust store is too large: " + path);
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  // read may deliver less than asked, so the loop goes on from what has arrived. A file that ends
  // before its recorded size is refused, not parsed in part.
  while (done < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
    if (n <= 0) throw TrustStoreError("cannot read the trust store " + path);
    done += static_cast<std::size_t>(n);
  }
  return parse(text);
}

std::string entryJson(const platform::ipc::Digest& executable, const CodeIdentity& identity) {
  json::Value fields = json::Value::array();
  // The set iterates in sorted order without duplicates, so equal identities list their fields
  // identically.
  for (const auto& field : identity.certificateFields) fields.push(json::Value(field));
  json::Value entitlements = json::Value::object();
  for (const auto& [key, value] : identity.entitlements) {
    if (const auto* flag = std::get_if<bool>(&value.value))
      entitlements.set(key, json::Value(*flag));
    else if (const auto* text = std::get_if<std::string>(&value.value))
      entitlements.set(key, json::Value(*text));
  }
  json::Value entry = json::Value::object();
  entry.set("sha256", json::Value(platform::ipc::hexText(executable)));
  entry.set("identifier", json::Value(identity.identifier));
  entry.set("teamIdentifier", json::Value(identity.teamIdentifier));
  // A missing anchor is left out, which parse reads back as nothing, whereas an empty
  // teamIdentifier is written as an empty text.
  entry.setIfPresent("anchor", identity.anchor);
  entry.set("certificateFields", std::move(fields));
  entry.set("entitlements", std::move(entitlements));
  return json::write(entry, json::WriterOptions::protocol);
}

}  // namespace TrustStore

}  // namespace quaymate
