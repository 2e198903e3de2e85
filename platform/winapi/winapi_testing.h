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

// ---- Files -------------------------------------------------------------------

enum class WinTestFileCall { kOpen, kCreate, kRead, kWrite, kSeek, kSetEnd, kSize, kClose, kMove, kDelete };
// After `skip` more successful calls of that kind, the next `count` fail.
void WinTestFailFileCall(WinTestFileCall call, int skip, int count);
void WinTestClearFileFailures();
// The Linux folder that a drive letter's root maps onto ("/" by default); nil resets it.
void WinTestSetDriveRoot(char drive, const char* linuxFolder);
// Open file handles, for leak checks.
SIZE_T WinTestOpenFileHandles();

// ---- Time --------------------------------------------------------------------

// The tick clock: WinTestSetTickCount makes GetTickCount answer that value
// until the test moves it (WinTestAdvanceTickCount, which sets the clock at its
// current value first when it runs free) or lets it run free again.
void WinTestSetTickCount(DWORD milliseconds);
void WinTestAdvanceTickCount(DWORD milliseconds);
void WinTestReleaseTickCount();
