/*
 * Raises a window, checks the effect and falls back to the app's Window menu when the check fails.
 * performRaiseWithFallback fixes the order of the steps, which the caller passes in as functions,
 * and sums them up in one log line. isRaisedWindowEffective can serve as the check: it joins the
 * app's frontmost state, the on-screen window list and the focused window. matchWindowMenuTitle
 * decides for the menu searches whether an item and a window title belong together. The raise
 * logger is shared between calls and guarded by a mutex.
 */
#include "QuaymateKit/VerifiedRaise.hpp"

#include <cmath>
#include <mutex>

#include "Platform/Logging/LogSink.hpp"
#include "QuaymateKit/AXAttribute.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace quaymatekit::WindowAccess {

namespace ax = platform::ax;
namespace nm = platform::ax::name;
namespace unicode = vidoduro::unicode;

namespace {

// Function-local statics are built on first use, so a logger can be set or fetched even during
// another file's static initialisation.
std::mutex& loggerMutex() {
  static std::mutex mutex;
  return mutex;
}

RaiseLogger& loggerSlot() {
  static RaiseLogger logger;
  return logger;
}

}  // namespace

RaiseLogger raiseLoggerWritingTo(std::shared_ptr<platform::LogSink> sink) {
  // The returned function shares ownership of the sink, and over a null sink it drops the line.
  // The bundle identifier is looked up anew for each line.
  return [sink = std::move(sink)](const std::string& line) {
    if (!sink) return;
    const std::string subsystem = platform::mainBundleIdentifier().value_or("Pelmora");
    sink->write(subsystem, "previews", platform::LogLevel::standard, line);
  };
}

void setRaiseLogger(RaiseLogger logger) {
  std::lock_guard lock(loggerMutex());
  loggerSlot() = std::move(logger);
}

// Answers a copy, so the caller logs without holding the lock and a logger may itself call
// setRaiseLogger. The default is built once, at the first call that finds no logger set.
RaiseLogger raiseLogger() {
  std::lock_guard lock(loggerMutex());
  if (loggerSlot()) return loggerSlot();
  static const RaiseLogger systemLog = raiseLoggerWritingTo(platform::SystemLogSink::shared());
  return systemLog;
}

// The codes of the raise are recorded but decide nothing: two success codes with a failed check
// still lead to the menu. An empty answer from the fallback is recorded as "activate-only", a
// false one as a "window-menu" attempt that failed.
RaiseOutcome performRaiseWithFallback(bool hasAXWindow, const std::function<RaiseCodes()>& performAXRaise,
                                      const std::function<void()>& activateApp, const std::function<void()>& waitBeforeVerify,
                                      const std::function<bool()>& verifyEffect,
                                      const std::function<std::optional<bool>()>& pressWindowMenuFallback) {
  RaiseOutcome outcome;
  auto fallBack = [&] {
    const std::optional<bool> pressed = pressWindowMenuFallback();
    if (!pressed) {
      // The title-only path has activated the app just before, so only the window path does it
      // again here.
      if (hasAXWindow) activateApp();
      outcome.fallback = "activate-only";
      outcome.fallbackSucceeded = false;
    } else {
      outcome.fallback = "window-menu";
      outcome.fallbackSucceeded = *pressed;
    }
  };
  if (hasAXWindow) {
    const RaiseCodes codes = performAXRaise();
    activateApp();
    // The wait belongs between activation and check: other processes carry out the raise, and a
    // check made at once could still see the old state.
    waitBeforeVerify();
    const bool effective = verifyEffect();
    outcome.path = "ax";
    outcome.mainCode = codes.mainCode;
    outcome.raiseCode = codes.raiseCode;
    outcome.effective = effective;
    if (effective) {
      outcome.fallback = "none";
    } else {
      fallBack();
    }
  } else {
    activateApp();
    outcome.path = "title-only";
    outcome.effective = false;
    fallBack();
  }
  if (auto logger = raiseLogger()) logger(raiseLogLine(outcome));
  return outcome;
}

// A title-only raise whose menu press worked gives "window raise: path=title-only mainCode=none
// raiseCode=none effective=false fallback=window-menu fallbackOk=true". Without a fallback the
// last field is left out.
std::string raiseLogLine(const RaiseOutcome& outcome) {
  auto code = [](const std::optional<ax::Code>& c) { return c ? std::to_string(*c) : std::string("none"); };
  std::string line = "window raise: path=" + outcome.path + " mainCode=" + code(outcome.mainCode) +
                     " raiseCode=" + code(outcome.raiseCode) + " effective=" + (outcome.effective ? "true" : "false") +
                     " fallback=" + outcome.fallback;
  if (outcome.fallbackSucceeded) line += std::string(" fallbackOk=") + (*outcome.fallbackSucceeded ? "true" : "false");
  return line;
}

bool isWindowOnActiveSpace(const std::vector<platform::WindowListEntry>& entries, platform::Pid pid, std::uint32_t windowNumber,
                           const vidoduro::Rect& expectedFrame) {
  std::vector<const platform::WindowListEntry*> candidates;
  for (const auto& entry : entries) {
    // Normal windows lie at layer 0. A missing owner or layer rules an entry out, whereas a
    // missing alpha does not.
    if (!entry.ownerPid || *entry.ownerPid != pid || !entry.layer || *entry.layer != 0) continue;
    if (entry.alpha && !(*entry.alpha > 0)) continue;
    candidates.push_back(&entry);
  }
  // The most precise evidence decides alone: the number, else a frame of positive size, else the
  // mere presence of a candidate. A number that is not listed answers false without a try at the
  // frame.
  if (windowNumber != 0) {
    for (const auto* entry : candidates) {
      if (entry->number == windowNumber) return true;
    }
    return false;
  }
  if (expectedFrame.size.width > 0 && expectedFrame.size.height > 0) {
    // Each coordinate has the tolerance to itself: an expected x of 100 accepts 96 to 104, and
    // 104.5 fails the entry.
    auto near = [](double a, double b) { return std::fabs(a - b) <= activeSpaceTolerance; };
    for (const auto* entry : candidates) {
      if (!entry->bounds) continue;
      const auto& b = *entry->bounds;
      if (near(b.origin.x, expectedFrame.origin.x) && near(b.origin.y, expectedFrame.origin.y) &&
          near(b.size.width, expectedFrame.size.width) && near(b.size.height, expectedFrame.size.height)) {
        return true;
      }
    }
    return false;
  }
  return !candidates.empty();
}

namespace {

std::optional<std::vector<platform::WindowListEntry>> onScreenList(const platform::Services& sys) {
  return sys.windowServer->windowList(platform::WindowListOptions{true, true});
}

}  // namespace

bool isWindowOnActiveSpace(const platform::Services& sys, platform::Pid pid, std::uint32_t windowNumber,
                           const vidoduro::Rect& expectedFrame) {
  const auto list = onScreenList(sys);
  return list && isWindowOnActiveSpace(*list, pid, windowNumber, expectedFrame);
}

bool isRaisedWindowEffective(const platform::Services& sys, const Element& window, const Element& app, platform::Pid pid,
                             std::uint32_t windowNumber, const vidoduro::Rect& expectedFrame, bool isAppFrontmost) {
  if (!isAppFrontmost) return false;
  auto& api = *sys.accessibility;
  api.setMessagingTimeout(window, raiseCheckTimeout);
  // Comparing with true lets an unreadable state pass; only a window that reports itself minimised
  // fails here.
  if (axAttribute<bool>(api, window, nm::minimized) == true) return false;
  const auto list = onScreenList(sys);
  if (!list || !isWindowOnActiveSpace(*list, pid, windowNumber, expectedFrame)) return false;
  api.setMessagingTimeout(app, raiseCheckTimeout);
  auto focused = axAttribute<Element>(api, app, nm::focusedWindow);
  // The main window stands in for a focused one the app does not name. With neither to be had, the
  // frontmost state and the window list, both passed by now, are enough.
  if (!focused) focused = axAttribute<Element>(api, app, nm::mainWindow);
  if (!focused) return true;
  return *focused == window;
}

namespace detail {

std::string menuTarget(std::string_view title) {
  return std::string(text::trimmed(vidoduro::TextHygiene::display(title)));
}

}  // namespace detail

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "12. Title" -> "Title": digits, an optional ".", ":" or ")", then white space.
std::string_view withoutIndexPrefix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isAsciiDigit(text[at])) ++at;
  if (at == 0) return text;
  if (at < text.size() && (text[at] == '.' || text[at] == ':' || text[at] == ')')) ++at;
  const std::size_t spaceStart = at;
  while (at < text.size()) {
    // White space can take several bytes in UTF-8, so the index advances by the length of the
    // decoded scalar.
    const auto d = unicode::decodeScalar(text, at);
    if (!text::isWhitespaceOrNewline(d.scalar)) break;
    at += d.length;
  }
  // White space must follow the number, so "3D Model" and "1.5 Notes" stay whole.
  if (at == spaceStart) return text;
  const std::string_view rest = text.substr(at);
  return rest.empty() ? text : rest;
}

// "Report.pdf" becomes "Report". ".zshrc" stays whole because its only dot comes first, and "v1.
// Draft" because a space cannot be part of an extension.
std::string_view withoutExtension(std::string_view text) {
  const auto dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return text;
  const std::string_view extension = text.substr(dot + 1);
  if (extension.empty() || extension.size() > 8) return text;
  for (char c : extension) {
    if (!isAsciiAlnum(c)) return text;
  }
  return text.substr(0, dot);
}

// Both texts in NFC, so a byte prefix is a canonical one.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<WindowMenuTitleMatch> matchWindowMenuTitle(std::string_view candidateIn, std::string_view targetIn) {
  // Titles compare canonically: in NFC, equal and prefix tests can work on bytes, and the index
  // prefix and extension rules only look at ASCII, which NFC leaves alone.
  const std::string candidate = unicode::nfc(detail::menuTarget(candidateIn));
  const std::string target = unicode::nfc(detail::menuTarget(targetIn));
  if (candidate.empty() || target.empty()) return std::nullopt;
  if (candidate == target) return WindowMenuTitleMatch::exact;
  // Only the menu's title loses an index: the item "3. Notes" matches the window "Notes", but the
  // item "Notes" does not match the window "3. Notes".
  const std::string_view unprefixed = withoutIndexPrefix(candidate);
  if (unprefixed == target) return WindowMenuTitleMatch::normalized;
  const std::string_view bareCandidate = withoutExtension(unprefixed);
  const std::string_view bareTarget = withoutExtension(target);
  if (!bareCandidate.empty() && bareCandidate == bareTarget) return WindowMenuTitleMatch::normalized;
  static constexpr std::string_view separators[] = {" \u2014 ", " \u2013 ", " - "};
  for (std::string_view separator : separators) {
    auto joined = [&](std::string_view a) { return std::string(a) + std::string(separator); };
    // Either title may be the longer one, as with "Plan" and "Plan - Editor". The separator is
    // part of the tested prefix, so "Planning" does not match "Plan".
    if (startsWith(unprefixed, joined(target)) || startsWith(target, joined(unprefixed))) {
      return WindowMenuTitleMatch::normalized;
    }
    // Without extensions the item "Plan - Editor" also matches the window "Plan.txt", which the
    // test above misses.
    if (!bareCandidate.empty() && (startsWith(bareCandidate, joined(bareTarget)) || startsWith(bareTarget, joined(bareCandidate)))) {
      return WindowMenuTitleMatch::normalized;
    }
  }
  return std::nullopt;
}

}  // namespace quaymatekit::WindowAccess
