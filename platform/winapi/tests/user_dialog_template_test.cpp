// Dialogs from in-memory templates in Windows' form: the layout in dialog
// units, class ordinals and names, the modal loop with typed text and keys,
// modeless dialogs, and templates the reader refuses without reading past
// their block.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Writes template bytes as Windows lays them out.
class TemplateBytes {
public:
    TemplateBytes& Word(WORD w) {
        bytes_.push_back(static_cast<BYTE>(w & 0xFF));
        bytes_.push_back(static_cast<BYTE>(w >> 8));
        return *this;
    }
    TemplateBytes& DoubleWord(DWORD d) { return Word(static_cast<WORD>(d & 0xFFFF)).Word(static_cast<WORD>(d >> 16)); }
    TemplateBytes& Text(const char* text) {
        for (const char* c = text; *c; ++c) Word(static_cast<unsigned char>(*c));
        return Word(0);
    }
    TemplateBytes& Align() {
        while (bytes_.size() % 4) bytes_.push_back(0);
        return *this;
    }
    TemplateBytes& Header(DWORD style, WORD count, short x, short y, short cx, short cy, const char* title) {
        DoubleWord(style).DoubleWord(0).Word(count).Word(static_cast<WORD>(x)).Word(static_cast<WORD>(y));
        return Word(static_cast<WORD>(cx)).Word(static_cast<WORD>(cy)).Word(0).Word(0).Text(title);
    }
    // An item of a system class ordinal (0x80 button, 0x81 edit, 0x82 static).
    TemplateBytes& Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classOrdinal,
                        const char* text) {
        Align().DoubleWord(style | WS_CHILD | WS_VISIBLE).DoubleWord(0);
        Word(static_cast<WORD>(x)).Word(static_cast<WORD>(y)).Word(static_cast<WORD>(cx)).Word(static_cast<WORD>(cy));
        return Word(id).Word(0xFFFF).Word(classOrdinal).Text(text).Word(0);
    }
    TemplateBytes& NamedItem(DWORD style, short x, short y, short cx, short cy, WORD id, const char* className) {
        Align().DoubleWord(style | WS_CHILD | WS_VISIBLE).DoubleWord(0);
        Word(static_cast<WORD>(x)).Word(static_cast<WORD>(y)).Word(static_cast<WORD>(cx)).Word(static_cast<WORD>(cy));
        return Word(id).Text(className).Text("").Word(0);
    }
    std::vector<BYTE>& Bytes() { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

// A global block holding the bytes (the size of the block is the bound).
class Block {
public:
    explicit Block(const std::vector<BYTE>& bytes, SIZE_T size = 0) {
        handle_ = GlobalAlloc(GMEM_MOVEABLE, size ? size : bytes.size());
        auto* at = static_cast<BYTE*>(GlobalLock(handle_));
        std::memcpy(at, bytes.data(), std::min<SIZE_T>(bytes.size(), size ? size : bytes.size()));
        template_ = reinterpret_cast<LPCDLGTEMPLATEA>(at);
    }
    ~Block() {
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
    LPCDLGTEMPLATEA Template() const { return template_; }

private:
    HGLOBAL handle_ = nullptr;
    LPCDLGTEMPLATEA template_ = nullptr;
};

struct TemplateSeen {
    std::string editText;
    std::vector<int> commands;
    RECT buttonRect{};
    RECT client{};
};
TemplateSeen gTemplateSeen;

INT_PTR TemplateDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            GetClientRect(dialog, &gTemplateSeen.client);
            HWND button = GetDlgItem(dialog, IDOK);
            GetWindowRect(button, &gTemplateSeen.buttonRect);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&gTemplateSeen.buttonRect), 2);
            return TRUE;
        }
        case WM_COMMAND: {
            gTemplateSeen.commands.push_back(LOWORD(wParam));
            if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
            char text[64];
            GetDlgItemTextA(dialog, 5, text, sizeof text);
            gTemplateSeen.editText = text;
            EndDialog(dialog, LOWORD(wParam) == IDOK ? 10 : 20);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

class DialogTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        gTemplateSeen = TemplateSeen{};
        WinTestClearDialogs();
    }
    void TearDown() override {
        WinTestClearDialogs();
        WinTestResetDialogBaseUnits();
    }
    // OK (a default push button), a label and an edit of class name "edit".
    static TemplateBytes Small() {
        TemplateBytes bytes;
        bytes.Header(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_ABSALIGN | WS_VISIBLE, 3, 20, 20, 160, 80, "Small");
        bytes.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 50, 40, 14, IDOK, 0x80, "OK");
        bytes.Item(SS_LEFT, 10, 10, 40, 8, 4, 0x82, "&Name:");
        bytes.NamedItem(WS_TABSTOP | WS_BORDER, 10, 24, 100, 12, 5, "edit");
        return bytes;
    }
};

TEST_F(DialogTemplates, UnitsFollowTheBaseUnitsAndTypedTextReachesTheEditBeforeReturnPressesTheDefault) {
    for (const auto& [baseX, baseY] : {std::pair{8, 16}, std::pair{10, 20}}) {
        gTemplateSeen = TemplateSeen{};
        WinTestSetDialogBaseUnits(baseX, baseY);
        TemplateBytes bytes = Small();
        Block block(bytes.Bytes());
        WinTestScriptDialogSteps({WinTestDialogType(5, "hello"), WinTestDialogKey(VK_RETURN)});
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, block.Template(), nullptr, TemplateDialogProc, 0), 10);
        EXPECT_EQ(gTemplateSeen.editText, "hello");
        // cx, cy are the client area; x · base / 4 and y · base / 8.
        EXPECT_EQ(gTemplateSeen.client.right, 160 * baseX / 4);
        EXPECT_EQ(gTemplateSeen.client.bottom, 80 * baseY / 8);
        EXPECT_EQ(gTemplateSeen.buttonRect.left, 10 * baseX / 4);
        EXPECT_EQ(gTemplateSeen.buttonRect.top, 50 * baseY / 8);
        EXPECT_EQ(gTemplateSeen.buttonRect.bottom - gTemplateSeen.buttonRect.top, 14 * baseY / 8);
        ASSERT_FALSE(WinTestDialogs().empty());
        EXPECT_EQ(WinTestDialogs().back().caption, "Small");
    }
}

TEST_F(DialogTemplates, EscapeCancelsAndAModelessDialogStaysUntilDestroyed) {
    TemplateBytes bytes = Small();
    Block block(bytes.Bytes());
    WinTestScriptDialogSteps({WinTestDialogKey(VK_ESCAPE)});
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, block.Template(), nullptr, TemplateDialogProc, 0), 20);

    HWND dialog = CreateDialogIndirectParamA(nullptr, block.Template(), nullptr, TemplateDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_NE(GetDlgItem(dialog, 5), nullptr);
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(DialogTemplates, BrokenTemplatesAreRefusedWithoutReadingPastTheirBlock) {
    const std::vector<BYTE> whole = Small().Bytes();
    // Cut anywhere: every shorter block is refused (the last word is the
    // edit's creation data size, so one byte short is already a cut).
    for (std::size_t size = 1; size < whole.size(); ++size) {
        Block block(whole, size);
        EXPECT_EQ(DialogBoxIndirectParamA(nullptr, block.Template(), nullptr, TemplateDialogProc, 0), -1) << size;
    }
    // A class ordinal past the system ones.
    TemplateBytes unknown;
    unknown.Header(WS_POPUP | DS_ABSALIGN, 1, 0, 0, 50, 50, "").Item(0, 0, 0, 10, 10, 1, 0x86, "");
    Block unknownBlock(unknown.Bytes());
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, unknownBlock.Template(), nullptr, TemplateDialogProc, 0), -1);
    // A count larger than the items there are.
    std::vector<BYTE> more = whole;
    more[8] = 9;
    Block moreBlock(more);
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, moreBlock.Template(), nullptr, TemplateDialogProc, 0), nullptr);
    // Memory that is no global block has no bound to read within.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(whole.data()), nullptr,
                                      TemplateDialogProc, 0),
              -1);
    EXPECT_TRUE(WinTestDialogs().empty());
}

}  // namespace
