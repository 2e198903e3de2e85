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
    if (message == WM_RENDERFORMAT || message == WM_RENDERALLFORMATS) {
        Log().push_back(Seen{window, message, wParam, lParam});
        if (OpenClipboard(window)) {
            EmptyClipboard();
            for (UINT format : {UINT{CF_TEXT}, kPrivateFormat}) {
                HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 6);
                std::memcpy(GlobalLock(block), format == CF_TEXT ? "text!" : "mine!", 6);
                GlobalUnlock(block);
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
        UnregisterClassA("ClipboardOwner", nullptr);
    }
    void Announce() {
        ASSERT_TRUE(OpenClipboard(owner_));
        ASSERT_TRUE(EmptyClipboard());
        SetClipboardData(CF_TEXT, nullptr);
        SetClipboardData(kPrivateFormat, nullptr);
        ASSERT_TRUE(CloseClipboard());
        Take();
    }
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
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_RENDERFORMAT);
    EXPECT_EQ(seen[0].wParam, kPrivateFormat);
    // The reader's open outlived the owner's own open and close.
    EXPECT_EQ(GetClipboardOwner(), owner_);
    ASSERT_TRUE(OpenClipboard(nullptr));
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
    DestroyWindow(owner_);
    seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, WM_RENDERALLFORMATS);
    EXPECT_EQ(Read(nullptr, kPrivateFormat), "mine!");
    EXPECT_EQ(Read(nullptr, CF_TEXT), "text!");
}

TEST_F(StandInClipboard, AnOwnerThatRendersNothingLeavesNoStaleData) {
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
    const SIZE_T blocks = WinTestLiveGlobalBlocks();
    ASSERT_TRUE(OpenClipboard(owner_));
    EmptyClipboard();
    SetClipboardData(CF_METAFILEPICT, block);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), 0u);
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks - 1);
}

}  // namespace
}  // namespace user_test
