// The file dialogs' filter text: kind entries, type entries and the all-files
// entry, the indices between them and the type codes, and lists that would
// have overrun a fixed budget.

#include <string>

#include "framework/platform/file_types.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/tests/win32_support.h"

namespace {

using win32_test::Win32Test;

constexpr std::uint32_t kDrawKind = 0x44525731;   // 'DRW1'
constexpr std::uint32_t kImageKind = 0x494D4731;  // 'IMG1'

std::unique_ptr<RFileType> Type(const char* code, const char* name, std::uint32_t kind,
                                std::initializer_list<const char*> extensions) {
    auto type = std::make_unique<RFileType>();
    type->SetType(RFourCharCode(FourCharCode(*reinterpret_cast<const char(*)[5]>(code))));
    type->SetName(RString255(name));
    type->SetKind(kind);
    for (const char* extension : extensions) type->AddExtension(TextToExtensionCode(RString15(extension)));
    return type;
}

// The entries of a filter text, "|" for each NUL.
std::string Readable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\0') c = '|';
    return out;
}

class FileFilters : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        WriteDataFile("filters.DTA", R"(resource 'STR#' 400 { strings = [ "All Files" ] })");
        file_ = OpenResourceFile((folder_ + "/filters.DTA").c_str());
        ASSERT_NE(file_, nullptr);
        gCurrentResourceFile = file_;
        static const bool registered = [] {
            RegisterFileKind(RFourCharCode(kDrawKind), RString15("Drawings"));
            RegisterFileKind(RFourCharCode(kImageKind), RString15("Images"));
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        gCurrentResourceFile = nullptr;
        if (file_) CloseResourceFile(file_);
        Win32Test::TearDown();
    }
    RResourceFile* file_ = nullptr;
};

TEST_F(FileFilters, OneKindGivesNoKindEntriesAndTheOpenDialogEndsWithAllFiles) {
    RFileTypeList types;
    types.Add(Type("KtFi", "Kestrin Drawing", kDrawKind, {"kst"}));
    types.Add(Type("TEXT", "Text|Plain", kDrawKind, {"txt", "asc"}));
    const RFileFilter open = BuildFileFilter(types, true);
    EXPECT_EQ(Readable(open.text),
              "Kestrin Drawing (*.kst)|*.kst|Text Plain (*.txt;*.asc)|*.txt;*.asc|"
              "All Files (*.*)|*.*||");
    EXPECT_TRUE(open.kinds.empty());
    EXPECT_EQ(FilterIndexFor(open, types, RFourCharCode(FourCharCode("TEXT"))), 2);
    EXPECT_EQ(FilterIndexFor(open, types, RFourCharCode(FourCharCode("ZZZZ"))), 1);  // absent: the first
    EXPECT_EQ(TypeForFilterIndex(open, types, 3), RFourCharCode(kAnyFileTypeCode));
    EXPECT_EQ(TypeForFilterIndex(open, types, 4), RFourCharCode());
    const RFileFilter save = BuildFileFilter(types, false);
    EXPECT_EQ(Readable(save.text), "Kestrin Drawing (*.kst)|*.kst|Text Plain (*.txt;*.asc)|*.txt;*.asc||");
}

TEST_F(FileFilters, TwoKindsComeFirstInRegistrationOrderAndAnswerTheirKinds) {
    RFileTypeList types;
    types.Add(Type("TIFF", "TIFF", kImageKind, {"tif", "tiff"}));
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    types.Add(Type("BMPf", "Bitmap", kImageKind, {"bmp"}));
    types.Add(Type("NONE", "Bare", kImageKind, {}));
    const RFileFilter filter = BuildFileFilter(types, true);
    // "tiff" keeps its first three letters as an extension code; a type without extensions matches "*.*".
    EXPECT_EQ(Readable(filter.text),
              "Drawings (*.kst)|*.kst|Images (*.tif;*.tif;*.bmp)|*.tif;*.tif;*.bmp|"
              "TIFF (*.tif;*.tif)|*.tif;*.tif|Drawing (*.kst)|*.kst|Bitmap (*.bmp)|*.bmp|"
              "Bare (*.*)|*.*|All Files (*.*)|*.*||");
    ASSERT_EQ(filter.kinds, (std::vector<std::uint32_t>{kDrawKind, kImageKind}));
    EXPECT_EQ(FilterIndexFor(filter, types, RFourCharCode(kImageKind)), 2);
    EXPECT_EQ(FilterIndexFor(filter, types, RFourCharCode(FourCharCode("BMPf"))), 5);
    EXPECT_EQ(TypeForFilterIndex(filter, types, 1), RFourCharCode(kDrawKind));
    EXPECT_EQ(TypeForFilterIndex(filter, types, 4), RFourCharCode(FourCharCode("KtFi")));
    EXPECT_EQ(TypeForFilterIndex(filter, types, 7), RFourCharCode(kAnyFileTypeCode));
}

TEST_F(FileFilters, ThirtyTypesOfFourExtensionsStayWellFormed) {
    RFileTypeList types;
    for (int i = 0; i < 30; ++i) {
        char code[5] = {'T', static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10), 'x', 0};
        types.Add(Type(code, "A type with a rather long display name", kDrawKind, {"abc", "def", "ghi", "jkl"}));
    }
    const RFileFilter filter = BuildFileFilter(types, true);
    // 31 entries of two texts each and the final NUL; no empty text before the end.
    EXPECT_EQ(std::count(filter.text.begin(), filter.text.end(), '\0'), 63);
    EXPECT_EQ(filter.text.find(std::string(2, '\0')), filter.text.size() - 2);
    EXPECT_GT(filter.text.size(), 30u * 65u);  // more than 64 bytes a type
    for (std::int32_t index = 1; index <= 31; ++index)
        EXPECT_NE(TypeForFilterIndex(filter, types, index), RFourCharCode()) << index;
}

}  // namespace
