#pragma once

#include <string>
#include <string_view>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/ConfigurationBackups.hpp"
#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsRead.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/Error.hpp"

// The operations with which the dock app moves its settings file from one state to the next after
// reading it. Every write goes through the guarded publication; every byte sequence except a
// restored checkpoint copy must first read back as ready settings. Synchronous, stateless, on the
// caller's thread.
namespace vidoduro::SettingsMigration {

// Why exportOriginal refused its destination.
struct ExportError : Error {
  enum class Case { destinationIsTheSettings, destinationExists, nothingToExport };
  Case kind;
  URL destination;  // the standardised destination (not for nothingToExport)

  static ExportError destinationIsTheSettings(URL destination);
  static ExportError destinationExists(URL destination);
  static ExportError nothingToExport();
  bool operator==(const ExportError& other) const {
    return kind == other.kind && destination == other.destination;
  }

 private:
  ExportError(Case kind, URL destination, std::string message);
};

// Writes a pending migration or upgrade into the settings file; a ready or missing read is
// returned unchanged. A target that appeared meanwhile is read instead of overwritten. Throws the
// read's own SettingsReadError for error outcomes, "No readable settings." without settings.
SettingsRead activate(const SettingsRead& read, double timeout);

// Writes an edited document (or given bytes) over the file the read came from, only while the
// read permits writing and the file is as it was read.
SettingsRead commit(const DockSettings& settings, const SettingsRead& from, double timeout);
SettingsRead commitBytes(const Bytes& bytes, const SettingsRead& from, double timeout);

// Takes the settings file at `source` into a location that holds no settings file yet (readable
// or not, an existing one is never overwritten). True when written; every failure is false.
bool adopt(const URL& source, const SettingsLocation& into, std::string_view defaultTabName);

// Replaces a damaged settings file: by its checkpoint copy first, else by the newest backup whose
// digest still matches. A tabs 4 or 5 file read with entries dropped is published as it was read.
// The damaged bytes are kept as "<name>.corrupt.bak". Returns the read unchanged when recovery
// does not apply (a newer program's file, another schema, an older document) or no candidate
// remains. Throws ConfigurationBackups::Failure for an unusable backup folder and the failures of
// the publication.
SettingsRead recover(const SettingsRead& read, const ConfigurationBackups& backups);

// The settings a backup restores: its export's settings marked as imported, with the displays it
// names known, encoded and checked strictly against `location`. Throws
// ConfigurationBackups::Failure when the backup no longer matches `snapshot`, the export decoder's
// and the encoder's errors, and those of checkStrictly.
Bytes restorationBytes(const ConfigurationBackups& backups,
                       const ConfigurationBackups::Snapshot& snapshot,
                       const SettingsLocation& location);

// Replaces what the read found by one chosen backup, as recovery does, whatever the read's outcome
// except a newer program's file or one too large (their SettingsReadError): the replaced bytes are
// kept first ("<name>.corrupt.bak" for a damaged file, else the kept copy of the replaced
// document). Throws as restorationBytes and the publication.
SettingsRead restore(const SettingsRead& read, const ConfigurationBackups& backups,
                     const ConfigurationBackups::Snapshot& snapshot);

// Writes the bytes the read came from to a new file the user chose (mode 0600, never over an
// existing file, never onto one of the settings' own names under any spelling). Returns the
// standardised destination.
URL exportOriginal(const SettingsRead& read, const URL& destination);

// Fails unless the bytes read back as ready settings at the location.
void checkStrictly(const Bytes& bytes, const SettingsLocation& location);

// The text under which destinations are compared: the folder's real path, the last component,
// canonically composed and lower-cased.
std::string canonicalName(const URL& url);

}  // namespace vidoduro::SettingsMigration
