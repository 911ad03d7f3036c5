#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/Services.hpp"
#include "QuaymateKit/WindowReadBudget.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Geometry.hpp"

// Other apps' windows through Accessibility: budgeted reads, listing, direct actions and
// watching. Accessibility errors never become exceptions: reads give nothing, actions report
// codes or nothing, listings return what they have. Coordinates are global top-left points.
namespace quaymatekit::WindowAccess {

using platform::ax::Element;

// Messaging timeout of the direct actions and of observer registration, seconds.
inline constexpr float directActionTimeout = 0.25f;
// The observer's answer when a notification is already registered.
inline constexpr platform::ax::Code notificationAlreadyRegistered = platform::ax::code::notificationAlreadyRegistered;

// The notifications watched per app, in registration order.
inline constexpr std::array<std::string_view, 6> windowNotifications{
    platform::ax::name::windowCreated,      platform::ax::name::elementDestroyed,
    platform::ax::name::titleChanged,       platform::ax::name::windowMiniaturized,
    platform::ax::name::windowDeminiaturized, platform::ax::name::focusedWindowChanged};

template <class E>
struct WindowReading {
  std::string title;  // cleaned for display
  bool isMinimized = false;
  vidoduro::Rect frame;  // all zero when position or size cannot be read
  bool isMain = false;
  E element;
};

// An attribute reader: element, attribute name, messaging timeout in seconds; the value or nothing.
template <class E>
using Reader = std::function<std::optional<platform::ax::BasicValue<E>>(const E&, std::string_view, float)>;

// Sets the element's messaging timeout, then copies the attribute; nothing on any error.
std::optional<platform::ax::Value> read(const platform::Services& sys, const Element& element, std::string_view attribute,
                                        float timeout);
// Sets the messaging timeout, then performs the action; true only on success.
bool perform(const platform::Services& sys, const Element& element, std::string_view action, float timeout);
// `read` bound to one set of services, for the generic readers below.
Reader<Element> reader(const platform::Services& sys);

// Lists an app's windows within the budget: at most `maxWindows` of "AXWindows", standard windows
// and dialogs only, untitled ones only with `includeUntitled`. A spent budget ends the listing
// with the windows read completely so far.
template <class E, class Read>
std::vector<WindowReading<E>> readWindows(const E& app, bool includeUntitled, const WindowReadBudget& budget, int maxWindows,
                                          Read&& read) {
  namespace nm = platform::ax::name;
  using V = platform::ax::BasicValue<E>;
  std::vector<WindowReading<E>> out;
  // One budgeted read; `spent` records that the budget stopped a read.
  bool spent = false;
  auto get = [&](const E& element, std::string_view attribute) -> std::optional<V> {
    const auto timeout = budget.timeout();
    if (!timeout) {
      spent = true;
      return std::nullopt;
    }
    return read(element, attribute, *timeout);
  };
  const auto windows = get(app, nm::windows);
  if (!windows) return out;
  const auto list = windows->template as<std::vector<E>>();
  if (!list) return out;
  const std::size_t count = std::min<std::size_t>(list->size(), maxWindows > 0 ? static_cast<std::size_t>(maxWindows) : 0);
  for (std::size_t i = 0; i < count; ++i) {
    const E& window = (*list)[i];
    std::optional<std::string> subrole;
    const auto role = get(window, nm::role);
    const auto roleText = role ? role->template as<std::string>() : std::nullopt;
    if (roleText && *roleText == nm::windowRole) {
      if (auto value = get(window, nm::subrole)) subrole = value->template as<std::string>();
    }
    if (spent || !budget.timeout()) break;
    std::string title;
    if (auto value = get(window, nm::title)) title = value->template as<std::string>().value_or("");
    if (spent || !budget.timeout()) break;
    if (!subrole || (*subrole != nm::standardWindow && *subrole != nm::dialog)) continue;
    if (!includeUntitled && title.empty()) continue;
    auto flag = [&](std::string_view attribute) {
      const auto value = get(window, attribute);
      return value ? value->template as<bool>().value_or(false) : false;
    };
    const bool minimized = flag(nm::minimized);
    const bool isMain = flag(nm::main);
    const auto position = get(window, nm::position);
    const auto size = get(window, nm::size);
    if (spent || !budget.timeout()) break;
    vidoduro::Rect frame;
    const auto point = position ? position->template as<vidoduro::Point>() : std::nullopt;
    const auto extent = size ? size->template as<vidoduro::Size>() : std::nullopt;
    if (point && extent) frame = vidoduro::Rect{*point, *extent};
    out.push_back(WindowReading<E>{vidoduro::TextHygiene::display(title), minimized, frame, isMain, window});
  }
  return out;
}

// Makes the app of the process frontmost; the result is ignored.
void makeFrontmost(const platform::Services& sys, platform::Pid pid);

struct RaiseCodes {
  platform::ax::Code mainCode;
  platform::ax::Code raiseCode;
  bool operator==(const RaiseCodes&) const = default;
};
// Unminimises when asked or when the window is minimised, makes it main and raises it.
RaiseCodes raiseWithCodes(const platform::Services& sys, const Element& window, bool unminimize);
// raiseWithCodes; true when either step succeeded.
bool raise(const platform::Services& sys, const Element& window, bool unminimize);
// Sets the minimised state with the element's own messaging timeout; the result is ignored.
void setMinimized(const platform::Services& sys, const Element& window, bool minimized);
// Presses the window's close button, when it has one.
void close(const platform::Services& sys, const Element& window);

// Watches the app's windows: `fired` runs on the main run loop for each of `notifications` on the
// app and for element destruction and title changes of windows created later. Answers the stop
// function, or an empty function when watching could not start. Stopping, or releasing every copy
// of the stop function, tears the watch down once; after the stop function returns no new call of
// `fired` starts. The removal from the run loop always happens on the main run loop.
std::function<void()> observeWindows(const platform::Services& sys, platform::Pid pid,
                                     const std::vector<std::string_view>& notifications, std::function<void()> fired);
std::function<void()> observeWindows(const platform::Services& sys, platform::Pid pid, std::function<void()> fired);

}  // namespace quaymatekit::WindowAccess
