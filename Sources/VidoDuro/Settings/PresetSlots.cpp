// The preset slots of a document: finding, naming, clearing, saving and loading presets.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

bool isTrimmed(char32_t scalar) {
  return scalar == U'\t' ||
         unicode::generalCategory(scalar) == unicode::GeneralCategory::spaceSeparator;
}

// `text` without the space separators and tabs at either end.
std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last kept scalar
  bool seenKept = false;
  for (std::size_t i = 0; i < text.size();) {
    const unicode::DecodedScalar d = unicode::decodeScalar(text, i);
    if (!isTrimmed(d.scalar)) {
      if (!seenKept) begin = i;
      seenKept = true;
      end = i + d.length;
    }
    i += d.length;
  }
  return seenKept ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::vector<DockPreset>::iterator findSlot(std::vector<DockPreset>& presets, std::int64_t slot) {
  return std::find_if(presets.begin(), presets.end(),
                      [&](const DockPreset& p) { return p.slot == slot; });
}

}  // namespace

const DockPreset* DockSettings::preset(std::int64_t slot) const {
  for (const DockPreset& p : presets) {
    if (p.slot == slot) return &p;
  }
  return nullptr;
}

std::string DockSettings::uniquePresetName(std::string_view name,
                                           const std::optional<std::int64_t>& excludingSlot) const {
  const std::string base = trimmed(TextHygiene::clipped(TextHygiene::clean(name), maxNameLength));
  if (base.empty()) return base;
  // Stored names are compared as stored, ignoring letter case.
  std::set<std::string, unicode::CanonicalLess> taken;
  for (const DockPreset& p : presets) {
    if (!excludingSlot || p.slot != *excludingSlot) taken.insert(unicode::lower(p.name));
  }
  if (taken.count(unicode::lower(base)) == 0) return base;
  // Each taken name blocks at most one candidate, so this ends after at most taken.size() tries.
  for (std::int64_t n = 2;; ++n) {
    const std::string suffix = " " + std::to_string(n);
    std::string candidate =
        TextHygiene::clipped(base, maxNameLength - static_cast<std::int64_t>(suffix.size())) +
        suffix;
    if (taken.count(unicode::lower(candidate)) == 0) return candidate;
  }
}

std::optional<DockPreset> DockSettings::clearPreset(std::int64_t slot) {
  const auto at = findSlot(presets, slot);
  if (at == presets.end()) return std::nullopt;
  DockPreset removed = std::move(*at);
  presets.erase(at);
  return removed;
}

void DockSettings::renamePreset(std::int64_t slot, std::string_view to) {
  const auto at = findSlot(presets, slot);
  if (at != presets.end()) at->name = uniquePresetName(to, slot);
}

}  // namespace vidoduro
