#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// Why a dictionary of custom app icons (asset id -> Base64 PNG) is refused.
struct AppIconAssetError : Error {
  enum class Case {
    assetCount,
    textLimit,
    assetByteLimit,
    totalByteLimit,
    malformedID,
    invalidBase64,
    hashMismatch,
    invalidImage,
    missingReference,
    collision,
  };
  Case kind;

  explicit AppIconAssetError(Case kind);
  bool operator==(const AppIconAssetError& other) const { return kind == other.kind; }
};

template <>
struct CaseNames<AppIconAssetError::Case> {
  static constexpr std::string_view typeName = "AppIconAssetError";
  static constexpr std::array<std::string_view, 10> names{
      "assetCount",    "textLimit",    "assetByteLimit", "totalByteLimit",   "malformedID",
      "invalidBase64", "hashMismatch", "invalidImage",   "missingReference", "collision"};
};

// The rules of the settings document's custom icon dictionary.
namespace AppIconAssets {

using Dictionary = std::map<std::string, std::string>;

inline constexpr std::size_t maxAssets = 128;
inline constexpr std::size_t maxIDLength = 200;         // key or reference, UTF-8 bytes
inline constexpr std::size_t maxAssetText = 1398104;    // Base64 length of 0x100000 bytes
inline constexpr std::size_t maxTotalText = 2796716;    // of 0x200000 bytes, plus 4 per asset
inline constexpr std::size_t maxAssetBytes = 0x100000;  // one decoded PNG
inline constexpr std::size_t maxTotalBytes = 0x200000;  // all decoded PNGs together

// The count and text-length limits; decodes nothing. Throws assetCount or textLimit.
void validateTextLimits(const Dictionary& assets, const std::set<std::string>& references);

// validateTextLimits, then each decoded size (assetByteLimit) and their sum (totalByteLimit). A
// text that is not strict Base64 is not refused here: it counts toward the sum as three bytes
// per four characters, rounded up. Of the references only the length is tested.
void validateBudgets(const Dictionary& assets, const std::set<std::string>& references);

// The local structure check of a dictionary: validateTextLimits, then validateBudgets. Decodes no
// image. Reading a settings document checks its dictionary with no references; the document's
// tab validation with the ids its tiles reference.
inline void validateLocalStructure(const Dictionary& assets,
                                   const std::set<std::string>& references) {
  validateBudgets(assets, references);  // runs the text limits first
}

}  // namespace AppIconAssets

}  // namespace vidoduro
