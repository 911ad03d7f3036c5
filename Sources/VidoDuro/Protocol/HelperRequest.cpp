/*
 * Answers a request's questions by visiting its variant and letting overload resolution pick the
 * rule for the payload type. Three families of helpers do the work: operationOf, permissionOf,
 * which builds on it, and problemOf, which applies the shared limits of HelperRequestRules. Each
 * family has a general template, and a plain overload for one payload type wins over it. JSON
 * coding is handed to the generic message-case code.
 */
#include "VidoDuro/Protocol/HelperRequest.hpp"

#include <initializer_list>

#include "VidoDuro/Protocol/HelperRequestRules.hpp"

namespace vidoduro {

namespace {

using Cases = messagecases::Cases<HelperRequest::Kind>;
using R = HelperRequest;
using Problem = std::optional<std::string>;
namespace rules = HelperRequestRules;

// ---- operation: the kind's constant, except where the payload decides.

template <class C>
HelperOperation operationOf(const C&) {
  return C::operation;
}
// This kind has no operation constant, so the template above could not compile for it. Keep the
// overload above permissionOf: that template's unqualified call finds names in this unnamed
// namespace only when they are declared before it.
HelperOperation operationOf(const R::SetSystemDockHidden& c) {
  return c.hidden ? HelperOperation::systemDockHide : HelperOperation::systemDockRestore;
}

// ---- permission: the operation's, with two exceptions.

template <class C>
std::optional<HelperPermission> permissionOf(const C& c) {
  return requiredPermission(operationOf(c));
}
std::optional<HelperPermission> permissionOf(const R::UnwatchWindows&) { return std::nullopt; }
std::optional<HelperPermission> permissionOf(const R::EdgeClamp& c) {
  if (c.zones.empty()) return std::nullopt;
  return requiredPermission(R::EdgeClamp::operation);
}

// ---- problem: the rules each kind applies, in order; the first broken one speaks.

Problem processProblem(std::int32_t pid) {
  if (pid <= 0) return "invalid process";
  return std::nullopt;
}
Problem handleProblem(std::uint32_t handle) {
  if (handle == 0) return "invalid window";
  return std::nullopt;
}
Problem frameProblem(const Rect& frame) {
  if (!rules::isAcceptableRect(frame)) return "invalid frame";
  return std::nullopt;
}

// The first of the rules' answers that names a problem.
Problem first(std::initializer_list<Problem> answers) {
  // All answers are already computed when the list arrives, so the order decides only which
  // message wins: pid 0 with window 0 gives "invalid process".
  for (const Problem& answer : answers) {
    if (answer) return answer;
  }
  return std::nullopt;
}

// The fallback for kinds without rules, such as Badges. A new kind without a pid lands here and is
// accepted until it gets an overload of its own.
template <class C>
Problem problemOf(const C&) {
  return std::nullopt;
}
// Being more constrained, this beats the fallback for a payload with a pid member, such as Quit.
// It judges the pid alone, so a kind with more to check needs an overload that repeats the pid
// check, as WindowAction has.
template <class C>
  requires requires(const C& c) { c.pid; }
Problem problemOf(const C& c) {
  return processProblem(c.pid);
}
Problem problemOf(const R::WindowAction& c) { return first({processProblem(c.pid), handleProblem(c.window)}); }
Problem problemOf(const R::PerformAppMenuEntry& c) { return first({processProblem(c.pid), handleProblem(c.handle)}); }
Problem windowFrameProblem(std::int32_t pid, std::uint32_t window, const Rect& frame) {
  return first({processProblem(pid), handleProblem(window), frameProblem(frame)});
}
Problem problemOf(const R::PlaceWindow& c) { return windowFrameProblem(c.pid, c.window, c.frame); }
Problem problemOf(const R::Avoid& c) { return windowFrameProblem(c.pid, c.window, c.frame); }
Problem problemOf(const R::MakeRoom& c) { return windowFrameProblem(c.pid, c.window, c.frame); }
Problem problemOf(const R::WindowPicture& c) {
  if (c.window == 0) return "invalid window";
  // Both ends are allowed: 16 and 4096 pass, 15 and 4097 do not.
  if (c.maxPixels < rules::minPictureSize || c.maxPixels > rules::maxPictureSize) return "invalid picture size";
  return std::nullopt;
}
Problem problemOf(const R::Brightness& c) {
  if (!rules::isAcceptableBrightnessStep(c.delta)) return "invalid brightness step";
  return std::nullopt;
}
Problem problemOf(const R::EdgeClamp& c) {
  // The count is judged before any zone, so an oversized list costs no per-zone work.
  if (c.zones.size() > rules::maxZones) return "too many zones";
  for (const PinGuardZone& zone : c.zones) {
    if (!zone.isAcceptable()) return "invalid zone";
  }
  return std::nullopt;
}
Problem problemOf(const R::ShowAllWindows& c) {
  if (!rules::isAcceptableBundlePath(c.bundlePath)) return "invalid bundle path";
  return std::nullopt;
}

}  // namespace

std::string_view HelperRequest::kindName() const { return Cases::name(kind); }

HelperOperation HelperRequest::operation() const {
  return std::visit([](const auto& c) { return operationOf(c); }, kind);
}

std::optional<HelperPermission> HelperRequest::requiredPermission() const {
  return std::visit([](const auto& c) { return permissionOf(c); }, kind);
}

std::optional<std::string> HelperRequest::problem() const {
  return std::visit([](const auto& c) { return problemOf(c); }, kind);
}

HelperRequest HelperRequest::decode(const json::Decoder& in) { return HelperRequest{Cases::decode(in)}; }

json::Value HelperRequest::encode() const { return Cases::encode(kind); }

}  // namespace vidoduro
