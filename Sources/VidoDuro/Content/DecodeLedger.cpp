/*
 * Carries one read's shared ledger through the decoding context and counts what that read leaves
 * out.
 */
#include "VidoDuro/Content/DecodeLedger.hpp"

namespace vidoduro {

DecodeLedger* DecodeLedger::of(const json::Decoder& decoder) {
  // The type asked for must stay exactly the one makeContext stores, or the lookup finds no
  // ledger.
  const auto* ledger = decoder.contextValue<std::shared_ptr<DecodeLedger>>(contextKey);
  return ledger ? ledger->get() : nullptr;
}

void DecodeLedger::drop(const CodingPath& path) {
  ++dropped_;
  if (dropped_ > cap) throw TooManyDropped();
  issues_.push_back(SettingsReadIssue{SettingsReadIssue::pathText(path), std::string(droppedReason), 1});
}

json::Context DecodeLedger::makeContext(const std::shared_ptr<DecodeLedger>& ledger, const json::Context* parent) {
  json::Context context(parent);
  context.set(std::string(contextKey), ledger);
  return context;
}

}  // namespace vidoduro
