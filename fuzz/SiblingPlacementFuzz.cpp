// Reads arbitrary bytes as the sibling app's placement announcement: the parser never throws,
// asks the pid predicate at most once, and what it accepts is a positive pid with a finite frame
// of positive size that one display takes. Recording and protecting the result keep their bound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "VidoDuro/Windows/ExternalPlacements.hpp"

namespace {
using vidoduro::ExternalPlacements;
using vidoduro::Rect;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

const std::vector<Rect> kDisplays{Rect::make(0, 0, 1920, 1080), Rect::make(1920, -300, 2560, 1440)};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int asked = 0;
  const auto placement = ExternalPlacements::parse(text, kDisplays, [&](std::int32_t pid) {
    ++asked;
    return pid % 2 == 1;
  });
  check(asked <= 1);
  if (size > ExternalPlacements::maxMessageBytes) check(asked == 0 && !placement);
  if (!placement) return 0;
  check(asked == 1 && placement->pid > 0 && placement->pid % 2 == 1);
  const Rect& f = placement->frame;
  check(f.isFinite() && f.size.width > 0 && f.size.height > 0);

  static ExternalPlacements record;
  record.record(placement->pid, f, 0);
  check(record.entries.size() <= ExternalPlacements::capacity);
  check(record.protects(placement->pid, f, 1));
  return 0;
}
