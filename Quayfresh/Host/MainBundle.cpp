/*
 * Finds the application bundle around the running executable through /proc/self/exe and turns its
 * property list into JSON values. infoDictionary joins the folder search to the file read, and
 * identifier picks one text out of the result. A missing file, an unexpected folder or a malformed
 * list comes back as nullopt, and nothing is cached between calls.
 */
#include "Quayfresh/Host/MainBundle.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "VidoDuro/Support/PropertyList.hpp"

namespace quayfresh::MainBundle {

namespace json = vidoduro::json;

std::optional<std::filesystem::path> contentsFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::filesystem::path macos = executable.parent_path();
  const std::filesystem::path contents = macos.parent_path();
  // For Demo/Contents/MacOS/demo the two parents end in MacOS and Contents. Both names must match
  // exactly, so a program run from a plain bin folder has no bundle.
  if (macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
  return contents;
}

std::optional<json::Value> infoDictionary() {
  const std::optional<std::filesystem::path> contents = contentsFolder();
  if (!contents) return std::nullopt;
  return readPropertyList(*contents / "Info.plist");
}

std::optional<json::Value> readPropertyList(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // Tested before the read, so a file already over the limit is not loaded; exactly maxBytes still
  // passes.
  if (error || size > vidoduro::PropertyList::maxBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    json::Value root = vidoduro::PropertyList::parse(bytes);
    if (!root.isObject()) return std::nullopt;
    return root;
  } catch (const vidoduro::PropertyList::ParseError&) {
    return std::nullopt;
  }
}

std::optional<std::string> identifier(const std::optional<json::Value>& info) {
  if (!info) return std::nullopt;
  const json::Value* value = info->find(identifierKey);
  if (value == nullptr || value->kind() != json::Value::Kind::string) return std::nullopt;
  return value->asString();
}

}  // namespace quayfresh::MainBundle
