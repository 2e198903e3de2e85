// The stand-in's clipboard: delayed rendering on a read (the owner may open,
// empty and put again inside it), the owner told when it loses the data, all
// formats rendered before the owner goes, metafile pictures deleted with the
// data, formats listed in the order they were put, and other programs' data.
#include <cstring>
#include <string>

#include "platform/winapi/tests/user_support.h"

namespace user_test {
namespace {

constexpr UINT kPrivateFormat = 0xC123;

// The owner renders as the framework does: it opens, empties and puts every
// format it announced.
LRESULT CALLBACK ClipboardOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_RENDERFORMAT arrives while a reader still holds the clipboard open, so the OpenClipboard
    // below has to work inside that open. If it failed, nothing would be put and the read would
    // find no data.
    if (message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS) {
        Log().push_back(Seen{window, message, wParam, lParam});
        if (OpenClipboard(window)) {
            // This drops the owner's own announced entries. The tests expect the render message
            // alone in the log, so emptying here must not bring a WM_DESTROYCLIPBOARD.
            EmptyClipboard();
            // Both formats are put whichever was asked for, so a later read of the other one finds
            // data without a second message. The order here is the one EnumClipboardFormats is
            // checked against.
            for (UINT format : {UINT{CF_TEXT}, kPrivateFormat}) {
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
                // Each literal is five characters and a NUL, six bytes in all, which lets Read
                // treat the block as a C string.
                std::memcpy(GlobalLock(block), format == CF_TEXT ? "text!" : "mine!", 6);
                GlobalUnlock(block);
                // A successful SetClipboardData takes over the block, so it is not freed here.
                SetClipboardData(format, block);
            }
            CloseClipboard();
        }
        return 0;
    }
    if (message == WM_DESTROYCLIPBOARD) Log().push_back(Seen{window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

class StandInClipboard : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        WinTestClearClipboard();
        Watched() = {WM_RENDERFORMAT, WM_RENDERALLFORMATS, WM_DESTROYCLIPBOARD};
        WNDCLASSA info{};
        info.lpfnWndProc = ClipboardOwnerProc;
        info.lpszClassName = "ClipboardOwner";
        ASSERT_NE(RegisterClassA(&info), 0);
        owner_ = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, "ClipboardOwner");
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        WinTestClearClipboard();
        UserTest::TearDown();
        // A class can be unregistered only when no window of it is left, so this follows the base
        // teardown.
        UnregisterClassA("ClipboardOwner", nullptr);
    }
    // Promises both formats with null handles and puts no bytes. EmptyClipboard is what makes
    // owner_ the owner, so it must come before the puts. The closing Take drops the messages this
    // caused, and tests start counting from zero.
    void Announce() {
        ASSERT_TRUE(OpenClipboard(owner_));
        ASSERT_TRUE(EmptyClipboard());
        SetClipboardData(CF_TEXT, nullptr);
        SetClipboardData(kPrivateFormat, nullptr);
        ASSERT_TRUE(CloseClipboard());
        Take();
    }
    // GetClipboardData is the call that makes an announced format render. The text is copied
    // before the clipboard closes, and the block is unlocked but not freed because it still
    // belongs to the clipboard. "(closed)" means the open failed, "(none)" that there was no data.
    static std::string Read(HWND reader, UINT format) {
        if (!OpenClipboard(reader)) return "(closed)";
        auto* block = static_cast<HGLOBAL>(GetClipboardData(format));
        std::string text = block ? std::string(static_cast<const char*>(GlobalLock(block))) : "(none)";
        if (block) GlobalUnlock(block);
        CloseClipboard();
        return text;
    }
    HWND owner_ = nullptr;
};

TEST_F(StandInClipboard, AReadOfAnAnnouncedFormatAsksTheOwnerOnce) {
    Announce();
    EXPECT_TRUE(IsClipboardFormatAvailable(kPrivateFormat));
    EXPECT_EQ(CountClipboardFormats(), 2);
    HWND reader = Make(WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(Read(reader, kPrivateFormat), "mine!");
    EXPECT_EQ(Read(reader, CF_TEXT), "text!");
    const std::vector<Seen> seen = Take();
    // Two reads but one message: answering the first also stored CF_TEXT.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_RENDERFORMAT);
    EXPECT_EQ(seen[0].wParam, kPrivateFormat);
    // The reader's open outlived the owner's own open and close.
    EXPECT_EQ(GetClipboardOwner(), owner_);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Passing 0 starts the walk, passing a format gives the one after it, and 0 comes back after
    // the last.
    EXPECT_EQ(EnumClipboardFormats(0), UINT{CF_TEXT});
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), kPrivateFormat);
    EXPECT_EQ(EnumClipboardFormats(kPrivateFormat), 0u);
    CloseClipboard();
}

TEST_F(StandInClipboard, TheOwnerHearsWhenItLosesTheDataAndRendersAllBeforeItGoes) {
    Announce();
    HWND other = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(OpenClipboard(other));
    ASSERT_TRUE(EmptyClipboard());
    CloseClipboard();
    std::vector<Seen> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, owner_);
    EXPECT_EQ(seen[0].message, WM_DESTROYCLIPBOARD);
    EXPECT_EQ(GetClipboardOwner(), other);

    // Another program takes it over: the same.
    Announce();
    const char foreign[] = "elsewhere";
    ASSERT_TRUE(WinTestPutForeignClipboardData(CF_TEXT, foreign, sizeof foreign));
    seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_DESTROYCLIPBOARD);
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_EQ(Read(nullptr, CF_TEXT), "elsewhere");
    EXPECT_FALSE(IsClipboardFormatAvailable(kPrivateFormat));

    // A destroyed owner renders what it announced first; the data stays.
    Announce();
    // The handler runs while the window still exists and replaces the promises with real blocks,
    // so the reads below need no owner.
    DestroyWindow(owner_);
    seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_RENDERALLFORMATS);
    EXPECT_EQ(Read(nullptr, kPrivateFormat), "mine!");
    EXPECT_EQ(Read(nullptr, CF_TEXT), "text!");
}

TEST_F(StandInClipboard, AnOwnerThatRendersNothingLeavesNoStaleData) {
    // Makes the window answer WM_RENDERFORMAT with 0 and put nothing, so the promise is never
    // kept.
    Answers().push_back(Answer{WM_RENDERFORMAT, 0});
    HWND silent = Make(WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(OpenClipboard(silent));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    EXPECT_EQ(Read(nullptr, CF_TEXT), "(none)");
    // Gone with its owner: nothing rendered it.
    DestroyWindow(silent);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(StandInClipboard, EmptyingDeletesAPicturesMetafile) {
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 0, 0, 10, 10);
    HMETAFILE metafile = CloseMetaFile(dc);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
    picture->mm = 8;
    picture->hMF = metafile;
    GlobalUnlock(block);
    // Counted while the picture's block is live, so emptying must bring the number down by exactly
    // one.
    const SIZE_T blocks = WinTestLiveGlobalBlocks();
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(CF_METAFILEPICT, block);
    EmptyClipboard();
    CloseClipboard();
    // A size of 0 shows that the metafile handle is dead; freeing the block alone would have left
    // it alive.
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), 0u);
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks - 1);
}

// Another X program's answers as a read converts them.
TEST(SelectionConversion, OtherProgramsRepliesBecomeBlocksOrNothing) {
    auto bytes = [](const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); };
    // Takes the whole block by GlobalSize instead of stopping at a NUL, so the expected strings
    // also fix the block's exact length. It frees the block it is given.
    auto text = [](HGLOBAL block) {
        if (!block) return std::string("(none)");
        std::string out(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return out;
    };
    struct Case {
        const char* what;
        const char* type;
        int format;
        std::vector<std::vector<BYTE>> chunks;
        bool complete;
        std::string expected;
    };
    const std::string nul(1, '\0');
    // In the first case E2 82 AC becomes the single byte 80, the lone LF grows to CR LF, and a
    // character the code page lacks becomes one '?'. In the second, C3, FF, ED, A0 and 80 each
    // give their own '?'. C3 and A9 in separate chunks still make E9, so chunks are joined before
    // decoding.
    const Case cases[] = {
        {"UTF-8, lone LF and CR LF", "UTF8_STRING", 8, {bytes("\xE2\x82\xAC 5\n\xE6\x97\xA5\r\nx")}, true,
         "\x80 5\r\n?\r\nx" + nul},
        {"each bad UTF-8 byte", "UTF8_STRING", 8, {bytes("a\xC3(\xFF\xED\xA0\x80z")}, true, "a?(????z" + nul},
        {"an overlong form", "text/plain;charset=utf-8", 8, {bytes("\xC0\xAF")}, true, "??" + nul},
        {"Latin-1, its C1 range", "STRING", 8, {bytes("caf\xE9 \x85")}, true, "caf\xE9 ?" + nul},
        {"NULs inside are kept, one added", "UTF8_STRING", 8, {bytes(std::string("a\0b", 3))}, true,
         std::string("a\0b", 3) + nul},
        {"nothing at all", "UTF8_STRING", 8, {}, true, nul},
        {"chunks join", "UTF8_STRING", 8, {bytes("ab"), bytes("\xC3"), bytes("\xA9")}, true, "ab\xE9" + nul},
        {"16-bit items where text is 8", "UTF8_STRING", 16, {bytes("abcd")}, true, "(none)"},
        {"32-bit items", "STRING", 32, {bytes("abcdefgh")}, true, "(none)"},
        {"a transfer that stopped halfway", "UTF8_STRING", 8, {bytes("half")}, false, "(none)"},
        {"a type that is not text", "image/png", 8, {bytes("png")}, true, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text(WinTestConvertSelectionData(CF_TEXT, c.type, c.format, c.chunks, c.complete)), c.expected);
    }
    // A private format's bytes as they came; above 64 MB counts as absent.
    EXPECT_EQ(text(WinTestConvertSelectionData(0xC123, "Kestrin", 8, {bytes("%%KtFi")}, true)), "%%KtFi");
    // 65 chunks of 1 MB: no single chunk passes the limit, only their sum.
    std::vector<std::vector<BYTE>> huge(65, std::vector<BYTE>(1 << 20, 'x'));
    EXPECT_EQ(WinTestConvertSelectionData(0xC123, "Kestrin", 8, huge, true), nullptr);
    // A metafile cut in a record is no picture.
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 0, 0, 5, 5);
    HMETAFILE metafile = CloseMetaFile(dc);
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
    // With the source gone, the picture below must hold a metafile of its own.
    DeleteMetaFile(metafile);
    HGLOBAL picture = WinTestConvertSelectionData(CF_METAFILEPICT, "image/x-wmf", 8, {bits}, true);
    ASSERT_NE(picture, nullptr);
    const METAFILEPICT held = *static_cast<METAFILEPICT*>(GlobalLock(picture));
    GlobalUnlock(picture);
    EXPECT_EQ(held.mm, 8);
    EXPECT_EQ(GetMetaFileBitsEx(held.hMF, 0, nullptr), bits.size());
    // Freeing the block does not delete the metafile it names, so the handle goes first.
    DeleteMetaFile(held.hMF);
    GlobalFree(picture);
    bits.resize(bits.size() - 4);
    EXPECT_EQ(WinTestConvertSelectionData(CF_METAFILEPICT, "image/x-wmf", 8, {bits}, true), nullptr);
}

}  // namespace
}  // namespace user_test
