#include "VidoDuro/Content/AIUsage.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "VidoDuro/Support/Date.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

namespace vidoduro::AIUsage {
namespace {

using Kind = json::Decoder::Kind;

// The member under `key` when it is present and of kind `kind`.
std::optional<json::Decoder> member(const json::Decoder& object, std::string_view key, Kind kind) {
  auto value = object.nestedIfPresent(key);
  if (!value || value->kind() != kind) return std::nullopt;
  return value;
}

// A finite number; JSON true and false count as 1 and 0, any other kind as missing.
std::optional<double> number(const json::Decoder& object, std::string_view key) {
  auto value = object.nestedIfPresent(key);
  if (!value) return std::nullopt;
  double result = 0;
  switch (value->kind()) {
    case Kind::boolean: result = value->boolValue() ? 1 : 0; break;
    case Kind::signedInteger:
    case Kind::unsignedInteger:
    case Kind::number: result = value->doubleValue(); break;
    default: return std::nullopt;
  }
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

// A window length in minutes, truncated toward zero; absent when it is no number or does not fit
// a signed 64-bit integer.
std::optional<std::int64_t> minutes(const json::Decoder& object, std::string_view key) {
  auto value = object.nestedIfPresent(key);
  if (!value) return std::nullopt;
  switch (value->kind()) {
    case Kind::boolean: return value->boolValue() ? 1 : 0;
    case Kind::signedInteger: return value->int64Value();
    case Kind::unsignedInteger: {
      const std::uint64_t v = value->uint64Value();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(v);
    }
    case Kind::number: {
      const double t = std::trunc(value->doubleValue());
      // 2^63 is exactly representable; every double below it and at or above -2^63 fits.
      if (!std::isfinite(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) return std::nullopt;
      return static_cast<std::int64_t>(t);
    }
    default: return std::nullopt;
  }
}

// A window from `source[key]` when it is an object with a usable use figure.
std::optional<AIUsageWindow> window(const json::Decoder& source, std::string_view key, std::string_view usedKey,
                                    std::optional<std::int64_t> fixedMinutes, bool readsMinutes) {
  auto object = member(source, key, Kind::object);
  if (!object) return std::nullopt;
  auto used = number(*object, usedKey);
  if (!used) return std::nullopt;
  return AIUsageWindow(*used, number(*object, "resets_at"),
                       readsMinutes ? minutes(*object, "window_minutes") : fixedMinutes);
}

// The reading of one log line, or none when the line does not carry one.
std::optional<AIUsageReading> codexLine(std::string_view line) {
  // Only lines that can carry rate limits are parsed at all.
  if (line.find("\"rate_limits\"") == std::string_view::npos) return std::nullopt;
  try {
    const json::Document document = json::Document::parse(line);
    const json::Decoder root = document.root();
    if (root.kind() != Kind::object) return std::nullopt;
    auto payload = member(root, "payload", Kind::object);
    if (!payload) return std::nullopt;
    auto type = member(*payload, "type", Kind::string);
    if (!type || type->stringView() != "token_count") return std::nullopt;
    auto limits = member(*payload, "rate_limits", Kind::object);
    if (!limits) return std::nullopt;
    auto timestamp = member(root, "timestamp", Kind::string);
    if (!timestamp) return std::nullopt;
    const std::optional<double> observedAt = parseIso8601(timestamp->stringView());
    if (!observedAt) return std::nullopt;
    if (auto limitID = member(*limits, "limit_id", Kind::string); limitID && limitID->stringView() != "codex") {
      return std::nullopt;  // the rate limits of another tool
    }
    AIUsageReading reading{{}, *observedAt};
    for (std::string_view key : {std::string_view("primary"), std::string_view("secondary")}) {
      if (auto w = window(*limits, key, "used_percent", std::nullopt, true)) reading.windows.push_back(*w);
    }
    if (reading.windows.empty()) return std::nullopt;
    return reading;
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The length of the line break starting at `text[i]`, or 0 when none starts there.
std::size_t lineBreakLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  switch (byte(i)) {
    case '\n':
    case '\v':
    case '\f': return 1;
    case '\r': return byte(i + 1) == '\n' ? 2 : 1;
    case 0xC2: return byte(i + 1) == 0x85 ? 2 : 0;                                          // U+0085
    case 0xE2: return byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9) ? 3 : 0;  // U+2028, U+2029
    default: return 0;
  }
}

}  // namespace

std::optional<AIUsageWindow> decisiveWindow(const AIUsageReading& reading, double now) {
  std::optional<AIUsageWindow> decisive;
  for (const AIUsageWindow& w : reading.windows) {
    // A window whose reset time has come has started again.
    const AIUsageWindow current = w.resetsAt && *w.resetsAt <= now ? AIUsageWindow(0, std::nullopt, w.minutes) : w;
    if (!decisive || current.usedPercent > decisive->usedPercent) decisive = current;
  }
  return decisive;
}

std::optional<int> shownPercent(const std::optional<AIUsageReading>& reading, double now) {
  if (!reading) return std::nullopt;
  const std::optional<AIUsageWindow> decisive = decisiveWindow(*reading, now);
  if (!decisive || std::isnan(decisive->usedPercent)) return std::nullopt;
  const double clamped = std::fmin(std::fmax(decisive->usedPercent, 0.0), 100.0);
  return static_cast<int>(std::round(clamped));  // halves away from zero
}

std::optional<AIUsageReading> codexReading(std::string_view log) {
  std::optional<AIUsageReading> newest;
  std::size_t start = 0;
  const auto consider = [&](std::string_view line) {
    if (line.empty()) return;
    auto reading = codexLine(line);
    if (reading && (!newest || reading->observedAt >= newest->observedAt)) newest = std::move(reading);
  };
  for (std::size_t i = 0; i < log.size();) {
    if (const std::size_t length = lineBreakLength(log, i)) {
      consider(log.substr(start, i - start));
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  consider(log.substr(start));
  return newest;
}

std::optional<AIUsageReading> claudeReading(std::string_view data, double observedAt) {
  struct Row {
    std::string_view key;
    std::optional<std::int64_t> minutes;
  };
  static constexpr Row rows[] = {{"five_hour", 300}, {"seven_day", 10080}, {"spend_limit", std::nullopt}};
  try {
    const json::Document document = json::Document::parse(data);
    const json::Decoder root = document.root();
    if (root.kind() != Kind::object) return std::nullopt;
    const std::optional<json::Decoder> nestedLimits = member(root, "rate_limits", Kind::object);
    const json::Decoder& source = nestedLimits ? *nestedLimits : root;
    AIUsageReading reading{{}, observedAt};
    for (const Row& row : rows) {
      if (auto w = window(source, row.key, "used_percentage", row.minutes, false)) reading.windows.push_back(*w);
    }
    if (reading.windows.empty()) return std::nullopt;
    return reading;
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace vidoduro::AIUsage
