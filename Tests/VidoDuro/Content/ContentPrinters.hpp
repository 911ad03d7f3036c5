#pragma once

#include <ostream>

#include "VidoDuro/Content/DockAction.hpp"
#include "VidoDuro/Content/DockItem.hpp"
#include "VidoDuro/Content/URL.hpp"

// Readable failure output: values print as their JSON form instead of raw bytes.
namespace vidoduro {

inline void PrintTo(const DockItem& item, std::ostream* os) { *os << json::encodeToString(item); }
inline void PrintTo(const DockAction& action, std::ostream* os) { *os << json::encodeToString(action); }
inline void PrintTo(const DockActionStep& step, std::ostream* os) { *os << json::encodeToString(step); }
inline void PrintTo(const URL& url, std::ostream* os) { *os << url.absoluteString(); }

}  // namespace vidoduro
