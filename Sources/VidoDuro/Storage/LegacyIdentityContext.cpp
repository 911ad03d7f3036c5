/*
 * Gives entries of older settings documents that lack an id, or repeat one, an id computed from
 * the source and a key text, and later reports which filled-in ids survived into the result. The
 * context travels inside the decoder's context as a shared pointer, is asked for ids while entries
 * are being decoded, and records the missing ones it supplied. Both kinds of id come from the same
 * name-based hash, so reading the same source again yields the same values. The audit belongs
 * after decoding, because it compares the recorded ids with those present in the finished
 * document.
 */
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"

#include <array>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/DockSettingsLimits.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/FilePath.hpp"

namespace vidoduro {

namespace {

bool isFileURL(const URL& url) {
  if (url.scheme.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(url.scheme[i])) != "file"[i]) return false;
  }
  return true;
}

// Writes the length as eight bytes, highest first, and then the text: "ab" becomes seven zero
// bytes, a 2, and the two letters. The count keeps neighbouring texts apart, so the pairs ("ab",
// "c") and ("a", "bc") hash differently.
void appendCounted(std::vector<std::uint8_t>& bytes, std::string_view text) {
  const std::uint64_t n = text.size();
  for (int shift = 56; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(n >> shift));
  bytes.insert(bytes.end(), text.begin(), text.end());
}

}  // namespace

const URL& SettingsReader::unboundSource() {
  static const URL url = *URL::parse(unboundSourceText);
  return url;
}

Uuid SettingsReader::deterministicID(const URL& sourceURL, std::string_view path) {
  const std::string source = isFileURL(sourceURL)
                                 ? FilePath::standardized(FilePath::percentDecoded(sourceURL.path))
                                 : sourceURL.absoluteString();
  static constexpr std::string_view ns = "pelmora-tabs-v4";
  std::vector<std::uint8_t> bytes(ns.begin(), ns.end());
  // The zero byte ends the namespace text. Changing that text, this byte or the order of the two
  // counted fields changes the derived ids of every source.
  bytes.push_back(0);
  appendCounted(bytes, source);
  appendCounted(bytes, path);
  return Uuid::nameBased(std::span<const std::uint8_t>(bytes));
}

LegacyIdentityContext::LegacyIdentityContext(URL sourceURL, std::string_view defaultTabName)
    : sourceURL(std::move(sourceURL)),
      defaultTabName(TextHygiene::clipped(TextHygiene::clean(defaultTabName),
                                          DockSettingsLimits::maxNameLength)) {}

LegacyIdentityContext* LegacyIdentityContext::of(const json::Decoder& decoder) {
  // The pointer handed out owns nothing; it stays valid while some shared pointer, such as the one
  // in the decoding context, keeps the object alive.
  const auto* context = decoder.contextValue<std::shared_ptr<LegacyIdentityContext>>(contextKey);
  return context ? context->get() : nullptr;
}

json::Context LegacyIdentityContext::makeContext(
    const std::shared_ptr<LegacyIdentityContext>& context, const json::Context* parent) {
  json::Context out(parent);
  out.set(std::string(contextKey), context);
  return out;
}

DockTabSet LegacyIdentityContext::legacySet(DockLayout layout) {
  const Uuid tabID = Uuid::random();
  const Uuid setID = Uuid::random();
  placeholders.insert(tabID);
  placeholders.insert(setID);
  DockTab tab{.id = tabID,
              .name = defaultTabName,
              .color = std::nullopt,
              .runningApps = RunningAppsChoice::inherit,
              .contentRevision = 0,
              .layout = std::move(layout)};
  return DockTabSet{setID, tabID, {std::move(tab)}};
}

Uuid LegacyIdentityContext::missingID(std::string_view path) {
  const Uuid id = SettingsReader::deterministicID(sourceURL, "decode:" + std::string(path));
  supplied.emplace_back(path.empty() ? std::string("id") : std::string(path) + ".id", id);
  return id;
}

Uuid LegacyIdentityContext::replacementID(std::string_view key,
                                          const std::set<Uuid>& avoiding) const {
  const std::string base = std::string(key) + "#repeated-id";
  Uuid candidate = SettingsReader::deterministicID(sourceURL, base);
  // Ends because the set is finite and each round tries a new text. The result depends on the
  // arguments and source alone, so a caller must add it to the set before asking again with the
  // same key, or it gets the same id twice.
  for (std::uint64_t n = 1; avoiding.count(candidate) != 0; ++n) {
    candidate = SettingsReader::deterministicID(sourceURL, base + "#" + std::to_string(n));
  }
  return candidate;
}

bool LegacyIdentityContext::isCanonical(const CodingPath& path) {
  for (const auto& key : path) {
    if (!key.isIndex() && (key.text() == "sharedTabs" || key.text() == "ownTabs")) return true;
  }
  return false;
}

std::vector<SettingsReadIssue> LegacyIdentityContext::audit(
    const std::set<Uuid>& presentIDs) const {
  std::vector<SettingsReadIssue> out;
  for (const auto& [path, id] : supplied) {
    // An id that was supplied but whose entry was later dropped or given another id is left out of
    // the report.
    if (presentIDs.count(id) != 0)
      out.push_back(SettingsReadIssue{path, std::string(suppliedReason), 0});
  }
  out.insert(out.end(), repairs.begin(), repairs.end());
  return out;
}

std::vector<SettingsReadIssue> LegacyIdentityContext::audit(const DockSettings& decoded) const {
  // A current document supplies no ids: nothing to look for among its tiles.
  if (supplied.empty()) return repairs;
  std::set<Uuid> present;
  for (const DockConfig& dock : decoded.docks) present.insert(dock.id);
  for (const DockPreset& preset : decoded.presets) {
    for (const DockConfig& dock : preset.content.docks) present.insert(dock.id);
  }
  for (const TabLayoutRecord& record : decoded.tabLayouts(true)) {
    for (const DockItem& item : record.layout.allItems()) present.insert(item.id);
  }
  return audit(present);
}

}  // namespace vidoduro
