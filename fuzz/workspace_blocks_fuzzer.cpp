// libFuzzer target of the saved window arrangements: the workspace lists
// (`wkmg`, `ApWS`) and the dock layout (`dock`) as the preferences hold them.
// The first byte picks the block (0 the user's workspaces, 1 the
// application's, 2 a dock layout over two hidden dockable windows); the rest
// is the block from its opening brace. Every input must read or fail with a
// tagged-text error (-1, -36, -39, 17001-17003) or -5 (a window the layout
// shows has no native window here); a failed read keeps nothing, the
// manager's current list is put back, and no block is left behind.
#include <cstdint>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/tagged_text.h"
#include "framework/windows/docking.h"
#include "framework/windows/workspaces.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

bool Expected(std::int16_t error) {
    switch (error) {
        case 0:
        case kErrGeneral:
        case kErrTooLong:
        case kErrIO:
        case kErrEndOfData:
        case kErrNoDigit:
        case kErrFixedOverflow:
        case kErrNilPointer:
            return true;
        default:
            return false;
    }
}

void ReadWorkspaces(std::vector<char>& text, bool application) {
    const fuzz::BlockCount blocks;
    RWorkspaceManager& manager = WorkspaceManager();
    manager.SetMenuId(-1);
    const std::int16_t error = RTryCatch([&] {
        RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size() - 1), RStream::kModeRead);
        manager.ReadChunk(RFourCharCode(application ? kApplicationWorkspacesTag : kUserWorkspacesTag), in);
    });
    Check(Expected(error), "workspaces: unexpected error", error);
    Check(&manager.CurrentList() == &manager.UserWorkspaces(), "workspaces: current list not restored");
    if (error != 0)
        Check(manager.UserWorkspaces().empty() && manager.ApplicationWorkspaces().empty(),
              "workspaces: a failed read kept workspaces");
    DeleteWorkspaceManager();
    blocks.CheckNoneLeft();
}

void ReadDockLayout(std::vector<char>& text) {
    const fuzz::BlockCount blocks;
    const std::int16_t error = RTryCatch([&] {
        auto* tools = new RDockableWindow;
        auto* colors = new RDockableWindow;
        tools->SetTitle(RString255("Tools"));
        colors->SetTitle(RString255("Colors"));
        const std::int16_t read = RTryCatch([&] {
            RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size() - 1), RStream::kModeRead);
            DockManager().Read(in);
        });
        delete tools;
        delete colors;
        DeleteDockManager();
        if (read) RaiseError(read, 0);
    });
    Check(Expected(error), "dock layout: unexpected error", error);
    blocks.CheckNoneLeft();
}

// What the first window sets up for good (the default window rectangle, the
// window list) is made before the first count.
void WarmUp() {
    RTryCatch([] {
        delete new RDockableWindow;
        DeleteDockManager();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool warm = (WarmUp(), true);
    (void)warm;
    if (size < 1 || size > 65536) return 0;
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    switch (data[0] % 3) {
        case 0: ReadWorkspaces(text, false); break;
        case 1: ReadWorkspaces(text, true); break;
        default: ReadDockLayout(text); break;
    }
    gTaggedLevel = 0;
    return 0;
}
