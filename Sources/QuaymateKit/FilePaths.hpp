#pragma once

#include <string>
#include <string_view>

namespace quaymatekit::paths {

// The path with "." and ".." components and repeated or trailing "/" removed, without touching
// the file system.
std::string standardized(std::string_view path);
// The standardized path with every symbolic link of its existing part resolved.
std::string resolvingSymlinks(std::string_view path);

}  // namespace quaymatekit::paths
