#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

namespace vidoduro {

// The record of one read: how many list entries were left out and the issues found.
//
// One ledger belongs to one read on one thread (it is not locked) and is shared by every decoder
// of that read through the decoding context under `contextKey`. It only grows.
class DecodeLedger {
 public:
  // The most entries one read may leave out; the next one fails the read.
  static constexpr std::int64_t cap = 1000;
  // The decoding-context key under which a read's ledger travels, as std::shared_ptr<DecodeLedger>.
  static constexpr std::string_view contextKey = "Pelmora.decodeLedger";
  static constexpr std::string_view droppedReason = "an entry this version cannot read is left out";

  // Thrown when a read would leave out its 1001st entry.
  struct TooManyDropped : Error {
    TooManyDropped() : Error("more than 1000 entries of this document cannot be read") {}
  };

  std::int64_t dropped() const noexcept { return dropped_; }
  const std::vector<SettingsReadIssue>& issues() const noexcept { return issues_; }

  // The ledger in the decoder's context, or nullptr when there is none or the value under the
  // key is not a ledger.
  static DecodeLedger* of(const json::Decoder& decoder);

  // Counts one left-out entry at `path` and records it; throws TooManyDropped past the cap
  // (the count is raised first, so it then reads cap + 1 and nothing is appended).
  void drop(const CodingPath& path);
  // Records an issue that counts nothing (for instance a colour that names no colour).
  void append(SettingsReadIssue issue) { issues_.push_back(std::move(issue)); }

  // A context holding `ledger` under contextKey (and falling through to `parent`), for a read that
  // decodes leniently: pass it to Document::root. The ledger must not be shared with another read.
  static json::Context makeContext(const std::shared_ptr<DecodeLedger>& ledger, const json::Context* parent = nullptr);

 private:
  std::int64_t dropped_ = 0;
  std::vector<SettingsReadIssue> issues_;
};

}  // namespace vidoduro
