// Modules over dlopen, and the resources a library carries in its exported
// table (ELF has no resource section).
//
// A module handle is the address of one of our records; every call first
// finds the record among the loaded ones, so a freed or foreign handle is
// refused without being read. A resource handle is the address of an entry in
// the library's own table and is checked against that table the same way.

#include <dlfcn.h>
#include <link.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/text_1252.h"

#include "platform/winapi/printer_drivers.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Answers the Win32 module, resource and string calls with the dynamic loader underneath.
// LoadLibraryA makes or reuses a record in the Modules() list, reads the library's resource table
// and runs its DllMain; FreeLibrary counts the uses down and undoes this at zero. The pointer
// FindResourceA returns is a table entry in disguise, and LoadResource, SizeofResource and
// LockResource check it against the tables before using it. The program's own record stays outside
// the list, and its table is filled in by GetModuleHandleA(nullptr), so that call must come before
// any search for the program's resources.
struct Module : HINSTANCE__ {
    void* library = nullptr;           // the dlopen handle
    const link_map* map = nullptr;     // the library's own object, for export checks
    // Null when the library exports no acceptable table; FindResourceA then reports
    // ERROR_RESOURCE_DATA_NOT_FOUND.
    const WinResourceTable* table = nullptr;
    // For a library, one use stands for one dlopen reference, so each decrement has to be paired
    // with one dlclose.
    long uses = 0;
};

// The program itself: made on first use, never unloaded.
Module* ProgramModule() {
    static Module* program = [] {
        auto* module = new Module;
        module->library = dlopen(nullptr, RTLD_NOW);
        link_map* map = nullptr;
        // If dlinfo fails, map stays null and OwnSymbol finds nothing in the program.
        if (module->library && dlinfo(module->library, RTLD_DI_LINKMAP, &map) == 0) module->map = map;
        module->uses = 1;
        return module;
    }();
    return program;
}

// An empty string means no override, and GetModuleFileNameA then asks the system. The string is
// never destroyed, so it can still be read during exit.
std::string& ProgramPathOverride() {
    static auto& path = *new std::string;
    return path;
}

// Built on first use and never destroyed: libraries may be freed at exit.
std::vector<std::unique_ptr<Module>>& Modules() {
    static auto& modules = *new std::vector<std::unique_ptr<Module>>;
    return modules;
}

// The loaded module the handle names; nil (ERROR_INVALID_HANDLE) for any other.
Module* FindModule(HMODULE handle) {
    if (handle && handle == ProgramModule()) return ProgramModule();
    for (auto& module : Modules())
        if (handle && module.get() == handle) return module.get();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// dlsym searches a library's dependencies too; an export is only what the
// library itself defines.
void* OwnSymbol(const Module& module, const char* name) {
    if (!module.library || !module.map) return nullptr;
    void* symbol = dlsym(module.library, name);
    if (!symbol) return nullptr;
    Dl_info info;
    // dladdr1 gives the link_map of the object that really holds the symbol. If library A has no
    // DllMain but its dependency B does, dlsym on A returns B's; the maps differ and the answer is
    // null, so B's entry point is not run on A's behalf.
    link_map* map = nullptr;
    if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
    return map == module.map ? symbol : nullptr;
}

const WinResourceTable* TableOf(const Module& module, const char* symbol = WIN_RESOURCE_TABLE_SYMBOL) {
    // A table with a count but no entries is refused, so later loops may index entries without a
    // null check. A table with count 0 is accepted, and searches in it end in
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    const auto* table = static_cast<const WinResourceTable*>(OwnSymbol(module, symbol));
    if (!table || (table->version != WIN_RESOURCE_TABLE_VERSION && table->version != WIN_RESOURCE_TABLE_VERSION_1) ||
        (table->count && !table->entries))
        return nullptr;
    return table;
}

void CallDllMain(Module& module, DWORD reason, BOOL* result) {
    // A library without its own DllMain counts as attached. The entry point receives the record's
    // address as its instance handle, the same value LoadLibraryA returns.
    auto* entry = reinterpret_cast<WinDllMainProc>(OwnSymbol(module, "DllMain"));
    BOOL answer = entry ? entry(&module, reason, nullptr) : TRUE;
    if (result) *result = answer;
}

void Unload(Module& module) {
    // Copied first because erasing the list element destroys the record, after which the module
    // reference dangles. Callers must not touch the module once this returns.
    void* library = module.library;
    auto& modules = Modules();
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (it->get() == &module) {
            modules.erase(it);
            break;
        }
    }
    dlclose(library);
}

// An integer type or id, from MAKEINTRESOURCEA or a text "#123"; false for any
// other text.
bool IntegerName(LPCSTR name, WORD* value) {
    if (IS_INTRESOURCE(name)) {
        *value = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
        return true;
    }
    if (name[0] != '#' || name[1] == '\0') return false;
    unsigned long number = 0;
    for (const char* c = name + 1; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        number = number * 10 + static_cast<unsigned long>(*c - '0');
        // Checked after each digit, so number cannot overflow however long the text is. "#65535"
        // passes; "#65536" reaches 6553 * 10 + 6 and is refused.
        if (number > 0xFFFF) return false;
    }
    *value = static_cast<WORD>(number);
    return true;
}

// Folds ASCII letters only, so "icon" equals "ICON" while bytes above 0x7F must match exactly. A
// shorter string differs at its terminator, which keeps the loop from running past either end.
bool SameTypeName(LPCSTR a, LPCSTR b) {
    for (;; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
        char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// `name` nil: the entry of that id; else the entry of that name (version 2).
const WinResourceEntry* FindResourceEntry(const WinResourceTable& table, bool typeIsInteger, WORD typeId,
                                          LPCSTR typeName, WORD id, LPCSTR name, bool* typeSeen) {
    *typeSeen = false;
    // In an older table entry.name is never read: a search by name finds nothing there, though
    // typeSeen is still set and decides which error FindResourceA reports.
    const bool named = table.version >= WIN_RESOURCE_TABLE_VERSION;
    for (DWORD i = 0; i < table.count; ++i) {
        const WinResourceEntry& entry = table.entries[i];
        bool typeMatches = typeIsInteger ? (!entry.typeName && entry.typeId == typeId)
                                         : (entry.typeName && SameTypeName(entry.typeName, typeName));
        if (!typeMatches) continue;
        *typeSeen = true;
        // The first match in table order wins when entries repeat.
        if (name ? (named && entry.name && SameTypeName(entry.name, name)) : entry.id == id) return &entry;
    }
    return nullptr;
}

// The entry the handle names when it is one of this module's.
const WinResourceEntry* EntryOf(const Module& module, const void* handle) {
    if (!module.table || !handle) return nullptr;
    // Works on integers because the handle may point anywhere, and it is not dereferenced before
    // it passes. An address two entry sizes past the first gives index 2; one byte further leaves
    // a remainder and is refused.
    auto first = reinterpret_cast<UINT_PTR>(module.table->entries);
    auto address = reinterpret_cast<UINT_PTR>(handle);
    if (address < first) return nullptr;
    UINT_PTR offset = address - first;
    if (offset % sizeof(WinResourceEntry) != 0 || offset / sizeof(WinResourceEntry) >= module.table->count)
        return nullptr;
    return &module.table->entries[offset / sizeof(WinResourceEntry)];
}

// False for bytes that are no UTF-8 or a character Windows-1252 lacks.
bool Utf8To1252(const std::string& utf8, std::string& out) {
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t extra = 0;
        std::uint32_t code = lead;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) extra = 1;
            else if ((lead & 0xF0) == 0xE0) extra = 2;
            else if ((lead & 0xF8) == 0xF0) extra = 3;
            else return false;
            // Refuses a sequence cut off by the end of the string before its continuation bytes
            // are read.
            if (i + extra >= utf8.size()) return false;
            // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
            // further bytes. For C3 A9 that leaves 3, then 3 << 6 | 0x29 = 0xE9, which is é.
            code = lead & (0x3Fu >> extra);
            for (size_t k = 1; k <= extra; ++k) {
                const auto next = static_cast<unsigned char>(utf8[i + k]);
                if ((next & 0xC0) != 0x80) return false;
                code = (code << 6) | (next & 0x3Fu);
            }
        }
        const int byte = winapi_text::ByteOf(code);
        if (byte < 0) return false;
        out.push_back(static_cast<char>(byte));
        i += extra + 1;
    }
    return true;
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR path) {
    char linuxPath[PATH_MAX];
    if (!path || !*path || !WinPathToLinux(path, linuxPath, sizeof(linuxPath))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* library = dlopen(linuxPath, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // dlopen returns the same handle for an object that is already loaded, so the existing record
    // is shared and DllMain does not run a second time.
    for (auto& module : Modules()) {
        if (module->library == library) {
            // dlopen counted this use too; FreeLibrary gives it back.
            ++module->uses;
            return module.get();
        }
    }
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        dlclose(library);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto record = std::make_unique<Module>();
    record->library = library;
    record->map = map;
    record->uses = 1;
    // Stays valid if DllMain loads further libraries: the vector may then move its unique_ptrs,
    // but not the records they own.
    Module& module = *record;
    // Listed, and given its table, before DllMain runs, so the library can already use its own
    // handle in these calls while it attaches.
    Modules().push_back(std::move(record));
    module.table = TableOf(module);

    BOOL attached = TRUE;
    CallDllMain(module, DLL_PROCESS_ATTACH, &attached);
    if (!attached) {
        // A refused attach is still followed by a detach call, which has to come before Unload
        // while the library's code is mapped.
        CallDllMain(module, DLL_PROCESS_DETACH, nullptr);
        Unload(module);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return &module;
}

BOOL WINAPI FreeLibrary(HMODULE handle) {
    Module* module = FindModule(handle);
    if (!module) return FALSE;
    // After two loads uses is 2: the first free drops it to 1 and gives back one dlopen reference;
    // the second reaches 0, runs the detach call and lets Unload give back the last.
    if (--module->uses > 0) {
        dlclose(module->library);
        return TRUE;
    }
    CallDllMain(*module, DLL_PROCESS_DETACH, nullptr);
    Unload(*module);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR name) {
    // A true answer settles the call, with a null proc meaning that the name was not found.
    // FindModule is not asked in that case.
    if (FARPROC proc = nullptr; gdi::PrinterDriverProc(handle, name, proc)) {
        if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
        return proc;
    }
    Module* module = FindModule(handle);
    if (!module) return nullptr;
    // Lookup by ordinal is not supported; such a name ends in ERROR_PROC_NOT_FOUND.
    void* symbol = (name && !IS_INTRESOURCE(name)) ? OwnSymbol(*module, name) : nullptr;
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

HRSRC WINAPI FindResourceA(HMODULE handle, LPCSTR name, LPCSTR type) {
    Module* module = FindModule(handle);
    if (!module) return nullptr;
    WORD id = 0;
    WORD typeId = 0;
    // MAKEINTRESOURCEA(0) is a null pointer, so id 0 is refused here like a missing name.
    if (!module->table || !type || !name) {
        SetLastError(module->table ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const bool byId = IntegerName(name, &id);
    bool typeIsInteger = IntegerName(type, &typeId);
    bool typeSeen = false;
    const WinResourceEntry* entry =
        FindResourceEntry(*module->table, typeIsInteger, typeId, type, id, byId ? nullptr : name, &typeSeen);
    if (!entry) {
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<WinResourceEntry*>(entry));
}

HGLOBAL WINAPI LoadResource(HMODULE handle, HRSRC resource) {
    Module* module = FindModule(handle);
    // The entry must belong to this very module. A bad module handle also ends in
    // ERROR_RESOURCE_DATA_NOT_FOUND, which replaces the error FindModule set.
    const WinResourceEntry* entry = module ? EntryOf(*module, resource) : nullptr;
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<WinResourceEntry*>(entry);
}

// Without a module to go by, this tries the program's table and then each loaded library's. The
// result points at the library's own data, so it must not be used after the library is unloaded.
LPVOID WINAPI LockResource(HGLOBAL resource) {
    if (const WinResourceEntry* entry = EntryOf(*ProgramModule(), resource)) return const_cast<void*>(entry->data);
    for (auto& module : Modules()) {
        if (const WinResourceEntry* entry = EntryOf(*module, resource)) return const_cast<void*>(entry->data);
    }
    return nullptr;
}

DWORD WINAPI SizeofResource(HMODULE handle, HRSRC resource) {
    Module* module = FindModule(handle);
    const WinResourceEntry* entry = module ? EntryOf(*module, resource) : nullptr;
    if (!entry) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return entry->size;
}

int WINAPI LoadStringA(HINSTANCE handle, UINT id, LPSTR buffer, int size) {
    if (!buffer || size < 1) return 0;
    buffer[0] = '\0';
    if (id > 0xFFFF) return 0;
    HRSRC resource = FindResourceA(handle, MAKEINTRESOURCEA(static_cast<WORD>(id)), RT_STRING);
    if (!resource) return 0;
    const auto* entry = reinterpret_cast<const WinResourceEntry*>(resource);
    const auto* text = static_cast<const char*>(entry->data);
    // Stops at a terminator or at the entry's size, so the data need not end in NUL. With size 5,
    // "Printer" is cut from 7 to 4 characters: the buffer holds "Prin" and 4 is returned.
    SIZE_T length = text ? strnlen(text, entry->size) : 0;
    if (length > static_cast<SIZE_T>(size - 1)) length = static_cast<SIZE_T>(size - 1);
    if (length) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    Module* program = ProgramModule();
    if (!name) {
        // The table is read late: the executable's exports are complete by now.
        if (!program->table) program->table = TableOf(*program, WIN_PROGRAM_RESOURCE_TABLE_SYMBOL);
        return program;
    }
    if (HMODULE driver = gdi::PrinterDriverModule(name)) return driver;
    char linuxPath[PATH_MAX];
    if (*name && WinPathToLinux(name, linuxPath, sizeof(linuxPath))) {
        // RTLD_NOLOAD answers a library only when it is loaded already.
        if (void* library = dlopen(linuxPath, RTLD_NOW | RTLD_NOLOAD)) {
            // RTLD_NOLOAD still adds a reference, so it is given back at once; the handle now
            // serves only for comparison. The caller gains no use, and a library without a record
            // here is reported as not found.
            dlclose(library);
            for (auto& module : Modules())
                if (module->library == library) return module.get();
        }
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    static constexpr char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM";
    constexpr UINT length = sizeof kSystemFolder - 1;
    // The path has 17 characters. A buffer under 18 bytes is left untouched and 18, the size
    // needed, is returned; success returns 17, so the two can be told apart.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, kSystemFolder, length + 1);
    return length;
}

DWORD WINAPI GetModuleFileNameA(HMODULE handle, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string linuxPath;
    if (!handle || handle == ProgramModule()) {
        if (!ProgramPathOverride().empty()) {
            linuxPath = ProgramPathOverride();
        } else {
            char path[PATH_MAX];
            ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
            if (length <= 0) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return 0;
            }
            linuxPath.assign(path, static_cast<size_t>(length));
        }
    } else {
        Module* module = FindModule(handle);
        if (!module) return 0;
        linuxPath = module->map && module->map->l_name ? module->map->l_name : "";
    }
    // The Linux name is UTF-8; the program's text is Windows-1252.
    std::string text;
    // Converted before the length check, because a character of several UTF-8 bytes becomes a
    // single byte and the size limit applies to the converted text.
    if (!Utf8To1252(linuxPath, text)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // The terminator needs room too: 10 characters in a 10-byte buffer are cut to 9 plus NUL, and
    // 10 is returned with ERROR_INSUFFICIENT_BUFFER.
    if (text.size() >= size) {
        std::memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

// The program's own record is not counted.
SIZE_T WinTestLoadedModules() { return Modules().size(); }

// Null or an empty string removes the override. The path is taken as UTF-8, since
// GetModuleFileNameA converts it like a real one.
void WinTestSetProgramPath(LPCSTR linuxPath) { ProgramPathOverride() = linuxPath ? linuxPath : ""; }
