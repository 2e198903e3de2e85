// Window classes: registration, lookup by name (the program's own before the
// global and system ones), class words and the stand-in's system classes.

#include <algorithm>
#include <cstring>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace user_internal {

namespace {

// Keeps the registered window classes in one table and answers lookups, queries and changes on
// them. Registration checks the input, makes sure the system classes are in, refuses a duplicate
// of the same kind, then stores a record under a new atom. Lookup by name tries the instance's own
// classes, then the program's global ones, then the system ones, so a program can put its own
// class in front of a built-in name. Windows point at their class record, and a count of live
// windows keeps a class from being unregistered under them. The class word calls reach the record
// through a window handle.
struct ClassTable {
    std::vector<std::unique_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    // Set before the system classes are registered, because Register itself calls
    // RegisterSystemClasses; the set flag ends that recursion.
    bool systemRegistered = false;
};

// Built on first use and never destroyed (windows may outlive static objects).
ClassTable& Classes() {
    static ClassTable& table = *new ClassTable;
    return table;
}

// Case does not matter, so "button" finds "BUTTON".
bool SameName(const std::string& a, LPCSTR b) { return lstrcmpiA(a.c_str(), b) == 0; }

// An integer class name (an atom) in a name argument.
WindowClass* FindByAtom(LPCSTR name) {
    // The atom sits in the low 16 bits of the pointer value, which is never dereferenced.
    const ATOM atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name));
    for (auto& windowClass : Classes().classes)
        if (windowClass->atom == atom) return windowClass.get();
    return nullptr;
}

// Matches only classes of exactly this instance that are neither system nor CS_GLOBALCLASS, so two
// modules can each hold a class of the same name.
WindowClass* FindOwn(LPCSTR name, HINSTANCE instance) {
    for (auto& windowClass : Classes().classes)
        if (!windowClass->system && !(windowClass->style & CS_GLOBALCLASS) && windowClass->instance == instance &&
            SameName(windowClass->name, name))
            return windowClass.get();
    return nullptr;
}

// With system false this finds the program's CS_GLOBALCLASS classes whatever instance registered
// them; with true, the built-in ones. The system flag keeps the two apart, since RegisterSystem
// sets CS_GLOBALCLASS too.
WindowClass* FindShared(LPCSTR name, bool system) {
    for (auto& windowClass : Classes().classes)
        if (windowClass->system == system && (system || (windowClass->style & CS_GLOBALCLASS)) &&
            SameName(windowClass->name, name))
            return windowClass.get();
    return nullptr;
}

ATOM Register(const WNDCLASSEXA& info, bool system) {
    // System classes skip this check, so a failure asked for by a test hits only the program's own
    // registrations.
    if (!system && UserCallFails(WinTestUserCall::kRegisterClass)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The null and integer tests must come before the first character is read, as an atom is not a
    // readable address. A new class needs a real, non-empty name.
    if (!info.lpszClassName || IS_INTRESOURCE(info.lpszClassName) || !info.lpszClassName[0] ||
        info.cbClsExtra < 0 || info.cbWndExtra < 0 || info.cbClsExtra > 40000 || info.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    RegisterSystemClasses();
    const bool global = (info.style & CS_GLOBALCLASS) != 0;
    // A name clashes only within its own kind: system, global, or own to the instance. A program
    // may therefore register its own "EDIT" beside the system one, and FindClass then returns the
    // program's.
    if ((system && FindShared(info.lpszClassName, true)) ||
        (!system && (global ? FindShared(info.lpszClassName, false)
                            : FindOwn(info.lpszClassName, info.hInstance)))) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto windowClass = std::make_unique<WindowClass>();
    windowClass->name = info.lpszClassName;
    windowClass->style = info.style;
    windowClass->procedure = info.lpfnWndProc;
    windowClass->classExtra = info.cbClsExtra;
    windowClass->windowExtra = info.cbWndExtra;
    windowClass->instance = info.hInstance;
    windowClass->icon = info.hIcon;
    windowClass->smallIcon = info.hIconSm;
    windowClass->cursor = info.hCursor;
    windowClass->background = info.hbrBackground;
    // A menu name string is copied, so the caller's buffer may go away after the call. menuName
    // points into that copy, which stays put when the vector grows because each record is held by
    // unique_ptr. A null or integer name is kept as it is.
    if (info.lpszMenuName && !IS_INTRESOURCE(info.lpszMenuName)) {
        windowClass->menuText = info.lpszMenuName;
        windowClass->menuName = windowClass->menuText.c_str();
    } else {
        windowClass->menuName = info.lpszMenuName;
    }
    // The extra bytes start at zero, and their size is the bound that ClassWordAt checks against.
    windowClass->extra.assign(static_cast<size_t>(info.cbClsExtra), 0);
    windowClass->system = system;
    ClassTable& table = Classes();
    windowClass->atom = table.nextAtom++;
    // ATOM is 16 bits wide, so the step after 0xFFFF gives 0, which means failure to callers.
    // Numbering goes back to 0xC000 instead.
    if (table.nextAtom == 0) table.nextAtom = 0xC000;
    // Read before the record is moved into the table, after which windowClass is empty.
    const ATOM atom = windowClass->atom;
    table.classes.push_back(std::move(windowClass));
    return atom;
}

// Adds CS_GLOBALCLASS to the style and loads the cursor from the system's own set (null instance).
// The result of Register is not passed on.
void RegisterSystem(LPCSTR name, UINT style, WNDPROC procedure, int windowExtra, LPCSTR cursor) {
    WNDCLASSEXA info;
    info.style = style | CS_GLOBALCLASS;
    info.lpfnWndProc = procedure;
    info.cbWndExtra = windowExtra;
    info.hCursor = cursor ? LoadCursorA(nullptr, cursor) : nullptr;
    info.lpszClassName = name;
    Register(info, true);
}

// The class word at `index` of the class's extra bytes, or its GCL_ field.
bool ClassWordAt(WindowClass& windowClass, int index, size_t width, BYTE*& bytes) {
    // The negative test comes first, since the cast would turn a negative index into a huge
    // number. The whole word must fit: with 8 extra bytes, a 4-byte word at index 4 passes (4 + 4
    // = 8) and one at index 5 fails.
    if (index < 0 || static_cast<size_t>(index) + width > windowClass.extra.size()) return false;
    bytes = windowClass.extra.data() + index;
    return true;
}

WindowClass* ClassOfWindow(HWND handle) {
    Window* window = FindWindowRecord(handle);
    return window ? window->windowClass : nullptr;
}

// The fields are reported through known because 0 is also a valid value, such as a class without
// an icon. The field indexes are negative, so they never collide with offsets into the extra
// bytes; callers try this first and ClassWordAt after.
LONG_PTR ClassField(WindowClass& windowClass, int index, bool& known) {
    known = true;
    switch (index) {
        case GCL_MENUNAME: return reinterpret_cast<LONG_PTR>(windowClass.menuName);
        case GCL_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(windowClass.background);
        case GCL_HCURSOR: return reinterpret_cast<LONG_PTR>(windowClass.cursor);
        case GCL_HICON: return reinterpret_cast<LONG_PTR>(windowClass.icon);
        case GCL_HICONSM: return reinterpret_cast<LONG_PTR>(windowClass.smallIcon);
        case GCL_HMODULE: return reinterpret_cast<LONG_PTR>(windowClass.instance);
        case GCL_CBWNDEXTRA: return windowClass.windowExtra;
        case GCL_CBCLSEXTRA: return windowClass.classExtra;
        case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(windowClass.procedure);
        case GCL_STYLE: return windowClass.style;
        case GCW_ATOM: return windowClass.atom;
        default: known = false; return 0;
    }
}

// Sets a GCL_ field; the extra-size fields cannot change once registered.
bool SetClassField(WindowClass& windowClass, int index, LONG_PTR value) {
    switch (index) {
        case GCL_HBRBACKGROUND: windowClass.background = reinterpret_cast<HBRUSH>(value); return true;
        case GCL_HCURSOR: windowClass.cursor = reinterpret_cast<HCURSOR>(value); return true;
        case GCL_HICON: windowClass.icon = reinterpret_cast<HICON>(value); return true;
        case GCL_HICONSM: windowClass.smallIcon = reinterpret_cast<HICON>(value); return true;
        // FindOwn compares the instance on each lookup, so a change here also changes which
        // instance finds the class by name. The style below works the same way through its
        // CS_GLOBALCLASS bit.
        case GCL_HMODULE: windowClass.instance = reinterpret_cast<HINSTANCE>(value); return true;
        case GCL_WNDPROC: windowClass.procedure = reinterpret_cast<WNDPROC>(value); return true;
        case GCL_STYLE: windowClass.style = static_cast<UINT>(value); return true;
        // The menu name and the atom also end here: ClassField can read them, but they cannot be
        // set.
        default: return false;
    }
}

}  // namespace

// An atom is looked up across all kinds and ignores the instance. The pointer returned belongs to
// the table and stays valid until the class is unregistered.
WindowClass* FindClass(LPCSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    RegisterSystemClasses();
    if (IS_INTRESOURCE(name)) return FindByAtom(name);
    if (WindowClass* own = FindOwn(name, instance)) return own;
    if (WindowClass* global = FindShared(name, false)) return global;
    return FindShared(name, true);
}

void RegisterSystemClasses() {
    ClassTable& table = Classes();
    if (table.systemRegistered) return;
    table.systemRegistered = true;
    RegisterSystem("#32770", CS_SAVEBITS | CS_DBLCLKS, DefDlgProcA, DLGWINDOWEXTRA, IDC_ARROW);
    RegisterSystem("BUTTON", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC, ButtonProc, 0, IDC_ARROW);
    RegisterSystem("STATIC", CS_DBLCLKS | CS_PARENTDC, StaticProc, 0, IDC_ARROW);
    RegisterSystem("EDIT", CS_DBLCLKS | CS_PARENTDC, EditProc, 0, IDC_IBEAM);
    RegisterSystem("LISTBOX", CS_DBLCLKS | CS_PARENTDC, ListBoxProc, 0, IDC_ARROW);
    RegisterSystem("COMBOBOX", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ComboBoxProc, 0, IDC_ARROW);
    RegisterSystem("ComboLBox", CS_DBLCLKS | CS_SAVEBITS, ComboListProc, 0, IDC_ARROW);
    RegisterSystem("SCROLLBAR", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ScrollBarProc, 0, IDC_ARROW);
    RegisterSystem("MDICLIENT", 0, MdiClientProc, 0, IDC_ARROW);
    RegisterSystem("#32768", CS_SAVEBITS | CS_DBLCLKS, MenuPopupProc, 0, IDC_ARROW);
}

// Creation and destruction must be counted in pairs: a missed decrement would leave the class
// impossible to unregister, and an extra one could let it go while windows still use it.
void ClassWindowCreated(WindowClass& windowClass) { ++windowClass.windows; }
void ClassWindowDestroyed(WindowClass& windowClass) { --windowClass.windows; }

// Counts the program's own and global classes alike, leaving out the system ones.
long LiveProgramClasses() {
    long count = 0;
    for (auto& windowClass : Classes().classes)
        if (!windowClass->system) ++count;
    return count;
}

}  // namespace user_internal

using namespace user_internal;

ATOM WINAPI RegisterClassA(const WNDCLASSA* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Widened to the extended form so that both entry points share the checks in Register.
    WNDCLASSEXA extended;
    extended.style = info->style;
    extended.lpfnWndProc = info->lpfnWndProc;
    extended.cbClsExtra = info->cbClsExtra;
    extended.cbWndExtra = info->cbWndExtra;
    extended.hInstance = info->hInstance;
    extended.hIcon = info->hIcon;
    extended.hCursor = info->hCursor;
    extended.hbrBackground = info->hbrBackground;
    extended.lpszMenuName = info->lpszMenuName;
    extended.lpszClassName = info->lpszClassName;
    return Register(extended, false);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* info) {
    // The size must match exactly before any other field is used.
    if (!info || info->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*info, false);
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance) {
    WindowClass* found = nullptr;
    if (name && IS_INTRESOURCE(name)) {
        found = FindByAtom(name);
    } else if (name) {
        // Own before global, as in FindClass, but system classes are left out. The atom path can
        // still find one, which is why the system flag is tested below.
        found = FindOwn(name, instance);
        if (!found) found = FindShared(name, false);
    }
    if (!found || found->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Live windows keep a plain pointer to this record, which would dangle once it is erased.
    if (found->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& classes = Classes().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it)
        if (it->get() == found) {
            // Erasing frees the record and invalidates the iterator, so the loop must stop here
            // and found must not be used again.
            classes.erase(it);
            break;
        }
    return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, WNDCLASSEXA* info) {
    WindowClass* found = FindClass(name, instance);
    if (!found || !info) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    info->style = found->style;
    info->lpfnWndProc = found->procedure;
    info->cbClsExtra = found->classExtra;
    info->cbWndExtra = found->windowExtra;
    info->hInstance = found->instance;
    info->hIcon = found->icon;
    info->hIconSm = found->smallIcon;
    info->hCursor = found->cursor;
    info->hbrBackground = found->background;
    // The menu and class name pointers lead into the class record, not into copies, so they last
    // only while the class stays registered. The class name comes back as it was registered,
    // whatever case was asked for.
    info->lpszMenuName = found->menuName;
    info->lpszClassName = found->name.c_str();
    return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* info) {
    WNDCLASSEXA extended;
    // A null info skips the lookup and gets its own error code; otherwise the extended call has
    // already set the error.
    if (!info || !GetClassInfoExA(instance, name, &extended)) {
        if (!info) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->style = extended.style;
    info->lpfnWndProc = extended.lpfnWndProc;
    info->cbClsExtra = extended.cbClsExtra;
    info->cbWndExtra = extended.cbWndExtra;
    info->hInstance = extended.hInstance;
    info->hIcon = extended.hIcon;
    info->hCursor = extended.hCursor;
    info->hbrBackground = extended.hbrBackground;
    info->lpszMenuName = extended.lpszMenuName;
    info->lpszClassName = extended.lpszClassName;
    return TRUE;
}

int WINAPI GetClassNameA(HWND handle, LPSTR name, int size) {
    const Window* window = FindWindowRecord(handle);
    if (!window || !name || size < 1) return 0;
    // Leaves room for the NUL: "BUTTON" with size 4 gives min(6, 3) = 3, so "BUT" is written and 3
    // returned. The size test above keeps size - 1 from going below zero.
    const size_t length = std::min(window->className.size(), static_cast<size_t>(size - 1));
    std::memcpy(name, window->className.data(), length);
    name[length] = '\0';
    return static_cast<int>(length);
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND handle, int index) {
    WindowClass* windowClass = ClassOfWindow(handle);
    if (!windowClass) return 0;
    bool known = false;
    const LONG_PTR field = ClassField(*windowClass, index, known);
    if (known) return static_cast<ULONG_PTR>(field);
    BYTE* bytes = nullptr;
    if (!ClassWordAt(*windowClass, index, sizeof(LONG_PTR), bytes)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    ULONG_PTR value = 0;
    // Copied bytewise because the index need not be a multiple of the word size.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

DWORD WINAPI GetClassLongA(HWND handle, int index) {
    WindowClass* windowClass = ClassOfWindow(handle);
    if (!windowClass) return 0;
    bool known = false;
    const LONG_PTR field = ClassField(*windowClass, index, known);
    // Only the low 32 bits are returned, so a pointer field is cut short in a 64-bit build;
    // GetClassLongPtrA gives it whole.
    if (known) return static_cast<DWORD>(static_cast<ULONG_PTR>(field));
    BYTE* bytes = nullptr;
    if (!ClassWordAt(*windowClass, index, sizeof(DWORD), bytes)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    DWORD value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND handle, int index, LONG_PTR value) {
    WindowClass* windowClass = ClassOfWindow(handle);
    if (!windowClass) return 0;
    bool known = false;
    const LONG_PTR previous = ClassField(*windowClass, index, known);
    if (known) {
        // A field that can be read but not set fails here and leaves the class unchanged. previous
        // was read beforehand, as the setter overwrites it.
        if (!SetClassField(*windowClass, index, value)) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        return static_cast<ULONG_PTR>(previous);
    }
    BYTE* bytes = nullptr;
    if (!ClassWordAt(*windowClass, index, sizeof(LONG_PTR), bytes)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    ULONG_PTR old = 0;
    // The old word is saved before the new one goes over the same bytes.
    std::memcpy(&old, bytes, sizeof old);
    std::memcpy(bytes, &value, sizeof value);
    return old;
}

DWORD WINAPI SetClassLongA(HWND handle, int index, LONG value) {
    WindowClass* windowClass = ClassOfWindow(handle);
    if (!windowClass) return 0;
    bool known = false;
    ClassField(*windowClass, index, known);
    // Named fields go through the pointer-sized setter, with the value sign-extended. Extra bytes
    // are handled below instead, because that setter would touch sizeof(LONG_PTR) bytes, 8 in a
    // 64-bit build, and overwrite the neighbouring word.
    if (known) return static_cast<DWORD>(SetClassLongPtrA(handle, index, value));
    BYTE* bytes = nullptr;
    if (!ClassWordAt(*windowClass, index, sizeof(DWORD), bytes)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    DWORD old = 0;
    std::memcpy(&old, bytes, sizeof old);
    std::memcpy(bytes, &value, sizeof value);
    return old;
}
