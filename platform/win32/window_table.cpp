/*
 * Maps native handles to framework windows in one hash table for the whole program, with a placing
 * flag beside each pointer. Unknown handles are harmless to look up, and the windows are not owned
 * here.
 */
#include "platform/win32/window_table.h"

#include <unordered_map>

namespace {

struct RWindowEntry {
    RWindow* window = nullptr;
    bool placing = false;
};

// Built on first use and never destroyed: windows may leave it at exit.
std::unordered_map<HWND, RWindowEntry>& Table() {
    static auto& table = *new std::unordered_map<HWND, RWindowEntry>;
    return table;
}

}  // namespace

RWindow* FindWindowObject(HWND window) {
    if (!window) return nullptr;
    auto found = Table().find(window);
    return found == Table().end() ? nullptr : found->second.window;
}

void EnterWindowHandle(HWND handle, RWindow* window) {
    // Entering a handle again also clears its placing flag.
    if (handle) Table()[handle] = RWindowEntry{window, false};
}

void LeaveWindowHandle(HWND handle) { Table().erase(handle); }

bool IsBeingPlaced(HWND handle) {
    auto found = Table().find(handle);
    return found != Table().end() && found->second.placing;
}

void SetBeingPlaced(HWND handle, bool placing) {
    auto found = Table().find(handle);
    // An unknown handle is not added, so IsBeingPlaced keeps answering false for it.
    if (found != Table().end()) found->second.placing = placing;
}
