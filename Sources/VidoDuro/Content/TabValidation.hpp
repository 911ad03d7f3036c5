#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Content/DockItem.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Content/TabError.hpp"

namespace vidoduro {

// The pieces of the document check (DockSettings::validateTabs) that stand on their own. Each
// returns normally or throws the first fault as a TabError whose path is the offending value's.
namespace TabValidation {

// A kept text: equal to its cleaned form (else invalidStructure(path)), then at most
// maxNameLength bytes (else capacityExceeded(path, 200, bytes)).
void checkText(std::string_view text, const std::string& path);

// True when the text holds nothing but white space and line breaks (also when it is empty).
bool isBlank(std::string_view text);

// One tab set at `path`: between 1 and maxTabsPerSet tabs with distinct ids and kept names, every
// tile and member, a primary tab that names one of the tabs, and the set-wide tile and member
// limits (all tabs together).
void validateSet(const DockTabSet& set, const std::string& path);

}  // namespace TabValidation

}  // namespace vidoduro
