// The file dialogs' filter text: kind entries, type entries and the all-files
// entry, the indices between them and the type codes, and lists that would
// have overrun a fixed budget.

#include <string>

#include <filesystem>
#include <fstream>

#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/file_spec.h"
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
        WriteDataFile("filters.DTA", R"(resource 'STR#' 400 { strings = [ "All Files" ] }
                                        resource 'STR#' 1010 { strings = [ "Kestrin.hlp" ] }
                                        resource 'STR#' 128 { strings = [ "one", "two", "Not on a CD" ] }
                                        resource 'ALRT' 187 { bounds = (0, 0, 100, 300)  items = 187 }
                                        resource 'DITL' 187 { items = [
                                            button { bounds = (70, 200, 90, 280)  text = "OK" },
                                            static_text { bounds = (10, 10, 60, 290)  text = "^0" } ] })");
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

TEST(FileDialogNames, TheExtensionIsReplacedByTheRules) {
    const struct {
        const char* name;
        const char* extension;
        bool win32s;
        const char* replaced;
    } cases[] = {{"a.txt", "kst", false, "a.kst"},         {"a.tiff", "kst", false, "a.tiff.kst"},
                 {"drawing", "kst", false, "drawing.kst"}, {"abcdefghij.txt", "tiff", true, "abcdefgh.tif"},
                 {"v1.2.txt", "bmp", false, "v1.2.bmp"},   {"a.", "kst", false, "a.kst"}};
    for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.name, c.extension, c.win32s), c.replaced) << c.name;
}

TEST_F(FileFilters, RunFileDialogChoosesThePathAndTheTypeAndACancelLeavesTheFile) {
    Win32ShellState().windowsVersion = 400;
    std::ofstream(folder_ + "/old.kst") << "x";
    // The dialogs open in the current folder; it is put back however the test ends.
    struct CurrentFolder {
        char saved[MAX_PATH] = {};
        explicit CurrentFolder(const std::string& folder) {
            GetCurrentDirectoryA(sizeof saved, saved);
            SetCurrentDirectoryA(folder.c_str());
        }
        ~CurrentFolder() { SetCurrentDirectoryA(saved); }
    } current(folder_);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    types.Add(Type("TEXT", "Text", kDrawKind, {"txt"}));
    // Save: the name starts as the file's, with its type's extension; choosing
    // Text makes it ".txt"; "a.tiff" and "a?.kst" are refused and the dialog stays.
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.abc").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    WinTestScriptFileDialog({{WinTestFileStep::kTypeName, 0, "a.tiff"},
                             {WinTestFileStep::kOk, 0, ""},
                             {WinTestFileStep::kTypeName, 0, "a?.kst"},
                             {WinTestFileStep::kOk, 0, ""},
                             {WinTestFileStep::kTypeName, 0, "drawing.kst"},
                             {WinTestFileStep::kChooseType, 2, ""},
                             {WinTestFileStep::kOk, 0, ""}});
    ASSERT_TRUE(RunFileDialog(true, "Save As", &types, file, type));
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/drawing.txt");
    EXPECT_EQ(type, RFourCharCode(FourCharCode("TEXT")));
    ASSERT_FALSE(WinTestFileDialogs().empty());
    EXPECT_EQ(WinTestFileDialogs().back().flags, 0x476u | OFN_EXPLORER);

    // Open: the all-files entry answers `****`; Help asks for topic 1001 (the
    // started shell finds the program's folder the help file is in).
    ASSERT_EQ(RTryCatch([&] { Shell().Init(); }), 0);
    WinTestResetHelpCalls();
    RWinFile opened;
    RFourCharCode any(FourCharCode("KtFi"));
    WinTestScriptFileDialog({{WinTestFileStep::kClick, 1038, ""},
                             {WinTestFileStep::kChooseType, 3, ""},
                             {WinTestFileStep::kTypeName, 0, (folder_ + "/old.kst").c_str()},
                             {WinTestFileStep::kOk, 0, ""}});
    ASSERT_TRUE(RunFileDialog(false, "Open", &types, opened, any));
    EXPECT_EQ(win32_test::PathOf(opened), folder_ + "/old.kst");
    EXPECT_EQ(any, RFourCharCode(kAnyFileTypeCode));
    EXPECT_EQ(WinTestFileDialogs().back().flags, 0x1C74u | OFN_EXPLORER);
    WinTestHelpCall help;
    ASSERT_EQ(WinTestHelpCalls(&help), 1);
    EXPECT_EQ(help.data, 1001u);

    // A cancel answers false and leaves the file as it was.
    WinTestScriptFileDialog({{WinTestFileStep::kCancel, 0, ""}});
    EXPECT_FALSE(RunFileDialog(false, "Open", &types, opened, any));
    EXPECT_EQ(win32_test::PathOf(opened), folder_ + "/old.kst");
    // A save for a type without a record fails with -5.
    RFourCharCode unknown(FourCharCode("ZZZZ"));
    EXPECT_EQ(RTryCatch([&] { RunFileDialog(true, "", &types, file, unknown); }), -5);
    WinTestClearFileDialogs();
    Shell().Shutdown();
}

TEST_F(FileFilters, ASaveOnACdRomDriveShowsTheAlertAndTheDialogAgain) {
    Win32ShellState().windowsVersion = 400;
    WinTestSetDriveRoot('D', folder_.c_str());
    WinTestSetDriveType('D', DRIVE_CDROM);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    platform_.dialogAnswers = {1};
    WinTestScriptFileDialog({{WinTestFileStep::kTypeName, 0, "D:\\x.kst"}, {WinTestFileStep::kOk, 0, ""}});
    WinTestScriptFileDialog(
        {{WinTestFileStep::kTypeName, 0, (folder_ + "/y.kst").c_str()}, {WinTestFileStep::kOk, 0, ""}});
    ASSERT_TRUE(RunFileDialog(true, "Save As", &types, file, type));
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/y.kst");
    ASSERT_EQ(platform_.dialogs.size(), 1u);  // the alert, once
    EXPECT_EQ(platform_.dialogs[0].itemTexts.at(1), "Not on a CD");
    EXPECT_EQ(WinTestFileDialogs().size(), 2u);
    WinTestClearFileDialogs();
    WinTestSetDriveType('D', DRIVE_UNKNOWN);
    WinTestSetDriveRoot('D', nullptr);
}

TEST_F(FileFilters, TheFolderDialogAnswersTheFolderNavigatedToWhateverTheNameField) {
    std::filesystem::create_directory(folder_ + "/inner");
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(folder_.c_str());
    std::unique_ptr<RWinFolderDialog> dialog(static_cast<RWinFolderDialog*>(NewWinFolderDialog()));
    ASSERT_NE(dialog, nullptr);
    WinTestScriptFileDialog({{WinTestFileStep::kOpenFolder, 0, "inner/"},
                             {WinTestFileStep::kTypeName, 0, "anything.txt"},
                             {WinTestFileStep::kOk, 0, ""}});
    dialog->Run();
    EXPECT_TRUE(dialog->WasConfirmed());
    RString255 chosen;
    dialog->GetFolder(chosen);
    EXPECT_EQ(std::string(chosen.CStr()), folder_ + "/inner");
    ASSERT_FALSE(WinTestFileDialogs().empty());
    EXPECT_EQ(WinTestFileDialogs().back().flags, 0x174u);
    // Cancel clears the flag and empties the folder.
    WinTestScriptFileDialog({{WinTestFileStep::kCancel, 0, ""}});
    dialog->Run();
    EXPECT_FALSE(dialog->WasConfirmed());
    dialog->GetFolder(chosen);
    EXPECT_EQ(chosen.Length(), 0);
    WinTestClearFileDialogs();
    SetCurrentDirectoryA(saved);
}

}  // namespace
