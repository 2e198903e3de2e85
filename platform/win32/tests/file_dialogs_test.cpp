// The file dialogs' filter text: kind entries, type entries and the all-files
// entry, the indices between them and the type codes, and lists that would
// have overrun a fixed budget.

#include <string>

#include <filesystem>
#include <functional>
#include <fstream>

#include "framework/platform/file.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/file_types.h"
#include "framework/seams.h"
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
    // FourCharCode takes an array of five characters, four and the NUL, so the pointer is cast
    // back to one. The code passed in must therefore have at least five bytes.
    type->SetType(RFourCharCode(FourCharCode(*reinterpret_cast<const char(*)[5]>(code))));
    type->SetName(RString255(name));
    type->SetKind(kind);
    for (const char* extension : extensions) type->AddExtension(TextToExtensionCode(RString15(extension)));
    return type;
}

// The entries of a filter text, "|" for each NUL.
std::string Readable(const std::string& text) {
    // The string's own length is used, so the NULs inside the text do not cut the copy short.
    std::string out = text;
    for (char& c : out)
        if (c == '\0') c = '|';
    return out;
}

// The dialogs open in the current folder (and the old style moves it): it is
// put back however the test ends.
struct RCurrentFolderKeeper {
    char saved[MAX_PATH] = {};
    // The present folder is saved before the change; the destructor, which also runs when an
    // ASSERT leaves the test early, goes back to it.
    explicit RCurrentFolderKeeper(const std::string& folder) {
        GetCurrentDirectoryA(sizeof saved, saved);
        SetCurrentDirectoryA(folder.c_str());
    }
    ~RCurrentFolderKeeper() { SetCurrentDirectoryA(saved); }
};

// Opens a small resource file with the texts and alerts the dialogs need and registers two file
// kinds. The tests take the folder, the resources and the kinds from here.
class FileFilters : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        // In both item lists ^0 is the place for the alert's text. It is the second item of 187
        // and the third of 139, so the tests find it at index 1 and index 2 of the recorded texts.
        WriteDataFile("filters.DTA", R"(resource 'STR#' 400 { strings = [ "All Files" ] }
                                        resource 'STR#' 1010 { strings = [ "Kestrin.hlp" ] }
                                        resource 'STR#' 128 { strings = [ "one", "two", "Not on a CD" ] }
                                        resource 'ALRT' 187 { bounds = (0, 0, 100, 300)  items = 187 }
                                        resource 'DITL' 187 { items = [
                                            button { bounds = (70, 200, 90, 280)  text = "OK" },
                                            static_text { bounds = (10, 10, 60, 290)  text = "^0" } ] }
                                        resource 'ALRT' 139 { bounds = (0, 0, 100, 300)  items = 139 }
                                        resource 'DITL' 139 { items = [
                                            button { bounds = (70, 200, 90, 280)  text = "Save" },
                                            button { bounds = (70, 100, 90, 190)  text = "Another" },
                                            static_text { bounds = (10, 10, 60, 290)  text = "^0" } ] })");
        file_ = OpenResourceFile((folder_ + "/filters.DTA").c_str());
        ASSERT_NE(file_, nullptr);
        // The dialogs look up their strings and alerts in the current resource file, so it has to
        // be set before any of them runs.
        gCurrentResourceFile = file_;
        // SetUp runs for each test, but the registration lasts for the process, so the static
        // makes it happen once. The order matters: Drawings before Images is what the test with
        // two kinds expects.
        static const bool registered = [] {
            RegisterFileKind(RFourCharCode(kDrawKind), RString15("Drawings"));
            RegisterFileKind(RFourCharCode(kImageKind), RString15("Images"));
            return true;
        }();
        (void)registered;
    }
    void TearDown() override {
        // The global is cleared before the file is closed, so it does not point to a closed file.
        // The file may be null if SetUp stopped at its ASSERT, and the base is torn down last.
        gCurrentResourceFile = nullptr;
        if (file_) CloseResourceFile(file_);
        Win32Test::TearDown();
    }
    RResourceFile* file_ = nullptr;
};

TEST_F(FileFilters, OneKindGivesNoKindEntriesAndTheOpenDialogEndsWithAllFiles) {
    RFileTypeList types;
    types.Add(Type("KtFi", "Kestrin Drawing", kDrawKind, {"kst"}));
    // A '|' in a type's name comes out as a space in the filter text, as the expected "Text Plain"
    // shows.
    types.Add(Type("TEXT", "Text|Plain", kDrawKind, {"txt", "asc"}));
    const RFileFilter open = BuildFileFilter(types, true);
    EXPECT_EQ(Readable(open.text),
              "Kestrin Drawing (*.kst)|*.kst|Text Plain (*.txt;*.asc)|*.txt;*.asc|"
              "All Files (*.*)|*.*||");
    EXPECT_TRUE(open.kinds.empty());
    // With a single kind the indices start at the types themselves, from 1, so the second type is
    // 2.
    EXPECT_EQ(FilterIndexFor(open, types, RFourCharCode(FourCharCode("TEXT"))), 2);
    EXPECT_EQ(FilterIndexFor(open, types, RFourCharCode(FourCharCode("ZZZZ"))), 1);  // absent: the first
    // Two types put the all-files entry at 3. Index 4 is past the end and gives an empty code
    // instead of a failure.
    EXPECT_EQ(TypeForFilterIndex(open, types, 3), RFourCharCode(kAnyFileTypeCode));
    EXPECT_EQ(TypeForFilterIndex(open, types, 4), RFourCharCode());
    // A save offers no all-files entry, because the file has to be written as one definite type.
    const RFileFilter save = BuildFileFilter(types, false);
    EXPECT_EQ(Readable(save.text), "Kestrin Drawing (*.kst)|*.kst|Text Plain (*.txt;*.asc)|*.txt;*.asc||");
    // No types at all: still a list's two NULs.
    EXPECT_EQ(BuildFileFilter(RFileTypeList(), false).text, std::string(2, '\0'));
}

TEST_F(FileFilters, TwoKindsComeFirstInRegistrationOrderAndAnswerTheirKinds) {
    RFileTypeList types;
    // The first type is an image on purpose: the kind entries must still begin with Drawings, so
    // their order does not come from this list.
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
    // A kind's code is accepted in the place of a type's and finds the kind's own entry.
    EXPECT_EQ(FilterIndexFor(filter, types, RFourCharCode(kImageKind)), 2);
    // The two kind entries come first, so the third type stands at 2 + 3 = 5.
    EXPECT_EQ(FilterIndexFor(filter, types, RFourCharCode(FourCharCode("BMPf"))), 5);
    EXPECT_EQ(TypeForFilterIndex(filter, types, 1), RFourCharCode(kDrawKind));
    // Backwards the same way: 4 - 2 = 2, the second type. The all-files entry follows the four
    // types at 2 + 4 + 1 = 7.
    EXPECT_EQ(TypeForFilterIndex(filter, types, 4), RFourCharCode(FourCharCode("KtFi")));
    EXPECT_EQ(TypeForFilterIndex(filter, types, 7), RFourCharCode(kAnyFileTypeCode));
}

TEST_F(FileFilters, ThirtyTypesOfFourExtensionsStayWellFormed) {
    RFileTypeList types;
    for (int i = 0; i < 30; ++i) {
        // The letter counts the tens and the digit the ones, from "TA0x" to "TC9x", so all thirty
        // codes differ.
        char code[5] = {'T', static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10), 'x', 0};
        types.Add(Type(code, "A type with a rather long display name", kDrawKind, {"abc", "def", "ghi", "jkl"}));
    }
    const RFileFilter filter = BuildFileFilter(types, true);
    // 31 entries of two texts each and the final NUL; no empty text before the end.
    EXPECT_EQ(std::count(filter.text.begin(), filter.text.end(), '\0'), 63);
    // Two NULs in a row end the list for Windows, so the first such pair must be the one at the
    // very end; an earlier pair would hide the remaining entries.
    EXPECT_EQ(filter.text.find(std::string(2, '\0')), filter.text.size() - 2);
    EXPECT_GT(filter.text.size(), 30u * 65u);  // more than 64 bytes a type
    // Thirty types and the all-files entry make 31 indices, and each must still lead to a code.
    for (std::int32_t index = 1; index <= 31; ++index)
        EXPECT_NE(TypeForFilterIndex(filter, types, index), RFourCharCode()) << index;
}

TEST(FileDialogNames, TheExtensionIsReplacedByTheRules) {
    // An extension of up to three letters is replaced, and a longer one is kept as part of the
    // name: "a.tiff" becomes "a.tiff.kst". Only the part after the last dot counts, and a dot at
    // the end is not doubled. With win32s set the name is cut to eight letters and the extension
    // to three.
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
    // This version selects the explorer-style dialog, so OFN_EXPLORER is expected in the flags
    // below.
    Win32ShellState().windowsVersion = 400;
    std::ofstream(folder_ + "/old.kst") << "x";
    RCurrentFolderKeeper current(folder_);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    types.Add(Type("TEXT", "Text", kDrawKind, {"txt"}));
    // Save: the name starts as the file's, with its type's extension; choosing
    // Text makes it ".txt"; "a.tiff" and "a?.kst" are refused and the dialog stays.
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.abc").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    // The refused names leave the dialog open, so a single script can go on after each OK. Entry 2
    // is Text, because a save list has no kind entries here and starts with the two types.
    WinTestScriptFileDialog({{WinTestFileStep::kTypeName, 0, "a.tiff"},
                             {WinTestFileStep::kOk, 0, ""},
                             {WinTestFileStep::kTypeName, 0, "a?.kst"},
                             {WinTestFileStep::kOk, 0, ""},
                             {WinTestFileStep::kTypeName, 0, "drawing.kst"},
                             {WinTestFileStep::kChooseType, 2, ""},
                             {WinTestFileStep::kOk, 0, ""}});
    ASSERT_TRUE(RunFileDialog(true, "Save As", &types, file, type));
    // The name was typed with ".kst"; choosing Text changed the extension, and both the path and
    // the type come back through the reference arguments.
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/drawing.txt");
    EXPECT_EQ(type, RFourCharCode(FourCharCode("TEXT")));
    ASSERT_FALSE(WinTestFileDialogs().empty());
    EXPECT_EQ(WinTestFileDialogs().back().flags, 0x476u | OFN_EXPLORER);

    // Open: the all-files entry answers `****`; Help asks for topic 1001 (the
    // started shell finds the program's folder the help file is in).
    ASSERT_EQ(RTryCatch([&] { Shell().Init(); }), 0);
    // The calls are counted from here, so that the single one found below is the click in this
    // dialog.
    WinTestResetHelpCalls();
    RWinFile opened;
    // Starts as the drawing type, so that the any-type code found afterwards must come from the
    // chosen entry.
    RFourCharCode any(FourCharCode("KtFi"));
    // Entry 3 is the all-files entry, after the two types. The file was written at the start of
    // the test, so an existing name is opened.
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
    // The failure is raised as an error and not answered as false, so a caller can tell it from a
    // cancel.
    EXPECT_EQ(RTryCatch([&] { RunFileDialog(true, "", &types, file, unknown); }), -5);
    WinTestClearFileDialogs();
    // Ends what Init started above; the shell is shared between tests.
    Shell().Shutdown();
}

TEST_F(FileFilters, ASaveOnACdRomDriveShowsTheAlertAndTheDialogAgain) {
    Win32ShellState().windowsVersion = 400;
    // Drive D is laid over the test's folder and only its type is changed, so the refusal comes
    // from the drive type and not from a missing path.
    WinTestSetDriveRoot('D', folder_.c_str());
    WinTestSetDriveType('D', DRIVE_CDROM);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    // The answer that the alert will get, given beforehand since no user is there to press its
    // button.
    platform_.dialogAnswers = {1};
    // One script for each dialog that is shown. The first ends with the refused name, and the
    // second is played when the dialog comes back after the alert.
    WinTestScriptFileDialog({{WinTestFileStep::kTypeName, 0, "D:\\x.kst"}, {WinTestFileStep::kOk, 0, ""}});
    WinTestScriptFileDialog(
        {{WinTestFileStep::kTypeName, 0, (folder_ + "/y.kst").c_str()}, {WinTestFileStep::kOk, 0, ""}});
    ASSERT_TRUE(RunFileDialog(true, "Save As", &types, file, type));
    // The path comes from the second dialog; nothing of the refused "D:\\x.kst" is left in the
    // file.
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/y.kst");
    ASSERT_EQ(platform_.dialogs.size(), 1u);  // the alert, once
    EXPECT_EQ(platform_.dialogs[0].itemTexts.at(1), "Not on a CD");
    EXPECT_EQ(WinTestFileDialogs().size(), 2u);
    WinTestClearFileDialogs();
    // Type and root are process-wide settings, so both are put back for later tests.
    WinTestSetDriveType('D', DRIVE_UNKNOWN);
    WinTestSetDriveRoot('D', nullptr);
}

TEST_F(FileFilters, TheFolderDialogAnswersTheFolderNavigatedToWhateverTheNameField) {
    // The folder must really exist, because the script walks into it.
    std::filesystem::create_directory(folder_ + "/inner");
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(folder_.c_str());
    ASSERT_EQ(RTryCatch([&] { Shell().Init(); }), 0);
    WinTestResetHelpCalls();
    // The caller owns the new dialog. The factory's result is cast to the Windows class, on which
    // this test calls Run and reads the result.
    std::unique_ptr<RWinFolderDialog> dialog(static_cast<RWinFolderDialog*>(NewWinFolderDialog()));
    ASSERT_NE(dialog, nullptr);
    // The name typed last must have no influence: the answer is the folder that was open when OK
    // was pressed.
    WinTestScriptFileDialog({{WinTestFileStep::kClick, 1038, ""},
                             {WinTestFileStep::kOpenFolder, 0, "inner/"},
                             {WinTestFileStep::kTypeName, 0, "anything.txt"},
                             {WinTestFileStep::kOk, 0, ""}});
    dialog->Run();
    EXPECT_TRUE(dialog->WasConfirmed());
    RString255 chosen;
    dialog->GetFolder(chosen);
    // The script opens "inner/", but the answer has no slash at its end.
    EXPECT_EQ(std::string(chosen.CStr()), folder_ + "/inner");
    ASSERT_FALSE(WinTestFileDialogs().empty());
    EXPECT_EQ(WinTestFileDialogs().back().flags, 0x174u);
    WinTestHelpCall help;
    ASSERT_EQ(WinTestHelpCalls(&help), 1);
    // Each kind of dialog has its own help topic: 1001 for opening, 1003 for saving, 1004 for
    // folders and 1005 for several files.
    EXPECT_EQ(help.data, 1004u);
    // Cancel clears the flag and empties the folder.
    WinTestScriptFileDialog({{WinTestFileStep::kCancel, 0, ""}});
    // The same object runs again, so the cancel has to remove the first run's result and not
    // merely add none.
    dialog->Run();
    EXPECT_FALSE(dialog->WasConfirmed());
    dialog->GetFolder(chosen);
    EXPECT_EQ(chosen.Length(), 0);
    WinTestClearFileDialogs();
    Shell().Shutdown();
    SetCurrentDirectoryA(saved);
}

// A control of the dialog, or of the hook's child dialog (explorer style).
HWND DialogOrChildItem(HWND dialog, int id) {
    // GetDlgItem looks at direct children only. The controls of an explorer-style template sit in
    // a child dialog, so that is searched second, one level down. Null means that neither has the
    // control.
    if (HWND item = GetDlgItem(dialog, id)) return item;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND item = GetDlgItem(child, id)) return item;
    return nullptr;
}

std::string ItemTextOf(HWND dialog, int id) {
    // The zeroed buffer makes the answer empty when the control is missing or has no text; longer
    // texts are cut at 511 characters.
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Wraps a function as a step of a script. It runs while the dialog is open and gets its window, so
// a test can look at controls that are gone once the dialog has closed.
WinTestFileStep ActionStep(std::function<void(HWND)> action) {
    WinTestFileStep step;
    step.kind = WinTestFileStep::kAction;
    step.action = std::move(action);
    return step;
}

// The link between a test and RecordOptionsCall: the test sets the answer, and the callback notes
// what it was called with. The dialog carries the address as a plain integer, so the object must
// outlive the run.
struct ROptionsCalls {
    std::int16_t answer = 0;
    std::vector<std::int16_t> stages;
    std::int16_t command = 0;
    RFourCharCode current;
};

std::int16_t RecordOptionsCall(std::int16_t stage, std::int16_t command, const RFileTypeList*, RFourCharCode current,
                               std::intptr_t data) {
    // The integer is the address the test put into optionsData, so it must point to an
    // ROptionsCalls.
    auto& calls = *reinterpret_cast<ROptionsCalls*>(data);
    calls.stages.push_back(stage);
    // Command and type are overwritten at each call, so they hold the last one, while the stages
    // keep the whole sequence.
    calls.command = command;
    calls.current = current;
    return calls.answer;
}

// Keeps each stage together with its path, in the order of the calls, so that a test can check the
// whole exchange.
struct RSaveCheckCalls {
    std::vector<std::pair<std::int16_t, std::string>> calls;
};

// Asks for confirmation of every path but those with "free" in their name.
bool RecordSaveCheck(std::int16_t stage, const RString& path, std::intptr_t data) {
    // Built from the pointer and the length, so the copy does not depend on a NUL at the end.
    const std::string text(path.CStr(), static_cast<std::size_t>(path.Length()));
    reinterpret_cast<RSaveCheckCalls*>(data)->calls.emplace_back(stage, text);
    // True asks for a confirmation and false lets the path through at once.
    return text.find("free") == std::string::npos;
}

TEST_F(FileFilters, TheOptionsButtonFollowsTheCallbacksAnswerAndIsHiddenWithoutOne) {
    Win32ShellState().windowsVersion = 400;
    RCurrentFolderKeeper current(folder_);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    // The callback's answer at stage 2 sets the button: 0 leaves it usable, 1 disables it and 3
    // hides it. A click that gets through calls the callback again with stage 1, hence {2, 1} in
    // the first case. Without a callback the button is hidden.
    const struct {
        bool withCallback;
        std::int16_t answer;
        bool shown;
        bool enabled;
        std::vector<std::int16_t> stages;  // a click on a disabled or hidden button asks nothing
    } cases[] = {{true, 0, true, true, {2, 1}},
                 {true, 1, true, false, {2}},
                 {true, 3, false, false, {2}},
                 {false, 0, false, false, {}}};
    for (const auto& c : cases) {
        // A new record for each case, so that the stages of one case do not run into the next.
        ROptionsCalls calls;
        calls.answer = c.answer;
        RFileDialogCallbacks callbacks;
        callbacks.command = 31;
        if (c.withCallback) callbacks.options = RecordOptionsCall;
        callbacks.optionsData = reinterpret_cast<std::intptr_t>(&calls);
        bool shown = false, enabled = false, found = false, placed = false;
        // The results are captured by reference and checked after the dialog has closed. The
        // locals are declared before the script so that they are still there when the step runs.
        WinTestScriptFileDialog({ActionStep([&](HWND dialog) {
                                     HWND options = DialogOrChildItem(dialog, 1999);
                                     found = options != nullptr;
                                     // The template's placeholder holds the dialog's own controls, the
                                     // Options button below them, inside the dialog; the child stays behind.
                                     RECT button{}, help{}, frame{};
                                     GetWindowRect(options, &button);
                                     GetWindowRect(GetDlgItem(dialog, 1038), &help);
                                     GetWindowRect(dialog, &frame);
                                     // The button has to lie below Help and end inside the
                                     // dialog's frame. No next sibling means that the child dialog
                                     // is last in the window order, behind the other controls.
                                     placed = button.top >= help.bottom && button.bottom <= frame.bottom &&
                                              !GetWindow(GetParent(options), GW_HWNDNEXT);
                                     // The style bit gives the button's own state; IsWindowVisible
                                     // would also depend on the windows around it.
                                     shown = options && (GetWindowLongA(options, GWL_STYLE) & WS_VISIBLE);
                                     enabled = options && IsWindowEnabled(options);
                                 }),
                                 {WinTestFileStep::kClick, 1999, ""},
                                 {WinTestFileStep::kCancel, 0, ""}});
        RWinFile file;
        file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
        RFourCharCode type(FourCharCode("KtFi"));
        // The last step cancels, so false is the right answer in each case; the checks that matter
        // were made while the dialog was open.
        EXPECT_FALSE(RunFileDialog(true, "", &types, file, type, callbacks)) << c.answer;
        EXPECT_TRUE(found) << "the VXSAVE95 template's button";
        EXPECT_TRUE(placed);
        EXPECT_EQ(shown, c.shown) << c.answer;
        EXPECT_EQ(enabled, c.enabled) << c.answer;
        EXPECT_EQ(calls.stages, c.stages) << c.answer;
        // Without a callback nothing fills the record, so there is no command or type to compare.
        if (c.withCallback) {
            EXPECT_EQ(calls.command, 31);
            EXPECT_EQ(calls.current, RFourCharCode(FourCharCode("KtFi")));
        }
    }
    WinTestClearFileDialogs();
}

[[noreturn]] std::int16_t FailingOptionsCall(std::int16_t, std::int16_t, const RFileTypeList*, RFourCharCode,
                                             std::intptr_t) {
    // Does not return: the error leaves the callback while the dialog is still running, which is
    // the situation the next test needs.
    RaiseError(-108, 0);
}

TEST_F(FileFilters, ACallbacksFailureCancelsTheDialogAndIsRaisedAfterIt) {
    Win32ShellState().windowsVersion = 400;
    RCurrentFolderKeeper current(folder_);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    RFileDialogCallbacks callbacks;
    callbacks.options = FailingOptionsCall;
    // The script would accept another name if the dialog went on, so the unchanged path below
    // shows that the failure ended it first.
    WinTestScriptFileDialog({{WinTestFileStep::kTypeName, 0, "other.kst"}, {WinTestFileStep::kOk, 0, ""}});
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    // The caller gets the callback's own error number, and not just the false of a cancel.
    EXPECT_EQ(RTryCatch([&] { RunFileDialog(true, "", &types, file, type, callbacks); }), -108);
    // The way out by an error has to unwind the modal state as well, or later button messages
    // would go on to Windows.
    EXPECT_FALSE(IsInModalState());
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/drawing.kst");
    EXPECT_EQ(WinTestFileDialogs().size(), 1u);
    WinTestClearFileDialogs();
}

TEST_F(FileFilters, ASaveShowsHelp1003AndPutsTheLastNameBackOverAShortcuts) {
    Win32ShellState().windowsVersion = 400;
    // Both files must exist, because the script selects them in the list instead of typing their
    // names.
    std::ofstream(folder_ + "/other.kst") << "x";
    std::ofstream(folder_ + "/picture.lnk") << "x";
    RCurrentFolderKeeper current(folder_);
    ASSERT_EQ(RTryCatch([&] { Shell().Init(); }), 0);
    WinTestResetHelpCalls();
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    std::string afterShortcut, afterDrawing;
    // The "*.*" with OK changes the list and leaves the dialog open, so the script can go on. Then
    // a drawing is selected and after it a shortcut, whose name must not stay in the name field.
    WinTestScriptFileDialog({{WinTestFileStep::kClick, 1038, ""},
                             {WinTestFileStep::kTypeName, 0, "*.*"},
                             {WinTestFileStep::kOk, 0, ""},
                             {WinTestFileStep::kSelect, 0, "other.kst"},
                             {WinTestFileStep::kSelect, 0, "picture.lnk"},
                             ActionStep([&](HWND dialog) { afterShortcut = ItemTextOf(dialog, 1152); }),
                             {WinTestFileStep::kTypeName, 0, "mine.kst"},
                             {WinTestFileStep::kSelect, 0, "picture.lnk"},
                             ActionStep([&](HWND dialog) { afterDrawing = ItemTextOf(dialog, 1152); }),
                             {WinTestFileStep::kCancel, 0, ""}});
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    EXPECT_FALSE(RunFileDialog(true, "Save As", &types, file, type));
    // The shortcut's name was replaced by the selection before it, so a save does not go to the
    // shortcut by mistake.
    EXPECT_EQ(afterShortcut, "other.kst");
    // A typed name is no selection: the last selected one comes back.
    EXPECT_EQ(afterDrawing, "other.kst");
    WinTestHelpCall help;
    ASSERT_EQ(WinTestHelpCalls(&help), 1);
    // A save asks for its own topic, where the open dialog in the earlier test asked for 1001.
    EXPECT_EQ(help.data, 1003u);
    WinTestClearFileDialogs();
    Shell().Shutdown();
}

TEST_F(FileFilters, TheSaveCheckConfirmsThroughAlert139AndItsSecondAnswerKeepsTheDialog) {
    Win32ShellState().windowsVersion = 400;
    RCurrentFolderKeeper current(folder_);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    RSaveCheckCalls checks;
    RFileDialogCallbacks callbacks;
    callbacks.saveCheck = RecordSaveCheck;
    callbacks.saveCheckData = reinterpret_cast<std::intptr_t>(&checks);
    // "one" is answered 2 (choose another), "two" 1 (save).
    platform_.dialogAnswers = {2, 1};
    // Both names belong to one script, because the answer 2 returns to the same open dialog and no
    // new one is started.
    WinTestScriptFileDialog({{WinTestFileStep::kTypeName, 0, "one.kst"},
                             {WinTestFileStep::kOk, 0, ""},
                             {WinTestFileStep::kTypeName, 0, "two.kst"},
                             {WinTestFileStep::kOk, 0, ""}});
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    ASSERT_TRUE(RunFileDialog(true, "", &types, file, type, callbacks));
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/two.kst");
    const std::string one = folder_ + "/one.kst", two = folder_ + "/two.kst";
    using Calls = std::vector<std::pair<std::int16_t, std::string>>;
    // Both paths pass stages 1 and 2. The one answered with 2 stops there, and the accepted one
    // goes on to stage 3. For "free.kst" below, stage 1 says that no confirmation is needed, so
    // the later stages are left out.
    EXPECT_EQ(checks.calls, (Calls{{1, one}, {2, one}, {1, two}, {2, two}, {3, two}}));
    ASSERT_EQ(platform_.dialogs.size(), 2u);
    // The path is put in for ^0, in the third item of alert 139, so the user sees which file is
    // meant.
    EXPECT_EQ(platform_.dialogs[0].itemTexts.at(2), one);
    EXPECT_EQ(platform_.dialogs[1].itemTexts.at(2), two);
    // The accepted name is not followed by the dialog again.
    EXPECT_EQ(WinTestFileDialogs().size(), 1u);

    // A path that needs no confirmation is taken at stage 1, without the alert.
    checks.calls.clear();
    WinTestScriptFileDialog({{WinTestFileStep::kTypeName, 0, "free.kst"}, {WinTestFileStep::kOk, 0, ""}});
    ASSERT_TRUE(RunFileDialog(true, "", &types, file, type, callbacks));
    EXPECT_EQ(checks.calls, (Calls{{1, folder_ + "/free.kst"}}));
    // Still the two from before: the unconfirmed save added no alert.
    EXPECT_EQ(platform_.dialogs.size(), 2u);
    WinTestClearFileDialogs();
}

TEST_F(FileFilters, BeforeTheNewShellTheOldStyleTemplateReplacesTheExtensionOnATypeChangeAndOnOk) {
    // The simulated system and the shell's own version are set to the same release. Together they
    // select the old-style dialog, which has a template of its own and no child dialog.
    WinTestSetVersion(VER_PLATFORM_WIN32_NT, 3, 51, 1057);
    Win32ShellState().windowsVersion = 351;
    RCurrentFolderKeeper current(folder_);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    types.Add(Type("TEXT", "Text", kDrawKind, {"txt"}));
    ROptionsCalls calls;
    // Answer 1 disables the button without hiding it, which is what the first step looks for.
    calls.answer = 1;
    RFileDialogCallbacks callbacks;
    callbacks.options = RecordOptionsCall;
    callbacks.optionsData = reinterpret_cast<std::intptr_t>(&calls);
    bool wholeTemplate = false, optionsDisabled = false;
    std::string afterTypeChange;
    // The first step checks the template before anything is typed. The second action reads the
    // name right after the type change, so the replacement made there is seen apart from the one
    // made by OK.
    WinTestScriptFileDialog({ActionStep([&](HWND dialog) {
                                 // "VXSAVE" is the whole dialog: its folder list and its own Options button.
                                 wholeTemplate = GetDlgItem(dialog, 1121) && GetDlgItem(dialog, 1137);
                                 HWND options = GetDlgItem(dialog, 1999);
                                 optionsDisabled = options && !IsWindowEnabled(options);
                             }),
                             {WinTestFileStep::kTypeName, 0, "drawing.kst"},
                             {WinTestFileStep::kChooseType, 2, ""},
                             ActionStep([&](HWND dialog) { afterTypeChange = ItemTextOf(dialog, 1152); }),
                             {WinTestFileStep::kTypeName, 0, "other"},
                             {WinTestFileStep::kOk, 0, ""}});
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    ASSERT_TRUE(RunFileDialog(true, "Save As", &types, file, type, callbacks));
    EXPECT_TRUE(wholeTemplate);
    EXPECT_TRUE(optionsDisabled);
    // Choosing Text changed the extension in the open dialog, before OK was pressed.
    EXPECT_EQ(afterTypeChange, "drawing.txt");
    // "other" was typed without an extension and after the type change, so OK itself must have
    // added ".txt".
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/other.txt");
    EXPECT_EQ(type, RFourCharCode(FourCharCode("TEXT")));
    // Stage 2 comes twice in this run, which includes one change of type; the runs without such a
    // change in the earlier test asked once. The button was not clicked, so there is no stage 1.
    EXPECT_EQ(calls.stages, (std::vector<std::int16_t>{2, 2}));
    // The same flags as for the newer save dialog, but without OFN_EXPLORER.
    EXPECT_EQ(WinTestFileDialogs().back().flags, 0x476u);
    WinTestClearFileDialogs();
}

TEST_F(FileFilters, UnderWin32sALongBaseIsRefusedAndOkCutsTheNameToEightAndThree) {
    // Under Win32s names are limited to eight letters and three, so both the check and the
    // replacement follow other rules here.
    WinTestSetVersion(VER_PLATFORM_WIN32s, 3, 10, 0);
    Win32ShellState().windowsVersion = 310;
    RCurrentFolderKeeper current(folder_);
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    bool stayed = false;
    // The message is sent straight to the dialog, past the OK button. Ten letters before the dot
    // are too many, so the dialog must refuse the name and still exist afterwards.
    WinTestScriptFileDialog({ActionStep([&](HWND dialog) {
                                 // The name re-read without OK's replacement: ten characters before the '.'.
                                 SetDlgItemTextA(dialog, 1152, "abcdefghij.kst");
                                 SendMessageA(dialog, WM_COMMAND, 0, 0);
                                 stayed = IsWindow(dialog);
                             }),
                             {WinTestFileStep::kTypeName, 0, "abcdefghij.txt"},
                             {WinTestFileStep::kOk, 0, ""}});
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    ASSERT_TRUE(RunFileDialog(true, "", &types, file, type));
    EXPECT_TRUE(stayed);
    // OK puts the drawing's extension in place of ".txt" and cuts the ten letters to eight, so the
    // name that was refused before now fits.
    EXPECT_EQ(win32_test::PathOf(file), folder_ + "/abcdefgh.kst");
    // The refusal kept the one dialog open and did not start it again.
    EXPECT_EQ(WinTestFileDialogs().size(), 1u);
    WinTestClearFileDialogs();
}

RFileItem* MakeFileItem(std::unique_ptr<RFile>& file, bool) {
    // The name has to be read before the file is moved into the item, because the pointer is empty
    // afterwards. The item then owns the file, and the caller owns the item.
    RString255 name;
    file->GetName(name);
    return new RFileItem(name, std::move(file));
}

std::vector<std::string> ListTexts(HWND dialog, int id) {
    std::vector<std::string> texts;
    // The count is signed: a list that answers with an error, -1, gives an empty result instead of
    // a very long loop.
    const LRESULT count = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT is not told the size of the buffer, so the entries must fit into MAX_PATH
        // with their NUL.
        char text[MAX_PATH] = {};
        SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> ItemPaths(RMultiFileDialog& dialog) {
    std::vector<std::string> paths;
    // The items are numbered from 1, so the last index is the count itself.
    for (std::int32_t i = 1; i <= dialog.Items().Count(); ++i)
        paths.push_back(win32_test::PathOf(static_cast<RFileItem*>(dialog.Items().At(i))->File()));
    return paths;
}

TEST_F(FileFilters, TheMultipleFileDialogAddsRemovesAndClosesWithWindowsFormAndLinuxPaths) {
    // Three drawings and one bitmap, so that the pattern and the type filter each select a
    // different part of the folder.
    for (const char* name : {"a.kst", "b.kst", "c.bmp", "d.kst"}) std::ofstream(folder_ + "/" + name) << "x";
    WinTestSetDriveRoot('D', folder_.c_str());
    // The factory for file names is shared state. It is replaced by the Windows one, which
    // understands drive letters, and given back at the end of the test.
    const auto savedFileSpec = seam::NewPlatformFileSpec;
    seam::NewPlatformFileSpec = NewWin32FileSpec;
    RCurrentFolderKeeper current(folder_);
    ASSERT_EQ(RTryCatch([&] { Shell().Init(); }), 0);
    WinTestResetHelpCalls();
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    std::unique_ptr<RMultiFileDialog> dialog(NewWinMultiFileDialog(nullptr, &types, MakeFileItem, false));
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> patternFiles, afterAdds, afterRemove;
    // Starts at 99, so the 0 expected later shows that the step really ran.
    std::size_t itemsAfterPattern = 99;
    RECT placed{};
    const std::string a = folder_ + "/a.kst", b = folder_ + "/b.kst", d = folder_ + "/d.kst";
    // The steps build on one another: the list must first be empty after the pattern, then hold
    // four entries, of which three are removed. Each action copies what it sees, because the
    // controls are gone when the dialog has closed.
    WinTestScriptFileDialog({
        ActionStep([&](HWND window) { GetWindowRect(window, &placed); }),
        // A pattern filters the file list instead of adding.
        {WinTestFileStep::kTypeName, 0, "*.bmp"},
        {WinTestFileStep::kClick, 1903, ""},
        ActionStep([&](HWND window) {
            patternFiles = ListTexts(window, 1120);
            itemsAfterPattern = static_cast<std::size_t>(dialog->Items().Count());
        }),
        // The same path twice stays one item; a Windows-form path is lower-cased.
        {WinTestFileStep::kTypeName, 0, "a.kst"},
        {WinTestFileStep::kClick, 1903, ""},
        {WinTestFileStep::kTypeName, 0, "a.kst"},
        {WinTestFileStep::kClick, 1903, ""},
        {WinTestFileStep::kTypeName, 0, "D:\\B.KST"},
        {WinTestFileStep::kClick, 1903, ""},
        // Add All over the drawings adds the two not yet listed.
        {WinTestFileStep::kChooseType, 1, ""},
        {WinTestFileStep::kClick, 1904, ""},
        ActionStep([&](HWND window) {
            afterAdds = ListTexts(window, 1902);
            // Three of the four selected, as the user clicks them.
            for (WPARAM index : {0, 1, 3}) SendDlgItemMessageA(window, 1902, LB_SETSEL, TRUE, static_cast<LPARAM>(index));
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(1902, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, 1902)));
        }),
        {WinTestFileStep::kClick, 1905, ""},
        ActionStep([&](HWND window) { afterRemove = ListTexts(window, 1902); }),
        {WinTestFileStep::kClick, 1038, ""},
        {WinTestFileStep::kOk, 0, ""},
    });
    dialog->Run();
    // The old-style dialog itself is centred on the screen, by integer halves.
    EXPECT_EQ(placed.left, (GetSystemMetrics(SM_CXSCREEN) - (placed.right - placed.left)) / 2);
    EXPECT_EQ(placed.top, (GetSystemMetrics(SM_CYSCREEN) - (placed.bottom - placed.top)) / 2);
    EXPECT_EQ(patternFiles, (std::vector<std::string>{"c.bmp"}));
    // The Add button was pressed with a pattern in the name field, and that must not become an
    // item.
    EXPECT_EQ(itemsAfterPattern, 0u);
    // Items are compared by their path and not by the file behind it. So "d:\\b.kst" and the Linux
    // path of the same file both stand in the list, and Add All adds b and d but not a second
    // a.kst.
    EXPECT_EQ(afterAdds, (std::vector<std::string>{a, "d:\\b.kst", b, d}));
    // Removed from the last selected to the first, the Windows-form one found without case.
    EXPECT_EQ(afterRemove, (std::vector<std::string>{b}));
    EXPECT_TRUE(dialog->WasConfirmed());
    // The object's own items must agree with the list box once the dialog has closed, not just
    // while it was open.
    EXPECT_EQ(ItemPaths(*dialog), (std::vector<std::string>{b}));
    ASSERT_FALSE(WinTestFileDialogs().empty());
    EXPECT_EQ(WinTestFileDialogs().back().flags, 0x74u);
    WinTestHelpCall help;
    ASSERT_EQ(WinTestHelpCalls(&help), 1);
    EXPECT_EQ(help.data, 1005u);

    // Again: the list starts with the items; a double click adds; Cancel keeps
    // the items and clears the flag.
    std::vector<std::string> atStart;
    // The same object runs again with its items kept. Opening a file by name stands for the double
    // click and adds d.kst before the cancel.
    WinTestScriptFileDialog({ActionStep([&](HWND window) { atStart = ListTexts(window, 1902); }),
                             {WinTestFileStep::kOpenFolder, 0, "d.kst"},
                             {WinTestFileStep::kCancel, 0, ""}});
    dialog->Run();
    EXPECT_EQ(atStart, (std::vector<std::string>{b}));
    EXPECT_FALSE(dialog->WasConfirmed());
    // The file added before the cancel stays: only the confirmed flag tells a caller that the user
    // gave up.
    EXPECT_EQ(ItemPaths(*dialog), (std::vector<std::string>{b, d}));

    WinTestClearFileDialogs();
    Shell().Shutdown();
    // The dialogs, the shell, the factory and the drive are each put back, since all four outlast
    // this test.
    seam::NewPlatformFileSpec = savedFileSpec;
    WinTestSetDriveRoot('D', nullptr);
}

TEST_F(FileFilters, TheShellsDialogsAreTitledByTheirCommandsTextButCloseAndQuitSaveUntitled) {
    Win32ShellState().windowsVersion = 400;
    RCurrentFolderKeeper current(folder_);
    RResourceFile* program = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(program, nullptr);
    // The program's own resources have to be current before the menus are set up, because the
    // command texts compared below belong to them and not to the small test file.
    gCurrentResourceFile = program;
    application_->SetupMenuBar();
    RString255 saveAs, open;
    // An ASSERT, since without these two texts there is nothing to compare the titles with.
    ASSERT_TRUE(GetMenuCommandText(32, saveAs));
    ASSERT_TRUE(GetMenuCommandText(kCommandOpenFirst, open));
    RFileTypeList types;
    types.Add(Type("KtFi", "Drawing", kDrawKind, {"kst"}));
    RWinFile file;
    file.SetPath(RString255((folder_ + "/drawing.kst").c_str()), false);
    RFourCharCode type(FourCharCode("KtFi"));
    // The records of earlier dialogs are dropped, so that the titles listed below are just the
    // four of this test.
    WinTestClearFileDialogs();
    // The first command has a title of its own; closing and quitting also save, but their menu
    // texts would be misleading over a save dialog, so an empty title is expected.
    for (std::int16_t command : {std::int16_t{32}, std::int16_t{kCommandClose}, std::int16_t{kCommandQuit}}) {
        WinTestScriptFileDialog({{WinTestFileStep::kCancel, 0, ""}});
        EXPECT_FALSE(Shell().SaveFileDialog(command, &types, file, type, nullptr, nullptr, nullptr, nullptr));
    }
    WinTestScriptFileDialog({{WinTestFileStep::kCancel, 0, ""}});
    EXPECT_FALSE(Shell().OpenFileDialog(kCommandOpenFirst, &types, file, type, false, 0, nullptr, 0));
    std::vector<std::string> titles;
    for (const WinTestFileDialogRecord& shown : WinTestFileDialogs()) titles.push_back(shown.title);
    // In the order shown: the save, the one for closing, the one for quitting, and the open
    // dialog.
    EXPECT_EQ(titles, (std::vector<std::string>{saveAs.CStr(), "", "", open.CStr()}));
    // Without this check an empty menu text would match an empty title, and the comparison above
    // would prove nothing.
    EXPECT_FALSE(titles[0].empty());
    WinTestClearFileDialogs();
    // The menus go first, while their resource file is still open. The test's file is made current
    // again before the program's is closed, so that TearDown finds the state SetUp left.
    application_->TeardownMenuBar();
    gCurrentResourceFile = file_;
    CloseResourceFile(program);
}

}  // namespace
