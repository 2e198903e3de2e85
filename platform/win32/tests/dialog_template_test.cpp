// The framework's dialog records as Windows dialogs: the template bytes, the
// modal and modeless forms, the end of a dialog, the item classes; the colour
// button and the colour dialog of the colour choosers.

#include <string>

#include "framework/documents/mac_dialog.h"
#include "framework/platform/alerts.h"
#include "framework/platform/look_and_feel.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/image.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/tests/win32_support.h"

namespace {

using win32_test::Win32Test;

// The resources for all the tests but the oversized dialog, which SetUp appends. Bounds are top,
// left, bottom, right, and a DLOG or ALRT names its item list by number. Entries of the ictb
// belong to the items by position: five times none, then the colours of the sixth item, yellow on
// black.
const char* const kDialogs = R"(
    resource 'STR ' 128 { "Kestrin Test" }
    resource 'DLOG' 300 { bounds = (0, 0, 100, 200)  items = 300  title = "Hi" }
    resource 'DITL' 300 {
        items = [
            button  { bounds = (70, 10, 90, 70)  text = "OK" },
            picture { bounds = (10, 10, 42, 42)  id = 5 },
        ]
    }
    resource 'DLOG' 310 { bounds = (0, 0, 120, 240)  items = 310  title = "" }
    resource 'DITL' 310 {
        items = [
            button      { bounds = (80, 10, 110, 150)  text = "OK" },
            edit_text   { bounds = (10, 10, 30, 200)  text = "" },
            check_box   { bounds = (40, 10, 56, 200)  text = "Box" },
            icon        { bounds = (60, 200, 92, 232)  id = 1 },
            icon        { bounds = (60, 160, 92, 192)  id = 2 },
            static_text { bounds = (96, 160, 116, 236)  text = "Dark" },
        ]
    }
    resource 'ictb' 310 {
        entries = [ none, none, none, none, none,
                    { flags = 0x0008 | 0x2000  text_color = (0xFFFF, 0xFFFF, 0)  back_color = (0, 0, 0)  mode = 0 } ]
    }
    resource 'PICT' 5 {
        picture = { depth = 32  legend = [('.', (0xFFFF, 0xFFFF, 0xFFFF)), ('r', (0xFFFF, 0, 0)), ('b', (0, 0, 0xFFFF))]
                    rows = ["rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrbbbb", "rrrrbbbb", "rrrrbbbb"] }
    }
    resource 'DLOG' 350 { bounds = (0, 0, 100, 200)  items = 350  title = "Nul" }
    resource 'DITL' 350 { items = [ static_text { bounds = (10, 10, 30, 190)  text = "Ab\0cd" },
                                    check_box { bounds = (40, 10, 56, 190)  text = "Box" } ] }
    resource 'DLOG' 340 { bounds = (0, 0, 100, 200)  items = 340  title = "Missing" }
    resource 'DITL' 340 { items = [ picture { bounds = (10, 10, 42, 42)  id = 77 } ] }
    resource 'ALRT' 320 { bounds = (0, 0, 80, 200)  items = 320 }
    resource 'DITL' 320 {
        items = [ button { bounds = (50, 60, 70, 140)  text = "OK" },
                  static_text { bounds = (10, 10, 40, 190)  text = "Note ^0" } ]
    }
)";

// Template bytes spelled out.
struct Golden {
    std::vector<std::uint8_t> bytes;
    // Low byte first, as Windows stores it. Returning the object lets a template be written as one
    // chain of fields.
    Golden& W(std::uint16_t w) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
        return *this;
    }
    // The low word goes first: 0x00010002 is written as 02 00 01 00.
    Golden& D(std::uint32_t d) {
        return W(static_cast<std::uint16_t>(d & 0xFFFF)).W(static_cast<std::uint16_t>(d >> 16));
    }
    // Template strings are 16-bit characters closed by a zero word, so S("Hi") adds 48 00 69 00 00
    // 00. Widening byte by byte is enough for the plain ASCII used here.
    Golden& S(const char* text) {
        for (const char* c = text; *c; ++c) W(static_cast<unsigned char>(*c));
        return W(0);
    }
};

// Writes the dialog resources to a file, opens it and makes it the current resource file, then
// registers the window classes. The order counts, since templates name their classes and Windows
// must know them by the time a dialog is created.
class DialogTemplates : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        std::string source = kDialogs;
        // 300 static texts of 255 characters: far past 65,535 bytes.
        source +=
            "resource 'DLOG' 330 { bounds = (0, 0, 100, 100)  items = 330  title = \"Big\" }\n"
            "resource 'DITL' 330 { items = [";
        // 300 * 255 is 76,500 characters, and a template stores them as 16-bit words, 153,000
        // bytes.
        for (int i = 0; i < 300; ++i)
            source += "static_text { bounds = (0, 0, 10, 10)  text = \"" + std::string(255, 'x') + "\" },";
        source += "] }\n";
        WriteDataFile("dialogs.DTA", source);
        file_ = OpenResourceFile((folder_ + "/dialogs.DTA").c_str());
        ASSERT_NE(file_, nullptr);
        gCurrentResourceFile = file_;
        RegisterDialogItemClasses();
        RegisterColorButtonClass();
        WinTestClearDialogs();
        WinTestClearColorDialogs();
    }
    void TearDown() override {
        WinTestClearDialogs();
        WinTestClearColorDialogs();
        // One test changes the base units for the whole process; the others count on the usual 8 x
        // 16.
        WinTestResetDialogBaseUnits();
        UnregisterColorButtonClass();
        UnregisterDialogItemClasses();
        // The global pointer is cleared before the file is closed, so it does not outlive what it
        // refers to.
        gCurrentResourceFile = nullptr;
        if (file_) CloseResourceFile(file_);
        Win32Test::TearDown();
    }
    RSeamOverride<seam::NewPlatformDialogFn> dialogSlot_{seam::NewPlatformDialog, NewWinDialogTemplate};
    RResourceFile* file_ = nullptr;
};

// Compares the template byte by byte with one spelled out by hand. On a 1024 x 768 screen a 200 x
// 100 dialog starts at 412, 334, which is 206, 167 in dialog units, with a size of 100 x 50.
TEST_F(DialogTemplates, TheTemplateCentresTheDialogAndWritesPicturesFirstInDialogUnits) {
    RMacDialog dialog;
    dialog.LoadDialog(300);
    std::int16_t x = 0, y = 0;
    const std::vector<std::uint8_t> bytes = BuildDialogTemplate(dialog, true, x, y);
    EXPECT_EQ(x, (1024 - 200) / 2);
    EXPECT_EQ(y, (768 - 100) / 2);
    // Base units 8 × 16: x / 2 and y / 2. The button takes the standard 64 × 20, centred.
    const int buttonLeft = 10 + (60 - LookAndFeel().buttonWidth) / 2;
    Golden golden;
    // Style, extended style and number of items open the template. Position, size, two zero words
    // for no menu and the default class, and the title follow.
    golden.D(WS_POPUP | WS_VISIBLE | DS_ABSALIGN | WS_CAPTION | DS_MODALFRAME).D(0).W(2);
    golden.W(206).W(167).W(100).W(50).W(0).W(0).S("Hi");
    // The picture is the second item but is written first, keeping its number 2. Its 32 x 32
    // pixels become 16 x 16 units. The two zero words are its empty text and the size of its
    // creation data, none.
    golden.D(WS_CHILD | WS_VISIBLE).D(0).W(5).W(5).W(16).W(16).W(2).S("VXWinBmp").W(0).W(0);
    golden.D(WS_CHILD | WS_VISIBLE | WS_TABSTOP).D(0);
    golden.W(static_cast<std::uint16_t>(buttonLeft / 2)).W(35);
    golden.W(static_cast<std::uint16_t>(LookAndFeel().buttonWidth / 2))
        .W(static_cast<std::uint16_t>(LookAndFeel().buttonHeight / 2));
    // Windows wants items on 4-byte boundaries. The header takes 28 bytes and both items 40, so no
    // padding appears here and the total is 108.
    golden.W(1).S("button").S("OK").W(0);
    EXPECT_EQ(bytes, golden.bytes);
    EXPECT_EQ(bytes.size() % 4, 0u);

    // With base units of 10 x 20, x becomes 412 * 4 / 10, rounded to 165, and the width 200 * 4 /
    // 10 = 80. The style, extended style and item count take 10 bytes, which puts x at offset 10
    // and the width at 14.
    WinTestSetDialogBaseUnits(10, 20);
    const std::vector<std::uint8_t> wider = BuildDialogTemplate(dialog, false, x, y);
    const auto word = [&](std::size_t at) { return static_cast<int>(wider[at] | (wider[at + 1] << 8)); };
    EXPECT_EQ(word(10), MulDiv(412, 4, 10));  // x
    EXPECT_EQ(word(14), MulDiv(200, 4, 10));  // cx
    // With false as the second argument a plain border replaces the caption and the modal frame.
    EXPECT_EQ(wider[0] | wider[1] << 8 | wider[2] << 16 | wider[3] << 24,
              static_cast<int>(WS_POPUP | WS_VISIBLE | DS_ABSALIGN | WS_BORDER));

    RMacDialog big;
    big.LoadDialog(330);
    // A template past the size limit raises -7 from the builder, and Run lets the same failure
    // through to its caller.
    EXPECT_EQ(RTryCatch([&] { BuildDialogTemplate(big, true, x, y); }), -7);
    EXPECT_EQ(RTryCatch([&] { big.Run(); }), -7);
}

TEST_F(DialogTemplates, AModalDialogEndsOnItsButtonNotOnTheEditsNoticesAndCloseSparesOtherWindows) {
    RMacDialog dialog;
    dialog.LoadDialog(310);
    // Typing makes the edit box notify its parent through WM_COMMAND, the message a button click
    // uses as well, so the dialog has to tell the two apart. The click on 3 ends it, and the last
    // step is not reached.
    WinTestScriptDialogSteps({WinTestDialogType(2, "abc"), WinTestDialogClick(3), WinTestDialogClick(1)});
    // The check box is a button item: its click ends the dialog with its number.
    EXPECT_EQ(dialog.Run(), 3);
    ASSERT_EQ(WinTestDialogs().size(), 1u);
    const WinTestDialogRecord& shown = WinTestDialogs()[0];
    std::string name;
    {
        RString255 appName;
        App().GetApplicationName(appName);
        name = appName.CStr();
    }
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(shown.caption, name);  // an empty title shows the application's name
    // Close after the end names no window: one made meanwhile survives.
    HWND other = MakeNative();
    dialog.Close();
    EXPECT_TRUE(IsWindow(other));

    // The same object runs a second time after Close. The typing again leaves the dialog open, and
    // the click on item 1 ends it.
    WinTestScriptDialogSteps({WinTestDialogType(2, "abc"), WinTestDialogClick(1)});
    EXPECT_EQ(dialog.Run(), 1);
}

// Modeless here means that ShowModeless answers 0 at once and the window stays until Close, so its
// items can be looked at in between.
TEST_F(DialogTemplates, AModelessDialogHidesItsButtonsAndShowsTheSystemIconsAndADarkText) {
    Win32ShellState().backgroundBrush = CreateSolidBrush(RGB(200, 210, 220));
    RMacDialog dialog;
    dialog.LoadDialog(310);
    EXPECT_EQ(dialog.ShowModeless(), 0);
    auto* platform = static_cast<RWinDialogTemplate*>(dialog.PlatformDialog());
    HWND window = platform->Window();
    ASSERT_NE(window, nullptr);
    // WS_CAPTION consists of two bits, one of them WS_BORDER. A test for non-zero would take a
    // border for a caption, hence the comparison with the full value.
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));  // a border alone
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, 1)));                                      // the button
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, 3)));                                       // the check box
    // Icon items 1 and 2 are shown with the system's own icons, information and question, not with
    // icons from the resource file.
    EXPECT_EQ(SendMessageA(GetDlgItem(window, 4), STM_GETICON, 0, 0),
              reinterpret_cast<LRESULT>(LoadIconA(nullptr, IDI_ASTERISK)));
    EXPECT_EQ(SendMessageA(GetDlgItem(window, 5), STM_GETICON, 0, 0),
              reinterpret_cast<LRESULT>(LoadIconA(nullptr, IDI_QUESTION)));
    // The black-background text shows over black, its text in its yellow.
    HWND dark = GetDlgItem(window, 6);
    // UpdateWindow paints at once instead of waiting for a message loop, so there are pixels to
    // read. The dialog is painted first and the item after it.
    UpdateWindow(window);
    UpdateWindow(dark);
    HDC dc = GetDC(dark);
    RECT client;
    GetClientRect(dark, &client);
    // The lower right corner is clear of the short text and shows the background. The text colour
    // is then searched for over the whole item, since where the glyphs fall depends on the font.
    EXPECT_EQ(GetPixel(dc, client.right - 2, client.bottom - 2), RGB(0, 0, 0));
    bool yellow = false;
    for (int py = 0; py < client.bottom && !yellow; ++py)
        for (int px = 0; px < client.right && !yellow; ++px) yellow = GetPixel(dc, px, py) == RGB(255, 255, 0);
    EXPECT_TRUE(yellow);
    ReleaseDC(dark, dc);
    // The item texts change by WM_SETTEXT.
    dialog.SetItemText(3, RString15("Other"));
    char text[16];
    GetWindowTextA(GetDlgItem(window, 3), text, sizeof text);
    EXPECT_STREQ(text, "Other");
    dialog.Close();
    EXPECT_FALSE(IsWindow(window));
    // The test made the brush and deletes it once the dialog is gone. Clearing the shared handle
    // keeps later windows from painting with a deleted brush.
    DeleteObject(Win32ShellState().backgroundBrush);
    Win32ShellState().backgroundBrush = nullptr;
}

// Dialog 340 asks for picture 77, which the resources do not contain; the dialog must still open,
// with the item left blank.
TEST_F(DialogTemplates, APictureItemDrawsItsPictureAtItsCornerAndAMissingOneNothing) {
    RSeamOverride<seam::NewPlatformImageFn> images{seam::NewPlatformImage, NewWinPlatformImage};
    Win32ShellState().backgroundBrush = CreateSolidBrush(RGB(200, 210, 220));
    const struct {
        std::int16_t dialogId;
        bool drawn;
    } cases[] = {{300, true}, {340, false}};
    for (const auto& c : cases) {
        RMacDialog dialog;
        dialog.LoadDialog(c.dialogId);
        EXPECT_EQ(dialog.ShowModeless(), 0);
        HWND window = static_cast<RWinDialogTemplate*>(dialog.PlatformDialog())->Window();
        ASSERT_NE(window, nullptr);
        // The picture is item 2 of DLOG 300 and item 1 of DLOG 340.
        HWND picture = GetDlgItem(window, c.dialogId == 300 ? 2 : 1);
        ASSERT_NE(picture, nullptr);
        char name[16] = {};
        GetClassNameA(picture, name, sizeof name);
        EXPECT_STREQ(name, "VXWinBmp");
        UpdateWindow(window);
        // Invalidating with erase and updating again forces one more full paint of the item, so
        // the pixels below come from a repaint and not just from the first showing.
        InvalidateRect(picture, nullptr, TRUE);
        UpdateWindow(picture);
        HDC dc = GetDC(picture);
        const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
        // The 8 x 6 picture from the item's corner: red, its lower right quarter blue; nothing past it.
        EXPECT_EQ(GetPixel(dc, 0, 0) == red, c.drawn) << c.dialogId;
        EXPECT_EQ(GetPixel(dc, 3, 5) == red, c.drawn) << c.dialogId;
        EXPECT_EQ(GetPixel(dc, 7, 5) == blue, c.drawn) << c.dialogId;
        EXPECT_EQ(GetPixel(dc, 4, 2) == red, c.drawn) << c.dialogId;
        // This point is inside the 32 x 32 item but outside the 8 x 6 picture, so a picture
        // stretched to the item would be noticed.
        EXPECT_NE(GetPixel(dc, 20, 20), red) << c.dialogId;
        EXPECT_NE(GetPixel(dc, 20, 20), blue) << c.dialogId;
        ReleaseDC(picture, dc);
        dialog.Close();
    }
    DeleteObject(Win32ShellState().backgroundBrush);
    Win32ShellState().backgroundBrush = nullptr;
}

// In a template a zero word ends a string. If cd were written after it, Windows would take those
// characters for the fields that follow, and the check box behind the text would be misread; its
// intact text shows that this does not happen.
TEST_F(DialogTemplates, ATextEndsAtANulInsideItAndTheItemsAfterItStayWhole) {
    RMacDialog dialog;
    dialog.LoadDialog(350);
    EXPECT_EQ(dialog.ShowModeless(), 0);
    HWND window = static_cast<RWinDialogTemplate*>(dialog.PlatformDialog())->Window();
    ASSERT_NE(window, nullptr);
    char text[16] = {};
    GetWindowTextA(GetDlgItem(window, 1), text, sizeof text);
    EXPECT_STREQ(text, "Ab");
    GetWindowTextA(GetDlgItem(window, 2), text, sizeof text);
    EXPECT_STREQ(text, "Box");
    dialog.Close();
}

TEST_F(DialogTemplates, AnAlertAnswersTheItemItsScriptClicks) {
    // The click is scripted beforehand because ShowAlert does not return until the alert has
    // ended. The first text passed takes the place of ^0, giving Note x.
    WinTestScriptDialog({1});
    EXPECT_EQ(ShowAlert(320, RString15("x"), RString15(""), RString15("")), 1);
    ASSERT_EQ(WinTestDialogs().size(), 1u);
    EXPECT_EQ(WinTestDialogs()[0].Control(2)->text, "Note x");
}

// ---- The colour button ----

struct ParentSeen {
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};
// Global because a window procedure is a plain function with no access to the fixture; SetUp
// empties it for each test.
ParentSeen gParentSeen;

LRESULT CALLBACK ColorParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) gParentSeen.commands.emplace_back(wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Adds a parent window that records WM_COMMAND and a 40 x 20 colour button in it, on top of the
// classes registered by the dialog fixture.
class ColorButtons : public DialogTemplates {
protected:
    void SetUp() override {
        DialogTemplates::SetUp();
        gParentSeen = ParentSeen{};
        WNDCLASSA info{};
        info.lpfnWndProc = ColorParentProc;
        info.lpszClassName = "ColorParent";
        ASSERT_NE(RegisterClassA(&info), 0);
        parent_ = CreateWindowExA(0, "ColorParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        // For a child window the menu argument is its number. The parent gets 77 back in the low
        // word of wParam when the button reports a choice.
        button_ = CreateWindowExA(0, "colorbutton", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, parent_,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(77)), nullptr, nullptr);
        ASSERT_NE(button_, nullptr);
    }
    void TearDown() override {
        // Destroying the parent takes the button with it. This comes first because a window class
        // cannot be unregistered while a window of it exists.
        DestroyWindow(parent_);
        UnregisterClassA("ColorParent", nullptr);
        DialogTemplates::TearDown();
    }
    // The record is five words with red, green and blue in the middle. The 7 and 9 around them are
    // marks that let a test see whether the outer words come back unchanged.
    void Set(DWORD red, DWORD green, DWORD blue) {
        const DWORD words[5] = {7, red, green, blue, 9};
        SendMessageA(button_, WM_USER + 1, 0, reinterpret_cast<LPARAM>(words));
    }
    COLORREF Pixel(int x, int y) {
        HDC dc = GetDC(button_);
        const COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(button_, dc);
        return color;
    }
    // Queues press and release in screen coordinates, then dispatches until the queue is empty.
    // The clock moves on by a second afterwards, so that two calls at the same spot do not count
    // as a double click.
    void Click(int x, int y) {
        POINT p{x, y};
        ClientToScreen(button_, &p);
        WinTestMouseInput(p.x, p.y, VK_LBUTTON, true);
        WinTestMouseInput(p.x, p.y, VK_LBUTTON, false);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        WinTestAdvanceTickCount(1000);
    }
    HWND parent_ = nullptr;
    HWND button_ = nullptr;
};

TEST_F(ColorButtons, TheRecordRoundTripsAndPaintsItsSwatchInsideAWhiteOutline) {
    Set(1, 0x12345, 3);
    DWORD words[5] = {};
    SendMessageA(button_, WM_USER + 2, 0, reinterpret_cast<LPARAM>(words));
    EXPECT_EQ(words[0], 7u);
    // The record gives back the full value, although it exceeds 16 bits; the limit of 65535
    // applies when the swatch is painted.
    EXPECT_EQ(words[2], 0x12345u);
    EXPECT_EQ(words[4], 9u);
    const struct {
        DWORD red, green, blue;
        COLORREF shown;
    } cases[] = {{0, 0, 0, RGB(0, 0, 0)},
                 {0xFFFF, 0xFFFF, 0xFFFF, RGB(255, 255, 255)},
                 {0x8000, 0x4000, 0xFFFF, RGB(0x80, 0x40, 0xFF)},
                 {0x8000, 0x4000, 0x70000, RGB(0x80, 0x40, 0xFF)}};  // above 65535 counts as 65535
    for (const auto& c : cases) {
        Set(c.red, c.green, c.blue);
        EXPECT_EQ(Pixel(20, 10), c.shown);
        // Opposite corners of the 40 x 20 button belong to the outline, which stays white whatever
        // the colour inside.
        EXPECT_EQ(Pixel(0, 0), RGB(255, 255, 255));
        EXPECT_EQ(Pixel(39, 19), RGB(255, 255, 255));
    }
    SendMessageA(button_, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(Pixel(20, 10), RGB(0x80, 0x40, 0xFF));  // never shown pressed
}

TEST_F(ColorButtons, AReleaseInsideChoosesAColourAndTellsTheParentOnceACancelNothing) {
    Set(0, 0xFF00, 0x1234);
    Click(60, 10);  // released outside: no dialog
    EXPECT_TRUE(WinTestColorDialogs().empty());
    WinTestScriptColorDialog(RGB(0x11, 0x22, 0x33));
    Click(20, 10);
    ASSERT_EQ(WinTestColorDialogs().size(), 1u);
    const WinTestColorDialogRecord& shown = WinTestColorDialogs()[0];
    EXPECT_EQ(shown.owner, button_);
    // The dialog starts from the high byte of each part: 0xFF00 gives 0xFF and 0x1234 gives 0x12.
    EXPECT_EQ(shown.initial, RGB(0, 0xFF, 0x12));
    EXPECT_EQ(shown.custom[1], RGB(0, 0, 16));
    DWORD words[5] = {};
    SendMessageA(button_, WM_USER + 2, 0, reinterpret_cast<LPARAM>(words));
    // A chosen byte becomes the high byte of the stored part, with the low byte 0: 0x11 is kept as
    // 0x1100. The first word, 7 before, is 0 after a choice.
    EXPECT_EQ(words[1], 0x1100u);
    EXPECT_EQ(words[2], 0x2200u);
    EXPECT_EQ(words[3], 0x3300u);
    EXPECT_EQ(words[0], 0u);
    ASSERT_EQ(gParentSeen.commands.size(), 1u);
    // The low word is the button's number and the high word the notification code, 0, the same as
    // for an ordinary button click.
    EXPECT_EQ(gParentSeen.commands[0].first, MAKEWPARAM(77, 0));
    EXPECT_EQ(gParentSeen.commands[0].second, reinterpret_cast<LPARAM>(button_));

    WinTestScriptColorDialogCancel();
    Click(20, 10);
    EXPECT_EQ(WinTestColorDialogs().size(), 2u);
    // A second dialog was shown, but cancelling it sends the parent nothing and leaves the record
    // at the earlier choice.
    EXPECT_EQ(gParentSeen.commands.size(), 1u);
    SendMessageA(button_, WM_USER + 2, 0, reinterpret_cast<LPARAM>(words));
    EXPECT_EQ(words[1], 0x1100u);
}

TEST_F(ColorButtons, PickColorWithDialogAnswersTheBytesShiftedUp) {
    RColorRGB16 color{0x1000, 0x2000, 0x3000};
    WinTestScriptColorDialog(RGB(0x12, 0x34, 0x56));
    ASSERT_TRUE(PickColorWithDialog(color));
    EXPECT_EQ(color.red, 0x1200);
    EXPECT_EQ(color.green, 0x3400);
    EXPECT_EQ(color.blue, 0x5600);
    ASSERT_EQ(WinTestColorDialogs().size(), 1u);
    // The starting colour goes the other way, 0x1000 down to 0x10; CC_RGBINIT makes the dialog
    // take it up.
    EXPECT_EQ(WinTestColorDialogs()[0].initial, RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(WinTestColorDialogs()[0].flags, CC_RGBINIT | CC_ENABLEHOOK);
    // The last of the 16 custom colours is blue 240, in line with blue 16 for the one at index 1.
    EXPECT_EQ(WinTestColorDialogs()[0].custom[15], RGB(0, 0, 240));
    // After a cancel the answer is false and the caller's colour is left as the first choice set
    // it.
    WinTestScriptColorDialogCancel();
    EXPECT_FALSE(PickColorWithDialog(color));
    EXPECT_EQ(color.red, 0x1200);
}

}  // namespace
