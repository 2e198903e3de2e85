// Windows: the handle table, creation and destruction, the window words,
// z-order, placement, visibility and the geometry calls.

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace user_internal {

namespace {

// The map owns the live records, keyed by their own address. That address doubles as the HWND, so
// a handle can be checked without being dereferenced. Stacking is not held here: it is the order
// of a parent's children vector, index 0 being the top.
struct WindowTable {
    std::unordered_map<const HWND__*, std::unique_ptr<Window>> live;
    // Destroyed records whose procedure is still running; freed when it returns.
    std::vector<std::unique_ptr<Window>> dead;
    // Points at a record that live owns; null until Desktop() builds it.
    Window* desktop = nullptr;
    // Counts the windows given a default position; CascadePosition reduces it to one of eight
    // slots.
    int cascade = 0;
};

// Built on first use and never destroyed (windows may outlive static objects).
WindowTable& Table() {
    static WindowTable& table = *new WindowTable;
    return table;
}

void Offset(RECT& rect, LONG dx, LONG dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

// Window and client rectangles are kept in screen coordinates, so moving a parent has to move its
// whole subtree.
void MoveBy(Window& window, LONG dx, LONG dy) {
    Offset(window.rect, dx, dy);
    Offset(window.client, dx, dy);
    // The saved restore rectangle is in screen coordinates too. Left behind, it would put a
    // minimised or maximised child back at a place that belongs to the old parent position.
    if (window.minimized || window.maximized) Offset(window.restored, dx, dy);
    for (Window* child : window.children) MoveBy(*child, dx, dy);
}

// Takes the rectangle by value and turns coordinates relative to the parent's client area into
// screen ones. ParentRelative is the inverse.
RECT WindowToScreen(const Window& parent, RECT rect) {
    Offset(rect, parent.client.left, parent.client.top);
    return rect;
}

// Returns the address of a named word that can be read and written with no further work, or null
// so that the caller goes on to the extra bytes.
LONG_PTR* PointerWord(Window& window, int index) {
    switch (index) {
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR*>(&window.instance);
        case GWL_ID: return &window.id;
        case GWL_USERDATA: return &window.userData;
        default: return nullptr;
    }
}

bool IsDialog(const Window& window) { return window.windowClass && window.className == "#32770"; }

// The dialog words of a "#32770" window, which hold pointers.
LONG_PTR* DialogWord(Window& window, int index) {
    if (!IsDialog(window)) return nullptr;
    switch (index) {
        case DWL_MSGRESULT: return &window.dialogResult;
        case DWL_USER: return &window.dialogUser;
        default: return nullptr;
    }
}

// Looks an index up in order: dialog words, named words, then a byte offset into the extra bytes.
// Since 0 is a legitimate value, ok tells a failed lookup from a word that holds zero.
LONG_PTR GetWord(HWND handle, int index, size_t width, bool& ok) {
    ok = false;
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    ok = true;
    // Dialog words come first because their indexes would otherwise be taken for offsets into the
    // extra bytes.
    if (LONG_PTR* word = DialogWord(*window, index)) return *word;
    if (IsDialog(*window) && index == DWL_DLGPROC) return reinterpret_cast<LONG_PTR>(window->dialogProcedure);
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(window->procedure);
        // The cast to LONG makes the value signed before it widens, so on 64-bit a style with its
        // top bit set, such as WS_POPUP, comes back as a negative LONG_PTR.
        case GWL_STYLE: return static_cast<LONG>(window->style);
        case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
        case GWL_HWNDPARENT:
            // One index serves two relations: a child reports its parent, any other window its
            // owner.
            return reinterpret_cast<LONG_PTR>(window->IsChildWindow() ? static_cast<HWND>(window->parent)
                                                                      : static_cast<HWND>(window->owner));
        default: break;
    }
    if (LONG_PTR* word = PointerWord(*window, index)) return *word;
    // The sign is tested first because a negative index would turn into a huge size_t. With 8
    // extra bytes and a width of 4, index 4 passes (4 + 4 = 8) and index 5 is refused (9 > 8).
    if (index < 0 || static_cast<size_t>(index) + width > window->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        ok = false;
        return 0;
    }
    if (width == sizeof(LONG)) {
        LONG value = 0;
        // The index is a byte offset chosen by the program and may not be aligned, hence a copy
        // rather than a cast pointer.
        std::memcpy(&value, window->extra.data() + index, sizeof value);
        return value;
    }
    LONG_PTR value = 0;
    std::memcpy(&value, window->extra.data() + index, sizeof value);
    return value;
}

// Resolves the index in the same order as GetWord and returns the previous value. Failure returns
// 0 with the last error set, but 0 may also be a genuine previous value.
LONG_PTR SetWord(HWND handle, int index, LONG_PTR value, size_t width) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    if (LONG_PTR* word = DialogWord(*window, index)) {
        const LONG_PTR old = *word;
        *word = value;
        return old;
    }
    if (IsDialog(*window) && index == DWL_DLGPROC) {
        const LONG_PTR old = reinterpret_cast<LONG_PTR>(window->dialogProcedure);
        window->dialogProcedure = reinterpret_cast<DLGPROC>(value);
        return old;
    }
    switch (index) {
        case GWL_WNDPROC: {
            const LONG_PTR old = reinterpret_cast<LONG_PTR>(window->procedure);
            // A null procedure is refused and the current one stays in place.
            if (!value) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            window->procedure = reinterpret_cast<WNDPROC>(value);
            return old;
        }
        case GWL_STYLE: {
            const LONG old = static_cast<LONG>(window->style);
            // Only the field changes: no message is sent and nothing is moved or shown. The frame
            // is worked out again when PlaceWindow next sends WM_NCCALCSIZE, for which
            // SWP_FRAMECHANGED is enough.
            window->style = static_cast<DWORD>(value);
            return old;
        }
        case GWL_EXSTYLE: {
            const LONG old = static_cast<LONG>(window->exStyle);
            window->exStyle = static_cast<DWORD>(value);
            return old;
        }
        case GWL_HWNDPARENT: {
            // The owner of a top-level window; a child changes parent only through SetParent.
            const LONG_PTR old = reinterpret_cast<LONG_PTR>(static_cast<HWND>(window->owner));
            // For a child the call changes nothing and reports the parent.
            if (window->IsChildWindow()) return reinterpret_cast<LONG_PTR>(static_cast<HWND>(window->parent));
            Window* owner = value ? FindWindowRecord(reinterpret_cast<HWND>(value)) : nullptr;
            // An owner is stored as a top-level window, so naming a control makes its enclosing
            // top-level window the owner. Zero, an unknown handle or the desktop clears the owner.
            window->owner = owner ? TopLevelOf(owner) : nullptr;
            return old;
        }
        default: break;
    }
    if (LONG_PTR* word = PointerWord(*window, index)) {
        const LONG_PTR old = *word;
        *word = value;
        return old;
    }
    // The same range rule as in GetWord: the whole value has to fit inside the extra bytes.
    if (index < 0 || static_cast<size_t>(index) + width > window->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    BYTE* bytes = window->extra.data() + index;
    if (width == sizeof(LONG)) {
        LONG old = 0;
        // A LONG-wide write stores the low 32 bits and leaves the bytes after them alone.
        const LONG narrow = static_cast<LONG>(value);
        std::memcpy(&old, bytes, sizeof old);
        std::memcpy(bytes, &narrow, sizeof narrow);
        return old;
    }
    LONG_PTR old = 0;
    std::memcpy(&old, bytes, sizeof old);
    std::memcpy(bytes, &value, sizeof value);
    return old;
}

// Returns list.size() when the window is absent; callers use that as their "not found" value.
size_t IndexIn(const std::vector<Window*>& list, const Window* window) {
    return static_cast<size_t>(std::find(list.begin(), list.end(), window) - list.begin());
}

// Relies on topmost windows forming an unbroken run at the front of the list. For two topmost
// windows followed by a normal one the result is 2, the highest place a normal window may take.
size_t FirstNonTopmost(const std::vector<Window*>& list) {
    size_t at = 0;
    while (at < list.size() && (list[at]->exStyle & WS_EX_TOPMOST)) ++at;
    return at;
}

// Owned windows stay above their owners.
void KeepOwnedAbove(std::vector<Window*>& list) {
    // Each pass lifts at most one window to just above its owner and then scans afresh, since the
    // indexes have shifted. With A, B, C and C owned by A, C moves from 2 to 0, giving C, A, B.
    // The bound on passes ends the loop even if the owner links form a ring that no order can
    // satisfy.
    for (size_t guard = 0; guard < list.size() * list.size() + 1; ++guard) {
        bool moved = false;
        for (size_t i = 0; i < list.size() && !moved; ++i) {
            Window* window = list[i];
            if (!window->owner) continue;
            const size_t owner = IndexIn(list, window->owner);
            // An owner missing from the list gets the index list.size(), which is not below i, so
            // such a window stays put.
            if (owner < i) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                // Erasing at i does not disturb the owner's index, because the owner comes before
                // i. Inserting there pushes the owner down by one.
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(owner), window);
                moved = true;
            }
        }
        if (!moved) return;
    }
}

// Takes the window out of its parent's list, works out an index in the shortened list and puts it
// back. Every index after the erase therefore counts without the window itself. WS_EX_TOPMOST is
// kept in step with the place chosen.
void Reorder(Window& window, HWND after) {
    auto& list = window.parent->children;
    const size_t was = IndexIn(list, &window);
    // Stops before anything is erased when the parent's list does not hold the window.
    if (was == list.size()) return;
    const bool topLevel = window.parent == Table().desktop;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(was));
    size_t at = 0;
    if (after == HWND_TOPMOST) {
        if (topLevel) window.exStyle |= WS_EX_TOPMOST;
        at = 0;
    } else if (after == HWND_NOTOPMOST) {
        if (window.exStyle & WS_EX_TOPMOST) {
            // The bit is cleared and the window lands at the head of the normal windows, directly
            // below the remaining topmost ones.
            window.exStyle &= ~WS_EX_TOPMOST;
            at = FirstNonTopmost(list);
        } else {
            // A window that was not topmost goes back to the index it was taken from.
            at = std::min(was, list.size());
        }
    } else if (after == HWND_TOP) {
        // The top means the top of the window's own band: a normal window stops below the topmost
        // ones.
        at = (window.exStyle & WS_EX_TOPMOST) ? 0 : FirstNonTopmost(list);
    } else if (after == HWND_BOTTOM) {
        // Going to the bottom also ends topmost status; otherwise a topmost window would sit below
        // normal ones and FirstNonTopmost would miscount.
        window.exStyle &= ~WS_EX_TOPMOST;
        at = list.size();
    } else {
        const size_t sibling = IndexIn(list, static_cast<const Window*>(after));
        // The window goes directly behind the named sibling. If that is not in the list, which
        // includes a window named as its own predecessor, it returns to its old index.
        at = sibling == list.size() ? std::min(was, list.size()) : sibling + 1;
        // A window keeps to its band: a topmost one placed among the others is one of them.
        if (topLevel) {
            // With two topmost windows and one normal one in the list, a normal window asked to
            // follow the first gets index 1, raised to 2. A topmost window placed at 2 is still
            // next to its band and keeps the bit; at 3 it loses it.
            if (!(window.exStyle & WS_EX_TOPMOST)) at = std::max(at, FirstNonTopmost(list));
            else if (at > FirstNonTopmost(list)) window.exStyle &= ~WS_EX_TOPMOST;
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), &window);
    // Runs last because the insertion may have put an owner above the windows it owns.
    if (topLevel) KeepOwnedAbove(list);
}

// After this the handle no longer resolves. The record itself is deleted on return unless one of
// its procedure calls is still on the stack; then it waits in the dead list for ~CallGuard.
void Free(Window* window) {
    WindowTable& table = Table();
    auto found = table.live.find(window);
    if (found == table.live.end()) return;
    std::unique_ptr<Window> record = std::move(found->second);
    table.live.erase(found);
    record->dead = true;
    if (record->calls > 0) table.dead.push_back(std::move(record));
}

// WM_DESTROY reaches a parent before its children, while the whole tree still exists. WM_NCDESTROY
// goes the other way round in SendNcDestroyAndFree.
void SendDestroy(Window& window) {
    CallProcedure(window, WM_DESTROY, 0, 0);
    // A copy, because a handler may change the list during the walk. The check before each use
    // skips children that have gone; it compares addresses and does not touch the record.
    std::vector<Window*> children(window.children);
    for (Window* child : children)
        if (FindWindowRecord(child)) SendDestroy(*child);
}

// Frees the tree from the leaves up. The window stays in the table until its own WM_NCDESTROY has
// returned, then whatever still refers to it is detached and the record is released.
void SendNcDestroyAndFree(Window& window) {
    std::vector<Window*> children(window.children);
    for (Window* child : children)
        if (FindWindowRecord(child)) SendNcDestroyAndFree(*child);
    if (!FindWindowRecord(&window)) return;
    CallProcedure(window, WM_NCDESTROY, 0, 0);
    // The handler may have ended the window itself, so the reference is not used again until the
    // table confirms it.
    if (!FindWindowRecord(&window)) return;
    DropWindowMessages(&window);
    DropWindowTimers(&window);
    ReleaseCaptureOf(&window);
    CaretWindowDestroyed(&window);
    WindowDCsGone(window);
    WindowMenusGone(window);
    if (window.parent) {
        auto& siblings = window.parent->children;
        // Without this the parent would keep a pointer to a freed record.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &window), siblings.end());
    }
    // Windows that still name this one as owner lose the link, or their owner pointer would
    // outlive the record.
    for (auto& entry : Table().live)
        if (entry.second->owner == &window) entry.second->owner = nullptr;
    // Balances the ClassWindowCreated call made in CreateWindowExA. The desktop has no class,
    // hence the test.
    if (window.windowClass) ClassWindowDestroyed(*window.windowClass);
    // Has to come last: the reference may be dangling once it returns.
    Free(&window);
}

// Marks the whole subtree before a handler runs. DestroyWindowRecord then ignores marked windows
// and CreateWindowExA refuses them as parents, so a handler cannot start a second teardown.
void MarkDestroying(Window& window) {
    window.destroying = true;
    for (Window* child : window.children) MarkDestroying(*child);
}

// The next cascaded position of a top-level window placed by default.
POINT CascadePosition() {
    WindowTable& table = Table();
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) + 3;
    // Slots run from 0 to 7 and then start again. If the step were 26 pixels, the third window
    // would open at (52, 52) and the ninth back at (0, 0).
    const int slot = table.cascade++ % 8;
    return POINT{slot * step, slot * step};
}

}  // namespace

// The liveness check used throughout. It looks the address up without reading through it, so a
// stale pointer may be passed in. A miss sets ERROR_INVALID_WINDOW_HANDLE, even when the caller is
// just checking whether a window outlived a message.
Window* FindWindowRecord(HWND handle) {
    if (handle) {
        WindowTable& table = Table();
        // Builds the desktop before the first lookup, so the root of the tree is in the table from
        // then on.
        if (!table.desktop) Desktop();
        auto found = table.live.find(handle);
        if (found != table.live.end()) return found->second.get();
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// Returns the root window, built on first use. It has no class, which keeps it out of
// LiveProgramWindows, and no parent, which ends the walks up the tree.
Window& Desktop() {
    WindowTable& table = Table();
    if (!table.desktop) {
        auto desktop = std::make_unique<Window>();
        desktop->className = "#32769";
        desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        table.desktop = desktop.get();
        // std::move is just a cast here and the map takes ownership inside emplace, so
        // desktop.get() still yields the address whichever argument is evaluated first.
        table.live.emplace(desktop.get(), std::move(desktop));
    }
    Window& desktop = *table.desktop;
    // Refreshed at each call, so the root follows the current size of the screen surface.
    desktop.rect = RECT{0, 0, gdi::ScreenSurface().width, gdi::ScreenSurface().height};
    desktop.client = desktop.rect;
    return desktop;
}

// Climbs until the parent is the desktop. Null and the desktop itself both give null.
Window* TopLevelOf(Window* window) {
    Window* desktop = &Desktop();
    while (window && window->parent && window->parent != desktop) window = window->parent;
    return window == desktop ? nullptr : window;
}

// A window counts as its own descendant. SetParent depends on that to refuse making a window its
// own parent.
bool IsDescendant(const Window* ancestor, const Window* window) {
    for (; window; window = window->parent)
        if (window == ancestor) return true;
    return false;
}

// Visits a window before its children. The list is copied and each entry checked again, since
// visit may destroy or reorder windows, including the one it was given.
void ForEachWindow(const std::vector<Window*>& list, const std::function<void(Window&)>& visit) {
    for (Window* window : std::vector<Window*>(list)) {
        if (!FindWindowRecord(window)) continue;
        visit(*window);
        if (FindWindowRecord(window)) ForEachWindow(window->children, visit);
    }
}

// Turns screen coordinates into ones relative to the parent's client area, which is the form the
// placement calls use. Without a parent they stay as they are.
RECT ParentRelative(const Window& window, const RECT& screen) {
    RECT rect = screen;
    if (window.parent) Offset(rect, -window.parent->client.left, -window.parent->client.top);
    return rect;
}

// Counts a running procedure call, which stops Free from deleting the record beneath it. Calls
// nest, so this is a count and not a flag.
CallGuard::CallGuard(Window& window) : window_(window) { ++window_.calls; }

CallGuard::~CallGuard() {
    // The outermost call on a dead record deletes it here. A record that is still live stays where
    // it is.
    if (--window_.calls == 0 && window_.dead) {
        auto& dead = Table().dead;
        Window* const record = &window_;
        // window_ refers to freed memory after this, so nothing may follow.
        dead.erase(std::remove_if(dead.begin(), dead.end(), [&](const auto& w) { return w.get() == record; }),
                   dead.end());
    }
}

// The single way the functions here send a message to a window. The handler may destroy the
// window, so callers look it up again before using it. The guard covers the call itself, not the
// code after it.
LRESULT CallProcedure(Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    CallGuard guard(window);
    return window.procedure ? window.procedure(&window, message, wParam, lParam)
                            : DefWindowProcA(&window, message, wParam, lParam);
}

// The order is fixed: owned windows, hiding, marking, WindowLeaving, WM_DESTROY down the tree,
// then WM_NCDESTROY and freeing up the tree. The early steps send messages, so the window is
// looked up again after each of them.
void DestroyWindowRecord(Window* window) {
    if (!window || window->destroying || window == Table().desktop) return;
    // Owned windows go first, each whole.
    std::vector<Window*> owned;
    // Collected first, because destroying a window erases from the map being walked.
    for (auto& entry : Table().live)
        if (entry.second->owner == window) owned.push_back(entry.second.get());
    for (Window* each : owned)
        if (FindWindowRecord(each)) DestroyWindowRecord(each);
    // A handler run for an owned window may already have destroyed this one or begun to.
    if (!FindWindowRecord(window) || window->destroying) return;
    if (window->Visible())
        PlaceWindow(*window, nullptr, 0, 0, 0, 0,
                    SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!FindWindowRecord(window) || window->destroying) return;
    // Marked after hiding, so that the hide still goes through PlaceWindow as an ordinary one with
    // its own WindowLeaving call.
    MarkDestroying(*window);
    WindowLeaving(*window, true);
    SendDestroy(*window);
    SendNcDestroyAndFree(*window);
}

// The common path for moving, sizing, stacking, showing and hiding. Coordinates are relative to
// the parent's client area, or to the screen for a top-level window. It asks the window first,
// computes both rectangles, commits them and then reports what was done. TRUE does not promise
// that the window outlived the final message.
BOOL PlaceWindow(Window& window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    if (&window == Table().desktop) return FALSE;
    WINDOWPOS pos;
    pos.hwnd = &window;
    pos.hwndInsertAfter = insertAfter;
    pos.x = x;
    pos.y = y;
    pos.cx = width;
    pos.cy = height;
    // A request that changes nothing is dropped, so the show and hide flags sent on stand for a
    // real change.
    if (window.Visible()) flags &= ~SWP_SHOWWINDOW;
    else flags &= ~SWP_HIDEWINDOW;
    pos.flags = flags;
    if (!(flags & SWP_NOSENDCHANGING)) {
        CallProcedure(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!FindWindowRecord(&window)) return FALSE;
    }
    // The handler may have edited pos, flags included, so from here on pos is used and not the
    // parameters.
    flags = pos.flags;
    // Taken before anything is committed; WindowPlaced gets it to compare with the new state.
    const Placement before = PlacementOf(window);
    const RECT oldWindow = ParentRelative(window, window.rect);
    const RECT oldClient = ParentRelative(window, window.client);
    RECT next = oldWindow;
    if (!(flags & SWP_NOMOVE)) {
        // The far edges are computed while next still holds the old left and top. A window
        // spanning 10 to 110 and moved to x = 30 gets right = 30 + 100 = 130 before left becomes
        // 30; the other order would lose the width.
        next.right = pos.x + (next.right - next.left);
        next.bottom = pos.y + (next.bottom - next.top);
        next.left = pos.x;
        next.top = pos.y;
    }
    if (!(flags & SWP_NOSIZE)) {
        // Negative sizes count as zero, so a rectangle does not turn inside out.
        next.right = next.left + std::max(0, pos.cx);
        next.bottom = next.top + std::max(0, pos.cy);
    }
    // A move to the same place or a resize to the same size is reported as none. That also spares
    // the WM_NCCALCSIZE round below unless SWP_FRAMECHANGED asks for it.
    if (next.left == oldWindow.left && next.top == oldWindow.top) flags |= SWP_NOMOVE;
    if (next.right - next.left == oldWindow.right - oldWindow.left &&
        next.bottom - next.top == oldWindow.bottom - oldWindow.top)
        flags |= SWP_NOSIZE;
    RECT client = oldClient;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params;
        // On the way in rgrc[0] is the new window rectangle; on return it holds the new client
        // rectangle. The old window and client rectangles go along in the other two, all relative
        // to the parent.
        params.rgrc[0] = next;
        params.rgrc[1] = oldWindow;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        CallProcedure(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!FindWindowRecord(&window)) return FALSE;
        client = params.rgrc[0];
    }
    const RECT screenClient = window.parent ? WindowToScreen(*window.parent, client) : client;
    // The children follow the client origin and not the window edge: a frame that grows by 4
    // pixels on the left shifts them by 4 even if the window stays put. This is computed before
    // window.client is overwritten.
    const LONG dx = screenClient.left - window.client.left;
    const LONG dy = screenClient.top - window.client.top;
    for (Window* child : window.children) MoveBy(*child, dx, dy);
    window.rect = window.parent ? WindowToScreen(*window.parent, next) : next;
    window.client = screenClient;
    if (!(flags & SWP_NOZORDER) && window.parent) Reorder(window, pos.hwndInsertAfter);
    if (flags & SWP_SHOWWINDOW) window.style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) {
        window.style &= ~WS_VISIBLE;
        // While a window is being destroyed DestroyWindowRecord makes this call itself, so it is
        // not repeated here.
        if (!window.destroying) WindowLeaving(window, false);
    }
    // Runs after the new place and visibility are stored, so activation sees the final state.
    if (!(flags & SWP_NOACTIVATE) && !window.IsChildWindow() && window.Visible() && !window.destroying)
        Activate(&window, WA_ACTIVE);
    // Leaving and activation may run program code that destroys the window.
    if (!FindWindowRecord(&window)) return FALSE;
    WindowPlaced(window, before, flags);
    ReaimOwnDCs(window);
    // pos is rewritten with the values applied, so WM_WINDOWPOSCHANGED carries the clamped sizes
    // and the flags that really held.
    pos.x = next.left;
    pos.y = next.top;
    pos.cx = next.right - next.left;
    pos.cy = next.bottom - next.top;
    pos.flags = flags;
    // The display hook hears about top-level windows, not children.
    if (auto placed = OnDisplay().windowPlaced; placed && !window.IsChildWindow()) placed(window);
    CallProcedure(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

bool IsButtonOfType(const Window& window, DWORD type) {
    return lstrcmpiA(window.className.c_str(), "BUTTON") == 0 && (window.style & BS_TYPEMASK) == type;
}

bool IsRadioButton(const Window& window) {
    return IsButtonOfType(window, BS_RADIOBUTTON) || IsButtonOfType(window, BS_AUTORADIOBUTTON);
}

// Counts windows of classes not marked as system ones. The desktop has no class and destroyed
// records have left the table, so neither is included.
long LiveProgramWindows() {
    long count = 0;
    for (auto& entry : Table().live)
        if (entry.second->windowClass && !entry.second->windowClass->system) ++count;
    return count;
}

}  // namespace user_internal

using namespace user_internal;

// ---- Creation and destruction ------------------------------------------------------

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance,
                            LPVOID parameter) {
    // A failure requested through WinTestUserCall is reported as lack of memory, before anything
    // has been created.
    if (UserCallFails(WinTestUserCall::kCreateWindowEx)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    WindowClass* windowClass = FindClass(className, instance);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = nullptr;
    Window* owner = nullptr;
    if (style & WS_CHILD) {
        parent = parentHandle ? FindWindowRecord(parentHandle) : nullptr;
        if (!parent) {
            // Replaces the error left by a failed lookup: a child style without a usable parent is
            // a different mistake from a bad handle.
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
    } else {
        if (parentHandle) {
            Window* ownerRecord = FindWindowRecord(parentHandle);
            if (!ownerRecord) return nullptr;
            // Without WS_CHILD the handle names an owner, raised to its top-level window. The
            // parent is then the desktop.
            owner = TopLevelOf(ownerRecord);
        }
        parent = &Desktop();
        // Overlapped windows always have a caption and clip their siblings.
        if (!(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    }
    // A window whose teardown has begun takes no new children.
    if (parent->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }

    const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The default value in x settles y as well, so a y passed alongside it is ignored. Width and
    // height work the same way below.
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            const POINT cascade = CascadePosition();
            x = cascade.x;
            y = cascade.y;
        } else {
            x = 0;
            y = 0;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (overlapped) {
            // On a 1024 by 768 screen this gives 768 by 576.
            width = screenWidth * 3 / 4;
            height = screenHeight * 3 / 4;
        } else {
            width = 0;
            height = 0;
        }
    }

    auto record = std::make_unique<Window>();
    Window* window = record.get();
    window->windowClass = windowClass;
    window->className = windowClass->name;
    window->text = windowName ? windowName : "";
    // Visibility is held back until the end, where ShowWindow applies it, so the creation messages
    // find the window hidden.
    window->style = style & ~WS_VISIBLE;
    // The topmost bit is held back as well; Reorder sets it when it moves the window into that
    // band.
    window->exStyle = exStyle & ~WS_EX_TOPMOST;
    window->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : reinterpret_cast<LONG_PTR>(menu);
    window->parent = parent;
    window->owner = owner;
    window->instance = instance;
    // The window gets its own copy, so replacing it through GWL_WNDPROC leaves the class and its
    // other windows alone.
    window->procedure = windowClass->procedure;
    window->extra.assign(static_cast<size_t>(windowClass->windowExtra), 0);
    if (IsDialog(*window)) window->extra.assign(static_cast<size_t>(DLGWINDOWEXTRA), 0);
    // The record enters the table before its first message, so its procedure can use the handle in
    // other calls. From here on the table owns it and window is a plain pointer.
    Table().live.emplace(window, std::move(record));
    ClassWindowCreated(*windowClass);
    if (parent == &Desktop()) {
        auto& list = parent->children;
        // A new top-level window opens above the other normal ones but below the topmost ones.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(FirstNonTopmost(list)), window);
        if (exStyle & WS_EX_TOPMOST) Reorder(*window, HWND_TOPMOST);
    } else {
        // A new child goes to the bottom, so the first one created stays on top.
        parent->children.push_back(window);
    }

    if ((style & WS_THICKFRAME) || overlapped) {
        MINMAXINFO limits = DefaultMinMax(*window);
        // Sent even before WM_NCCREATE, so the procedure has to cope with it while nothing of its
        // own is set up.
        CallProcedure(*window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        if (!FindWindowRecord(window)) return nullptr;
        // The inner max keeps the upper bound at zero or more; std::clamp is undefined when the
        // upper bound is below the lower.
        width = std::clamp(width, 0, std::max<int>(0, limits.ptMaxTrackSize.x));
        height = std::clamp(height, 0, std::max<int>(0, limits.ptMaxTrackSize.y));
    }
    RECT rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    window->rect = WindowToScreen(*parent, rect);
    // A provisional value until WM_NCCALCSIZE below works out the frame.
    window->client = window->rect;

    CREATESTRUCTA create;
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    // hwndParent carries the parent for a child and the owner for a top-level window.
    create.hwndParent = (style & WS_CHILD) ? static_cast<HWND>(parent) : static_cast<HWND>(owner);
    create.cx = rect.right - rect.left;
    create.cy = rect.bottom - rect.top;
    create.x = rect.left;
    create.y = rect.top;
    // The procedure sees the requested style with WS_VISIBLE still in it, although the window's
    // own style does not have that bit yet.
    create.style = static_cast<LONG>(style);
    create.lpszName = window->text.c_str();
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // A zero answer cancels the creation; the record is then torn down by the ordinary route
    // unless the handler has already done so.
    if (!CallProcedure(*window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (FindWindowRecord(window)) DestroyWindowRecord(window);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!FindWindowRecord(window)) return nullptr;
    RECT client = ParentRelative(*window, window->rect);
    // With FALSE the parameter is a single rectangle: the window rectangle goes in and the client
    // rectangle comes out, both relative to the parent.
    CallProcedure(*window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (!FindWindowRecord(window)) return nullptr;
    window->client = WindowToScreen(*parent, client);
    // Here -1 is the refusal, and any other answer lets the creation go on.
    if (CallProcedure(*window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (FindWindowRecord(window)) DestroyWindowRecord(window);
        return nullptr;
    }
    if (!FindWindowRecord(window)) return nullptr;
    // Set before the message goes out, so code run from its handler already sees it.
    window->sizeSent = true;
    CallProcedure(*window, WM_SIZE, SIZE_RESTORED,
                  MAKELPARAM(static_cast<WORD>(window->client.right - window->client.left),
                             static_cast<WORD>(window->client.bottom - window->client.top)));
    if (!FindWindowRecord(window)) return nullptr;
    const RECT origin = ParentRelative(*window, window->client);
    CallProcedure(*window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.left), static_cast<WORD>(origin.top)));
    if (!FindWindowRecord(window)) return nullptr;
    if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        // The bits are cleared because ChangeState sets them itself, together with the matching
        // flags, and saves the present rectangle as the one to restore.
        window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        ShowWindow(window, (style & WS_MINIMIZE) ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED);
        if (!FindWindowRecord(window)) return nullptr;
        // ShowWindow made the window visible as part of the state change, so one created without
        // WS_VISIBLE is hidden again.
        if (!(style & WS_VISIBLE)) ShowWindow(window, SW_HIDE);
    } else if (style & WS_VISIBLE) {
        ShowWindow(window, SW_SHOW);
    }
    // Showing runs program code too, so the handle is returned only if the window is still there.
    return FindWindowRecord(window) ? window : nullptr;
}

// The desktop is refused. For a window already being destroyed the call does nothing and still
// returns TRUE.
BOOL WINAPI DestroyWindow(HWND handle) {
    Window* window = FindWindowRecord(handle);
    if (!window || window == &Desktop()) return FALSE;
    DestroyWindowRecord(window);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND handle) { return FindWindowRecord(handle) ? TRUE : FALSE; }

HWND WINAPI GetDesktopWindow() { return &Desktop(); }

// Makes an empty window, registering its class with the default procedure on first use. A null or
// empty class name picks the stock one. Without a parent it is WS_POPUP, so it gets no forced
// caption and its zero size stands.
HWND WinTestNewWindow(const char* className, HWND parent) {
    const char* name = className && className[0] ? className : "KestrinTest";
    if (!FindClass(name, nullptr)) {
        WNDCLASSA info;
        info.lpfnWndProc = DefWindowProcA;
        info.lpszClassName = name;
        RegisterClassA(&info);
    }
    return CreateWindowExA(0, name, "", parent ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr,
                           nullptr);
}

// ---- Words -----------------------------------------------------------------------------

LONG WINAPI GetWindowLongA(HWND window, int index) {
    bool ok = false;
    // A pointer-sized word is cut to its low 32 bits here; GetWindowLongPtrA returns it whole.
    return static_cast<LONG>(GetWord(window, index, sizeof(LONG), ok));
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
    bool ok = false;
    return GetWord(window, index, sizeof(LONG_PTR), ok);
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
    // The LONG is sign-extended on its way in, so -1 fills a pointer-sized word with ones.
    return static_cast<LONG>(SetWord(window, index, value, sizeof(LONG)));
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    return SetWord(window, index, value, sizeof(LONG_PTR));
}

// The guard keeps the record alive while a replaced procedure runs, as CallProcedure does for the
// current one. An unknown handle still reaches the procedure, just without a guard.
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!procedure) return 0;
    Window* window = FindWindowRecord(handle);
    if (!window) return procedure(handle, message, wParam, lParam);
    CallGuard guard(*window);
    return procedure(handle, message, wParam, lParam);
}

// Calls the procedure directly and returns its answer. An unknown window gives 0, which may also
// be a real answer.
LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    return CallProcedure(*window, message, wParam, lParam);
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    Window* record = FindWindowRecord(window);
    if (!record) return FALSE;
    // The text is changed by whatever handles WM_SETTEXT, not here. A null text is sent as an
    // empty one.
    const BOOL set = SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
    // The lookup stands before the use of record, since the handler may have destroyed the window.
    if (auto retitled = OnDisplay().windowRetitled; retitled && FindWindowRecord(window) && !record->IsChildWindow())
        retitled(*record);
    return set;
}

int WINAPI GetWindowTextA(HWND window, LPSTR text, int size) {
    // On failure the buffer is left untouched.
    if (!FindWindowRecord(window) || !text || size < 1) return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthA(HWND window) {
    if (!FindWindowRecord(window)) return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

int WINAPI GetDlgCtrlID(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    // For a top-level window id holds the menu handle given at creation, so it is not reported as
    // a control number.
    return window && window->IsChildWindow() ? static_cast<int>(window->id) : 0;
}

// ---- Enabling ------------------------------------------------------------------------------

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    Window* window = FindWindowRecord(handle);
    if (!window) return FALSE;
    // The result is the state before the call, not success: TRUE means the window had been
    // disabled. WM_ENABLE goes out only when the state really changes.
    const BOOL wasDisabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        window->style &= ~WS_DISABLED;
        CallProcedure(*window, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        window->style |= WS_DISABLED;
        // Called with the bit already set, and the window is looked up again before the message
        // follows.
        WindowDisabled(*window);
        if (FindWindowRecord(window)) CallProcedure(*window, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- Relations ----------------------------------------------------------------------------

HWND WINAPI GetParent(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    if (!window) return nullptr;
    if (window->IsChildWindow()) return window->parent;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

// Hides the window, moves it to the new parent's list, shifts its subtree and shows it again
// without activation. The style bits are left as they are. Returns the previous parent.
HWND WINAPI SetParent(HWND handle, HWND parentHandle) {
    Window* window = FindWindowRecord(handle);
    if (!window || window == &Desktop()) return nullptr;
    // A null handle means the desktop.
    Window* parent = parentHandle ? FindWindowRecord(parentHandle) : &Desktop();
    // Refuses the window itself and its descendants; accepting one would close a ring in the tree
    // and walks up the parents would not end.
    if (!parent || IsDescendant(window, parent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Window* previous = window->parent;
    // Measured against the old parent, so it has to be taken before the link changes.
    const RECT relative = ParentRelative(*window, window->rect);
    const bool wasVisible = window->Visible();
    if (wasVisible) ShowWindow(window, SW_HIDE);
    if (!FindWindowRecord(window)) return nullptr;
    auto& siblings = previous->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    window->parent = parent;
    if (parent == &Desktop()) parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(FirstNonTopmost(parent->children)), window);
    else parent->children.insert(parent->children.begin(), window);
    // The window keeps its position relative to its parent's client area.
    RECT screen = WindowToScreen(*parent, relative);
    // The offset carries the client rectangle, the saved rectangle and the children along. A
    // window at 10 inside a client area starting at 100 goes from 110 to 310 when the new one
    // starts at 300.
    MoveBy(*window, screen.left - window->rect.left, screen.top - window->rect.top);
    if (wasVisible) ShowWindow(window, SW_SHOWNA);
    return previous;
}

BOOL WINAPI IsChild(HWND parentHandle, HWND handle) {
    const Window* parent = FindWindowRecord(parentHandle);
    const Window* window = FindWindowRecord(handle);
    if (!parent || !window) return FALSE;
    // The walk stops at the first window that is not a child, so an owned pop-up is not a child of
    // its owner. A window is not its own child either.
    for (; window && window->IsChildWindow(); window = window->parent)
        if (window->parent == parent) return TRUE;
    return FALSE;
}

HWND WINAPI GetWindow(HWND handle, UINT command) {
    Window* window = FindWindowRecord(handle);
    if (!window) return nullptr;
    if (command == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
    if (command == GW_OWNER) return window->owner;
    // The desktop has no parent and so no siblings.
    if (!window->parent) return nullptr;
    const auto& siblings = window->parent->children;
    const size_t at = IndexIn(siblings, window);
    switch (command) {
        case GW_HWNDFIRST: return siblings.front();
        case GW_HWNDLAST: return siblings.back();
        // The list runs from top to bottom, so the next window is the one below and the previous
        // one the one above.
        case GW_HWNDNEXT: return at + 1 < siblings.size() ? siblings[at + 1] : nullptr;
        case GW_HWNDPREV: return at > 0 && at < siblings.size() ? siblings[at - 1] : nullptr;
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND WINAPI GetNextWindow(HWND window, UINT command) { return GetWindow(window, command); }

HWND WINAPI GetTopWindow(HWND handle) {
    Window* window = handle ? FindWindowRecord(handle) : &Desktop();
    return window && !window->children.empty() ? window->children.front() : nullptr;
}

namespace {

// Walks a copy of the list, since the callback may destroy windows. FALSE from the callback passes
// up through the nested calls and ends the whole walk.
BOOL Enumerate(const std::vector<Window*>& list, WNDENUMPROC procedure, LPARAM data, bool deep) {
    for (Window* window : std::vector<Window*>(list)) {
        if (!FindWindowRecord(window)) continue;
        if (!procedure(window, data)) return FALSE;
        if (deep && FindWindowRecord(window) && !Enumerate(window->children, procedure, data, true)) return FALSE;
    }
    return TRUE;
}

// The first match is the topmost, as the list runs from the top down. Right and bottom edges are
// outside: a child spanning 0 to 100 is hit at 99 but not at 100.
Window* ChildAt(Window& parent, POINT screen, bool skipHidden) {
    for (Window* child : parent.children) {
        if (skipHidden && !child->Visible()) continue;
        const RECT& r = child->rect;
        if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return child;
    }
    return nullptr;
}

}  // namespace

BOOL WINAPI EnumWindows(WNDENUMPROC procedure, LPARAM data) {
    if (!procedure) return FALSE;
    // The callback ending the walk early is not an error, so the result stays TRUE.
    Enumerate(Desktop().children, procedure, data, false);
    return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND parentHandle, WNDENUMPROC procedure, LPARAM data) {
    Window* parent = parentHandle ? FindWindowRecord(parentHandle) : &Desktop();
    if (!parent || !procedure) return FALSE;
    Enumerate(parent->children, procedure, data, true);
    return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    // Searches top-level windows from the top down and returns the first match. A null class or
    // title matches anything, and case is ignored.
    for (Window* window : Desktop().children) {
        if (className && lstrcmpiA(window->className.c_str(), className) != 0) continue;
        if (windowName && lstrcmpiA(window->text.c_str(), windowName) != 0) continue;
        return window;
    }
    return nullptr;
}

HWND WINAPI WindowFromPoint(POINT point) {
    int hit = HTNOWHERE;
    return WindowAtPoint(point, hit);
}

HWND WINAPI ChildWindowFromPoint(HWND parentHandle, POINT point) {
    Window* parent = FindWindowRecord(parentHandle);
    if (!parent) return nullptr;
    // The point arrives relative to the client area, while the rectangles are in screen
    // coordinates.
    const POINT screen{point.x + parent->client.left, point.y + parent->client.top};
    const RECT& r = parent->rect;
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) return nullptr;
    // Hidden children count here. A point on the frame or between children gives the parent
    // itself.
    Window* child = ChildAt(*parent, screen, false);
    return child ? child : parent;
}

// ---- Geometry -------------------------------------------------------------------------------

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
    const Window* window = FindWindowRecord(handle);
    if (!window || !rect) return FALSE;
    *rect = window->rect;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    const Window* window = FindWindowRecord(handle);
    if (!window || !rect) return FALSE;
    *rect = RECT{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point) {
    const Window* window = FindWindowRecord(handle);
    if (!window || !point) return FALSE;
    point->x += window->client.left;
    point->y += window->client.top;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND handle, LPPOINT point) {
    const Window* window = FindWindowRecord(handle);
    if (!window || !point) return FALSE;
    point->x -= window->client.left;
    point->y -= window->client.top;
    return TRUE;
}

// A null handle stands for the screen, whose origin is the desktop's.
int WINAPI MapWindowPoints(HWND fromHandle, HWND toHandle, LPPOINT points, UINT count) {
    const Window* from = fromHandle ? FindWindowRecord(fromHandle) : &Desktop();
    const Window* to = toHandle ? FindWindowRecord(toHandle) : &Desktop();
    if (!from || !to) return 0;
    // From a client area at 100 to one at 40 the shift is 60, so x = 5 becomes 65; both name
    // screen position 105.
    const LONG dx = from->client.left - to->client.left;
    const LONG dy = from->client.top - to->client.top;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A result of 0 may simply mean that no shift was needed; clearing the error lets the caller
    // tell that from a failure.
    SetLastError(0);
    // The shift is packed as two 16-bit halves, dx low and dy high: -8 and 30 give 0x001EFFF8.
    return static_cast<int>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// ---- Placement --------------------------------------------------------------------------------

BOOL WINAPI SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* window = FindWindowRecord(handle);
    if (!window) return FALSE;
    // The handle to follow is checked only if the stacking is to change; the four special values
    // are not windows and skip the lookup.
    if (!(flags & SWP_NOZORDER) && insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM &&
        insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST && !FindWindowRecord(insertAfter))
        return FALSE;
    return PlaceWindow(*window, insertAfter, x, y, width, height, flags);
}

BOOL WINAPI MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    Window* window = FindWindowRecord(handle);
    if (!window) return FALSE;
    return PlaceWindow(*window, nullptr, x, y, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

namespace {

RECT MinimizedRect(const Window& window) {
    const int width = GetSystemMetrics(SM_CXMINIMIZED);
    const int height = GetSystemMetrics(SM_CYMINIMIZED);
    POINT at = window.minPosition;
    // The pair (-1, -1) means that no position has been set. A child then goes to the bottom left
    // of its parent: in a client area 300 high, a 24 high icon gets y = 276.
    if (at.x == -1 && at.y == -1) {
        if (window.IsChildWindow()) {
            at = POINT{0, window.parent->client.bottom - window.parent->client.top - height};
        } else {
            at = POINT{-32000, -32000};  // off the screen, as a minimised top-level window is
        }
    }
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

// The program may adjust the limits through the message, and may destroy the window in doing so;
// the caller checks for that.
RECT MaximizedRect(Window& window) {
    MINMAXINFO limits = DefaultMinMax(window);
    CallProcedure(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return RECT{limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxPosition.x + limits.ptMaxSize.x,
                limits.ptMaxPosition.y + limits.ptMaxSize.y};
}

// Moves the window into its minimised, maximised or restored place.
void ChangeState(Window& window, int state, UINT flags) {
    RECT target;
    if (state == SW_MINIMIZE) {
        // Saved only from the normal state. In the other two the current rectangle is itself a
        // minimised or maximised one, and saving it would lose the place to return to.
        if (!window.minimized && !window.maximized) window.restored = window.rect;
        window.restoreToMaximized = window.maximized;
        window.minimized = true;
        window.maximized = false;
        window.style = (window.style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        target = MinimizedRect(window);
    } else if (state == SW_MAXIMIZE) {
        if (!window.minimized && !window.maximized) window.restored = window.rect;
        window.minimized = false;
        window.maximized = true;
        window.style = (window.style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        target = MaximizedRect(window);
        if (!FindWindowRecord(&window)) return;
    } else {
        // Already in the normal state, so there is no rectangle to change and just the show flags
        // are passed on.
        if (!window.minimized && !window.maximized) {
            PlaceWindow(window, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
            return;
        }
        // Goes back to maximised. The minimised flag is still set at this point, so the nested
        // call leaves the saved normal rectangle alone.
        if (window.minimized && window.restoreToMaximized) {
            ChangeState(window, SW_MAXIMIZE, flags);
            return;
        }
        window.minimized = false;
        window.maximized = false;
        window.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        // The saved rectangle is in screen coordinates and PlaceWindow takes relative ones.
        target = ParentRelative(window, window.restored);
    }
    // SWP_FRAMECHANGED makes the client area be computed again even if the rectangle happens to
    // stay the same.
    PlaceWindow(window, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                flags | SWP_FRAMECHANGED);
}

// Owned pop-ups hide with their minimised owner and show again when it is restored.
void TellOwnedWindows(Window& owner, bool opening) {
    // Gathered before sending, since a handler may change the desktop's list. This sends the
    // message and changes no style or position itself.
    std::vector<Window*> owned;
    for (Window* window : Desktop().children)
        if (window->owner == &owner) owned.push_back(window);
    for (Window* window : owned)
        if (FindWindowRecord(window))
            CallProcedure(*window, WM_SHOWWINDOW, opening ? TRUE : FALSE, opening ? SW_PARENTOPENING : SW_PARENTCLOSING);
}

}  // namespace

// Returns whether the window was visible before, not whether the call worked. Placement is done
// with SWP_NOACTIVATE, so activation happens once, at the end, and only for commands that ask for
// it.
BOOL WINAPI ShowWindow(HWND handle, int command) {
    Window* window = FindWindowRecord(handle);
    if (!window || window == &Desktop()) return FALSE;
    const BOOL wasVisible = window->Visible() ? TRUE : FALSE;
    const bool topLevel = !window->IsChildWindow();
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    bool activate = false;
    // A value of -1 means that the command leaves the minimised, maximised or normal state alone.
    int state = -1;
    switch (command) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            // The window hears of the hiding while it is still visible.
            CallProcedure(*window, WM_SHOWWINDOW, FALSE, 0);
            if (!FindWindowRecord(window)) return wasVisible;
            PlaceWindow(*window, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
            return wasVisible;
        case SW_SHOWMINIMIZED: state = SW_MINIMIZE; activate = true; break;
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE: state = SW_MINIMIZE; break;
        case SW_SHOWMAXIMIZED: state = SW_MAXIMIZE; activate = true; break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT: state = SW_RESTORE; activate = true; break;
        case SW_SHOWNOACTIVATE: state = SW_RESTORE; break;
        case SW_SHOW: activate = true; break;
        case SW_SHOWNA: break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    // WM_SHOWWINDOW and the show flag apply only when the window was hidden.
    if (!wasVisible) {
        CallProcedure(*window, WM_SHOWWINDOW, TRUE, 0);
        if (!FindWindowRecord(window)) return wasVisible;
        flags |= SWP_SHOWWINDOW;
    }
    // Both are read before the placement, which may change them.
    const bool wasActive = ActiveWindow() == window;
    const bool wasMinimized = window->minimized;
    if (state >= 0) {
        ChangeState(*window, state, flags);
        if (topLevel && window->minimized != wasMinimized) TellOwnedWindows(*window, !window->minimized);
    } else {
        PlaceWindow(*window, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    }
    if (!FindWindowRecord(window)) return wasVisible;
    // A disabled window is shown but not activated.
    if (topLevel && activate && !(window->style & WS_DISABLED)) {
        Activate(window, WA_ACTIVE);  // which brings it to the top
    } else if (topLevel && command == SW_MINIMIZE && wasActive) {
        // Minimising gives the activation to the next top-level window.
        WindowLeaving(*window, false);
    }
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    // A window shows only if its whole chain of parents does; the desktop at the end is created
    // visible.
    for (; window; window = window->parent)
        if (!window->Visible()) return FALSE;
    return handle && FindWindowRecord(handle) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    return window && window->minimized ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    return window && window->maximized ? TRUE : FALSE;
}

BOOL WINAPI GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    Window* window = FindWindowRecord(handle);
    if (!window || !placement) return FALSE;
    placement->flags = window->restoreToMaximized && window->minimized ? WPF_RESTORETOMAXIMIZED : 0;
    placement->showCmd = window->minimized   ? SW_SHOWMINIMIZED
                         : window->maximized ? SW_SHOWMAXIMIZED
                                             : SW_SHOWNORMAL;
    // While minimised or maximised, the normal place is the saved one and not the current
    // rectangle.
    const RECT normal = window->minimized || window->maximized ? window->restored : window->rect;
    placement->rcNormalPosition = ParentRelative(*window, normal);
    if (window->minimized) {
        const RECT place = ParentRelative(*window, window->rect);
        placement->ptMinPosition = POINT{place.left, place.top};
    } else {
        placement->ptMinPosition = window->minPosition;
    }
    placement->ptMaxPosition = window->maxPosition;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement) {
    Window* window = FindWindowRecord(handle);
    if (!window || !placement) return FALSE;
    const RECT& normal = placement->rcNormalPosition;
    if (placement->flags & WPF_SETMINPOSITION) window->minPosition = placement->ptMinPosition;
    window->maxPosition = placement->ptMaxPosition;
    if (window->minimized || window->maximized) {
        // The new normal rectangle is just stored here and takes effect when the window is
        // restored.
        window->restored = window->parent ? WindowToScreen(*window->parent, normal) : normal;
    } else {
        PlaceWindow(*window, nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                    SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!FindWindowRecord(window)) return FALSE;
    // Set before ShowWindow, because restoring a minimised window reads it: with the flag set,
    // SW_SHOWNORMAL then leads to the maximised state.
    window->restoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
    ShowWindow(window, static_cast<int>(placement->showCmd));
    return TRUE;
}

// ---- Batched placement ----------------------------------------------------------------------

namespace {

// The arguments of one SetWindowPos call, held until EndDeferWindowPos.
struct DeferredPlacement {
    HWND window;
    HWND insertAfter;
    int x, y, width, height;
    UINT flags;
};

// Derives from the handle type, so the address of a batch serves as its HDWP.
struct DeferBatch : HDWP__ {
    std::vector<DeferredPlacement> placements;
};

std::vector<std::unique_ptr<DeferBatch>>& Batches() {
    static std::vector<std::unique_ptr<DeferBatch>>& batches = *new std::vector<std::unique_ptr<DeferBatch>>;
    return batches;
}

// Compares addresses without reading through the handle, so a batch that has ended is reported as
// an invalid handle.
DeferBatch* FindBatch(HDWP handle) {
    for (auto& batch : Batches())
        if (batch.get() == handle) return batch.get();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Frees the batch; neither the pointer nor the handle may be used afterwards.
void DropBatch(DeferBatch* batch) {
    auto& batches = Batches();
    batches.erase(std::remove_if(batches.begin(), batches.end(), [&](const auto& b) { return b.get() == batch; }),
                  batches.end());
}

}  // namespace

HDWP WINAPI BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto batch = std::make_unique<DeferBatch>();
    // The count is a hint. The reservation is capped at 64, and a larger batch simply grows.
    batch->placements.reserve(static_cast<size_t>(std::min(count, 64)));
    DeferBatch* made = batch.get();
    Batches().push_back(std::move(batch));
    return made;
}

HDWP WINAPI DeferWindowPos(HDWP handle, HWND window, HWND insertAfter, int x, int y, int width, int height,
                           UINT flags) {
    DeferBatch* batch = FindBatch(handle);
    if (!batch) return nullptr;
    if (!FindWindowRecord(window)) {
        DropBatch(batch);  // as Windows does, a failed step ends the batch
        return nullptr;
    }
    batch->placements.push_back(DeferredPlacement{window, insertAfter, x, y, width, height, flags});
    return batch;
}

BOOL WINAPI EndDeferWindowPos(HDWP handle) {
    DeferBatch* batch = FindBatch(handle);
    if (!batch) return FALSE;
    // Taken out first because DropBatch frees the batch. The handle is thus already invalid when
    // the placements run window procedures.
    const std::vector<DeferredPlacement> placements = std::move(batch->placements);
    DropBatch(batch);
    BOOL all = TRUE;
    // A failed placement does not stop the rest. SetWindowPos looks the window up again, so one
    // destroyed earlier in the batch just makes the result FALSE.
    for (const DeferredPlacement& p : placements)
        if (!SetWindowPos(p.window, p.insertAfter, p.x, p.y, p.width, p.height, p.flags)) all = FALSE;
    return all;
}
