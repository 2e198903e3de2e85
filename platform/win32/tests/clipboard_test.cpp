// The Win32 clipboard: codes to formats, blocks put and read back with their
// real sizes, the picture's data form both ways, failed puts reported, nil
// data announcing a format that the framework renders when it is read, other
// programs' data, and the clipboard left closed.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/rstring.h"
#include "framework/documents/clipboard.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/tests/win32_windows_support.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace win32_test {
namespace {

const RFourCharCode kDrawingCode(FourCharCode("KtFi"));
const RFourCharCode kPictureKind(FourCharCode("WMF "));
const RFourCharCode kTextKind(FourCharCode("TEXT"));

std::string ReadBack(RWinClipboard& clipboard, RFourCharCode kind) {
    const void* data = nullptr;
    std::int32_t size = 0;
    clipboard.BeginGet(kind, data, size);
    std::string bytes = data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : "";
    clipboard.EndGet();
    return bytes;
}

bool ClipboardIsClosed() {
    if (!OpenClipboard(nullptr)) return false;
    CloseClipboard();
    return true;
}

// A small drawing's metafile bits: a pen, a rectangle and an ellipse.
std::vector<BYTE> SmallMetafileBits() {
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 10, 10, 90, 60);
    Ellipse(dc, 20, 20, 40, 50);
    HMETAFILE metafile = CloseMetaFile(dc);
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
    DeleteMetaFile(metafile);
    return bits;
}

// The data form the exporter writes: {mode, x extent, y extent, 0} and the bits.
std::string PictureForm(std::int32_t mode, std::int32_t x, std::int32_t y, const std::vector<BYTE>& bits) {
    const std::int32_t header[4] = {mode, x, y, 0};
    std::string form(reinterpret_cast<const char*>(header), sizeof header);
    form.append(reinterpret_cast<const char*>(bits.data()), bits.size());
    return form;
}

class Win32ClipboardBlocks : public testing::Test {
protected:
    void SetUp() override { WinTestClearClipboard(); }
    void TearDown() override {
        WinTestClearGlobalAllocFailures();
        WinTestClearClipboard();
    }
    RWinClipboard clipboard;
};

TEST_F(Win32ClipboardBlocks, CodesTravelAsTheirFormatsAndReadBackWithTheirRealSize) {
    clipboard.RegisterFormat(RString15("Kestrin"), kDrawingCode);
    // The first registration of a code wins.
    clipboard.RegisterFormat(RString15("Other"), kDrawingCode);
    EXPECT_EQ(clipboard.FormatOf(kDrawingCode), RegisterClipboardFormatA("Kestrin"));
    EXPECT_EQ(clipboard.FormatOf(kPictureKind), CF_METAFILEPICT);
    EXPECT_EQ(clipboard.FormatOf(RFourCharCode(FourCharCode("ABCD"))), CF_TEXT);
    RFourCharCode picture;
    clipboard.PictureType(picture);
    EXPECT_EQ(picture.code, kPictureKind.code);
    EXPECT_TRUE(clipboard.IsAvailable());

    const std::string drawing = "%%SETTING\n\0\x01\x02tail";
    clipboard.Put(kDrawingCode, drawing.data(), static_cast<std::int32_t>(drawing.size()));
    EXPECT_TRUE(clipboard.HasData(kDrawingCode));
    // A code never registered asks about text.
    EXPECT_FALSE(clipboard.HasData(RFourCharCode(FourCharCode("ABCD"))));
    EXPECT_EQ(ReadBack(clipboard, kDrawingCode), drawing);
    EXPECT_TRUE(ClipboardIsClosed());

    clipboard.Put(kTextKind, "abc", 4);
    EXPECT_TRUE(clipboard.HasData(RFourCharCode(FourCharCode("ABCD"))));
    EXPECT_EQ(ReadBack(clipboard, kTextKind), std::string("abc", 4));
    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasData(kTextKind));
    // A format that is not there: nil and 0, and the clipboard closes all the same.
    const void* data = reinterpret_cast<const void*>(1);
    std::int32_t size = -1;
    clipboard.BeginGet(kTextKind, data, size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    clipboard.EndGet();
    EXPECT_TRUE(ClipboardIsClosed());
}

TEST_F(Win32ClipboardBlocks, APictureComesBackInItsDataFormAndClearDeletesItsMetafile) {
    const std::vector<BYTE> bits = SmallMetafileBits();
    const std::string form = PictureForm(8, 2540, 1270, bits);
    clipboard.Put(kPictureKind, form.data(), static_cast<std::int32_t>(form.size()));
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto* block = static_cast<HGLOBAL>(GetClipboardData(CF_METAFILEPICT));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(GlobalSize(block), sizeof(METAFILEPICT));
    const METAFILEPICT held = *static_cast<METAFILEPICT*>(GlobalLock(block));
    GlobalUnlock(block);
    CloseClipboard();
    EXPECT_EQ(held.mm, 8);
    EXPECT_EQ(held.xExt, 2540);
    EXPECT_EQ(held.yExt, 1270);
    EXPECT_EQ(GetMetaFileBitsEx(held.hMF, 0, nullptr), bits.size());

    // The reader gets the record with 0 in the handle field and the same bits,
    // in a block of its own that EndGet gives back.
    const SIZE_T blocks = WinTestLiveGlobalBlocks();
    const void* data = nullptr;
    std::int32_t size = 0;
    clipboard.BeginGet(kPictureKind, data, size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)), form);
    clipboard.EndGet();
    EXPECT_EQ(WinTestLiveGlobalBlocks(), blocks);
    EXPECT_TRUE(ClipboardIsClosed());

    clipboard.Clear();
    EXPECT_EQ(GetMetaFileBitsEx(held.hMF, 0, nullptr), 0u);
    EXPECT_LT(WinTestLiveGlobalBlocks(), blocks);
}

TEST_F(Win32ClipboardBlocks, AFailedPutIsReportedAndLeavesTheClipboardClosed) {
    const std::vector<BYTE> bits = SmallMetafileBits();
    const std::string good = PictureForm(8, 100, 100, bits);
    std::string garbage = good;
    garbage[16] = 7;  // the metafile header's type
    struct Case {
        const char* what;
        RFourCharCode kind;
        std::string data;
        int failAllocations;
        std::int16_t error;
    };
    const Case cases[] = {
        {"data block", kTextKind, "text", 1, kErrNoMemory},
        {"picture header block", kPictureKind, good, 1, kErrNilPointer},
        {"bits shorter than a metafile header", kPictureKind, good.substr(0, 16 + 17), 0, kErrGeneral},
        {"bits that are not a metafile", kPictureKind, garbage, 0, kErrGeneral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard.Put(kTextKind, "old", 4);
        if (c.failAllocations) WinTestFailGlobalAlloc(0, c.failAllocations);
        EXPECT_EQ(RTryCatch([&] {
                      clipboard.Put(c.kind, c.data.data(), static_cast<std::int32_t>(c.data.size()));
                  }),
                  c.error);
        WinTestClearGlobalAllocFailures();
        EXPECT_TRUE(ClipboardIsClosed());
        EXPECT_FALSE(clipboard.HasData(kPictureKind));
    }
    // Another holds the clipboard open: the put cannot happen.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenClipboard(other));
    EXPECT_EQ(RTryCatch([&] { clipboard.Put(kTextKind, "new", 4); }), kErrGeneral);
    CloseClipboard();
    DestroyWindow(other);
    EXPECT_EQ(ReadBack(clipboard, kTextKind), std::string("old", 4));
}

TEST_F(Win32ClipboardBlocks, OtherProgramsDataIsReadWithinItsBlock) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Text as another program leaves it: with or without a NUL, NULs inside, empty.
    const Case texts[] = {{"no NUL", "abc"}, {"NUL inside", std::string("ab\0cd", 5)}, {"empty", ""}};
    for (const Case& c : texts) {
        SCOPED_TRACE(c.what);
        WinTestClearClipboard();
        ASSERT_TRUE(WinTestPutForeignClipboardData(CF_TEXT, c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(GetClipboardOwner(), nullptr);
        EXPECT_EQ(ReadBack(clipboard, kTextKind), c.bytes);
    }
    // Metafiles: a standard one, a placeable one (bounds in 0.01 mm); a
    // metafile cut in a record and a placeable header without units per inch
    // are refused.
    const std::vector<BYTE> bits = SmallMetafileBits();
    std::vector<BYTE> placeable = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0xF4, 0x01,
                                   0xE8, 0x03, 0, 0, 0, 0, 0, 0};  // 1000 x 500 units at 1000 an inch
    placeable.insert(placeable.end(), bits.begin(), bits.end());
    WinTestClearClipboard();
    ASSERT_TRUE(WinTestPutForeignClipboardData(CF_METAFILEPICT, bits.data(), bits.size()));
    EXPECT_EQ(ReadBack(clipboard, kPictureKind), PictureForm(8, 0, 0, bits));
    WinTestClearClipboard();
    ASSERT_TRUE(WinTestPutForeignClipboardData(CF_METAFILEPICT, placeable.data(), placeable.size()));
    EXPECT_EQ(ReadBack(clipboard, kPictureKind), PictureForm(8, 2540, 1270, bits));
    WinTestClearClipboard();
    std::vector<BYTE> noUnits = placeable;
    noUnits[14] = noUnits[15] = 0;
    EXPECT_FALSE(WinTestPutForeignClipboardData(CF_METAFILEPICT, noUnits.data(), noUnits.size()));
    EXPECT_FALSE(WinTestPutForeignClipboardData(CF_METAFILEPICT, bits.data(), bits.size() - 3));
    EXPECT_FALSE(clipboard.HasData(kPictureKind));
}

// The program's contents as the framework renders them: its own kind.
class RRenderedContents final : public RClipboardData {
public:
    explicit RRenderedContents(int& renders) : renders_(renders) { SetKind(kDrawingCode); }
    void Announce() override { gClipboardBehavior->AnnounceKind(Kind()); }
    void RenderAll(bool) override {
        ++renders_;
        gClipboardBehavior->PutClipboardData(Kind(), "drawing", 7);
    }

private:
    int& renders_;
};

class Win32ClipboardRendering : public Win32WindowTest {
protected:
    void SetUp() override {
        Win32WindowTest::SetUp();
        WinTestClearClipboard();
        behavior_ = new RClipboardBehavior;
        gClipboardBehavior = behavior_;
        behavior_->RegisterClipboardKind(RString15("Kestrin"), kDrawingCode);
    }
    void TearDown() override {
        delete behavior_;
        WinTestClearClipboard();
        Win32WindowTest::TearDown();
    }
    RSeamOverride<seam::NewPlatformClipboardFn> platform_{seam::NewPlatformClipboard, NewWin32Clipboard};
    RClipboardBehavior* behavior_ = nullptr;
};

TEST_F(Win32ClipboardRendering, AnAnnouncedFormatIsRenderedOnceWhenItIsRead) {
    int renders = 0;
    behavior_->SetContents(new RRenderedContents(renders), nullptr, false);
    // Leaving the application announces the contents without writing them.
    behavior_->ActivationChanged(false, true);
    const UINT format = RegisterClipboardFormatA("Kestrin");
    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    EXPECT_EQ(GetClipboardOwner(), Win32ShellState().frame);
    EXPECT_EQ(renders, 0);
    // Another program reads it: the frame is asked, the framework renders.
    for (int read = 0; read < 2; ++read) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        auto* block = static_cast<HGLOBAL>(GetClipboardData(format));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(block)), GlobalSize(block)), "drawing");
        GlobalUnlock(block);
        // Still the reader's: the owner's own opens and closes inside the
        // rendering did not close it.
        EXPECT_FALSE(OpenClipboard(Win32ShellState().frame));
        CloseClipboard();
    }
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(GetClipboardOwner(), Win32ShellState().frame);
    EXPECT_TRUE(ClipboardIsClosed());
}

TEST_F(Win32ClipboardRendering, TheFrameRendersWhatWasAnnouncedWhenItIsAskedForAll) {
    int renders = 0;
    behavior_->SetContents(new RRenderedContents(renders), nullptr, false);
    behavior_->ActivationChanged(false, true);
    const UINT format = RegisterClipboardFormatA("Kestrin");
    // What the stand-in sends a frame that goes with announced formats.
    SendMessageA(Win32ShellState().frame, WM_RENDERALLFORMATS, 0, 0);
    EXPECT_EQ(renders, 1);
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto* block = static_cast<HGLOBAL>(GetClipboardData(format));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 7u);
    CloseClipboard();
    EXPECT_EQ(renders, 1);
}

}  // namespace
}  // namespace win32_test
