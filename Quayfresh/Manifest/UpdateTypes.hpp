#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace quayfresh {

// A version of three numbers, ordered by major, then minor, then patch.
struct Version3 {
  std::int64_t major = 0;
  std::int64_t minor = 0;
  std::int64_t patch = 0;
  bool operator==(const Version3&) const = default;
  auto operator<=>(const Version3&) const = default;

  // "14.2.1", or "14.0" when the patch is 0.
  std::string text() const;
};

// What the signed manifest announces, after checking. `notes` are already cleaned.
struct UpdateManifest {
  std::string product;
  std::string version;  // a display version
  std::int64_t build = 0;
  Version3 minimumSystemVersion;
  std::string download;  // absolute https URL on the allowed host
  std::map<std::string, std::string> notes;  // language code -> release note
  bool operator==(const UpdateManifest&) const = default;

  // The note for `language`, else the one for "en", else "".
  std::string note(std::string_view language) const;
};

// What the running copy knows about itself when it judges a manifest.
struct UpdateContext {
  std::int64_t currentBuild = 0;
  Version3 systemVersion;
  std::string allowedHost;  // the only host a download may come from
  vidoduro::Bytes publicKey;  // 32-byte raw Ed25519 public key
  std::string product;
  bool operator==(const UpdateContext&) const = default;
};

// Why a check did not give an answer about versions. The raw text of each case is its name.
enum class UpdateFailure {
  dns,
  unreachable,
  timeout,
  tls,
  http,
  redirect,
  tooLarge,
  format,
  signature,
  json,
  product,
  host,
  scheme,
  build,
  minimumSystemVersion,
  manifest,
  ownBuild,
  notConfigured,
};

// The answer of one update check.
struct UpdateOutcome {
  struct Available {
    UpdateManifest manifest;
    bool operator==(const Available&) const = default;
  };
  // An update exists but the operating system is older than its minimum.
  struct Unsupported {
    UpdateManifest manifest;
    bool operator==(const Unsupported&) const = default;
  };
  struct Offline {
    UpdateFailure failure;
    bool operator==(const Offline&) const = default;
  };
  struct Invalid {
    UpdateFailure failure;
    bool operator==(const Invalid&) const = default;
  };
  struct UpToDate {
    bool operator==(const UpToDate&) const = default;
  };

  std::variant<Available, Unsupported, Offline, Invalid, UpToDate> value;
  bool operator==(const UpdateOutcome&) const = default;

  static UpdateOutcome available(UpdateManifest manifest) { return {Available{std::move(manifest)}}; }
  static UpdateOutcome unsupported(UpdateManifest manifest) { return {Unsupported{std::move(manifest)}}; }
  static UpdateOutcome offline(UpdateFailure failure) { return {Offline{failure}}; }
  static UpdateOutcome invalid(UpdateFailure failure) { return {Invalid{failure}}; }
  static UpdateOutcome upToDate() { return {UpToDate{}}; }

  // The failure of an offline or invalid outcome, else nullptr.
  const UpdateFailure* failure() const;
  // The manifest of an available or unsupported outcome, else nullptr.
  const UpdateManifest* manifest() const;
  // "available", "unsupported", "offline", "invalid" or "upToDate".
  std::string_view caseName() const;
};

}  // namespace quayfresh

template <>
struct vidoduro::CaseNames<quayfresh::UpdateFailure> {
  static constexpr std::string_view typeName = "UpdateFailure";
  static constexpr std::array<std::string_view, 18> names{
      "dns",   "unreachable", "timeout", "tls",  "http",  "redirect", "tooLarge",
      "format", "signature", "json",    "product", "host", "scheme",  "build",
      "minimumSystemVersion", "manifest", "ownBuild", "notConfigured"};
};
