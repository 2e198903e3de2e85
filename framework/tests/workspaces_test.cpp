// Window states and workspaces: the golden blocks and their round trips,
// the sizes read before the locations, capture and apply by identifier, the
// frame left alone between maximised states, "Default Document", "System
// Palettes" captured at every write, the workspace menu, damaged blocks and
// raw blocks of any length, and the save dialog's behavior.
#include <gtest/gtest.h>

#include <string>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "framework/tests/docking_testing.h"
#include "framework/controls/static_text.h"
#include "framework/documents/document.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/workspaces.h"

namespace workspace_tests {

using docking_testing::RectText;

// A window in the window list and in workspaces, with an extra state.
class RStateWindow final : public RWindow {
public:
    // The bytes go out bare, with no length or terminator. A window with an empty `extra` makes no
    // call to the stream at all.
    void WriteExtraState(RStream& stream) override {
        if (!extra.empty()) stream.Write(extra.data(), static_cast<std::int32_t>(extra.size()));
    }
    void ReadExtraState(RStream& stream) override {
        // The zeroed buffer and the byte held back from the read end the string, so at most 63
        // bytes reach `readExtra`. The read asks for all 63 even when the state holds fewer, such
        // as the three bytes of "one".
        char buffer[64] = {};
        stream.Read(buffer, sizeof buffer - 1);
        readExtra = buffer;
    }
    std::string extra;
    std::string readExtra;
};

// The workspace manager and the window list are reached globally, not through the fixture, so each
// test starts clean only because the destructor clears up after the one before.
class Workspaces : public ::testing::Test {
protected:
    ~Workspaces() override {
        // The body runs before the members are destroyed, in reverse order of declaration: the
        // manager goes first, then the windows, then `document`, and `bed` last. Moving the window
        // loop into a member declared before `document` would turn that order round.
        DeleteWorkspaceManager();
        for (RWindow* window : windows) delete window;
    }
    // `id` is an array of five characters, so only a four-letter literal compiles. `frame` is top,
    // left, bottom, right: {20, 10, 220, 310} is a window at 20 down and 10 across, 200 high and
    // 300 wide.
    RStateWindow* Make(const char (&id)[5], RRect frame, bool show = true) {
        auto* window = new RStateWindow;
        windows.push_back(window);
        window->SetWindowId(RFourCharCode(FourCharCode(id)));
        window->SetInWorkspace(true);
        // With no document attached the window counts as one of the application's. A test that
        // wants a document's window attaches the document afterwards.
        window->AttachContext(nullptr);
        window->MoveResize(frame, false);
        // As reading a window from its resource does.
        if (!gWindowList) gWindowList = new RPtrList;
        gWindowList->Append(window);
        if (show) window->Show();
        return window;
    }
    static std::string Written(RTaggedRecord& record) {
        RMemoryStream out;
        record.Write(out);
        return out.Text();
    }
    docking_testing::RDockBed bed;
    std::vector<RWindow*> windows;
    // Outlives the windows, which leave it as they go.
    std::unique_ptr<RDocument> document;
};

// The type is the identifier as a decimal number: 'LAYR' is 0x4C415952, which is 1279351122. The
// location and size come from {20, 10, 220, 310}: 310 - 10 = 300 across and 220 - 20 = 200 down.
// In "brush 12   }" the first space after 12 belongs to the window's text and the other two are
// the indent of the brace.
const char* const kGoldenState =
    "winf {\r\n"
    " type 1279351122\r\n"
    " locH 10\r\n"
    " locV 20\r\n"
    " sizH 300\r\n"
    " sizV 200\r\n"
    " flot 0\r\n"
    " shwn 1\r\n"
    " stat 1\r\n"
    " exin {\r\n"
    "brush 12   }\r\n"
    " }\r\n";

TEST_F(Workspaces, TheStateBlockRoundTrips) {
    RStateWindow* layers = Make("LAYR", {20, 10, 220, 310});
    layers->extra = "brush 12 ";
    WorkspaceManager().SaveWorkspace(RString255("One"), kWorkspaceModeApplication);
    RWindowState& state = *WorkspaceManager().CurrentList()[0]->states[0];
    EXPECT_EQ(Written(state), kGoldenState);
    RWindowState read;
    RMemoryStream in(kGoldenState);
    // `Read` starts at the opening brace, so the tag "winf" has to be taken from the stream first.
    ReadTag(in);
    read.Read(in);
    // Writing again compares every field at once. It also shows that the indent before the closing
    // brace was not taken into the extra text, which would otherwise grow with each trip.
    EXPECT_EQ(Written(read), kGoldenState);
    EXPECT_EQ(read.windowId, RFourCharCode(FourCharCode("LAYR")));
}

TEST_F(Workspaces, SizesAreAddedToTheLocationsReadSoFar) {
    struct Case {
        const char* text;
        const char* bounds;
    };
    // A size is added to the location known when it is read. In the first case right is 10 + 300 =
    // 310. In the second `sizH` comes while left is still 0, so right is 300, and the later `locH`
    // moves only the left edge. In the third left is held at -32767 and the sum at 32767; cutting
    // the size to 32767 before adding would give 0. The unknown `zzzz` block is passed over.
    const Case cases[] = {
        {"{ locH 10 locV 5 sizH 300 sizV 50 }", "5 10 55 310"},
        {"{ sizH 300 locH 10 sizV 50 locV 5 }", "5 10 50 300"},
        {"{ locH -40000 sizH 99999999 zzzz { q 1 } }", "0 -32767 0 32767"},
    };
    for (const Case& c : cases) {
        RWindowState state;
        RMemoryStream in(c.text);
        state.Read(in);
        EXPECT_EQ(RectText(state.attributes.bounds), c.bounds) << c.text;
    }
}

TEST_F(Workspaces, TheManagerBlocksRoundTripAndSystemPalettesIsCapturedAtEveryWrite) {
    RStateWindow* layers = Make("LAYR", {20, 10, 220, 310});
    WorkspaceManager().SaveWorkspace(RString255("Mine"), kWorkspaceModeApplication);
    RMemoryStream first;
    WorkspaceManager().Write(first);
    // The move comes between the two writes, with no save, so the new bounds can reach the
    // workspace only through the capture that `Write` makes.
    layers->MoveToPoint({40, 50}, false);
    RMemoryStream second;
    WorkspaceManager().Write(second);
    RWorkspaceList& application = WorkspaceManager().ApplicationWorkspaces();
    // Two writes still leave one "System Palettes", since the second capture replaces the first.
    // "Default Document" came with the save.
    ASSERT_EQ(application.size(), 2u);
    EXPECT_STREQ(application[0]->name.CStr(), "Default Document");
    EXPECT_STREQ(application[1]->name.CStr(), "System Palettes");
    EXPECT_EQ(RectText(application[1]->states[0]->attributes.bounds), "40 50 240 350");

    // Read back into a fresh manager: the same blocks come out again.
    const std::string text = second.Text();
    // `application` refers into the manager deleted here and must not be used below. `text` is a
    // copy, so it survives.
    DeleteWorkspaceManager();
    RMemoryStream in(text.c_str());
    // The manager writes two blocks, the user's list and the application's, and each tag tells
    // `ReadChunk` which list to fill.
    for (int block = 0; block < 2; ++block) {
        const RFourCharCode tag = ReadTag(in);
        WorkspaceManager().ReadChunk(tag, in);
    }
    EXPECT_EQ(WorkspaceManager().UserWorkspaces().size(), 1u);
    EXPECT_EQ(WorkspaceManager().ApplicationWorkspaces().size(), 2u);
    // This switch lasts for one write: the states just read go out as they are, and `Write` turns
    // capturing on again, as the last check shows.
    WorkspaceManager().SetCapturesSystemPalettes(false);
    RMemoryStream again;
    WorkspaceManager().Write(again);
    EXPECT_EQ(again.Text(), text);
    EXPECT_TRUE(WorkspaceManager().CapturesSystemPalettes());
}

TEST_F(Workspaces, TheWorkspaceBlockKeepsItsFieldsAndAMissingVersionIsOld) {
    RMemoryStream in(
        "{ wlst { work { name \"Old\" afrt 1 afrl 2 afrb 300 afrr 400 apst 3 sszh 7 sszv 8 TbSt 5 TbSw 1 "
        "dock { dock { } } future { x 1 } } work { name \"New\" vers 350 } } }");
    WorkspaceManager().ReadChunk(RFourCharCode(kUserWorkspacesTag), in);
    RWorkspaceList& user = WorkspaceManager().UserWorkspaces();
    ASSERT_EQ(user.size(), 2u);
    const RWindowInfoList& old = *user[0];
    // The first workspace has no `vers`, so it reads as 300, while the second keeps its 350. The
    // unknown `future` block between them does no harm.
    EXPECT_EQ(old.version, 300);
    EXPECT_EQ(user[1]->version, 350);
    EXPECT_EQ(RectText(old.frameBounds), "1 2 300 400");
    EXPECT_EQ(old.extentH, 7);
    EXPECT_EQ(old.extentV, 8);
    EXPECT_EQ(old.toolbarState, 5);
    EXPECT_EQ(old.toolbarFlag, 1);
    EXPECT_TRUE(old.hasDockLayout);
    // A minimised frame is written as 1.
    const std::string written = Written(*user[0]);
    EXPECT_NE(written.find("apst 1\r\n"), std::string::npos) << written;
    // The dock layout is kept as raw text, so the inner "dock { } " comes out byte for byte after
    // the line end that the writer adds.
    EXPECT_NE(written.find(" dock {\r\ndock { } "), std::string::npos) << written;
}

TEST_F(Workspaces, ADamagedListChangesNothing) {
    WorkspaceManager().SaveWorkspace(RString255("Kept"), kWorkspaceModeApplication);
    // Three kinds of damage: a text that ends with its blocks open, a stray comma after a number,
    // and a raw block cut short. In the first, workspace "A" is already complete when the error
    // comes, so keeping what was read so far would fail the test.
    const char* const damaged[] = {
        "{ wlst { work { name \"A\" } work { name \"B\" ",
        "{ wlst { work { name \"A\" wind { winf { locH 1, } } } } }",
        "{ wlst { work { exin $0000",
    };
    for (const char* text : damaged) {
        RMemoryStream in(text);
        EXPECT_NE(RaisedBy([&] { WorkspaceManager().ReadChunk(RFourCharCode(kUserWorkspacesTag), in); }),
                  kNothingRaised)
            << text;
        EXPECT_EQ(WorkspaceManager().UserWorkspaces().size(), 1u) << text;
        // The addresses are compared, so this is about which list is current, not about equal
        // contents. A failed read must not leave the manager switched to another list.
        EXPECT_EQ(&WorkspaceManager().CurrentList(), &WorkspaceManager().UserWorkspaces());
    }
}

TEST_F(Workspaces, RawBlocksOfAnyLengthRoundTrip) {
    RStateWindow* layers = Make("LAYR", {20, 10, 220, 310});
    // The text comes to 25890 bytes: five for "item" and the space, 3000 times, and 10890 digits.
    // That is far more than `ReadExtraState` takes, so the comparisons use the state's own bytes.
    for (int i = 0; i < 3000; ++i) layers->extra += "item" + std::to_string(i) + " ";
    ASSERT_GT(layers->extra.size(), 20000u);
    WorkspaceManager().SaveWorkspace(RString255("Big"), kWorkspaceModeApplication);
    RWindowState& state = *WorkspaceManager().CurrentList()[0]->states[0];
    EXPECT_EQ(std::string(state.extra.begin(), state.extra.end()), layers->extra);
    const std::string text = Written(state);
    RWindowState read;
    RMemoryStream in(text.c_str());
    ReadTag(in);
    read.Read(in);
    EXPECT_EQ(read.extra, state.extra);
}

TEST_F(Workspaces, ALongListIsRead) {
    std::string text = "{ wlst { ";
    // An empty block still makes a workspace, so the count below must equal the number of blocks.
    for (int i = 0; i < 10000; ++i) text += "work { } ";
    text += "} }";
    RMemoryStream in(text.c_str());
    WorkspaceManager().SetMenuId(-1);
    WorkspaceManager().ReadChunk(RFourCharCode(kApplicationWorkspacesTag), in);
    EXPECT_EQ(WorkspaceManager().ApplicationWorkspaces().size(), 10000u);
}

// ---- Applying ---------------------------------------------------------------------------------

TEST_F(Workspaces, StatesGoToWindowsByIdentifierInOrder) {
    // Two windows share an identifier, so the states are told apart only by order: the first
    // 'PALT' state goes to the first such window, the second to the next.
    RStateWindow* first = Make("PALT", {10, 10, 60, 110});
    RStateWindow* second = Make("PALT", {100, 100, 150, 200});
    RStateWindow* alone = Make("ALON", {300, 300, 350, 400});
    first->extra = "one";
    WorkspaceManager().SaveWorkspace(RString255("Two"), kWorkspaceModeApplication);
    RWindowInfoList& saved = *WorkspaceManager().CurrentList()[0];
    // The third window's state is dropped: applying hides it.
    saved.states.erase(saved.states.begin() + 2);
    first->MoveToPoint({400, 400}, false);
    second->MoveToPoint({410, 410}, false);
    // Workspaces are numbered from 1 here, while `CurrentList()` is indexed from 0, so this
    // applies the one held in `saved`.
    WorkspaceManager().ApplyWorkspace(1, kWorkspaceModeApplication, nullptr);
    EXPECT_EQ(first->Location(), (RPoint{10, 10}));
    EXPECT_EQ(second->Location(), (RPoint{100, 100}));
    EXPECT_EQ(first->readExtra, "one");
    EXPECT_FALSE(alone->IsShownInTree());
    EXPECT_TRUE(first->IsShownInTree());
}

TEST_F(Workspaces, TheModeTakesTheApplicationsWindowsTheFrontDocumentsOrBoth) {
    document = std::make_unique<RDocument>();
    RStateWindow* palette = Make("PALT", {10, 10, 60, 110});
    RStateWindow* view = Make("DOCW", {100, 100, 300, 400});
    view->AttachContext(document.get());
    // Capture is given no document. It finds one through the front window, so without this line
    // modes 1 and 2 would have no document to take windows from.
    bed.platform.frontWindow = view;
    struct Case {
        std::int16_t mode;
        std::vector<std::string> ids;
    };
    const Case cases[] = {{0, {"P"}}, {1, {"D"}}, {2, {"P", "D"}}};
    for (const Case& c : cases) {
        RWindowInfoList workspace;
        workspace.Capture(c.mode);
        std::vector<std::string> ids;
        // The first letter of an identifier is its highest byte, so the shift by 24 gives 'P' for
        // 'PALT' and 'D' for 'DOCW'.
        for (auto& state : workspace.states) ids.push_back(std::string(1, char(state->windowId.code >> 24)));
        EXPECT_EQ(ids, c.ids) << c.mode;
    }
    // Applying the document's mode leaves the application's windows alone.
    RWindowInfoList documentOnly;
    // The workspace is empty, so no window in the mode's reach has a state, and such windows are
    // hidden. Only the document's window is in reach.
    documentOnly.Apply(kWorkspaceModeDocument, document.get());
    EXPECT_TRUE(palette->IsShownInTree());
    EXPECT_FALSE(view->IsShownInTree());
    // The fixture deletes `view` while `bed` still exists, so the platform must not keep pointing
    // at it.
    bed.platform.frontWindow = nullptr;
}

TEST_F(Workspaces, AnUnmatchedStateIsOfferedToTheApplication) {
    Make("PALT", {10, 10, 60, 110});
    WorkspaceManager().SaveWorkspace(RString255("One"), kWorkspaceModeApplication);
    auto state = std::make_unique<RWindowState>();
    state->windowId = RFourCharCode(FourCharCode("GONE"));
    state->attributes.bounds = {5, 6, 55, 106};
    WorkspaceManager().CurrentList()[0]->states.push_back(std::move(state));
    struct RStateApplication final : public RApplication {
        // The window returned is the one the state is then applied to, which is how it ends up at
        // {5, 6}. Each request is noted, so an offer for the matched 'PALT' state would show as
        // well.
        RWindow* OpenWindowForState(std::int16_t, RDocument*, RWindowState& asked, RPtrList&) override {
            offered.push_back(std::string(1, char(asked.windowId.code >> 24)));
            return window;
        }
        std::vector<std::string> offered;
        RWindow* window = nullptr;
    };
    // The application of the bed is replaced for this test.
    RStateApplication application;
    application.window = Make("GONE", {0, 0, 20, 20}, false);
    // The window carries the identifier 'GONE' itself. Taken out of workspaces it is no match for
    // the state, which is therefore offered to the application.
    application.window->SetInWorkspace(false);
    WorkspaceManager().ApplyWorkspace(1, kWorkspaceModeApplication, nullptr);
    EXPECT_EQ(application.offered, (std::vector<std::string>{"G"}));
    EXPECT_EQ(application.window->Location(), (RPoint{5, 6}));
}

TEST_F(Workspaces, TheFrameIsLeftAloneBetweenMaximisedStates) {
    struct Case {
        std::int16_t saved, current;
        bool laidOut;
    };
    // State 2 is the maximised one. The saved rectangle is used unless both the saved and the
    // current state are 2, but the state itself is set in every case.
    const Case cases[] = {{2, 2, false}, {2, 1, true}, {1, 2, true}, {1, 1, true}};
    for (const Case& c : cases) {
        RWindowInfoList workspace;
        workspace.frameBounds = {40, 50, 600, 800};
        workspace.frameState = c.saved;
        bed.platform.frameState = c.current;
        bed.platform.frameRect = {20, 20, 748, 1004};
        workspace.Apply(kWorkspaceModeApplication, nullptr);
        EXPECT_EQ(bed.platform.frameRect == (RRect16{40, 50, 600, 800}), c.laidOut) << c.saved << c.current;
        EXPECT_EQ(bed.platform.frameState, c.saved);
    }
}

TEST_F(Workspaces, SavingAndApplyingByName) {
    Make("PALT", {10, 10, 60, 110});
    RWorkspaceManager& manager = WorkspaceManager();
    manager.SaveWorkspace(RString255("Same"), kWorkspaceModeApplication);
    manager.SaveWorkspace(RString255("Other"), kWorkspaceModeApplication);
    manager.SaveWorkspace(RString255("Same"), kWorkspaceModeApplication);
    // The result counts from 1, with 0 for no match. User workspaces may share a name, and the
    // latest is found: "Same" stands at 1 and 3, and the answer is 3.
    EXPECT_EQ(manager.FindByName(RString255("Same")), 3);
    EXPECT_EQ(manager.FindByName(RString255("None")), 0);
    // Each save replaces the one "Default Document" of the application list.
    ASSERT_EQ(manager.ApplicationWorkspaces().size(), 1u);
    EXPECT_STREQ(manager.ApplicationWorkspaces()[0]->name.CStr(), "Default Document");
    // Zero, the answer for a name not found, deletes nothing, so a failed search can be passed
    // straight on.
    manager.DeleteWorkspace(0);
    EXPECT_EQ(manager.CurrentList().size(), 3u);
    manager.DeleteWorkspace(2);
    EXPECT_EQ(manager.FindByName(RString255("Other")), 0);
    // No workspace of that name exists yet, so there is nothing to apply. After the save into the
    // application's list it succeeds even with the user's list current.
    EXPECT_FALSE(manager.ApplySystemPalettes());
    manager.UseApplicationList(true);
    manager.SaveWorkspace(RString255(kSystemPalettesName), kWorkspaceModeApplication);
    manager.UseApplicationList(false);
    EXPECT_TRUE(manager.ApplySystemPalettes());
    // Applying with both modes keeps a copy as "Default Document", also
    // when that is the workspace applied.
    manager.UseApplicationList(true);
    const std::int32_t defaults = manager.FindByName(RString255(kDefaultDocumentName));
    manager.ApplyWorkspace(defaults, kWorkspaceModeBoth, nullptr);
    // The copy takes the place of the old "Default Document", so the count stays at 2, and it
    // stands at the end of the list.
    EXPECT_EQ(manager.ApplicationWorkspaces().size(), 2u);
    EXPECT_STREQ(manager.ApplicationWorkspaces()[1]->name.CStr(), "Default Document");
    manager.UseApplicationList(false);
}

TEST_F(Workspaces, TheMenuListsTheUserWorkspacesAfterItsThirdItem) {
    RTestDocumentServices services;
    // The first three items are fixed and what follows is rebuilt at each save, so "stale" goes.
    // "Default Document", which the saves put in the application's list, does not appear.
    services.menus[kWorkspaceMenuId] = {{"Save"}, {"Delete"}, {"Keep"}, {"stale"}};
    WorkspaceManager().SaveWorkspace(RString255("First"), kWorkspaceModeApplication);
    WorkspaceManager().SaveWorkspace(RString255("Second"), kWorkspaceModeApplication);
    EXPECT_EQ(services.MenuTexts(kWorkspaceMenuId), (std::vector<std::string>{"Save", "Delete", "Keep", "First", "Second"}));
}

TEST_F(Workspaces, TheDockLayoutIsCapturedAndApplied) {
    RDockableWindow* tools = bed.Make("Tools", 2, 300);
    WorkspaceManager().SaveWorkspace(RString255("Docks"), kWorkspaceModeApplication);
    EXPECT_TRUE(WorkspaceManager().CurrentList()[0]->hasDockLayout);
    // Moving the window to side 1 after the save means that only the saved layout can bring it
    // back to side 2.
    tools->SetDockSide(1, true);
    WorkspaceManager().ApplyWorkspace(1, kWorkspaceModeApplication, nullptr);
    EXPECT_EQ(tools->DockSide(), 2);
}

// ---- The list view and the save dialog ------------------------------------------------------

TEST_F(Workspaces, TheListShowsTheNamesOfTheCurrentList) {
    WorkspaceManager().SaveWorkspace(RString255("First"), kWorkspaceModeApplication);
    TWSListView list;
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_STREQ(list.RowText(0).CStr(), "First");
    // Rows count from 0, and a row past the end gives an empty text.
    EXPECT_STREQ(list.RowText(5).CStr(), "");
}

TEST_F(Workspaces, TheSaveDialogStaysOpenWhileTheNameIsEmpty) {
    struct RCommandLog final : public RWindow {
        // The log stands where the behavior passes its commands on, so a command missing from it
        // was held back by the behavior.
        void ProcessCommand(std::int32_t number, RObject*, void*) override { commands.push_back(number); }
        std::vector<std::int32_t> commands;
    };
    RCommandLog dialog;
    auto* field = new RStaticText;
    field->SetIdentifier(RFourCharCode(kWorkspaceNameIdentifier));
    dialog.AddSubview(field);
    auto* ok = new RView;
    ok->SetIdentifier(RFourCharCode(kOkButtonIdentifier));
    dialog.AddSubview(ok);
    auto* behavior = new TWSSaveDlgBehavior;
    dialog.AddBehavior(behavior);
    // Three commands are sent and two arrive. This one, from the OK button with an empty name, is
    // held back; the next passes because its sender is another item, and the last because the name
    // is filled in.
    behavior->ProcessCommand(kCommandDismissingButton, ok, nullptr);
    behavior->ProcessCommand(kCommandDismissingButton, field, nullptr);
    field->SetText(RString255("Mine"), false);
    behavior->ProcessCommand(kCommandDismissingButton, ok, nullptr);
    EXPECT_EQ(dialog.commands, (std::vector<std::int32_t>{kCommandDismissingButton, kCommandDismissingButton}));
    // A name item that shows no text cannot tell: the button acts.
    delete field;
    // A plain view under the same identifier is found but has no text to ask for, so it must not
    // be treated as an empty name, which would keep the dialog open for good.
    auto* plain = new RView;
    plain->SetIdentifier(RFourCharCode(kWorkspaceNameIdentifier));
    dialog.AddSubview(plain);
    behavior->ProcessCommand(kCommandDismissingButton, ok, nullptr);
    EXPECT_EQ(dialog.commands.size(), 3u);
}

}  // namespace workspace_tests
