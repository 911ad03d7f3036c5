#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"

namespace vidoduro::SettingsReader {

// What some bytes hold, told from their header alone.
struct Header {
  struct NotSettings {  // no JSON object; `why` says so
    std::string why;
    bool operator==(const NotSettings&) const = default;
  };
  struct Tabs {  // a tabs header of this program with a usable schema version
    std::int64_t version = 0;
    bool operator==(const Tabs&) const = default;
  };
  struct Unusable {  // a tabs header, or a document that needs one, that cannot be used
    std::string why;
    bool operator==(const Unusable&) const = default;
  };
  struct NoHeader {  // an older document: no schema members and no tab sets
    bool operator==(const NoHeader&) const = default;
  };
  struct OtherSchema {  // the object names another schema
    bool operator==(const OtherSchema&) const = default;
  };

  std::variant<NotSettings, Tabs, Unusable, NoHeader, OtherSchema> value;

  static Header notSettings(std::string why) { return {NotSettings{std::move(why)}}; }
  static Header tabs(std::int64_t version) { return {Tabs{version}}; }
  static Header unusable(std::string why) { return {Unusable{std::move(why)}}; }
  static Header noHeader() { return {NoHeader{}}; }
  static Header otherSchema() { return {OtherSchema{}}; }
  bool operator==(const Header&) const = default;
};

// The probe of a document's header; never fails and never decodes the document.
Header header(std::string_view bytes);

// The schema version of the document the bytes hold: the tabs header's version, else an older
// document's integer "version", else none.
std::optional<std::int64_t> sourceSchema(std::string_view bytes);

// Everything one decode found: the document, how many entries the decoders left out, the audit
// (the ledger's issues, then the identities supplied and the repairs made) and the capacity
// entries of content above a limit.
struct DecodedDocument {
  DockSettings settings;
  std::int64_t dropped = 0;
  std::vector<SettingsReadIssue> audit;
  std::vector<SettingsReadIssue> capacity;
};

// Decodes settings bytes with a fresh ledger and identity context (`legacySourceURL` seeds the
// identities an older document lacks; `defaultTabName` names the tab made from its shared list).
// Validates and encodes nothing. Throws whatever the codec throws (DecodingError at its path,
// CanonicalStructureError, SettingsReadError, AppIconAssetError, DecodeLedger::TooManyDropped);
// nothing partial is returned.
DecodedDocument decodeDocument(std::string_view bytes, const URL& legacySourceURL,
                               std::string_view defaultTabName);

// The short English text of any error of reading, for messages. Never fails.
std::string describe(const std::exception& error);

}  // namespace vidoduro::SettingsReader
