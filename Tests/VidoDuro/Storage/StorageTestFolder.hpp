/*
 * Gives one test its own folder on disk, with helpers to fill and inspect it. The constructor
 * makes the folder and the destructor deletes it, so its paths are valid only while the object
 * lives. Members taking a name build paths or URLs inside it; the static helpers take full paths,
 * usually made with `folder / name`.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Storage/FileURL.hpp"

namespace storagetest {

// A fresh folder for one test, removed with everything in it at the end; its path is real (no
// links), so lock records and bindings compare with it directly.
class Folder {
 public:
  // Made in `base`, by default the system's temporary folder.
  explicit Folder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string.
    std::string pattern = (base / "vd-storage-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern).string();
  }
  ~Folder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  vidoduro::URL url(const std::string& name) const {
    return vidoduro::FileURL::fromPath(*this / name);
  }
  vidoduro::URL folderURL(const std::string& name = "") const {
    return vidoduro::FileURL::fromPath(name.empty() ? path_ : *this / name, true);
  }

  // The stream closes before chmod runs, which then sets exactly `mode`, whatever the umask.
  static void write(const std::string& file, const std::string& text, mode_t mode = 0600) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }
    ::chmod(file.c_str(), mode);
  }
  // A missing file reads as empty text; `exists` tells the two apart.
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static mode_t mode(const std::string& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
  }
  // lstat looks at the link itself, so a dangling link exists.
  static bool exists(const std::string& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0;
  }
  // The names in a folder, sorted.
  static std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> entries() const { return entries(path_); }

 private:
  std::string path_;
};

}  // namespace storagetest
