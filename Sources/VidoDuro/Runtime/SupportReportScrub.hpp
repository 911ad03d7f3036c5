#pragma once

#include <string>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"

namespace vidoduro {

// Removes personal data from a support report's text and from the settings JSON that goes with it:
// the user's home folder, other users' home folders, the user's account and full names, paths
// outside a few kept locations, long runs of digits and the remembered hardware identities of
// displays. What is taken out is marked with "<user>", "<outside>", "~" or "…". Pure and stateless;
// callable from any thread.
namespace SupportReportScrub {

struct Identity {
  std::string realHome;  // the user's real home folder (see realHome(from:))
  std::string userName;  // the account name
  std::string fullName;
  bool operator==(const Identity&) const = default;
};

inline constexpr std::string_view userMark = "<user>";
inline constexpr std::string_view outsideMark = "<outside>";

// The report text with the home as "~", other users' folders as "/Users/<user>", names as "<user>"
// and paths outside "~/", "/Applications/", "/System/" and "/Library/" reduced to
// "<outside>/" and their last component. Never hands out text it could not scrub: a line on which
// a pattern runs out of time becomes "<outside>".
std::string scrub(std::string_view text, const Identity& identity);

// The part of `path` before the first "/Library/Containers/"; the whole path without one.
std::string realHome(std::string_view path);

// `text` with every run of six or more ASCII digits replaced by "…".
std::string serialFree(std::string_view text);

// A settings JSON value with every "displayIdentities" and "bookmark" member left out, at any
// depth, and every object key and text value passed through serialFree.
json::Value serialFreeDisplayNames(const json::Value& value);

// One path, or "<outside>/" and its last component ("<outside>" for the root) when it lies outside
// the kept locations.
std::string reducePath(std::string_view path);

}  // namespace SupportReportScrub

}  // namespace vidoduro
