// Documents: the change count, the menu commands and their enabling, the
// close flow, windows, untitled names and the window menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/document.h"
#include "framework/documents/printable_document.h"
#include "framework/platform/alerts.h"
#include "framework/tests/document_testing.h"

namespace {

// The tests create documents with new and can leave them undeleted, because the world's destructor
// sets the change count of each document still listed to zero and deletes it, last first.
class DocumentTest : public testing::Test {
protected:
    DocumentWorld world;
    bool MenuSetupQueued() const {
        return world.application->IsEventQueued(kEventCommand, static_cast<std::int32_t>(REventKind::kMenuSetup));
    }
    // Despite the name, this asks for the menu-setup events alone. Calling it before an action
    // makes a later MenuSetupQueued answer for that action and not for an earlier one.
    void DropQueue() {
        world.application->TakeQueuedEvents(REventKind::kMenuSetup, nullptr);
    }
};

TEST_F(DocumentTest, ChangeCountFollowsChangesAndUndoAndAsksForMenusWhenItCrossesZero) {
    auto* document = new RDocument;
    struct Step {
        std::int32_t notice;
        std::int32_t count;
        bool setupRequested;
    };
    // A change, its undo, a second undo below zero, then a change gives 1, not 0.
    const Step steps[] = {{1200, 1, true}, {kUndoCommand, 0, false}, {kUndoCommand, -1, false},
                          {1200, 1, false}, {1200, 2, false}};
    // The steps share one document, so each expected count builds on the row before and the order
    // of the table matters. Only the step from 0 to 1 asks for menus; the undo back to 0 does not.
    for (const Step& step : steps) {
        DropQueue();
        document->Changed(step.notice, nullptr);
        EXPECT_EQ(document->GetChangeCount(), step.count) << step.notice;
        EXPECT_EQ(MenuSetupQueued(), step.setupRequested) << step.notice;
    }
    DropQueue();
    // Setting the count directly from 2 to 0 does ask for menus, unlike the undo that reached 0
    // above.
    document->SetChangeCount(0);
    EXPECT_TRUE(MenuSetupQueued());
}

TEST_F(DocumentTest, SaveAndRevertAreEnabledOnlyWithChangesAndRevertOnlyWithAFile) {
    auto* document = new RTextDocument;
    struct Case {
        std::int32_t changes;
        bool hasFile;
        std::set<std::int32_t> enabled;
    };
    // Commands 32 and 33 are enabled in every row. Command 30 needs a count other than zero, and
    // 34 needs that and a file, so a count of -1 with a file enables all four: being undone past
    // the saved state is a change too.
    const Case cases[] = {{0, false, {32, 33}}, {0, true, {32, 33}}, {1, false, {30, 32, 33}},
                          {-1, true, {30, 32, 33, 34}}};
    for (const Case& c : cases) {
        // The services gather enabled commands in a set, so without this a command enabled in one
        // row would still show in the next.
        world.services.enabledCommands.clear();
        document->SetChangeCount(c.changes);
        document->GetFileHandler()->SetHasFile(c.hasFile);
        document->ProcessSetupMenus();
        std::set<std::int32_t> seen;
        // Only these four are compared, so whatever else the document enables cannot fail the
        // test.
        for (std::int32_t command : {30, 32, 33, 34})
            if (world.services.enabledCommands.count(command)) seen.insert(command);
        EXPECT_EQ(seen, c.enabled) << c.changes << " " << c.hasFile;
    }
}

TEST_F(DocumentTest, MenuCommandsPostSaveAndRevertCommandsForTheDocument) {
    auto* document = new RDocument;
    for (std::int32_t number : {30, 32, 33, 37, 34}) {
        const std::int32_t before = world.application->QueuedCount();
        EXPECT_TRUE(document->ProcessMenuCommand(number));
        ASSERT_EQ(world.application->QueuedCount(), before + 1);
        // QueuedAt counts from one, so the queue's count is the position of the newest command.
        // The assertion above makes sure that this is the one just posted.
        RCommandBase* command = world.application->QueuedAt(world.application->QueuedCount());
        EXPECT_EQ(command->Number(), number);
        EXPECT_EQ(command->GetContext(), document);
        // Command 34 gets a class of its own; 30, 32, 33 and 37 share the save command and differ
        // by the number they carry.
        if (number == 34)
            EXPECT_NE(dynamic_cast<RRevertCommand*>(command), nullptr);
        else
            EXPECT_NE(dynamic_cast<RSaveCommand*>(command), nullptr);
    }
    // A number the document does not handle is answered with false.
    EXPECT_FALSE(document->ProcessMenuCommand(31));
}

TEST_F(DocumentTest, AskSaveChangesNamesTheDocumentTheMomentAndTheProgram) {
    auto* document = new RDocument;
    document->SetName(RString255("Plan"));
    EXPECT_EQ(document->AskSaveChanges(), kAnswerDontSave);  // no changes: nothing asked
    EXPECT_TRUE(world.platform.dialogs.empty());
    document->SetChangeCount(2);
    // One answer is scripted for two alerts. The first comes back as cancel through button 2, and
    // the second, with no answer of its own, is expected to come back as save.
    world.platform.dialogAnswers = {2};
    EXPECT_EQ(document->AskSaveChanges(), kAnswerCancel);
    world.application->SetQuitting(true);
    EXPECT_EQ(document->AskSaveChanges(), kAnswerSave);
    world.application->SetQuitting(false);
    ASSERT_EQ(world.platform.dialogs.size(), 2u);
    EXPECT_EQ(world.platform.dialogs[0].itemTexts.at(1), "Plan|before closing|Kestrin");
    EXPECT_EQ(world.platform.dialogs[1].itemTexts.at(1), "Plan|before quitting|Kestrin");
}

// The close flow, answer by answer: what is asked, saved, discarded and closed.
TEST_F(DocumentTest, CloseFlowFollowsTheScriptedAnswers) {
    struct Case {
        const char* name;
        std::int32_t changes;
        // Button numbers for the alert: 1 saves, 2 cancels and 3 closes without saving. A 0 stands
        // for an alert that failed to appear and must count as cancel, so that no changes are
        // lost.
        std::deque<std::int16_t> answers;
        bool saveSucceeds;
        std::int16_t error;  // 0 and the cancel message, or none
        bool cancelled;
        std::int32_t discards;
        // The question comes before the closing notice, so cancelling the alert leaves 3, while
        // cancelling the save dialog leaves 4. Not saving also ends at 4, and a finished save sets
        // the count to 0. With no changes the count ends at 1, yet nothing was asked.
        std::int32_t countAfter;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        // The closing notice raises the count before the save or the discard.
        {"no changes", 0, {}, true, 0, false, 0, 1, {"close 2", "forget 2", "close 1", "forget 1"}},
        {"don't save", 3, {3}, true, 0, false, 1, 4, {"close 2", "forget 2", "close 1", "forget 1"}},
        {"cancel", 3, {2}, true, 0, true, 0, 3, {}},
        {"an alert that could not be shown", 3, {0}, true, 0, true, 0, 3, {}},
        {"save", 3, {1}, true, 0, false, 0, 0, {"close 2", "forget 2", "close 1", "forget 1"}},
        {"save cancelled in the dialog", 3, {1}, false, 0, true, 0, 4, {}},
    };
    for (const Case& c : cases) {
        auto* document = new RTextDocument;
        // Window numbers run on from case to case, so the first one is kept as the base for the
        // log lines compared below.
        const std::int32_t first = world.services.Record(world.services.NewWindow(document)).number;
        world.services.NewWindow(document);
        // Making the two windows may have written to the log, and the dialogs of the previous case
        // are still recorded; both would spoil the comparisons.
        world.services.log.clear();
        world.platform.dialogs.clear();
        document->SetChangeCount(c.changes);
        world.platform.dialogAnswers = c.answers;
        // The save dialog picks a file, or is cancelled.
        if (c.saveSucceeds) world.platform.saveAnswers = {{world.Path(std::string(c.name) + ".txt"), 0}};
        std::int32_t message = 0;
        // A cancel is raised with error 0 and a message that is not zero, so the error alone
        // cannot tell it from success. Both values are therefore checked.
        const std::int16_t error = RTryCatch([&] { document->Close(); }, &message);
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(message != 0, c.cancelled) << c.name;
        if (c.cancelled) {
            EXPECT_TRUE(IsCancel(error, message)) << c.name;
        }
        EXPECT_EQ(document->discards, c.discards) << c.name;
        // The windows' closes, numbered from the document's first window.
        std::vector<std::string> closes;
        for (const std::string& line : world.services.log) {
            const auto blank = line.find(' ');
            const std::string what = line.substr(0, blank);
            if (what != "close" && what != "forget") continue;
            // If the document's first window is number 3, the line "close 4" becomes "close 2", as
            // 4 - 3 + 1 is 2. This lets every case state its log as if its windows were 1 and 2.
            closes.push_back(what + " " + std::to_string(std::stoi(line.substr(blank + 1)) - first + 1));
        }
        EXPECT_EQ(closes, c.log) << c.name;
        // Only the save question counts here; the file dialog is not among these records. An alert
        // answered with 0 is still recorded.
        EXPECT_EQ(world.platform.dialogs.size(), c.changes ? 1u : 0u) << c.name;
        EXPECT_EQ(document->GetChangeCount(), c.countAfter) << c.name;
        // An answer left over here would let the next case pick a file where it expects the file
        // dialog to be cancelled.
        world.platform.saveAnswers.clear();
        document->SetChangeCount(0);
        // Close leaves the document object itself alive, which is why its counts could still be
        // read above and why it is deleted here.
        delete document;
    }
}

TEST_F(DocumentTest, TheCloseBoxClosesAWindowOrTheWholeDocument) {
    auto* document = new RDocument;
    RWindow* first = world.services.NewWindow(document);
    RWindow* second = world.services.NewWindow(document);
    RWindow* hidden = world.services.NewWindow(document, false);
    RWindow* foreign = world.services.NewWindow(nullptr);
    // A window that does not belong to the document is ignored.
    document->WindowClosing(foreign);
    EXPECT_TRUE(world.services.log.empty());
    document->WindowClosing(second);  // two visible: only that one
    EXPECT_EQ(world.services.log, (std::vector<std::string>{"close 2", "forget 2"}));
    EXPECT_EQ(document->Windows().Count(), 2);
    world.services.log.clear();
    const std::int32_t documents = world.application->Documents().Count();
    // The hidden window does not count as visible, so closing the first one closes the document
    // with both windows that remain. The pointer to the document must not be used after this call.
    document->WindowClosing(first);  // the last visible one: the document goes, its windows last first
    EXPECT_EQ(world.services.log, (std::vector<std::string>{"close 3", "forget 3", "close 1", "forget 1"}));
    EXPECT_EQ(world.application->Documents().Count(), documents - 1);
    EXPECT_TRUE(world.services.Record(hidden).closed);
}

TEST_F(DocumentTest, WindowsTakeTheNameAndAreShownSelectedAndListed) {
    auto* document = new RDocument;
    RWindow* unnamed = world.services.NewWindow(document);
    EXPECT_EQ(world.services.Record(unnamed).title, "");  // an empty name leaves the title
    RWindow* marked = world.services.NewWindow(document, false);
    // With this off, ShowWindows must leave window 1 alone and show just window 2, though the
    // selection request still brings window 1 forward.
    world.services.Record(unnamed).showsOnOpen = false;
    document->SetName(RString255("Plan"));
    EXPECT_EQ(world.services.Record(marked).title, "Plan");
    world.services.log.clear();

    document->SetSelectionRequest(1);
    document->ShowWindows(false);
    EXPECT_EQ(world.services.log, (std::vector<std::string>{"show 2", "select 1"}));
    world.services.log.clear();
    world.services.Record(unnamed).active = true;
    document->ShowWindows(true);  // kept hidden, and the first window is in front already
    EXPECT_TRUE(world.services.log.empty());

    document->SetReopenNotice(true);
    // With the reopen notice set, one alert naming the document appears, and both windows are then
    // selected in order, which leaves the second one selected last.
    document->SelectWindows(20, 0);
    ASSERT_EQ(world.platform.dialogs.size(), 1u);
    EXPECT_EQ(world.platform.dialogs[0].itemTexts.at(1), "Plan");
    EXPECT_EQ(world.services.log, (std::vector<std::string>{"select 1", "select 2"}));

    // Two items are there beforehand, so the document's entry lands at position 3, counted from
    // one. It adds a single entry although it has two windows.
    world.services.menus[8] = {{"Cascade", 61}, {"Tile", 62}};
    document->AddToWindowMenu(8);
    EXPECT_EQ(world.services.MenuTexts(8), (std::vector<std::string>{"Cascade", "Tile", "Plan"}));
    EXPECT_EQ(world.services.Record(unnamed).windowMenuItem, 3);

    document->RedrawWindows();
    EXPECT_EQ(world.services.log.back(), "redraw 2");
    // Saving over the document's own file passes, while a target that belongs to another document
    // fails with an error.
    EXPECT_EQ(RTryCatch([&] { document->CheckSaveTarget(32, document); }), 0);
    auto* other = new RDocument;
    EXPECT_EQ(RTryCatch([&] { document->CheckSaveTarget(32, other); }), kErrFileOfOtherDocument);
}

TEST_F(DocumentTest, UntitledNamesFollowTheTemplateAndItsCounter) {
    struct Case {
        const char* source;
        std::vector<std::string> names;
        std::int32_t counterAfter;
    };
    // The counter replaces everything from <<< through >>>, whatever stands between, or to the end
    // when >>> is missing: "[<<<x>>>] copy" gives "[1] copy". An empty template gives the bare
    // number. Text without a marker is used as it is and leaves the counter at 1.
    const Case cases[] = {
        {"\"Untitled <<<n>>>\"", {"Untitled 1", "Untitled 2", "Untitled 3"}, 4},
        {"\"Drawing <<<\"", {"Drawing 1", "Drawing 2"}, 3},
        {"\"[<<<x>>>] copy\"", {"[1] copy"}, 2},
        {"\"\"", {"1", "2"}, 3},
        {"\"Plain\"", {"Plain", "Plain"}, 1},
    };
    for (const Case& c : cases) {
        // Seven empty strings come first, so the template under test is the eighth string of the
        // list.
        RTemporaryResourceFile strings(std::string("resource 'STR#' 250 { strings = [ \"\", \"\", \"\", \"\", \"\", \"\", "
                                                   "\"\", ") +
                                       c.source + " ] }");
        // The counter belongs to the class and not to a document, so it would carry over from the
        // case before.
        RDocument::SetUntitledCounter(1);
        RDocument document;
        for (const std::string& expected : c.names) {
            RString255 name;
            document.MakeUntitledName(name);
            EXPECT_EQ(std::string(name.CStr()), expected) << c.source;
        }
        EXPECT_EQ(RDocument::UntitledCounter(), c.counterAfter) << c.source;
    }
}

}  // namespace

namespace {

// The program's own resource file holds what documents show.
TEST(DocumentResources, TheShippedAlertsAndTextsAreThere) {
    RTestPlatform platform;
    RResourceFile* saved = gCurrentResourceFile;
    RResourceFile* file = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(file, nullptr);
    // The lookups below go through this global. It is switched only after the file is known to be
    // open, and the earlier value is kept to be put back.
    gCurrentResourceFile = file;
    struct Alert {
        std::int16_t id;
        std::vector<std::string> buttons;
    };
    // The byte \x92 is the curly apostrophe of Windows-1252. The escape ends there because the t
    // after it is not a hexadecimal digit.
    const Alert alerts[] = {{131, {"Save", "Cancel", "Don\x92t Save"}}, {231, {"Yes", "Cancel", "No"}},
                            {132, {"Revert", "Cancel"}},           {133, {"Go On", "Cancel"}},
                            {134, {"Write Over It", "Cancel"}},   {135, {"OK"}}};
    for (const Alert& alert : alerts) {
        ShowAlert(alert.id, RString255("Plan"), RString255("closing it"), RString255("Kestrin"));
        ASSERT_FALSE(platform.dialogs.empty()) << alert.id;
        const std::vector<std::string>& texts = platform.dialogs.back().itemTexts;
        // The recorded texts hold the buttons first and the message last, so an alert with three
        // buttons has four texts.
        ASSERT_EQ(texts.size(), alert.buttons.size() + 1) << alert.id;
        for (std::size_t i = 0; i < alert.buttons.size(); ++i) EXPECT_EQ(texts[i], alert.buttons[i]) << alert.id;
        EXPECT_NE(texts.back().find("Plan"), std::string::npos) << alert.id;
    }
    RString255 text;
    FetchListString(text, kDocumentStrings, kUntitledTemplateItem);
    EXPECT_STREQ(text.CStr(), "Untitled <<<n>>>");
    // Each of these errors needs a text in the shipped list, and finding an entry is not enough:
    // it must not be empty.
    for (std::int16_t error : {kErrUnknownFileType, kErrRevertFileGone, kErrFileState, kErrFileOfOtherDocument,
                               kErrDiskFull, kErrPermissionRefused}) {
        RString255 errorText;
        EXPECT_TRUE(FindErrorText(error, kErrorTextList, errorText)) << error;
        EXPECT_FALSE(errorText.IsEmpty()) << error;
    }
    // The global is put back before the file is closed, so that it does not refer to a closed
    // file.
    gCurrentResourceFile = saved;
    CloseResourceFile(file);
}

}  // namespace
