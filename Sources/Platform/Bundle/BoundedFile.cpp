/*
 * Reads a whole file into memory, testing its type and size first.
 */
#include "Platform/Bundle/BoundedFile.hpp"

#include <fstream>
#include <iterator>

namespace platform {

std::optional<std::string> readBoundedFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > maxBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is tested again because the file may have grown since file_size; exactly maxBytes is
  // still accepted.
  if (in.bad() || bytes.size() > maxBytes) return std::nullopt;
  return bytes;
}

}  // namespace platform
