#pragma once

#include <string>
#include <string_view>

// The one rule for spelling a POSIX path the way a file URL's standardised path reads, shared by
// everything that compares or derives identities from paths (application folders, legacy
// identities, file drops, the settings location). Pure text: nothing here touches the file system,
// so links are not resolved.
namespace vidoduro::FilePath {

// `path` with "." segments dropped, ".." segments folding the segment before them (never above the
// root), repeated slashes collapsed and a trailing slash dropped. The result is absolute: a
// relative input is read from the root, and the empty text gives "/".
std::string standardized(std::string_view path);

// `text` with every "%XX" escape of two hexadecimal digits replaced by its byte; a "%" not followed
// by two hexadecimal digits stays as it is. The bytes are not checked for UTF-8.
std::string percentDecoded(std::string_view text);

// The platform's path-component append: exactly one "/" between the two, trailing slashes of the
// base dropped; an empty base gives the component itself.
std::string appending(std::string_view base, std::string_view component);

// Whether `path`, standardised, lies strictly inside the standardised `folder` (a folder is not
// inside itself). Byte comparison: callers that compare outside text canonically pass both in NFC.
bool isInside(std::string_view path, std::string_view folder);

}  // namespace vidoduro::FilePath
