// The program's menu bars and the services that change menu items by command.
//
// The registry lives from SetUpMenuBars (the application's start) to
// TearDownMenuBars. It holds the application's bar (attached to the frame),
// a detached second bar, the list of registered bars (the application's bar
// always first) and, while a context menu is up, the pop-up bar. Services
// that enable and check (DisableAllMenuItems, EnableSubmenuItems,
// EnableMenuCommand, SetMenuCommandState, IsMenuCommandEnabled) act on the
// pop-up bar alone while it is set; the others act on every registered bar
// or ask them in list order. Before set-up there are no bars: the services
// do nothing and the queries answer not found, disabled, 0.
//
// A menu set-up is DisableAllMenuItems, the dispatch of ProcessSetupMenus
// along the target's chain, then EnableSubmenuItems: handlers only enable
// what they support, and whatever nobody enables stays disabled.
//
// The menu id table keeps one entry per id 0-127: 0 free, 1 taken by a CMNU
// resource (for good), 2 handed out at run time.
#pragma once

#include <cstdint>

class RMenuBar;
class RNativeWindow;
class RPtrList;
class RString;

inline constexpr std::int16_t kAlwaysEnabledMenuId = 5000;
inline constexpr std::int16_t kMenuIdFree = 0;
inline constexpr std::int16_t kMenuIdOfResource = 1;
inline constexpr std::int16_t kMenuIdInUse = 2;

// Makes the application's bar (NewPlatformMenu(true)) and the second bar
// (nil raises -5), registers both, fills the menu id table from the CMNU
// resources below 128 of every file of the current resource chain, and
// resets and installs the second bar.
void SetUpMenuBars();
// Deletes the pop-up bar, the application's and the second bar and the
// list; the height of menu items is measured again afterwards.
void TearDownMenuBars();
// Register false takes the bar out of the list; true puts it in once: the
// application's bar first, any other at the end. Nothing before set-up.
void RegisterMenuBar(RMenuBar* bar, bool add);
// Takes a bar that is being deleted out of the registry (RMenuBar's destructor).
void ForgetMenuBar(RMenuBar* bar);
RMenuBar* ApplicationMenuBar();
RMenuBar* SecondMenuBar();
RMenuBar* PopUpMenuBar();
// Makes the bar the application's (the registry's list is not changed).
void SetApplicationMenuBar(RMenuBar* bar);
// Nil before set-up.
const RPtrList* MenuBars();

void DisableAllMenuItems();
void EnableSubmenuItems();
void EnableMenuCommand(std::int32_t command, bool enable);
void SetMenuCommandState(std::int32_t command, bool enable, bool checked);
void SetMenuCommandText(std::int32_t command, const RString& text);
// From the first bar that has the command; false (the text untouched) when none.
bool GetMenuCommandText(std::int32_t command, RString& text);
// Item (state ? on : off) of the STR# list becomes the text; the command is enabled.
void SetMenuCommandTextFromList(std::int32_t command, std::int16_t listId, std::int16_t offItem,
                                std::int16_t onItem, bool state);
bool IsMenuCommandEnabled(std::int32_t command);
// The first bar that finds it; otherwise the number decoded as an item
// command (false, and 0 and 0, when it is none).
bool FindMenuCommand(std::int32_t command, std::int16_t& menuId, std::int16_t& item);
// The first bar that has the menu; otherwise ((menu id | 0x80) << 8) | item.
std::int32_t GetMenuItemCommand(std::int16_t menuId, std::int16_t item);
void InsertMenuItem(std::int16_t menuId, const RString& text, std::int16_t position, std::int32_t command,
                    bool parse);
void InsertMenuSeparator(std::int16_t menuId, std::int16_t position);
// The first bar that answers an id other than -1; -1 when none does.
std::int16_t InsertSubmenu(std::int16_t parentId, std::int16_t submenuId, const RString& text,
                           std::int16_t position);
void DeleteMenuItem(std::int16_t menuId, std::int16_t item);
// The first non-zero count; 0 when none.
std::int16_t CountMenuItems(std::int16_t menuId);

// Ids 1-127 that no CMNU resource holds: marked 2, or freed. Others are left alone.
void MarkMenuIdUsed(std::int16_t id);
void ReleaseMenuId(std::int16_t id);
// The smallest free id from 1; -1 is raised when none is free.
std::int16_t FindFreeMenuId();
// The table's entry (kMenuIdFree for ids outside 0-127).
std::int16_t MenuIdState(std::int16_t id);

// Adds the menus of the MBAR, each at first position + its index (-5 for a
// missing MBAR or CMNU).
void ReadMenuBar(RMenuBar& bar, std::int16_t menuBarId, std::int16_t firstPosition);

// Shows the CMNU of that id as a context menu at the point in the native
// window: a detached bar is filled and installed as the pop-up bar, the
// application sets up its menus (which land on it alone), the platform
// tracks it, and it is deleted on every way out. Answers the chosen command,
// 0 for none; -5 for a missing CMNU or no platform bar.
std::int32_t PopUpContextMenu(std::int16_t menuId, RNativeWindow* window, std::int16_t h, std::int16_t v);

// The height of an owner-drawn item: 15, scaled once as a vertical dialog
// measure (only when the base units are at least 9 x 17) and then kept.
std::int16_t MenuItemHeight();

