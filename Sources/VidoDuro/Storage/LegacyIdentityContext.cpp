#include "VidoDuro/Storage/LegacyIdentityContext.hpp"

#include <array>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/DockSettingsLimits.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"

namespace vidoduro {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The path with "." and ".." segments resolved, repeated slashes collapsed and a trailing slash
// dropped, as a file URL's standardized path reads.
std::string standardized(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view s : segments) {
    out += '/';
    out += s;
  }
  if (out.empty()) out = "/";
  return out;
}

bool isFileURL(const URL& url) {
  if (url.scheme.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(url.scheme[i])) != "file"[i]) return false;
  }
  return true;
}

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
  const std::string source = isFileURL(sourceURL) ? standardized(percentDecoded(sourceURL.path))
                                                  : sourceURL.absoluteString();
  static constexpr std::string_view ns = "pelmora-tabs-v4";
  std::vector<std::uint8_t> bytes(ns.begin(), ns.end());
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
    if (presentIDs.count(id) != 0)
      out.push_back(SettingsReadIssue{path, std::string(suppliedReason), 0});
  }
  out.insert(out.end(), repairs.begin(), repairs.end());
  return out;
}

std::vector<SettingsReadIssue> LegacyIdentityContext::audit(const DockSettings& decoded) const {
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
