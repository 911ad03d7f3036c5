#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Support/Bytes.hpp"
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

// What the diagnostics of a stored icon dictionary count.
enum class AppIconAssetDiagnosticKind {
  invalidAssetID,
  invalidReferenceID,
  invalidBase64,
  hashMismatch,
  missingReference,
};

template <>
struct CaseNames<AppIconAssetDiagnosticKind> {
  static constexpr std::string_view typeName = "AppIconAssetDiagnosticKind";
  static constexpr std::array<std::string_view, 5> names{
      "invalidAssetID", "invalidReferenceID", "invalidBase64", "hashMismatch", "missingReference"};
};

// How many entries or references show one kind of fault; count is at least 1.
struct AppIconAssetDiagnostic {
  AppIconAssetDiagnosticKind kind;
  std::int64_t count = 1;
  bool operator==(const AppIconAssetDiagnostic&) const = default;
};

// A user's picture made storable: the canonical id of the PNG, its standard Base64 text and the
// PNG bytes themselves.
struct PreparedAppIconAsset {
  std::string id;
  std::string encodedPNG;
  Bytes pngBytes;
  bool operator==(const PreparedAppIconAsset&) const = default;
};

// The rules of the settings document's custom icon dictionary. Pure: values in, values out; no
// operation changes what the caller holds, and a thrown error leaves the caller's dictionary as
// it was.
namespace AppIconAssets {

using Dictionary = std::map<std::string, std::string>;

inline constexpr std::size_t maxAssets = 128;
inline constexpr std::size_t maxIDLength = 200;         // key or reference, UTF-8 bytes
inline constexpr std::size_t maxAssetText = 1398104;    // Base64 length of 0x100000 bytes
inline constexpr std::size_t maxTotalText = 2796716;    // of 0x200000 bytes, plus 4 per asset
inline constexpr std::size_t maxAssetBytes = 0x100000;  // one decoded PNG
inline constexpr std::size_t maxTotalBytes = 0x200000;  // all decoded PNGs together

// The user's picture (PNG or JPEG bytes) as a storable asset: the 128-pixel PNG that
// AppIconImageCodec::normalize makes of it, its canonical id and Base64 text. Throws that
// function's AppIconImageError unchanged; touches no dictionary.
PreparedAppIconAsset prepare(std::span<const std::uint8_t> source);

// The local structure check of a dictionary, run on every decoding and tab validation of a
// settings document: first the count and text-length limits (assetCount, textLimit; nothing
// decoded), then each Base64-decoded size (assetByteLimit) and their sum (totalByteLimit). A text
// that is not strict Base64 is not refused here: it counts toward the sum as
// ((length + 3) / 4) x 3 bytes and is not held against the per-asset limit. Of the references
// only the length is tested. Decodes no image.
void validateLocalStructure(const Dictionary& assets, const std::set<std::string>& references);

// After the local structure check (whose error is thrown), counts what is wrong with a stored
// dictionary instead of throwing: per entry a key that is not canonical (invalidAssetID), a text
// that is not canonical Base64 (invalidBase64), and for a canonical key bytes of another digest
// (hashMismatch); per reference one that is not canonical (invalidReferenceID) and, independently,
// one that is not a key (missingReference). One diagnostic per kind found, in the enumeration's
// order; a sound dictionary gives none. Hashes, but opens no image.
std::vector<AppIconAssetDiagnostic> localDiagnostics(const Dictionary& assets,
                                                     const std::set<std::string>& references);

// A dictionary that passed the full validation, unchanged.
struct ValidatedAppIconAssets {
  Dictionary encodedValues;
  bool operator==(const ValidatedAppIconAssets&) const = default;
};

// The full validation of a dictionary from outside, in four passes over the whole input, each
// hiding the faults of the later ones: the local structure check; every id canonical
// (malformedID), every text canonical Base64 (invalidBase64) decoding to bytes whose digest is
// the id (hashMismatch); every reference canonical (malformedID) and present (missingReference);
// every PNG exactly one stored icon image, not animated (invalidImage). Assets nothing references
// are kept.
ValidatedAppIconAssets validateImport(const Dictionary& assets,
                                      const std::set<std::string>& references);

// The local dictionary with the validated foreign entries added. The budgets are checked on the
// local dictionary first (so one already out of bounds fails before anything is looked at) and
// on the result; an id present with a different text fails with collision, one present with the
// same text changes nothing. Throws the four limit cases and collision.
Dictionary merging(const Dictionary& local, const ValidatedAppIconAssets& foreign);

// As merging, with the one entry [asset.id: asset.encodedPNG]: inserting a picture that is
// already stored gives the dictionary unchanged.
Dictionary inserting(const PreparedAppIconAsset& asset, const Dictionary& into);

}  // namespace AppIconAssets

}  // namespace vidoduro
