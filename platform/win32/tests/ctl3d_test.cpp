/*
 * Checks that binding the 3D control library leaves nothing bound, active or loaded when the
 * library is absent, and that an abstract operation raises its error code.
 */
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "platform/win32/ctl3d.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/shell_state.h"
#include "platform/winapi/winapi_testing.h"

#include <gtest/gtest.h>

namespace win32_test {
namespace {

TEST(Ctl3d, WithoutTheLibraryEverythingStaysTwoDimensional) {
    const SIZE_T modules = WinTestLoadedModules();
    Win32ShellState().windowsVersion = 351;
    BindCtl3d();
    EXPECT_FALSE(IsCtl3dLoaded());
    EXPECT_EQ(Ctl3dBinding().registerInstance, nullptr);
    EXPECT_EQ(Ctl3dBinding().comboProc, nullptr);
    EXPECT_FALSE(IsCtl3dActive(true));
    UnbindCtl3d();
    EXPECT_EQ(WinTestLoadedModules(), modules);
    // The shell state is shared by the whole program, so the version set above is undone.
    Win32ShellState() = RWin32ShellState{};
}

TEST(Ctl3d, AnOperationWithoutABodyRaisesMinusThree) {
    EXPECT_EQ(RTryCatch([] { AbstractOperation(); }), kErrAbstractCall);
}

}  // namespace
}  // namespace win32_test
