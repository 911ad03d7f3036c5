// Feeds bytes to the code requirement language: a requirement or RequirementSyntaxError, however
// deep the nesting; a parsed requirement evaluates against an identity without failing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Quaymate/CodeRequirement.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quaymate;
  static const CodeIdentity identity = [] {
    CodeIdentity out;
    out.identifier = "com.Orvell.Pelmora";
    out.teamIdentifier = "ZQ7TW3KX0B";
    out.anchor = "apple generic";
    out.certificateFields.insert("1.2.840.113635.100.6.1.9");
    out.entitlements.emplace("com.apple.security.app-sandbox", EntitlementValue{true});
    out.entitlements.emplace("com.apple.application-identifier",
                             EntitlementValue{std::string("ZQ7TW3KX0B.com.Orvell.Pelmora")});
    return out;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)CodeRequirement::parse(text).isSatisfiedBy(identity);
  } catch (const RequirementSyntaxError&) {
  }
  return 0;
}
