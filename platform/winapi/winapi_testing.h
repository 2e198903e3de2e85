// Test controls of the Win32 stand-in. Only tests include this header.
#pragma once

#include "platform/winapi/winapi.h"

// Global memory: after `skip` more successful GlobalAlloc calls, the next
// `count` calls fail. Keep the window to the calls a test makes: the C++
// runtime and the test framework allocate through the same calls.
void WinTestFailGlobalAlloc(int skip, int count);
void WinTestClearGlobalAllocFailures();
// The figure GlobalMemoryStatus reports as available page file.
void WinTestSetAvailPageFile(SIZE_T bytes);
void WinTestResetAvailPageFile();
// Number of live global blocks, and the flags of the latest GlobalAlloc call.
SIZE_T WinTestLiveGlobalBlocks();
UINT WinTestLastGlobalAllocFlags();

// The version GetVersionExA reports (Windows NT 4.00 by default).
void WinTestSetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build);
void WinTestResetVersion();

// ---- Locale and profile strings ----------------------------------------------

// The system language (0x0409 by default). A language whose low byte is 0x11
// (Japanese) makes the ANSI code page 932, any other 1252.
void WinTestSetSystemLangID(LANGID language);
void WinTestResetSystemLangID();
// Sets a WIN.INI entry (nil value removes it), e.g. ("intl", "sDecimal", ",").
// Up to 16 entries of up to 63 bytes each; longer texts are cut.
void WinTestSetProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
void WinTestClearProfileStrings();
