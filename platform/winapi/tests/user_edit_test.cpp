// The "EDIT" class: typing, selections, the clipboard, undo, the caret, the
// limit, multi-line text with CR LF, and the notifications.

#include <cstring>
#include <string>

#include "platform/winapi/tests/controls_support.h"

namespace {

using controls_test::ControlsTest;
using controls_test::Notice;

// Works an edit control the way a user does, with typed text, keys, mouse and clipboard, and also
// by direct messages. Text and Selection read the result back, while Count and Notices show what
// the parent was told. Type and WithKey pump after queuing input, so its effect can be checked as
// soon as they return. The clipboard is shared between tests, so the fixture empties it at
// teardown; the clipboard test at the end has no fixture and cleans up by itself.
class Edits : public ControlsTest {
  protected:
    void TearDown() override {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        ControlsTest::TearDown();
    }
    static std::string Text(HWND edit) {
        // One byte more than the length, for the terminating NUL that GetWindowTextA writes but
        // does not count. For "hello" the buffer is 6 bytes, the call returns 5 and the resize
        // drops the NUL.
        std::string text(static_cast<size_t>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    static std::pair<DWORD, DWORD> Selection(HWND edit) {
        DWORD start = 0, end = 0;
        // The pointers receive full 32-bit positions; the message's return value has only 16 bits
        // for each.
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // Control characters act as keys here: "\r" breaks the line and "\b" deletes backwards.
    static void Type(const char* text) {
        WinTestTypeText(text);
        Pump();
    }
    static void WithKey(int held, int vk) {
        // The held key must be down while the other is handled, and its release is pumped too so
        // that it does not affect the next step.
        WinTestKeyInput(held, true);
        Key(vk);
        WinTestKeyInput(held, false);
        Pump();
    }
    int Count(WORD code) {
        int n = 0;
        for (const Notice& notice : Notices()) n += notice.code == code;
        return n;
    }
    // Takes an explicit size so that the data can lack a NUL or hold one in the middle.
    static void PutClipboardBytes(const char* bytes, size_t size) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // From here the clipboard owns the block, so it is not freed by this helper.
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }
};

TEST_F(Edits, TypingWithSelectionsCutPasteAndUndo) {
    HWND edit = Control("EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, 10, 10, 200, 20, 20);
    SetFocus(edit);
    Notices();
    Type("hello world");
    EXPECT_EQ(Text(edit), "hello world");
    // One change for each character typed, the space included.
    EXPECT_EQ(Count(EN_CHANGE), 11);  // also counts nothing else but the changes
    // Ctrl+Left twice: before "hello"; Shift+Ctrl+Right selects "hello ".
    WithKey(VK_CONTROL, VK_LEFT);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{6, 6}));
    WithKey(VK_CONTROL, VK_LEFT);
    // WithKey holds a single key, so Shift is put down and released around it by hand.
    WinTestKeyInput(VK_SHIFT, true);
    WithKey(VK_CONTROL, VK_RIGHT);
    WinTestKeyInput(VK_SHIFT, false);
    Pump();
    // The word step takes in the space after "hello", so the selection ends at 6 and not at 5.
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{0, 6}));
    // Ctrl+X cuts it to the clipboard, End and Ctrl+V paste it at the end.
    WithKey(VK_CONTROL, 'X');
    EXPECT_EQ(Text(edit), "world");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // Ownership goes to the window the clipboard was opened with when it was emptied, so the edit
    // must have opened it with its own handle.
    EXPECT_EQ(GetClipboardOwner(), edit);
    Key(VK_END);
    WithKey(VK_CONTROL, 'V');
    EXPECT_EQ(Text(edit), "worldhello ");
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{11, 11}));
    // One level of undo: the paste goes, and undoing the undo brings it back.
    EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(edit), "world");
    EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(edit), "worldhello ");
    // Back deletes before the caret, Delete after it.
    Key(VK_HOME);
    Key(VK_DELETE);
    Key(VK_END);
    Type("\b");
    // Delete at the start took the "w" and Back at the end took the trailing space.
    EXPECT_EQ(Text(edit), "orldhello");
    // A run of typing is one undo step.
    Type("xyz");
    SendMessageA(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), "orldhello");
}

TEST_F(Edits, SelectionsAreClampedAndMinusOneDeselects) {
    HWND edit = Control("EDIT", "abcdef", ES_AUTOHSCROLL, 10, 10, 200, 20);
    struct Case {
        int start, end;
        DWORD wantStart, wantEnd;
    };
    // An end of -1 means the end of the text, reversed ends are put in order, and positions past
    // the six characters become 6. With both past the end, only a caret at 6 is left.
    const Case cases[] = {{0, -1, 0, 6}, {2, 4, 2, 4}, {4, 2, 2, 4}, {3, 100, 3, 6}, {100, 200, 6, 6}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{c.wantStart, c.wantEnd})) << c.start << " " << c.end;
    }
    SendMessageA(edit, EM_SETSEL, 2, 5);
    EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELRESULT(2, 5));
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    // A start of -1 drops the selection and leaves the caret at its end, here 5 from the selection
    // 2 to 5.
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{5, 5}));
    // A reversed selection replaces the same characters.
    SendMessageA(edit, EM_SETSEL, 4, 1);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("XY"));
    // From 4 back to 1 covers "bcd", which "XY" replaces.
    EXPECT_EQ(Text(edit), "aXYef");
    SendMessageA(edit, EM_REPLACESEL, TRUE, 0);  // a nil text inserts nothing
    EXPECT_EQ(Text(edit), "aXYef");
}

TEST_F(Edits, APressPlacesTheCaretWhereGetCaretPosFindsItAndADoubleClickSelectsAWord) {
    HWND edit = Control("EDIT", "one two three", ES_AUTOHSCROLL, 10, 10, 300, 20);
    HDC dc = GetDC(edit);
    // The measured widths hold only if this is the font the edit draws with. The 1 added to
    // positions below is the edit's left margin.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE one;
    GetTextExtentPoint32A(dc, "one ", 4, &one);
    SIZE onet;
    GetTextExtentPoint32A(dc, "one t", 5, &onet);
    ReleaseDC(edit, dc);
    // A press a little after the 't' of "two" puts the caret after it.
    Click(edit, 1 + onet.cx - 1, 5);
    EXPECT_EQ(GetFocus(), edit);
    // The press fell on the last pixel of the "t", nearer to its far side, so the caret goes to
    // position 5 and not 4.
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{5, 5}));
    POINT caret;
    ASSERT_TRUE(GetCaretPos(&caret));
    EXPECT_EQ(caret.x, 1 + onet.cx);
    EXPECT_EQ(caret.y, 0);
    EXPECT_EQ(WinTestGetCaret().owner, edit);
    EXPECT_TRUE(WinTestGetCaret().visible);
    // Dragging selects from the press.
    Press(edit, 1 + one.cx, 5);
    // Far to the right of the text, so the selection stops at its length, 13.
    MoveTo(edit, 290, 5);
    Release(edit, 290, 5);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{4, 13}));
    // Moves the clock on so that the earlier presses cannot pair up with the next click as a
    // double click.
    WinTestAdvanceTickCount(1000);
    Click(edit, 1 + one.cx + 2, 5);
    Click(edit, 1 + one.cx + 2, 5);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{4, 7}));
    // The selection shows in the highlight colour while focused.
    EXPECT_EQ(Pixel(edit, 1 + one.cx + 1, 2), GetSysColor(COLOR_HIGHLIGHT));
    SetFocus(parent_);
    EXPECT_EQ(WinTestGetCaret().owner, nullptr);
    // The selection is only hidden, as the edit lacks ES_NOHIDESEL.
    EXPECT_EQ(Pixel(edit, 1 + one.cx + 1, 2), GetSysColor(COLOR_WINDOW));
}

TEST_F(Edits, MultiLineTextHasCrLfLineEndsAndWrapsWithoutAutoHScroll) {
    HWND edit = Control("EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 10, 10, 200, 100);
    SetFocus(edit);
    Type("ab\rcd");
    EXPECT_EQ(Text(edit), "ab\r\ncd");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    // The line break counts as two characters, so "cd" starts at 2 + 2 = 4.
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 1, 0), 4);
    // EM_LINELENGTH takes a character position, not a line number: 4 lies in the second line,
    // whose length is 2.
    EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 4, 0), 2);
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 5, 0), 1);
    // Up keeps the column; Left at a line's start steps over the CR LF.
    Key(VK_UP);
    // The caret was at 6, column 2 of the second line, and column 2 of the first line is position
    // 2, before the CR LF.
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{2, 2}));
    SendMessageA(edit, EM_SETSEL, 4, 4);
    Key(VK_LEFT);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{2, 2}));
    SendMessageA(edit, EM_SETSEL, 4, 4);
    Type("\b");
    EXPECT_EQ(Text(edit), "abcd");
    char line[8];
    WORD room = sizeof line;
    // EM_GETLINE reads the buffer's size from its first word, and the copied line gets no
    // terminating NUL, hence the explicit length below.
    std::memcpy(line, &room, sizeof room);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 4);
    EXPECT_EQ(std::string(line, 4), "abcd");

    // Without ES_AUTOHSCROLL, the text has to break within 60 pixels.
    HWND wrapping = Control("EDIT", "", ES_MULTILINE, 10, 120, 60, 100, 21);
    SetWindowTextA(wrapping, "aaaa bbbb cccc dddd");
    EXPECT_GT(SendMessageA(wrapping, EM_GETLINECOUNT, 0, 0), 1);
    // A wrapped line starts after its space, at a word.
    const LRESULT second = SendMessageA(wrapping, EM_LINEINDEX, 1, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(std::string("aaaa bbbb cccc dddd")[static_cast<size_t>(second) - 1], ' ');
}

TEST_F(Edits, TheLimitCutsWhatIsTypedOrPastedAndReportsMaxText) {
    HWND edit = Control("EDIT", "", ES_AUTOHSCROLL, 10, 10, 200, 20, 22);
    SendMessageA(edit, EM_LIMITTEXT, 4, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 4);
    SetFocus(edit);
    Notices();
    const std::string million(1000000, 'm');
    PutClipboardBytes(million.c_str(), million.size() + 1);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), "mmmm");
    Type("z");
    EXPECT_EQ(Text(edit), "mmmm");
    const std::vector<Notice> notices = Notices();
    int changes = 0, full = 0;
    for (const Notice& n : notices) {
        changes += n.code == EN_CHANGE;
        full += n.code == EN_MAXTEXT;
    }
    // Only the paste changed the text; the refused "z" reports no change.
    EXPECT_EQ(changes, 1);
    // One for the paste that was cut short and one for the key that found no room.
    EXPECT_EQ(full, 2);
    // WM_SETTEXT is not held to the limit, as on Windows.
    SetWindowTextA(edit, "longer text");
    EXPECT_EQ(Text(edit), "longer text");
}

TEST_F(Edits, ClipboardTextEndsAtItsFirstNulOrItsBlocksEnd) {
    HWND edit = Control("EDIT", "", ES_AUTOHSCROLL, 10, 10, 200, 20);
    PutClipboardBytes("abc", 3);  // no NUL at all
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), "abc");
    PutClipboardBytes("de\0fg", 6);
    SendMessageA(edit, WM_PASTE, 0, 0);
    // Six bytes were offered, but the paste stops at the NUL inside them, so "fg" never arrives.
    EXPECT_EQ(Text(edit), "abcde");
    // A single-line edit takes the first line of pasted text.
    PutClipboardBytes("x\r\ny", 5);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), "abcdex");
    // Read-only: nothing changes, copying still works.
    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    SendMessageA(edit, EM_SETSEL, 0, 2);
    SendMessageA(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Text(edit), "abcdex");
    SendMessageA(edit, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The block still belongs to the clipboard, so it is locked for reading and unlocked, but not
    // freed.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "ab");
    GlobalUnlock(GetClipboardData(CF_TEXT));
    CloseClipboard();
}

TEST_F(Edits, FocusChangesAreReported) {
    HWND edit = Control("EDIT", "", ES_AUTOHSCROLL, 10, 10, 200, 20, 23);
    Notices();
    SetFocus(edit);
    SetFocus(parent_);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{23, EN_SETFOCUS}, {23, EN_KILLFOCUS}}));
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST(Clipboard, OneWindowHoldsItOpenAndItOwnsWhatIsSet) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    // Counted after emptying, so a block left on the clipboard earlier does not distort the
    // comparisons below.
    const SIZE_T blocks = WinTestLiveGlobalBlocks();
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 4);
    SetClipboardData(CF_TEXT, second);  // the first block is freed
    // Two blocks were allocated, but replacing the data freed the first, so only one more is
    // alive.
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks + 1);
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // closed
    HGLOBAL stray = GlobalAlloc(GMEM_FIXED, 1);
    EXPECT_EQ(SetClipboardData(CF_TEXT, stray), nullptr);
    // The clipboard is closed, so it did not take the block, which stays the caller's to free.
    GlobalFree(stray);
    // Asking whether a format is there works without opening the clipboard.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    const UINT format = RegisterClipboardFormatA("Kestrin Shapes");
    EXPECT_GE(format, 0xC000u);
    // Format names are compared without regard to case, so both spellings give the same number.
    EXPECT_EQ(RegisterClipboardFormatA("kestrin shapes"), format);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    // Emptying freed the second block, the last one the clipboard held.
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

}  // namespace
