/*
 * Carries a settings read to its next state on disk. The usual path is to refuse outcomes that bar
 * the operation, encode the settings, let checkStrictly read the bytes back, and hand them to
 * publish together with the read they are based on. recover looks for content in turn in the read
 * itself, the checkpoint copy and the backups. exportOriginal leaves this path: it writes the
 * bytes as they were read, after comparing the destination with the settings' own names through
 * canonicalName.
 */
#include "VidoDuro/Storage/SettingsMigration.hpp"

#include <new>
#include <set>

#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/KeptCopies.hpp"
#include "VidoDuro/Storage/Publish.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsReading.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::SettingsMigration {
namespace {

using Outcome = SettingsRead::Outcome;

constexpr std::string_view tabName = "General";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string_view textOf(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The SettingsReadError of an outcome that may not be written, if it is one.
void refuseErrorOutcome(const Outcome& outcome) {
  if (const auto* c = std::get_if<Outcome::RecoveryRequired>(&outcome.value))
    throw SettingsReadError::recoveryRequired(c->reason);
  if (const auto* c = std::get_if<Outcome::UnsupportedSchema>(&outcome.value))
    throw SettingsReadError::unsupportedSchema(c->version);
  if (const auto* c = std::get_if<Outcome::CapacityExceeded>(&outcome.value))
    throw SettingsReadError::capacityExceeded(c->bytes);
}

// A newer program's file, or one too large to write again, is never replaced from here.
void refuseNewerOutcome(const Outcome& outcome) {
  // Unlike refuseErrorOutcome this lets RecoveryRequired pass, because restore has to be able to
  // replace a damaged file.
  if (const auto* c = std::get_if<Outcome::UnsupportedSchema>(&outcome.value))
    throw SettingsReadError::unsupportedSchema(c->version);
  if (const auto* c = std::get_if<Outcome::CapacityExceeded>(&outcome.value))
    throw SettingsReadError::capacityExceeded(c->bytes);
}

// Tells whether a damaged file may be replaced: yes if its header is no settings header, is
// unusable, or names a supported tabs version. Any other header, such as an unsupported tabs
// version, leaves the file alone.
bool isRecoverableHeader(const SettingsReader::Header& header) {
  using H = SettingsReader::Header;
  if (std::holds_alternative<H::NotSettings>(header.value) ||
      std::holds_alternative<H::Unusable>(header.value))
    return true;
  const auto* tabs = std::get_if<H::Tabs>(&header.value);
  return tabs && DockSettings::isSupportedTabsVersion(tabs->version);
}

// Turns a failure into false so that a caller can go on to its next source. Lack of memory still
// gets through, as it says nothing about the file being tried.
template <class F>
bool attempt(F&& f) {
  try {
    f();
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

ExportError::ExportError(Case kind, URL destination, std::string message)
    : Error(std::move(message)), kind(kind), destination(std::move(destination)) {}

ExportError ExportError::destinationIsTheSettings(URL destination) {
  // The path is taken before the call because the order in which arguments are evaluated is
  // unspecified: the URL could already be moved from when the message is built.
  std::string path = FileURL::path(destination);
  return ExportError(Case::destinationIsTheSettings, std::move(destination),
                     path + " is one of the settings' own files.");
}

ExportError ExportError::destinationExists(URL destination) {
  std::string path = FileURL::path(destination);
  return ExportError(Case::destinationExists, std::move(destination), path + " already exists.");
}

ExportError ExportError::nothingToExport() {
  return ExportError(Case::nothingToExport, URL{}, "No settings bytes were read.");
}

void checkStrictly(const Bytes& bytes, const SettingsLocation& location) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  // A size of exactly maxFileSize is still accepted.
  if (size > DockSettings::maxFileSize) throw SettingsStore::StoreError::tooLarge(size);
  const SettingsRead read = SettingsReader::evaluateTarget(bytes, location, tabName, std::nullopt);
  if (read.outcome.is<Outcome::Ready>()) return;
  if (const auto* c = std::get_if<Outcome::UnsupportedSchema>(&read.outcome.value))
    throw SettingsReadError::unsupportedSchema(c->version);
  if (const auto* c = std::get_if<Outcome::CapacityExceeded>(&read.outcome.value))
    throw SettingsReadError::capacityExceeded(c->bytes);
  // Every outcome left at this point is refused, including UpgradePending: bytes about to be
  // written must already be in the current format. Only RecoveryRequired has a reason to add to
  // the message.
  std::string reason = "Nothing was written to " + FileURL::path(location.effectiveURL) +
                       "; the new content does not read back as valid settings";
  if (const auto* c = std::get_if<Outcome::RecoveryRequired>(&read.outcome.value))
    reason += ": " + c->reason;
  else
    reason += ".";
  throw SettingsReadError::recoveryRequired(std::move(reason));
}

SettingsRead activate(const SettingsRead& read, double timeout) {
  // The order matters: a damaged read may still carry settings, so the outcome is tested before
  // the settings are.
  refuseErrorOutcome(read.outcome);
  if (!read.settings) throw SettingsReadError::recoveryRequired("No readable settings.");
  if (read.outcome.is<Outcome::Missing>() || read.outcome.is<Outcome::Ready>()) return read;
  const Bytes bytes = bytesOf(SettingsStore::encode(*read.settings));
  checkStrictly(bytes, read.location);
  return publish(bytes, read, timeout, WhenTargetAppeared::readTarget, false);
}

// requireWritableSettings is called for its exceptions alone. The settings it returns are dropped,
// because the given bytes replace them.
SettingsRead commitBytes(const Bytes& bytes, const SettingsRead& from, double timeout) {
  (void)from.requireWritableSettings();
  checkStrictly(bytes, from.location);
  return publish(bytes, from, timeout, WhenTargetAppeared::fail, false);
}

SettingsRead commit(const DockSettings& settings, const SettingsRead& from, double timeout) {
  (void)from.requireWritableSettings();
  const Bytes bytes = bytesOf(SettingsStore::encode(settings));
  checkStrictly(bytes, from.location);
  return publish(bytes, from, timeout, WhenTargetAppeared::fail, false);
}

// The errors thrown inside only end the attempt, and the caller sees false. The target is read
// before the source is decoded, and that same read is the one given to publish.
bool adopt(const URL& source, const SettingsLocation& into, std::string_view defaultTabName) {
  return attempt([&] {
    if (!SettingsReader::fileIsPresent(source)) throw SettingsStore::StoreError::notReadable();
    const SettingsRead target = SettingsReader::read(into, defaultTabName);
    if (!target.outcome.is<Outcome::Missing>()) throw SettingsStore::StoreError::conflict();
    const auto bound = SettingsStore::readWithBinding(source);
    const SettingsRead decoded = SettingsReader::decode(bound.bytes, source, defaultTabName);
    // A source in an older format is welcome too, since encode below writes its settings anew
    // instead of copying its bytes.
    if (!(decoded.outcome.is<Outcome::Ready>() || decoded.outcome.is<Outcome::UpgradePending>()) ||
        !decoded.settings) {
      throw SettingsStore::StoreError::conflict();
    }
    (void)target.requireWritableSettings();
    const Bytes bytes = bytesOf(SettingsStore::encode(*decoded.settings));
    checkStrictly(bytes, target.location);
    (void)publish(bytes, target, 0, WhenTargetAppeared::fail, false);
  });
}

SettingsRead recover(const SettingsRead& read, const ConfigurationBackups& backups) {
  // Without the bytes and the binding of the target there is nothing to judge the damage by and no
  // place to look for a checkpoint, so the read goes back as it came.
  if (!read.outcome.is<Outcome::RecoveryRequired>() || !read.effectiveBytes || !read.targetBinding)
    return read;
  const SettingsReader::Header header = SettingsReader::header(textOf(*read.effectiveBytes));
  if (!isRecoverableHeader(header)) return read;

  if (read.settings) {
    // Read with entries this version cannot read: what the user saw is published, the file's
    // bytes kept as the damaged copy. Anything else with settings is not a damaged file.
    if (!std::holds_alternative<SettingsReader::Header::Tabs>(header.value)) return read;
    const Bytes bytes = bytesOf(SettingsStore::encode(*read.settings));
    checkStrictly(bytes, read.location);
    return publish(bytes, read, 0, WhenTargetAppeared::fail, true);
  }

  // A checkpoint that cannot be read leaves checkpointBytes empty, and the search moves on to the
  // backups.
  std::optional<Bytes> candidate;
  std::optional<Bytes> checkpointBytes;
  (void)attempt(
      [&] { checkpointBytes = recoveryBytes(checkpointURL(read.targetBinding->resolvedURL)); });
  if (checkpointBytes) {
    // The copy is judged as if it stood at the target. A ready one is published byte for byte, an
    // upgradable one is encoded first, and any other yields no candidate.
    const SettingsRead copy =
        SettingsReader::evaluateTarget(*checkpointBytes, read.location, tabName, std::nullopt);
    if (copy.outcome.is<Outcome::Ready>())
      candidate = *checkpointBytes;
    else if (copy.outcome.is<Outcome::UpgradePending>() && copy.settings)
      candidate = bytesOf(SettingsStore::encode(*copy.settings));
  }
  // Once a candidate exists, a failing publish reaches the caller; the backups are not tried after
  // it.
  if (candidate) return publish(*candidate, read, 0, WhenTargetAppeared::fail, true);

  // Only preparing a snapshot may fail quietly and lead to the next one. Errors from listing the
  // snapshots or from publishing end the recovery.
  for (const ConfigurationBackups::Snapshot& snapshot : backups.snapshots()) {
    Bytes bytes;
    if (!attempt([&] { bytes = restorationBytes(backups, snapshot, read.location); })) continue;
    return publish(bytes, read, 0, WhenTargetAppeared::fail, true);
  }
  return read;
}

Bytes restorationBytes(const ConfigurationBackups& backups,
                       const ConfigurationBackups::Snapshot& snapshot,
                       const SettingsLocation& location) {
  const Bytes stored = backups.data(snapshot);
  SettingsExport exported = SettingsExport::decode(textOf(stored));
  DockSettings settings = std::move(exported.settings);
  settings.didInitialImport = true;
  // A name from the export replaces the one the settings already hold for the same uuid. This has
  // to happen before encoding, or the change would be missing from the bytes.
  for (const ExportedDisplay& display : exported.displays)
    settings.knownDisplays[display.uuid] = display.name;
  Bytes bytes = bytesOf(SettingsStore::encode(settings));
  checkStrictly(bytes, location);
  return bytes;
}

SettingsRead restore(const SettingsRead& read, const ConfigurationBackups& backups,
                     const ConfigurationBackups::Snapshot& snapshot) {
  refuseNewerOutcome(read.outcome);
  // The bytes are prepared before publish is entered, so a backup that fails to decode or to pass
  // the check leaves the settings file untouched.
  return publish(restorationBytes(backups, snapshot, read.location), read, 0,
                 WhenTargetAppeared::fail, true);
}

// With a real folder "/tmp/Data", the name "Settings.JSON" becomes "/tmp/data/settings.json".
// Links are followed for the folder but not for the last component, so callers also pass the
// resolved URL. A folder that realpath cannot resolve keeps its standardised path. Names differing
// only in case count as one.
std::string canonicalName(const URL& url) {
  const URL standardized = FileURL::standardized(url);
  std::string folder = FilePath::standardized(FileURL::path(FileURL::folder(standardized)));
  if (auto real = SystemCalls::current().realpath(folder.c_str())) folder = *real;
  std::string name = folder;
  // The root folder already ends in a slash and must not get a second one, or equal paths would
  // compare as different.
  if (name.empty() || name.back() != '/') name += "/";
  name += FileURL::lastComponent(standardized);
  return unicode::lower(unicode::nfc(name));
}

URL exportOriginal(const SettingsRead& read, const URL& destination) {
  const std::optional<Bytes>& bytes = read.effectiveBytes ? read.effectiveBytes : read.legacyBytes;
  if (!bytes) throw ExportError::nothingToExport();
  const URL target = FileURL::standardized(destination);
  if (!FileURL::isFileURL(destination) || destination.path.empty() ||
      FileURL::hasDirectoryPath(destination) || FileURL::lastComponent(target).empty() ||
      FileURL::path(target) == "/") {
    throw SettingsReadError::unclassifiedFile(destination);
  }
  // Each of the settings' URLs goes in twice, as written and with its links followed, and the
  // destination is tested in both forms below. This also catches a destination that is itself a
  // link to a settings file.
  std::set<std::string> own;
  auto addOwn = [&](const std::optional<URL>& url) {
    if (!url) return;
    own.insert(canonicalName(*url));
    own.insert(canonicalName(SettingsStore::resolvingLinks(*url)));
  };
  addOwn(read.location.effectiveURL);
  addOwn(read.location.requestedURL);
  addOwn(read.location.legacySourceURL);
  addOwn(read.location.resolvedLegacySourceURL);
  if (read.targetBinding) addOwn(read.targetBinding->resolvedURL);
  if (own.contains(canonicalName(target)) ||
      own.contains(canonicalName(SettingsStore::resolvingLinks(target)))) {
    throw ExportError::destinationIsTheSettings(target);
  }
  try {
    // Whether the destination exists is not asked beforehand; the exclusive publication itself
    // reports it through TargetAppeared.
    publishExclusive(*bytes, target, std::nullopt, {});
  } catch (const TargetAppeared&) {
    throw ExportError::destinationExists(target);
  }
  return target;
}

}  // namespace vidoduro::SettingsMigration
