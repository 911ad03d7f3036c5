#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Storage/SettingsTargetBinding.hpp"
#include "VidoDuro/Support/Bytes.hpp"

namespace vidoduro {

// The result of one read of the settings: where it read, what it found, the document when one is
// usable or worth showing, the bytes it read, the audit of the read in the order it was recorded,
// the schema version of the source and the identity of the effective file whose bytes were read.
struct SettingsRead {
  // What the read found.
  struct Outcome {
    // The settings cannot be used as they are; `reason` says why and names the file.
    struct RecoveryRequired {
      std::string reason;
      bool operator==(const RecoveryRequired&) const = default;
    };
    // The effective file is a tabs document of a later schema version.
    struct UnsupportedSchema {
      std::int64_t version = 0;
      bool operator==(const UnsupportedSchema&) const = default;
    };
    // The document decodes, but its encoding would take `bytes`, more than may be written.
    struct CapacityExceeded {
      std::int64_t bytes = 0;
      bool operator==(const CapacityExceeded&) const = default;
    };
    // Neither the effective file nor the older source exists; the settings are a new default.
    struct Missing {
      bool operator==(const Missing&) const = default;
    };
    // A current tabs document that reads and encodes cleanly.
    struct Ready {
      bool operator==(const Ready&) const = default;
    };
    // An older document (no schema header) that decodes, validates and fits: to be migrated.
    struct MigrationPending {
      bool operator==(const MigrationPending&) const = default;
    };
    // A tabs document of schema version 4 that reads and encodes cleanly: to be written again.
    struct UpgradePending {
      bool operator==(const UpgradePending&) const = default;
    };

    std::variant<RecoveryRequired, UnsupportedSchema, CapacityExceeded, Missing, Ready,
                 MigrationPending, UpgradePending>
        value;

    static Outcome recoveryRequired(std::string reason) {
      return {RecoveryRequired{std::move(reason)}};
    }
    static Outcome unsupportedSchema(std::int64_t version) { return {UnsupportedSchema{version}}; }
    static Outcome capacityExceeded(std::int64_t bytes) { return {CapacityExceeded{bytes}}; }
    static Outcome missing() { return {Missing{}}; }
    static Outcome ready() { return {Ready{}}; }
    static Outcome migrationPending() { return {MigrationPending{}}; }
    static Outcome upgradePending() { return {UpgradePending{}}; }

    template <class Case>
    bool is() const noexcept {
      return std::holds_alternative<Case>(value);
    }
    bool operator==(const Outcome&) const = default;
  };

  SettingsLocation location;
  Outcome outcome;
  std::optional<DockSettings> settings;
  std::optional<Bytes> effectiveBytes;
  std::optional<Bytes> legacyBytes;
  std::vector<SettingsReadIssue> audit;
  std::optional<std::int64_t> sourceSchema;
  std::optional<SettingsTargetBinding> targetBinding;

  bool operator==(const SettingsRead&) const = default;

  // The settings of a read that may be edited and written. Throws SettingsReadError: the case of
  // the outcome for `recoveryRequired`, `unsupportedSchema` and `capacityExceeded` (same payload);
  // `recoveryRequired("No readable settings.")` for the other outcomes without settings.
  DockSettings requireWritableSettings() const;
};

}  // namespace vidoduro
