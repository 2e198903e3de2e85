// The stand-in's colour dialog: a scripted user types the colour or cancels,
// the hook sees the record first, and records of another size are refused.

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

struct HookSeen {
    LPARAM initRecord = 0;
    bool moved = false;
};
HookSeen gHookSeen;

UINT_PTR ColorHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        gHookSeen.initRecord = lParam;
        // A hook that moves the dialog, as the program's centring hook does.
        gHookSeen.moved = SetWindowPos(dialog, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER) != FALSE;
    }
    return 0;
}

class ColorDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        gHookSeen = HookSeen{};
        WinTestClearColorDialogs();
        WinTestClearDialogs();
        for (int i = 0; i < 16; ++i) custom_[i] = RGB(0, 0, i * 16);
        choose_.lStructSize = sizeof choose_;
        choose_.rgbResult = RGB(1, 2, 3);
        choose_.lpCustColors = custom_;
        choose_.Flags = CC_RGBINIT | CC_ENABLEHOOK;
        choose_.lpfnHook = ColorHook;
    }
    void TearDown() override {
        WinTestClearColorDialogs();
        WinTestClearDialogs();
    }
    COLORREF custom_[16];
    CHOOSECOLORA choose_;
};

TEST_F(ColorDialogs, AScriptedColourIsTypedIntoTheFieldsAndOkAnswersIt) {
    WinTestScriptColorDialog(RGB(0x12, 0x34, 0x56));
    EXPECT_TRUE(ChooseColorA(&choose_));
    EXPECT_EQ(choose_.rgbResult, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(gHookSeen.initRecord, reinterpret_cast<LPARAM>(&choose_));
    EXPECT_TRUE(gHookSeen.moved);
    ASSERT_EQ(WinTestColorDialogs().size(), 1u);
    EXPECT_EQ(WinTestColorDialogs()[0].initial, RGB(1, 2, 3));
    EXPECT_EQ(WinTestColorDialogs()[0].custom[15], RGB(0, 0, 240));
    EXPECT_TRUE(WinTestColorDialogs()[0].chosen);
    // The fields started from the record's colour (CC_RGBINIT).
    ASSERT_EQ(WinTestDialogs().size(), 1u);
    EXPECT_EQ(WinTestDialogs()[0].Control(COLOR_RED)->text, "1");
    EXPECT_EQ(WinTestDialogs()[0].Control(COLOR_BLUE)->text, "3");
}

TEST_F(ColorDialogs, CancelUnscriptedAndWrongSizesAnswerFalse) {
    WinTestScriptColorDialogCancel();
    EXPECT_FALSE(ChooseColorA(&choose_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(choose_.rgbResult, RGB(1, 2, 3));
    EXPECT_FALSE(ChooseColorA(&choose_));  // no script: logged and cancelled
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    choose_.lStructSize = 40;
    EXPECT_FALSE(ChooseColorA(&choose_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(ChooseColorA(nullptr));
}

}  // namespace
