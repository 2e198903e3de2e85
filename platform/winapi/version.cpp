// Version resources: the version entry of the program or of a loaded library,
// copied into a block and searched by sub-block, and the process's error mode
// and exception filter (recorded only).

#include <climits>
#include <cstring>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// The block GetFileVersionInfoA writes: this mark, the entry's size (four
// bytes, low first), then the entry's texts.
constexpr char kBlockMark[4] = {'K', 'V', 'E', 'R'};
constexpr DWORD kBlockHead = 8;

bool SameText(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (x != y) return false;
    }
    return true;
}

// The module whose file the path names: the program or a loaded library.
HMODULE ModuleOfFile(LPCSTR file) {
    char wanted[PATH_MAX];
    if (!file || !*file || !WinPathToLinux(file, wanted, sizeof(wanted))) return nullptr;
    char programPath[PATH_MAX];
    char programLinux[PATH_MAX];
    DWORD length = GetModuleFileNameA(nullptr, programPath, sizeof(programPath));
    if (length > 0 && length < sizeof(programPath) &&
        WinPathToLinux(programPath, programLinux, sizeof(programLinux)) && std::strcmp(programLinux, wanted) == 0)
        return GetModuleHandleA(nullptr);
    return GetModuleHandleA(file);
}

// The version entry's bytes; nil (ERROR_RESOURCE_DATA_NOT_FOUND) without one.
const char* VersionEntry(LPCSTR file, DWORD* size) {
    HMODULE module = ModuleOfFile(file);
    HRSRC resource = module ? FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(RT_VERSION_ID)) : nullptr;
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const auto* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    *size = SizeofResource(module, resource);
    return bytes;
}

constinit UINT gErrorMode = 0;
constinit LPTOP_LEVEL_EXCEPTION_FILTER gExceptionFilter = nullptr;

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
    if (handle) *handle = 0;
    DWORD size = 0;
    if (!VersionEntry(file, &size)) return 0;
    return kBlockHead + size;
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
    DWORD entrySize = 0;
    const char* entry = VersionEntry(file, &entrySize);
    if (!entry) return FALSE;
    if (!data || size < kBlockHead + entrySize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = static_cast<unsigned char*>(data);
    std::memcpy(out, kBlockMark, sizeof(kBlockMark));
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(entrySize >> (8 * i));
    std::memcpy(out + kBlockHead, entry, entrySize);
    return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (!bytes || !subBlock || !buffer || std::memcmp(bytes, kBlockMark, sizeof(kBlockMark)) != 0) return FALSE;
    DWORD size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<DWORD>(bytes[4 + i]) << (8 * i);
    const char* text = reinterpret_cast<const char*>(bytes + kBlockHead);
    const size_t keyLength = std::strlen(subBlock);
    for (DWORD at = 0; at < size;) {
        // A text runs to its NUL or to the entry's end.
        const char* item = text + at;
        const size_t itemLength = strnlen(item, size - at);
        if (itemLength > keyLength && item[keyLength] == '=' && SameText(item, subBlock, keyLength) &&
            at + itemLength < size) {
            *buffer = const_cast<char*>(item + keyLength + 1);
            if (length) *length = static_cast<UINT>(itemLength - keyLength);  // the value and its NUL
            return TRUE;
        }
        at += static_cast<DWORD>(itemLength) + 1;
    }
    return FALSE;
}

UINT WINAPI SetErrorMode(UINT mode) {
    UINT previous = gErrorMode;
    gErrorMode = mode;
    return previous;
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = gExceptionFilter;
    gExceptionFilter = filter;
    return previous;
}

UINT WinTestErrorMode() { return gErrorMode; }
LPTOP_LEVEL_EXCEPTION_FILTER WinTestUnhandledExceptionFilter() { return gExceptionFilter; }
void WinTestResetProcessState() {
    gErrorMode = 0;
    gExceptionFilter = nullptr;
}
