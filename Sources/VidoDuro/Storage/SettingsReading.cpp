/*
 * Chooses which bytes count as the settings and turns every result, including a failed read or
 * decode, into one outcome. A read looks at the effective file first, then at the older source,
 * and falls back to a new default; bytes handed in directly are routed by their header instead.
 * Older documents pass through a fixed series of gates: header, decode, capacity, then validation
 * and encoded size. Nothing here writes to disk; a pending migration is only reported.
 */
#include "VidoDuro/Storage/SettingsReading.hpp"

#include <new>
#include <string>

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro::SettingsReader {
namespace {

using Outcome = SettingsRead::Outcome;

// The view borrows the bytes without copying, so it must not outlive them.
std::string_view textOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <class Case>
bool holds(const Header& header) {
  return std::holds_alternative<Case>(header.value);
}

}  // namespace

SettingsRead evaluateLegacy(const Bytes& bytes, const SettingsLocation& location,
                            const URL& sourceURL, std::string_view defaultTabName) {
  const std::string p = "The older settings file " + FileURL::path(sourceURL);
  SettingsRead out{location, Outcome::missing()};
  // The raw bytes and schema version are recorded before any judgement, so a refused read still
  // carries them.
  out.legacyBytes = bytes;
  out.sourceSchema = sourceSchema(textOf(bytes));
  // A refusal drops the settings but leaves the audit, so entries gathered before a later
  // validation failure are still reported.
  auto refuse = [&](std::string reason) {
    out.outcome = Outcome::recoveryRequired(std::move(reason));
    out.settings.reset();
    return out;
  };

  const Header probed = header(textOf(bytes));
  if (const auto* notSettings = std::get_if<Header::NotSettings>(&probed.value))
    return refuse(p + " is not a settings document (" + notSettings->why +
                  "); nothing was migrated.");
  if (!holds<Header::NoHeader>(probed))
    return refuse(p + " does not hold settings of version 3 or older; it is not migrated.");

  auto cannotMigrate = [&](const std::exception& error) {
    return refuse(p + " cannot be migrated: " + describe(error) + ".");
  };
  DecodedDocument decoded;
  // Running out of memory says nothing about the file, so bad_alloc is passed on here and below
  // instead of becoming a reason to refuse the document.
  try {
    decoded = decodeDocument(textOf(bytes), sourceURL, defaultTabName);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return cannotMigrate(error);
  }
  out.audit = decoded.audit;
  // This gate comes before validation so that content above a limit is reported with its path and
  // the decoded settings stay available to show. The outcome is still recoveryRequired, and its
  // sentence names only the first capacity entry while the audit receives them all.
  if (!decoded.capacity.empty()) {
    out.audit.insert(out.audit.end(), decoded.capacity.begin(), decoded.capacity.end());
    out.settings = std::move(decoded.settings);
    out.outcome = Outcome::recoveryRequired(
        p + " cannot be migrated without cutting valid content: " + decoded.capacity.front().path +
        " " + decoded.capacity.front().reason);
    return out;
  }
  try {
    // Encoding serves only as a fit check, and its result is discarded. It works on a copy, so the
    // settings returned are the decoded ones.
    decoded.settings.validateTabs();
    (void)SettingsStore::encode(decoded.settings);
  } catch (const SettingsStore::StoreError& error) {
    // Being too large is the one store error that keeps the settings, because the document itself
    // is valid; the outcome carries the size it would have had.
    if (error.kind != SettingsStore::StoreError::Case::tooLarge) return cannotMigrate(error);
    out.settings = std::move(decoded.settings);
    out.outcome = Outcome::capacityExceeded(error.bytes);
    return out;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return cannotMigrate(error);
  }
  out.settings = std::move(decoded.settings);
  out.outcome = Outcome::migrationPending();
  return out;
}

SettingsRead read(const SettingsLocation& location, std::string_view defaultTabName) {
  // Presence alone decides. A damaged effective file is reported as it is and does not lead to the
  // older source, which could bring back outdated settings.
  if (fileIsPresent(location.effectiveURL)) return readPresentTarget(location, defaultTabName);
  if (location.legacySourceURL && fileIsPresent(*location.legacySourceURL)) {
    SettingsStore::BoundBytes older;
    try {
      older = SettingsStore::readWithBinding(*location.legacySourceURL);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      return SettingsRead{
          location, Outcome::recoveryRequired(
                        "The older settings file " + FileURL::path(*location.legacySourceURL) +
                        " cannot be read (" + describe(error) + "); nothing was migrated.")};
    }
    return evaluateLegacy(older.bytes, location, *location.legacySourceURL, defaultTabName);
  }
  DockSettings fresh;
  // The name is set only when the default document has a shared tab, since front() on an empty
  // list is undefined.
  if (!fresh.sharedTabs.tabs.empty())
    fresh.sharedTabs.tabs.front().name =
        TextHygiene::clipped(TextHygiene::clean(defaultTabName), 200);
  return SettingsRead{location, Outcome::missing(), std::move(fresh)};
}

SettingsRead decode(const Bytes& bytes, const URL& legacySourceURL,
                    std::string_view defaultTabName) {
  const URL source = FileURL::standardized(legacySourceURL);
  const std::string name = FileURL::lastComponent(source);
  const bool namedLikeTabs = name.size() >= SettingsLocation::tabsSuffix.size() &&
                             name.ends_with(SettingsLocation::tabsSuffix);
  const SettingsLocation location{
      source, namedLikeTabs ? source : SettingsLocation::siblingURL(source), source, source};
  // The size is checked before the header probe, so oversized input is not parsed. Exactly
  // maxFileSize bytes are still accepted.
  if (static_cast<std::int64_t>(bytes.size()) > DockSettings::maxFileSize) {
    SettingsRead out{
        location, Outcome::recoveryRequired("The settings are larger than " +
                                            std::to_string(DockSettings::maxFileSize) + " bytes.")};
    out.legacyBytes = bytes;
    return out;
  }
  const Header probed = header(textOf(bytes));
  // An unusable header goes to the effective-file path because it claims to be a tabs document.
  // Bytes that are not JSON or name another schema go to the older path, which refuses them with
  // its own sentence.
  if (holds<Header::Tabs>(probed) || holds<Header::Unusable>(probed))
    return evaluateTarget(bytes, location, defaultTabName, std::nullopt);
  return evaluateLegacy(bytes, location, source, defaultTabName);
}

}  // namespace vidoduro::SettingsReader
