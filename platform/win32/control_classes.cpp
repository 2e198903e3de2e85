// The program's control window classes, cloned from the system's, and the
// pool of two Clipper hosts that bracketed operations borrow.

#include "framework/controls/platform_control.h"
#include "platform/win32/controls.h"
#include "platform/win32/frame.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"

namespace {

struct RControlClass {
    const char* name;
    const char* systemName;
    WNDPROC procedure;  // nil: the system procedure is kept
    WNDPROC* previous;  // where the system procedure is kept for the program's one
    UINT extraStyle;
};

// Arrays are indexed by a class's row in ClassTable; the registered flags record which names
// UnregisterControlClasses has to remove.
struct RControlClassState {
    // The owner's word sits at the system class's extra size.
    int ownerOffset[4] = {0, 0, 0, 0};
    bool registered[4] = {false, false, false, false};
    HINSTANCE instance = nullptr;
    RClipperSlot slots[2];
};

RControlClassState& ClassState() {
    static constinit RControlClassState state{};
    return state;
}

constexpr int kClassCount = 4;

// The row order is fixed by its users: the owner offset functions read rows 0 and 1, and
// ControlOwnerOf tests the registered flag of row 1 for combo boxes.
const RControlClass* ClassTable() {
    static const RControlClass table[kClassCount] = {
        {kScrollBarClass, "SCROLLBAR", ScrollBarProc, &PreviousControlProcedures().scrollBar, 0},
        {kComboBoxClass, "COMBOBOX", ComboBoxProc, &PreviousControlProcedures().comboBox, 0},
        {kEditClass, "EDIT", EditProc, &PreviousControlProcedures().edit, CS_OWNDC},
        {kStaticClass, "STATIC", nullptr, nullptr, 0},
    };
    return table;
}

// Prefers the instance the frame window was created with, and falls back to the stored one while
// there is no frame.
HINSTANCE ProgramInstance() {
    const HWND frame = Win32ShellState().frame;
    return frame ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(frame, GWLP_HINSTANCE)) : Win32ShellState().instance;
}

// Ignores case, as Windows does when it matches class names.
bool IsOfClass(HWND window, const char* name) {
    char className[32] = {};
    return GetClassNameA(window, className, sizeof className) > 0 && lstrcmpiA(className, name) == 0;
}

}  // namespace

// Clones each system class under the program's own name. The first failure ends the loop, so later
// rows stay unregistered and their flags stay false.
void RegisterControlClasses() {
    RControlClassState& state = ClassState();
    state.instance = ProgramInstance();
    const RControlClass* table = ClassTable();
    for (int i = 0; i < kClassCount; ++i) {
        WNDCLASSA info;
        if (!GetClassInfoA(nullptr, table[i].systemName, &info)) break;
        // Stored before the class is registered, so the program's procedure can already forward to
        // it when the first window is created.
        if (table[i].previous) *table[i].previous = info.lpfnWndProc;
        if (table[i].procedure) info.lpfnWndProc = table[i].procedure;
        // The owner goes just past the system's own extra bytes, which the cloned procedure still
        // uses. If the system class had 8, the owner would sit at offset 8 and a 64-bit build
        // would reserve 16.
        state.ownerOffset[i] = info.cbWndExtra;
        info.cbWndExtra += static_cast<int>(sizeof(LONG_PTR));
        info.style |= table[i].extraStyle;
        // Keeps the clone local to its instance, so creating a window of it, or unregistering it,
        // needs the same instance.
        info.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
        info.hInstance = state.instance;
        info.lpszClassName = table[i].name;
        if (!RegisterClassA(&info)) break;
        state.registered[i] = true;
    }
    for (RClipperSlot& slot : state.slots) slot = RClipperSlot{};
}

// Destroys the pooled hosts, lent or not, and then removes the classes. Windows refuses to
// unregister a class that still has windows; the flag then stays true and a later call tries
// again.
void UnregisterControlClasses() {
    RControlClassState& state = ClassState();
    for (RClipperSlot& slot : state.slots) {
        if (slot.window && IsWindow(slot.window)) DestroyWindow(slot.window);
        slot = RClipperSlot{};
    }
    const RControlClass* table = ClassTable();
    for (int i = 0; i < kClassCount; ++i) {
        if (state.registered[i] && UnregisterClassA(table[i].name, state.instance)) state.registered[i] = false;
    }
}

int ScrollBarOwnerOffset() { return ClassState().ownerOffset[0]; }
int ComboBoxOwnerOffset() { return ClassState().ownerOffset[1]; }

// Reads the owner word only after proving the window belongs to a class that reserves one, since
// the offset means nothing elsewhere. A scroll bar must still have ScrollBarProc as its procedure,
// so one subclassed later yields nil. A combo box is known by class name and instance instead,
// which allows subclassing. Edit and static controls yield nil.
RPlatformControl* ControlOwnerOf(HWND window) {
    if (!window) return nullptr;
    int offset = -1;
    if (GetWindowLongPtrA(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ScrollBarProc) &&
        IsOfClass(window, kScrollBarClass)) {
        offset = ScrollBarOwnerOffset();
    } else if (IsOfClass(window, kComboBoxClass) &&
               reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) == ClassState().instance &&
               ClassState().registered[1]) {
        offset = ComboBoxOwnerOffset();
    }
    if (offset < 0) return nullptr;
    return reinterpret_cast<RPlatformControl*>(GetWindowLongPtrA(window, offset));
}

// Lends the first free pooled host, making its window on first use. With both slots lent, or when
// pooled is false, the caller gets a window of its own; ReleaseClipperHost takes back either kind.
HWND AcquireClipperHost(bool pooled) {
    if (pooled) {
        for (RClipperSlot& slot : ClassState().slots) {
            if (slot.inUse) continue;
            // A pooled window may have been destroyed since its last use, so a dead handle is
            // replaced.
            if (!slot.window || !IsWindow(slot.window)) slot.window = NewClipperWindow(RepositoryWindow());
            slot.inUse = true;
            return slot.window;
        }
    }
    return NewClipperWindow(RepositoryWindow());
}

// The handle alone tells the two kinds apart: a pooled window stays alive for the next borrower,
// any other is destroyed.
void ReleaseClipperHost(HWND host) {
    if (!host) return;
    for (RClipperSlot& slot : ClassState().slots) {
        if (slot.window == host) {
            slot.inUse = false;
            return;
        }
    }
    if (IsWindow(host)) DestroyWindow(host);
}

// Points at the first of the two slots in the live pool, so later borrowing and releasing show
// through it.
const RClipperSlot* ClipperSlots() { return ClassState().slots; }
