// The preset slots of a document: finding, naming, clearing, saving and loading presets.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

// The tab is named separately because Unicode classes it as a control character, not a space
// separator. Line breaks are not trimmed, while a no-break space is.
bool isTrimmed(char32_t scalar) {
  return scalar == U'\t' ||
         unicode::generalCategory(scalar) == unicode::GeneralCategory::spaceSeparator;
}

// `text` without the space separators and tabs at either end.
std::string trimmed(std::string_view text) {
  // Both offsets count bytes. For " a b " the first kept scalar sets begin to 1 and the last sets
  // end to 4, giving "a b" with the inner space intact.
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

// The iterator points into `presets`, so adding or erasing a preset can invalidate it.
std::vector<DockPreset>::iterator findSlot(std::vector<DockPreset>& presets, std::int64_t slot) {
  return std::find_if(presets.begin(), presets.end(),
                      [&](const DockPreset& p) { return p.slot == slot; });
}

bool isPresetSlot(std::int64_t slot) {
  return slot >= DockSettings::firstPresetSlot && slot <= DockSettings::lastPresetSlot;
}

}  // namespace

const DockPreset* DockSettings::preset(std::int64_t slot) const {
  for (const DockPreset& p : presets) {
    if (p.slot == slot) return &p;
  }
  return nullptr;
}

std::string DockSettings::uniquePresetName(std::string_view name, const LowercasedNames& taken) {
  // Trimming comes last because clipping can leave a space at the new end. An empty name is
  // returned even if taken, so several presets may be unnamed.
  const std::string base = trimmed(TextHygiene::clipped(TextHygiene::clean(name), maxNameLength));
  if (base.empty() || taken.count(unicode::lower(base)) == 0) return base;
  // Each taken name blocks at most one candidate, so this ends after at most taken.size() tries.
  for (std::int64_t n = 2;; ++n) {
    // With "work" and "work 2" taken, "Work" becomes "Work 3". The suffix is plain ASCII, so its
    // byte count is its length, and the base is clipped by that much to keep the whole name within
    // the limit.
    const std::string suffix = " " + std::to_string(n);
    std::string candidate =
        TextHygiene::clipped(base, maxNameLength - static_cast<std::int64_t>(suffix.size())) +
        suffix;
    if (taken.count(unicode::lower(candidate)) == 0) return candidate;
  }
}

std::string DockSettings::uniquePresetName(std::string_view name,
                                           const std::optional<std::int64_t>& excludingSlot) const {
  // Stored names are compared as stored, not cleaned.
  LowercasedNames taken;
  for (const DockPreset& p : presets) {
    // Leaving out the preset being renamed lets it keep its own name without gaining a number.
    if (!excludingSlot || p.slot != *excludingSlot) taken.insert(unicode::lower(p.name));
  }
  return uniquePresetName(name, taken);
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

std::optional<std::int64_t> DockSettings::loadedPresetSlot() const {
  // The settings are captured as they stand and compared exactly, so one differing field means no
  // preset counts as loaded; presetDecision then asks instead of loading automatically. If several
  // presets are equal, the first in the list is reported.
  const PresetContent current(*this);
  for (const DockPreset& p : presets) {
    if (p.content == current) return p.slot;
  }
  return std::nullopt;
}

DockSettings DockSettings::presetCandidate(std::int64_t slot,
                                           const std::optional<std::string>& name) const {
  // Builds the saved result on a copy, so that storePreset can test it before anything is
  // replaced.
  DockSettings copy = *this;
  PresetContent content = PresetContent(*this).normalized();
  const auto at = findSlot(copy.presets, slot);
  if (at != copy.presets.end()) {
    // The slot keeps its name unless a new one is given, its display sets and its targets.
    at->content = std::move(content);
    if (name) at->name = uniquePresetName(*name, slot);
  } else {
    copy.presets.push_back(DockPreset{.slot = slot,
                                      .name = uniquePresetName(name.value_or(""), slot),
                                      .displaySets = {},
                                      .content = std::move(content),
                                      .openOnLoad = {}});
  }
  // The whole copy is normalised, not just the saved slot, so saving can also adjust the current
  // settings.
  copy.normalize();
  return copy;
}

// Reports a slot out of range by returning false and does not try to encode the result, whereas
// storePreset throws and does.
bool DockSettings::savePreset(std::int64_t slot, const std::optional<std::string>& name) {
  if (!isPresetSlot(slot)) return false;
  *this = presetCandidate(slot, name);
  return true;
}

void DockSettings::storePreset(std::int64_t slot, const std::optional<std::string>& name) {
  if (!isPresetSlot(slot)) throw TabError::invalidStructure("presets.slot");
  // The candidate is encoded only to see whether that succeeds, and the output is discarded. If
  // encoding throws, the assignment is not reached and the document stays as it was.
  DockSettings candidate = presetCandidate(slot, name);
  (void)SettingsStore::encode(candidate);
  *this = std::move(candidate);
}

bool DockSettings::loadPreset(std::int64_t slot) {
  const DockPreset* p = preset(slot);
  if (!p) return false;
  // The preset lives inside the document about to be overwritten, so its content is copied out
  // first.
  const PresetContent content = p->content;
  content.apply(*this);
  normalize();
  return true;
}

bool DockSettings::setOpenOnLoad(const std::vector<DockItem>& items, std::int64_t forPreset) {
  const auto at = findSlot(presets, forPreset);
  if (at == presets.end()) return false;
  // Replaces the preset's earlier targets instead of adding to them.
  at->openOnLoad = DockPreset::cleanedTargets(items);
  return true;
}

}  // namespace vidoduro
