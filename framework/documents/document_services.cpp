/*
 * Forwards window and menu requests from the documents to functions installed by other units, so
 * the documents need not know those units. Two program-wide tables of function pointers start out
 * empty and are filled through the references their accessors return. Each docsvc function reads
 * its slot anew at every call, so an installed or exchanged function takes effect at once. An
 * empty slot gives a fixed default answer or does nothing.
 */
#include "framework/documents/document_services.h"

RDocumentWindowSlots& DocumentWindowSlots() {
    // Made on the first call, so a static initialiser in another unit can fill the slots whatever
    // order the units start in.
    static RDocumentWindowSlots slots;
    return slots;
}

RDocumentMenuSlots& DocumentMenuSlots() {
    static RDocumentMenuSlots slots;
    return slots;
}

namespace docsvc {

void ShowWindow(RWindow& window) {
    if (auto* f = DocumentWindowSlots().show) f(window);
}
void CloseWindow(RWindow& window) {
    if (auto* f = DocumentWindowSlots().close) f(window);
}
void SelectWindow(RWindow& window) {
    if (auto* f = DocumentWindowSlots().select) f(window);
}
bool IsWindowVisible(RWindow& window) {
    auto* f = DocumentWindowSlots().isVisible;
    return f ? f(window) : false;
}
bool WindowShowsOnOpen(RWindow& window) {
    auto* f = DocumentWindowSlots().showsOnOpen;
    // True here means that RDocument::ShowMarkedWindows asks for every window to be shown.
    return f ? f(window) : true;
}
void SetWindowTitle(RWindow& window, const RString& title) {
    if (auto* f = DocumentWindowSlots().setTitle) f(window, title);
}
RDocument* DocumentOf(RWindow& window) {
    auto* f = DocumentWindowSlots().documentOf;
    // With null, RDocument::WindowClosing takes the window for a stranger's and ignores it.
    return f ? f(window) : nullptr;
}
void RedrawWindow(RWindow& window) {
    if (auto* f = DocumentWindowSlots().redraw) f(window);
}
bool IsWindowActive(RWindow& window) {
    auto* f = DocumentWindowSlots().isActive;
    return f ? f(window) : false;
}
void SetWindowMenuItem(RWindow& window, std::int16_t item) {
    if (auto* f = DocumentWindowSlots().setWindowMenuItem) f(window, item);
}
void ForgetWindow(RWindow& window) {
    if (auto* f = DocumentWindowSlots().forget) f(window);
}

void EnableMenuCommand(std::int32_t command, bool enable) {
    if (auto* f = DocumentMenuSlots().enableCommand) f(command, enable);
}
std::int16_t MenuItemOfCommand(std::int16_t menuId, std::int32_t command) {
    auto* f = DocumentMenuSlots().itemOfCommand;
    // 0 can stand for no item because items count from 1.
    return f ? f(menuId, command) : 0;
}
std::int16_t MenuItemCount(std::int16_t menuId) {
    auto* f = DocumentMenuSlots().itemCount;
    return f ? f(menuId) : 0;
}
void InsertMenuItem(std::int16_t menuId, std::int16_t after, const RString& text, bool separator) {
    if (auto* f = DocumentMenuSlots().insertItem) f(menuId, after, text, separator);
}
void DeleteMenuItem(std::int16_t menuId, std::int16_t item) {
    if (auto* f = DocumentMenuSlots().deleteItem) f(menuId, item);
}
void EnableMenuItem(std::int16_t menuId, std::int16_t item, bool enable) {
    if (auto* f = DocumentMenuSlots().enableItem) f(menuId, item, enable);
}

}  // namespace docsvc
