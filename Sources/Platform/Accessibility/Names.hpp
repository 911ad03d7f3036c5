/*
 * Defines string constants for the names that Accessibility and Observer calls take as text, and
 * for the role and subrole values that elements report. They are inline constexpr, so including
 * files share one definition and no source file is needed.
 */
#pragma once

#include <string_view>

// The attribute, action, role and notification names of the Accessibility interface that the kit
// and the simulation share, so a misspelt name is a compile error rather than a silent miss.
namespace platform::ax::name {

// Attributes.
inline constexpr std::string_view role = "AXRole";
// Narrows the role: an AXWindow may be an AXStandardWindow or an AXDialog.
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view title = "AXTitle";
inline constexpr std::string_view children = "AXChildren";
inline constexpr std::string_view parent = "AXParent";
inline constexpr std::string_view windows = "AXWindows";
// Belongs to a window, whereas frontmost and hidden below belong to an application.
inline constexpr std::string_view minimized = "AXMinimized";
inline constexpr std::string_view main = "AXMain";
inline constexpr std::string_view focused = "AXFocused";
// Separate from size, so reading a window's frame takes two calls and the window may change in
// between.
inline constexpr std::string_view position = "AXPosition";
inline constexpr std::string_view size = "AXSize";
// Holds the button element itself; closeButtonSubrole has the same text but is a value of subrole.
inline constexpr std::string_view closeButton = "AXCloseButton";
inline constexpr std::string_view frontmost = "AXFrontmost";
inline constexpr std::string_view hidden = "AXHidden";
inline constexpr std::string_view focusedWindow = "AXFocusedWindow";
inline constexpr std::string_view mainWindow = "AXMainWindow";
// Asked of the system-wide element, unlike focusedWindow and mainWindow, which are asked of an
// application.
inline constexpr std::string_view focusedApplication = "AXFocusedApplication";
inline constexpr std::string_view menuBar = "AXMenuBar";
inline constexpr std::string_view enabled = "AXEnabled";
inline constexpr std::string_view menuItemCmdChar = "AXMenuItemCmdChar";
// A bit mask in which Command is implied unless its own bit, 8, says otherwise: 0 means Command
// alone, 1 adds Shift.
inline constexpr std::string_view menuItemCmdModifiers = "AXMenuItemCmdModifiers";
inline constexpr std::string_view menuItemMarkChar = "AXMenuItemMarkChar";
inline constexpr std::string_view statusLabel = "AXStatusLabel";
// Read as a Url, whose filePath gives the path of a Dock item's target.
inline constexpr std::string_view url = "AXURL";

// Actions.
inline constexpr std::string_view raise = "AXRaise";
inline constexpr std::string_view press = "AXPress";
inline constexpr std::string_view showExpose = "AXShowExpose";

// Roles and subroles.
inline constexpr std::string_view applicationRole = "AXApplication";
inline constexpr std::string_view systemWideRole = "AXSystemWide";
inline constexpr std::string_view windowRole = "AXWindow";
inline constexpr std::string_view standardWindow = "AXStandardWindow";
inline constexpr std::string_view dialog = "AXDialog";
inline constexpr std::string_view buttonRole = "AXButton";
inline constexpr std::string_view closeButtonSubrole = "AXCloseButton";
inline constexpr std::string_view menuBarRole = "AXMenuBar";
inline constexpr std::string_view menuBarItemRole = "AXMenuBarItem";
inline constexpr std::string_view menuRole = "AXMenu";
inline constexpr std::string_view menuItemRole = "AXMenuItem";
inline constexpr std::string_view listRole = "AXList";
inline constexpr std::string_view dockItemRole = "AXDockItem";
inline constexpr std::string_view applicationDockItem = "AXApplicationDockItem";

// Notifications.
inline constexpr std::string_view windowCreated = "AXWindowCreated";
// The text has "UIElement", unlike its neighbours. The element no longer answers calls by then, so
// match it by equality with one kept earlier.
inline constexpr std::string_view elementDestroyed = "AXUIElementDestroyed";
inline constexpr std::string_view titleChanged = "AXTitleChanged";
// Spelt differently from the matching attribute, AXMinimized.
inline constexpr std::string_view windowMiniaturized = "AXWindowMiniaturized";
inline constexpr std::string_view windowDeminiaturized = "AXWindowDeminiaturized";
inline constexpr std::string_view focusedWindowChanged = "AXFocusedWindowChanged";
inline constexpr std::string_view windowMoved = "AXWindowMoved";
// Dragging a window's left or top edge changes both origin and size, so watch windowMoved as well
// to follow a frame.
inline constexpr std::string_view windowResized = "AXWindowResized";

}  // namespace platform::ax::name
