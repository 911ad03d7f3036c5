/*
 * Decides from a signed manifest and the running copy's own facts whether an update is available,
 * unsupported, not needed or invalid. The signature is checked before the body is parsed, and the
 * members are then tested one after another, so when several are wrong the earliest test names the
 * failure. Helpers report a refused value as an empty optional, a problem code or false, and
 * decide turns that into a failure. Text that goes into the resulting manifest is copied or newly
 * built, so the manifest does not depend on the parsed document.
 */
#include "Quayfresh/Manifest/UpdateDecision.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <memory>
#include <string_view>
#include <vector>

#include "Quayfresh/Manifest/SignedText.hpp"
#include "Quayfresh/Manifest/UpdateConfiguration.hpp"

namespace quayfresh::UpdateDecision {

namespace json = vidoduro::json;

namespace {

// The result holds at least one piece: "" gives one empty piece, and "1." gives "1" and an empty
// one. The pieces are views into `text` and must not outlive it.
std::vector<std::string_view> splitAtDots(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Empty text answers true, so both callers test for an empty piece first.
bool allDigits(std::string_view text) {
  for (unsigned char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The first member named `key`, also when its value is null; nothing when absent.
std::optional<json::Decoder> member(const json::Decoder& object, std::string_view key) {
  std::optional<json::Decoder> found;
  object.forEachMember([&](std::string_view name, const json::Decoder& value) {
    // The walk goes on after a match; testing `found` keeps a repeated key from replacing the
    // first value.
    if (!found && name == key) found.emplace(value);
  });
  return found;
}

// The pointer aims into the optional, which is why decide keeps notesValue and buildValue in named
// variables while the pointers are in use.
const json::Decoder* pointer(const std::optional<json::Decoder>& value) { return value ? &*value : nullptr; }

std::optional<std::string_view> stringMember(const std::optional<json::Decoder>& value) {
  if (!value || value->kind() != json::Decoder::Kind::string) return std::nullopt;
  return value->stringView();
}

}  // namespace

UpdateOutcome decide(std::span<const std::uint8_t> file, const UpdateContext& context) {
  const std::optional<SignedText::Parts> parts = SignedText::split(file);
  if (!parts) return UpdateOutcome::invalid(UpdateFailure::format);
  if (!SignedText::isValid(parts->signature, parts->body, context.publicKey)) {
    return UpdateOutcome::invalid(UpdateFailure::signature);
  }

  // An empty body is no JSON; it also has no bytes to hand the reader.
  if (parts->body.empty()) return UpdateOutcome::invalid(UpdateFailure::json);
  // Declared outside the try block because the root and the member decoders are still read from it
  // further down.
  std::optional<json::Document> document;
  try {
    document.emplace(json::Document::parse(
        std::string_view(reinterpret_cast<const char*>(parts->body.data()), parts->body.size())));
  } catch (const vidoduro::Error&) {
    return UpdateOutcome::invalid(UpdateFailure::json);
  }
  const json::Decoder root = document->root();
  if (root.kind() != json::Decoder::Kind::object) return UpdateOutcome::invalid(UpdateFailure::json);

  const std::optional<std::string_view> product = stringMember(member(root, "product"));
  if (!product || *product != context.product) return UpdateOutcome::invalid(UpdateFailure::product);

  const std::optional<std::string_view> version = stringMember(member(root, "version"));
  if (!version || !isDisplayVersion(*version)) return UpdateOutcome::invalid(UpdateFailure::manifest);

  const std::optional<json::Decoder> notesValue = member(root, "notes");
  // A missing "notes" member gives an empty map and passes, while an explicit null is present but
  // no object, and so fails.
  std::optional<std::map<std::string, std::string>> notes = cleanNotes(pointer(notesValue));
  if (!notes) return UpdateOutcome::invalid(UpdateFailure::manifest);

  const std::optional<json::Decoder> buildValue = member(root, "build");
  const std::optional<std::int64_t> build = exactInteger(pointer(buildValue));
  // Build 0 is accepted; only negative numbers are refused.
  if (!build || *build < 0) return UpdateOutcome::invalid(UpdateFailure::build);

  const std::optional<std::string_view> downloadText = stringMember(member(root, "download"));
  if (!downloadText) return UpdateOutcome::invalid(UpdateFailure::manifest);
  std::variant<std::string, DownloadProblem> pinned = pinnedDownload(*downloadText, context.allowedHost);
  if (const auto* problem = std::get_if<DownloadProblem>(&pinned)) {
    switch (*problem) {
      case DownloadProblem::scheme: return UpdateOutcome::invalid(UpdateFailure::scheme);
      case DownloadProblem::host: return UpdateOutcome::invalid(UpdateFailure::host);
      case DownloadProblem::path: return UpdateOutcome::invalid(UpdateFailure::manifest);
    }
  }

  const std::optional<std::string_view> minimumText = stringMember(member(root, "minimumSystemVersion"));
  // A missing member, a value that is not a string and a text that does not parse all end as the
  // same failure.
  const std::optional<Version3> minimum = minimumText ? parseVersion(*minimumText) : std::nullopt;
  if (!minimum) return UpdateOutcome::invalid(UpdateFailure::minimumSystemVersion);

  UpdateManifest manifest{std::string(*product), std::string(*version), *build, *minimum,
                          std::move(std::get<std::string>(pinned)), std::move(*notes)};
  // This test comes before the system version test, so a copy that already has the build is up to
  // date even on a system below the manifest's minimum. With currentBuild 7, a manifest of build 7
  // stops here and build 8 goes on.
  if (context.currentBuild >= manifest.build) return UpdateOutcome::upToDate();
  if (context.systemVersion >= manifest.minimumSystemVersion) return UpdateOutcome::available(std::move(manifest));
  return UpdateOutcome::unsupported(std::move(manifest));
}

// Scheme and host are compared without regard to case, but the path keeps its case. Scheme
// "HTTPS", host "A.B" and path "/C" match an allowed host "a.b" and come back as "https", "a.b"
// and "/C".
std::variant<std::string, DownloadProblem> pinnedDownload(std::string_view download, std::string_view allowedHost) {
  const std::size_t colon = download.find(':');
  if (colon == std::string_view::npos) return DownloadProblem::scheme;
  if (lowercased(download.substr(0, colon)) != "https") return DownloadProblem::scheme;
  const std::string_view rest = download.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return DownloadProblem::scheme;
  const std::string_view authorityAndPath = rest.substr(2);
  const std::size_t slash = authorityAndPath.find('/');
  // Without a slash this takes the whole remainder. A query straight after the host therefore
  // counts as part of the host and makes it differ; one after the slash reaches the path rule,
  // which refuses "?".
  const std::string_view hostPart = authorityAndPath.substr(0, slash);
  if (hostPart.empty()) return DownloadProblem::host;
  // A user part or a port stays inside the host part and so makes it differ.
  const std::string pinnedHost = lowercased(allowedHost);
  if (lowercased(hostPart) != pinnedHost) return DownloadProblem::host;
  // With no slash the path is empty, which the path rule refuses, so a bare host ends as a path
  // problem.
  const std::string_view path = slash == std::string_view::npos ? std::string_view{} : authorityAndPath.substr(slash);
  std::optional<std::string> url = UpdateConfiguration::url(pinnedHost, path);
  if (!url) return DownloadProblem::path;
  return std::move(*url);
}

std::optional<std::int64_t> exactInteger(const json::Decoder* value) {
  // The reader keeps a number written with a fraction or an exponent as a double, and an
  // integer above the signed range as unsigned; neither counts.
  if (value == nullptr || value->kind() != json::Decoder::Kind::signedInteger) return std::nullopt;
  return value->int64Value();
}

bool isDisplayVersion(std::string_view text) {
  const std::vector<std::string_view> pieces = splitAtDots(text);
  if (pieces.empty() || pieces.size() > 3) return false;
  for (std::string_view piece : pieces) {
    if (piece.empty() || piece.size() > 9 || !allDigits(piece)) return false;
  }
  return true;
}

std::optional<Version3> parseVersion(std::string_view text) {
  std::vector<std::int64_t> numbers;
  for (std::string_view piece : splitAtDots(text)) {
    // The digit test is needed besides from_chars, which would accept a leading minus sign.
    if (piece.empty() || !allDigits(piece)) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    // A group above 9223372036854775807 makes from_chars report an error, so it fails instead of
    // wrapping around.
    if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    numbers.push_back(number);
  }
  Version3 version;
  version.major = numbers[0];
  if (numbers.size() > 1) version.minor = numbers[1];
  if (numbers.size() > 2) version.patch = numbers[2];
  return version;
}

std::optional<std::map<std::string, std::string>> cleanNotes(const json::Decoder* value) {
  std::map<std::string, std::string> notes;
  if (value == nullptr) return notes;
  if (value->kind() != json::Decoder::Kind::object) return std::nullopt;
  bool allTexts = true;
  value->forEachMember([&](std::string_view key, const json::Decoder& note) {
    // The type is tested before the key length, so a value that is not a string spoils the whole
    // object even under a key that would be dropped. The callback cannot end the walk, so the flag
    // makes the remaining members do nothing.
    if (note.kind() != json::Decoder::Kind::string) {
      allTexts = false;
      return;
    }
    if (!allTexts || key.size() > maxNoteKeyBytes) return;
    // Assignment lets a later value replace an earlier one under the same key, whereas member
    // keeps the first.
    notes[std::string(key)] = cleanNote(note.stringView());
  });
  if (!allTexts) return std::nullopt;
  return notes;
}

std::string cleanNote(std::string_view text) {
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString kept;
  for (int32_t i = 0; i < source.length();) {
    const UChar32 c = source.char32At(i);
    // A code point outside the basic plane takes two UTF-16 units, so the step is 1 or 2.
    i += U16_LENGTH(c);
    // Control characters are removed, not replaced: a carriage return and line feed pair leaves
    // the line feed, and a tab between "a" and "b" leaves "ab".
    if (c != 0x0A && u_charType(c) == U_CONTROL_CHAR) continue;
    kept.append(c);
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && characters) {
    // Counting starts after the cleaning, so removed characters do not use up the limit.
    characters->setText(kept);
    int32_t boundary = 0;
    std::size_t count = 0;
    // Each step moves to the end of one grapheme cluster, so a letter is not cut from its
    // combining accent. A note of 3 clusters reaches DONE at count 3 and stays whole; one of 2001
    // stops at 2000 and loses the last.
    while (count < maxNoteCharacters) {
      const int32_t next = characters->next();
      if (next == icu::BreakIterator::DONE) break;
      boundary = next;
      ++count;
    }
    if (count == maxNoteCharacters) kept.truncate(boundary);
  }
  std::string out;
  kept.toUTF8String(out);
  return out;
}

}  // namespace quayfresh::UpdateDecision
