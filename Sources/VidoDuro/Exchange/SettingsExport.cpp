/*
 * Turns settings into a portable JSON document and reads such documents back. On the way out,
 * make() strips machine-bound state and encoded() wraps the result in an envelope with format,
 * version, app and displays. On the way in, decode() picks the envelope reader or the bare
 * settings reader by the presence of a "format" key. Both pass the settings through readSettings,
 * which checks the schema, decodes, validates and strips them again. Refusals are thrown as
 * ImportError, and a document without docks in its current content or its presets is one of them.
 */
#include "VidoDuro/Exchange/SettingsExport.hpp"

#include <cmath>
#include <new>
#include <set>

#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {
namespace {

using ImportError = SettingsExport::ImportError;
using Kind = json::Decoder::Kind;

constexpr std::size_t maxDisplayEntries = 256;
constexpr double maxCoordinate = 1000000;

std::string cleaned(std::string_view text, std::int64_t limit = 200) {
  return TextHygiene::clipped(TextHygiene::clean(text), limit);
}

// The reason can carry text taken from the input, such as a path or a parser message, so it is
// cleaned and clipped at 300 before it goes into the error.
ImportError invalid(std::string_view reason) {
  return ImportError::invalidSettings(cleaned(reason, 300));
}

bool isNumber(Kind kind) {
  return kind == Kind::signedInteger || kind == Kind::unsignedInteger || kind == Kind::number;
}

// Keeps a missing key apart from one that is present with JSON null: the first gives an empty
// optional, the second a decoder whose kind the callers then test.
std::optional<json::Decoder> member(const json::Decoder& object, std::string_view key) {
  if (!object.contains(key)) return std::nullopt;
  return object.nested(key);
}

std::optional<std::string> textOf(const std::optional<json::Decoder>& value) {
  if (!value || value->kind() != Kind::string) return std::nullopt;
  return value->stringValue();
}

// Reads leniently: true and the number 1 (also 1.0) count as set, while 0, 2, text, null and a
// missing key do not.
bool flag(const std::optional<json::Decoder>& value) {
  if (!value) return false;
  if (value->kind() == Kind::boolean) return value->boolValue();
  if (isNumber(value->kind())) return value->doubleValue() == 1;
  return false;
}

// Accepts finite numbers from -1000000 to 1000000, both ends included. It serves width and height
// as well as x and y, so negative values and zero pass here for all four. Anything else gives an
// empty value, and the display itself is kept.
std::optional<double> coordinate(const std::optional<json::Decoder>& value) {
  if (!value || !isNumber(value->kind())) return std::nullopt;
  const double d = value->doubleValue();
  if (!std::isfinite(d) || std::fabs(d) > maxCoordinate) return std::nullopt;
  return d;
}

// Takes displays in file order and skips entries that are not objects or have no usable uuid. A
// value that is not an array gives an empty list, not an error.
std::vector<ExportedDisplay> displaysOf(const std::optional<json::Decoder>& value) {
  std::vector<ExportedDisplay> out;
  if (!value || value->kind() != Kind::array) return out;
  std::set<std::string> seen;
  std::size_t visited = 0;
  value->forEachElement([&](const json::Decoder& entry) {
    // Returning ends only this one callback, so later entries still arrive and are skipped here.
    // The visited count also rises for unusable entries, which limits the work on a long list of
    // junk, while the second test limits the result.
    if (visited++ >= maxDisplayEntries || out.size() >= SettingsExport::maxDisplays) return;
    if (entry.kind() != Kind::object) return;
    const auto uuid = textOf(member(entry, "uuid"));
    if (!uuid) return;
    std::string key = cleaned(*uuid);
    // Duplicates are judged by the cleaned uuid, so two raw ids that clean to the same text are
    // one display, and the first one wins.
    if (key.empty() || !seen.insert(key).second) return;
    out.push_back(
        ExportedDisplay{std::move(key), cleaned(textOf(member(entry, "name")).value_or("")),
                        flag(member(entry, "builtIn")), flag(member(entry, "main")),
                        flag(member(entry, "connected")), coordinate(member(entry, "x")),
                        coordinate(member(entry, "y")), coordinate(member(entry, "width")),
                        coordinate(member(entry, "height"))});
  });
  return out;
}

// Docks held only by a preset are enough, so a document whose current arrangement is empty can
// still be imported.
bool hasDocks(const DockSettings& settings) {
  if (!settings.docks.empty()) return true;
  for (const DockPreset& preset : settings.presets)
    if (!preset.content.docks.empty()) return true;
  return false;
}

// What readSettings hands to both readers. The settings have already been through portable(), and
// schema is 3, 4 or 5.
struct InnerRead {
  DockSettings settings;
  std::int64_t dropped = 0;
  std::int64_t schema = 0;
  std::vector<SettingsReadIssue> issues;
};

// A map of text to text at the top of an older document, if "appIconAssets" is one.
std::optional<AppIconAssets::Dictionary> olderIconMap(const json::Decoder& root) {
  const auto value = member(root, "appIconAssets");
  if (!value || value->kind() != Kind::object) return std::nullopt;
  AppIconAssets::Dictionary out;
  // One value that is not text voids the whole map. The caller then skips the early icon check and
  // goes straight on to decoding.
  bool allText = true;
  value->forEachMember([&](std::string_view key, const json::Decoder& text) {
    if (text.kind() != Kind::string)
      allText = false;
    else
      out[std::string(key)] = text.stringValue();
  });
  return allText ? std::optional(std::move(out)) : std::nullopt;
}

// The steps run from cheap to costly: look at the header, check the icons of an older document,
// decode, then validate. Memory exhaustion is passed on as it is in the later steps, because
// catching it as std::exception would report a sound document as invalid.
InnerRead readSettings(std::string_view bytes) {
  using namespace SettingsReader;
  // Holds for a document whose header matches none of the cases below; a tabs header replaces it
  // with 4 or 5.
  std::int64_t schema = 3;
  const Header probed = header(bytes);
  if (std::holds_alternative<Header::NotSettings>(probed.value)) throw ImportError::notAnExport();
  if (const auto* tabs = std::get_if<Header::Tabs>(&probed.value)) {
    if (tabs->version >= 6)
      throw invalid("the settings use tabs schema " + std::to_string(tabs->version) +
                    " of a later version of Pelmora; nothing was taken over");
    // Versions from 6 up were refused just above as later ones, so this catches 3 and lower.
    if (tabs->version != 4 && tabs->version != 5)
      throw invalid("the settings name tabs schema " + std::to_string(tabs->version) +
                    ", which no version wrote");
    schema = tabs->version;
  } else if (const auto* unusable = std::get_if<Header::Unusable>(&probed.value)) {
    throw invalid("the settings have an unusable tabs header: " + unusable->why);
  } else if (std::holds_alternative<Header::OtherSchema>(probed.value)) {
    throw invalid("the settings name a schema that is not the one of Pelmora");
  } else {
    // An older document has its icons checked before the full decode, so a bad icon map is refused
    // first.
    std::optional<json::Document> document;
    try {
      document.emplace(json::Document::parse(bytes));
    } catch (const std::exception& error) {
      throw invalid(describe(error));
    }
    const json::Decoder root = document->root();
    if (root.kind() == Kind::object && !root.keys().empty()) {
      if (auto icons = olderIconMap(root)) {
        // No item is decoded yet, so the list of references is empty here. The check after
        // decoding gets the real references.
        try {
          (void)AppIconAssets::validateImport(*icons, {});
        } catch (const AppIconAssetError& error) {
          throw invalid(describe(error));
        }
      }
    }
  }

  DecodedDocument decoded;
  try {
    decoded = decodeDocument(bytes, unboundSource(), "General");
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw invalid(describe(error));
  }
  // Content beyond a capacity refuses the import as a whole. Only the first entry is named in the
  // message.
  if (!decoded.capacity.empty())
    throw invalid(decoded.capacity.front().path + " " + decoded.capacity.front().reason);
  // The stripped copy is what gets returned, so it is also the one test-encoded below; validation
  // of icons and tabs runs on the settings as decoded.
  DockSettings portableCopy = SettingsExport::portable(decoded.settings);
  try {
    (void)AppIconAssets::validateImport(decoded.settings.appIconAssets,
                                        decoded.settings.appIconReferences());
    decoded.settings.validateTabs();
    (void)SettingsStore::encode(portableCopy);
  } catch (const SettingsStore::StoreError& error) {
    // The size is that of the document rewritten as tabs, which can exceed the limit even if the
    // input did not. The handler for StoreError comes first so that this case gets its own
    // message.
    if (error.kind == SettingsStore::StoreError::Case::tooLarge)
      throw invalid("the settings would be " + std::to_string(error.bytes) +
                    " bytes as tabs; at most " + std::to_string(DockSettings::maxFileSize) +
                    " can be written, and nothing is cut");
    throw invalid(describe(error));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw invalid(describe(error));
  }
  return InnerRead{std::move(portableCopy), decoded.dropped, schema, std::move(decoded.audit)};
}

// The checks run from identity to content: format name, version, settings, then docks. A newer
// version is reported before the settings are touched, since their shape may have changed. App
// details, home directory and displays are optional, and unusable values there become empty.
SettingsExport readEnvelope(const json::Decoder& root) {
  if (textOf(member(root, "format")) != std::string(SettingsExport::formatName))
    throw ImportError::notAnExport();
  const auto version = member(root, "formatVersion");
  if (!version || !isNumber(version->kind())) throw ImportError::notAnExport();
  std::int64_t v = 0;
  if (version->kind() == Kind::signedInteger) {
    v = version->int64Value();
  } else if (version->kind() == Kind::number) {
    // A version written as a floating number passes if it is whole: 1.0 becomes 1, while 1.5 is
    // refused. The bounds of 9.2e18 lie just inside the 64-bit signed range, so the cast that
    // follows is defined.
    const double d = version->doubleValue();
    if (!std::isfinite(d) || std::floor(d) != d || d < -9.2e18 || d > 9.2e18)
      throw ImportError::notAnExport();
    v = static_cast<std::int64_t>(d);
  } else {
    throw ImportError::notAnExport();  // beyond every signed version number
  }
  if (v < 1) throw ImportError::notAnExport();
  if (v > SettingsExport::formatVersion) throw ImportError::newerFormat(v);
  const auto settings = member(root, "settings");
  if (!settings || settings->kind() != Kind::object) throw ImportError::notAnExport();
  // The settings are written out as text again so that readSettings can treat them exactly like
  // the bytes of a bare settings file.
  const std::string inner =
      json::write(json::Coding<json::Value>::decode(*settings), json::WriterOptions::protocol);
  InnerRead read = readSettings(inner);
  if (!hasDocks(read.settings)) throw ImportError::containsNoDocks();

  SettingsExport out;
  if (const auto app = member(root, "app"); app && app->kind() == Kind::object) {
    out.appVersion = cleaned(textOf(member(*app, "version")).value_or(""));
    out.variant = cleaned(textOf(member(*app, "variant")).value_or(""));
  }
  out.homeDirectory = SettingsExport::cleanHome(textOf(member(root, "homeDirectory")));
  out.displays = displaysOf(member(root, "displays"));
  out.settings = std::move(read.settings);
  out.droppedItems = read.dropped;
  out.sourceSchema = read.schema;
  out.readIssues = std::move(read.issues);
  return out;
}

SettingsExport readBare(std::string_view bytes, const json::Decoder& root) {
  const auto docks = member(root, "docks");
  const auto displays = member(root, "displays");
  // Either a non-empty docks array, or no docks key at all and a non-empty displays object. An
  // empty docks array does not fall back to displays.
  const bool accepted =
      (docks && docks->kind() == Kind::array && docks->count() > 0) ||
      (!docks && displays && displays->kind() == Kind::object && !displays->keys().empty());
  if (!accepted) {
    auto isObject = [&](std::string_view key) {
      const auto value = member(root, key);
      return value && value->kind() == Kind::object;
    };
    // Decides which refusal fits. {"docks": []} is recognised as settings and reported as having
    // no docks, while {"docks": 3} with none of the other keys is not taken for settings at all.
    if ((docks && docks->kind() == Kind::array) || isObject("sharedLayout") ||
        isObject("sharedTabs") || isObject("displays")) {
      throw ImportError::containsNoDocks();
    }
    throw ImportError::notAnExport();
  }
  // Names are read from the raw document because portable() clears knownDisplays, so the settings
  // returned by readSettings no longer hold them.
  std::map<std::string, std::string> names;
  if (const auto known = member(root, "knownDisplays"); known && known->kind() == Kind::object) {
    known->forEachMember([&](std::string_view key, const json::Decoder& name) {
      names[cleaned(key)] = cleaned(name.kind() == Kind::string ? name.stringView() : "");
    });
  }
  InnerRead read = readSettings(bytes);
  if (!hasDocks(read.settings)) throw ImportError::containsNoDocks();

  SettingsExport out;
  // A bare file has no display list of its own, so one is built from the displays the settings
  // refer to. Each entry has just its uuid and a name, empty if unknown.
  for (const std::string& key : read.settings.referencedDisplayUUIDs()) {
    if (out.displays.size() >= SettingsExport::maxDisplays) break;
    const auto name = names.find(key);
    out.displays.push_back(ExportedDisplay{key, name == names.end() ? "" : name->second});
  }
  out.settings = std::move(read.settings);
  out.isBareSettingsFile = true;
  out.droppedItems = read.dropped;
  out.sourceSchema = read.schema;
  out.readIssues = std::move(read.issues);
  return out;
}

// The pieces of `rest` between slashes, empty ones dropped.
std::vector<std::string_view> piecesOf(std::string_view rest) {
  // For example, "a//b/" gives "a" and "b". The views point into the caller's text and must not
  // outlive it.
  std::vector<std::string_view> out;
  for (std::size_t start = 0; start < rest.size();) {
    std::size_t end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    if (end > start) out.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// Combines three steps: complete the display list, strip the settings, and rewrite paths that lead
// through a container's links. The source settings stay untouched.
SettingsExport SettingsExport::make(const DockSettings& from, std::vector<ExportedDisplay> displays,
                                    const std::string& homeDirectory,
                                    const std::optional<std::string>& containerDirectory,
                                    const std::set<std::string>& containerLinks,
                                    std::string appVersion, std::string variant) {
  // Displays passed in take precedence. Referenced ones fill the places left, lowest uuid first,
  // so with two places free and five undescribed displays the first two are added.
  if (displays.size() > maxDisplays) displays.resize(maxDisplays);
  std::set<std::string> described;
  for (const ExportedDisplay& display : displays) described.insert(display.uuid);
  for (const std::string& key : from.referencedDisplayUUIDs()) {  // ascending
    if (displays.size() >= maxDisplays) break;
    if (described.contains(key)) continue;
    // Looked up in the source settings, since portable() empties this map in the copy made below.
    const auto name = from.knownDisplays.find(key);
    displays.push_back(
        ExportedDisplay{key, name == from.knownDisplays.end() ? std::string() : name->second});
  }

  DockSettings settings = portable(from);
  settings.reclaimAppIconAssets();

  if (containerDirectory) {
    const std::string home = cleanHome(homeDirectory);
    const std::string container = cleanHome(containerDirectory);
    if (!home.empty() && !container.empty()) {
      // cleanHome has removed trailing slashes, so the prefix ends in exactly one. That slash
      // keeps a sibling apart: container "/h/u/c" does not match the path "/h/u/cat/a".
      const std::string prefix = container + "/";
      settings = settings.compactMapAllItems([&](const DockItem& item) {
        std::optional<DockItem> out = item;
        // A path with "." or ".." pieces may leave the container whatever its prefix says.
        if (!item.path || !item.path->starts_with(prefix) || hasDotPiece(*item.path)) return out;
        const std::string_view rest = std::string_view(*item.path).substr(prefix.size());
        // Only the first piece decides. With home "/h/u", container "/h/u/c" and the link
        // "Desktop", the path "/h/u/c/Desktop/a" becomes "/h/u/Desktop/a", while "/h/u/c/Other/a"
        // stays as it is.
        const auto pieces = piecesOf(rest);
        if (!pieces.empty() && containerLinks.contains(std::string(pieces.front())))
          out->path = home + "/" + std::string(rest);
        return out;
      });
    }
  }

  SettingsExport out;
  out.appVersion = std::move(appVersion);
  out.variant = std::move(variant);
  out.homeDirectory = homeDirectory;
  out.displays = std::move(displays);
  out.settings = std::move(settings);
  return out;
}

std::string SettingsExport::encoded() const {
  // Works on a copy because the method is const and reclaiming changes the settings. The icon
  // check that follows is called for the exception it may throw.
  DockSettings copy = settings;
  copy.reclaimAppIconAssets();
  (void)AppIconAssets::validateImport(copy.appIconAssets, copy.appIconReferences());

  // The settings' own encoding already keeps Booleans, integers and doubles apart, so the value
  // is written as it stands: a write and parse in between would give the same bytes.
  json::Value inner = copy.encode();
  if (!inner.isObject()) throw ImportError::invalidSettings("settings do not encode to an object");
  // Removes the excluded keys at the top level of the settings only; a nested member of the same
  // name stays.
  std::erase_if(inner.asObject(), [](const json::Value::Member& member) {
    for (std::string_view key : excludedKeys)
      if (member.first == key) return true;
    return false;
  });

  json::Value list = json::Value::array();
  for (const ExportedDisplay& display : displays) list.push(display.encode());
  json::Value app = json::Value::object();
  app.set("version", appVersion);
  app.set("variant", variant);

  json::Value document = json::Value::object();
  document.set("format", formatName);
  document.set("formatVersion", formatVersion);
  document.set("app", std::move(app));
  document.set("homeDirectory", homeDirectory);
  document.set("displays", std::move(list));
  document.set("settings", std::move(inner));
  std::string bytes = json::write(document, json::WriterOptions::exportDocument);
  // The same limit decode() applies to its input, so an export is never written that decode()
  // would turn away for its size.
  if (bytes.size() > static_cast<std::size_t>(DockSettings::maxFileSize))
    throw ImportError::tooLarge();
  return bytes;
}

// Without a message, the name of the case serves as the text.
SettingsExport::ImportError::ImportError(Case kind, std::string message)
    : Error(message.empty() ? std::string(caseName(kind)) : message), kind(kind) {}

SettingsExport::ImportError SettingsExport::ImportError::newerFormat(std::int64_t version) {
  ImportError out(Case::newerFormat);
  out.version = version;
  return out;
}

SettingsExport::ImportError SettingsExport::ImportError::invalidSettings(std::string reason) {
  // The message takes a copy of the reason, which leaves the original intact for the move on the
  // next line. An empty reason gives the message "invalidSettings" but stays empty in the field.
  ImportError out(Case::invalidSettings, reason.empty() ? "invalidSettings" : reason);
  out.reason = std::move(reason);
  return out;
}

// The size is checked before parsing, so an oversized input costs no parse. A root that is not an
// object counts as not being JSON of the expected kind.
SettingsExport SettingsExport::decode(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(DockSettings::maxFileSize))
    throw ImportError::tooLarge();
  // The optional lets the document be built inside the try block and still live for the reads
  // after it.
  std::optional<json::Document> document;
  try {
    document.emplace(json::Document::parse(bytes));
  } catch (const Error&) {
    throw ImportError::notJSON();
  }
  const json::Decoder root = document->root();
  if (root.kind() != Kind::object) throw ImportError::notJSON();
  // The mere presence of "format" decides. A wrong or non-text value is therefore refused by
  // readEnvelope and not retried as a bare file.
  if (!root.keys().empty() && root.contains("format")) return readEnvelope(root);
  return readBare(bytes, root);
}

// Used by both export and import, so machine-bound values are dropped even if the incoming
// document has them. The callback returns a value for each item, so only bookmarks go and no item
// is lost.
DockSettings SettingsExport::portable(const DockSettings& settings) {
  DockSettings out = settings.compactMapAllItems([](const DockItem& item) {
    DockItem copy = item;
    copy.bookmark.reset();
    return std::optional<DockItem>(std::move(copy));
  });
  // Resetting from a default-constructed object keeps these values in step with the defaults the
  // type declares. A new machine-bound setting has to be added to this list, or it will travel
  // with exports.
  const DockSettings fresh;
  out.hideSystemDock = fresh.hideSystemDock;
  out.pinSystemDock = fresh.pinSystemDock;
  out.pinSystemDockDisplayUUID = fresh.pinSystemDockDisplayUUID;
  out.systemDockEdgeChoice = fresh.systemDockEdgeChoice;
  out.assistantAccess = fresh.assistantAccess;
  out.didInitialImport = fresh.didInitialImport;
  out.didOnboard = fresh.didOnboard;
  out.knownDisplays.clear();
  out.displayIdentities.clear();
  out.displayArrangements = DisplayArrangements{};
  out.offerLoginAtFirstSetup = false;
  return out;
}

// Compares whole pieces: "/a/../b" matches, "/a/..b" and "/a.b" do not. The loop also runs with
// start equal to the size, where the last piece is empty, and ends after it.
bool SettingsExport::hasDotPiece(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view piece = path.substr(start, end - start);
    if (piece == "." || piece == "..") return true;
    start = end + 1;
  }
  return false;
}

// Returns an absolute path without trailing slashes, or an empty string if the path is unusable.
// Callers take empty to mean there is no home directory.
std::string SettingsExport::cleanHome(const std::optional<std::string>& path) {
  if (!path || path->empty() || path->front() != '/' || path->size() > 4096) return {};
  if (hasDotPiece(*path)) return {};
  // The unsigned type matters: where char is signed, the bytes of non-ASCII UTF-8 would be
  // negative and count as control characters.
  for (const unsigned char c : *path)
    if (c < 0x20 || c == 0x7F) return {};
  std::string out = *path;
  while (out.size() >= 2 && out.back() == '/') out.pop_back();
  // Counts the pieces, treating repeated slashes as one. At least two are required, so
  // "/Users/me/" gives "/Users/me", while "/" and "/Users" give an empty string.
  std::size_t pieces = 0;
  for (std::size_t i = 0; i < out.size();) {
    while (i < out.size() && out[i] == '/') ++i;
    if (i < out.size()) ++pieces;
    while (i < out.size() && out[i] != '/') ++i;
  }
  return pieces >= 2 ? out : std::string();
}

}  // namespace vidoduro
