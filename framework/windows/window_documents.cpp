// The window unit's part in documents and in the application's Window menu:
// documents reach their windows through DocumentWindowSlots(), a window's
// close request reaches its document through gRequestDocumentClose, and the
// application lists windows through WindowSlots(). This unit fills all three
// when the program is linked.
#include "framework/documents/document.h"
#include "framework/documents/document_services.h"
#include "framework/handlers/application.h"
#include "framework/windows/window.h"

namespace {

// A hidden window has no native window to bring forward: selecting it does nothing.
void SelectOf(RWindow& window) {
    if (window.NativeWindow()) window.SelectWindow();
}

// The document's name goes where the title keeps its place for it (the whole
// title when it has none marked).
void SetTitleOf(RWindow& window, const RString& title) {
    if (window.PlaceholderStart() >= 1)
        window.SetTitlePlaceholderText(title);
    else
        window.SetTitle(title);
}

void RedrawOf(RWindow& window) {
    window.RecalcFrameTree();
    window.Invalidate();
}

void ForgetOf(RWindow& window) {
    if (RApplication* application = Application()) application->RemoveWindow(&window);
}

// A window that closes its document with it asks the document to close;
// another asks the document to close the window (the document closes itself
// when no other of its windows shows).
void RequestDocumentClose(RWindow& window, RDocument& document, bool closeDocument) {
    if (closeDocument)
        document.CloseAndFree();
    else
        document.WindowClosing(&window);
}

bool WindowMenuEntryOf(RWindow& window, RString& title, std::uint16_t& shortcut) {
    if (!window.InWindowMenu()) return false;
    window.GetTitle(title);
    shortcut = window.ShortcutCharacter();
    return true;
}

void InstallMenusOf(RWindow& window, RMenuBar& bar) { window.InstallMenusHook(bar); }

const bool gDocumentWindowSlotsFilled = [] {
    RDocumentWindowSlots& slots = DocumentWindowSlots();
    slots.show = [](RWindow& window) { window.Show(); };
    slots.close = [](RWindow& window) { window.Close(); };
    slots.select = SelectOf;
    slots.isVisible = [](RWindow& window) { return window.IsShownInTree(); };
    slots.showsOnOpen = [](RWindow& window) { return window.ShownWithDocument(); };
    slots.setTitle = SetTitleOf;
    slots.documentOf = [](RWindow& window) { return window.Document(); };
    slots.redraw = RedrawOf;
    slots.isActive = [](RWindow& window) { return window.IsActive(); };
    slots.setWindowMenuItem = [](RWindow& window, std::int16_t item) { window.SetWindowMenuItem(item); };
    slots.forget = ForgetOf;
    gRequestDocumentClose = RequestDocumentClose;
    RWindowSlots& windows = WindowSlots();
    windows.windowMenuEntry = WindowMenuEntryOf;
    windows.windowMenuItem = [](RWindow& window) { return window.WindowMenuItem(); };
    windows.installMenus = InstallMenusOf;
    return true;
}();

}  // namespace
