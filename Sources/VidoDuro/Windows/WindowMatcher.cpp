/*
 * Pairs two window lists that share no identifiers, then turns the pairs into preview entries.
 * `match` runs its tests from strictest to loosest over shared `result` and `used` state, so a
 * pair made early takes both windows out of later tests. `plan` feeds the candidates' descriptors
 * to `match`, emits the listed windows first and then the leftover candidates that no unmatched
 * listed title could account for.
 */
#include "VidoDuro/Windows/WindowMatcher.hpp"

#include <cmath>
#include <functional>

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

bool WindowDescriptor::operator==(const WindowDescriptor& other) const {
  return unicode::canonicallyEqual(title, other.title) && sameRect(frame, other.frame);
}

namespace WindowMatcher {

bool framesAgree(const Rect& a, const Rect& b) {
  // The comparison is false for a NaN difference, which also covers infinity minus infinity. With
  // a tolerance of 2, 100 and 102 agree while 100 and 102.5 do not.
  const auto near = [](double x, double y) { return std::fabs(x - y) <= tolerance; };
  return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.width(), b.width()) &&
         near(a.height(), b.height());
}

namespace {

bool sameTitle(const WindowDescriptor& listed, const WindowDescriptor& candidate) {
  return !listed.title.empty() && unicode::canonicallyEqual(listed.title, candidate.title);
}

using Test = std::function<bool(const WindowDescriptor&, const WindowDescriptor&)>;

}  // namespace

std::vector<std::optional<std::int64_t>> match(const std::vector<WindowDescriptor>& listed,
                                               const std::vector<WindowDescriptor>& candidates) {
  std::vector<std::optional<std::int64_t>> result(listed.size());
  std::vector<bool> used(candidates.size(), false);
  const Test passes[] = {
      [](const WindowDescriptor& l, const WindowDescriptor& c) {
        return sameTitle(l, c) && framesAgree(l.frame, c.frame);
      },
      [](const WindowDescriptor& l, const WindowDescriptor& c) {
        return framesAgree(l.frame, c.frame);
      },
      [](const WindowDescriptor& l, const WindowDescriptor& c) { return sameTitle(l, c); },
  };
  // The order matters: two listed windows "A" and "B" with one common frame are ambiguous by frame
  // alone, but the first pass separates them by title. If only "A" has a titled candidate, its
  // pairing there leaves "B" free to match the other candidate by frame in the second pass.
  for (const Test& test : passes) {
    for (std::size_t l = 0; l < listed.size(); ++l) {
      if (result[l]) continue;
      std::optional<std::size_t> hit;
      bool several = false;
      for (std::size_t c = 0; c < candidates.size() && !several; ++c) {
        if (used[c] || !test(listed[l], candidates[c])) continue;
        // A second hit sets `several` and ends the scan; `hit` is overwritten then, but an
        // ambiguous window is skipped before it is read.
        several = hit.has_value();
        hit = c;
      }
      if (!hit || several) continue;
      // Backwards: the one hit must have this listed window as its only unmatched partner.
      std::size_t partners = 0;
      // The count includes window `l` itself, which is still unmatched and passed the test, so 1
      // means no rival. Counting stops at 2, which already settles it.
      for (std::size_t other = 0; other < listed.size() && partners < 2; ++other) {
        if (!result[other] && test(listed[other], candidates[*hit])) ++partners;
      }
      if (partners != 1) continue;
      result[l] = static_cast<std::int64_t>(*hit);
      used[*hit] = true;
    }
  }
  return result;
}

std::vector<PreviewEntryPlan> plan(const std::optional<std::vector<WindowDescriptor>>& listed,
                                   const std::vector<Candidate>& candidates) {
  std::vector<PreviewEntryPlan> entries;
  // No listing differs from an empty one: an empty listing goes on below and yields only
  // off-screen, titled candidates.
  if (!listed) {
    entries.reserve(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      entries.push_back({std::nullopt, static_cast<std::int64_t>(c)});
    }
    return entries;
  }

  std::vector<WindowDescriptor> windows;
  windows.reserve(candidates.size());
  for (const Candidate& candidate : candidates) windows.push_back(candidate.window);
  // `windows` keeps the order of `candidates`, so the returned indices are valid for both.
  const std::vector<std::optional<std::int64_t>> matched = match(*listed, windows);

  std::vector<bool> used(candidates.size(), false);
  // Points into `*listed`, which stays unchanged for the whole call.
  std::vector<const std::string*> unmatchedTitles;
  for (std::size_t l = 0; l < listed->size(); ++l) {
    entries.push_back({static_cast<std::int64_t>(l), matched[l]});
    if (matched[l]) {
      used[static_cast<std::size_t>(*matched[l])] = true;
    } else {
      unmatchedTitles.push_back(&(*listed)[l].title);
    }
  }
  // A picture-only window is worth an entry when the listing cannot hold it: it is off screen
  // (minimised, another desktop) and has a title no unmatched listed window claims.
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const Candidate& candidate = candidates[c];
    if (used[c] || candidate.isOnScreen || candidate.window.title.empty()) continue;
    bool claimed = false;
    // If two listed windows "Notes" stayed unmatched as ambiguous, an off-screen candidate "Notes"
    // may be one of them, so adding it could show the same window twice.
    for (const std::string* title : unmatchedTitles) {
      if (unicode::canonicallyEqual(*title, candidate.window.title)) {
        claimed = true;
        break;
      }
    }
    if (!claimed) entries.push_back({std::nullopt, static_cast<std::int64_t>(c)});
  }
  return entries;
}

}  // namespace WindowMatcher

}  // namespace vidoduro
