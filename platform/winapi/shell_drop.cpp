// Dropped files: the windows that accept them, the drops tests make and the
// calls that read a drop.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Keeps the live drops in one list and uses each Drop's address as its handle. WinTestDropFiles
// stores a drop and posts its handle to an accepting window, which reads it through the query
// calls and ends it with DragFinish. Handles are looked up in the list before use, so one that is
// not there gets 0 or FALSE.
struct Drop : HDROP__ {
    std::vector<std::string> names;
    POINT point;
};

std::vector<std::unique_ptr<Drop>>& Drops() {
    // The list is never destroyed, so it can still be used while other statics are torn down at
    // exit.
    static auto& drops = *new std::vector<std::unique_ptr<Drop>>;
    return drops;
}

Drop* FindDrop(HDROP handle) {
    for (auto& drop : Drops())
        if (handle && drop.get() == handle) return drop.get();
    return nullptr;
}

}  // namespace

void WINAPI DragAcceptFiles(HWND window, BOOL accept) {
    if (!IsWindow(window)) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    const DWORD changed = accept ? (style | WS_EX_ACCEPTFILES) : (style & ~WS_EX_ACCEPTFILES);
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(changed));
}

UINT WINAPI DragQueryFileA(HDROP handle, UINT index, LPSTR buffer, UINT size) {
    Drop* drop = FindDrop(handle);
    if (!drop) return 0;
    // This index asks for the count and must be tested before the range check, which would answer
    // 0.
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->names.size());
    if (index >= drop->names.size()) return 0;
    const std::string& name = drop->names[index];
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    // For "abcdef" a size of 4 copies "abc" and answers 3, while a null buffer answers 6, without
    // the NUL.
    const size_t copied = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}

BOOL WINAPI DragQueryPoint(HDROP handle, LPPOINT point) {
    Drop* drop = FindDrop(handle);
    if (!drop || !point) return FALSE;
    *point = drop->point;
    return TRUE;
}

void WINAPI DragFinish(HDROP handle) {
    auto& drops = Drops();
    drops.erase(std::remove_if(drops.begin(), drops.end(), [&](const auto& drop) { return drop.get() == handle; }),
                drops.end());
}

BOOL WinTestDropFiles(HWND window, const char* const* paths, UINT count, POINT point) {
    HWND target = window;
    while (target && !(static_cast<DWORD>(GetWindowLongA(target, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES)) {
        HWND parent = GetParent(target);
        // Each step up restates the point in the parent's coordinates, so it ends relative to the
        // window that gets the message.
        if (parent) MapWindowPoints(target, parent, &point, 1);
        target = parent;
    }
    if (!target) return FALSE;
    auto drop = std::make_unique<Drop>();
    for (UINT i = 0; i < count; ++i) drop->names.emplace_back(paths[i] ? paths[i] : "");
    drop->point = point;
    HDROP handle = drop.get();
    // Stored before the post, so the handle can be looked up as soon as the message is read; a
    // failed post takes it out again.
    Drops().push_back(std::move(drop));
    if (!PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0)) {
        DragFinish(handle);
        return FALSE;
    }
    return TRUE;
}

SIZE_T WinTestLiveDrops() { return Drops().size(); }
