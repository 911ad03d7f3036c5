#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Exchange/ExportedDisplay.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// The export document: one dock configuration carried from one computer to another (the portable
// settings, the displays they refer to, the writer's home folder and app version). Configuration
// backups are export documents too. Pure values: nothing here opens a file or reads the clock.
struct SettingsExport {
  std::string appVersion;                 // empty for a bare settings document
  std::string variant;                    // empty for a bare settings document
  std::string homeDirectory;              // empty for a bare settings document
  std::vector<ExportedDisplay> displays;  // at most maxDisplays
  DockSettings settings;                  // the portable settings
  bool isBareSettingsFile = false;        // the bytes were a settings document
  std::int64_t droppedItems = 0;          // entries the settings reader left out
  std::int64_t sourceSchema = 5;          // 4 or 5, or 3 for a document without schema header
  std::vector<SettingsReadIssue> readIssues;

  bool operator==(const SettingsExport&) const = default;

  static constexpr std::string_view formatName = "pelmora-export";
  static constexpr std::int64_t formatVersion = 2;
  static constexpr std::size_t maxDisplays = 64;
  // The machine-local top-level keys of the settings left out of the document.
  static constexpr std::array<std::string_view, 12> excludedKeys{"hideSystemDock",
                                                                 "pinSystemDock",
                                                                 "pinSystemDockDisplayUUID",
                                                                 "systemDockEdgeChoice",
                                                                 "assistantAccess",
                                                                 "didInitialImport",
                                                                 "didOnboard",
                                                                 "knownDisplays",
                                                                 "displayIdentities",
                                                                 "version",
                                                                 "offerLoginAtFirstSetup",
                                                                 "displayArrangements"};

  // The refusal of an export document. Only invalidSettings carries a text (its what()).
  struct ImportError : Error {
    enum class Case {
      newerFormat,
      invalidSettings,
      tooLarge,
      notJSON,
      notAnExport,
      containsNoDocks
    };
    Case kind;
    std::int64_t version = 0;  // newerFormat
    std::string reason;        // invalidSettings

    static ImportError newerFormat(std::int64_t version);
    static ImportError invalidSettings(std::string reason);
    static ImportError tooLarge() { return ImportError(Case::tooLarge); }
    static ImportError notJSON() { return ImportError(Case::notJSON); }
    static ImportError notAnExport() { return ImportError(Case::notAnExport); }
    static ImportError containsNoDocks() { return ImportError(Case::containsNoDocks); }
    bool operator==(const ImportError& other) const {
      return kind == other.kind && version == other.version && reason == other.reason;
    }

   private:
    explicit ImportError(Case kind, std::string message = {});
  };

  // The export of the settings in use. The first maxDisplays of `displays` are kept, and while
  // room remains the settings' other referenced display keys follow in ascending order as
  // placeholders named from knownDisplays. The settings are made portable and keep only the icons
  // their items reference. With a container given, an item path inside the container whose first
  // piece is one of `containerLinks` is rewritten under the home folder (both cleaned with
  // cleanHome; nothing is rewritten when either is refused). `homeDirectory` is stored as given.
  // Never fails.
  static SettingsExport make(const DockSettings& from, std::vector<ExportedDisplay> displays,
                             const std::string& homeDirectory,
                             const std::optional<std::string>& containerDirectory,
                             const std::set<std::string>& containerLinks, std::string appVersion,
                             std::string variant);

  // The document's bytes: pretty, keys sorted, "/" unescaped; "settings" without excludedKeys and
  // with only the referenced icons. Throws the icons' AppIconAssetError unchanged, EncodingError
  // for a non-finite number, and tooLarge when the bytes exceed 4194304.
  std::string encoded() const;

  // Reads an export document, or a bare settings document (then isBareSettingsFile). Refuses, in
  // this order: more than 4194304 bytes (tooLarge, nothing parsed); not a JSON object (notJSON);
  // a document that is neither (notAnExport); a format version above 2 (newerFormat); settings
  // that cannot be read, validated or kept (invalidSettings with its reason); no dock anywhere
  // (containsNoDocks). Any other top-level key of an export document is ignored.
  static SettingsExport decode(std::string_view bytes);

  // The settings without their machine-local values: no bookmarks, the machine state of a fresh
  // document, no known displays, display identities or remembered arrangements, no login offer.
  static DockSettings portable(const DockSettings& settings);

  // An absolute folder path of at most 4096 bytes, without control characters and without a "."
  // or ".." piece, with trailing "/" removed and at least two components; empty text for anything
  // else. A repeated "/" is kept as it stands.
  static std::string cleanHome(const std::optional<std::string>& path);

  // Whether a piece of the path between slashes is "." or "..". Such a path names a place its
  // text does not show, so a prefix test on it proves nothing; paths this app writes never hold
  // one.
  static bool hasDotPiece(std::string_view path);
};

template <>
struct CaseNames<SettingsExport::ImportError::Case> {
  static constexpr std::string_view typeName = "ImportError";
  static constexpr std::array<std::string_view, 6> names{
      "newerFormat", "invalidSettings", "tooLarge", "notJSON", "notAnExport", "containsNoDocks"};
};

}  // namespace vidoduro
