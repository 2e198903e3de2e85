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
using LPINT = int*;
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

// The process's error mode (recorded; nothing shows system error boxes here).
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// Answers the previous mode.
UINT WINAPI SetErrorMode(UINT mode);

// The unhandled-exception filter is recorded and never called: a hardware
// fault ends the process as any Linux process ends.
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;
struct EXCEPTION_POINTERS;
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exception);
// Answers the previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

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

// Only CreateDirectoryA reads it: a record with a descriptor makes the folder
// its owner's alone (the descriptor's contents are not read).
struct SECURITY_ATTRIBUTES {
    DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
    LPVOID lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};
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
// writing, deleted or replaced (ERROR_ACCESS_DENIED), whoever runs the program;
// a folder without write permission bits refuses new files and folders alike.
BOOL WINAPI DeleteFileA(LPCSTR name);
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags);
// FILE_ATTRIBUTE_READONLY (no write permission bits) and
// FILE_ATTRIBUTE_DIRECTORY, or FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES
// for a missing file.
DWORD WINAPI GetFileAttributesA(LPCSTR name);
// Only FILE_ATTRIBUTE_READONLY is kept: it takes the write permission bits away.
BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attributes);
// Makes one folder (its parent must exist): open to all (before the umask),
// or, with a security descriptor, to its owner alone (mode 0700).
// ERROR_ALREADY_EXISTS when the name is taken (by a folder or a file),
// ERROR_PATH_NOT_FOUND when the parent is missing.
BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
// Whether the path names a folder itself (not a link to one) that belongs to
// the process's user and that no one else may read, write or enter.
bool WinIsPrivateFolder(LPCSTR name);
// Creates or truncates a file for writing; HFILE_ERROR on failure.
HFILE WINAPI _lcreat(LPCSTR name, int attribute);
HFILE WINAPI _lclose(HFILE file);
// Opens an existing file by the OF_READ, OF_WRITE or OF_READWRITE mode;
// HFILE_ERROR on failure.
HFILE WINAPI _lopen(LPCSTR name, int mode);
// Reads up to `count` bytes; answers the bytes read (0 at the end), or
// HFILE_ERROR (as a UINT) for a handle that is not open for reading.
UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT count);

BOOL WINAPI RemoveDirectoryA(LPCSTR name);
// Writes what the system holds of the file to the disk (fsync).
BOOL WINAPI FlushFileBuffers(HANDLE file);

constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD MAX_PATH = 260;

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// The status of a file or folder. A symbolic link is what it points to.
struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };
// INVALID_FILE_ATTRIBUTES-style failure: FALSE with GetLastError's reason.
BOOL WINAPI GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// The file behind an open handle: the volume serial number is the Linux
// device, the file index the inode, so two handles on one file answer the same.
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD nNumberOfLinks = 0;
    DWORD nFileIndexHigh = 0;
    DWORD nFileIndexLow = 0;
};
BOOL WINAPI GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);

// Times are FILETIMEs (100 ns since 1601); the creation time is the Linux
// status change time.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    CHAR cFileName[MAX_PATH] = {};
    CHAR cAlternateFileName[14] = {};
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
// The folder's entries whose names match the pattern's last component ('*'
// any run, '?' one character; "*.*" and "*" every name), "." and ".." first,
// as Windows lists them. Names are the Linux names in Windows-1252: a name
// without that form (not UTF-8, characters outside the code page, a "\") is
// left out, since no program path could open it again. A link is listed as
// what it points to; a dangling link is left out. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND for a
// missing folder; FindNextFileA answers FALSE with ERROR_NO_MORE_FILES at the end.
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindClose(HANDLE find);

// The Windows-1252 form of a Linux file name (UTF-8) into `out`; false when
// the name has none that names it again (not UTF-8, a character outside the
// code page, a "\" or "/"), or `out` is too small.
bool WinLinuxNameToProgram(const char* linuxName, char* out, SIZE_T outSize);

// Full paths. A path with a drive ("C:\x") or beginning with "/" is kept; a
// path beginning with one "\" is the current folder's root followed by the
// rest; any other is joined to the current folder, in the current folder's
// form. "." and ".." components are resolved. Answers the length without the
// NUL, or the size needed (with the NUL) when `size` is too small; 0 on failure.
DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
// The process's current folder, in Linux form (in Windows-1252), without a
// final "/" (except the root); 0 when it has no Windows-1252 form.
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);

// The legacy open: OF_CREATE creates or empties the file (as _lcreat),
// OF_EXIST only tells whether it opens (and closes it again); otherwise the
// file is opened for OF_READ, OF_WRITE or OF_READWRITE. The record gets the
// path and, on failure, the error. HFILE_ERROR on failure.
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_CREATE = 0x1000;
constexpr UINT OF_EXIST = 0x4000;
constexpr int OFS_MAXPATHNAME = 128;
struct OFSTRUCT {
    BYTE cBytes = sizeof(OFSTRUCT);
    BYTE fFixedDisk = 0;
    WORD nErrCode = 0;
    WORD Reserved1 = 0;
    WORD Reserved2 = 0;
    CHAR szPathName[OFS_MAXPATHNAME] = {};
};
using LPOFSTRUCT = OFSTRUCT*;
HFILE WINAPI OpenFile(LPCSTR name, LPOFSTRUCT record, UINT style);

// ---- Disks and drives (kernel) ------------------------------------------------
// Drive C is a fixed disk whose root is "/" (a test may map it and the other
// letters elsewhere, WinTestSetDriveRoot); a letter without a mapped root is
// no drive. A Linux path ("/home/u") is on the fixed disk of the root.

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;
// The root ("C:\") or any folder ("/home/u"); nil: the current folder.
UINT WINAPI GetDriveTypeA(LPCSTR root);
// The disk of the root or of any folder. 512-byte sectors; the free clusters
// are those the process may use (at most a test's full disk), held at 2^32 - 1.
BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                              LPDWORD freeClusters, LPDWORD totalClusters);
// The label a test gave the drive (empty by default); fails for no drive.
BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                                  LPDWORD maxComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemName,
                                  DWORD fileSystemNameSize);
// $TMPDIR (when it is an absolute path with a Windows-1252 form), else
// P_tmpdir, always ending in "/". Answers as GetFullPathNameA does.
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer);
// "<folder>\<up to 3 prefix characters><hex number>.TMP" into `out`
// (MAX_PATH bytes). With unique 0 the numbers are tried from a start of the
// process's until a file of that name is created exclusively, and the number
// is answered; otherwise the name alone is made. 0 on failure.
UINT WINAPI GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out);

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

constexpr WORD RT_ICON_ID = 3;
inline LPSTR const RT_ICON = MAKEINTRESOURCEA(RT_ICON_ID);
// A menu template (LoadMenuA) in Windows' own form.
constexpr WORD RT_MENU_ID = 4;
inline LPSTR const RT_MENU = MAKEINTRESOURCEA(RT_MENU_ID);

// One resource. `typeName` is the type's name (compared without regard to
// ASCII case), or nil for the integer type `typeId`. In a table of version 2
// an entry may also have a name (`name`, compared without regard to ASCII
// case): FindResourceA then finds it by that text ("AppIcon") as well as by
// its id.
struct WinResourceEntry {
    LPCSTR typeName = nullptr;
    WORD typeId = 0;
    WORD id = 0;
    LPCVOID data = nullptr;
    DWORD size = 0;
    LPCSTR name = nullptr;
};

// An icon entry (RT_ICON) in the stand-in's form: a monochrome shape of
// width x height pixels from its AND and XOR planes (rows of whole 16-bit
// words, one bit a pixel), as CreateCursor takes them.
struct WinIconResource {
    int width = 0;
    int height = 0;
    LPCVOID andPlane = nullptr;
    LPCVOID xorPlane = nullptr;
};

// Version 1 tables have no entry names; version 2 adds them.
constexpr DWORD WIN_RESOURCE_TABLE_VERSION_1 = 1;
constexpr DWORD WIN_RESOURCE_TABLE_VERSION = 2;
inline constexpr char WIN_RESOURCE_TABLE_SYMBOL[] = "WinModuleResources";
// The program's own table: the executable exports it under a name of its
// own, so that it never meets a library's table of the same name.
inline constexpr char WIN_PROGRAM_RESOURCE_TABLE_SYMBOL[] = "WinProgramResources";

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
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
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

// Nil names the program itself: the executable, whose own exported table
// holds the program's resources. Any other name answers the loaded library
// of that path (nil, ERROR_MOD_NOT_FOUND, when it is not loaded).
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
// The module's file as its Linux path in Windows-1252 (nil: the program).
// Cut to size - 1 bytes and a NUL when it does not fit (then the answer is
// `size`, ERROR_INSUFFICIENT_BUFFER); else the length without the NUL. 0 on
// failure.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The resource of that type and id in the module's table. `name` and `type`
// are integers (MAKEINTRESOURCEA) or texts; a text "#123" means the integer
// 123, any other text names an entry by its name (tables of version 2). Nil (ERROR_RESOURCE_*) when the module has no table or no such entry.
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

// Version resources of modules (version.cpp). A module's version entry is
// its resource of type RT_VERSION, id 1, in the stand-in's form: a run of
// NUL-terminated texts "<sub-block>=<value>", e.g.
// "\\StringFileInfo\\040904E4\\ProductVersion=2.5b". The file is the program's
// own or a loaded library's (its Linux path, or a program path that maps to it).
constexpr WORD RT_VERSION_ID = 16;
// The bytes GetFileVersionInfoA needs; 0 (ERROR_RESOURCE_DATA_NOT_FOUND) when
// the file is no module or has no version entry. `handle` is set to 0.
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
// Copies the version block; FALSE when it does not fit in `size`.
BOOL WINAPI GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// The value of a sub-block (compared without regard to ASCII case) inside a
// block from GetFileVersionInfoA: a pointer into the block and its length in
// characters with the NUL. FALSE when the block has no such sub-block.
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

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
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;  // a font of the substitute family, cell height 16
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int DEFAULT_GUI_FONT = 17;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;  // wide pens kept inside the frame of what they outline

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

// GetDeviceCaps. A palette screen (8 bits a pixel) has SIZEPALETTE entries,
// NUMRESERVED (20) of them the system's; other screens report 0 for both.
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int RC_PALETTE = 0x0100;
// TECHNOLOGY: every context here draws for the display until printers come.
constexpr int TECHNOLOGY = 2;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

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
HDC WINAPI GetWindowDC(HWND window);
HDC WINAPI GetDCEx(HWND window, HRGN clip, DWORD flags);
BOOL WINAPI GetDCOrgEx(HDC dc, LPPOINT origin);
HWND WINAPI WindowFromDC(HDC dc);
// Painting: update regions are in client pixels.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);
BOOL WINAPI ValidateRgn(HWND window, HRGN region);
BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
int WINAPI GetUpdateRgn(HWND window, HRGN region, BOOL erase);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
// Moves the client pixels of `scroll` (nil: the whole client area) inside
// `clip` by (dx, dy) and the pending update region with them; answers the
// type of the region the moved pixels did not cover (client pixels, into
// `update` and its box into `updateRect` when given). SW_INVALIDATE
// invalidates it (SW_ERASE with erasing); SW_SCROLLCHILDREN moves the child
// windows that meet `scroll` as well.
int WINAPI ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                          LPRECT updateRect, UINT flags);
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
constexpr UINT SW_SMOOTHSCROLL = 0x0010;
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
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
// The system palette of a palette screen: its first 20 entries are the
// static colours of the default palette. 0 on other screens.
UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);

// ---- GDI: attributes, shapes, clipping and bitmaps (gdi) ---------------------

// Object kinds (GetCurrentObject) and the records GetObjectA fills.
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_PAL = 5;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};
struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    UINT_PTR lbHatch = 0;
};
struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;  // a row of the bitmap's own bits, word-aligned
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    LPVOID bmBits = nullptr;  // a DIB section's bits, else nil
};

// Text alignment (SetTextAlign): one horizontal and one vertical choice.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT GDI_ERROR_ALIGN = 0xFFFFFFFF;

// Flood fills.
constexpr UINT FLOODFILLBORDER = 0;
constexpr UINT FLOODFILLSURFACE = 1;

// DIB colour tables of 16-bit indices into the DC's selected palette.
constexpr UINT DIB_PAL_COLORS = 1;

// System colours: the Windows standard scheme (the folder's README has the table).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;

// DrawEdge: edges (outer and inner, raised or sunken) and the sides drawn.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_ADJUST = 0x2000;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI GetBkMode(HDC dc);
// Answers the previous alignment, GDI_ERROR_ALIGN for a DC that is none.
UINT WINAPI SetTextAlign(HDC dc, UINT align);
UINT WINAPI GetTextAlign(HDC dc);
// The window origin is one more term of the mapping:
// device = logical - window origin + viewport origin.
BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL WINAPI GetWindowOrgEx(HDC dc, LPPOINT origin);
HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT kind);
// Fills the object's record (LOGFONTA, BITMAP, LOGPEN, LOGBRUSH, or the WORD
// entry count of a palette) and answers its size; with a nil buffer the size
// needed; 0 for a buffer too small or a handle that names no object.
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
// The colour the DC would store for `color`.
COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color);

// Bitmaps of any depth from the caller's rows, word-aligned (monochrome: bit
// 1 white, bit 0 black, the top row first); nil bits leave them black.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Draws the rectangle of a DIB (source y as SetDIBitsToDevice counts it)
// scaled onto the destination with a ternary raster operation; answers the
// rows of the DIB, 0 on failure.
int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                         int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// Reads rows firstScan .. firstScan + scans - 1 of the bitmap in the form the
// header asks (1, 4, 8, 16, 24 or 32 bits; colour tables from the DC's
// palette, nearest entries) and answers the rows read; with nil bits it fills
// in the header (size, depth, biSizeImage) and answers the bitmap's height.
int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT firstScan, UINT scans, LPVOID bits, LPBITMAPINFO info,
                     UINT usage);
// A bitmap whose pixels the caller reaches at *bits in the header's form.
// What the caller writes there is drawn with; what GDI draws reaches the bits
// at the next GDI call on a DC holding the bitmap, or at GdiFlush.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
BOOL WINAPI GdiFlush();

// Shapes. FillRect, FrameRect and InvertRect exclude the right and bottom
// edge; FillRect's brush may be a system colour index + 1.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL WINAPI InvertRect(HDC dc, const RECT* rect);
// A dotted frame drawn by inverting: drawn twice it restores the pixels.
BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
// Corners are quarters of a corner-width x corner-height ellipse; corners as
// large as the rectangle make it the ellipse.
BOOL WINAPI RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
// The part of the ellipse's outline counterclockwise from the ray through the
// start point to the ray through the end point; equal points: all of it.
BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int startX, int startY, int endX, int endY);
using LINEDDAPROC = void (*)(int x, int y, LPARAM data);
// Calls back every point of the line from (x1, y1) to (x2, y2) that LineTo
// draws (the last point left out).
BOOL WINAPI LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, LPARAM data);
// Fills with the DC's brush the 4-connected area around (x, y): bounded by
// `color` (FLOODFILLBORDER) or of `color` (FLOODFILLSURFACE). FALSE when the
// start pixel is not visible or does not start such an area.
BOOL WINAPI ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
BOOL WINAPI DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);

// Clipping in logical coordinates; answers the region type of the new clip.
int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// The bounds of what may be drawn (the clip on the surface), logical.
int WINAPI GetClipBox(HDC dc, LPRECT rect);
// Copies the clip (device pixels) into the region: 1; 0 when the DC has no
// clip region; -1 on error.
int WINAPI GetClipRgn(HDC dc, HRGN region);
// Moves the pixels of `scroll` (the whole surface when nil) by (dx, dy)
// within `clip` and the DC's clip, and answers the uncovered part (device
// pixels) in `uncovered` and its bounds in `update` (both optional).
BOOL WINAPI ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN uncovered, LPRECT update);

// System colours and their brushes (stock-like: never deleted). An index out
// of range answers 0 and a nil brush.
DWORD WINAPI GetSysColor(int index);
HBRUSH WINAPI GetSysColorBrush(int index);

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
// lfPitchAndFamily: a pitch in the low bits, a family in the high ones; they
// choose the face when the face name is not installed.
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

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

// ---- Text (gdi) ----------------------------------------------------------------
//
// Text is Windows-1252 bytes drawn with the DC's font as one-bit hinted
// FreeType glyphs in the text colour. Every character has a cell: its advance
// (whole pixels, the same numbers for measuring and drawing) by the font's
// ascent plus descent; its ink stays inside the cell. In OPAQUE mode the cells
// are filled with the background colour first. A character the face lacks
// draws the face's missing-glyph shape. Lengths are byte counts; a negative
// count, or a nil text with a count, fails and draws nothing.

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;  // single lines only
constexpr UINT DT_BOTTOM = 0x0008;   // single lines only
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;  // tab stops every 8 average character widths
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// The LOGFONTA of the arguments (the face name cut to LF_FACESIZE - 1 bytes).
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face);
// The reference point (x, y), or the current position with TA_UPDATECP, is
// placed by the DC's text alignment.
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
// ETO_OPAQUE fills `rect` with the background colour, ETO_CLIPPED keeps the
// text inside it; `widths` (count entries) places each next character.
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* widths);
// Draws or, with DT_CALCRECT, measures (right and bottom set, nothing drawn)
// text in a rectangle; count -1 reads up to the NUL. Without DT_NOPREFIX "&x"
// underlines x and "&&" shows one "&". Lines end at CR, LF or CR LF unless
// DT_SINGLELINE; DT_WORDBREAK breaks them between words to fit the width.
// Answers the height of the text (with DT_VCENTER or DT_BOTTOM the offset
// from the top of the rectangle to the bottom of the text), 0 on failure.
int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL WINAPI GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size);
// Also the number of characters that fit in maxExtent (fit) and the extent
// after each character (extents, count entries); either may be nil.
BOOL WINAPI GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT extents,
                                  LPSIZE size);
// The advances of the characters first .. last (at most 255).
BOOL WINAPI GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths);
// Copies the family name of the DC's font (cut to count - 1 bytes) and answers
// the bytes copied with the NUL; with a nil buffer the size needed.
int WINAPI GetTextFaceA(HDC dc, int count, LPSTR face);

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
// its class, styles, id, parent, owner, text, words and rectangles in screen
// pixels, so a destroyed or foreign handle is refused
// (ERROR_INVALID_WINDOW_HANDLE). Classes, creation, the loop, input and
// placement follow in the sections below.

using INT_PTR = std::intptr_t;

constexpr WORD LOWORD(UINT_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr LRESULT MAKELRESULT(WORD low, WORD high) { return MAKELPARAM(low, high); }
// The signed coordinates of a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(LOWORD(static_cast<UINT_PTR>(value))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>(HIWORD(static_cast<UINT_PTR>(value))); }

// Messages.
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
// The screen palette: a window may realise its own (WM_QUERYNEWPALETTE), or
// another window (wParam) changed the system palette.
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
// Scroll-bar codes (the low word of WM_HSCROLL and WM_VSCROLL's wParam).
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_ENDSCROLL = 8;
// The input method's notes: its candidate list opens and closes.
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr WPARAM IMN_CLOSECANDIDATE = 4;
constexpr WPARAM IMN_OPENCANDIDATE = 5;
// The MDI client's messages.
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIICONARRANGE = 0x0228;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr WPARAM MDITILE_VERTICAL = 0x0000;
constexpr WPARAM MDITILE_HORIZONTAL = 0x0001;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WORD BN_CLICKED = 0;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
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
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;

// GetSystemMetrics: the screen's size (the GDI screen surface, settable by
// tests), SM_SWAPBUTTON (non-zero while the mouse buttons are swapped) and the
// metrics of Windows NT 4.00 at 96 dpi (the table in the folder's README).
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// The active top-level window of this program; nil while none is active.
HWND WINAPI GetActiveWindow();

// Calls the window's procedure at once (re-entrant) and answers its result;
// 0 for a handle that names no window.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Enabling answers whether the window was disabled before (WM_ENABLE tells
// the window); a disabled window loses the focus.
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND window);
// The window with the keyboard focus (nil: none); SetFocus answers the one
// that had it (WM_KILLFOCUS to it, then WM_SETFOCUS to the new one) and
// activates the new one's top-level window. A disabled window takes no focus.
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus();
// A child's parent; a top-level window's owner (nil when it has none).
HWND WINAPI GetParent(HWND window);
int WINAPI GetDlgCtrlID(HWND window);
// Screen pixels, right and bottom exclusive.
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
// Moves, sizes, shows or hides the window and places it in the z-order (see
// "Placement and visibility" below).
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
int WINAPI GetSystemMetrics(int index);

// ---- The message queue and the input state (user) ------------------------------
//
// One queue for the program's thread: posted messages and input wait there in
// the order they arrived, each with the tick count (GetTickCount) and the
// cursor's screen position; WM_PAINT (for a window with an update region) and
// WM_TIMER are made when nothing else waits. Destroying a window drops its
// messages. Headless, input comes from tests (winapi_testing.h).

constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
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
constexpr UINT PM_NOYIELD = 0x0002;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};
using LPMSG = MSG*;

// Posts to a live window, or to the thread (nil); FALSE
// (ERROR_INVALID_WINDOW_HANDLE) for a handle that names none.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first message to deliver for the window (nil: any window of the thread)
// whose number lies in [first, last] (0 and 0: any): posted and input messages
// in arrival order, then WM_QUIT, then WM_PAINT, then a due WM_TIMER. Copied out
// and, with PM_REMOVE, taken off the queue (WM_PAINT stays until the window is
// validated). FALSE when there is none.
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
// Destroys the window, its children and its owned windows (WM_DESTROY parent
// first, WM_NCDESTROY children first), with their messages, timers, capture and
// focus.
BOOL WINAPI DestroyWindow(HWND window);

// Virtual keys.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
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
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;
constexpr int VK_F4 = 0x73;
constexpr int VK_F6 = 0x75;
constexpr int VK_F10 = 0x79;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
constexpr int VK_OEM_1 = 0xBA;       // ;:
constexpr int VK_OEM_PLUS = 0xBB;    // =+
constexpr int VK_OEM_COMMA = 0xBC;   // ,<
constexpr int VK_OEM_MINUS = 0xBD;   // -_
constexpr int VK_OEM_PERIOD = 0xBE;  // .>
constexpr int VK_OEM_2 = 0xBF;       // /?
constexpr int VK_OEM_3 = 0xC0;       // `~
constexpr int VK_OEM_4 = 0xDB;       // [{
constexpr int VK_OEM_5 = 0xDC;       // \|
constexpr int VK_OEM_6 = 0xDD;       // ]}
constexpr int VK_OEM_7 = 0xDE;       // '"
// The key's state at this moment on the device: the high bit set while it is
// held, bit 0 when it was pressed since the last call asked (which clears it).
// Mouse buttons are the physical ones (VK_LBUTTON is the left button even
// when the buttons are swapped).
SHORT WINAPI GetAsyncKeyState(int key);

constexpr int SM_SWAPBUTTON = 23;

// ---- Dialogs (user) -------------------------------------------------------------
//
// ELF has no resource section, so a dialog template is an RT_DIALOG entry of
// the module's table whose bytes are one WinDialogTemplate (size
// sizeof(WinDialogTemplate), version WIN_DIALOG_TEMPLATE_VERSION), with the
// controls as a list. Coordinates are dialog units, 2 screen pixels each way;
// a dialog sits at its template position on the screen (controls inside it).
// Control classes: the system controls ("BUTTON", "STATIC", "EDIT",
// "LISTBOX", "COMBOBOX", "SCROLLBAR"; see "System controls" below).
//
// DialogBoxParamA makes the dialog and its controls, sends WM_INITDIALOG with
// the parameter, then runs the modal loop (every message through
// IsDialogMessageA) and plays the test's script of clicks (winapi_testing.h)
// until EndDialog is called; a dialog no script was given for is logged and
// cancelled (WM_COMMAND with IDCANCEL, then ended with IDCANCEL if its
// procedure did not end it). A scripted click is a press and a release at the
// control's centre, which the control's own logic answers (an auto check box
// toggles, an auto radio button checks itself and clears its group, then
// WM_COMMAND (id, BN_CLICKED)); a disabled control or a static takes none.

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct WinDialogItem {
    LPCSTR className = nullptr;  // a system control class; nil: "STATIC"
    LPCSTR text = nullptr;
    WORD id = 0;
    DWORD style = 0;             // WS_ and the class's own bits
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

// In-memory dialog templates in Windows' form: a DLGTEMPLATE (little-endian,
// two-byte packing), the menu, class and title (each 0x0000, 0xFFFF and an
// ordinal, or a NUL-terminated UTF-16 string; the title a string), with
// DS_SETFONT a point size and a face name, then `cdit` DLGITEMTEMPLATEs, each
// on a four-byte boundary, with its class (0xFFFF and an ordinal 0x80-0x85,
// or a name), its text and a word giving the size of its creation data. The
// template must lie in a global block (GlobalAlloc): the reader reads no byte
// past the block's GlobalSize and refuses (-1, nil) a template that does not
// fit it, names a class ordinal it does not know or ends inside a string.
// Coordinates are dialog units: x · base x / 4 and y · base y / 8 pixels, the
// base units GetDialogBaseUnits answers or, with DS_SETFONT, the font's.
// cx and cy give the client area; x and y place it in the owner's client area,
// or on the screen with DS_ABSALIGN. "button", "edit" and the other system
// class names are compared without regard to case.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;
constexpr DWORD DS_ABSALIGN = 0x00000001;
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD DS_CENTER = 0x00000800;
// Modal: as DialogBoxParamA (the same loop and scripts), answering -1 for a
// template it refuses.
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC procedure, LPARAM parameter);
// Modeless: the dialog after WM_INITDIALOG, shown when the template says
// WS_VISIBLE; the program's loop hands its messages to IsDialogMessageA.
HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC procedure, LPARAM parameter);

// ---- Common dialogs: colour (comdlg) -------------------------------------------
//
// ChooseColorA shows the stand-in's own small dialog (the sixteen custom
// colours, red, green and blue fields of 0-255, a swatch, OK and Cancel)
// through the dialog loop: hidden and scripted headless
// (WinTestScriptColorDialog), shown on a display. The hook
// (CC_ENABLEHOOK) gets WM_INITDIALOG with the record and then every
// message first (a non-zero answer takes it). A record of another size is
// refused (CDERR_STRUCTSIZE); 36, the size of 32-bit Windows' record, is
// taken as well.

using LPCCHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
struct CHOOSECOLORA {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    HWND hInstance = nullptr;
    COLORREF rgbResult = 0;
    COLORREF* lpCustColors = nullptr;
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    LPCCHOOKPROC lpfnHook = nullptr;
    LPCSTR lpTemplateName = nullptr;
};
using LPCHOOSECOLORA = CHOOSECOLORA*;
constexpr DWORD CC_RGBINIT = 0x0001;
constexpr DWORD CC_FULLOPEN = 0x0002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;
constexpr DWORD CC_SHOWHELP = 0x0008;
constexpr DWORD CC_ENABLEHOOK = 0x0010;
constexpr DWORD CC_SOLIDCOLOR = 0x0080;
constexpr DWORD CC_ANYCOLOR = 0x0100;
// The dialog's controls: the custom colours are 720-735 (owner-drawn buttons).
constexpr int COLOR_RED = 706;
constexpr int COLOR_GREEN = 707;
constexpr int COLOR_BLUE = 708;
constexpr int COLOR_CURRENT = 709;
constexpr int COLOR_CUSTOM1 = 720;
// TRUE when the user chose a colour (in rgbResult); FALSE when cancelled or
// refused (CommDlgExtendedError tells which: 0 for a cancel).
BOOL WINAPI ChooseColorA(LPCHOOSECOLORA choose);
// The error of the last common dialog that failed; 0 after a cancel or a success.
DWORD WINAPI CommDlgExtendedError();
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;

// ---- Common dialogs: open and save (comdlg) ------------------------------------
//
// GetOpenFileNameA and GetSaveFileNameA show the stand-in's own dialog made of
// its controls (hidden and scripted headless, shown on a display): the folder,
// its entries (folders first, ".." to go up, files by the chosen filter's
// patterns), the name edit 1152, the type combo box 1136, OK, Cancel and,
// with OFN_SHOWHELP, Help 1038. With OFN_EXPLORER and OFN_ENABLEHOOK the hook
// is the procedure of a child dialog (the template named with
// OFN_ENABLETEMPLATE, else an empty one) and gets WM_INITDIALOG with the
// record, WM_NOTIFY with OFNOTIFY and the registered messages
// "commdlg_LBSelChangedNotify" and "commdlg_FileNameOK"; it asks the dialog
// with the CDM_ messages (sent to its parent). A record of another size than
// ours or 76 (32-bit Windows') is refused (CDERR_STRUCTSIZE).

constexpr UINT WM_NOTIFY = 0x004E;
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
using LPOFNHOOKPROC = UINT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
struct OPENFILENAMEA {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpstrFilter = nullptr;
    LPSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    LPSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCSTR lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    LPCSTR lpTemplateName = nullptr;
};
using LPOPENFILENAMEA = OPENFILENAMEA*;
struct OFNOTIFYA {
    NMHDR hdr;
    LPOPENFILENAMEA lpOFN = nullptr;
    LPSTR pszFile = nullptr;
};
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
// The notifications (OFNOTIFY's code) and the hook's questions to the dialog.
constexpr UINT CDN_FIRST = static_cast<UINT>(-601);
constexpr UINT CDN_INITDONE = CDN_FIRST;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_HELP = CDN_FIRST - 4;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;
constexpr UINT CDM_GETSPEC = 0x0464;
constexpr UINT CDM_GETFILEPATH = 0x0465;
constexpr UINT CDM_GETFOLDERPATH = 0x0466;
constexpr UINT CDM_SETCONTROLTEXT = 0x0468;
constexpr UINT CDM_HIDECONTROL = 0x0469;
constexpr UINT CDM_SETDEFEXT = 0x046A;
constexpr WORD CD_LBSELCHANGE = 0;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
// The dialog's controls.
constexpr int kFileNameEdit = 1152;
constexpr int kFileList = 1120;
constexpr int kFileTypeCombo = 1136;
constexpr int kFileHelpButton = 1038;
constexpr int kFileFolderText = 1088;
constexpr int kFileTemplatePlaceholder = 1119;
constexpr int kFolderList = 1121;       // the old style's folders
constexpr int kFileDriveCombo = 1137;   // the old style's drives
constexpr int kFileReadOnlyBox = 1040;
// TRUE with the chosen path in lpstrFile; FALSE when cancelled (error 0) or
// failed (CommDlgExtendedError: FNERR_BUFFERTOOSMALL with the size needed in
// lpstrFile's first two bytes).
BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA record);
BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA record);

// ---- System controls (user) ------------------------------------------------
//
// The stand-in's own control classes, registered as system classes:
// "BUTTON", "STATIC", "SCROLLBAR", "EDIT", "LISTBOX", "COMBOBOX" and the
// drop-down list "ComboLBox". Each paints only its own window in the
// Windows 4.00 look, asks its parent for colours with WM_CTLCOLOR*, keeps the
// font of WM_SETFONT and reports to its parent with WM_COMMAND (the
// notification in the high word of wParam, the control in lParam).

constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_GETDLGCODE = 0x0087;
// The colours of a control (wParam its DC, lParam its window), asked of its
// parent; the answer is the brush of the background.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Messages a dialog procedure answers with its own value (not DWL_MSGRESULT).
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Buttons.
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BST_INDETERMINATE = 2;
constexpr UINT BST_PUSHED = 4;
constexpr UINT BST_FOCUS = 8;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr WORD BN_DOUBLECLICKED = 5;

// Statics.
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD SS_NOTIFY = 0x100;
constexpr UINT STM_SETICON = 0x0170;
constexpr UINT STM_GETICON = 0x0171;
constexpr WORD STN_CLICKED = 0;

// Scroll bars: the SCROLLBAR control (SB_CTL) and the WS_HSCROLL and
// WS_VSCROLL bars of other windows (SB_HORZ, SB_VERT). A bar never moves its
// own thumb: it reports to its parent, which sets the position.
constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr WORD SB_LINELEFT = SB_LINEUP;
constexpr WORD SB_LINERIGHT = SB_LINEDOWN;
constexpr WORD SB_PAGELEFT = SB_PAGEUP;
constexpr WORD SB_PAGERIGHT = SB_PAGEDOWN;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_LTUP = 1;
constexpr UINT ESB_DISABLE_RTDN = 2;
constexpr UINT ESB_DISABLE_BOTH = 3;
constexpr UINT SIF_RANGE = 0x01;
constexpr UINT SIF_PAGE = 0x02;
constexpr UINT SIF_POS = 0x04;
constexpr UINT SIF_DISABLENOSCROLL = 0x08;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// The position answered is the previous one; a position is kept inside
// min .. max - max(page - 1, 0) and a page inside 0 .. max - min + 1. The
// calls on SB_CTL go to the SCROLLBAR control itself, on SB_HORZ and SB_VERT
// to the numbers of the window's own bars.
int WINAPI SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int WINAPI GetScrollPos(HWND window, int bar);
BOOL WINAPI SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum);
int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);
BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows);
BOOL WINAPI ShowScrollBar(HWND window, int bar, BOOL show);

// Edits.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_ERRSPACE = 0x0500;
constexpr WORD EN_MAXTEXT = 0x0501;

// List boxes.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;  // the bar stays, disabled, while everything fits
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// Combo boxes.
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_SETEXTENDEDUI = 0x0155;
constexpr UINT CB_GETEXTENDEDUI = 0x0156;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// Owner-drawn items: WM_MEASUREITEM and WM_DRAWITEM to the control's parent
// (for ODT_MENU the window that tracks the menu; hwndItem is then the menu).
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    UINT_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    HDC hDC = nullptr;
    RECT rcItem{};
    UINT_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// The in-process clipboard (user_clipboard.cpp): blocks are global memory
// handles the clipboard owns once set. CF_TEXT is NUL-terminated
// Windows-1252 text; text without a NUL is read up to its block's end.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_DIB = 8;
BOOL WINAPI OpenClipboard(HWND owner);
BOOL WINAPI CloseClipboard();
BOOL WINAPI EmptyClipboard();
HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
HANDLE WINAPI GetClipboardData(UINT format);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
// One number from 0xC000 for each name (without regard to case).
UINT WINAPI RegisterClipboardFormatA(LPCSTR name);
HWND WINAPI GetClipboardOwner();

// The dialog keyboard: Tab and Shift+Tab through WS_TABSTOP controls, the
// arrows inside a group, Return (the default button, else IDOK), Escape
// (IDCANCEL) and Alt+mnemonic. TRUE when the message was the dialog's.
constexpr UINT DM_GETDEFID = 0x0400;  // WM_USER
constexpr UINT DM_SETDEFID = 0x0401;
constexpr WORD DC_HASDEFID = 0x534B;
BOOL WINAPI IsDialogMessageA(HWND dialog, MSG* message);
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// A short highlight of the window's caption; headless it is only counted
// (WinTestFlashCount).
BOOL WINAPI FlashWindow(HWND window, BOOL invert);

// Help (help.cpp): no help viewer is present. Each call is recorded
// (WinTestHelpCalls) and answers FALSE.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_PARTIALKEY = 0x0105;
BOOL WINAPI WinHelpA(HWND window, LPCSTR helpFile, UINT command, UINT_PTR data);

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
// the bytes copied. A nil key lists the section's keys, each ended by a NUL and
// the list by another (the answer leaves the last NUL out).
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

// ---- Window classes (user) -------------------------------------------------------
//
// A class is found by name without regard to case: the program's own (by
// instance) before a global (CS_GLOBALCLASS) or system one, so a program-local
// class shadows a system class of the same name. The stand-in's own classes
// ("#32770" dialogs, "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX",
// "SCROLLBAR", "MDICLIENT") are system classes.

#define CALLBACK

struct HICON__ {};
using HICON = HICON__*;
using HCURSOR = HICON;  // cursors and icons are one kind of object, as in Windows
struct HMENU__ {};
using HMENU = HMENU__*;
using ATOM = WORD;
using ULONG_PTR = std::uintptr_t;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

struct WNDCLASSA {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;  // a brush, or a COLOR_* index + 1
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};
struct WNDCLASSEXA {
    UINT cbSize = sizeof(WNDCLASSEXA);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

constexpr int GCL_MENUNAME = -8;
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCL_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCL_HICONSM = -34;

constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_POPUP_ALREADY_ACTIVE = 1446;
constexpr DWORD ERROR_INVALID_CURSOR_HANDLE = 1402;
constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_INVALID_ICON_HANDLE = 1414;

// Registering a name the instance (or the system) already has fails
// (ERROR_CLASS_ALREADY_EXISTS). Answers the class atom, 0 on failure.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass);
// Fails while windows of the class exist (ERROR_CLASS_HAS_WINDOWS).
BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE instance);
BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* windowClass);
BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR name, WNDCLASSEXA* windowClass);
// The class name as it was registered, cut to size - 1 bytes; the bytes copied.
int WINAPI GetClassNameA(HWND window, LPSTR name, int size);
// GCL_ values or an offset of the class's extra bytes; 0 (ERROR_INVALID_INDEX)
// for an offset outside them.
DWORD WINAPI GetClassLongA(HWND window, int index);
DWORD WINAPI SetClassLongA(HWND window, int index, LONG value);
ULONG_PTR WINAPI GetClassLongPtrA(HWND window, int index);
ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value);

// ---- Creating windows and their words (user) ------------------------------------

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
// WM_SETICON (ICON_SMALL or ICON_BIG, the icon) answers the icon replaced;
// the caption's system box shows the small icon, else the big one, else the
// class's.
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
// wParam 1 paints the whole frame, else it is a region in screen pixels.
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_USER = 0x0400;

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCTA {
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] the new window rectangle (parent
// client coordinates), to be replaced by the new client rectangle.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

// The window's words (Get/SetWindowLong): the negative GWL_ indices or an
// offset of the class's extra window bytes (4 bytes at any offset up to
// cbWndExtra - 4; the Ptr forms 8 bytes). Dialog windows also have DWL_ words.
constexpr int GWL_WNDPROC = -4;
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
constexpr int GWLP_WNDPROC = GWL_WNDPROC;
constexpr int GWLP_HINSTANCE = GWL_HINSTANCE;
constexpr int GWLP_HWNDPARENT = GWL_HWNDPARENT;
constexpr int GWLP_ID = GWL_ID;
constexpr int GWLP_USERDATA = GWL_USERDATA;
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;
constexpr int DLGWINDOWEXTRA = 30;

// Sends WM_GETMINMAXINFO, WM_NCCREATE (a CREATESTRUCTA whose lpCreateParams
// is `parameter`), WM_NCCALCSIZE, WM_CREATE (-1 destroys the window and
// answers nil), then WM_SIZE and WM_MOVE; WS_VISIBLE shows the window after.
// CW_USEDEFAULT cascades top-level windows. `menu` is a child's id.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, parameter);
}
BOOL WINAPI IsWindow(HWND window);
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
// GWL_WNDPROC subclasses (answering the previous procedure); GWL_STYLE,
// GWL_EXSTYLE, GWL_ID, GWL_USERDATA, GWL_HINSTANCE, GWL_HWNDPARENT (the owner
// of a top-level window). Answers the previous value, 0 with
// ERROR_INVALID_INDEX for an index outside the window's words.
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of every message the stand-in knows (the folder's README).
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The dialogs' default procedure: the dialog procedure first, then DefWindowProcA.
LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The MDI client ("MDICLIENT"): WM_CREATE's lpCreateParams is a
// CLIENTCREATESTRUCT; WM_MDICREATE's lParam an MDICREATESTRUCTA, which
// reaches the child's WM_NCCREATE as its lpCreateParams.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu = nullptr;
    UINT idFirstChild = 0;
};
struct MDICREATESTRUCTA {
    LPCSTR szClass = nullptr;
    LPCSTR szTitle = nullptr;
    HANDLE hOwner = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    LPARAM lParam = 0;
};
// The frame's default procedure (WM_SIZE fills the client area with the MDI
// client; the command of a child's id activates it) and the children's.
LRESULT WINAPI DefFrameProcA(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefMDIChildProcA(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
// One number from 0xC000 for each name (without regard to case); 0 for nil or "".
UINT WINAPI RegisterWindowMessageA(LPCSTR name);
HWND WINAPI GetDesktopWindow();
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
int WINAPI GetWindowTextA(HWND window, LPSTR text, int size);
int WINAPI GetWindowTextLengthA(HWND window);

// System commands (WM_SYSCOMMAND wParam, the low four bits masked off).
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_NEXTWINDOW = 0xF040;
constexpr UINT SC_PREVWINDOW = 0xF050;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;
constexpr UINT SC_TASKLIST = 0xF130;
constexpr UINT SC_VSCROLL = 0xF070;  // a press on a window's own bar (plus its hit code)
constexpr UINT SC_HSCROLL = 0xF080;

// WM_NCHITTEST answers.
constexpr int HTERROR = -2;
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTGROWBOX = 4;
constexpr int HTSIZE = HTGROWBOX;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTMINBUTTON = 8;
constexpr int HTMAXBUTTON = 9;
constexpr int HTZOOM = HTMAXBUTTON;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;
constexpr int HTCLOSE = 20;
// WM_NCCALCSIZE: the whole window is redrawn after a size change.
constexpr LRESULT WVR_REDRAW = 0x0300;

// WM_MOUSEACTIVATE answers and WM_ACTIVATE codes.
constexpr int MA_ACTIVATE = 1;
constexpr int MA_ACTIVATEANDEAT = 2;
constexpr int MA_NOACTIVATE = 3;
constexpr int MA_NOACTIVATEANDEAT = 4;
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// ---- The message loop and timers (user) --------------------------------------------

using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);

// Waits for the next message (headless: sleeps until the next timer is due,
// or with the test clock stopped moves the clock to it; a wait that nothing
// can end prints one line on stderr and aborts). FALSE for WM_QUIT, -1 for a
// window filter that names no window.
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last);
void WINAPI PostQuitMessage(int exitCode);
// Posts WM_CHAR (WM_SYSCHAR) for a key-down (system key-down) message with a
// character, taken before anything else queued. Non-zero for key messages.
BOOL WINAPI TranslateMessage(const MSG* message);
// Calls the window's procedure, or a WM_TIMER's timer procedure.
LRESULT WINAPI DispatchMessageA(const MSG* message);
// The time and the cursor's screen position of the last message taken.
LONG WINAPI GetMessageTime();
DWORD WINAPI GetMessagePos();
// A window timer is named by its window and id (setting it again replaces it);
// a timer without a window gets a new id. WM_TIMER is made when the timer is
// due and nothing else waits, once however late; the period runs on from the
// due time. 0 on failure.
UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// Dropped files (shell_drop.cpp). A window that accepts them has
// WS_EX_ACCEPTFILES (DragAcceptFiles); a drop posts WM_DROPFILES with the
// drop's handle in wParam to the accepting window, which reads the names and
// gives the handle back with DragFinish. Drops come from WinTestDropFiles
// (drops from other X programs are not taken).
constexpr UINT WM_DROPFILES = 0x0233;
struct HDROP__ {};
using HDROP = HDROP__*;
void WINAPI DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF: the number of files. Else the name's length without the
// NUL for a nil buffer, or the name cut to size - 1 bytes and a NUL and the
// bytes copied. 0 for a stale drop or an index past the end.
UINT WINAPI DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The point of the drop in the window's client coordinates.
BOOL WINAPI DragQueryPoint(HDROP drop, LPPOINT point);
void WINAPI DragFinish(HDROP drop);

// ---- Keyboard, mouse, capture, focus and activation (user) ------------------------

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// The key's state as the messages taken from the queue left it: the high bit
// while down, bit 0 toggled by each press (Caps Lock on).
SHORT WINAPI GetKeyState(int key);
// 256 bytes: 0x80 down, 0x01 toggled.
BOOL WINAPI GetKeyboardState(BYTE* state);
BOOL WINAPI SetKeyboardState(BYTE* state);
// Type 0: the key's scan code; 1: the key of a scan code; 2: the key's
// unshifted character (letters upper case), 0 when it has none.
UINT WINAPI MapVirtualKeyA(UINT code, UINT type);
// The Windows-1252 character of the key with that key state (US layout): 1
// with it in chars[0], 0 when the key has none.
int WINAPI ToAscii(UINT key, UINT scanCode, const BYTE* keyState, WORD* chars, UINT flags);
// The key of a character in the low byte, the shift state (1 Shift, 2 Ctrl) in
// the high byte; -1 when no key types it.
SHORT WINAPI VkKeyScanA(CHAR character);
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
UINT WINAPI GetDoubleClickTime();
// Answers whether the buttons were swapped before.
BOOL WINAPI SwapMouseButton(BOOL swap);

// All mouse messages go to the capture window, in its client coordinates.
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();
// Activation: WM_NCACTIVATE and WM_ACTIVATE to the window losing it and the
// one gaining it, WM_ACTIVATEAPP when the program gains or loses it.
HWND WINAPI SetActiveWindow(HWND window);
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI GetForegroundWindow();

// ---- Placement and visibility (user) --------------------------------------------------

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
// WM_SHOWWINDOW's lParam when an owner is minimised or restored: the default
// procedure hides its owned pop-ups and shows them again.
constexpr LPARAM SW_PARENTCLOSING = 1;
constexpr LPARAM SW_PARENTOPENING = 3;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

constexpr UINT WPF_SETMINPOSITION = 0x0001;
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

struct HDWP__ {};
using HDWP = HDWP__*;
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM data);

// Answers whether the window was visible before.
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI IsIconic(HWND window);
BOOL WINAPI IsZoomed(HWND window);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Answers the previous parent.
HWND WINAPI SetParent(HWND window, HWND parent);
HWND WINAPI GetWindow(HWND window, UINT command);
HWND WINAPI GetNextWindow(HWND window, UINT command);
HWND WINAPI GetTopWindow(HWND window);
BOOL WINAPI IsChild(HWND parent, HWND window);
// Top-level windows in z-order; children depth first. A FALSE answer stops.
BOOL WINAPI EnumWindows(WNDENUMPROC procedure, LPARAM data);
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM data);
// A top-level window by class and title (nil: any), without regard to case.
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
HWND WINAPI WindowFromPoint(POINT point);
// The child (or the parent itself) of a point in the parent's client coordinates.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// Maps from one window's client coordinates to another's (nil: the screen);
// answers the offset, x in the low word, y in the high word.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
// A batch of placements made by EndDeferWindowPos in the order given.
HDWP WINAPI BeginDeferWindowPos(int count);
HDWP WINAPI DeferWindowPos(HDWP batch, HWND window, HWND insertAfter, int x, int y, int width, int height,
                           UINT flags);
BOOL WINAPI EndDeferWindowPos(HDWP batch);

// ---- Metrics (user, kernel) -------------------------------------------------------------

constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMINIMIZED = 57;
constexpr int SM_CYMINIMIZED = 58;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;

// 8 × 16: the width in the low word, the height in the high word.
LONG WINAPI GetDialogBaseUnits();
// number × numerator / denominator rounded to the nearest (halves away from
// 0) in 64 bits; -1 when denominator is 0 or the result does not fit.
int WINAPI MulDiv(int number, int numerator, int denominator);

// ---- Hooks, caret and cursors (user) ------------------------------------------------

struct HHOOK__ {};
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_MSGFILTER = -1;
// Modal loops' codes for the message filter.
constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MESSAGEBOX = 1;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_SIZE = 4;
constexpr int MSGF_SCROLLBAR = 5;

// WH_MSGFILTER for the program's thread only (`thread` 0 or this thread);
// the newest hook is called first. lParam of the call is the MSG.
HHOOK WINAPI SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE module, DWORD thread);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Calls the filter chain; TRUE when a hook swallowed the message.
BOOL WINAPI CallMsgFilterA(LPMSG message, int code);

// One caret for the thread, owned by a window; a new caret replaces the old
// one hidden. `bitmap` nil: a solid block, (HBITMAP)1: a grey one.
BOOL WINAPI CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL WINAPI DestroyCaret();
BOOL WINAPI SetCaretPos(int x, int y);
BOOL WINAPI GetCaretPos(LPPOINT point);
// Hiding counts: a caret shows again after as many ShowCaret calls.
BOOL WINAPI ShowCaret(HWND window);
BOOL WINAPI HideCaret(HWND window);
UINT WINAPI GetCaretBlinkTime();

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

inline LPCSTR const IDC_ARROW = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCEA(32516);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCEA(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCEA(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCEA(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCEA(32645);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCEA(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCEA(32648);
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);

// The system's shapes (nil instance and an IDC_ or IDI_ value); nil
// (ERROR_RESOURCE_NAME_NOT_FOUND) otherwise: the program's own cursors are
// not resources of this kind. Shared shapes are never destroyed.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
// The system's icons as LoadCursorA's shapes, or a module's icon entry
// (RT_ICON, WinIconResource) by id or name: the same shared icon each time.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
// A cursor of width × height pixels from its AND and XOR planes (rows of
// whole 16-bit words, one bit a pixel).
HCURSOR WINAPI CreateCursor(HINSTANCE instance, int hotX, int hotY, int width, int height, LPCVOID andPlane,
                            LPCVOID xorPlane);
BOOL WINAPI DestroyCursor(HCURSOR cursor);
HICON WINAPI CreateIconIndirect(ICONINFO* info);
BOOL WINAPI DestroyIcon(HICON icon);
// Draws the icon (or cursor) at SM_CXICON x SM_CYICON with its top-left
// corner at (x, y): the mask ANDed into the DC's pixels, then the colour (or
// XOR plane) XORed.
BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
// Answers the previous cursor; nil hides it.
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();

// ---- Menus (user) -------------------------------------------------------------------
//
// A menu is a record of the stand-in in one handle table, so a destroyed or
// foreign handle is refused (ERROR_INVALID_MENU_HANDLE). Items are addressed by
// command (MF_BYCOMMAND, searched through the sub-menus too) or by position
// (MF_BYPOSITION). A window's menu bar (SetMenu) is drawn in its non-client
// area; a pop-up is a window of the class "#32768" while it is open.

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_END = 0x0080;  // templates: the last item of its level
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_MOUSESELECT = 0x8000;

constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;


HMENU WINAPI CreateMenu();
HMENU WINAPI CreatePopupMenu();
// Destroys the menu and the sub-menus its items open.
BOOL WINAPI DestroyMenu(HMENU menu);
BOOL WINAPI IsMenu(HMENU menu);
// `item` is a text (MF_STRING), the item data (MF_OWNERDRAW) or a bitmap
// (MF_BITMAP); `id` is the sub-menu's handle with MF_POPUP.
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item);
// Before the item at `position` (by command or position; -1 by position appends).
BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
BOOL WINAPI ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR item);
// DeleteMenu destroys the sub-menu the item opens; RemoveMenu keeps it.
BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags);
// The item's previous MF_GRAYED | MF_DISABLED (or MF_CHECKED) bits; -1 when
// there is no such item.
BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check);
int WINAPI GetMenuItemCount(HMENU menu);
// -1 for an item that opens a sub-menu or for no item.
UINT WINAPI GetMenuItemID(HMENU menu, int position);
int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int size, UINT flags);
HMENU WINAPI GetSubMenu(HMENU menu, int position);
// The item's flags (a sub-menu's: its item count in the high byte); -1 for none.
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU WINAPI GetMenu(HWND window);
BOOL WINAPI SetMenu(HWND window, HMENU menu);
BOOL WINAPI DrawMenuBar(HWND window);
// The screen rectangle of a bar's title (or of an item of an open pop-up).
BOOL WINAPI GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect);
// The window's own copy of the system menu (made on the first call); TRUE
// destroys the copy and answers nil.
HMENU WINAPI GetSystemMenu(HWND window, BOOL revert);
// An RT_MENU entry in Windows' template form (a version and offset word, then
// items: a flags word, a command word unless MF_POPUP, a NUL-ended UTF-16
// text; MF_END ends a level). Malformed templates are refused (nil).
HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name);
// The same from template bytes of a known size; nil when malformed.
HMENU WinLoadMenuTemplate(const void* bytes, size_t size);
// Shows the pop-up at the screen point and runs the menu loop. The chosen
// command is posted to `window` as WM_COMMAND (WM_SYSCOMMAND for a system
// menu) unless TPM_RETURNCMD or TPM_NONOTIFY; with TPM_RETURNCMD the answer is
// the command (0: none), else TRUE. Every message of the loop passes the
// WH_MSGFILTER hooks with MSGF_MENU first.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND window, const RECT* rect);
BOOL WINAPI EndMenu();

// ---- Metafiles (gdi) -----------------------------------------------------------
//
// Memory metafiles only: CreateMetaFileA(nullptr) gives a DC whose pens,
// brushes, selection, deletion, fill mode, polygons and polylines are written
// as Windows metafile records instead of being painted (other calls draw on a
// 1 x 1 placeholder, as on a fresh memory DC). Coordinates are the caller's
// logical ones and must fit WMF's 16 bits, counts 32,767 points.
struct HMETAFILE__ {};
using HMETAFILE = HMETAFILE__*;

// The pen or brush a LOGPEN or LOGBRUSH describes (the styles CreatePen,
// CreateSolidBrush and CreateHatchBrush take, and BS_NULL).
HPEN WINAPI CreatePenIndirect(const LOGPEN* pen);
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush);
// Nil for a file name: only memory metafiles are made.
HDC WINAPI CreateMetaFileA(LPCSTR fileName);
// Ends the recording (the DC is gone) and answers the metafile; nil for a DC
// that is not a metafile DC.
HMETAFILE WINAPI CloseMetaFile(HDC dc);
// The size of the bits (header, records, end record) for a nil buffer, else
// copies them when `size` holds them all; 0 for a stale handle.
UINT WINAPI GetMetaFileBitsEx(HMETAFILE metafile, UINT size, LPVOID buffer);
BOOL WINAPI DeleteMetaFile(HMETAFILE metafile);
// Replays the pens, brushes, selection, deletion, fill mode, polygons and
// polylines onto the DC (other records are skipped). The DC's pen and brush
// are selected back and the objects the metafile made are deleted afterwards.
BOOL WINAPI PlayMetaFile(HDC dc, HMETAFILE metafile);
// A metafile made from a copy of `size` bytes of metafile bits (the 18-byte
// header, the records, the end record); nil unless the header and every
// record size are well formed and the end record lies within the bytes.
HMETAFILE WINAPI SetMetaFileBitsEx(UINT size, const BYTE* bits);

// What EnumMetaFile hands its callback: the object table (one entry per
// object the header declares, at most one per record the bits can hold) and
// one record at a time, a copy the callback may read as far as rdSize words.
struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
using LPHANDLETABLE = HANDLETABLE*;
struct METARECORD {
    DWORD rdSize;  // in 16-bit words, these three fields included
    WORD rdFunction;
    WORD rdParm[1];
};
using LPMETARECORD = METARECORD*;
using MFENUMPROC = int(CALLBACK*)(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);
// Calls `proc` for every record before the end record, in order; FALSE when
// the callback answers 0 (the walk stops there) or for a stale handle.
BOOL WINAPI EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);

// ---- The display (user) -----------------------------------------------------------
//
// Headless is the default: windows paint into their surfaces and input comes
// from the test calls. Opening a display shows top-level windows on an X
// server. Nil `name` means $DISPLAY. TRUE when connected.
BOOL WINAPI WinOpenDisplay(LPCSTR name);
void WINAPI WinCloseDisplay();
BOOL WINAPI WinDisplayIsOpen();

// ---- Printers and print jobs (gdi) --------------------------------------------------
//
// Two built-in drivers: "KPRINT" draws raster pages, "KPRINTPS" also passes
// PostScript through (PASSTHROUGH, EPSPRINTING). WIN.INI starts with the
// [windows] device "Kestrin PNG Printer,KPRINT,FILE:" and [devices] entries for
// it and for "Kestrin PostScript Printer" (KPRINTPS). A printer context is Letter
// at 300 dpi unless a DEVMODE gives the paper and orientation; its printable
// page is the paper less a quarter inch on each side.
//
// A job (StartDocA) is a new folder "job-NNN" (the next free number, made
// exclusively) under $KESTRIN_PRINT_FOLDER, else "Kestrin Prints" in the home
// folder; each page (StartPage .. EndPage, white at first) becomes
// "page-NNN.png" there (8-bit RGB with its resolution), passthrough bytes go to
// "job.ps" exactly as sent, and AbortDoc removes the folder.
constexpr int HORZSIZE = 4;   // printable width in millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;    // printable width in pixels
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;   // the paper in pixels
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;  // the printable page's corner on it
constexpr int PHYSICALOFFSETY = 113;

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A5 = 11;
constexpr WORD DM_SPECVERSION = 0x0400;
// ExtDeviceMode's modes: 0 answers the size of the driver's device mode.
constexpr UINT DM_OUT_BUFFER = 2;

// The device mode in 32-bit Windows' layout (148 bytes); a driver's private
// bytes (dmDriverExtra of them) follow dmSize bytes.
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME] = {};
    WORD dmSpecVersion = 0;
    WORD dmDriverVersion = 0;
    WORD dmSize = 0;
    WORD dmDriverExtra = 0;
    DWORD dmFields = 0;
    short dmOrientation = 0;
    short dmPaperSize = 0;
    short dmPaperLength = 0;  // tenths of a millimetre
    short dmPaperWidth = 0;
    short dmScale = 0;        // percent
    short dmCopies = 0;
    short dmDefaultSource = 0;
    short dmPrintQuality = 0;
    short dmColor = 0;
    short dmDuplex = 0;
    short dmYResolution = 0;
    short dmTTOption = 0;
    short dmCollate = 0;
    BYTE dmFormName[CCHFORMNAME] = {};
    WORD dmLogPixels = 0;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFlags = 0;
    DWORD dmDisplayFrequency = 0;
    DWORD dmICMMethod = 0;
    DWORD dmICMIntent = 0;
    DWORD dmMediaType = 0;
    DWORD dmDitherType = 0;
    DWORD dmReserved1 = 0;
    DWORD dmReserved2 = 0;
};
using LPDEVMODEA = DEVMODEA*;

// A driver's ExtDeviceMode export (GetProcAddress of the driver module).
// Mode 0 answers the size of its device mode; DM_OUT_BUFFER fills `output`
// with the printer's current settings and answers IDOK.
using LPFNDEVMODE = int(WINAPI*)(HWND owner, HMODULE driver, LPDEVMODEA output, LPSTR device, LPSTR port,
                                 LPDEVMODEA input, LPSTR profile, UINT mode);

// "DIB" with `init` a packed DIB (header, colour table and pixels in one
// block, 1 to 32 bits, not compressed) makes a memory context that draws
// into those pixels: they hold what was drawn after GdiFlush and when the
// context is deleted; the block must outlive the context. "winspool" with a
// device name from [devices], or a printer driver's name, makes a printer
// context (`init` an optional DEVMODEA: DM_PAPERSIZE or DM_PAPERWIDTH and
// DM_PAPERLENGTH, DM_ORIENTATION). Nil for anything else.
HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* init);
// The system folder the drivers live in: "C:\WINDOWS\SYSTEM". Answers the
// length; with too small a buffer the size needed (NUL included).
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);

// The document's record: cbSize 20 (32-bit Windows') or sizeof(DOCINFOA).
struct DOCINFOA {
    int cbSize = 0;
    LPCSTR lpszDocName = nullptr;
    LPCSTR lpszOutput = nullptr;
    LPCSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};
constexpr int SP_ERROR = -1;
// The job's number (> 0), or SP_ERROR: a record of another size, a context
// that is no printer's or has a job open, or a job folder that cannot be made.
int WINAPI StartDocA(HDC dc, const DOCINFOA* info);
// A white page; SP_ERROR outside a job or with a page open.
int WINAPI StartPage(HDC dc);
// Writes the page; SP_ERROR when it cannot be written (the job stays open
// for AbortDoc).
int WINAPI EndPage(HDC dc);
// Ends the job (an open page is written first); SP_ERROR when a page or
// "job.ps" could not be written.
int WINAPI EndDoc(HDC dc);
// Ends the job and removes its folder.
int WINAPI AbortDoc(HDC dc);
// Escapes: QUERYESCSUPPORT (in: the escape's number as an int) answers 1 for
// those the driver does; PASSTHROUGH (in: a 16-bit count and that many bytes,
// all inside `inputSize`) appends the bytes to "job.ps" and answers the count;
// SP_ERROR otherwise. Unknown escapes answer 0.
constexpr int QUERYESCSUPPORT = 8;
constexpr int PASSTHROUGH = 19;
constexpr int EPSPRINTING = 33;
int WINAPI Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output);

// ---- The print dialog (comdlg) ------------------------------------------------------
//
// PrintDlgA over PRINTDLGA, DEVMODEA and DEVNAMES blocks (global memory).
// Headless it plays the script of WinTestScriptPrintDialog, else it is logged
// and cancelled. OK answers new DEVMODE (DM_ORIENTATION, DM_PAPERSIZE) and
// DEVNAMES blocks (the caller frees the ones it passed) and, with
// PD_RETURNDC, the printer's context; Cancel answers FALSE with the record
// unchanged. lStructSize is 66 (32-bit Windows') or sizeof(PRINTDLGA); any
// other is refused (CDERR_STRUCTSIZE).
constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
using LPPRINTHOOKPROC = UINT_PTR(CALLBACK*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
using LPSETUPHOOKPROC = LPPRINTHOOKPROC;
struct PRINTDLGA {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    HDC hDC = nullptr;
    DWORD Flags = 0;
    WORD nFromPage = 0;
    WORD nToPage = 0;
    WORD nMinPage = 0;
    WORD nMaxPage = 0;
    WORD nCopies = 0;
    HINSTANCE hInstance = nullptr;
    LPARAM lCustData = 0;
    LPPRINTHOOKPROC lpfnPrintHook = nullptr;
    LPSETUPHOOKPROC lpfnSetupHook = nullptr;
    LPCSTR lpPrintTemplateName = nullptr;
    LPCSTR lpSetupTemplateName = nullptr;
    HGLOBAL hPrintTemplate = nullptr;
    HGLOBAL hSetupTemplate = nullptr;
};
using LPPRINTDLGA = PRINTDLGA*;
// Offsets from the block's start of the three NUL-terminated names.
struct DEVNAMES {
    WORD wDriverOffset = 0;
    WORD wDeviceOffset = 0;
    WORD wOutputOffset = 0;
    WORD wDefault = 0;
};
BOOL WINAPI PrintDlgA(LPPRINTDLGA record);
