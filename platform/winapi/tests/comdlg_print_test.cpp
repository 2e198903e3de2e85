// PrintDlgA: the record's sizes, the dialog's controls and its starting
// choices, OK's new blocks and context, Cancel, the hook, a child dialog in
// the band, and the listing of WIN.INI's printers.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Drives PrintDlgA with scripted steps and checks what it leaves in the caller's record; one more
// test reads the printer list through GetProfileStringA. An action step made here runs while the
// dialog is open, so it can read controls that are gone once the call returns. The hook notes its
// messages in a global that SetUp resets. Blocks and contexts the dialog hands out belong to the
// caller, and TearDown releases them.
WinTestDialogStep PrintTestAction(std::function<void(HWND)> action) {
    WinTestDialogStep step;
    step.kind = WinTestDialogStep::kAction;
    step.action = std::move(action);
    return step;
}

struct PrintHookSeen {
    int initDialogs = 0;
    LPARAM initParameter = 0;
    std::vector<WPARAM> commands;
};
PrintHookSeen gPrintHookSeen;

UINT_PTR CALLBACK PrintTestHook(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ++gPrintHookSeen.initDialogs;
        gPrintHookSeen.initParameter = lParam;
    }
    if (message == WM_COMMAND) gPrintHookSeen.commands.push_back(wParam);
    return 0;
}

class PrintDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        WinTestClearPrintDialogs();
        gPrintHookSeen = PrintHookSeen{};
        record_.lStructSize = sizeof record_;
        record_.Flags = PD_RETURNDC;
    }
    void TearDown() override {
        for (HGLOBAL block : {record_.hDevMode, record_.hDevNames})
            if (block) GlobalFree(block);
        if (record_.hDC) DeleteDC(record_.hDC);
        WinTestClearPrintDialogs();
        WinTestClearProfileStrings();
    }
    PRINTDLGA record_;
};

TEST_F(PrintDialogs, OkAnswersNewBlocksAndThePrintersContext) {
    std::vector<std::string> printers;
    // The actions run inside PrintDlgA below, so they may hold references to this test's locals.
    WinTestScriptPrintDialog({PrintTestAction([&](HWND dialog) {
                                  HWND combo = GetDlgItem(dialog, kPrintDialogPrinterCombo);
                                  for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
                                      char name[64] = {};
                                      // CB_GETLBTEXT is given no buffer size, so the array must be
                                      // large enough for any name; the longest one expected here
                                      // takes 27 bytes with its NUL.
                                      SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
                                      printers.push_back(name);
                                  }
                              }),
                              WinTestPrintDialogChoosePrinter("Kestrin PostScript Printer"),
                              WinTestDialogClick(kPrintDialogLandscape), WinTestPrintDialogChoosePaper(DMPAPER_A4),
                              WinTestDialogType(kPrintDialogCopies, "3"), WinTestDialogClick(IDOK)});
    // Added to the flags, which keeps SetUp's PD_RETURNDC; that flag is what asks for the context
    // checked below.
    record_.Flags |= PD_ENABLEPRINTHOOK;
    record_.lpfnPrintHook = PrintTestHook;
    ASSERT_TRUE(PrintDlgA(&record_));
    EXPECT_EQ(printers, (std::vector<std::string>{"Kestrin PNG Printer", "Kestrin PostScript Printer"}));
    EXPECT_EQ(gPrintHookSeen.initDialogs, 1);
    EXPECT_EQ(gPrintHookSeen.initParameter, reinterpret_cast<LPARAM>(&record_)) << "the hook gets the record";
    // A WM_COMMAND parameter carries the control's id in its low word and the notification in its
    // high word, so this looks for the printer list reporting a finished choice.
    EXPECT_NE(std::find(gPrintHookSeen.commands.begin(), gPrintHookSeen.commands.end(),
                        MAKEWPARAM(kPrintDialogPrinterCombo, CBN_SELENDOK)),
              gPrintHookSeen.commands.end());
    ASSERT_NE(record_.hDevMode, nullptr);
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(record_.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(mode->dmDeviceName), "Kestrin PostScript Printer");
    // The flags say which members of the mode count, so the orientation and paper below mean
    // something only with both bits set.
    EXPECT_EQ(mode->dmFields & (DM_ORIENTATION | DM_PAPERSIZE), DM_ORIENTATION | DM_PAPERSIZE);
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(mode->dmCopies, 3);
    GlobalUnlock(record_.hDevMode);
    const auto* names = static_cast<const char*>(GlobalLock(record_.hDevNames));
    DEVNAMES header;
    // The texts are found by offsets from the start of the block, which is why the header is
    // copied out but `names` stays the base.
    std::memcpy(&header, names, sizeof header);
    EXPECT_STREQ(names + header.wDriverOffset, "KPRINTPS");
    EXPECT_STREQ(names + header.wDeviceOffset, "Kestrin PostScript Printer");
    GlobalUnlock(record_.hDevNames);
    ASSERT_NE(record_.hDC, nullptr);
    // The long side of A4 is 297 mm: 297 / 25.4 * 300 is 3507.9, rounded to 3508.
    EXPECT_EQ(GetDeviceCaps(record_.hDC, PHYSICALWIDTH), 3508) << "A4 landscape at 300 dpi";

    // The next dialog starts from those choices; Cancel leaves the record as it was.
    const PRINTDLGA before = record_;
    bool landscape = false;
    WinTestScriptPrintDialog({PrintTestAction([&](HWND dialog) {
                                  // Read while the dialog is up, since the button no longer exists
                                  // when PrintDlgA returns.
                                  landscape = IsDlgButtonChecked(dialog, kPrintDialogLandscape) == BST_CHECKED;
                              }),
                              WinTestDialogClick(IDCANCEL)});
    EXPECT_FALSE(PrintDlgA(&record_));
    EXPECT_TRUE(landscape);
    EXPECT_EQ(record_.hDevMode, before.hDevMode);
    EXPECT_EQ(record_.hDevNames, before.hDevNames);
    EXPECT_EQ(record_.hDC, before.hDC);
}

TEST_F(PrintDialogs, RecordsOfOtherSizesAndUnscriptedDialogsAreRefused) {
    record_.lStructSize = 70;
    EXPECT_FALSE(PrintDlgA(&record_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // This size passes the check and gets as far as a dialog. The single entry in the log is from
    // this call, so the refused size of 70 logged none.
    record_.lStructSize = 66;
    EXPECT_FALSE(PrintDlgA(&record_)) << "no script: cancelled";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(WinTestPrintDialogs().size(), 1u);
    // The record names no printer, so the dialog starts on this one.
    EXPECT_EQ(WinTestPrintDialogs()[0].printer, "Kestrin PNG Printer");
    EXPECT_EQ(record_.hDevMode, nullptr);
}

INT_PTR CALLBACK PrintTestChildProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(PrintDialogs, AChildDialogSitsInsideItsOwner) {
    HWND child = nullptr;
    RECT inOwner{};
    WinTestScriptPrintDialog({PrintTestAction([&](HWND dialog) {
                                  // One item-less child template in global memory.
                                  const WORD words[] = {0, static_cast<WORD>((WS_CHILD | WS_VISIBLE) >> 16), 0, 0, 0,
                                                        0, 0, 100, 20, 0, 0, 0};
                                  // The twelve words are, in order, the style (low half first),
                                  // the extended style, the item count, x, y, width 100, height
                                  // 20, and empty menu, class and title. Both style bits lie in
                                  // the high half, so the low word is 0.
                                  HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof words);
                                  std::memcpy(GlobalLock(block), words, sizeof words);
                                  child = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATEA>(GlobalLock(block)),
                                                                     dialog, PrintTestChildProc, 0);
                                  if (child) {
                                      GetWindowRect(child, &inOwner);
                                      // GetWindowRect answers in screen coordinates. The rectangle
                                      // is mapped as two points into the owner's client area,
                                      // where the template's position 0, 0 must come out as 0, 0.
                                      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&inOwner), 2);
                                  }
                                  EXPECT_EQ(GetParent(child), dialog);
                                  // The template is read while the window is being made, so the
                                  // block can go while the child lives on.
                                  GlobalFree(block);
                              }),
                              WinTestDialogClick(IDCANCEL)});
    EXPECT_FALSE(PrintDlgA(&record_));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(inOwner.left, 0);
    EXPECT_EQ(inOwner.top, 0);
    // The handle's value outlasts the window, so it can still be asked about after the dialog has
    // closed.
    EXPECT_FALSE(IsWindow(child)) << "gone with its owner";
}

TEST(ProfileKeys, ANilKeyListsTheSectionsKeys) {
    char keys[128];
    const DWORD length = GetProfileStringA("devices", nullptr, "", keys, sizeof keys);
    // The names take 19 + 1 and 26 + 1 bytes, 47 in all. The length is passed because a plain
    // literal would stop at the first NUL.
    EXPECT_EQ(std::string(keys, length), std::string("Kestrin PNG Printer\0Kestrin PostScript Printer\0", 47));
    // One more NUL after the counted bytes closes the list.
    EXPECT_EQ(keys[length], '\0');
    // An unknown section falls back to the empty default: the length is 0 and the buffer is
    // emptied, so no earlier names stay in it.
    EXPECT_EQ(GetProfileStringA("none", nullptr, "", keys, sizeof keys), 0u);
    EXPECT_EQ(keys[0], '\0');
}

}  // namespace
