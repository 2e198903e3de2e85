// The Win32 menus: RWinMenuBar (the framework's menu bar over Windows menus,
// read from CMNU resources, with the keyboard shortcuts its items announce),
// the accelerators the shell's fetch applies, pop-up menus at a point,
// owner-drawn menu items and menu bars drawn and tracked inside a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/documents/menu_bar.h"
#include "platform/winapi/winapi.h"

class RMenuItemList;
class RNativeWindow;
class RView;

// What an owner-drawn item carries as its item data: a text item (kind 1)
// with its display text (the name, a tab and the shortcut when it has one),
// or a cell of a cell menu (kind 0) with the view that draws it.
struct RMenuItemData {
    std::uint8_t kind = 1;
    std::string text;
    RView* cellView = nullptr;
    std::int16_t cell = 0;
};
inline constexpr std::uint8_t kMenuTextItem = 1;
inline constexpr std::uint8_t kMenuCellItem = 0;

// One menu a bar has read or attached.
struct RWinMenuRecord {
    HMENU menu = nullptr;
    std::int16_t menuId = 0;
    bool alwaysEnabled = false;
    // A menu that another owner made (a window's system menu): this bar's items
    // begin at the first own item (-1: none), and it is only removed, never destroyed.
    bool attached = false;
    std::int16_t firstOwnItem = -1;
    bool owned = true;
    std::int16_t positionInBar = -1;
    // Owner-drawn bars: one entry per item position (nil for separators).
    std::vector<std::unique_ptr<RMenuItemData>> itemData;
    bool notInBar = false;
};

// A keyboard shortcut: the modifier (0 none, VK_SHIFT, VK_CONTROL, VK_MENU that
// must be down, or kMenuShortcut: the key is an encoded character), the key,
// the command sent and the message that carries it.
struct RMenuAccelerator {
    std::uint16_t modifier = 0;
    std::uint16_t key = 0;
    std::uint16_t command = 0;
    std::uint16_t message = 0;
};
inline constexpr std::uint16_t kMenuShortcut = 65535;

class RWinMenuBar final : public RMenuBar {
public:
    explicit RWinMenuBar(bool application);
    ~RWinMenuBar() override;

    void Reset(RNativeWindow* window, bool ownerDrawn) override;
    void Install() override;
    void DisableAllItems() override;
    void EnableSubmenuItems() override;
    void AddMenu(RResourceDataStream& stream, std::int16_t position, bool noShortcuts) override;
    void DrawInWindow(const RTextStyle& style, const RRect16& rect) override;
    void TrackInWindow(const RTextStyle& style) override;
    bool ParseItemText(RString& text, char& key, bool parse) override;
    void EnableCommand(std::int32_t command, bool enable) override;
    void EnableAndCheckCommand(std::int32_t command, bool enable, bool checked) override;
    void SetCommandText(std::int32_t command, const RString& text) override;
    bool GetCommandText(std::int32_t command, RString& text) override;
    bool IsCommandEnabled(std::int32_t command, bool& found) override;
    bool FindCommand(std::int32_t command, std::int16_t& menuId, std::int16_t& item) override;
    bool GetItemCommand(std::int16_t menuId, std::int16_t item, std::int32_t& command) override;
    void SetMenuAttached(std::int16_t menuId, bool attached) override;
    bool IsMenuAttached(std::int16_t menuId) override;
    void InsertItem(std::int16_t menuId, const RString& text, std::int16_t position, std::int32_t command,
                    bool parse) override;
    void InsertSeparator(std::int16_t menuId, std::int16_t position) override;
    std::int16_t InsertSubmenu(std::int16_t parentId, std::int16_t submenuId, const RString& text,
                               std::int16_t position) override;
    void DeleteItem(std::int16_t menuId, std::int16_t item) override;
    std::int16_t CountItems(std::int16_t menuId) override;
    bool QueryNone() override { return false; }

    // Records a menu made elsewhere under the id (attached, its first own item
    // at its current count); nil raises -1. Answers the id.
    std::int16_t AttachMenu(HMENU menu, std::int16_t menuId);

    HMENU Menu() const { return menu_; }
    HWND Window() const { return window_; }
    bool OwnerDrawn() const { return ownerDrawn_; }
    bool IsApplicationBar() const { return application_; }
    const std::vector<RMenuAccelerator>& Accelerators() const { return accelerators_; }
    void AddAccelerator(std::uint16_t modifier, std::uint16_t key, std::uint16_t command, std::uint16_t message);
    RWinMenuRecord* FindRecord(std::int16_t menuId);
    const std::vector<std::unique_ptr<RWinMenuRecord>>& Records() const { return menus_; }

    // The window bar's tracking state: the title whose pop-up was open last
    // (-1 none) and the tick it closed at.
    std::int16_t openTitle = -1;
    DWORD closedAt = 0;
    // The top of the band DrawInWindow drew last (client coordinates).
    LONG windowBarTop = 0;

private:
    RWinMenuRecord& NewRecord(std::int16_t menuId, bool notInBar);
    void AppendNamedItem(RWinMenuRecord& record, const RString& text, std::int32_t command, UINT flags,
                         std::int16_t position);
    bool HangsInAnother(HMENU menu) const;
    void DestroyRecords();
    // The menu and position of a command (by position for item commands).
    bool Locate(std::int32_t command, RWinMenuRecord*& record, std::int16_t& position);
    std::int16_t AddMenuAt(RResourceDataStream& stream, std::int16_t position, bool noShortcuts, int depth);
    std::int16_t AddSubmenuAt(std::int16_t parentId, const RString& text, std::int16_t submenuId,
                              std::int16_t position, int depth);

    bool application_ = false;
    bool ownerDrawn_ = false;
    // Where the next menu goes into the bar, less one: each bar keeps its own,
    // so a context menu's bar cannot move where the application's bar inserts.
    std::int16_t insertionIndex_ = -1;
    bool readingAlwaysEnabled_ = false;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    std::vector<std::unique_ptr<RWinMenuRecord>> menus_;
    std::vector<RMenuAccelerator> accelerators_;
};

// The layer's menu state.
struct RWinMenuState {
    RWinMenuBar* installedBar = nullptr;
};
RWinMenuState& WinMenuState();

// The native window of a framework window's native object (nil: none, and
// the frame stands in). RWinWindow fills this when it is built; tests set it.
using NativeWindowHandleFn = HWND (*)(RNativeWindow* window);
extern NativeWindowHandleFn NativeWindowHandle;

// NewPlatformMenu: the application's bar gets the two frame accelerators
// (Ctrl+F4 closes the document window, Ctrl+F6 goes to the next one) at once.
RMenuBar* NewWinMenuBar(bool application);

// The encoded shortcut character of a key press with Ctrl down (0 when the
// key has no character): Ctrl upper-cases letters; + Shift 64, + Alt 128,
// + both -64.
std::uint16_t EncodeShortcutCharacter(int virtualKey, bool shift, bool alt);
// The shortcut text of an encoded character: the prefix (STR# 252 items 1-4)
// and the letter.
void ShortcutText(std::uint16_t encoded, RString& text);

// Pop-ups. TrackPopupAtPoint answers the chosen command (the returned one for
// cell menus), 0 when nothing was chosen; `keepMenu` leaves a menu the bar owns.
std::int32_t TrackPopupAtPoint(HWND window, HMENU menu, std::int16_t h, std::int16_t v, bool cells,
                               bool keepMenu);
std::int16_t PopUpMenuAtPoint(RMenuItemList& items, RNativeWindow* window, std::int16_t h, std::int16_t v, bool,
                              bool);
std::int16_t PopUpCellMenuAtPoint(RView& menuView, RNativeWindow* window, std::int16_t h, std::int16_t v,
                                  bool column);
std::int32_t PopUpBarMenuAtPoint(RMenuBar& bar, std::int16_t menuId, RNativeWindow* window, std::int16_t h,
                                 std::int16_t v);

// Owner-drawn menu items (WM_DRAWITEM and WM_MEASUREITEM of ODT_MENU).
void DrawOwnerDrawnMenuItem(const RMenuItemData& data, const DRAWITEMSTRUCT& draw);
void MeasureOwnerDrawnMenuItem(const RMenuItemData& data, MEASUREITEMSTRUCT& measure);

// Window bars: the titles' rectangles in the window's client coordinates.
std::vector<RECT> WindowBarTitles(RWinMenuBar& bar);
// The hover step of a window bar's open pop-up (screen point).
void HoverTrackMenuBar(std::int16_t h, std::int16_t v);

// The frame's menu rows (the frame procedure calls them): WM_INITMENU runs the
// framework's menu set-up for the installed bar.
void FrameInitMenu(HWND frame, HMENU menu);
