/*
 * Turns the bytes of a settings file into a SettingsRead by passing them through ever stricter
 * gates: header kind, schema version, full decoding with tab validation, dropped entries, and
 * finally a trial encoding. The first gate that fails fixes the outcome and returns. Settings and
 * audit are handed over only when decoding and validation succeeded, which includes the outcomes
 * for dropped entries and for excess size. readPresentTarget supplies the bytes together with the
 * binding of the file they came from.
 */
#include "VidoDuro/Storage/TargetEvaluation.hpp"

#include <new>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro::SettingsReader {

namespace {

using Outcome = SettingsRead::Outcome;

std::string_view textOf(const Bytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

SettingsRead evaluateTarget(const Bytes& bytes, const SettingsLocation& location,
                            std::string_view defaultTabName,
                            const std::optional<SettingsTargetBinding>& targetBinding) {
  const std::string file = "The settings file " + FileURL::path(location.effectiveURL);
  const std::string_view text = textOf(bytes);
  SettingsRead read{location, Outcome::missing()};
  // Filled in before the first gate, so each early return below still carries the bytes, their
  // schema and the binding.
  read.effectiveBytes = bytes;
  read.sourceSchema = sourceSchema(text);
  read.targetBinding = targetBinding;
  const Header probe = header(text);
  if (const auto* h = std::get_if<Header::NotSettings>(&probe.value)) {
    read.outcome = Outcome::recoveryRequired(file + " is not a settings document (" + h->why +
                                             "). It stays as it is.");
    return read;
  }
  if (const auto* h = std::get_if<Header::Unusable>(&probe.value)) {
    read.outcome =
        Outcome::recoveryRequired(file + " has an unusable tabs header: " + h->why + ".");
    return read;
  }
  const auto* tabs = std::get_if<Header::Tabs>(&probe.value);
  if (tabs == nullptr) {
    read.outcome = Outcome::recoveryRequired(
        file + " has no Pelmora tabs header. It stays as it is and is not migrated.");
    return read;
  }
  // This test must precede the supported-version test, which would otherwise get the chance to
  // report a newer schema as one that no version wrote. Version 6, for example, ends here as
  // unsupportedSchema(6).
  if (tabs->version >= 6) {
    read.outcome = Outcome::unsupportedSchema(tabs->version);
    return read;
  }
  if (!DockSettings::isSupportedTabsVersion(tabs->version)) {
    read.outcome = Outcome::recoveryRequired(
        file + " names tabs schema " + std::to_string(tabs->version) + ", which no version wrote.");
    return read;
  }

  std::optional<DecodedDocument> decoded;
  try {
    // The location's legacy source, when it has one, takes the place of the effective file as the
    // URL given to the decoder.
    decoded = decodeDocument(text, location.legacySourceURL.value_or(location.effectiveURL),
                             defaultTabName);
    decoded->settings.validateTabs();
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the file, so it passes on instead of being reported
    // as damage.
    throw;
  } catch (const std::exception& error) {
    read.outcome = Outcome::recoveryRequired(file + " is damaged: " + describe(error) + ".");
    return read;
  }
  // One lost entry is enough: the settings are still handed over for display, but the outcome
  // keeps them from counting as ready.
  if (decoded->dropped >= 1) {
    read.outcome = Outcome::recoveryRequired(
        file + " holds " + std::to_string(decoded->dropped) +
        " entries this version cannot read. It stays read-only until it is "
        "recovered.");
    read.settings = std::move(decoded->settings);
    read.audit = std::move(decoded->audit);
    return read;
  }
  // The encoded result is discarded; the call only proves that the decoded settings could be
  // written back. It must run before the moves below empty them.
  try {
    SettingsStore::encode(decoded->settings);
  } catch (const SettingsStore::StoreError& error) {
    // Only excess size keeps the settings in the result, along with the byte count from the error;
    // other encoding failures return without them.
    if (error.kind != SettingsStore::StoreError::Case::tooLarge) {
      read.outcome =
          Outcome::recoveryRequired(file + " cannot be written again: " + describe(error) + ".");
      return read;
    }
    read.outcome = Outcome::capacityExceeded(error.bytes);
    read.settings = std::move(decoded->settings);
    read.audit = std::move(decoded->audit);
    return read;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    read.outcome =
        Outcome::recoveryRequired(file + " cannot be written again: " + describe(error) + ".");
    return read;
  }
  // Version 4 is readable but still awaits its upgrade; the other supported versions are ready as
  // they are.
  read.outcome = tabs->version == 4 ? Outcome::upgradePending() : Outcome::ready();
  read.settings = std::move(decoded->settings);
  read.audit = std::move(decoded->audit);
  return read;
}

SettingsRead readPresentTarget(const SettingsLocation& location, std::string_view defaultTabName) {
  std::optional<SettingsStore::BoundBytes> bound;
  try {
    bound = SettingsStore::readWithBinding(location.effectiveURL);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return SettingsRead{location, Outcome::recoveryRequired(
                                      "The settings file " + FileURL::path(location.effectiveURL) +
                                      " cannot be read (" + describe(error) + ").")};
  }
  return evaluateTarget(bound->bytes, location, defaultTabName, bound->binding);
}

}  // namespace vidoduro::SettingsReader
