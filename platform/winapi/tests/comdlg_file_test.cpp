// The stand-in's open and save dialogs over a real temporary folder: the
// list by filter, typed names, patterns and folders, the checks of the flags,
// the caller's buffer, and the hook's notifications and questions.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Runs the open and save dialogs over a fresh temporary folder, with scripted steps in the user's
// place. A test queues its steps first, then makes the call, which works through them before it
// returns; a dialog without a script is cancelled. The results are read from the caller's record,
// from the logs of dialogs and message boxes, and from the globals the hooks fill. SetUp clears
// those logs, so counts start at zero in each test but add up over the calls within one.
WinTestFileStep FileStepOf(WinTestFileStep::Kind kind, int number = 0, std::string text = {}) {
    WinTestFileStep step;
    step.kind = kind;
    step.number = number;
    step.text = std::move(text);
    return step;
}

struct HookLog {
    std::vector<UINT> notices;
    LPARAM initRecord = 0;
    std::vector<WPARAM> selectionChanges;  // "commdlg_LBSelChangedNotify"'s control ids
    int refusals = 0;                      // "commdlg_FileNameOK" answers 1 this often
    std::string typedName;
    std::string folder;
};
// The hook is a plain function with no fixture to reach, so it notes what it sees here.
HookLog gHookLog;

UINT_PTR FileHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) gHookLog.initRecord = lParam;
    if (message == WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const OFNOTIFYA*>(lParam);
        gHookLog.notices.push_back(notice->hdr.code);
        if (notice->hdr.code == CDN_FILEOK) {
            char text[256];
            // An Explorer-style hook is given a child window inside the dialog; the dialog itself,
            // which answers the CDM_ messages, is the parent.
            SendMessageA(GetParent(child), CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
            gHookLog.typedName = text;
            SendMessageA(GetParent(child), CDM_GETFOLDERPATH, sizeof text, reinterpret_cast<LPARAM>(text));
            gHookLog.folder = text;
        }
    }
    // Registered messages get their numbers at run time, so they are compared here and cannot be
    // case labels. The same text gives the same number as the dialog's own registration.
    if (message == RegisterWindowMessageA("commdlg_LBSelChangedNotify")) gHookLog.selectionChanges.push_back(wParam);
    // A 1 refuses the name and keeps the dialog open. The count goes down with each refusal, so a
    // later OK gets through.
    if (message == RegisterWindowMessageA("commdlg_FileNameOK") && gHookLog.refusals > 0) {
        --gHookLog.refusals;
        return 1;
    }
    return 0;
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        gHookLog = HookLog{};
        WinTestClearFileDialogs();
        WinTestClearDialogs();
        WinTestClearMessageBoxes();
        // mkdtemp writes the final name over the X's, so this must be an array of its own and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kestrin-filedlg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The ending slash lets names be appended directly and makes folder_.size() the offset of
        // the file name in a path.
        folder_ = std::string(pattern) + "/";
        std::ofstream(folder_ + "a.kst") << "a";
        std::ofstream(folder_ + "b.txt") << "b";
        mkdir((folder_ + "sub").c_str(), 0700);
        std::ofstream(folder_ + "sub/c.kst") << "c";
        std::memset(file_, 0, sizeof file_);
        record_.lStructSize = sizeof record_;
        // Pairs of label and pattern, each ended by a NUL; the literal's own NUL after the last
        // one closes the list. The index counts pairs from 1, so 2 is "*.txt" and 3 is "*.*".
        record_.lpstrFilter = "Drawings (*.kst)\0*.kst\0Text (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
        record_.nFilterIndex = 1;
        record_.lpstrFile = file_;
        record_.nMaxFile = sizeof file_;
        record_.lpstrFileTitle = title_;
        record_.nMaxFileTitle = sizeof title_;
        // Points into folder_, which must therefore stay unchanged while the record is in use.
        record_.lpstrInitialDir = folder_.c_str();
        record_.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    }
    void TearDown() override {
        WinTestClearFileDialogs();
        WinTestClearDialogs();
        WinTestClearMessageBoxes();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    std::string folder_;
    char file_[256];
    char title_[64] = {};
    OPENFILENAMEA record_;
};

TEST_F(FileDialogs, TheListFollowsTheFilterAndTypedPatternsAndTheChosenPathIsWrittenBack) {
    // The first OK takes "*.txt" as a pattern and only lists anew, which brings up b.txt for the
    // select step; the second OK closes the dialog.
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kTypeName, 0, "*.txt"), FileStepOf(WinTestFileStep::kOk),
                             FileStepOf(WinTestFileStep::kSelect, 0, "b.txt"), FileStepOf(WinTestFileStep::kOk)});
    ASSERT_TRUE(GetOpenFileNameA(&record_));
    EXPECT_EQ(std::string(file_), folder_ + "b.txt");
    EXPECT_STREQ(title_, "b.txt");
    // The folder's path has 28 characters, so the name starts at 28 and the extension, counted
    // from after the dot, at 30.
    EXPECT_EQ(record_.nFileOffset, folder_.size());
    EXPECT_EQ(std::string(file_ + record_.nFileExtension), "txt");
    ASSERT_EQ(WinTestFileDialogs().size(), 1u);
    // The logged entries are those of the starting filter: folders are listed whatever the
    // pattern, and b.txt is missing although it was chosen later.
    EXPECT_EQ(WinTestFileDialogs()[0].entries, (std::vector<std::string>{"..", "sub/", "a.kst"}));

    // Type 2 lists "*.txt", yet the typed c.kst is accepted: the filter limits the list, not what
    // may be typed. The first OK opens "sub", the second finds the file there.
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kChooseType, 2),
                             FileStepOf(WinTestFileStep::kOpenFolder, 0, "sub/"),
                             FileStepOf(WinTestFileStep::kOpenFolder, 0, ".."),
                             FileStepOf(WinTestFileStep::kTypeName, 0, "sub"), FileStepOf(WinTestFileStep::kOk),
                             FileStepOf(WinTestFileStep::kTypeName, 0, "c.kst  "), FileStepOf(WinTestFileStep::kOk)});
    ASSERT_TRUE(GetOpenFileNameA(&record_));
    EXPECT_EQ(std::string(file_), folder_ + "sub/c.kst");  // a typed folder opens; trailing spaces go
    EXPECT_EQ(record_.nFilterIndex, 2u);
}

TEST_F(FileDialogs, TheFlagsChecksKeepTheDialogUpAndASmallBufferFails) {
    // The missing file brings up a message box and leaves the dialog open, so the script needs a
    // cancel step to end it.
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kTypeName, 0, "missing.kst"), FileStepOf(WinTestFileStep::kOk),
                             FileStepOf(WinTestFileStep::kCancel)});
    EXPECT_FALSE(GetOpenFileNameA(&record_));
    // Zero tells a cancel from a failure, as both answer FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(WinTestMessageBoxes().size(), 1u);

    // Save: replacing an existing file is asked; No keeps the dialog; the default extension is added.
    record_.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    record_.lpstrDefExt = "kst";
    // The No belongs to the question about a.kst, which exists. The name "new" exists neither bare
    // nor with its added extension, so no second question comes.
    WinTestScriptMessageBoxAnswer(IDNO);
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kTypeName, 0, "a.kst"), FileStepOf(WinTestFileStep::kOk),
                             FileStepOf(WinTestFileStep::kTypeName, 0, "new"), FileStepOf(WinTestFileStep::kOk)});
    ASSERT_TRUE(GetSaveFileNameA(&record_));
    EXPECT_EQ(std::string(file_), folder_ + "new.kst");
    // The box from the first call is still in the log, so this one is the second.
    EXPECT_EQ(WinTestMessageBoxes().size(), 2u);

    // 300 characters: the dialog says so and stays.
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kTypeName, 0, std::string(300, 'x')),
                             FileStepOf(WinTestFileStep::kOk), FileStepOf(WinTestFileStep::kCancel)});
    EXPECT_FALSE(GetSaveFileNameA(&record_));
    EXPECT_EQ(WinTestMessageBoxes().size(), 3u);

    char small[8] = {};
    record_.lpstrFile = small;
    record_.nMaxFile = sizeof small;
    WinTestScriptFileDialog(
        {FileStepOf(WinTestFileStep::kTypeName, 0, "longer.kst"), FileStepOf(WinTestFileStep::kOk)});
    EXPECT_FALSE(GetSaveFileNameA(&record_));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD needed = 0;
    // The first two bytes of the buffer hold the size needed. They are copied out because a char
    // array need not be aligned for a WORD.
    std::memcpy(&needed, small, sizeof needed);
    // 28 for the folder, 10 for the name and 1 for the NUL make 39.
    EXPECT_EQ(needed, folder_.size() + std::strlen("longer.kst") + 1);
}

TEST_F(FileDialogs, TheHookIsToldAndAsksAndMayRefuseTheName) {
    record_.Flags |= OFN_ENABLEHOOK;
    record_.lpfnHook = FileHook;
    gHookLog.refusals = 1;
    // Type 3 lists every file, so b.txt can be selected. There are two OK steps because the hook
    // refuses the first.
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kChooseType, 3),
                             FileStepOf(WinTestFileStep::kSelect, 0, "b.txt"), FileStepOf(WinTestFileStep::kOk),
                             FileStepOf(WinTestFileStep::kOk)});
    ASSERT_TRUE(GetOpenFileNameA(&record_));
    EXPECT_EQ(gHookLog.initRecord, reinterpret_cast<LPARAM>(&record_));
    EXPECT_EQ(std::string(file_), folder_ + "b.txt");
    EXPECT_EQ(gHookLog.notices.front(), CDN_INITDONE);
    EXPECT_NE(std::find(gHookLog.notices.begin(), gHookLog.notices.end(), CDN_TYPECHANGE), gHookLog.notices.end());
    EXPECT_NE(std::find(gHookLog.notices.begin(), gHookLog.notices.end(), CDN_SELCHANGE), gHookLog.notices.end());
    // The first OK was refused by "commdlg_FileNameOK", the second passed CDN_FILEOK.
    EXPECT_EQ(std::count(gHookLog.notices.begin(), gHookLog.notices.end(), CDN_FILEOK), 1);
    // One entry for each change in the order of the script, the type and then the file; the OK
    // steps add none.
    EXPECT_EQ(gHookLog.selectionChanges, (std::vector<WPARAM>{1136, 1120}));
    EXPECT_EQ(gHookLog.typedName, "b.txt");
    // The dialog answers its folder without the ending slash that folder_ has.
    EXPECT_EQ(gHookLog.folder + "/", folder_);
}

TEST_F(FileDialogs, WrongSizesAndUnscriptedDialogsAnswerFalse) {
    EXPECT_FALSE(GetOpenFileNameA(&record_));  // no script: logged and cancelled
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    record_.lStructSize = 12;
    EXPECT_FALSE(GetSaveFileNameA(&record_));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

struct OldStyleSeen {
    HWND initDialog = nullptr;
    std::string folderAtOk;
};
OldStyleSeen gOldStyleSeen;

UINT_PTR OldStyleHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) gOldStyleSeen.initDialog = dialog;
    if (message == RegisterWindowMessageA("commdlg_FileNameOK")) {
        // The folder is read while the dialog is still asking about the name, so it shows where
        // navigation had moved the process by then.
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof current, current);
        gOldStyleSeen.folderAtOk = current;
    }
    return 0;
}

TEST_F(FileDialogs, TheOldStyleHookIsTheDialogsOwnAndTheCurrentFolderFollowsTheNavigation) {
    // The current folder belongs to the whole process. It is put back at the end, so that later
    // tests do not start in a folder TearDown has removed.
    char saved[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof saved, saved);
    gOldStyleSeen = OldStyleSeen{};
    // Assigned, not added, so SetUp's OFN_EXPLORER is gone and the hook gets the dialog's own
    // window.
    record_.Flags = OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
    record_.lpfnHook = OldStyleHook;
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kOpenFolder, 0, "sub/"),
                             FileStepOf(WinTestFileStep::kTypeName, 0, "c.kst"), FileStepOf(WinTestFileStep::kOk)});
    ASSERT_TRUE(GetOpenFileNameA(&record_));
    EXPECT_EQ(std::string(file_), folder_ + "sub/c.kst");
    ASSERT_FALSE(WinTestDialogs().empty());
    EXPECT_NE(gOldStyleSeen.initDialog, nullptr);
    EXPECT_EQ(gOldStyleSeen.folderAtOk + "/", folder_ + "sub/");

    record_.Flags |= OFN_NOCHANGEDIR;
    // A known start outside folder_: if the dialog still moved the current folder, the hook would
    // note "sub" and not "/".
    SetCurrentDirectoryA("/");
    WinTestScriptFileDialog({FileStepOf(WinTestFileStep::kOpenFolder, 0, "sub/"),
                             FileStepOf(WinTestFileStep::kTypeName, 0, "c.kst"), FileStepOf(WinTestFileStep::kOk)});
    ASSERT_TRUE(GetOpenFileNameA(&record_));
    EXPECT_EQ(gOldStyleSeen.folderAtOk, "/");
    SetCurrentDirectoryA(saved);
}

}  // namespace
