/*
 * Gives read access to versions, manifests and outcomes, returning text or a pointer into the
 * outcome itself.
 */
#include "Quayfresh/Manifest/UpdateTypes.hpp"

namespace quayfresh {

std::string Version3::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor);
  // 14.2.0 is written "14.2", and 14.2.1 in full.
  if (patch != 0) out += "." + std::to_string(patch);
  return out;
}

std::string UpdateManifest::note(std::string_view language) const {
  if (auto it = notes.find(std::string(language)); it != notes.end()) return it->second;
  if (auto it = notes.find("en"); it != notes.end()) return it->second;
  return {};
}

// The pointer is good only while this outcome lives and keeps its current value.
const UpdateFailure* UpdateOutcome::failure() const {
  if (const auto* offline = std::get_if<Offline>(&value)) return &offline->failure;
  if (const auto* invalid = std::get_if<Invalid>(&value)) return &invalid->failure;
  return nullptr;
}

const UpdateManifest* UpdateOutcome::manifest() const {
  if (const auto* available = std::get_if<Available>(&value)) return &available->manifest;
  if (const auto* unsupported = std::get_if<Unsupported>(&value)) return &unsupported->manifest;
  return nullptr;
}

std::string_view UpdateOutcome::caseName() const {
  // The order must match the alternatives of the variant, because index() picks the name: 0 is
  // Available and 4 is UpToDate.
  static constexpr std::array<std::string_view, 5> names{"available", "unsupported", "offline", "invalid", "upToDate"};
  return names[value.index()];
}

}  // namespace quayfresh
