/*
 * Proposes a display of this computer for each display the exported settings refer to. The
 * referenced displays become a Matcher's sources, and five passes run over them from the strongest
 * evidence to the weakest. A pass considers only sources that are still open, and a matched
 * display leaves the remaining ones, so it serves one source at most. The order of the passes
 * matters, because each match narrows what later passes can find. A source without a match is
 * proposed as keep.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "VidoDuro/Exchange/SettingsImport.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::SettingsImport {
namespace {

bool isTrimmed(char32_t scalar) {
  return scalar == U'\t' ||
         unicode::generalCategory(scalar) == unicode::GeneralCategory::spaceSeparator;
}

// The name lower-cased and composed, with tabs and space separators trimmed at both ends (line
// breaks stay). Canonically equal names give the same key.
std::string nameKey(const ExportedDisplay& display) {
  // Composed before lower-casing so that equal names start alike, and again because lower-casing
  // can leave decomposed text. "E" with a combining acute and the single letter "É" both end as
  // "é".
  const std::string text = unicode::nfc(unicode::lower(unicode::nfc(display.name)));
  // These start crossed over, so a name of nothing but blanks leaves begin above end and gives the
  // empty key, which the name passes skip.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const unicode::DecodedScalar d = unicode::decodeScalar(text, at);
    if (!isTrimmed(d.scalar)) {
      begin = std::min(begin, at);
      end = at + d.length;
    }
    at += d.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string();
}

// Left to right, then by key; used with a stable sort.
bool inDisplayOrder(const ExportedDisplay& a, const ExportedDisplay& b) {
  // A display without an origin sorts as if at 0, and the key settles ties, so the order does not
  // depend on the input's.
  const double ax = a.x.value_or(0);
  const double bx = b.x.value_or(0);
  if (ax != bx) return ax < bx;
  return a.uuid < b.uuid;
}

bool sameRoundedSize(const ExportedDisplay& a, const ExportedDisplay& b) {
  if (!a.width || !a.height || !b.width || !b.height) return false;
  return std::round(*a.width) == std::round(*b.width) &&
         std::round(*a.height) == std::round(*b.height);
}

struct Assignment {
  std::string display;
  DisplayMatchReason reason;
};

class Matcher {
 public:
  Matcher(std::vector<ExportedDisplay> sources, std::vector<ExportedDisplay> remaining)
      : sources_(std::move(sources)), remaining_(std::move(remaining)) {}

  // A snapshot: later assignments do not shrink a list already returned. Its pointers stay valid
  // because sources_ does not change after construction.
  std::vector<const ExportedDisplay*> open() const {
    std::vector<const ExportedDisplay*> out;
    for (const ExportedDisplay& source : sources_)
      if (!assigned_.contains(source.uuid)) out.push_back(&source);
    return out;
  }

  void take(const ExportedDisplay& source, const ExportedDisplay& display,
            DisplayMatchReason reason) {
    const std::string key = display.uuid;  // `display` may live in remaining_
    assigned_[source.uuid] = Assignment{key, reason};
    // Erasing shifts the vector, so `display` and pointers into remaining_ may no longer be used
    // once this has run. The passes therefore collect them anew for each source.
    std::erase_if(remaining_, [&](const ExportedDisplay& d) { return d.uuid == key; });
  }

  void sameUUID() {
    for (const ExportedDisplay* source : open()) {
      const auto found = std::find_if(remaining_.begin(), remaining_.end(),
                                      [&](const auto& d) { return d.uuid == source->uuid; });
      if (found != remaining_.end()) take(*source, *found, DisplayMatchReason::sameUUID);
    }
  }

  void builtIn() {
    std::vector<const ExportedDisplay*> sources;
    for (const ExportedDisplay* source : open())
      if (source->builtIn) sources.push_back(source);
    std::vector<const ExportedDisplay*> here;
    for (const ExportedDisplay& display : remaining_)
      if (display.builtIn) here.push_back(&display);
    // With two built-in displays on either side the flag alone cannot tell which belongs to which,
    // so nothing is matched.
    if (sources.size() == 1 && here.size() == 1)
      take(*sources.front(), *here.front(), DisplayMatchReason::builtIn);
  }

  // Sources go left to right and each takes the leftmost candidate still free, so twins keep their
  // arrangement: sources at x 0 and 1920 go to displays at -1920 and 0, in that order.
  void nameAndSize() {
    std::vector<const ExportedDisplay*> sources = open();
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto* a, const auto* b) { return inDisplayOrder(*a, *b); });
    for (const ExportedDisplay* source : sources) {
      const std::string key = keyOf(*source);
      if (key.empty()) continue;
      // Copies, not pointers, so sorting them leaves remaining_ in its order and the chosen one
      // outlives the erasure in take.
      std::vector<ExportedDisplay> candidates;
      for (const ExportedDisplay& display : remaining_)
        if (keyOf(display) == key && sameRoundedSize(*source, display))
          candidates.push_back(display);
      if (candidates.empty()) continue;
      std::stable_sort(candidates.begin(), candidates.end(), inDisplayOrder);
      take(*source, candidates.front(), DisplayMatchReason::nameAndSize);
    }
  }

  void name() {
    for (const ExportedDisplay* source : open()) {
      const std::string key = keyOf(*source);
      if (key.empty()) continue;
      std::vector<const ExportedDisplay*> candidates;
      for (const ExportedDisplay& display : remaining_)
        if (keyOf(display) == key) candidates.push_back(&display);
      std::size_t namesakes = 0;
      for (const ExportedDisplay* other : open())
        if (keyOf(*other) == key) ++namesakes;
      // Without a size to tell twins apart, a name counts only when one open source and one
      // remaining display carry it. Two sources of the same name both stay open.
      if (candidates.size() == 1 && namesakes == 1)
        take(*source, *candidates.front(), DisplayMatchReason::name);
    }
  }

  void mainFallback(const std::vector<ExportedDisplay>& here, const std::set<std::string>& docked) {
    // Runs only when no earlier pass matched anything, so it assigns a single source and `here`
    // still agrees with remaining_.
    if (!assigned_.empty() || here.empty() || sources_.empty()) return;
    const auto mainHere = std::find_if(here.begin(), here.end(), [](auto& d) { return d.main; });
    const ExportedDisplay& display = mainHere != here.end() ? *mainHere : here.front();
    std::vector<const ExportedDisplay*> candidates;
    // Sources that carry the settings' own docks go before those referenced only elsewhere. Among
    // the candidates the main display wins, else the first.
    for (const ExportedDisplay& source : sources_)
      if (docked.contains(source.uuid)) candidates.push_back(&source);
    if (candidates.empty())
      for (const ExportedDisplay& source : sources_) candidates.push_back(&source);
    const auto mainThere =
        std::find_if(candidates.begin(), candidates.end(), [](auto* s) { return s->main; });
    take(mainThere != candidates.end() ? **mainThere : *candidates.front(), display,
         DisplayMatchReason::mainFallback);
  }

  // Name keys by name: each distinct name is folded once.
  const std::string& keyOf(const ExportedDisplay& display) {
    auto found = keys_.find(display.name);
    // Map nodes do not move, so the returned reference survives later insertions.
    if (found == keys_.end()) found = keys_.emplace(display.name, nameKey(display)).first;
    return found->second;
  }

  const std::vector<ExportedDisplay>& sources() const { return sources_; }
  const std::map<std::string, Assignment>& assignments() const { return assigned_; }

 private:
  std::vector<ExportedDisplay> sources_;
  std::vector<ExportedDisplay> remaining_;
  std::map<std::string, Assignment> assigned_;  // by source key
  std::map<std::string, std::string> keys_;
};

}  // namespace

std::vector<DisplayProposal> proposeDisplays(const SettingsExport& export_,
                                             const ImportContext& context) {
  const DockSettings& settings = export_.settings;
  const std::set<std::string> referenced = settings.referencedDisplayUUIDs();

  std::vector<ExportedDisplay> sources;
  std::set<std::string> described;
  for (const ExportedDisplay& display : export_.displays) {
    if (!referenced.contains(display.uuid)) continue;
    sources.push_back(display);
    described.insert(display.uuid);
  }
  // A key the export does not describe gets a placeholder without a name or size. Only the
  // sameUUID and mainFallback passes can match it.
  for (const std::string& key : referenced)  // ascending
    if (!described.contains(key)) sources.push_back(ExportedDisplay{key, ""});

  std::map<std::string, std::int64_t> dockCounts;
  std::set<std::string> docked;  // keys of the settings' own docks
  for (const DockConfig& dock : settings.docks) {
    ++dockCounts[dock.displayUUID];
    docked.insert(dock.displayUUID);
  }
  // Preset docks add to the counts but not to `docked`, which steers the fallback by the settings'
  // own docks alone.
  for (const DockPreset& preset : settings.presets)
    for (const DockConfig& dock : preset.content.docks) ++dockCounts[dock.displayUUID];

  Matcher matcher(std::move(sources), context.displays);
  matcher.sameUUID();
  matcher.builtIn();
  matcher.nameAndSize();
  matcher.name();
  matcher.mainFallback(context.displays, docked);

  std::vector<DisplayProposal> out;
  out.reserve(matcher.sources().size());
  for (const ExportedDisplay& source : matcher.sources()) {
    DisplayProposal proposal{source, DisplayResolution::keep(), std::nullopt, 0};
    if (const auto a = matcher.assignments().find(source.uuid); a != matcher.assignments().end()) {
      proposal.resolution = DisplayResolution::display(a->second.display);
      proposal.reason = a->second.reason;
    }
    if (const auto count = dockCounts.find(source.uuid); count != dockCounts.end())
      proposal.dockCount = count->second;
    out.push_back(std::move(proposal));
  }
  return out;
}

}  // namespace vidoduro::SettingsImport
