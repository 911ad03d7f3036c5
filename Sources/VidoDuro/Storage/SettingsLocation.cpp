/*
 * Works out which file holds the settings in the tabs format and which older file its content may
 * come from. A default request goes through inFolder, which only builds names, while an explicit
 * one goes through bindExplicit, which has to look at the named file to tell a tabs document from
 * an older one. The SettingsReader functions answer the questions about content and presence that
 * this choice rests on.
 */
#include "VidoDuro/Storage/SettingsLocation.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {

namespace {

// The size test must come first: for a text shorter than the suffix the subtraction would wrap
// around and substr would throw.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool lstatSucceeds(const URL& url) {
  struct stat status {};
  return SystemCalls::current().lstat(FileURL::path(url).c_str(), &status) == 0;
}

SettingsLocation bindExplicit(const URL& url) {
  if (!FileURL::isFileURL(url) || url.path.empty() || FileURL::hasDirectoryPath(url)) {
    throw SettingsReadError::unclassifiedFile(url);
  }
  const URL p = FileURL::standardized(url);
  const std::string path = FileURL::path(p);
  struct stat status {};
  // stat follows links, so a link to a folder is refused too. A path for which stat fails passes,
  // which lets a file that does not exist yet be named.
  if (FileURL::lastComponent(p).empty() || path == "/" ||
      (SystemCalls::current().stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
    throw SettingsReadError::unclassifiedFile(url);
  }
  const bool present = lstatSucceeds(p);
  if (present) {
    try {
      const auto read = SettingsStore::readWithBinding(p);
      if (SettingsReader::hasTabsSchemaName(read.bytes))
        return SettingsLocation{url, p, std::nullopt, std::nullopt};
    } catch (const std::bad_alloc&) {
      // Running out of memory must not count as "no tabs document", since that would bind the
      // request to a different file.
      throw;
    } catch (const std::exception&) {
      // An unreadable file is reported when it is read; here it only is no tabs document.
    }
  }
  const URL sibling = SettingsLocation::siblingURL(p);
  const bool namedLikeTabs = endsWith(FileURL::lastComponent(p), SettingsLocation::tabsSuffix);
  // With the content not recognised, the name decides. "a.json" yields "a.tabs-v4.json" with
  // "a.json" as the older source. "b.tabs-v4.json" stays its own effective file unless both it and
  // "b.tabs-v4.tabs-v4.json" exist.
  if (!namedLikeTabs || (present && lstatSucceeds(sibling))) {
    return SettingsLocation{url, sibling, p, SettingsStore::resolvingLinks(p)};
  }
  return SettingsLocation{url, p, std::nullopt, std::nullopt};
}

}  // namespace

SettingsLocation SettingsLocation::bind(const Request& request) {
  if (const auto* chosen = std::get_if<Request::Explicit>(&request.value))
    return bindExplicit(chosen->url);
  const auto& support = std::get<Request::Default>(request.value).applicationSupportURL;
  return inFolder(
      FileURL::appending(FileURL::fromPath(FileURL::path(support), true), folderName, true));
}

SettingsLocation SettingsLocation::inFolder(const URL& settingsFolder) {
  const URL folder = FileURL::fromPath(FileURL::path(settingsFolder), true);
  const URL current = FileURL::appending(folder, fileName);
  const URL older = FileURL::appending(folder, legacyFileName);
  return SettingsLocation{current, current, older, SettingsStore::resolvingLinks(older)};
}

URL SettingsLocation::siblingURL(const URL& url) {
  std::string name = FileURL::lastComponent(url);
  // A file named just ".json" keeps its name and becomes ".json.tabs-v4.json".
  if (endsWith(name, ".json") && name.size() > 5) name.resize(name.size() - 5);
  name += tabsSuffix;
  return FileURL::appending(FileURL::folder(url), name);
}

bool SettingsReader::hasTabsSchemaName(std::span<const std::uint8_t> bytes) {
  try {
    const auto document = json::Document::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const json::Decoder root = document.root();
    if (root.kind() != json::Decoder::Kind::object) return false;
    const auto schema = root.nestedIfPresent("schema");
    return schema && schema->kind() == json::Decoder::Kind::string &&
           schema->stringView() == "pelmora-tabs";
  } catch (const DecodingError&) {
    return false;
  }
}

bool SettingsReader::fileIsPresent(const URL& url) {
  struct stat status {};
  if (SystemCalls::current().lstat(FileURL::path(url).c_str(), &status) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace vidoduro
