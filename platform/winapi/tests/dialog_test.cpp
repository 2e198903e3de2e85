// Headless dialogs: templates from a module's table, controls as windows, and
// a script of clicks in place of the user.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// What the test dialog's procedure saw.
struct DialogSeen {
    // Receives the lParam of WM_INITDIALOG. Show passes 77 unless told otherwise, so a 0 left here
    // means the parameter did not arrive.
    LPARAM initParameter = 0;
    std::vector<int> commands;
    // Tests set centre, initAnswer and endOnCancel before the dialog is shown; initParameter and
    // commands are filled by the procedure while it runs.
    bool centre = false;
    BOOL initAnswer = TRUE;
    // When false, a Cancel click is still recorded but EndDialog is not called, so the dialog has
    // to be ended from outside the procedure.
    bool endOnCancel = true;
};
// A dialog procedure is a plain function with no object behind it, so it shares its state with the
// tests through this global. SetUp replaces it with a fresh value before each test.
DialogSeen gSeen;

// Marks one radio button in each of two groups at the start, logs the id of each click it is told
// of, and ends on OK with 1000 plus a bit mask, or on Cancel with IDCANCEL.
INT_PTR TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            gSeen.initParameter = lParam;
            // CheckRadioButton clears the ids of its range and checks the last argument, so the
            // dialog starts with 12 and 21 set. Tests rely on this: without a click on a radio
            // button, bits 1 and 3 are set in the result.
            CheckRadioButton(dialog, 11, 13, 12);
            CheckRadioButton(dialog, 21, 22, 21);
            if (gSeen.centre) {
                RECT rect;
                GetWindowRect(dialog, &rect);
                // The origin is half of the space the dialog leaves free, rounded down by the
                // shift. On a screen 600 high a dialog of 180 gets (600 - 180) >> 1 = 210.
                // SWP_NOSIZE makes the two zeros after it count for nothing.
                SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) >> 1,
                             (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) >> 1, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER);
            }
            return gSeen.initAnswer;
        case WM_COMMAND:
            // The high word carries the notification code. Anything but a click is declined before
            // it can reach the log.
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            gSeen.commands.push_back(LOWORD(wParam));
            if (LOWORD(wParam) == IDOK) {
                // The states as one value: a bit for each checked control.
                INT_PTR value = 0;
                // The bit is the place in this list, not the id: 11 is bit 0, 13 is bit 2, 22 is
                // bit 4, 31 is bit 5. Inserting an id in the middle would shift the masks the
                // tests expect, and the loop's bound of 7 has to follow the list's length.
                const int ids[] = {11, 12, 13, 21, 22, 31, 41};
                for (int i = 0; i < 7; ++i)
                    if (IsDlgButtonChecked(dialog, ids[i]) == BST_CHECKED) value |= INT_PTR{1} << i;
                // The base of 1000 keeps a mask apart from IDOK, IDCANCEL and the -1 of a failed
                // call. With the starting states untouched the value is 1000 + 2 + 8 = 1010.
                EndDialog(dialog, 1000 + value);
            } else if (LOWORD(wParam) == IDCANCEL && gSeen.endOnCancel) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        default: return FALSE;
    }
}

// Each test shows a dialog with DialogBoxParamA, which returns after the dialog has ended, then
// reads gSeen and the records of WinTestDialogs. The script of clicks must be set before the call,
// since nothing in the test body runs while the dialog is up.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = DialogSeen{};
        // Records left by another test would move the indexes: the tests read record 0 as their
        // own first dialog.
        WinTestClearDialogs();
        module_ = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        WinTestClearDialogs();
        // The screen size belongs to the whole process, and the centring test changes it to 801 by
        // 600, so it is put back for whatever runs next.
        WinTestSetScreenSize(1024, 768);
        FreeLibrary(module_);
    }
    // Runs template 100 to its end and answers what EndDialog was given. The log in gSeen is
    // complete when this returns.
    INT_PTR Show(LPARAM parameter = 77) {
        return DialogBoxParamA(module_, MAKEINTRESOURCEA(100), nullptr, TestDialogProc, parameter);
    }
    HMODULE module_ = nullptr;
};

TEST_F(Dialogs, AutoRadioGroupsAndCheckBoxesFollowClicksAndDisabledControlsIgnoreThem) {
    // The ids are clicked in this order. 13 and 22 move the marks away from 12 and 21, which
    // WM_INITDIALOG set, so both groups have to clear a button as well as check one.
    WinTestScriptDialog({13, 22, 31, 41, 51, IDOK});
    // 13 and 22 checked (each clears only its own group), 31 checked, 41 disabled.
    EXPECT_EQ(Show(), 1000 + (1 << 2 | 1 << 4 | 1 << 5));
    EXPECT_EQ(gSeen.initParameter, 77);
    // The disabled check box and the static sent nothing.
    EXPECT_EQ(gSeen.commands, (std::vector<int>{13, 22, 31, IDOK}));
    // An assertion rather than an expectation, because the next line indexes the list.
    ASSERT_EQ(WinTestDialogs().size(), 1u);
    const WinTestDialogRecord& record = WinTestDialogs()[0];
    EXPECT_EQ(record.templateId, 100);
    EXPECT_EQ(record.caption, "Test Dialog");
    EXPECT_TRUE(record.scripted);
    EXPECT_EQ(record.result, 1000 + (1 << 2 | 1 << 4 | 1 << 5));
    // The states right after WM_INITDIALOG.
    ASSERT_NE(record.Control(12), nullptr);
    // The clicks came after this snapshot: 12 is still checked in it and 13 clear, although the
    // dialog ended the other way round.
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
    // 31 goes on and off again, 12 is clicked while already checked and stays so, and 13 stands
    // behind OK, where it must have no effect. With 21 still set from the start the mask is 2 + 8,
    // so the result is 1010.
    WinTestScriptDialog({31, 31, 12, IDOK, 13});
    EXPECT_EQ(Show(), 1000 + (1 << 1 | 1 << 3));
    // Nothing runs after EndDialog.
    EXPECT_EQ(gSeen.commands, (std::vector<int>{31, 31, 12, IDOK}));
}

TEST_F(Dialogs, ADialogCentresItselfOnTheSettableScreen) {
    // An odd width shows the rounding: 381 free pixels do not halve evenly, and the procedure's
    // shift drops the half.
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
    // With no script set, the dialog gets a Cancel click. It reaches the procedure as an ordinary
    // command, which is why the log holds IDCANCEL.
    EXPECT_EQ(Show(), IDCANCEL);
    EXPECT_EQ(gSeen.commands, (std::vector<int>{IDCANCEL}));
    EXPECT_FALSE(WinTestDialogs().at(0).scripted);
    // A procedure that does not end on Cancel is ended with IDCANCEL all the same.
    gSeen = DialogSeen{};
    gSeen.endOnCancel = false;
    // The script runs out without ending the dialog, so Cancel follows the click on 31. The
    // procedure logs it and does nothing more, yet the call still returns.
    WinTestScriptDialog({31});
    EXPECT_EQ(Show(), IDCANCEL);
    EXPECT_EQ(gSeen.commands, (std::vector<int>{31, IDCANCEL}));
}

TEST_F(Dialogs, WindowsAreHandlesOfTheirOwnAndGoWithTheirDialog) {
    HWND seenDialog = nullptr;
    HWND seenControl = nullptr;
    // A lambda converts to a dialog procedure only if it captures nothing. Static pointers can be
    // used inside it without a capture, so they carry the addresses of the two locals, and must be
    // set before the dialog is shown.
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
        // A dialog unit is two pixels in both directions here: 18 units across give 36, 80 units
        // down give 160.
        EXPECT_EQ(rect.left, 36);
        EXPECT_EQ(rect.top, 160);
        EXPECT_EQ(SendMessageA(*controlOut, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        // Set by message and read back by id on the next line. The check also has to appear in the
        // dialog's record, which is taken after the procedure has handled WM_INITDIALOG.
        SendMessageA(*controlOut, BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 31), BST_CHECKED);
        // EnableWindow answers whether the window was disabled before the call, not whether it
        // worked. That is why this call is true and the later one, on the now enabled control, is
        // false.
        EXPECT_TRUE(EnableWindow(GetDlgItem(dialog, 41), TRUE));  // it was disabled
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 41)));
        // SetFocus answers the previous focus window, and nothing has the focus yet while
        // WM_INITDIALOG is being handled.
        EXPECT_EQ(SetFocus(GetDlgItem(dialog, 41)), nullptr);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 41));
        EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, 41), FALSE));
        EXPECT_EQ(GetFocus(), nullptr);  // a disabled window loses the focus
        // Ending here, before any click is played, makes the call return 5 with no Cancel in
        // between.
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
    // EndDialog fails as well once the dialog is gone, so an old handle cannot set a result.
    EXPECT_FALSE(EndDialog(seenDialog, 1));
}

TEST_F(Dialogs, AMissingTemplateOrProcedureAnswersMinusOne) {
    // Three separate ways to fail before a window exists: no such entry, an entry that cannot be
    // read, and no procedure. None of them leaves a record behind.
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(999), nullptr, TestDialogProc, 0), -1);
    // Entry 101 is a dialog entry whose bytes are no template.
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(101), nullptr, TestDialogProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(100), nullptr, nullptr, 0), -1);
    EXPECT_TRUE(WinTestDialogs().empty());
}

// The keyboard dialog: each tick of a timer plays the next step (a key or some
// typing to whatever has the focus then), as a user does one key at a time.
struct KeyboardRun {
    std::vector<std::function<void(HWND)>> steps;
    // Index of the step for the next tick. Once it reaches the end, further ticks do nothing and
    // the dialog waits for its keys or the end of its script.
    std::size_t next = 0;
    // This and the fields below are read while OK or Cancel is being handled, because the controls
    // are gone by the time DialogBoxParamA returns.
    int focusAtEnd = 0;
    int commandId = 0;
    UINT typed = 0;
    BOOL translated = FALSE;
    UINT checked205 = 0;
    UINT checked206 = 0;
    UINT checked207 = 0;
    LRESULT defaultId = 0;
};
// Shared by the dialog procedure and the tests, like gSeen. Run resets it, so after a second Run
// in one test it describes that run alone.
KeyboardRun gKeys;

void Press(int vk) {
    WinTestKeyInput(vk, true);
    WinTestKeyInput(vk, false);
}

// The held key goes down before and comes up after the other key, so the other key's press and
// release both fall while it is down.
void PressWith(int held, int vk) {
    WinTestKeyInput(held, true);
    Press(vk);
    WinTestKeyInput(held, false);
}

// Plays the steps from its timer and, when OK or Cancel arrives, copies the state of the controls
// into gKeys before it ends the dialog.
INT_PTR KeyboardDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        // Answering TRUE lets the dialog give the focus to its first tab stop, the edit 201, so
        // the first step can type at once.
        case WM_INITDIALOG: SetTimer(dialog, 1, 10, nullptr); return TRUE;
        case WM_TIMER:
            // The index moves on before the step is called, so a tick that came during a step
            // would not repeat it. One step a tick leaves the dialog's own loop time to handle a
            // key before the next one.
            if (gKeys.next < gKeys.steps.size()) gKeys.steps[gKeys.next++](dialog);
            return TRUE;
        case WM_COMMAND:
            // Clicks from the check box and the radio buttons also arrive here. They are declined
            // so the dialog stays open until OK or Cancel.
            if (HIWORD(wParam) != BN_CLICKED || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) return FALSE;
            gKeys.commandId = LOWORD(wParam);
            gKeys.focusAtEnd = GetDlgCtrlID(GetFocus());
            gKeys.typed = GetDlgItemInt(dialog, 201, &gKeys.translated, TRUE);
            gKeys.checked205 = IsDlgButtonChecked(dialog, 205);
            gKeys.checked206 = IsDlgButtonChecked(dialog, 206);
            gKeys.checked207 = IsDlgButtonChecked(dialog, 207);
            // DM_GETDEFID answers the default button's id in the low word and DC_HASDEFID in the
            // high word, hence the MAKELRESULT in the expectations.
            gKeys.defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            KillTimer(dialog, 1);
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default: return FALSE;
    }
}

class DialogKeyboard : public Dialogs {
  protected:
    INT_PTR Run(std::vector<std::function<void(HWND)>> steps) {
        gKeys = KeyboardRun{};
        gKeys.steps = std::move(steps);
        WinTestSetTickCount(500000);
        // The script is a single wait instead of clicks. It keeps the dialog from being cancelled
        // at once, as an unscripted one is, while the timer's steps play.
        WinTestScriptDialog({WinTestDialogWait(2000)});
        const INT_PTR result = DialogBoxParamA(module_, MAKEINTRESOURCEA(102), nullptr, KeyboardDialogProc, 0);
        WinTestReleaseTickCount();
        return result;
    }
};

TEST_F(DialogKeyboard, TabWalksTheTabStopsArrowsWalkAGroupAndReturnPressesTheDefault) {
    std::vector<int> focusSeen;
    // A step of its own, so the focus is read one tick after the key before it. Locals may be
    // captured by reference because Run returns after the dialog has ended.
    auto note = [&](HWND) { focusSeen.push_back(GetDlgCtrlID(GetFocus())); };
    const INT_PTR result = Run({
        [](HWND) { WinTestTypeText("42"); }, note,
        [](HWND) { Press(VK_TAB); }, note,   // the list box
        [](HWND) { Press(VK_TAB); }, note,   // the combo box
        [](HWND) { Press(VK_TAB); }, note,   // the check box: the scroll bar is no tab stop
        [](HWND) { Press(VK_SPACE); },
        [](HWND) { Press(VK_TAB); }, note,   // the first radio button
        [](HWND) { Press(VK_DOWN); }, note,  // the second, which checks itself
        [](HWND) { Press(VK_TAB); }, note,   // OK
        [](HWND) { PressWith(VK_SHIFT, VK_TAB); }, note,
        [](HWND) { Press(VK_RETURN); },
    });
    EXPECT_EQ(result, IDOK);
    // Shift+Tab from OK lands on 206, the first button of the group, although 207 holds the check.
    // Coming back by Tab does not move the check, as the expectations on 206 and 207 below show.
    EXPECT_EQ(focusSeen, (std::vector<int>{201, 202, 203, 205, 206, 207, IDOK, 206}));
    EXPECT_EQ(gKeys.commandId, IDOK);
    EXPECT_EQ(gKeys.focusAtEnd, 206);
    EXPECT_TRUE(gKeys.translated);
    EXPECT_EQ(gKeys.typed, 42u);
    EXPECT_EQ(gKeys.checked205, BST_CHECKED);
    EXPECT_EQ(gKeys.checked206, BST_UNCHECKED);
    EXPECT_EQ(gKeys.checked207, BST_CHECKED);
    EXPECT_EQ(gKeys.defaultId, MAKELRESULT(IDOK, DC_HASDEFID));
}

TEST_F(DialogKeyboard, EscapeCancelsAndMnemonicsAndANewDefaultButtonAnswer) {
    // Escape arrives as a click on Cancel, so the procedure ends the dialog through the same path
    // as for the button.
    EXPECT_EQ(Run({[](HWND) { Press(VK_ESCAPE); }}), IDCANCEL);
    EXPECT_EQ(gKeys.commandId, IDCANCEL);

    UINT checkedAfterMnemonic = 0;
    int focusAfterLabel = 0;
    DWORD okStyle = 0, cancelStyle = 0;
    const INT_PTR result = Run({
        [](HWND) { Press(VK_TAB); },
        [](HWND) { PressWith(VK_MENU, 'C'); },  // Alt+C: the check box
        [&](HWND dialog) { checkedAfterMnemonic = IsDlgButtonChecked(dialog, 205); },
        [](HWND) { PressWith(VK_MENU, 'N'); },  // Alt+N: the label's, so the edit after it
        [&](HWND dialog) {
            focusAfterLabel = GetDlgCtrlID(GetFocus());
            // Moving the default also swaps the button types: OK becomes a plain push button and
            // Cancel the default one. Both styles are read in this same step, before Return ends
            // the dialog.
            SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
            // The type sits in the low bits of the style, next to unrelated flags. Without the
            // mask the comparison with BS_PUSHBUTTON, which is 0, would fail.
            okStyle = static_cast<DWORD>(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE)) & BS_TYPEMASK;
            cancelStyle = static_cast<DWORD>(GetWindowLongA(GetDlgItem(dialog, IDCANCEL), GWL_STYLE)) & BS_TYPEMASK;
        },
        [](HWND) { Press(VK_RETURN); },  // from the edit: the new default
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(checkedAfterMnemonic, BST_CHECKED);
    EXPECT_EQ(focusAfterLabel, 201);
    EXPECT_EQ(okStyle, BS_PUSHBUTTON);
    EXPECT_EQ(cancelStyle, BS_DEFPUSHBUTTON);
    EXPECT_EQ(gKeys.defaultId, MAKELRESULT(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(gKeys.focusAtEnd, 201);
}

TEST_F(Dialogs, AScriptedClickOnAControlWhoseCentreDoesNotShowStillReachesIt) {
    // Static for the same reason as the pointers in the handle test: the procedure cannot capture.
    // It is set again at the start of the body because a static keeps its value if the test is
    // repeated.
    static UINT checked;
    checked = BST_UNCHECKED;
    auto procedure = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // Half of the check box under the caption: its centre is in the frame.
            SetWindowPos(GetDlgItem(dialog, 205), nullptr, 8, -10, 100, 20, SWP_NOZORDER);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            checked = IsDlgButtonChecked(dialog, 205);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        return FALSE;
    };
    // The click is scripted by id. A click aimed at the centre of the control's rectangle would
    // meet the dialog's frame instead.
    WinTestScriptDialog({205, IDOK});
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(102), nullptr, procedure, 0), IDOK);
    EXPECT_EQ(checked, BST_CHECKED);
}

TEST(DialogItems, TextsAndNumbersOfDialogItems) {
    // The item functions need a parent with child ids and no template, so a bare window of the
    // system's dialog class is enough and no resource module is loaded.
    HWND dialog = CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(5)),
                    nullptr, nullptr);
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    // The cases sit on the edges: leading and trailing spaces pass, a sign fails when unsigned,
    // trailing letters and an empty text fail. 4294967295 is the last unsigned value, 2147483648
    // is one too many when signed, and its negative still fits.
    const Case cases[] = {{"  12 ", TRUE, 12, TRUE},        {"-7", TRUE, static_cast<UINT>(-7), TRUE},
                          {"-7", FALSE, 0, FALSE},          {"12abc", TRUE, 0, FALSE},
                          {"", TRUE, 0, FALSE},             {"4294967295", FALSE, 4294967295u, TRUE},
                          {"4294967296", FALSE, 0, FALSE},  {"2147483648", TRUE, 0, FALSE},
                          {"-2147483648", TRUE, 0x80000000u, TRUE}};
    for (const Case& c : cases) {
        EXPECT_TRUE(SetDlgItemTextA(dialog, 5, c.text));
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the test.
        BOOL translated = !c.translated;
        EXPECT_EQ(GetDlgItemInt(dialog, 5, &translated, c.isSigned), c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    SetDlgItemInt(dialog, 5, static_cast<UINT>(-40), TRUE);
    char text[16];
    // The length does not count the terminating null: three characters for a minus sign and two
    // digits.
    EXPECT_EQ(GetDlgItemTextA(dialog, 5, text, sizeof text), 3u);
    EXPECT_STREQ(text, "-40");
    EXPECT_EQ(SendDlgItemMessageA(dialog, 5, WM_GETTEXTLENGTH, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageA(dialog, 99, WM_GETTEXTLENGTH, 0, 0), 0);
    // The buffer still holds -40 from above. A missing control has to empty it, not just answer 0.
    EXPECT_EQ(GetDlgItemTextA(dialog, 99, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    // The counter may already stand above zero, so the test compares the difference.
    const long flashes = WinTestFlashCount();
    FlashWindow(dialog, TRUE);
    EXPECT_EQ(WinTestFlashCount(), flashes + 1);
    DestroyWindow(dialog);
}

}  // namespace
