// Kestrin's Linux stand-in for the Win32 interfaces the program calls.
//
// Written from what the program expects of each call, with the Windows names,
// widths and conventions: DWORD, LONG and UINT are 32 bits; WPARAM, LPARAM,
// LRESULT and handles are pointer-sized. Only what the program uses is here.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Basic types -------------------------------------------------------------

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using SIZE_T = std::size_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;

using HANDLE = void*;
using HGLOBAL = HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI

// ---- Global memory (kernel) --------------------------------------------------

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

struct MEMORYSTATUS {
    DWORD dwLength = 0;
    DWORD dwMemoryLoad = 0;
    SIZE_T dwTotalPhys = 0;
    SIZE_T dwAvailPhys = 0;
    SIZE_T dwTotalPageFile = 0;
    SIZE_T dwAvailPageFile = 0;
    SIZE_T dwTotalVirtual = 0;
    SIZE_T dwAvailVirtual = 0;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

// A block is one C-heap allocation; its handle and its locked address are
// distinct. Nil on failure (or when a test armed a failure).
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID WINAPI GlobalLock(HGLOBAL mem);
BOOL WINAPI GlobalUnlock(HGLOBAL mem);
// The handle of a locked address, nil for any address that is not the start of
// a live block (recognised without reading the memory behind it).
HGLOBAL WINAPI GlobalHandle(LPCVOID address);
SIZE_T WINAPI GlobalSize(HGLOBAL mem);
// Nil on success, the handle itself when it names no live block.
HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status);

// ---- Version (kernel) --------------------------------------------------------

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    CHAR szCSDVersion[128] = {};
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

// Fails (FALSE) unless dwOSVersionInfoSize is sizeof(OSVERSIONINFOA).
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);

// ---- Files (kernel) ----------------------------------------------------------
// Over POSIX files. Paths are the program's Windows-1252 text: Linux paths work
// as they are; Windows-form paths ("C:\dir\name", "\" separators) are mapped
// onto Linux paths in one place (see WinPathToLinux).

using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
using LPDWORD = DWORD*;
using PLONG = LONG*;

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD flags, HANDLE templateFile);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
// The new position's low 32 bits (and the high ones through `high` when given).
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
BOOL WINAPI SetEndOfFile(HANDLE file);
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high);
// Closes file handles (the only kernel objects the stand-in has so far).
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI DeleteFileA(LPCSTR name);
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags);
// Creates or truncates a file for writing; HFILE_ERROR on failure.
HFILE WINAPI _lcreat(LPCSTR name, int attribute);
HFILE WINAPI _lclose(HFILE file);

// The Linux path of a program path, written as UTF-8 into `out` (NUL-terminated).
// "\" becomes "/"; a drive prefix ("C:") is replaced by that drive's root
// ("/" unless a test set another). Answers false when `out` is too small.
bool WinPathToLinux(LPCSTR path, char* out, SIZE_T outSize);

// ---- Time (kernel) -----------------------------------------------------------

// Milliseconds since the stand-in was loaded (wrapping at 2^32), unless a test
// set the clock.
DWORD WINAPI GetTickCount();
