#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "Quayfresh/Manifest/UpdateTypes.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

namespace quayfresh {

// Judges a fetched manifest against what the running copy knows about itself. Pure.
namespace UpdateDecision {

// Why a download text cannot be pinned to the allowed host.
enum class DownloadProblem { scheme, host, path };

inline constexpr std::size_t maxNoteKeyBytes = 8;
inline constexpr std::size_t maxNoteCharacters = 2000;

// The outcome for the manifest bytes; the first broken step names the failure.
UpdateOutcome decide(std::span<const std::uint8_t> file, const UpdateContext& context);

// The download URL rebuilt as "https://" + the lower-cased allowed host + the text's path, or
// why that cannot be done. Works on the text, not on a parsed URL.
std::variant<std::string, DownloadProblem> pinnedDownload(std::string_view download, std::string_view allowedHost);

// The value as a signed 64-bit integer when it is a JSON integer (not a Boolean, not a number
// written with a fraction or exponent, not a text) that fits; nothing for nullptr.
std::optional<std::int64_t> exactInteger(const vidoduro::json::Decoder* value);

// One to three dot-separated groups of 1 to 9 ASCII digits.
bool isDisplayVersion(std::string_view text);

// Dot-separated groups of ASCII digits that fit a signed 64-bit integer; minor and patch
// default to 0 and groups after the third are checked but ignored.
std::optional<Version3> parseVersion(std::string_view text);

// Release notes: nullptr (no key) gives an empty map; anything but an object of strings gives
// nothing. Keys over 8 bytes are dropped; values lose their control characters except line
// feeds and are cut to their first 2000 extended grapheme clusters.
std::optional<std::map<std::string, std::string>> cleanNotes(const vidoduro::json::Decoder* value);

// The cleaning of one release-note text.
std::string cleanNote(std::string_view text);

}  // namespace UpdateDecision
}  // namespace quayfresh

template <>
struct vidoduro::CaseNames<quayfresh::UpdateDecision::DownloadProblem> {
  static constexpr std::string_view typeName = "DownloadProblem";
  static constexpr std::array<std::string_view, 3> names{"scheme", "host", "path"};
};
