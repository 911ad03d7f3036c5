#include "VidoDuro/Storage/TargetEvaluation.hpp"

#include <algorithm>
#include <new>
#include <string>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro::SettingsReader {
namespace {

using Outcome = SettingsRead::Outcome;

std::string_view textOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isSupported(std::int64_t version) {
  return std::find(DockSettings::supportedTabsVersions.begin(),
                   DockSettings::supportedTabsVersions.end(),
                   version) != DockSettings::supportedTabsVersions.end();
}

}  // namespace

SettingsRead evaluateTarget(const Bytes& bytes, const SettingsLocation& location,
                            std::string_view defaultTabName,
                            const std::optional<SettingsTargetBinding>& targetBinding) {
  const std::string p = "The settings file " + FileURL::path(location.effectiveURL);
  SettingsRead out{location, Outcome::missing()};
  out.effectiveBytes = bytes;
  out.targetBinding = targetBinding;
  out.sourceSchema = sourceSchema(textOf(bytes));
  auto refuse = [&](std::string reason) {
    out.outcome = Outcome::recoveryRequired(std::move(reason));
    out.settings.reset();
    out.audit.clear();
    return out;
  };

  const Header probed = header(textOf(bytes));
  if (const auto* c = std::get_if<Header::NotSettings>(&probed.value))
    return refuse(p + " is not a settings document (" + c->why + "). It stays as it is.");
  if (const auto* c = std::get_if<Header::Unusable>(&probed.value))
    return refuse(p + " has an unusable tabs header: " + c->why + ".");
  const auto* tabs = std::get_if<Header::Tabs>(&probed.value);
  if (!tabs)
    return refuse(p + " has no Pelmora tabs header. It stays as it is and is not migrated.");
  if (tabs->version >= 6) {
    out.outcome = Outcome::unsupportedSchema(tabs->version);
    return out;
  }
  if (!isSupported(tabs->version))
    return refuse(p + " names tabs schema " + std::to_string(tabs->version) +
                  ", which no version wrote.");

  DecodedDocument decoded;
  try {
    decoded = decodeDocument(
        textOf(bytes), location.legacySourceURL.value_or(location.effectiveURL), defaultTabName);
    decoded.settings.validateTabs();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return refuse(p + " is damaged: " + describe(error) + ".");
  }
  if (decoded.dropped >= 1) {
    out.settings = std::move(decoded.settings);
    out.audit = std::move(decoded.audit);
    out.outcome = Outcome::recoveryRequired(
        p + " holds " + std::to_string(decoded.dropped) +
        " entries this version cannot read. It stays read-only until it is recovered.");
    return out;
  }
  try {
    (void)SettingsStore::encode(decoded.settings);
  } catch (const SettingsStore::StoreError& error) {
    if (error.kind != SettingsStore::StoreError::Case::tooLarge)
      return refuse(p + " cannot be written again: " + describe(error) + ".");
    out.settings = std::move(decoded.settings);
    out.audit = std::move(decoded.audit);
    out.outcome = Outcome::capacityExceeded(error.bytes);
    return out;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return refuse(p + " cannot be written again: " + describe(error) + ".");
  }
  out.settings = std::move(decoded.settings);
  out.audit = std::move(decoded.audit);
  out.outcome = tabs->version == 4 ? Outcome::upgradePending() : Outcome::ready();
  return out;
}

SettingsRead readPresentTarget(const SettingsLocation& location, std::string_view defaultTabName) {
  try {
    auto read = SettingsStore::readWithBinding(location.effectiveURL);
    return evaluateTarget(read.bytes, location, defaultTabName, read.binding);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return SettingsRead{location, SettingsRead::Outcome::recoveryRequired(
                                      "The settings file " + FileURL::path(location.effectiveURL) +
                                      " cannot be read (" + describe(error) + ").")};
  }
}

}  // namespace vidoduro::SettingsReader
