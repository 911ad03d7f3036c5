#pragma once

#include <string>

#include "VidoDuro/Support/JsonValue.hpp"

namespace vidoduro::json {

// How a document is written. The named forms are the only ones the system stores or sends.
struct WriterOptions {
  bool pretty = false;         // 2-space indent, "key" : value, one member per line
  bool sortedKeys = false;     // object keys ordered by their UTF-8 bytes
  bool escapeSlashes = true;   // "/" written as "\/"

  bool operator==(const WriterOptions&) const = default;

  static const WriterOptions protocol;        // helper messages: compact, insertion order, "\/"
  static const WriterOptions settings;        // settings document: pretty, sorted, "\/"
  static const WriterOptions exportDocument;  // export document: pretty, sorted, "/"
  static const WriterOptions journal;         // journal lines: compact, sorted, "\/"
  // Configuration backups and their digests: compact, sorted, "\/". Stored backups are proved by
  // hashing this form again, so its bytes must never change.
  static const WriterOptions backupPayload;
};

inline constexpr WriterOptions protocolOptions{false, false, true};

// Writes `value` as JSON text. The same value and options always give the same bytes.
// Doubles and floats are written in their shortest round-trip form, integral ones without a
// fraction (52.0 is "52"). Texts are written as UTF-8 with each ill-formed subsequence as U+FFFD, so
// the output always reads back. Throws EncodingError for a NaN or an infinity, naming where it is.
std::string write(const Value& value, const WriterOptions& options = WriterOptions::protocol);

// Appends the JSON text of `value` to `out`; same rules as `write`.
void writeTo(std::string& out, const Value& value, const WriterOptions& options);

}  // namespace vidoduro::json
