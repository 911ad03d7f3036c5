#pragma once

#include <string>
#include <string_view>

#include "VidoDuro/Content/URL.hpp"

// File URLs as the settings storage handles them, over vidoduro::URL and the path rule of
// FilePath: a file URL is "file://" with an empty or "localhost" host and a percent-encoded
// absolute path; its directory form ends in "/". Pure text: nothing here touches the disk.
namespace vidoduro::FileURL {

// Whether the scheme is "file" (any case).
bool isFileURL(const URL& url);

// The file URL of a POSIX path: bytes outside the unreserved set and the path's sub-delimiters are
// percent-encoded; a relative path is read from the root. `directory` adds the trailing "/".
URL fromPath(std::string_view path, bool directory = false);

// The URL's path, percent-decoded (the text the system calls take). A directory form keeps its "/".
std::string path(const URL& url);

// Whether the path ends in "/" (and is not empty).
bool hasDirectoryPath(const URL& url);

// The URL with "." and ".." folded, repeated slashes collapsed, made absolute; the directory form
// is kept. Other schemes come back unchanged.
URL standardized(const URL& url);

// The last path component (without a trailing "/"); empty for "/" and an empty path.
std::string lastComponent(const URL& url);

// The URL of the folder holding the file (the last component removed), in directory form.
URL folder(const URL& url);

// The URL with one component appended.
URL appending(const URL& url, std::string_view component, bool directory = false);

// The URL with "." and `extension` appended to its last component.
URL appendingExtension(const URL& url, std::string_view extension);

}  // namespace vidoduro::FileURL
