#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vidoduro {

// The folders in which the system keeps applications, and whether a path lies inside one.
// Works on path text alone: it touches no file and resolves no link; a caller that needs
// resolved paths resolves them first.
namespace ApplicationFolders {

// In order: /Applications, <home>/Applications, /System/Applications,
// /System/Library/CoreServices, /System/Cryptexes/App/System/Applications.
std::array<std::string, 5> roots(std::string_view home);

// Whether `path` lies strictly inside one of the roots, after folding "." and ".." pieces and
// repeated slashes (".." never climbs above "/"; a relative path is read from "/"). Exact text
// comparison up to Unicode canonical equivalence: letter case counts. A root itself is not inside.
bool contains(std::string_view path, std::string_view home);

}  // namespace ApplicationFolders

}  // namespace vidoduro
