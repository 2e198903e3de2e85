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
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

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
// A read-only file (FILE_ATTRIBUTE_READONLY) refuses to be opened for
// writing, deleted or replaced (ERROR_ACCESS_DENIED), whoever runs the program.
BOOL WINAPI DeleteFileA(LPCSTR name);
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags);
// FILE_ATTRIBUTE_READONLY (no write permission bits) and
// FILE_ATTRIBUTE_DIRECTORY, or FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES
// for a missing file.
DWORD WINAPI GetFileAttributesA(LPCSTR name);
// Only FILE_ATTRIBUTE_READONLY is kept: it takes the write permission bits away.
BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attributes);
// Creates or truncates a file for writing; HFILE_ERROR on failure.
HFILE WINAPI _lcreat(LPCSTR name, int attribute);
HFILE WINAPI _lclose(HFILE file);

// The Linux path of a program path, written as UTF-8 into `out` (NUL-terminated).
// "\" becomes "/"; a drive prefix ("C:") is replaced by that drive's root
// ("/" unless a test set another). Answers false when `out` is too small.
bool WinPathToLinux(LPCSTR path, char* out, SIZE_T outSize);

// ---- Modules and resources (kernel, user) -----------------------------------
//
// A module is a shared library loaded with dlopen (RTLD_NOW | RTLD_LOCAL). Its
// handle is a record of the stand-in, never the dlopen handle, so a freed or
// foreign handle is refused. Exports are looked up in the library itself only:
// a symbol that dlsym would find in one of its dependencies is not its export.
//
// ELF has no resource section, so a library that carries resources exports one
// WinResourceTable under the name WIN_RESOURCE_TABLE_SYMBOL. Every resource is
// named by an integer id; its type is a name ("PIMI", "_8BIF") or an integer
// (RT_STRING, RT_DIALOG, ...). A string resource (RT_STRING) is one string,
// named by its string id, held as Windows-1252 bytes (size without a NUL).

struct HINSTANCE__ {};
struct HRSRC__ {};
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HRSRC = HRSRC__*;
// The generic function pointer, which casts to any entry's own type without a
// warning; callers cast it to the entry they asked for.
using FARPROC = void (*)();

// Marks a symbol that a library exports; everything else stays hidden.
#define WIN_EXPORT extern "C" __attribute__((visibility("default")))

// An integer type or id in a name argument: the value in the low 16 bits of a
// pointer that is otherwise zero.
inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

constexpr WORD RT_DIALOG_ID = 5;
constexpr WORD RT_STRING_ID = 6;
constexpr WORD RT_RCDATA_ID = 10;
inline LPSTR const RT_DIALOG = MAKEINTRESOURCEA(RT_DIALOG_ID);
inline LPSTR const RT_STRING = MAKEINTRESOURCEA(RT_STRING_ID);
inline LPSTR const RT_RCDATA = MAKEINTRESOURCEA(RT_RCDATA_ID);

// One resource. `typeName` is the type's name (compared without regard to
// ASCII case), or nil for the integer type `typeId`.
struct WinResourceEntry {
    LPCSTR typeName = nullptr;
    WORD typeId = 0;
    WORD id = 0;
    LPCVOID data = nullptr;
    DWORD size = 0;
};

constexpr DWORD WIN_RESOURCE_TABLE_VERSION = 1;
inline constexpr char WIN_RESOURCE_TABLE_SYMBOL[] = "WinModuleResources";

// The exported table: `count` entries; a table of another version is ignored.
// A library defines it as
//   WIN_EXPORT const WinResourceTable WinModuleResources = {WIN_RESOURCE_TABLE_VERSION, n, entries};
struct WinResourceTable {
    DWORD version = WIN_RESOURCE_TABLE_VERSION;
    DWORD count = 0;
    const WinResourceEntry* entries = nullptr;
};

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The library entry point a module may export as "DllMain": called with
// DLL_PROCESS_ATTACH after the library is loaded (FALSE unloads it again, after
// a detach call, and LoadLibraryA answers nil) and with DLL_PROCESS_DETACH
// before it is unloaded. `reserved` is nil for both.
using WinDllMainProc = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads the library at the program path (mapped as WinPathToLinux does). A
// library already loaded answers the same handle and counts one more use;
// DllMain is called on the first load only. Nil on failure.
HMODULE WINAPI LoadLibraryA(LPCSTR path);
// Counts one use less; at the last, DllMain detach runs and the library is
// unloaded. FALSE for a handle that names no loaded module.
BOOL WINAPI FreeLibrary(HMODULE module);
// The library's own export of that name; nil when there is none. ELF exports
// have no ordinals, so an integer name (MAKEINTRESOURCEA) answers nil.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);

// The resource of that type and id in the module's table. `name` and `type`
// are integers (MAKEINTRESOURCEA) or texts; a text "#123" means the integer
// 123. Nil (ERROR_RESOURCE_*) when the module has no table or no such entry.
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The resource's handle (nil for a resource that is not the module's); a
// resource lives as long as its module and is never freed on its own.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes, nil for a handle that is not a loaded resource.
LPVOID WINAPI LockResource(HGLOBAL resource);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
// Copies string `id` of the module into `buffer`: at most size - 1 bytes and a
// NUL. Answers the bytes copied, without the NUL; 0 (and an empty text when
// there is room) for a missing string, and 0 when `buffer` is nil or size < 1.
int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

// ---- Time (kernel) -----------------------------------------------------------

// Milliseconds since the stand-in was loaded (wrapping at 2^32), unless a test
// set the clock.
DWORD WINAPI GetTickCount();

// ---- GDI: device contexts, objects, drawing (gdi, user) ----------------------
//
// Device contexts draw into 32-bit memory surfaces (one COLORREF a pixel). The
// pixel rules (which pixels a primitive touches) are written down in the
// folder's README. Handles of GDI objects derive from HGDIOBJ__, so HPEN,
// HBRUSH, HBITMAP, HRGN and HPALETTE convert to HGDIOBJ and HANDLE without
// casts; SelectObject answers an HGDIOBJ that the caller casts back.

struct HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};
struct HPALETTE__ : HGDIOBJ__ {};
struct HDC__ {};
struct HWND__ {};

using HGDIOBJ = HGDIOBJ__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HPALETTE = HPALETTE__*;
using HDC = HDC__*;
using HWND = HWND__*;

using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
// Matched to the nearest entry of the selected palette on palette devices.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
// Entry `index` of the selected palette.
constexpr COLORREF PALETTEINDEX(WORD index) { return 0x01000000u | index; }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
using LPPOINT = POINT*;

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
using LPSIZE = SIZE*;

// Right and bottom are exclusive.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;

// Stock objects (GetStockObject). Never counted, never deleted.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;  // a font of the substitute family, cell height 16
constexpr int DEFAULT_PALETTE = 15;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

// Hatch styles (CreateHatchBrush).
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Binary raster operations (SetROP2).
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Ternary raster operations (BitBlt, StretchBlt, PatBlt): bits 16-23 are the
// truth table over pattern, source and destination.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Background modes (gaps of styled pens, hatch backgrounds).
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Region results and CombineRgn modes.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// GetDeviceCaps.
constexpr int RASTERCAPS = 38;
constexpr int RC_PALETTE = 0x0100;

// Device-independent bitmaps.
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD CBM_INIT = 4;

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;  // positive: bottom row first; negative: top row first
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct BITMAPCOREHEADER {
    DWORD bcSize = 0;
    WORD bcWidth = 0;
    WORD bcHeight = 0;
    WORD bcPlanes = 0;
    WORD bcBitCount = 0;
};

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// A header followed by its colour table (as many entries as the header says).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1] = {};
};
using LPBITMAPINFO = BITMAPINFO*;

// Logical palettes: a header followed by palNumEntries entries.
struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
using LPPALETTEENTRY = PALETTEENTRY*;

struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1] = {};
};
using LPLOGPALETTE = LOGPALETTE*;

// Objects. Each successful Create call counts one created object, each
// DeleteObject of it one deleted object. DeleteObject refuses (FALSE) an
// object selected into a device context; stock objects are never deleted.
HGDIOBJ WINAPI GetStockObject(int index);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color);
// The brush copies the top-left 8 x 8 pixels of the bitmap (fewer when smaller).
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
// A packed DIB (header, colour table, rows) in global memory; the brush keeps
// its own copy of the pattern, so the caller may free the block afterwards.
HBRUSH WINAPI CreateDIBPatternBrush(HGLOBAL packedDib, UINT usage);
BOOL WINAPI DeleteObject(HGDIOBJ object);
// Answers the object that was selected before (for a region, the region type).
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);

// Device contexts. A memory DC starts with a 1 x 1 monochrome bitmap selected.
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
// The screen's DC when `window` is null; the screen is a settable surface
// (true colour or an 8-bit palette display, winapi_testing.h).
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);
int WINAPI SetROP2(HDC dc, int mode);
int WINAPI GetROP2(HDC dc);
int WINAPI SetBkMode(HDC dc, int mode);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
int WINAPI SetPolyFillMode(HDC dc, int mode);
int WINAPI GetPolyFillMode(HDC dc);
// Logical coordinates are device coordinates minus the viewport origin.
BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT origin);
// The mapping is always one to one: the extent is (1, 1).
BOOL WINAPI GetViewportExtEx(HDC dc, LPSIZE extent);

// Primitives (pen, brush and SetROP2 mode of the DC).
BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC dc, int x, int y);
BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
BOOL WINAPI PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
// SetPixel answers the colour actually stored, CLR_INVALID outside the clip.
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);

// Bitmaps and block transfers.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage);
BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   DWORD rop);
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, DWORD rop);
// sourceY counts from the bottom row of a bottom-up DIB (from the top of a
// top-down one); `bits` holds the rows firstScan .. firstScan + scans - 1.
// Answers the number of rows drawn from, 0 on failure.
int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                             UINT firstScan, UINT scans, const void* bits, const BITMAPINFO* info, UINT usage);

// Regions (device coordinates) and clipping.
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
int WINAPI CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
int WINAPI OffsetRgn(HRGN region, int dx, int dy);
BOOL WINAPI EqualRgn(HRGN region1, HRGN region2);
int WINAPI GetRgnBox(HRGN region, LPRECT box);
BOOL WINAPI PtInRegion(HRGN region, int x, int y);
// The DC keeps a copy of the region; null removes the clip.
int WINAPI SelectClipRgn(HDC dc, HRGN region);
int WINAPI OffsetClipRgn(HDC dc, int dx, int dy);

// Palettes.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT WINAPI RealizePalette(HDC dc);
UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);

// ---- Fonts and glyph outlines (gdi) -------------------------------------------
//
// The TrueType faces installed on the machine (fontconfig finds them, FreeType
// reads them), grouped into families by their family name. Names are
// Windows-1252 and at most LF_FACESIZE - 1 bytes. The folder's README says how
// heights, matching and missing characters are handled.

struct HFONT__ : HGDIOBJ__ {};
using HFONT = HFONT__*;

constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
constexpr BYTE TMPF_FIXED_PITCH = 0x01;  // set for a variable pitch, as Windows has it
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// Height: negative, the em height; positive, the cell height (ascent plus
// descent); 0, a cell of 16. Units are logical units (pixels).
struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_DONTCARE;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    CHAR lfFaceName[LF_FACESIZE] = {};
};
using LPLOGFONTA = LOGFONTA*;

struct TEXTMETRICA {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using LPTEXTMETRICA = TEXTMETRICA*;

// The text metrics of a face as the enumeration reports them.
struct NEWTEXTMETRICA : TEXTMETRICA {
    DWORD ntmFlags = 0;
    UINT ntmSizeEM = 0;
    UINT ntmCellHeight = 0;
    UINT ntmAvgWidth = 0;
};

// The family name in elfLogFont, the face's full name and its style name.
struct ENUMLOGFONTA {
    LOGFONTA elfLogFont;
    BYTE elfFullName[64] = {};
    BYTE elfStyle[LF_FACESIZE] = {};
};

using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

// Only the fields the program reads, in their Windows order: the em square
// is what outline readers need.
struct OUTLINETEXTMETRICA {
    UINT otmSize = 0;
    TEXTMETRICA otmTextMetrics;
    UINT otmEMSquare = 0;
    int otmAscent = 0;
    int otmDescent = 0;
};

struct FIXED {
    WORD fract = 0;
    SHORT value = 0;
};
struct POINTFX {
    FIXED x;
    FIXED y;
};
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};
struct GLYPHMETRICS {
    UINT gmBlackBoxX = 0;
    UINT gmBlackBoxY = 0;
    POINT gmptGlyphOrigin;
    SHORT gmCellIncX = 0;
    SHORT gmCellIncY = 0;
};
using LPGLYPHMETRICS = GLYPHMETRICS*;

// GGO_NATIVE lays an outline out as polygons, each a TTPOLYGONHEADER (cb: the
// polygon's bytes, header included; dwType TT_POLYGON_TYPE; the start point)
// followed by its TTPOLYCURVE records (wType TT_PRIM_LINE or TT_PRIM_QSPLINE,
// cpfx points). In a spline record every point but the last is an off-curve
// control; the on-curve points between two controls are their midpoints. Each
// polygon closes back to its start. Coordinates are 16.16, y up.
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_NATIVE = 2;
constexpr UINT GGO_GLYPH_INDEX = 0x0080;
constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr WORD TT_PRIM_LINE = 1;
constexpr WORD TT_PRIM_QSPLINE = 2;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

struct TTPOLYGONHEADER {
    DWORD cb = 0;
    DWORD dwType = 0;
    POINTFX pfxStart;
};
struct TTPOLYCURVE {
    WORD wType = 0;
    WORD cpfx = 0;
    POINTFX apfx[1];
};

struct KERNINGPAIR {
    WORD wFirst = 0;
    WORD wSecond = 0;
    int iKernAmount = 0;
};
using LPKERNINGPAIR = KERNINGPAIR*;

// A nil family name calls back once per family (the family's first face); a
// name calls back once per face of that family. Answers the last callback's
// answer (an answer of 0 stops), 1 when nothing was called back.
int WINAPI EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font);
BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
// With size 0 or a nil record it answers the size needed; 0 when the DC's
// font has no face.
UINT WINAPI GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA* metrics);
// GGO_METRICS or GGO_NATIVE (with GGO_GLYPH_INDEX: the code is a glyph
// index) with the identity matrix. A code is a Windows-1252 character below
// 256, a Unicode one from 256. Answers the outline's bytes (with a nil buffer
// or size 0 the bytes needed, 0 for a glyph without contours), GDI_ERROR when
// the buffer is too small, the matrix is not the identity or the DC's font
// has no face. A character the face lacks has no contours and the advance of
// the face's missing-glyph shape.
DWORD WINAPI GetGlyphOutline(HDC dc, UINT code, UINT format, LPGLYPHMETRICS metrics, DWORD size, LPVOID buffer,
                             const MAT2* matrix);
// Pairs of Windows-1252 characters (32-255) with their amounts in logical
// units; a nil array answers the number of pairs, else at most `count` are
// copied and their number answered.
DWORD WINAPI GetKerningPairsA(HDC dc, DWORD count, LPKERNINGPAIR pairs);

// Message boxes (user): headless, recorded for tests, answered by a script.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}

// ---- Windows (user) -------------------------------------------------------------
//
// Headless windows: each is a record of the stand-in in one handle table, with
// a class name, a style, an id, a parent, a text and a rectangle in screen
// pixels, so a freed or foreign handle is refused (ERROR_INVALID_HANDLE). The
// first windows are modal dialogs and their controls; top-level windows, the
// message queue and the display build on the same table.

using INT_PTR = std::intptr_t;

constexpr WORD LOWORD(UINT_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }

// Messages.
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD DS_MODALFRAME = 0x00000080;
// Button styles (the low four bits of a "BUTTON" window's style).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD SS_LEFT = 0x0;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;

// GetSystemMetrics: the screen's size (the GDI screen surface, settable by tests)
// and SM_SWAPBUTTON (non-zero while the mouse buttons are swapped).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// The active top-level window of this program; nil while no window is active
// (the headless stand-in shows no top-level window yet).
HWND WINAPI GetActiveWindow();

// Messages are sent to the window's procedure: a dialog's dialog procedure
// (answering 0 when it does not handle the message), a button's own handling
// (BM_GETCHECK, BM_SETCHECK, BM_CLICK). 0 for a handle that names no window.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Enabling answers whether the window was disabled before.
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);
// The window with the keyboard focus (nil: none); SetFocus answers the one
// that had it. A disabled window takes no focus (nil).
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus();
// The window that receives the pointer's messages wherever the pointer is
// (nil: none). SetCapture answers the window that had it (nil for a handle
// that names no window, which changes nothing); a destroyed window loses it.
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();
HWND WINAPI GetParent(HWND window);
int WINAPI GetDlgCtrlID(HWND window);
// Screen pixels, right and bottom exclusive.
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
// Moves and sizes the window (SWP_NOMOVE, SWP_NOSIZE keep those); the z-order
// and activation flags change nothing headless.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
int WINAPI GetSystemMetrics(int index);

// ---- The message queue and the input state (user) ------------------------------
//
// One queue for the program's thread: messages posted to the stand-in's windows
// wait there in the order posted, each with the tick count (GetTickCount) and
// the cursor's screen position at the moment it was posted. Destroying a window
// drops its messages. Headless, nothing posts input by itself: tests post the
// messages and set the keys and buttons held (winapi_testing.h).

constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};
using LPMSG = MSG*;

// Posts to a live window; FALSE (ERROR_INVALID_WINDOW_HANDLE) for a handle
// that names none.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first waiting message for the window (nil: any window of the thread)
// whose number lies in [first, last] (0 and 0: any), copied out and, with
// PM_REMOVE, taken off the queue. FALSE when there is none.
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
// Destroys the window and its children, with their waiting messages.
BOOL WINAPI DestroyWindow(HWND window);

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_DELETE = 0x2E;
// The key's state at this moment: the high bit set while it is held. Mouse
// buttons are the physical ones (VK_LBUTTON is the left button even when the
// buttons are swapped). The low bit (pressed since the last call) is never set.
SHORT WINAPI GetAsyncKeyState(int key);

constexpr int SM_SWAPBUTTON = 23;

// ---- Dialogs (user) -------------------------------------------------------------
//
// ELF has no resource section, so a dialog template is an RT_DIALOG entry of
// the module's table whose bytes are one WinDialogTemplate (size
// sizeof(WinDialogTemplate), version WIN_DIALOG_TEMPLATE_VERSION), with the
// controls as a list. Coordinates are dialog units, 2 screen pixels each way;
// a dialog sits at its template position on the screen (controls inside it).
// Control classes: "BUTTON" (push buttons, check boxes, radio buttons, group
// boxes by BS_ style) and "STATIC".
//
// Headless, DialogBoxParamA makes the dialog and its controls, sends
// WM_INITDIALOG with the parameter, then plays the test's script of clicks
// (winapi_testing.h) until EndDialog is called; a dialog no script was given
// for is logged and cancelled (WM_COMMAND with IDCANCEL, then ended with
// IDCANCEL if its procedure did not end it). A click on an enabled auto check
// box toggles it, on an enabled auto radio button checks it and clears the
// other radio buttons of its group (from the control with WS_GROUP before it to
// the next one), and sends WM_COMMAND (id, BN_CLICKED) with the control's
// handle; a click on a disabled control does nothing.

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct WinDialogItem {
    LPCSTR className = nullptr;  // "BUTTON" or "STATIC"
    LPCSTR text = nullptr;
    WORD id = 0;
    DWORD style = 0;             // WS_ and BS_/SS_ bits
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
};

constexpr DWORD WIN_DIALOG_TEMPLATE_VERSION = 1;

struct WinDialogTemplate {
    DWORD version = WIN_DIALOG_TEMPLATE_VERSION;
    DWORD style = 0;
    SHORT x = 0;
    SHORT y = 0;
    SHORT cx = 0;
    SHORT cy = 0;
    LPCSTR caption = nullptr;
    DWORD count = 0;
    const WinDialogItem* items = nullptr;
};

// Shows template `name` (an integer id or "#id") of the module's table,
// modally; answers EndDialog's value, or -1 when the template or the dialog
// procedure is missing.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC procedure, LPARAM parameter);
// Ends the dialog with `result` once its procedure returns. FALSE for a window
// that is no dialog.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int id);
// Checks `check` and clears the other buttons with ids first..last.
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);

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

// ---- Sounds (user) -------------------------------------------------------------
//
// Headless: a beep makes no sound; it is counted for tests and logged. Type 0
// (MB_OK) is the default system sound.
BOOL WINAPI MessageBeep(UINT type);
