// What documents and the application's recent-file items ask of the windows
// and of the menus, which live in units above the documents: the smallest
// interface each needs, as function slots. The window unit and the menu unit
// fill their entries when the program is linked (a static initialiser) or at
// start-up; tests install doubles (framework/tests/support/test_platform.h).
//
// Until then a slot does the least it can: window operations do nothing, a
// window is not visible, shows on open and belongs to no document; menus have
// no items and enabling does nothing.
#pragma once

#include <cstdint>

class RDocument;
class RString;
class RWindow;

struct RDocumentWindowSlots {
    // Window Show, Close (the window deletes itself) and Select (to the front).
    void (*show)(RWindow& window) = nullptr;
    void (*close)(RWindow& window) = nullptr;
    void (*select)(RWindow& window) = nullptr;
    // Whether the native window is visible.
    bool (*isVisible)(RWindow& window) = nullptr;
    // The show-on-open flag of the window resource (on by default).
    bool (*showsOnOpen)(RWindow& window) = nullptr;
    void (*setTitle)(RWindow& window, const RString& title) = nullptr;
    // The window's context (its document), nil when none.
    RDocument* (*documentOf)(RWindow& window) = nullptr;
    // Lays the whole tree out again from its size determiners and invalidates it.
    void (*redraw)(RWindow& window) = nullptr;
    // Whether the window is the active (front) one.
    bool (*isActive)(RWindow& window) = nullptr;
    // The window-menu item field of the window.
    void (*setWindowMenuItem)(RWindow& window, std::int16_t item) = nullptr;
    // The application forgets the window (its window list).
    void (*forget)(RWindow& window) = nullptr;
};

struct RDocumentMenuSlots {
    // EnableMenuCommand of the current menu bars.
    void (*enableCommand)(std::int32_t command, bool enable) = nullptr;
    // The 1-based item of the command in the menu, 0 when none.
    std::int16_t (*itemOfCommand)(std::int16_t menuId, std::int32_t command) = nullptr;
    std::int16_t (*itemCount)(std::int16_t menuId) = nullptr;
    // Inserts a text item (a separator when `separator`) after item `after`
    // (0: first) of the menu in every menu bar.
    void (*insertItem)(std::int16_t menuId, std::int16_t after, const RString& text, bool separator) = nullptr;
    void (*deleteItem)(std::int16_t menuId, std::int16_t item) = nullptr;
    void (*enableItem)(std::int16_t menuId, std::int16_t item, bool enable) = nullptr;
};

RDocumentWindowSlots& DocumentWindowSlots();
RDocumentMenuSlots& DocumentMenuSlots();

// The slots called safely (an empty slot does its default).
namespace docsvc {
void ShowWindow(RWindow& window);
void CloseWindow(RWindow& window);
void SelectWindow(RWindow& window);
bool IsWindowVisible(RWindow& window);
bool WindowShowsOnOpen(RWindow& window);
void SetWindowTitle(RWindow& window, const RString& title);
RDocument* DocumentOf(RWindow& window);
void RedrawWindow(RWindow& window);
bool IsWindowActive(RWindow& window);
void SetWindowMenuItem(RWindow& window, std::int16_t item);
void ForgetWindow(RWindow& window);

void EnableMenuCommand(std::int32_t command, bool enable);
std::int16_t MenuItemOfCommand(std::int16_t menuId, std::int32_t command);
std::int16_t MenuItemCount(std::int16_t menuId);
void InsertMenuItem(std::int16_t menuId, std::int16_t after, const RString& text, bool separator);
void DeleteMenuItem(std::int16_t menuId, std::int16_t item);
void EnableMenuItem(std::int16_t menuId, std::int16_t item, bool enable);
}  // namespace docsvc
