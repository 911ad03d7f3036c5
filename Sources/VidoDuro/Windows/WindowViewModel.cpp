#include "VidoDuro/Windows/WindowViewModel.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <utility>

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

// The platform's white-space-and-line-break set (the separators, tab to carriage return, and NEL)
// is exactly Unicode's White_Space property.
bool isWhitespaceOrNewline(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// `text` without white space and line breaks at either end.
std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last kept scalar
  bool seenKept = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const unicode::DecodedScalar d = unicode::decodeScalar(text, i);
    if (!isWhitespaceOrNewline(d.scalar)) {
      if (!seenKept) begin = i;
      seenKept = true;
      end = i + d.length;
    }
    i += d.length;
  }
  return seenKept ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace

std::shared_ptr<WindowViewModel> WindowViewModel::make(Source source) {
  return std::make_shared<WindowViewModel>(Token{}, std::move(source));
}

void WindowViewModel::refresh() {
  if (fetching_) {
    fetchAgain_ = true;
    return;
  }
  startFetch();
}

void WindowViewModel::startFetch() {
  fetching_ = true;
  if (!source_.fetch) {
    // Nothing to fetch from: the fetch ends at once with no news.
    fetching_ = false;
    fetchAgain_ = false;
    return;
  }
  // A source that calls its completion twice is answered once: the first list is the fetch's.
  auto delivered = std::make_shared<bool>(false);
  source_.fetch([weak = weak_from_this(), generation = generation_, delivered](Records fetched) {
    if (*delivered) return;
    *delivered = true;
    // Held for the whole completion, so an `onChange` that drops the owner's last reference
    // does not pull the model away mid-update.
    if (const std::shared_ptr<WindowViewModel> self = weak.lock()) {
      self->completeFetch(generation, std::move(fetched));
    }
  });
}

void WindowViewModel::completeFetch(std::int64_t generation, Records fetched) {
  if (generation != generation_) return;
  fetching_ = false;
  apply(std::move(fetched));
  // An `onChange` during apply() may have called refresh() (fetching again) or reset() (voiding
  // what was owed); refresh() sorts out both.
  if (fetchAgain_) {
    fetchAgain_ = false;
    refresh();
  }
}

void WindowViewModel::apply(Records fetched) {
  // The first record of each identity, in fetched order.
  std::map<std::string, std::size_t, unicode::CanonicalLess> fetchedAt;
  Records unique;
  unique.reserve(fetched.size());
  for (WindowViewRecord& record : fetched) {
    if (fetchedAt.emplace(record.id, unique.size()).second) unique.push_back(std::move(record));
  }

  Records next;
  next.reserve(unique.size());
  std::vector<bool> placed(unique.size(), false);
  for (const WindowViewRecord& old : records_) {
    const auto found = fetchedAt.find(old.id);
    if (found == fetchedAt.end() || placed[found->second]) continue;
    placed[found->second] = true;
    next.push_back(unique[found->second]);
  }
  for (std::size_t i = 0; i < unique.size(); ++i) {
    if (!placed[i]) next.push_back(std::move(unique[i]));
  }

  if (next == records_) return;
  records_ = std::move(next);
  if (onChange) onChange();
}

bool WindowViewModel::activate(std::string_view id) {
  const WindowViewRecord* match = nullptr;
  for (const WindowViewRecord& record : records_) {
    if (unicode::canonicallyEqual(record.id, id)) {
      match = &record;
      break;
    }
  }
  if (!match) return false;
  // Copied first: the source may reach back into the model.
  const std::string sourceID = match->id;
  const bool brought = source_.activate ? source_.activate(sourceID) : false;
  refresh();
  return brought;
}

void WindowViewModel::reset() {
  ++generation_;
  fetching_ = false;
  fetchAgain_ = false;
  if (records_.empty()) return;
  records_.clear();
  if (onChange) onChange();
}

std::vector<WindowViewEntry> WindowViewModel::entries(
    WindowViewGrouping grouping, const std::optional<std::string>& displayUUID) const {
  std::vector<const WindowViewRecord*> kept;
  kept.reserve(records_.size());
  for (const WindowViewRecord& record : records_) {
    if (!displayUUID || !record.displayUUID ||
        unicode::canonicallyEqual(*record.displayUUID, *displayUUID)) {
      kept.push_back(&record);
    }
  }

  if (grouping == WindowViewGrouping::app) {
    // Apps in the order of their first window; each app's windows in their order.
    std::map<std::int32_t, std::size_t> appRank;
    for (const WindowViewRecord* record : kept) appRank.emplace(record->pid, appRank.size());
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const WindowViewRecord* a, const WindowViewRecord* b) {
                       return appRank.at(a->pid) < appRank.at(b->pid);
                     });
  }

  std::vector<WindowViewEntry> out;
  out.reserve(kept.size());
  for (const WindowViewRecord* record : kept) {
    std::string appName = TextHygiene::clipped(TextHygiene::clean(record->appName), entryTextLimit);
    std::string title =
        trimmed(TextHygiene::clipped(TextHygiene::clean(record->title), entryTextLimit));
    if (title.empty()) title = appName;
    out.push_back(WindowViewEntry{record->id, record->pid, std::move(appName), std::move(title),
                                  record->isMinimized, record->isFocused});
  }
  return out;
}

}  // namespace vidoduro
