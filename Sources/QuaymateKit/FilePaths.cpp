/*
 * Brings paths to one comparable spelling, either by text alone or by following links on disk.
 */
#include "QuaymateKit/FilePaths.hpp"

#include <filesystem>
#include <system_error>

namespace quaymatekit::paths {

namespace fs = std::filesystem;

namespace {

// The size test keeps the root: "/a//" becomes "/a", but "/" stays.
std::string withoutTrailingSlash(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string standardized(std::string_view path) {
  if (path.empty()) return {};
  return withoutTrailingSlash(fs::path(path).lexically_normal().string());
}

std::string resolvingSymlinks(std::string_view path) {
  if (path.empty()) return {};
  std::error_code error;
  // Accepts a path whose last parts do not exist. On other errors the textual form is used, so the
  // caller still gets a path.
  const fs::path resolved = fs::weakly_canonical(fs::path(path), error);
  if (error) return standardized(path);
  return withoutTrailingSlash(resolved.lexically_normal().string());
}

}  // namespace quaymatekit::paths
