// The Win32 clipboard: codes to formats, blocks put and read back, nil data
// announcing a format, and the clipboard left closed.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/four_char_code.h"
#include "core/rstring.h"
#include "platform/win32/clipboard.h"
#include "platform/winapi/winapi.h"

namespace {

// One clipboard object goes through registering, lookup, writing, reading and clearing, so the
// later checks rest on the state the earlier ones left.
TEST(Win32Clipboard, CodesTravelAsTheirFormatsAndReadBack) {
    RWinClipboard clipboard;
    clipboard.Clear();
    clipboard.RegisterFormat(RString15("Kestrin"), RFourCharCode(FourCharCode("KtFi")));
    // The first registration of a code wins.
    clipboard.RegisterFormat(RString15("Other"), RFourCharCode(FourCharCode("KtFi")));
    // Windows answers the same number for the same format name, so equality shows that the name
    // kept is Kestrin and not Other.
    EXPECT_EQ(clipboard.FormatOf(RFourCharCode(FourCharCode("KtFi"))), RegisterClipboardFormatA("Kestrin"));
    EXPECT_EQ(clipboard.FormatOf(RFourCharCode(FourCharCode("WMF "))), CF_METAFILEPICT);
    EXPECT_EQ(clipboard.FormatOf(RFourCharCode(FourCharCode("ABCD"))), CF_TEXT);
    RFourCharCode picture;
    clipboard.PictureType(picture);
    EXPECT_EQ(picture.code, FourCharCode("WMF "));

    const char drawing[] = "%%SETTING\n";
    clipboard.Put(RFourCharCode(FourCharCode("KtFi")), drawing, sizeof drawing);
    EXPECT_TRUE(clipboard.HasData(RFourCharCode(FourCharCode("KtFi"))));
    // A code never registered asks about text.
    EXPECT_FALSE(clipboard.HasData(RFourCharCode(FourCharCode("ABCD"))));
    const void* data = nullptr;
    std::int32_t size = 0;
    clipboard.BeginGet(RFourCharCode(FourCharCode("KtFi")), data, size);
    ASSERT_NE(data, nullptr);
    // A lower bound, because a global memory block may be larger than the 11 bytes put, the
    // closing NUL included.
    EXPECT_GE(size, static_cast<std::int32_t>(sizeof drawing));
    EXPECT_EQ(std::memcmp(data, drawing, sizeof drawing), 0);
    clipboard.EndGet();
    // EndGet closed it: another may open it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();

    // The size 4 counts the NUL that ends CF_TEXT data. ABCD falls back to CF_TEXT, so this block
    // now answers for it too.
    clipboard.Put(RFourCharCode(FourCharCode("TEXT")), "abc", 4);
    EXPECT_TRUE(clipboard.HasData(RFourCharCode(FourCharCode("ABCD"))));
    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasData(RFourCharCode(FourCharCode("TEXT"))));
    EXPECT_TRUE(clipboard.IsAvailable());
}

TEST(Win32Clipboard, NilDataAnnouncesTheFormatWithoutABlock) {
    RWinClipboard clipboard;
    clipboard.Clear();
    clipboard.RegisterFormat(RString15("Kestrin"), RFourCharCode(FourCharCode("KtFi")));
    clipboard.Put(RFourCharCode(FourCharCode("KtFi")), nullptr, 0);
    EXPECT_TRUE(clipboard.HasData(RFourCharCode(FourCharCode("KtFi"))));
    // Both outputs start with values BeginGet must overwrite; null and 0 afterwards show that it
    // sets them even when the format has no block behind it.
    const void* data = reinterpret_cast<const void*>(1);
    std::int32_t size = -1;
    clipboard.BeginGet(RFourCharCode(FourCharCode("KtFi")), data, size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    clipboard.EndGet();
    clipboard.Clear();
}

}  // namespace
