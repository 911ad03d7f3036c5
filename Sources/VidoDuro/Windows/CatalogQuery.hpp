#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "VidoDuro/Support/Uuid.hpp"
#include "VidoDuro/Windows/CatalogIdentifiers.hpp"
#include "VidoDuro/Windows/CatalogIssue.hpp"
#include "VidoDuro/Windows/CatalogRecords.hpp"
#include "VidoDuro/Windows/CatalogStatus.hpp"

namespace vidoduro {

// The context one catalog query was started in.
struct CatalogQueryContext {
  CatalogStamp stamp;                     // the revisions at the start
  std::uint64_t runtimeAccessGeneration;  // permissions and capabilities at the start
  std::optional<Uuid> roundID;            // the panel round it belongs to
  std::optional<Uuid> selectionID;        // the panel selection it belongs to

  bool operator==(const CatalogQueryContext&) const = default;
};

// One listing of the window server. Deliberately without equality.
struct CGQueryResult {
  std::vector<CGWindowRecord> records;  // in the order listed
  CatalogSourceStatus status;
  std::vector<CatalogIssue> issues;  // in the order met
  double capturedAt;
  CatalogQueryContext context;
};

// One app's Accessibility window listing. Deliberately without equality.
struct AXQueryResult {
  std::vector<AXWindowRecord> records;
  CatalogSourceStatus status;
  std::vector<CatalogIssue> issues;
  ProcessInstanceID process;  // the app listed
  std::optional<WindowActionToken> focusedToken;
  CatalogQueryContext context;
};

// Which apps a panel round covers: a page of apps by number, or one app instance.
struct CatalogAppSelection {
  struct Page {
    std::int64_t number;
    bool operator==(const Page&) const = default;
  };
  struct Single {
    ProcessInstanceID instance;
    bool operator==(const Single&) const = default;
  };

  std::variant<Page, Single> value;

  static CatalogAppSelection page(std::int64_t number) { return CatalogAppSelection{Page{number}}; }
  static CatalogAppSelection single(ProcessInstanceID instance) {
    return CatalogAppSelection{Single{instance}};
  }

  bool operator==(const CatalogAppSelection&) const = default;
};

// What the caller reports to its catalog as no longer valid.
struct CatalogInvalidation {
  struct ProcessEnded {
    ProcessInstanceID instance;
    bool operator==(const ProcessEnded&) const = default;
  };
  struct Space {
    bool operator==(const Space&) const = default;
  };
  struct Displays {
    bool operator==(const Displays&) const = default;
  };
  struct Safety {
    bool operator==(const Safety&) const = default;
  };
  struct DocumentReplaced {
    bool operator==(const DocumentReplaced&) const = default;
  };

  std::variant<ProcessEnded, Space, Displays, Safety, DocumentReplaced> value;

  static CatalogInvalidation processEnded(ProcessInstanceID instance) {
    return CatalogInvalidation{ProcessEnded{instance}};
  }
  static CatalogInvalidation space() { return CatalogInvalidation{Space{}}; }
  static CatalogInvalidation displays() { return CatalogInvalidation{Displays{}}; }
  static CatalogInvalidation safety() { return CatalogInvalidation{Safety{}}; }
  static CatalogInvalidation documentReplaced() { return CatalogInvalidation{DocumentReplaced{}}; }

  bool operator==(const CatalogInvalidation&) const = default;
};

}  // namespace vidoduro
