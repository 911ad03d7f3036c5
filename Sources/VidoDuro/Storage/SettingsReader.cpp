/*
 * Classifies settings bytes by their header members, decodes them fully with an audit, and words
 * the exceptions of reading as short text. The header probe parses the JSON without decoding a
 * document and returns a parse failure as a value, whereas the full decode lets exceptions through
 * for the caller to catch and describe. The schema lookup starts from the probe and parses the
 * bytes a second time only when the probe yields no tabs version. No state outlives a call, since
 * each decode makes its own ledger and identity context.
 */
#include "VidoDuro/Storage/SettingsReader.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::SettingsReader {
namespace {

using Kind = json::Decoder::Kind;

bool isNumber(Kind kind) {
  return kind == Kind::signedInteger || kind == Kind::unsignedInteger || kind == Kind::number;
}

// A number as it is written for people: integers in decimal, other values in their shortest
// round-trip form.
std::string numberText(const json::Decoder& value) {
  // Integers keep their own accessors because a double cannot hold every 64-bit integer:
  // 9007199254740993 would come out as 9007199254740992.
  switch (value.kind()) {
    case Kind::signedInteger:
      return std::to_string(value.int64Value());
    case Kind::unsignedInteger:
      return std::to_string(value.uint64Value());
    default:
      return json::write(json::Value(value.doubleValue()));
  }
}

// Cleaning comes before clipping, so the limit of 200 applies to the text as it will be shown.
std::string cleanedText(std::string_view text) {
  return TextHygiene::clipped(TextHygiene::clean(text), 200);
}

}  // namespace

Header header(std::string_view bytes) {
  std::optional<json::Document> document;
  try {
    document.emplace(json::Document::parse(bytes));
  } catch (const Error&) {
    return Header::notSettings("not JSON");
  }
  const json::Decoder root = document->root();
  if (root.kind() != Kind::object) return Header::notSettings("not a JSON object");
  // Either member alone takes the document off the older-document path. An object with only
  // "schemaVersion" goes on to the next check and ends as unusable there, so it cannot pass for an
  // older document and be migrated.
  if (!root.contains("schema") && !root.contains("schemaVersion")) {
    return root.contains("sharedTabs") ? Header::unusable("tab sets without a schema header")
                                       : Header::noHeader();
  }
  if (!root.hasValue("schema") || root.nested("schema").kind() != Kind::string)
    return Header::unusable("the schema name is missing or not text");
  // A different schema name ends the probe before the version is examined, so a foreign object is
  // reported as such even when its version is malformed.
  if (root.nested("schema").stringView() != DockSettings::schemaName) return Header::otherSchema();
  if (!root.hasValue("schemaVersion"))
    return Header::unusable("the schema version is missing or not a number");
  const json::Decoder version = root.nested("schemaVersion");
  if (!isNumber(version.kind()))
    return Header::unusable("the schema version is missing or not a number");
  const double d = version.doubleValue();
  // A version must be a whole number of at least 1, however it is written: 5 and 5.0 both give 5,
  // while 0, -1 and 4.5 are unusable.
  if (std::isfinite(d) && d >= 1 && std::floor(d) == d) {
    constexpr double exact = 9007199254740992.0;  // 2^53
    // Casting a double outside the int64 range is undefined, so values from 2^53 up become the
    // largest int64. A version of 1e300 therefore still counts as a very high version instead of
    // an arbitrary one.
    return Header::tabs(d < exact ? static_cast<std::int64_t>(d)
                                  : std::numeric_limits<std::int64_t>::max());
  }
  return Header::unusable("the schema version " + numberText(version) + " is not a version number");
}

std::optional<std::int64_t> sourceSchema(std::string_view bytes) {
  const Header probed = header(bytes);
  if (const auto* tabs = std::get_if<Header::Tabs>(&probed.value)) return tabs->version;
  try {
    const json::Document document = json::Document::parse(bytes);
    const json::Decoder root = document.root();
    // Without this check a top-level array or text would be asked for a member; here it simply has
    // no version.
    if (root.kind() != Kind::object) return std::nullopt;
    return root.optional<std::int64_t>("version");
  } catch (const Error&) {
    return std::nullopt;
  }
}

DecodedDocument decodeDocument(std::string_view bytes, const URL& legacySourceURL,
                               std::string_view defaultTabName) {
  auto ledger = std::make_shared<DecodeLedger>();
  auto identities = std::make_shared<LegacyIdentityContext>(legacySourceURL, defaultTabName);
  // The identity context is chained to this one by pointer, and the decode receives a pointer to
  // the identity context, so both locals must stay alive until the decode has returned.
  const json::Context ledgerContext = DecodeLedger::makeContext(ledger);
  const json::Context context = LegacyIdentityContext::makeContext(identities, &ledgerContext);
  const json::Document document = json::Document::parse(bytes);
  DockSettings settings = DockSettings::decode(document.root(&context));
  // The ledger and capacity are read only after the decode has filled them. The settings move into
  // the result first, which is why the identity audit below is given out.settings and not the
  // emptied local.
  DecodedDocument out{std::move(settings), ledger->dropped(), ledger->issues(),
                      identities->capacity};
  const auto audit = identities->audit(out.settings);
  out.audit.insert(out.audit.end(), audit.begin(), audit.end());
  return out;
}

std::string describe(const std::exception& error) {
  if (const auto* e = dynamic_cast<const CanonicalStructureError*>(&error))
    return e->path + ": " + e->reason;
  if (const auto* e = dynamic_cast<const TabError*>(&error)) {
    switch (e->kind) {
      case TabError::Case::invalidStructure:
        return e->path + ": invalid structure";
      case TabError::Case::capacityExceeded:
        return e->path + ": " + std::to_string(e->actual) + " where at most " +
               std::to_string(e->limit) + " fit";
      default:
        return std::string(caseName(e->kind));
    }
  }
  if (dynamic_cast<const DecodeLedger::TooManyDropped*>(&error))
    return "more than " + std::to_string(DecodeLedger::cap) + " entries cannot be read";
  // Only the notReadable case gets its own wording; the other store errors fall through to the
  // cleaned what() at the end.
  if (const auto* e = dynamic_cast<const SettingsStore::StoreError*>(&error);
      e && e->kind == SettingsStore::StoreError::Case::notReadable) {
    return "not a regular file, or larger than " + std::to_string(DockSettings::maxFileSize) +
           " bytes";
  }
  if (const auto* e = dynamic_cast<const SettingsReadError*>(&error);
      e && e->kind == SettingsReadError::Case::unsupportedSchema) {
    return "it is tabs schema " + std::to_string(e->schemaVersion) + ", written by a later version";
  }
  if (const auto* e = dynamic_cast<const DecodingError*>(&error)) {
    // A missing key's path names the key; the place is that of the object it is missing from.
    CodingPath path = e->codingPath;
    std::string missing;
    // For a key "name" missing from docks[2], the last path element is taken off, and the text
    // becomes "docks[2]: <description> (missing name)".
    if (e->kind == DecodingError::Kind::keyNotFound && !path.empty()) {
      missing = path.back().isIndex() ? std::to_string(path.back().index()) : path.back().text();
      path.pop_back();
    }
    const std::string where = pathText(path);
    const std::string description = cleanedText(e->debugDescription);
    std::string place = where.empty() ? description : where + ": " + description;
    if (e->kind == DecodingError::Kind::keyNotFound) place += " (missing " + missing + ")";
    return place;
  }
  return cleanedText(error.what());
}

}  // namespace vidoduro::SettingsReader
