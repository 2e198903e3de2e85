// The clipboard behavior over the test platform's clipboard: the lazy
// transfer across activation changes, rendering and importing with their
// failures, the paste check and the Show/Hide Clipboard item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/documents/clipboard.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/platform/devices.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/drawers.h"
#include "framework/windows/window.h"

namespace clipboard_test {

// The program's own kind and the plain text kind are the two that the test application accepts
// from the platform clipboard.
constexpr std::uint32_t kOwnKind = FourCharCode("KtFi");
constexpr std::uint32_t kTextKind = FourCharCode("TEXT");

// The braces pick the constructor from two iterators, so zero bytes inside the text are copied
// like any others.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The program's contents: a text of the program's own kind, announced on
// deactivation and written on request. Foreign contents read "KT:" and the
// text from the platform clipboard; anything else is refused (-39).
struct RContentsRecord {
    // Kept outside the contents, because the behavior deletes those and the counts are still
    // needed afterwards.
    std::int32_t imports = 0;
    std::int32_t made = 0;
    std::int32_t deleted = 0;
    // When not 0, RenderAll raises this error and writes nothing.
    std::int16_t renderFailure = 0;
};

class RTestContents final : public RClipboardData {
public:
    RTestContents(RContentsRecord& record, std::string text) : record_(record), text_(std::move(text)) {
        SetKind(RFourCharCode(kOwnKind));
        ++record_.made;
    }
    ~RTestContents() override { ++record_.deleted; }
    // Names the kind without giving any bytes; those follow when RenderAll is called.
    void Announce() override { gClipboardBehavior->AnnounceKind(Kind()); }
    void RenderAll(bool) override {
        // Raised before the put, so a failed rendering leaves no line in the platform's log.
        if (record_.renderFailure) RaiseError(record_.renderFailure, 0);
        // The prefix adds three bytes, so "star" is put as 7 bytes and "sun" as 6.
        const std::string bytes = "KT:" + text_;
        gClipboardBehavior->PutClipboardData(Kind(), bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    void Import() override {
        const void* data = nullptr;
        std::int32_t size = 0;
        gClipboardBehavior->GetClipboardData(Kind(), data, size);
        // Null data is taken as empty whatever the size says. The comparison below also copes with
        // short input: "K" and an empty text are merely unequal to the prefix and end in the
        // refusal.
        const std::string bytes(static_cast<const char*>(data), data ? static_cast<std::size_t>(size) : 0);
        // A refusal in the middle of the read: the behavior closes it.
        if (bytes.compare(0, 3, "KT:") != 0) RaiseError(kErrEndOfData, 0);
        // The read may be closed now because the bytes were copied above; the platform's pointer
        // is not used again.
        gClipboardBehavior->EndClipboardData();
        text_ = bytes.substr(3);
        // Counted last, so an import that was refused leaves the count alone.
        ++record_.imports;
    }
    const std::string& Text() const { return text_; }

private:
    RContentsRecord& record_;
    std::string text_;
};

// Makes foreign contents whenever the platform clipboard holds the
// program's kind or text, and records the failure reports.
class RClipboardApplication final : public RApplication {
public:
    explicit RClipboardApplication(RContentsRecord& record) : record_(record) {}
    // Null means that the clipboard holds nothing the program can take, and the behavior then
    // keeps the contents it has.
    RObject* MakeClipboardObject() override {
        if (!gClipboardBehavior->IsKindAvailable(RFourCharCode(kOwnKind)) &&
            !gClipboardBehavior->IsKindAvailable(RFourCharCode(kTextKind)))
            return nullptr;
        // Starts without text; the bytes are fetched only when Import is called.
        return new RTestContents(record_, "");
    }
    void ReportFailure(std::int16_t error, std::int32_t message) override {
        reports.push_back({error, message});
    }
    std::vector<std::pair<std::int16_t, std::int32_t>> reports;

private:
    RContentsRecord& record_;
};

class ClipboardTest : public testing::Test {
protected:
    // The menu bar and the drawer classes are set up before the behavior, which makes its window
    // while it is installed.
    ClipboardTest() {
        RegisterDrawerClasses();
        application.SetupMenuBar();
        InstallClipboardBehavior();
        behavior = gClipboardBehavior;
    }
    // Done in the destructor body, while the application, the platform and the resource file all
    // still exist.
    ~ClipboardTest() override { application.TeardownMenuBar(); }
    // The behavior takes the contents over, so the returned pointer is good only until other
    // contents replace them.
    RTestContents* Copy(const std::string& text) {
        auto* contents = new RTestContents(record, text);
        behavior->SetContents(contents, nullptr, false);
        return contents;
    }
    // The second argument marks a switch between programs; without it the clipboard takes no part
    // in the change.
    void Switch(bool active) { application.SetActive(active, true); }
    const std::vector<std::string>& Log() const { return platform.clipboard.log; }
    // Null when there are no contents, and also when they are of another class, such as the empty
    // ones.
    RTestContents* Current() const { return dynamic_cast<RTestContents*>(behavior->Contents()); }

    // The order matters: the application is declared after the resource file, the platform and the
    // record, so it goes first and can still use them while its contents are deleted.
    RProgramResourceFile data_;
    RTestPlatform platform;
    RContentsRecord record;
    RClipboardApplication application{record};
    RClipboardBehavior* behavior = nullptr;
};

TEST_F(ClipboardTest, InstallingMakesTheBehaviorAndItsHiddenWindow) {
    ASSERT_NE(behavior, nullptr);
    // The behavior hangs on the application, which is why the fixture does not delete it.
    EXPECT_EQ(application.FindBehavior(RFourCharCode(kClipboardBehaviorIdentifier)), behavior);
    RWindow* window = behavior->ClipboardWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsShownInTree());
    RView* empty = window->FindViewById(RFourCharCode(kClipboardEmptyViewIdentifier));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(behavior->EmptyContents().Data(), empty);
    // Before anything is copied there are no contents at all, which is not the same as the empty
    // contents above.
    EXPECT_EQ(behavior->Contents(), nullptr);
    EXPECT_EQ(platform.clipboard.made, 1);
    RFourCharCode picture;
    behavior->GetPictureKind(picture);
    EXPECT_EQ(picture, RFourCharCode(FourCharCode("WMF ")));
}

TEST_F(ClipboardTest, CopyDeactivateReactivateTwiceThenPasteImportsOnce) {
    RTestContents* copied = Copy("star");
    EXPECT_TRUE(Log().empty());  // nothing reaches the platform on a copy
    // The first deactivation announces the kind and writes no bytes yet.
    Switch(false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"clear", "announce KtFi"}));
    EXPECT_TRUE(behavior->IsAnnounced());
    EXPECT_FALSE(behavior->IsRendered());
    // Reactivated: the announced data is written while the program still
    // holds it, then the platform's data becomes foreign contents.
    Switch(true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"clear", "announce KtFi", "clear", "put KtFi 7"}));
    // The old pointer is only compared, never followed, because its object has been deleted.
    EXPECT_NE(Current(), copied);
    EXPECT_TRUE(behavior->IsForeign());
    EXPECT_FALSE(behavior->IsImported());
    EXPECT_EQ(record.deleted, 1);
    // Foreign contents are not announced again; the second activation
    // replaces them by new foreign contents.
    Switch(false);
    Switch(true);
    // Still the four lines from before: foreign contents are neither announced nor written back.
    EXPECT_EQ(Log().size(), 4u);
    // One copy and two sets of foreign contents were made; each of the later two replaced and
    // deleted the one before.
    EXPECT_EQ(record.made, 3);
    EXPECT_EQ(record.deleted, 2);
    EXPECT_EQ(behavior->ImportNow(), Current());
    // The second call finds the contents already imported and does not read again.
    behavior->ImportNow();
    EXPECT_EQ(record.imports, 1);
    // Written as "KT:star" and read back without the prefix, so the text survived the way through
    // the platform.
    EXPECT_EQ(Current()->Text(), "star");
    EXPECT_EQ(platform.clipboard.openReads, 0);
}

// Records the change notices the behavior sends about itself.
class RNoticeRecorder final : public RDependencyManager {
public:
    // Takes the global's place for its own lifetime. Notices are not passed on to the former
    // manager, so nobody else hears of changes meanwhile.
    RNoticeRecorder() : saved_(gDependencyManager) { gDependencyManager = this; }
    ~RNoticeRecorder() override { gDependencyManager = saved_; }
    void Forget(RObject*) override {}
    void Changed(RObject* object, std::int32_t what, void*) override {
        // Other objects report changes too; only those of the behavior are kept.
        if (object == gClipboardBehavior) notices.push_back(what);
    }
    void AddDependent(RObject*, RObject*, void*, std::int32_t) override {}
    void RemoveDependencies(RObject*) override {}
    std::vector<std::int32_t> notices;

private:
    RDependencyManager* saved_;
};

TEST_F(ClipboardTest, ApplicationSwitchesAreNoticedAsChangesOfTheBehavior) {
    // Made before the copy, so a notice sent by the copy itself would show up in the list.
    RNoticeRecorder recorder;
    Copy("leaf");
    Switch(false);
    Switch(true);
    // Only application switches count; data the program cannot take leaves
    // the contents, unnoticed.
    application.SetActive(false, false);
    Switch(false);
    // PICT is neither of the two accepted kinds, so MakeClipboardObject answers null on the next
    // activation.
    platform.clipboard.CopyFromOtherProgram(FourCharCode("PICT"), Bytes("x"));
    RClipboardData* before = behavior->Contents();
    Switch(true);
    EXPECT_EQ(behavior->Contents(), before);
    EXPECT_EQ(recorder.notices, (std::vector<std::int32_t>{kClipboardDeactivatedNotice, kClipboardForeignNotice,
                                                           kClipboardDeactivatedNotice}));
}

TEST_F(ClipboardTest, AfterReactivationTheDataIsThereForAnotherProgram) {
    Copy("moon");
    Switch(false);
    Switch(true);
    std::vector<std::uint8_t> pasted;
    // The data was written on reactivation, so it can be pasted even though the contents that made
    // it are gone.
    ASSERT_TRUE(platform.clipboard.PasteInOtherProgram(kOwnKind, pasted));
    EXPECT_EQ(pasted, Bytes("KT:moon"));
}

TEST_F(ClipboardTest, AnotherProgramAskingRendersOnceAndAnotherProgramsCopyIsKept) {
    Copy("sun");
    Switch(false);
    std::vector<std::uint8_t> pasted;
    // Only the kind was announced so far; the other program's request is what makes the behavior
    // write the bytes.
    ASSERT_TRUE(platform.clipboard.PasteInOtherProgram(kOwnKind, pasted));
    EXPECT_EQ(pasted, Bytes("KT:sun"));
    EXPECT_TRUE(behavior->IsRendered());
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "put KtFi 6"), 1);
    // Rendered contents are not written again on closing.
    RenderClipboardBeforeClosing();
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "put KtFi 6"), 1);

    // A new copy, announced; another program then copies text of its own,
    // which reactivation must not overwrite.
    Copy("rain");
    Switch(false);
    platform.clipboard.CopyFromOtherProgram(kTextKind, Bytes("other"));
    // Counted after the other program's copy, so an added line could only come from the
    // reactivation.
    const std::size_t before = Log().size();
    Switch(true);
    // Text is an accepted kind, so the other program's copy becomes the new contents.
    EXPECT_TRUE(behavior->IsForeign());
    EXPECT_EQ(Log().size(), before);
    ASSERT_TRUE(platform.clipboard.PasteInOtherProgram(kTextKind, pasted));
    EXPECT_EQ(pasted, Bytes("other"));
}

TEST_F(ClipboardTest, ClosingWritesProgramContentsThatWereOnlyAnnounced) {
    Copy("wind");
    Switch(false);
    // Closing must write what was only promised, or the data would be lost with the program.
    application.CloseAll();
    EXPECT_EQ(Log().back(), "put KtFi 7");
    EXPECT_TRUE(behavior->IsAnnounced());
    EXPECT_TRUE(behavior->IsRendered());
}

TEST_F(ClipboardTest, FailuresOfWritingAndReadingAreReportedAndLeaveTheContents) {
    Copy("hail");
    // Set after the copy, which writes nothing itself, and before RenderNow, which calls
    // RenderAll.
    record.renderFailure = kErrIO;
    behavior->RenderNow(true);
    ASSERT_EQ(application.reports.size(), 1u);
    // The message packs two numbers: 130 in the high half and 11 in the low half, together
    // 8519691. A failed read below has 10 in the low half.
    EXPECT_EQ(application.reports[0], std::make_pair(kErrIO, (std::int32_t{130} << 16) | 11));
    EXPECT_TRUE(behavior->IsAnnounced());
    // The failed write still counts as rendered.
    EXPECT_TRUE(behavior->IsRendered());

    // Foreign data that Import refuses: garbage, cut short, empty.
    for (const std::string& garbage : {std::string("\xFF\x00zz", 4), std::string("K"), std::string()}) {
        platform.clipboard.CopyFromOtherProgram(kOwnKind, Bytes(garbage));
        Switch(true);
        RTestContents* foreign = Current();
        ASSERT_TRUE(behavior->IsForeign());
        // Cleared on each round, so the count below belongs to this import alone.
        application.reports.clear();
        // The contents are returned even though their import failed; the failure shows in the
        // report and in IsImported.
        EXPECT_EQ(behavior->ImportNow(), foreign);
        ASSERT_EQ(application.reports.size(), 1u);
        EXPECT_EQ(application.reports[0], std::make_pair(kErrEndOfData, (std::int32_t{130} << 16) | 10));
        EXPECT_FALSE(behavior->IsImported());
        EXPECT_EQ(Current(), foreign);
        // Import raised before its own EndClipboardData, so the read was closed by the behavior.
        EXPECT_EQ(platform.clipboard.openReads, 0);
    }
    EXPECT_EQ(record.imports, 0);
}

// The second argument keeps the menu item: a kind that does not fit makes pasting impossible, but
// Paste is disabled only when it is false.
TEST_F(ClipboardTest, APasteCheckWithKeepLeavesPasteEnabled) {
    Copy("snow");
    behavior->CheckPaste(RFourCharCode(kOwnKind), false);
    EXPECT_TRUE(behavior->PastePossible());
    EXPECT_TRUE(IsMenuCommandEnabled(kCommandPaste));
    behavior->CheckPaste(RFourCharCode(kTextKind), true);
    EXPECT_FALSE(behavior->PastePossible());
    EXPECT_TRUE(IsMenuCommandEnabled(kCommandPaste));
    behavior->CheckPaste(RFourCharCode(kTextKind), false);
    EXPECT_FALSE(IsMenuCommandEnabled(kCommandPaste));
    // Still the kind of the first check; the two checks that found nothing did not replace it.
    EXPECT_EQ(behavior->PasteKind(), RFourCharCode(kOwnKind));
}

TEST_F(ClipboardTest, TheShowHideItemAlternatesWithTheWindow) {
    RString255 text;
    application.SetupMenus();
    ASSERT_TRUE(GetMenuCommandText(kCommandShowClipboard, text));
    EXPECT_STREQ(text.CStr(), "Show Clipboard");
    EXPECT_TRUE(IsMenuCommandEnabled(kCommandShowClipboard));
    EXPECT_TRUE(application.DispatchMenuCommand(kCommandShowClipboard));
    EXPECT_TRUE(behavior->ClipboardWindow()->IsShownInTree());
    // The item's text changes only when the menus are set up again, so this has to come before the
    // text is read.
    application.SetupMenus();
    GetMenuCommandText(kCommandShowClipboard, text);
    EXPECT_STREQ(text.CStr(), "Hide Clipboard");
    EXPECT_TRUE(application.DispatchMenuCommand(kCommandShowClipboard));
    EXPECT_FALSE(behavior->ClipboardWindow()->IsShownInTree());
    application.SetupMenus();
    GetMenuCommandText(kCommandShowClipboard, text);
    EXPECT_STREQ(text.CStr(), "Show Clipboard");
}

TEST_F(ClipboardTest, TheWindowShowsTheContentsViewInItsArea) {
    RWindow* window = behavior->ClipboardWindow();
    RView* area = window->FindViewById(RFourCharCode(kClipboardAreaIdentifier));
    ASSERT_NE(area, nullptr);
    window->Show();
    auto* first = new RTestContents(record, "one");
    auto* firstView = new RView;
    // Attached before SetContents, which puts the view of the new contents into the area.
    first->SetData(firstView);
    behavior->SetContents(first, nullptr, false);
    ASSERT_EQ(area->SubviewCount(), 1);
    EXPECT_EQ(area->SubviewAt(1), firstView);
    EXPECT_FALSE(firstView->IsEnabled());
    EXPECT_EQ(firstView->LocalOrigin(), RPoint{});
    // Replaced: the old view leaves the area with its contents; the empty
    // contents' view comes back when they are set.
    behavior->SetContents(&behavior->EmptyContents(), nullptr, false);
    // The count stays at 1, so the empty view took the place of the old one and was not added
    // beside it.
    ASSERT_EQ(area->SubviewCount(), 1);
    EXPECT_EQ(area->SubviewAt(1), behavior->EmptyContents().Data());
    EXPECT_EQ(record.deleted, 1);
    // Contents whose view is still shown when everything goes: the window
    // takes its views with it and nothing is deleted twice.
    auto* second = new RTestContents(record, "two");
    second->SetData(new RView);
    // Left in place on purpose: the test ends here, and the fixture's destruction is what is being
    // tried.
    behavior->SetContents(second, nullptr, false);
}

TEST_F(ClipboardTest, ThePictureQuestionIsAlert140AndItem2MeansYes) {
    // The answers are used in order: 2 for the first question and 1 for the second.
    platform.dialogAnswers = {2, 1};
    EXPECT_TRUE(AskClipboardPictureExport());
    EXPECT_FALSE(AskClipboardPictureExport());
    ASSERT_EQ(platform.dialogs.size(), 2u);
    EXPECT_EQ(platform.dialogs[0].log.front(), "run modal");
}

// Written without the fixture, whose constructor would already install the behavior before the
// refusal could be set.
TEST(ClipboardWithoutPlatform, NoPlatformClipboardIsANilFailure) {
    RTestPlatform platform;
    platform.clipboard.refuse = true;
    RApplication application;
    EXPECT_EQ(RTryCatch([] { InstallClipboardBehavior(); }), kErrNilPointer);
    // After the failure the global must be null, as other code reaches the behavior through it.
    EXPECT_EQ(gClipboardBehavior, nullptr);
}

}  // namespace clipboard_test
