// Headless dialogs: templates from a module's table, controls as windows, and
// a script of clicks in place of the user.

#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// What the test dialog's procedure saw.
struct DialogSeen {
    LPARAM initParameter = 0;
    std::vector<int> commands;
    bool centre = false;
    BOOL initAnswer = TRUE;
    bool endOnCancel = true;
};
DialogSeen gSeen;

INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            gSeen.initParameter = lParam;
            CheckRadioButton(dialog, 11, 13, 12);
            CheckRadioButton(dialog, 21, 22, 21);
            if (gSeen.centre) {
                RECT rect;
                GetWindowRect(dialog, &rect);
                SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) >> 1,
                             (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) >> 1, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER);
            }
            return gSeen.initAnswer;
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            gSeen.commands.push_back(LOWORD(wParam));
            if (LOWORD(wParam) == IDOK) {
                // The states as one value: a bit for each checked control.
                INT_PTR value = 0;
                const int ids[] = {11, 12, 13, 21, 22, 31, 41};
                for (int i = 0; i < 7; ++i)
                    if (IsDlgButtonChecked(dialog, ids[i]) == BST_CHECKED) value |= INT_PTR{1} << i;
                EndDialog(dialog, 1000 + value);
            } else if (LOWORD(wParam) == IDCANCEL && gSeen.endOnCancel) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        default: return FALSE;
    }
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = DialogSeen{};
        WinTestClearDialogs();
        module_ = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        WinTestClearDialogs();
        WinTestSetScreenSize(1024, 768);
        FreeLibrary(module_);
    }
    INT_PTR Show(LPARAM parameter = 77) {
        return DialogBoxParamA(module_, MAKEINTRESOURCEA(100), nullptr, TestDialogProc, parameter);
    }
    HMODULE module_ = nullptr;
};

TEST_F(Dialogs, AutoRadioGroupsAndCheckBoxesFollowClicksAndDisabledControlsIgnoreThem) {
    WinTestScriptDialog({13, 22, 31, 41, 51, IDOK});
    // 13 and 22 checked (each clears only its own group), 31 checked, 41 disabled.
    EXPECT_EQ(Show(), 1000 + (1 << 2 | 1 << 4 | 1 << 5));
    EXPECT_EQ(gSeen.initParameter, 77);
    // The disabled check box and the static sent nothing.
    EXPECT_EQ(gSeen.commands, (std::vector<int>{13, 22, 31, IDOK}));
    ASSERT_EQ(WinTestDialogs().size(), 1u);
    const WinTestDialogRecord& record = WinTestDialogs()[0];
    EXPECT_EQ(record.templateId, 100);
    EXPECT_EQ(record.caption, "Test Dialog");
    EXPECT_TRUE(record.scripted);
    EXPECT_EQ(record.result, 1000 + (1 << 2 | 1 << 4 | 1 << 5));
    // The states right after WM_INITDIALOG.
    ASSERT_NE(record.Control(12), nullptr);
    EXPECT_TRUE(record.Control(12)->checked);
    EXPECT_FALSE(record.Control(13)->checked);
    EXPECT_TRUE(record.Control(21)->checked);
    EXPECT_FALSE(record.Control(41)->enabled);
    EXPECT_TRUE(record.Control(31)->enabled);
    // WM_INITDIALOG answered TRUE: the first tab stop has the focus.
    EXPECT_TRUE(record.Control(11)->focused);
    EXPECT_FALSE(record.Control(IDOK)->focused);
}

TEST_F(Dialogs, ATwiceClickedCheckBoxIsClearAgainAndEndDialogsValueIsAnswered) {
    WinTestScriptDialog({31, 31, 12, IDOK, 13});
    EXPECT_EQ(Show(), 1000 + (1 << 1 | 1 << 3));
    // Nothing runs after EndDialog.
    EXPECT_EQ(gSeen.commands, (std::vector<int>{31, 31, 12, IDOK}));
}

TEST_F(Dialogs, ADialogCentresItselfOnTheSettableScreen) {
    WinTestSetScreenSize(801, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 801);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    gSeen.centre = true;
    gSeen.initAnswer = FALSE;
    WinTestScriptDialog({IDOK});
    Show();
    const RECT rect = WinTestDialogs().at(0).rect;
    // 210 × 90 dialog units are 420 × 180 pixels; (801 - 420) >> 1 = 190.
    EXPECT_EQ(rect.left, 190);
    EXPECT_EQ(rect.top, 210);
    EXPECT_EQ(rect.right - rect.left, 420);
    EXPECT_EQ(rect.bottom - rect.top, 180);
    // Answering FALSE leaves the focus where the procedure put it: nowhere.
    for (const auto& control : WinTestDialogs()[0].controls) EXPECT_FALSE(control.focused) << control.id;
}

TEST_F(Dialogs, AnUnscriptedDialogIsCancelled) {
    EXPECT_EQ(Show(), IDCANCEL);
    EXPECT_EQ(gSeen.commands, (std::vector<int>{IDCANCEL}));
    EXPECT_FALSE(WinTestDialogs().at(0).scripted);
    // A procedure that does not end on Cancel is ended with IDCANCEL all the same.
    gSeen = DialogSeen{};
    gSeen.endOnCancel = false;
    WinTestScriptDialog({31});
    EXPECT_EQ(Show(), IDCANCEL);
    EXPECT_EQ(gSeen.commands, (std::vector<int>{31, IDCANCEL}));
}

TEST_F(Dialogs, WindowsAreHandlesOfTheirOwnAndGoWithTheirDialog) {
    HWND seenDialog = nullptr;
    HWND seenControl = nullptr;
    static HWND* dialogOut;
    static HWND* controlOut;
    dialogOut = &seenDialog;
    controlOut = &seenControl;
    auto procedure = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG) return FALSE;
        *dialogOut = dialog;
        *controlOut = GetDlgItem(dialog, 31);
        EXPECT_EQ(GetParent(*controlOut), dialog);
        EXPECT_EQ(GetDlgCtrlID(*controlOut), 31);
        EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
        // A control sits inside its dialog: (10 + 8, 20 + 60) units.
        RECT rect;
        EXPECT_TRUE(GetWindowRect(*controlOut, &rect));
        EXPECT_EQ(rect.left, 36);
        EXPECT_EQ(rect.top, 160);
        EXPECT_EQ(SendMessageA(*controlOut, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        SendMessageA(*controlOut, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 31), BST_CHECKED);
        EXPECT_TRUE(EnableWindow(GetDlgItem(dialog, 41), TRUE));  // it was disabled
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 41)));
        EXPECT_EQ(SetFocus(GetDlgItem(dialog, 41)), nullptr);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 41));
        EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, 41), FALSE));
        EXPECT_EQ(GetFocus(), nullptr);  // a disabled window loses the focus
        EndDialog(dialog, 5);
        return FALSE;
    };
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(100), nullptr, procedure, 0), 5);
    ASSERT_NE(seenControl, nullptr);
    EXPECT_TRUE(WinTestDialogs().at(0).Control(31)->checked);
    // Both windows are gone: their handles are refused.
    EXPECT_FALSE(GetWindowRect(seenDialog, nullptr));
    RECT rect;
    EXPECT_FALSE(GetWindowRect(seenControl, &rect));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(EndDialog(seenDialog, 1));
}

TEST_F(Dialogs, AMissingTemplateOrProcedureAnswersMinusOne) {
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(999), nullptr, TestDialogProc, 0), -1);
    // Entry 101 is a dialog entry whose bytes are no template.
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(101), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(100), nullptr, nullptr, 0), -1);
    EXPECT_TRUE(WinTestDialogs().empty());
}

}  // namespace
