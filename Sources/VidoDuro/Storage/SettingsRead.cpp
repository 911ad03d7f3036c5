/*
 * Builds the errors that say why settings cannot be read or written, and gives out a read's
 * settings only if they may be written. Each factory sets the kind, the message and the one field
 * belonging to that kind, and operator== relies on this pairing. requireWritableSettings turns the
 * outcomes that bar writing into these errors.
 */
#include "VidoDuro/Storage/SettingsRead.hpp"

#include <utility>

#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Support/FilePath.hpp"

namespace vidoduro {

SettingsReadError::SettingsReadError(Case kind, std::string message)
    : Error(std::move(message)), kind(kind) {}

SettingsReadError SettingsReadError::unsupportedSchema(std::int64_t version) {
  SettingsReadError out(Case::unsupportedSchema,
                        "The settings use tabs schema " + std::to_string(version) +
                            " of a later version of Pelmora; they are left as they are.");
  out.schemaVersion = version;
  return out;
}

SettingsReadError SettingsReadError::recoveryRequired(std::string reason) {
  // The reason is copied into the message here and moved only afterwards.
  SettingsReadError out(Case::recoveryRequired, reason);
  out.reason = std::move(reason);
  return out;
}

SettingsReadError SettingsReadError::capacityExceeded(std::int64_t bytes) {
  SettingsReadError out(Case::capacityExceeded,
                        "The settings would be " + std::to_string(bytes) + " bytes; at most " +
                            std::to_string(DockSettings::maxFileSize) + " can be written.");
  out.bytes = bytes;
  return out;
}

SettingsReadError SettingsReadError::unclassifiedFile(URL url) {
  // The message reads url.path, so it must be built before the URL is moved into the error.
  SettingsReadError out(Case::unclassifiedFile,
                        FilePath::percentDecoded(url.path) + " cannot name a settings file.");
  out.url = std::move(url);
  return out;
}

// Only the field belonging to the kind is compared; the message follows from it.
bool SettingsReadError::operator==(const SettingsReadError& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case Case::unsupportedSchema:
      return schemaVersion == other.schemaVersion;
    case Case::recoveryRequired:
      return reason == other.reason;
    case Case::capacityExceeded:
      return bytes == other.bytes;
    case Case::unclassifiedFile:
      return url == other.url;
  }
  return false;
}

// The outcome is tested before the settings because a read that needs recovery can still carry
// settings, which must not be written as if nothing were wrong. The caller gets a copy, so editing
// it leaves the read unchanged.
DockSettings SettingsRead::requireWritableSettings() const {
  if (const auto* c = std::get_if<Outcome::RecoveryRequired>(&outcome.value))
    throw SettingsReadError::recoveryRequired(c->reason);
  if (const auto* c = std::get_if<Outcome::UnsupportedSchema>(&outcome.value))
    throw SettingsReadError::unsupportedSchema(c->version);
  if (const auto* c = std::get_if<Outcome::CapacityExceeded>(&outcome.value))
    throw SettingsReadError::capacityExceeded(c->bytes);
  if (!settings) throw SettingsReadError::recoveryRequired("No readable settings.");
  return *settings;
}

}  // namespace vidoduro
