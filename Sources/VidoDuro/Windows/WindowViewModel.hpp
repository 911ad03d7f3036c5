#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Windows/WindowViewGrouping.hpp"

namespace vidoduro {

// One window as the app's window source reports it. Texts are raw.
struct WindowViewRecord {
  std::string id;  // the window's identity, unique within one fetch; its form is the source's
  std::int32_t pid = 0;
  std::string appName;
  std::string title;
  bool isMinimized = false;
  bool isFocused = false;
  std::optional<std::string> displayUUID;  // the display key of its display; absent: unknown

  bool operator==(const WindowViewRecord&) const = default;
};

// One tile of window view: a record with its texts cleaned for display.
struct WindowViewEntry {
  std::string id;
  std::int32_t pid = 0;
  std::string appName;
  std::string title;
  bool isMinimized = false;
  bool isFocused = false;

  bool operator==(const WindowViewEntry&) const = default;
};

// The windows a dock in window view shows, in an order that stays put across refreshes: windows
// already listed keep their places, new ones are appended. The model reads nothing itself; its
// `Source` fetches the window list and brings a window forward. Overlapping refreshes coalesce
// into at most one more fetch.
//
// Window identities compare under canonical equivalence: an `id` and its decomposed form name the
// same window.
//
// Threads: no lock. Every call, the fetch completion and `onChange` run on the owner's thread (the
// app's main thread); a source that fetches elsewhere delivers its completion back there. The
// completion holds the model weakly: a model released mid-fetch is left alone.
class WindowViewModel final : public std::enable_shared_from_this<WindowViewModel> {
 public:
  using Records = std::vector<WindowViewRecord>;

  struct Source {
    // Starts a fetch and calls the completion once with the window list. May call it before
    // returning.
    std::function<void(std::function<void(Records)> completion)> fetch;
    // Brings the window forward; answers whether it did.
    std::function<bool(const std::string& id)> activate;
  };

  // The byte limit of an entry's app name and title.
  static constexpr std::int64_t entryTextLimit = 200;

  static std::shared_ptr<WindowViewModel> make(Source source);

  WindowViewModel(const WindowViewModel&) = delete;
  WindowViewModel& operator=(const WindowViewModel&) = delete;

  // The current windows, in stable order.
  const Records& records() const { return records_; }
  const Source& source() const { return source_; }

  // Called once after every change of `records` (not when a fetch brings the same list).
  std::function<void()> onChange;

  // Asks for a fresh window list: starts a fetch, or while one is under way owes one more.
  void refresh();
  // Brings the window with this `id` forward and refreshes. An `id` no record has answers false
  // without asking the source. The source is handed the `id` in the form it reported.
  bool activate(std::string_view id);
  // Forgets the windows (announcing the change when there were some) and voids any fetch under
  // way, so its late result is ignored and the next refresh fetches at once.
  void reset();

  // The entries to show on the display `displayUUID` (absent: every display). Records of that
  // display and records whose display is unknown are kept; with grouping `app` the windows of an
  // app stand together, apps in the order of their first window. Names and titles are cleaned and
  // clipped to `entryTextLimit` bytes; a title left blank shows the app name.
  std::vector<WindowViewEntry> entries(WindowViewGrouping grouping,
                                       const std::optional<std::string>& displayUUID) const;

 private:
  struct Token {};

 public:
  WindowViewModel(Token, Source source) : source_(std::move(source)) {}

 private:
  void startFetch();
  void completeFetch(std::int64_t generation, Records fetched);
  void apply(Records fetched);

  Records records_;
  Source source_;
  std::int64_t generation_ = 0;  // raised by reset(); a fetch started under an older value is void
  bool fetching_ = false;
  bool fetchAgain_ = false;
};

}  // namespace vidoduro
