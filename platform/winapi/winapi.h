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

// ---- Locale, case mapping and profile strings (kernel, user) -----------------
//
// Text is Windows-1252 bytes. The system is US English (language 0x0409, ANSI
// code page 1252) unless a test makes it Japanese (code page 932, whose lead
// bytes are 0x81-0x9F and 0xE0-0xFC).

using LANGID = WORD;

constexpr UINT CP_ACP = 0;
constexpr UINT MAX_LEADBYTES = 12;
constexpr UINT MAX_DEFAULTCHAR = 2;

struct CPINFO {
    UINT MaxCharSize = 0;
    BYTE DefaultChar[MAX_DEFAULTCHAR] = {};
    BYTE LeadByte[MAX_LEADBYTES] = {};  // pairs of first and last lead byte, ended by a zero pair
};
using LPCPINFO = CPINFO*;

// Compares without regard to case (both folded to lower case), byte by byte:
// negative, 0 or positive. Nil counts as the empty text.
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
// Map the text in place to upper or lower case and answer it. On a double-byte
// system the two bytes of a double-byte character are left as they are.
LPSTR WINAPI CharUpperA(LPSTR text);
LPSTR WINAPI CharLowerA(LPSTR text);
// The entry of a WIN.INI section (names compared without regard to case), or
// the default when there is none; cut to size - 1 bytes and terminated. Answers
// the bytes copied.
DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size);
LANGID WINAPI GetSystemDefaultLangID();
// CP_ACP, 1252 and 932 are known; FALSE for any other code page.
BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
// A lead byte of the ANSI code page.
BOOL WINAPI IsDBCSLeadByte(BYTE byte);
