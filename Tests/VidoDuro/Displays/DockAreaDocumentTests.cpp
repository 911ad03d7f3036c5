#include <gtest/gtest.h>

#include "VidoDuro/Displays/DockPlacement.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {
namespace {

const Rect screen = Rect::make(0, 0, 1440, 900);   // AppKit screen space
const Rect visible = Rect::make(0, 0, 1440, 875);  // below a 25-point menu bar

DockLayout withFlexibleSpacer() {
  return DockLayout({DockItem::app("/Applications/A.app"), DockItem::spacer(SpacerSize::flexible)});
}

DockConfig dockOn(DockEdge edge, std::optional<DockLayout> items = std::nullopt,
                  std::string display = "A") {
  return DockConfig(Uuid::random(), std::move(display), edge, DockAlignment::start, true,
                    items.has_value(), std::move(items), false, 48, std::nullopt, std::nullopt,
                    std::nullopt, RunningAppMonitorScope::allDisplays, false, std::nullopt,
                    std::nullopt);
}

DockSettings documentWith(std::vector<DockConfig> docks) {
  DockSettings settings;
  settings.iconSize = 48;
  settings.spacing = 0.1;
  settings.edgeMargin = 4;
  settings.docks = std::move(docks);
  return settings;
}

TEST(DockAreaOfTheDocument, SideDocksNarrowABarWithAFlexibleSpacer) {
  const DockConfig bottom = dockOn(DockEdge::bottom, withFlexibleSpacer());
  DockConfig left = dockOn(DockEdge::left);
  const Rect full = Rect::make(0, 0, 1440, 875);
  // The left dock: 4 + (48 + 2 x 7) + 4 = 70 points.
  EXPECT_EQ(DockPlacement::area(screen, visible, bottom, documentWith({bottom, left})),
            Rect::make(70, 0, 1370, 875));
  // Without a flexible spacer on either side nothing narrows.
  const DockConfig plain = dockOn(DockEdge::bottom);
  EXPECT_EQ(DockPlacement::area(screen, visible, plain, documentWith({plain, left})), full);
  // The side dock's own flexible spacer narrows a plain bottom dock too.
  const DockConfig flexibleLeft = dockOn(DockEdge::left, withFlexibleSpacer());
  EXPECT_EQ(DockPlacement::area(screen, visible, plain, documentWith({plain, flexibleLeft})),
            Rect::make(70, 0, 1370, 875));
  // Disabled, or on another display, it takes nothing.
  left.enabled = false;
  EXPECT_EQ(DockPlacement::area(screen, visible, bottom, documentWith({bottom, left})), full);
  const DockConfig elsewhere = dockOn(DockEdge::left, std::nullopt, "B");
  EXPECT_EQ(DockPlacement::area(screen, visible, bottom, documentWith({bottom, elsewhere})), full);
}

TEST(DockAreaOfTheDocument, TheDocumentsOwnDockDecidesWhenTheCopyMoved) {
  // An edited copy of the bottom dock, moved to display B where a left dock stands: its list is
  // the document's (with the flexible spacer), looked up by id.
  const DockConfig bottom = dockOn(DockEdge::bottom, withFlexibleSpacer());
  const DockConfig leftOnB = dockOn(DockEdge::left, std::nullopt, "B");
  DockConfig moved = bottom;
  moved.displayUUID = "B";
  EXPECT_EQ(DockPlacement::area(screen, visible, moved, documentWith({bottom, leftOnB})),
            Rect::make(70, 0, 1370, 875));
}

TEST(DockAreaOfTheDocument, AlignmentAndHousingFollowTheDocumentsMode) {
  const DisplayCameraHousing housing{Rect::make(660, 950, 192, 32)};
  const Rect notched = Rect::make(0, 0, 1512, 982), notchedVisible = Rect::make(0, 0, 1512, 950);
  const DockConfig top = dockOn(DockEdge::top);
  DockSettings settings = documentWith({top});
  EXPECT_EQ(DockPlacement::alignment(top, settings, housing), DockAlignment::center);
  EXPECT_EQ(DockPlacement::area(notched, notchedVisible, top, settings, nullptr, housing),
            notchedVisible);
  settings.cameraHousingMode = CameraHousingMode::hide;
  EXPECT_EQ(DockPlacement::alignment(top, settings, housing), DockAlignment::start);
  EXPECT_EQ(DockPlacement::area(notched, notchedVisible, top, settings, nullptr, housing),
            Rect::make(0, 0, 660, 950));
  EXPECT_EQ(DockPlacement::alignment(top, settings, std::nullopt), DockAlignment::start);
}

}  // namespace
}  // namespace vidoduro
