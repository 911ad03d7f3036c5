#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Support/CodingPath.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

struct DockSettings;

namespace SettingsReader {

// The text of the source that stands for settings bytes that come from no file.
inline constexpr std::string_view unboundSourceText = "pelmora-unbound:settings";
// The URL of unboundSourceText; made once, safely from any thread.
const URL& unboundSource();

// A name-based identity derived from a source and a key text: the same pair always gives the
// same UUID (version 8). For a file URL the source is its percent-decoded path with "." and ".."
// segments resolved, so different spellings of one file agree; any other URL counts by its text.
Uuid deterministicID(const URL& sourceURL, std::string_view path);

}  // namespace SettingsReader

// What one decode of an older document needs to give entries their identities: every missing or
// repeated ID gets one derived from the source file and the entry's place, the same on every read
// of the same file, and what was supplied or repaired is kept for the read's audit.
//
// One context belongs to one decode on one thread (not locked). It travels in the decoding
// context under `contextKey` as std::shared_ptr<LegacyIdentityContext>.
class LegacyIdentityContext {
 public:
  static constexpr std::string_view contextKey = "Pelmora.legacyIdentityContext";
  static constexpr std::string_view suppliedReason = "missing ID supplied deterministically";

  // `defaultTabName` is cleaned and clipped to the name limit here.
  LegacyIdentityContext(URL sourceURL, std::string_view defaultTabName);

  const URL sourceURL;
  const std::string defaultTabName;
  std::set<Uuid> placeholders;                         // ids handed out by legacySet
  std::vector<std::pair<std::string, Uuid>> supplied;  // (path of the id field, id), in order
  std::vector<SettingsReadIssue> repairs;
  std::vector<SettingsReadIssue> capacity;
  std::vector<std::int64_t> presetSourceIndices;

  // The context in the decoder's context, or nullptr.
  static LegacyIdentityContext* of(const json::Decoder& decoder);
  // A decoding context holding the given context.
  static json::Context makeContext(const std::shared_ptr<LegacyIdentityContext>& context,
                                   const json::Context* parent = nullptr);

  // A one-tab set around a layout read from an older document: fresh random set and tab ids (both
  // recorded as placeholders), the default tab name, no colour, `inherit`, revision 0.
  DockTabSet legacySet(DockLayout layout);
  // The deterministic id of an entry without one at `path` ("decode:" + path); records it as
  // supplied under path + ".id" ("id" for the empty path).
  Uuid missingID(std::string_view path);
  // A deterministic id for an entry whose id repeats one in `avoiding`: key + "#repeated-id",
  // then key + "#repeated-id#1", "#2"... until one is not in the set. Records nothing.
  Uuid replacementID(std::string_view key, const std::set<Uuid>& avoiding) const;
  // Whether a coding path lies inside the tabs part of a document (a key "sharedTabs" or
  // "ownTabs").
  static bool isCanonical(const CodingPath& path);

  // The audit entries for the supplied ids still present among `presentIDs` (in the order they
  // were supplied), followed by the repairs.
  std::vector<SettingsReadIssue> audit(const std::set<Uuid>& presentIDs) const;
  // The same, with the ids present in a decoded document: every dock of the document and of its
  // presets, and every tile and group member of every tab, presets included.
  std::vector<SettingsReadIssue> audit(const DockSettings& decoded) const;
};

}  // namespace vidoduro
