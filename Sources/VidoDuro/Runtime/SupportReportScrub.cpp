#include "VidoDuro/Runtime/SupportReportScrub.hpp"

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::SupportReportScrub {

namespace {

using icu::UnicodeString;

// While a line is scrubbed, the marks it gains are held as letter-free private-use characters, so
// that no later step (an account name such as "user" or "side" included) can rewrite them; they are
// written out as "<user>" and "<outside>" at the end.
constexpr UChar32 userPlaceholder = 0xF0000;
constexpr UChar32 outsidePlaceholder = 0xF0001;

// Match steps a matcher may take on one line (ICU counts them in units of roughly a millisecond).
constexpr int32_t timeLimit = 4000;

// The characters a path is made of, apart from "/" (a class body, for the patterns below).
constexpr const char* pathCharacters = R"([^\s"'`,;|()\[\]{}/])";
constexpr const char* pathOrSlash = R"([^\s"'`,;|()\[\]{}])";

struct TimedOut {};

UnicodeString u(std::string_view text) {
  return UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
}

std::string utf8(const UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string escapeUtf8Literal(const UnicodeString& text) {
  std::string out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    out += fmt::format("\\x{{{:X}}}", text.char32At(i));
  return out;
}

std::string placeholder(UChar32 c) { return fmt::format("\\x{{{:X}}}", c); }

std::unique_ptr<icu::RegexPattern> compile(const std::string& pattern, uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> out(
      icu::RegexPattern::compile(u(pattern), flags, parseError, status));
  if (U_FAILURE(status)) return nullptr;
  return out;
}

// Every non-overlapping match of `pattern` in `text` replaced by what `replacement` makes of it.
// A pattern that cannot be compiled leaves the text alone; running out of time throws TimedOut.
template <class F>
UnicodeString replaceAll(const icu::RegexPattern* pattern, const UnicodeString& text,
                         F&& replacement) {
  if (!pattern || text.isEmpty()) return text;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
  if (U_FAILURE(status)) return text;
  matcher->setTimeLimit(timeLimit, status);
  UnicodeString out;
  int32_t last = 0;
  while (matcher->find(status)) {
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    out.append(text, last, start - last);
    out.append(replacement(UnicodeString(text, start, end - start)));
    last = end;
    if (end == start) break;  // no pattern here matches empty text; never loop on one that does
  }
  if (status == U_REGEX_TIME_OUT) throw TimedOut{};
  out.append(text, last, text.length() - last);
  return out;
}

UnicodeString replaceAllWith(const icu::RegexPattern* pattern, const UnicodeString& text,
                             const UnicodeString& with) {
  return replaceAll(pattern, text, [&](const UnicodeString&) { return with; });
}

UnicodeString normalized(const UnicodeString& text, bool composed) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = composed ? icu::Normalizer2::getNFCInstance(status)
                                                : icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return text;
  UnicodeString out = normalizer->normalize(text, status);
  return U_FAILURE(status) ? text : out;
}

// [NFC] when NFC and NFD agree, else [NFC, NFD].
std::vector<UnicodeString> forms(const UnicodeString& text) {
  const UnicodeString composed = normalized(text, true);
  const UnicodeString decomposed = normalized(text, false);
  if (composed == decomposed) return {composed};
  return {composed, decomposed};
}

std::size_t characters(const UnicodeString& text) { return unicode::graphemeCount(utf8(text)); }

bool isSpace(UChar32 c) { return u_isUWhiteSpace(c); }

UnicodeString trimmed(const UnicodeString& text) {
  int32_t start = 0, end = text.length();
  while (start < end && isSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start && isSpace(text.char32At(text.moveIndex32(end, -1))))
    end = text.moveIndex32(end, -1);
  return UnicodeString(text, start, end - start);
}

std::vector<UnicodeString> splitAtSpaces(const UnicodeString& text) {
  std::vector<UnicodeString> parts;
  UnicodeString current;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if (isSpace(c)) {
      if (!current.isEmpty()) parts.push_back(current);
      current.remove();
    } else {
      current.append(c);
    }
  }
  if (!current.isEmpty()) parts.push_back(current);
  return parts;
}

const icu::RegexPattern* otherUsersPattern() {
  static const auto pattern =
      compile("/Users/(?!Shared(?:/|\\b))(?!" + placeholder(userPlaceholder) + ")[^/\\s\"'<>" +
                  placeholder(userPlaceholder) + placeholder(outsidePlaceholder) + "]+",
              UREGEX_CASE_INSENSITIVE);
  return pattern.get();
}

const icu::RegexPattern* userRunPattern() {
  static const auto pattern =
      compile("(?:" + placeholder(userPlaceholder) + "[ \\t]*){2,}", UREGEX_CASE_INSENSITIVE);
  return pattern.get();
}

// An absolute path of at least two components. It runs on across a single space while the text
// after it, through path characters and single spaces, reaches a "/" that follows a path character
// ("/Volumes/Client Files/plan.pdf" is one path; "/tmp/a.log and more" ends before " and").
const icu::RegexPattern* outsidePathPattern() {
  static const auto pattern = [] {
    const std::string p = pathCharacters;
    const std::string lookBehind =
        "(?<![\\w~./>" + placeholder(userPlaceholder) + placeholder(outsidePlaceholder) + "])";
    const std::string continuation =
        "(?: (?=" + p + "(?:" + p + "| " + p + ")*+/)" + pathOrSlash + "++)*+";
    return compile(lookBehind + "/" + p + "++/" + pathOrSlash + "*+" + continuation, 0);
  }();
  return pattern.get();
}

// The home folder and names, found case-insensitively; the home only where "/", a character that
// cannot be part of a path, or the end follows it, so that "/Users/ann" leaves "/Users/anna" alone.
std::unique_ptr<icu::RegexPattern> literal(const UnicodeString& text, bool boundedAsPath) {
  std::string pattern = escapeUtf8Literal(text);
  if (boundedAsPath) pattern += std::string("(?!") + pathCharacters + ")";
  return compile(pattern, UREGEX_CASE_INSENSITIVE);
}

UnicodeString replaceHome(const UnicodeString& text, const UnicodeString& home) {
  if (characters(home) < 2) return text;
  UnicodeString result = text;
  for (const UnicodeString& form : forms(home))
    result = replaceAllWith(literal(form, true).get(), result, u("~"));
  return result;
}

UnicodeString replaceOtherUsers(const UnicodeString& text) {
  UnicodeString mark = u("/Users/");
  mark.append(userPlaceholder);
  return replaceAllWith(otherUsersPattern(), text, mark);
}

// The name forms to look for, longest first.
std::vector<UnicodeString> nameForms(const Identity& identity) {
  std::vector<UnicodeString> candidates;
  const UnicodeString fullName = trimmed(u(identity.fullName));
  if (!fullName.isEmpty()) candidates.push_back(fullName);
  for (const UnicodeString& part : splitAtSpaces(fullName)) {
    if (characters(part) >= 3) candidates.push_back(part);
  }
  const UnicodeString userName = trimmed(u(identity.userName));
  if (characters(userName) >= 2) candidates.push_back(userName);
  std::vector<UnicodeString> list;
  for (const UnicodeString& candidate : candidates) {
    for (const UnicodeString& form : forms(candidate)) {
      if (std::find(list.begin(), list.end(), form) == list.end()) list.push_back(form);
    }
  }
  std::vector<std::pair<std::size_t, UnicodeString>> sized;
  for (const UnicodeString& form : list) sized.emplace_back(characters(form), form);
  std::stable_sort(sized.begin(), sized.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<UnicodeString> out;
  for (auto& [size, form] : sized) out.push_back(std::move(form));
  return out;
}

UnicodeString replaceNames(const UnicodeString& text,
                           const std::vector<std::unique_ptr<icu::RegexPattern>>& names) {
  UnicodeString mark;
  mark.append(userPlaceholder);
  UnicodeString result = text;
  for (const auto& name : names) result = replaceAllWith(name.get(), result, mark);
  return replaceAllWith(userRunPattern(), result, mark);
}

UnicodeString lastComponent(const UnicodeString& path) {
  int32_t end = path.length();
  while (end > 0 && path[end - 1] == u'/') --end;
  if (end == 0) return path.isEmpty() ? UnicodeString() : u("/");
  const int32_t slash = path.lastIndexOf(u'/', 0, end);
  return UnicodeString(path, slash + 1, end - slash - 1);
}

UnicodeString reduce(const UnicodeString& path) {
  static const UnicodeString kept[] = {u("~/"), u("/Applications/"), u("/System/"), u("/Library/")};
  static const UnicodeString otherUser = [] {
    UnicodeString text = u("/Users/");
    return text.append(userPlaceholder);
  }();
  if (!path.startsWith(u'/') && !path.startsWith(u'~')) return path;
  for (const UnicodeString& prefix : kept) {
    if (path.startsWith(prefix)) return path;
  }
  if (path.length() == 1 && path[0] == u'~') return path;
  if (path.startsWith(otherUser)) return path;
  const UnicodeString last = lastComponent(path);
  UnicodeString out;
  out.append(outsidePlaceholder);
  if (!last.isEmpty() && !(last.length() == 1 && last[0] == u'/')) out.append(u'/').append(last);
  return out;
}

UnicodeString reduceOutsidePaths(const UnicodeString& text) {
  return replaceAll(outsidePathPattern(), text,
                    [](const UnicodeString& match) { return reduce(match); });
}

// Literal marks in the text stand for what they say; they are held like the marks added here.
UnicodeString withPlaceholders(const UnicodeString& text) {
  const UnicodeString user = u(userMark), outside = u(outsideMark);
  if (text.indexOf(u'<') < 0) return text;
  UnicodeString out;
  int32_t i = 0;
  while (i < text.length()) {
    if (text[i] == u'<' && text.compare(i, user.length(), user) == 0) {
      out.append(userPlaceholder);
      i += user.length();
    } else if (text[i] == u'<' && text.compare(i, outside.length(), outside) == 0) {
      out.append(outsidePlaceholder);
      i += outside.length();
    } else {
      out.append(text[i++]);
    }
  }
  return out;
}

std::string withMarks(const UnicodeString& text) {
  std::string out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if (c == userPlaceholder)
      out += userMark;
    else if (c == outsidePlaceholder)
      out += outsideMark;
    else
      unicode::appendUtf8(out, static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

std::string scrub(std::string_view text, const Identity& identity) {
  UnicodeString home = u(identity.realHome);
  // A trailing "/" would put the boundary inside the home: "/Users/ann/" is the folder
  // "/Users/ann".
  while (home.length() > 1 && home.endsWith(u("/"))) home.truncate(home.length() - 1);
  std::vector<std::unique_ptr<icu::RegexPattern>> names;
  for (const UnicodeString& form : nameForms(identity)) names.push_back(literal(form, false));

  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t feed = text.find('\n', start);
    const std::string_view line =
        text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    UnicodeString scrubbed = withPlaceholders(u(TextHygiene::clean(line)));
    try {
      scrubbed = replaceHome(scrubbed, home);
      scrubbed = replaceOtherUsers(scrubbed);
      scrubbed = replaceNames(scrubbed, names);
      scrubbed = reduceOutsidePaths(scrubbed);
      out += withMarks(scrubbed);
    } catch (const TimedOut&) {
      // Text that could not be scrubbed in time is never handed out.
      out += outsideMark;
    }
    if (feed == std::string_view::npos) break;
    out += '\n';
    start = feed + 1;
  }
  return out;
}

std::string realHome(std::string_view path) {
  const std::size_t found = path.find("/Library/Containers/");
  return std::string(found == std::string_view::npos ? path : path.substr(0, found));
}

std::string serialFree(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j - i >= 6) {
      out += "\u2026";
    } else {
      out.append(text, i, j - i);
    }
    if (j == i) out += text[j++];
    i = j;
  }
  return out;
}

json::Value serialFreeDisplayNames(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::object: {
      json::Value out = json::Value::object();
      auto& members = out.asObject();
      for (const auto& [key, member] : value.asObject()) {
        if (key == "displayIdentities" || key == "bookmark") continue;
        std::string freed = serialFree(key);
        // Keys that differed only in their serial numbers stay apart.
        const auto taken = [&](const std::string& k) {
          return std::any_of(members.begin(), members.end(),
                             [&](const auto& m) { return m.first == k; });
        };
        if (taken(freed)) {
          int n = 2;
          while (taken(freed + " #" + std::to_string(n))) ++n;
          freed += " #" + std::to_string(n);
        }
        members.emplace_back(std::move(freed), serialFreeDisplayNames(member));
      }
      return out;
    }
    case json::Value::Kind::array: {
      json::Value out = json::Value::array();
      for (const auto& element : value.asArray()) out.push(serialFreeDisplayNames(element));
      return out;
    }
    case json::Value::Kind::string:
      return json::Value(serialFree(value.asString()));
    default:
      return value;
  }
}

std::string reducePath(std::string_view path) {
  return withMarks(reduce(withPlaceholders(u(path))));
}

}  // namespace vidoduro::SupportReportScrub
