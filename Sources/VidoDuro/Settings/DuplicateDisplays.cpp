// Duplicate display records: which records of the known-display registry name one monitor, what
// proves two records are different monitors, which key survives, and the order of the passes
// run when the app reports the connected displays. Every merge is mergeDisplay's, with default
// docks on a taken edge collapsed; a refused merge leaves both records as they are.
#include <algorithm>
#include <deque>
#include <set>
#include <utility>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"

namespace vidoduro {

namespace {

using DisplayKeys::KeySet;

// Two display keys, unordered: `a` is never after `b`.
struct DisplayPair {
  std::string a;
  std::string b;

  // Ordering the two keys makes (x, y) and (y, x) the same element of a set, so callers can look a
  // pair up without caring which key comes first.
  DisplayPair(const std::string& x, const std::string& y) {
    const bool inOrder = unicode::canonicalCompare(x, y) <= 0;
    a = inOrder ? x : y;
    b = inOrder ? y : x;
  }
  // Uses the canonical comparison, as the constructor does; a plain string comparison here could
  // treat two spellings of one key as different pairs.
  bool operator<(const DisplayPair& other) const {
    if (const int c = unicode::canonicalCompare(a, other.a); c != 0) return c < 0;
    return unicode::canonicalCompare(b, other.b) < 0;
  }
};
using DisplayPairs = std::set<DisplayPair>;

// An unknown key gives the same empty text as a record without a name, so the merging passes skip
// empty names before comparing.
std::string nameOf(const DockSettings& s, std::string_view key) {
  const auto at = DisplayKeys::find(s.knownDisplays, key);
  return at == s.knownDisplays.end() ? std::string() : at->second;
}

// Returns a copy, which stays usable when a later merge changes the map.
std::optional<DisplayDeviceIdentity> identityOf(const DockSettings& s, std::string_view key) {
  const auto at = DisplayKeys::find(s.displayIdentities, key);
  if (at == s.displayIdentities.end()) return std::nullopt;
  return at->second;
}

// Being known means having a registry entry; an identity stored without one is not enough.
bool isKnown(const DockSettings& s, std::string_view key) {
  return DisplayKeys::find(s.knownDisplays, key) != s.knownDisplays.end();
}

// Whether the record bears `name`: its registry name or the name of its identity.
bool bearsName(const DockSettings& s, std::string_view key,
               const std::optional<DisplayDeviceIdentity>& identity, std::string_view name) {
  return DisplayKeys::same(nameOf(s, key), name) ||
         (identity && DisplayKeys::same(identity->name, name));
}

// The known keys outside the connected set, ascending.
std::vector<std::string> offlineKeys(const DockSettings& s, const KeySet& connected) {
  // The result is a separate list, so callers can merge records while they walk through it.
  std::vector<std::string> out;
  for (std::string& key : DisplayKeys::sortedKeys(s.knownDisplays)) {
    if (!DisplayKeys::contains(connected, key)) out.push_back(std::move(key));
  }
  return out;
}

// Three keys give three pairs; an empty set or a single key gives none, as one display alone
// proves nothing.
void addPairs(DisplayPairs& pairs, const KeySet& keys) {
  for (auto x = keys.begin(); x != keys.end(); ++x) {
    for (auto y = std::next(x); y != keys.end(); ++y) pairs.emplace(*x, *y);
  }
}

// Passing through a set removes repeated keys, which would otherwise be paired with themselves.
void addPairs(DisplayPairs& pairs, const std::vector<std::string>& keys) {
  addPairs(pairs, KeySet(keys.begin(), keys.end()));
}

// The text before the first "#", empty pieces left out; a key without such a piece is its own.
std::string baseOf(const std::string& key) {
  // "ABC#2" gives "ABC", and so does "#ABC#2", where the search starts after the leading "#".
  // Without a later "#" the length is huge and substr stops at the end of the text. A key made up
  // of "#" alone is returned whole.
  const std::size_t start = key.find_first_not_of('#');
  if (start == std::string::npos) return key;
  return key.substr(start, key.find('#', start) - start);
}

// Every pair of keys proven to be different monitors by having been connected together.
DisplayPairs coexistingDisplayPairs(const DockSettings& s, const KeySet& connected) {
  // The evidence comes from the displays connected now, the saved and active arrangements, the
  // display sets of presets, and the "#" counters. It reflects the document at the time of the
  // call, so callers that merge in several rounds gather it again.
  DisplayPairs pairs;
  addPairs(pairs, connected);
  for (const auto& arrangement : s.displayArrangements.saved) addPairs(pairs, arrangement.displays);
  if (s.displayArrangements.active) addPairs(pairs, *s.displayArrangements.active);
  for (const DockPreset& preset : s.presets) {
    for (const auto& set : preset.displaySets) addPairs(pairs, set);
  }
  // A "#" counter is only given to a display whose key another connected display already had.
  unicode::CanonicalMap<KeySet> byBase;
  KeySet all = connected;
  for (const auto& entry : s.knownDisplays) all.insert(entry.first);
  // "ABC" and "ABC#2" land in one group and become a pair, while "XYZ" stays alone and adds none.
  // Known keys take part even when offline.
  for (const std::string& key : all) byBase[baseOf(key)].insert(key);
  for (const auto& group : byBase) addPairs(pairs, group.second);
  return pairs;
}

// One proven pair rules out the whole group: if B and C were once connected together, the group A,
// B, C fails, although A might belong to either. Repeated keys are passed over.
bool noneCoexisted(const std::vector<std::string>& keys, const DisplayPairs& pairs) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      if (!DisplayKeys::same(keys[i], keys[j]) && pairs.count(DisplayPair(keys[i], keys[j])) != 0)
        return false;
    }
  }
  return true;
}

// Each pair is checked because matching need not carry over: A may match B and B match C while A
// and C differ. A missing identity in any pair fails the test; a list of one key passes without
// its identity being looked at.
bool allPairwiseMatch(const DockSettings& s, const std::vector<std::string>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto first = identityOf(s, keys[i]);
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      const auto second = identityOf(s, keys[j]);
      if (!first || !second || !first->matches(*second)) return false;
    }
  }
  return true;
}

// The fields stand in the order in which isPreferred weighs them; a later one counts only when all
// before it are equal.
struct SurvivorRank {
  bool hasSerial;
  bool hasIdentity;
  std::size_t customDocks;
  std::size_t docks;
};

SurvivorRank rankOf(const DockSettings& s, const std::string& key) {
  const auto identity = identityOf(s, key);
  // A serial of 0 counts as having none, so such a record ranks with those that have an identity
  // but no serial.
  SurvivorRank rank{identity && identity->serial != 0, identity.has_value(), 0, 0};
  for (const DockConfig& d : s.docks) {
    if (!DisplayKeys::same(d.displayUUID, key)) continue;
    ++rank.docks;
    if (DockSettings::hasCustomDockConfiguration(d)) ++rank.customDocks;
  }
  return rank;
}

// Whether `x` survives rather than `y`: a serial, then an identity, then more customised docks,
// then more docks, then the smaller key.
bool isPreferred(const DockSettings& s, const std::string& x, const std::string& y) {
  const SurvivorRank rx = rankOf(s, x);
  const SurvivorRank ry = rankOf(s, y);
  // Once the two flags differ, the flag of x alone tells whether x wins. A record with a serial
  // and no docks therefore beats one without a serial that has five.
  if (rx.hasSerial != ry.hasSerial) return rx.hasSerial;
  if (rx.hasIdentity != ry.hasIdentity) return rx.hasIdentity;
  if (rx.customDocks != ry.customDocks) return rx.customDocks > ry.customDocks;
  if (rx.docks != ry.docks) return rx.docks > ry.docks;
  return unicode::canonicalCompare(x, y) < 0;
}

std::string preferredCanonicalUUID(const DockSettings& s, const std::vector<std::string>& among) {
  // The list must not be empty; both callers make sure of at least two keys. Equal ranks fall to
  // the smaller key, so the choice does not depend on the order of the list.
  std::string choice = among.front();
  for (std::size_t i = 1; i < among.size(); ++i) {
    if (isPreferred(s, among[i], choice)) choice = among[i];
  }
  return choice;
}

std::vector<std::string> withFirst(const std::string& first, const std::vector<std::string>& rest) {
  std::vector<std::string> out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The offline records without identity named `name`, ascending.
std::vector<std::string> nameOnlyMatches(const DockSettings& s, const KeySet& connected,
                                         std::string_view name) {
  // Callers rule out an empty name beforehand, since it would match every unnamed record and treat
  // unrelated monitors as one.
  std::vector<std::string> out;
  for (std::string& key : offlineKeys(s, connected)) {
    if (!identityOf(s, key) && DisplayKeys::same(nameOf(s, key), name))
      out.push_back(std::move(key));
  }
  return out;
}

// Cleans the keys as the registry's own are cleaned, so that a raw key from a caller still
// compares equal to its record.
KeySet cleanedKeys(const std::vector<std::string>& keys) {
  KeySet out;
  for (const std::string& key : keys) out.insert(TextHygiene::limited(key));
  return out;
}

}  // namespace

// Gathers offline records into groups linked by matching identities, then attempts to merge a
// group only if all its members pass the checks. The excluded keys also serve as the connected set
// when evidence of coexistence is collected.
void DockSettings::consolidateOfflineHardwareDuplicates(const KeySet& excluding) {
  std::vector<std::string> candidates;
  for (std::string& key : offlineKeys(*this, excluding)) {
    if (identityOf(*this, key)) candidates.push_back(std::move(key));
  }
  if (candidates.size() < 2) return;
  // Gathered once for all groups. They share no key, so merging one group leaves the keys of the
  // next as the pairs name them.
  const DisplayPairs pairs = coexistingDisplayPairs(*this, excluding);
  KeySet visited;
  for (const std::string& start : candidates) {
    // A key already reached from an earlier start belongs to that group and must not open a second
    // one.
    if (!visited.insert(start).second) continue;
    // Everything reachable by a chain of matching identities.
    std::vector<std::string> group;
    std::deque<std::string> queue{start};
    while (!queue.empty()) {
      std::string x = std::move(queue.front());
      queue.pop_front();
      // The identity is looked up first because x is moved into the group on the next line.
      const auto ix = identityOf(*this, x);
      group.push_back(std::move(x));
      if (!ix) continue;
      for (const std::string& y : candidates) {
        if (DisplayKeys::contains(visited, y)) continue;
        const auto iy = identityOf(*this, y);
        if (iy && ix->matches(*iy)) {
          // Marking the key when it is queued, not when it is taken out, keeps two members that
          // both match it from queuing it twice.
          visited.insert(y);
          queue.push_back(y);
        }
      }
    }
    if (group.size() < 2 || !noneCoexisted(group, pairs) || !allPairwiseMatch(*this, group))
      continue;
    // Chosen before the first merge, because the ranking counts the docks of each record and
    // merging would shift those counts.
    const std::string survivor = preferredCanonicalUUID(*this, group);
    for (const std::string& key : group) {
      if (!DisplayKeys::same(key, survivor)) mergeDisplay(key, survivor, true);
    }
  }
}

// Folds the offline name-only records of an unknown display's name into one, before that display
// is registered. It acts only when the name points to a single monitor, and returns without a
// change at the first sign of doubt.
void DockSettings::consolidateOfflineLegacyDuplicatesForIncoming(
    const ConnectedDisplay& incoming, const std::vector<ConnectedDisplay>& connected,
    const KeySet& connectedUUIDs) {
  const std::string& name = incoming.name;
  if (name.empty()) return;
  const std::vector<std::string> offline = offlineKeys(*this, connectedUUIDs);
  if (incoming.identity) {
    for (const std::string& key : offline) {
      const auto recorded = identityOf(*this, key);
      if (recorded && recorded->matches(*incoming.identity)) return;  // known by its hardware
    }
  }
  // The incoming display is itself in the connected list, so a count of 1 means that nobody else
  // bears the name. Two connected monitors of one model give 2, and the old records could belong
  // to either.
  const auto sameName = std::count_if(connected.begin(), connected.end(), [&](const auto& d) {
    return DisplayKeys::same(d.name, name);
  });
  if (sameName != 1) return;
  for (const std::string& key : offline) {
    const auto recorded = identityOf(*this, key);
    // An offline record with an identity and the same name could just as well be the monitor
    // behind the name-only records, so they are left alone.
    if (recorded && bearsName(*this, key, recorded, name) &&
        !(incoming.identity && recorded->matches(*incoming.identity))) {
      return;
    }
  }
  const std::vector<std::string> matches = nameOnlyMatches(*this, connectedUUIDs, name);
  if (matches.size() < 2 || !noneCoexisted(matches, coexistingDisplayPairs(*this, connectedUUIDs)))
    return;
  const std::string survivor = preferredCanonicalUUID(*this, matches);
  for (const std::string& key : matches) {
    if (!DisplayKeys::same(key, survivor)) mergeDisplay(key, survivor, true);
  }
}

// Cleans the report, merges duplicates among offline records, registers the connected displays,
// and then lets these absorb what is left. Cleaning comes first because every later step compares
// keys and names with stored ones.
void DockSettings::reconcileConnectedDisplays(const std::vector<ConnectedDisplay>& displays) {
  std::vector<ConnectedDisplay> cleaned;
  cleaned.reserve(displays.size());
  for (const ConnectedDisplay& d : displays) {
    ConnectedDisplay c{TextHygiene::limited(d.uuid), TextHygiene::limited(d.name), d.identity};
    if (c.identity) c.identity->name = TextHygiene::limited(c.identity->name);
    cleaned.push_back(std::move(c));
  }
  KeySet connected;
  std::vector<std::string> connectedList;
  for (const ConnectedDisplay& d : cleaned) {
    connected.insert(d.uuid);
    connectedList.push_back(d.uuid);
  }

  // Hardware matches are settled before names are considered, so the weaker evidence of a name is
  // applied to fewer records.
  consolidateOfflineHardwareDuplicates(connected);
  for (const ConnectedDisplay& d : cleaned) {
    if (!isKnown(*this, d.uuid))
      consolidateOfflineLegacyDuplicatesForIncoming(d, cleaned, connected);
  }
  // Kept apart from the loop above, so that each unknown display is examined before any of the new
  // ones is registered.
  for (const ConnectedDisplay& d : cleaned)
    registerDisplay(d.uuid, d.name, d.identity, connectedList);
  consolidateDuplicateDisplays(connectedList);
}

// The phases run from the strongest claim to the weakest: connected records first, then offline
// hardware records among themselves, then name-only records that no connected display took.
void DockSettings::consolidateDuplicateDisplays(const std::vector<std::string>& connectedUUIDs) {
  const KeySet connected = cleanedKeys(connectedUUIDs);

  // Phase 1: each connected record absorbs its offline duplicates, by hardware and then by name.
  for (const std::string& c : connected) {
    if (!isKnown(*this, c)) continue;
    if (const auto ic = identityOf(*this, c)) {
      // Gathered anew for each connected record, as merges made for an earlier one may have
      // changed what the document holds.
      const DisplayPairs pairs = coexistingDisplayPairs(*this, connected);
      std::vector<std::string> matches;
      for (const std::string& k : offlineKeys(*this, connected)) {
        const auto ik = identityOf(*this, k);
        if (!ik || !ik->matches(*ic)) continue;
        // Another record of the same hardware makes k ambiguous when it is connected too, or
        // when it is not c's hardware.
        const bool ambiguous =
            std::any_of(displayIdentities.begin(), displayIdentities.end(), [&](const auto& q) {
              // Skips c, k, keys missing from the registry and other hardware. If k matches both c
              // and an offline q, but q does not match c, then k could belong to either and is not
              // merged.
              if (DisplayKeys::same(q.first, c) || DisplayKeys::same(q.first, k) ||
                  !isKnown(*this, q.first) || !q.second.matches(*ik)) {
                return false;
              }
              return DisplayKeys::contains(connected, q.first) || !q.second.matches(*ic);
            });
        if (!ambiguous) matches.push_back(k);
      }
      const auto group = withFirst(c, matches);
      if (!matches.empty() && noneCoexisted(group, pairs) && allPairwiseMatch(*this, group)) {
        // No ranking here: c survives whatever its docks or serial, because its key is the one the
        // connected display is using now.
        for (const std::string& k : matches) mergeDisplay(k, c, true);
      }
    }

    // The name, and the identity below, are read after the hardware merges so that the name step
    // works with the record as it is now.
    const std::string name = nameOf(*this, c);
    if (name.empty()) continue;
    const auto ic = identityOf(*this, c);
    const bool ambiguous =
        std::any_of(knownDisplays.begin(), knownDisplays.end(), [&](const auto& q) {
          // The name is ambiguous if another connected display has it, or if an offline record
          // with an identity bears it and is not c's own hardware. A name-only record does not
          // count here, being a candidate itself.
          if (DisplayKeys::same(q.first, c)) return false;
          if (DisplayKeys::contains(connected, q.first)) return DisplayKeys::same(q.second, name);
          const auto iq = identityOf(*this, q.first);
          return iq && bearsName(*this, q.first, iq, name) && !(ic && ic->matches(*iq));
        });
    if (ambiguous) continue;
    const DisplayPairs pairs = coexistingDisplayPairs(*this, connected);
    const std::vector<std::string> matches = nameOnlyMatches(*this, connected, name);
    if (!matches.empty() && noneCoexisted(withFirst(c, matches), pairs)) {
      for (const std::string& k : matches) mergeDisplay(k, c, true);
    }
  }

  // Phase 2: offline records of one hardware among themselves.
  consolidateOfflineHardwareDuplicates(connected);

  // Phase 3: offline hardware records absorb the name-only records of their name.
  std::vector<std::string> hardware;
  // Listed after Phase 2, so records merged there are gone. The merges below absorb only records
  // without an identity, so no entry of this list disappears during the loop.
  for (std::string& key : offlineKeys(*this, connected)) {
    if (identityOf(*this, key)) hardware.push_back(std::move(key));
  }
  for (const std::string& g : hardware) {
    const std::string name = nameOf(*this, g);
    if (name.empty()) continue;
    const bool ambiguous =
        std::any_of(knownDisplays.begin(), knownDisplays.end(), [&](const auto& t) {
          // Stricter than Phase 1, because a match with g's identity is no excuse here: if two
          // offline hardware records still bear one name, neither absorbs its name-only records. A
          // connected display of that name blocks them too.
          if (DisplayKeys::same(t.first, g)) return false;
          if (DisplayKeys::contains(connected, t.first)) return DisplayKeys::same(t.second, name);
          const auto it = identityOf(*this, t.first);
          return it && bearsName(*this, t.first, it, name);
        });
    if (ambiguous) continue;
    const DisplayPairs pairs = coexistingDisplayPairs(*this, connected);
    const std::vector<std::string> matches = nameOnlyMatches(*this, connected, name);
    if (!matches.empty() && noneCoexisted(withFirst(g, matches), pairs)) {
      // The hardware record g survives without ranking, as it holds the identity that the
      // name-only records lack.
      for (const std::string& k : matches) mergeDisplay(k, g, true);
    }
  }
}

}  // namespace vidoduro
