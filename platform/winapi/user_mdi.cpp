// The multiple-document interface: the MDI client class and the frame's and
// children's default procedures.
//
// The client keeps its children as ordinary child windows (their z-order is
// the client's child list) and remembers, per client, the first child id,
// the active child and the frame's own title while a child is maximised.

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

struct MdiClientState {
    UINT firstChildId = 0;
    Window* active = nullptr;
    // The frame's title from before a child was maximised; `titled` while
    // the frame shows "title - [child title]".
    std::string frameTitle;
    bool titled = false;
    // Set while the client itself moves its children, so that the moves it
    // makes do not start another arrangement.
    bool arranging = false;
};

// Built on first use and never destroyed: clients may outlive static destruction.
std::unordered_map<const Window*, MdiClientState>& Clients() {
    static auto& clients = *new std::unordered_map<const Window*, MdiClientState>;
    return clients;
}

bool IsMdiClient(const Window* window) {
    return window && window->windowClass && lstrcmpiA(window->windowClass->name.c_str(), "MDICLIENT") == 0;
}

MdiClientState& StateOf(const Window& client) { return Clients()[&client]; }

// The live MDI client a child belongs to; nil for any other window.
Window* ClientOfChild(HWND handle) {
    Window* child = FindWindowRecord(handle);
    if (!child || !child->IsChildWindow() || !IsMdiClient(child->parent)) return nullptr;
    return child->parent;
}

bool IsLiveChild(const Window& client, const Window* child) {
    return child && FindWindowRecord(const_cast<Window*>(child)) && child->parent == &client && !child->destroying;
}

// The client's children in z-order (the top first), live ones only.
std::vector<Window*> ChildrenOf(const Window& client) {
    std::vector<Window*> children;
    for (Window* child : client.children)
        if (!child->destroying && !child->dead) children.push_back(child);
    return children;
}

Window* ActiveChild(const Window& client) {
    MdiClientState& state = StateOf(client);
    if (!IsLiveChild(client, state.active)) state.active = nullptr;
    return state.active;
}

Window* MaximizedChild(const Window& client) {
    for (Window* child : ChildrenOf(client))
        if (child->maximized && child->Visible()) return child;
    return nullptr;
}

SIZE ClientSize(const Window& client) {
    return SIZE{client.client.right - client.client.left, client.client.bottom - client.client.top};
}

// The frame shows the maximised child's title after its own.
void SyncFrame(Window& client) {
    MdiClientState& state = StateOf(client);
    Window* frame = client.parent;
    if (!frame || !FindWindowRecord(frame) || frame == &Desktop()) return;
    std::string wanted;
    if (Window* maximized = MaximizedChild(client)) {
        if (!state.titled) {
            state.frameTitle = frame->text;
            state.titled = true;
        }
        wanted = state.frameTitle + " - [" + maximized->text + "]";
    } else if (state.titled) {
        state.titled = false;
        wanted = state.frameTitle;
    } else {
        return;
    }
    if (frame->text != wanted) SetWindowTextA(frame, wanted.c_str());
    // The menu bar shows the maximised child's boxes (or stops showing them).
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

// Child ids stay consecutive from the first child id in creation order.
void Renumber(const Window& client) {
    std::vector<Window*> children = ChildrenOf(client);
    std::sort(children.begin(), children.end(), [](const Window* a, const Window* b) { return a->id < b->id; });
    const UINT first = StateOf(client).firstChildId;
    for (size_t i = 0; i < children.size(); ++i) children[i]->id = static_cast<LONG_PTR>(first + i);
}

void Place(Window& client, Window& child, int x, int y, int width, int height, UINT flags) {
    MdiClientState& state = StateOf(client);
    const bool was = state.arranging;
    state.arranging = true;
    PlaceWindow(child, nullptr, x, y, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
    state.arranging = was;
}

void ShowChild(Window& client, Window& child, int command) {
    MdiClientState& state = StateOf(client);
    const bool was = state.arranging;
    state.arranging = true;
    ShowWindow(&child, command);
    state.arranging = was;
}

// Minimised children sit in a row along the client's bottom, left to right
// in creation order, further rows above when one row is full.
void ArrangeIcons(Window& client) {
    std::vector<Window*> icons;
    for (Window* child : ChildrenOf(client))
        if (child->minimized) icons.push_back(child);
    std::sort(icons.begin(), icons.end(), [](const Window* a, const Window* b) { return a->id < b->id; });
    const int width = GetSystemMetrics(SM_CXMINIMIZED);
    const int height = GetSystemMetrics(SM_CYMINIMIZED);
    const SIZE area = ClientSize(client);
    const int perRow = std::max(1, static_cast<int>(area.cx) / std::max(1, width));
    for (size_t i = 0; i < icons.size(); ++i) {
        const int column = static_cast<int>(i) % perRow;
        const int row = static_cast<int>(i) / perRow;
        const POINT at{column * width, area.cy - (row + 1) * height};
        icons[i]->minPosition = at;
        Place(client, *icons[i], at.x, at.y, width, height, 0);
    }
}

// The first visible child in z-order other than `except`; one that is not
// minimised when `skipMinimized` and there is one.
Window* NextToActivate(const Window& client, const Window* except, bool skipMinimized) {
    Window* any = nullptr;
    for (Window* child : ChildrenOf(client)) {
        if (child == except || !child->Visible()) continue;
        if (!child->minimized || !skipMinimized) return child;
        if (!any) any = child;
    }
    return skipMinimized ? nullptr : any;
}

// Makes `child` (nil: none) the active child: both are told (WM_MDIACTIVATE,
// wParam the child losing it, lParam the one gaining it) and their captions
// redrawn; a maximised child hands its state on to a visible successor.
void ActivateChild(Window& client, Window* child, bool oldGoing = false) {
    MdiClientState& state = StateOf(client);
    Window* old = ActiveChild(client);
    if (old == child) {
        if (child) {
            const bool was = state.arranging;
            state.arranging = true;
            SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            state.arranging = was;
        }
        return;
    }
    const bool handOnMaximized = old && old->maximized && child && child->Visible();
    state.active = child;
    if (old) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        if (IsLiveChild(client, old)) SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old),
                                                   reinterpret_cast<LPARAM>(child));
    }
    if (child && IsLiveChild(client, child)) {
        const bool was = state.arranging;
        state.arranging = true;
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        state.arranging = was;
        if (handOnMaximized) {
            if (!child->maximized) ShowChild(client, *child, SW_SHOWMAXIMIZED);
            if (!oldGoing && IsLiveChild(client, old)) ShowChild(client, *old, SW_SHOWNOACTIVATE);
        }
        if (IsLiveChild(client, child)) {
            SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
            SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        }
        Window* top = TopLevelOf(&client);
        if (IsLiveChild(client, child) && top && ActiveWindow() == top && !(child->style & WS_DISABLED))
            SetFocus(child);
    }
    SyncFrame(client);
}

HWND CreateChild(Window& client, const MDICREATESTRUCTA& record) {
    MdiClientState& state = StateOf(client);
    Window* active = ActiveChild(client);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                  WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE | record.style;
    // A new child joins a maximised one in being maximised.
    if (active && active->maximized) style = (style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    const SIZE area = ClientSize(client);
    const int count = static_cast<int>(ChildrenOf(client).size());
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    int x = record.x;
    int y = record.y;
    int width = record.cx;
    int height = record.cy;
    if (width == CW_USEDEFAULT) {
        width = static_cast<int>(area.cx) * 3 / 4;
        height = static_cast<int>(area.cy) * 3 / 4;
    }
    if (x == CW_USEDEFAULT) {
        const int slots = std::max(1, static_cast<int>(std::min(area.cx - width, area.cy - height)) / step + 1);
        x = y = (count % slots) * step;
    }
    const UINT id = state.firstChildId + static_cast<UINT>(count);
    HWND child = CreateWindowExA(WS_EX_MDICHILD, record.szClass, record.szTitle, style, x, y, width, height,
                                 &client, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                 static_cast<HINSTANCE>(record.hOwner), const_cast<MDICREATESTRUCTA*>(&record));
    if (!child || !FindWindowRecord(&client)) return nullptr;
    ActivateChild(client, FindWindowRecord(child));
    return child;
}

void DestroyChild(Window& client, Window* child) {
    if (!IsLiveChild(client, child)) return;
    if (ActiveChild(client) == child) {
        Window* next = NextToActivate(client, child, false);
        ActivateChild(client, next, true);
        if (!next) StateOf(client).active = nullptr;
    }
    DestroyWindowRecord(child);
    if (!FindWindowRecord(&client)) return;
    Renumber(client);
    SyncFrame(client);
}

// The children that take part in cascading and tiling: visible and not
// minimised, maximised ones restored first.
std::vector<Window*> ArrangedChildren(Window& client) {
    std::vector<Window*> arranged;
    for (Window* child : ChildrenOf(client)) {
        if (!child->Visible() || child->minimized) continue;
        if (child->maximized) ShowChild(client, *child, SW_SHOWNOACTIVATE);
        if (IsLiveChild(client, child)) arranged.push_back(child);
    }
    SyncFrame(client);
    return arranged;
}

// Each child one caption step right of and below the one behind it, the
// active child in front; all share the size that keeps the last inside.
BOOL Cascade(Window& client) {
    std::vector<Window*> children = ArrangedChildren(client);
    if (children.empty()) return FALSE;
    const SIZE area = ClientSize(client);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int n = static_cast<int>(children.size());
    const int width = std::max(static_cast<int>(area.cx) - (n - 1) * step, GetSystemMetrics(SM_CXMINTRACK));
    const int height = std::max(static_cast<int>(area.cy) - (n - 1) * step, GetSystemMetrics(SM_CYMINTRACK));
    for (int i = 0; i < n; ++i) {
        Window* child = children[static_cast<size_t>(n - 1 - i)];  // the bottom one first
        Place(client, *child, i * step, i * step, width, height, 0);
    }
    return TRUE;
}

// A grid of ceil(sqrt(n)) columns (MDITILE_VERTICAL: side by side) or rows
// (MDITILE_HORIZONTAL: one above another); the lines that cannot be filled
// evenly are the first ones, so the last lines hold one child more. The
// active child takes the first cell. A row of icons at the bottom is kept free.
BOOL Tile(Window& client, WPARAM how) {
    std::vector<Window*> children = ArrangedChildren(client);
    if (children.empty()) return FALSE;
    SIZE area = ClientSize(client);
    for (Window* child : ChildrenOf(client))
        if (child->minimized && child->Visible()) {
            area.cy = std::max<LONG>(0, area.cy - GetSystemMetrics(SM_CYMINIMIZED));
            break;
        }
    const int n = static_cast<int>(children.size());
    int lines = 1;
    while (lines * lines < n) ++lines;
    const bool columns = (how & MDITILE_HORIZONTAL) == 0;
    const int across = static_cast<int>(columns ? area.cx : area.cy);  // the extent the lines share
    const int along = static_cast<int>(columns ? area.cy : area.cx);    // the extent within a line
    const int base = n / lines;
    const int longer = n % lines;  // the last `longer` lines hold base + 1
    size_t next = 0;
    for (int line = 0; line < lines; ++line) {
        const int inLine = base + (line >= lines - longer ? 1 : 0);
        if (inLine == 0) continue;
        const int start = line * across / lines;
        const int end = (line + 1) * across / lines;
        for (int cell = 0; cell < inLine; ++cell) {
            const int from = cell * along / inLine;
            const int to = (cell + 1) * along / inLine;
            Window* child = children[next++];
            if (columns) Place(client, *child, start, from, end - start, to - from, 0);
            else Place(client, *child, from, start, to - from, end - start, 0);
        }
    }
    return TRUE;
}

// WM_MDINEXT: the child behind goes to the front and the current one to the
// back (next), or the backmost comes to the front (previous).
void ActivateNext(Window& client, Window* from, bool previous) {
    std::vector<Window*> visible;
    for (Window* child : ChildrenOf(client))
        if (child->Visible()) visible.push_back(child);
    if (visible.size() < 2) return;
    if (!from || std::find(visible.begin(), visible.end(), from) == visible.end()) from = visible.front();
    if (previous) {
        ActivateChild(client, visible.back());
        return;
    }
    auto at = std::find(visible.begin(), visible.end(), from);
    Window* next = (at + 1 == visible.end()) ? visible.front() : *(at + 1);
    ActivateChild(client, next);
    if (IsLiveChild(client, from)) {
        MdiClientState& state = StateOf(client);
        const bool was = state.arranging;
        state.arranging = true;
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        state.arranging = was;
    }
}

}  // namespace

LRESULT CALLBACK MdiClientProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* client = FindWindowRecord(handle);
    if (!client) return 0;
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            const auto* record = create ? static_cast<const CLIENTCREATESTRUCT*>(create->lpCreateParams) : nullptr;
            StateOf(*client).firstChildId = record ? record->idFirstChild : 0;
            return 0;
        }
        case WM_NCDESTROY:
            Clients().erase(client);
            return DefWindowProcA(handle, message, wParam, lParam);
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(handle, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_APPWORKSPACE));
            return 1;
        }
        case WM_SIZE: {
            const LRESULT result = DefWindowProcA(handle, message, wParam, lParam);
            if (Window* maximized = MaximizedChild(*client)) ShowChild(*client, *maximized, SW_SHOWMAXIMIZED);
            if (FindWindowRecord(client)) ArrangeIcons(*client);
            return result;
        }
        case WM_MDICREATE: {
            const auto* record = reinterpret_cast<const MDICREATESTRUCTA*>(lParam);
            return record ? reinterpret_cast<LRESULT>(CreateChild(*client, *record)) : 0;
        }
        case WM_MDIDESTROY:
            DestroyChild(*client, FindWindowRecord(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_MDIACTIVATE: {
            Window* child = FindWindowRecord(reinterpret_cast<HWND>(wParam));
            if (IsLiveChild(*client, child)) ActivateChild(*client, child);
            return 0;
        }
        case WM_MDIGETACTIVE: {
            Window* active = ActiveChild(*client);
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && active->maximized ? TRUE : FALSE;
            return reinterpret_cast<LRESULT>(static_cast<HWND>(active));
        }
        case WM_MDINEXT: {
            Window* from = wParam ? FindWindowRecord(reinterpret_cast<HWND>(wParam)) : ActiveChild(*client);
            ActivateNext(*client, from, lParam != 0);
            return 0;
        }
        case WM_MDIMAXIMIZE:
        case WM_MDIRESTORE: {
            Window* child = FindWindowRecord(reinterpret_cast<HWND>(wParam));
            if (!IsLiveChild(*client, child)) return 0;
            ShowChild(*client, *child, message == WM_MDIMAXIMIZE ? SW_SHOWMAXIMIZED : SW_RESTORE);
            if (IsLiveChild(*client, child) && message == WM_MDIMAXIMIZE) ActivateChild(*client, child);
            if (FindWindowRecord(client)) SyncFrame(*client);
            return 0;
        }
        case WM_MDICASCADE: return Cascade(*client);
        case WM_MDITILE: return Tile(*client, wParam);
        case WM_MDIICONARRANGE: ArrangeIcons(*client); return 0;
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}

HWND MdiMaximizedChildOfFrame(HWND frame) {
    Window* record = FindWindowRecord(frame);
    if (!record) return nullptr;
    for (Window* child : record->children)
        if (IsMdiClient(child) && !child->destroying)
            if (Window* maximized = MaximizedChild(*child)) return maximized;
    return nullptr;
}

}  // namespace user_internal

using namespace user_internal;

LRESULT WINAPI DefFrameProcA(HWND frame, HWND clientHandle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* client = IsMdiClient(FindWindowRecord(clientHandle)) ? FindWindowRecord(clientHandle) : nullptr;
    if (client) {
        switch (message) {
            case WM_SIZE:
                if (wParam != SIZE_MINIMIZED)
                    MoveWindow(clientHandle, 0, 0, LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)),
                               TRUE);
                break;
            case WM_COMMAND: {
                // The window menu's children: the command of a child's id activates it.
                const UINT id = LOWORD(static_cast<DWORD>(wParam));
                for (Window* child : ChildrenOf(*client)) {
                    if (static_cast<UINT>(child->id) != id || id < StateOf(*client).firstChildId) continue;
                    if (child->minimized) ShowChild(*client, *child, SW_RESTORE);
                    if (IsLiveChild(*client, child)) ActivateChild(*client, child);
                    return 0;
                }
                break;
            }
            case WM_SETFOCUS:
                // The focus belongs to the active child.
                if (Window* active = ActiveChild(*client); active && !(active->style & WS_DISABLED)) {
                    SetFocus(active);
                    return 0;
                }
                break;
            default: break;
        }
    }
    return DefWindowProcA(frame, message, wParam, lParam);
}

LRESULT WINAPI DefMDIChildProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* client = ClientOfChild(handle);
    if (!client) return DefWindowProcA(handle, message, wParam, lParam);
    Window* child = FindWindowRecord(handle);
    switch (message) {
        case WM_CHILDACTIVATE: ActivateChild(*client, child); return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
            // A press on an inactive child activates it first.
            if (ActiveChild(*client) != child) ActivateChild(*client, child);
            if (!FindWindowRecord(handle)) return 0;
            break;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MAXIMIZE:
                    ShowChild(*client, *child, SW_SHOWMAXIMIZED);
                    if (IsLiveChild(*client, child)) ActivateChild(*client, child);
                    if (FindWindowRecord(client)) SyncFrame(*client);
                    return 0;
                case SC_RESTORE:
                    ShowChild(*client, *child, SW_RESTORE);
                    if (IsLiveChild(*client, child)) ActivateChild(*client, child);
                    if (FindWindowRecord(client)) SyncFrame(*client);
                    return 0;
                case SC_MINIMIZE: {
                    ShowChild(*client, *child, SW_MINIMIZE);
                    if (!FindWindowRecord(client)) return 0;
                    ArrangeIcons(*client);
                    if (ActiveChild(*client) == child)
                        if (Window* next = NextToActivate(*client, child, true)) ActivateChild(*client, next);
                    SyncFrame(*client);
                    return 0;
                }
                case SC_CLOSE: SendMessageA(handle, WM_CLOSE, 0, 0); return 0;
                case SC_NEXTWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(handle), 0); return 0;
                case SC_PREVWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(handle), 1); return 0;
                default: break;
            }
            break;
        case WM_CLOSE: SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(handle), 0); return 0;
        case WM_GETMINMAXINFO: {
            // Maximised, the child's whole non-client area lies outside the
            // client, its caption included.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            if (!limits) return 0;
            const RECT insets = NonClientInsets(child->style & ~(WS_MAXIMIZE | WS_MINIMIZE), child->exStyle, false);
            const SIZE area = ClientSize(*client);
            limits->ptMaxPosition = POINT{-insets.left, -insets.top};
            limits->ptMaxSize = POINT{area.cx + insets.left + insets.right, area.cy + insets.top + insets.bottom};
            return 0;
        }
        case WM_SIZE:
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcA(handle, message, wParam, lParam);
            if (FindWindowRecord(client) && !StateOf(*client).arranging) {
                if (message == WM_SIZE && wParam == SIZE_MINIMIZED) ArrangeIcons(*client);
                SyncFrame(*client);
            }
            return result;
        }
        default: break;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}
