/*
 * Finds the parts of a bundle from its folder path. Whether "Contents" exists decides the layout,
 * and the other folders, the information dictionary and the executable path follow from that.
 * Nothing is cached, so successive calls can differ if the disk changes.
 */
#include "Platform/Bundle/Bundle.hpp"

#include <system_error>

#include "Platform/Bundle/PropertyList.hpp"

namespace platform {
namespace fs = std::filesystem;

namespace {

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The error_code overload turns a failed lookup into false instead of an exception.
bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

Bundle::Bundle(const fs::path& url) : url_(url.lexically_normal()) {
  // Normalizing "/a/B.app/" keeps the final slash, which leaves an empty filename; the parent is
  // then "/a/B.app". The root itself is left alone.
  if (url_.filename().empty() && url_.has_parent_path() && url_ != url_.root_path())
    url_ = url_.parent_path();
}

Bundle Bundle::main() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  // Without a readable link to the executable, the current folder serves as the bundle.
  if (error) return Bundle(fs::current_path(error));
  return containing(executable);
}

// "/x/B.app/Contents/MacOS/b" gives "/x/B.app", while "/x/build/b" gives "/x/build". Only the
// names are compared; the disk is not consulted.
Bundle Bundle::containing(const fs::path& executable) {
  const fs::path macos = executable.parent_path();
  const fs::path contents = macos.parent_path();
  if (macos.filename() == "MacOS" && contents.filename() == "Contents")
    return Bundle(contents.parent_path());
  return Bundle(macos);
}

bool Bundle::isApplicationLayout() const { return isDirectory(url_ / "Contents"); }

fs::path Bundle::contentsFolder() const { return isApplicationLayout() ? url_ / "Contents" : url_; }

std::optional<fs::path> Bundle::resourcesFolder() const {
  fs::path resources = contentsFolder() / "Resources";
  if (!isDirectory(resources)) return std::nullopt;
  return resources;
}

fs::path Bundle::frameworksFolder() const { return contentsFolder() / "Frameworks"; }

std::optional<fs::path> Bundle::infoPlistFile() const {
  const fs::path contents = contentsFolder();
  // The order matters: a file directly in the contents folder wins over one in "Resources".
  for (const fs::path& candidate :
       {contents / "Info.plist", contents / "Resources" / "Info.plist"}) {
    if (isFile(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<vidoduro::json::Value> Bundle::infoDictionary() const {
  const std::optional<fs::path> file = infoPlistFile();
  if (!file) return std::nullopt;
  return PropertyList::readDictionary(*file);
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
  const std::optional<vidoduro::json::Value> info = infoDictionary();
  if (!info) return std::nullopt;
  const vidoduro::json::Value* value = info->find(key);
  if (value == nullptr || value->kind() != vidoduro::json::Value::Kind::string) return std::nullopt;
  return value->asString();
}

std::optional<std::string> Bundle::identifier() const { return infoString("CFBundleIdentifier"); }

std::optional<fs::path> Bundle::executablePath() const {
  // The fallback also applies when the key is present but not a string; "B.app" then gives "B".
  std::string name = infoString("CFBundleExecutable").value_or(url_.stem().string());
  // The name may come from a file, so one with a separator is refused before it can lead outside
  // the folder.
  if (!isPlainFileName(name)) return std::nullopt;
  if (isApplicationLayout()) return url_ / "Contents" / "MacOS" / name;
  return url_ / name;
}

}  // namespace platform
