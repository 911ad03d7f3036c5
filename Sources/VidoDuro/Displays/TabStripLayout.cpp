/*
 * Chooses how a strip of tabs is shown in the space available and measures the result. On a
 * horizontal edge it is a row, with all tabs if they fit and otherwise a selection that includes
 * the selected tab beside an overflow control. On a vertical edge it is a column of equal widths,
 * or a single pop-up button when the column does not fit.
 */
#include "VidoDuro/Displays/TabStripLayout.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro::DockGeometry {
namespace {

// Negative, infinite and NaN sizes all become 0, so the sums and comparisons below stay
// meaningful.
double sane(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace

std::optional<TabStripLayout> tabStripLayout(const std::vector<double>& naturalWidths, std::int64_t selected,
                                             DockEdge edge, const Size& available, const TabStripSizes& sizes) {
  const std::int64_t n = static_cast<std::int64_t>(naturalWidths.size());
  if (n < 2 || selected < 0 || selected >= n) return std::nullopt;
  const double ch = sane(sizes.controlHeight), sp = sane(sizes.spacing), pad = sane(sizes.padding);
  const double gap = sane(sizes.gap), overflowWidth = sane(sizes.overflowWidth), popUpWidth = sane(sizes.popUpWidth);
  const double availableWidth = sane(available.width), availableHeight = sane(available.height);
  // A minimum that is not finite would make every width infinite; it counts as 0 like the others.
  const double minimumWidth = sane(sizes.minimumTabWidth);
  std::vector<double> widths(naturalWidths.size());
  for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(sane(naturalWidths[i]), minimumWidth);
  double all = 0;
  for (double w : widths) all += w;
  const double count = static_cast<double>(n);

  TabStripLayout out;
  if (isHorizontal(edge)) {
    out.metrics.depth = gap + ch + 2 * pad;
    // Three tabs of 50 with spacing 4 and padding 6 need 150 + 8 + 12 = 170.
    if (availableWidth >= all + (count - 1) * sp + 2 * pad) {
      out.form = TabStripLayout::Form::row;
      for (std::int64_t i = 0; i < n; ++i) out.shown.push_back(i);
      out.widths = widths;
      out.metrics.length = 2 * pad + (count - 1) * sp + all;
      return out;
    }
    const double reserve = sp + overflowWidth;
    // `listed` counts the tabs already in the list, which is also the number of gaps once the
    // candidate joins them.
    const auto fits = [&](double listed, double sum) {
      return availableWidth >= listed * sp + sum + 2 * pad + reserve;
    };
    // Sums are taken afresh over the list in index order, as the rule states them.
    const auto sumOf = [&](const std::vector<std::int64_t>& list) {
      double sum = 0;
      for (std::int64_t i : list) sum += widths[i];
      return sum;
    };
    std::vector<std::int64_t> list;
    // A tab that does not fit is passed over, not the end of the search. With room for 100 and no
    // spacing, widths 60, 50 and 30 give the first and third tabs.
    for (std::int64_t i = 0; i < n; ++i) {
      std::vector<std::int64_t> with = list;
      with.push_back(i);
      if (fits(static_cast<double>(list.size()), sumOf(with))) list = std::move(with);
    }
    if (std::find(list.begin(), list.end(), selected) == list.end()) {
      // Tabs leave from the end until the selected one fits. If the list runs empty, the selected
      // tab goes in regardless, so the list always has an entry and the gap count below cannot go
      // negative.
      while (!list.empty()) {
        std::vector<std::int64_t> with = list;
        with.push_back(selected);
        if (fits(static_cast<double>(list.size()), sumOf(with))) break;
        list.pop_back();
      }
      list.push_back(selected);
      // Puts the selected tab back in index order after it was appended.
      std::sort(list.begin(), list.end());
    }
    out.form = TabStripLayout::Form::row;
    out.shown = list;
    for (std::int64_t i : list) out.widths.push_back(widths[i]);
    // Only a lone selected tab can be too wide here. It shrinks to the room left but not below the
    // minimum, so the strip may still be longer than the available width.
    if (out.widths.size() == 1 && out.widths[0] + 2 * pad + reserve > availableWidth) {
      out.widths[0] = std::max(minimumWidth, availableWidth - 2 * pad - reserve);
    }
    double shownSum = 0;
    for (double w : out.widths) shownSum += w;
    out.overflow = true;
    out.metrics.length = reserve + static_cast<double>(out.widths.size() - 1) * sp + 2 * pad + shownSum;
    return out;
  }

  const double widest = *std::max_element(widths.begin(), widths.end());
  // Every tab takes the widest width, so that one width decides the fit across. Three tabs of
  // height 20 with spacing 4 and padding 6 need 60 + 8 + 12 = 80 in height.
  if (availableWidth >= 2 * pad + widest && availableHeight >= count * ch + (count - 1) * sp + 2 * pad) {
    out.form = TabStripLayout::Form::column;
    for (std::int64_t i = 0; i < n; ++i) out.shown.push_back(i);
    out.widths.assign(widths.size(), widest);
    out.metrics.depth = 2 * pad + gap + widest;
    out.metrics.length = count * ch + (count - 1) * sp + 2 * pad;
    return out;
  }
  out.form = TabStripLayout::Form::popUp;
  // The button narrows to the width inside the padding, down to 0 when the padding takes it all.
  const double button = std::max(0.0, std::min(availableWidth - 2 * pad, popUpWidth));
  out.widths = {button};
  out.metrics.depth = gap + button + 2 * pad;
  out.metrics.length = ch + 2 * pad;
  return out;
}

}  // namespace vidoduro::DockGeometry
