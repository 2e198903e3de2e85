// The application's dispatch: events by kind, the menu path, text markers,
// failure reports, file types, file dialogs and the windows list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/handlers/behavior.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/standard_commands.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"

namespace {

// Drives an application object with hand-made events and commands and checks what comes out of it.
// The target, the application and the behavior all append to this one log, while the test platform
// keeps its own log of cursor, help and dialog calls. Tests compare whole logs, so a wrong order
// or an extra call fails as surely as a missing one. The fixture empties the log before each test,
// and a test with several steps clears it again between them.
std::vector<std::string> gDispatchLog;
// Raised by each CountedEvent as it dies. The fixture sets it back to 0, so a test can read it as
// the number of events freed so far.
std::int32_t gEventsDeleted = 0;

// An event that counts its deletion.
class CountedEvent final : public REvent {
public:
    // The kind belongs to the base class, so it is assigned in the body; a constructor's
    // initialiser list cannot name an inherited member.
    explicit CountedEvent(REventKind eventKind) { kind = eventKind; }
    ~CountedEvent() override { ++gEventsDeleted; }
};

// A target that records what reaches it and may refuse commands.
class RecordingTarget final : public RCommandHandler {
public:
    // With a frequency of 0 the target is due whenever idling is offered; the mouse-moved case
    // relies on this for its "idle 1" entry.
    RecordingTarget() { SetIdleFrequency(0); }
    // One switch answers for every command number. When it is off, the dispatch must stop before
    // ProcessMenuCommand, which shows as a missing "menu" entry.
    bool AllowsCommand(std::int32_t) override { return allows; }
    // Answering true claims the command, so it ends here and does not travel on to the
    // application, the next handler in the chain.
    bool ProcessMenuCommand(std::int32_t number) override {
        gDispatchLog.push_back("menu " + std::to_string(number));
        return true;
    }
    bool ProcessKeyDown(REvent&) override {
        gDispatchLog.push_back("down");
        return true;
    }
    bool ProcessKeyUp(REvent&) override {
        gDispatchLog.push_back("up");
        return true;
    }
    // Logged under its own word so that a key with the control flag can be told from a plain key
    // press, which lands in ProcessKeyDown.
    bool ProcessControlKey(REvent&) override {
        gDispatchLog.push_back("control");
        return true;
    }
    void ProcessSetupMenus() override { gDispatchLog.push_back("setup"); }
    bool Idle(std::int16_t phase) override {
        gDispatchLog.push_back("idle " + std::to_string(phase));
        return false;
    }
    // Both notifications are empty so that the fixture's target changes leave nothing in the log
    // and run none of the base class's reactions.
    void BecameTarget() override {}
    void ResignedTarget() override {}
    bool allows = true;
};

// Logs its hook, so a test can tell that the application reached it and how often.
class DispatchApplication final : public RApplication {
public:
    void ApplicationHook() override { gDispatchLog.push_back("hook"); }
};

// Takes every event it previews.
class TakingBehavior final : public RBehavior {
public:
    // True means the event is taken. The application must then skip HandleEvent, so "preview"
    // stays the only entry.
    bool PreviewEvent(REvent&) override {
        gDispatchLog.push_back("preview");
        return true;
    }
};

// Builds the shortest useful handler chain, a recording target in front of the application, on top
// of the test platform. What the target does not handle goes on to the application.
class ApplicationDispatchTest : public testing::Test {
protected:
    ApplicationDispatchTest() {
        gDispatchLog.clear();
        gEventsDeleted = 0;
        target_.SetNextHandler(&application_);
        application_.SetTarget(&target_);
        platform_.mousePosition = RPoint16{10, 10};
    }
    // Members are destroyed in reverse order, so the target goes before the application. Clearing
    // the target here keeps the application from holding a pointer to a dead handler while it is
    // torn down.
    ~ApplicationDispatchTest() override { application_.SetTarget(nullptr); }

    // Counts by walking the queue, whose positions run from 1 to QueuedCount(). The queue also
    // holds commands that are not events; the cast gives nil for those and they are skipped.
    std::int32_t QueuedEventsOfKind(REventKind kind) const {
        std::int32_t n = 0;
        for (std::int32_t i = 1; i <= application_.QueuedCount(); ++i) {
            auto* event = dynamic_cast<REvent*>(application_.QueuedAt(i));
            if (event && event->kind == kind) ++n;
        }
        return n;
    }

    // The declaration order matters: the platform is built before the application and outlives it,
    // so its slots are in place for the application's whole life.
    RTestPlatform platform_;
    DispatchApplication application_;
    RecordingTarget target_;
};

TEST_F(ApplicationDispatchTest, HandleEventByKind) {
    // Each case prepares a fresh event and lists the handler log, the platform log and the menu
    // update flag expected after it. Cases that change the target or the application capture the
    // fixture by reference.
    const struct {
        const char* name;
        std::function<void(REvent&)> setUp;
        std::vector<std::string> log;
        std::vector<std::string> shellLog;
        // The flag as HandleEvent leaves it, not as it was set. A handled menu command and a key
        // up raise it, while the set-up and update cases start with it raised and must end with it
        // cleared.
        bool menuUpdate;
    } cases[] = {
        {"menu command", [](REvent& e) { e.kind = REventKind::kMenuCommand; e.command = 77; }, {"menu 77"},
         {"cursor 1"}, true},
        {"refused menu command",
         [&](REvent& e) {
             // A refused command leaves the menu update flag down, unlike an accepted one, yet the
             // cursor is still refreshed.
             e.kind = REventKind::kMenuCommand;
             e.command = 77;
             target_.allows = false;
         },
         {}, {"cursor 1"}, false},
        {"key", [](REvent& e) { e.kind = REventKind::kKeyDown; e.character = 'a'; }, {"down"}, {"cursor 1"}, false},
        {"auto key", [](REvent& e) { e.kind = REventKind::kAutoKey; e.keyCode = 40; }, {"down"}, {"cursor 1"}, false},
        {"key without a character", [](REvent& e) { e.kind = REventKind::kKeyDown; }, {}, {"cursor 1"}, false},
        {"control key", [](REvent& e) { e.kind = REventKind::kKeyDown; e.character = 'a'; e.controlKey = true; },
         {"control"}, {}, false},
        {"key up", [](REvent& e) { e.kind = REventKind::kKeyUp; }, {"up"}, {"cursor 1"}, true},
        {"mouse moved", [](REvent& e) { e.kind = REventKind::kMouseMoved; }, {"idle 1"}, {"cursor 1"}, false},
        {"mouse moved with a button down", [](REvent& e) { e.kind = REventKind::kMouseMoved; e.leftButton = true; },
         {}, {}, false},
        {"cursor update", [](REvent& e) { e.kind = REventKind::kCursorUpdate; }, {}, {"cursor 1"}, false},
        {"menu set-up", [](REvent& e) { e.kind = REventKind::kMenuSetup; e.SetMenuUpdate(true); }, {"setup"}, {},
         false},
        {"menu set-up while inactive",
         [&](REvent& e) {
             // The inactive application must drop the set-up, so the target's "setup" entry does
             // not appear.
             e.kind = REventKind::kMenuSetup;
             application_.SetActiveFlag(false);
         },
         {}, {}, false},
        {"mouse up", [](REvent& e) { e.kind = REventKind::kMouseUp; }, {}, {}, false},
        {"update", [](REvent& e) { e.kind = REventKind::kUpdate; e.SetMenuUpdate(true); }, {}, {}, false},
        {"kind 2", [](REvent& e) { e.kind = static_cast<REventKind>(2); }, {}, {}, false},
        {"kind 28", [](REvent& e) { e.kind = static_cast<REventKind>(28); }, {}, {}, false},
        {"kind 99", [](REvent& e) { e.kind = static_cast<REventKind>(99); }, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDispatchLog.clear();
        platform_.shellLog.clear();
        // Single cases turn these two switches off. Without putting them back, the refusal or the
        // inactive state would leak into every case that follows.
        target_.allows = true;
        application_.SetActiveFlag(true);
        REvent event;
        c.setUp(event);
        // HandleEvent is called directly because this event lives on the stack; DispatchEvent
        // would delete it.
        application_.HandleEvent(&event);
        EXPECT_EQ(gDispatchLog, c.log);
        EXPECT_EQ(platform_.shellLog, c.shellLog);
        EXPECT_EQ(event.MenuUpdate(), c.menuUpdate);
    }
    application_.HandleEvent(nullptr);  // nothing for no event
}

TEST_F(ApplicationDispatchTest, ActivationAndDisplaySize) {
    REvent event;
    event.kind = REventKind::kApplicationDeactivated;
    application_.HandleEvent(&event);
    EXPECT_FALSE(application_.IsActive());
    event.kind = REventKind::kApplicationActivated;
    event.character = 1;
    application_.HandleEvent(&event);
    EXPECT_TRUE(application_.IsActive());

    event.kind = REventKind::kDisplaySizeChanged;
    // With v first this means a height of 800 and a width of 600. The first event therefore stores
    // a width of 600, and the identical second one leaves 601.
    event.globalWhere = RPoint16{800, 600};  // v, h
    application_.HandleEvent(&event);
    EXPECT_EQ(application_.DisplayWidth(), event.globalWhere.h);
    EXPECT_EQ(application_.DisplayHeight(), event.globalWhere.v);
    // The same width again still counts as a change: it is stored one higher.
    application_.HandleEvent(&event);
    EXPECT_EQ(application_.DisplayWidth(), event.globalWhere.h + 1);
}

TEST_F(ApplicationDispatchTest, SetUpRequestsLeaveOneEventAndRunBeforeAMenuCommand) {
    application_.RequestMenuSetup();
    application_.RequestMenuSetup();
    // Two requests must end as a single queued event, otherwise the menus would be set up once for
    // each request.
    ASSERT_EQ(QueuedEventsOfKind(REventKind::kMenuSetup), 1);
    for (std::int32_t i = 1; i <= application_.QueuedCount(); ++i)
        EXPECT_EQ(application_.QueuedAt(i)->Priority(), 95);

    REvent command;
    command.kind = REventKind::kMenuCommand;
    command.command = 12;
    // A waiting set-up is carried out before the command, so handlers see current menus. It also
    // leaves the queue, which keeps the same set-up from running a second time later.
    application_.HandleEvent(&command);
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"setup", "menu 12"}));
    EXPECT_EQ(QueuedEventsOfKind(REventKind::kMenuSetup), 0);

    // Cursor updates: one at a time.
    application_.RequestCursorUpdate();
    application_.RequestCursorUpdate();
    EXPECT_EQ(QueuedEventsOfKind(REventKind::kCursorUpdate), 1);
    EXPECT_TRUE(application_.CursorUpdatePending());
}

TEST_F(ApplicationDispatchTest, DispatchFreesEveryEventAndRequestsItsSetUp) {
    // Unknown kinds and commands that nobody handles pass through and are freed.
    auto* unknown = new CountedEvent(static_cast<REventKind>(99));
    // DispatchEvent takes a reference but deletes the event, so whatever is passed must come from
    // new and must not be touched afterwards.
    application_.DispatchEvent(*unknown);
    // A menu command that no handler takes: the application is the target.
    application_.SetTarget(nullptr);
    auto* unhandled = new CountedEvent(REventKind::kMenuCommand);
    unhandled->command = 4242;
    application_.DispatchEvent(*unhandled);
    application_.SetTarget(&target_);
    // Neither event found a handler, yet both are gone: freeing does not depend on anyone taking
    // the event.
    EXPECT_EQ(gEventsDeleted, 2);
    // The menu command asks for a set-up afterwards.
    EXPECT_EQ(QueuedEventsOfKind(REventKind::kMenuSetup), 1);

    // A behavior that takes the event keeps it from HandleEvent; it is still
    // freed and its menu update flag still requests a set-up.
    gDispatchLog.clear();
    // Removes the set-up left by the menu command above. The count of 1 at the end can then only
    // come from the taken event.
    application_.TakeQueuedEvents(REventKind::kMenuSetup, nullptr);
    application_.AddBehavior(new TakingBehavior);
    auto* taken = new CountedEvent(REventKind::kKeyDown);
    // Without the behavior, this character would reach the target and log "down", so its absence
    // shows that HandleEvent was skipped.
    taken->character = 'x';
    taken->SetMenuUpdate(true);
    application_.DispatchEvent(*taken);
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"preview"}));
    EXPECT_EQ(gEventsDeleted, 3);
    EXPECT_EQ(QueuedEventsOfKind(REventKind::kMenuSetup), 1);
}

TEST_F(ApplicationDispatchTest, TheMenuPathQueuesTheStandardCommands) {
    platform_.openAnswers = {{"/tmp/chosen.txt", 0}};
    // The open dialog's file types are read from FTYP 1000, so this file must be open before an
    // open command is tried, and it stays open to the end of the test.
    RTemporaryResourceFile types(
        R"(resource 'FTYP' 1000 { types = [ { type = 'TEXT'  name = "Text"  skipped = []  extensions = ['TXT '] } ] })");
    const struct {
        std::int32_t number;
        // Whether the application claims the number, which is separate from queueing: 29 and 701
        // are handled and queue nothing, while 150 and 999 are not handled at all.
        bool handled;
        const char* queued;  // the class of the command queued, or nil
    } cases[] = {
        {1, true, "about"},      {10, true, "new"},     {19, true, "new"},    {41, true, "new"},
        {20, true, "open"},      {29, true, nullptr},  {36, true, "quit"},   {61, true, "window"},
        {62, true, "window"},    {65, true, "window"}, {66, true, "window"}, {701, true, nullptr},
        {150, false, nullptr},   {999, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The queue is not emptied between cases. Its last entry belongs to this case only if the
        // count has grown; otherwise it is left over from an earlier number.
        const std::int32_t before = application_.QueuedCount();
        EXPECT_EQ(application_.ProcessMenuCommand(c.number), c.handled);
        RCommandBase* last = application_.QueuedCount() > before ? application_.QueuedAt(application_.QueuedCount())
                                                                 : nullptr;
        if (!c.queued) {
            EXPECT_EQ(last, nullptr);
            continue;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->Number(), c.number);
        const std::string kind = c.queued;
        const bool right = (kind == "about" && dynamic_cast<RAboutCommand*>(last)) ||
                           (kind == "new" && dynamic_cast<RNewDocumentCommand*>(last)) ||
                           (kind == "quit" && dynamic_cast<RQuitCommand*>(last)) ||
                           (kind == "window" && dynamic_cast<RWindowMenuCommand*>(last)) ||
                           (kind == "open" && dynamic_cast<ROpenDocumentsCommand*>(last));
        EXPECT_TRUE(right) << kind;
        if (kind == "open") {
            auto* open = dynamic_cast<ROpenDocumentsCommand*>(last);
            ASSERT_NE(open, nullptr);
            ASSERT_EQ(open->Files().Count(), 1);
            RString1023 path;
            static_cast<RFile*>(open->Files().At(1))->GetPath(path);
            EXPECT_STREQ(path.CStr(), "/tmp/chosen.txt");
            // The scripted answer gives 0 as its type, and the command still carries TEXT, the one
            // type the resource lists.
            EXPECT_EQ(open->FileType(), FourCharCode("TEXT"));
        }
    }
    // The commands go straight to the application and not through the target, so no "menu" entry
    // may appear here.
    EXPECT_EQ(gDispatchLog, (std::vector<std::string>{"hook"}));
    EXPECT_NE(std::find(platform_.shellLog.begin(), platform_.shellLog.end(), "help 150"), platform_.shellLog.end());
    // The second Open (29) was cancelled: the script had one answer.
    EXPECT_EQ(std::count_if(platform_.shellLog.begin(), platform_.shellLog.end(),
                            [](const std::string& line) { return line.rfind("open dialog", 0) == 0; }),
              2);
}

// The clock slot is a plain function pointer, which cannot carry a captured variable, so the time
// it reports lives in a global that the test moves by hand.
std::uint32_t gDispatchNow = 100;
std::uint32_t DispatchTicks() { return gDispatchNow; }

TEST_F(ApplicationDispatchTest, TheNextIdleDelayIsTheNearestHandlersWait) {
    // The override lasts until the end of the test and then puts the former clock back.
    RSeamOverride<seam::CurrentTicksFn> ticks(seam::CurrentTicks, DispatchTicks);
    gDispatchNow = 100;
    target_.SetIdleFrequency(kNeverIdle);
    // With false the delay is 0 even though no handler ever idles; only with true does the answer
    // depend on the handlers.
    EXPECT_EQ(application_.NextIdleDelay(false), 0);
    EXPECT_EQ(application_.NextIdleDelay(true), kNeverIdle);
    // Handlers that never idle keep the loop waiting however late it is.
    gDispatchNow = 40000;
    EXPECT_EQ(application_.NextIdleDelay(true), kNeverIdle);
    gDispatchNow = 100;
    // The wait is the last idle time plus the frequency, less the present time: 100 + 50 gives
    // 150, so 50 remain at 100 and 20 at 130. At 400 the moment is long past and the answer stops
    // at 0 instead of going negative.
    target_.SetIdleFrequency(50);
    target_.HandleIdle(kIdleContinues);  // idles at 100: next at 150
    EXPECT_EQ(application_.NextIdleDelay(true), 50);
    gDispatchNow = 130;
    EXPECT_EQ(application_.NextIdleDelay(true), 20);
    gDispatchNow = 400;
    EXPECT_EQ(application_.NextIdleDelay(true), 0);
}

TEST_F(ApplicationDispatchTest, KeysOfTheApplicationShowHelpOrGoToTheShell) {
    REvent key;
    key.character = 5;
    EXPECT_TRUE(application_.ProcessKeyDown(key));
    // The letter q has the character code 113, the number the shell log shows. Character 5 brings
    // up help instead, and both count as handled.
    key.character = 'q';
    EXPECT_TRUE(application_.ProcessKeyDown(key));
    EXPECT_EQ(platform_.shellLog, (std::vector<std::string>{"help 150", "platform event 113"}));
}

TEST(ApplicationMarkers, ParseAndReplaceTheMarkedPart) {
    const struct {
        const char* text;
        bool found;
        std::int32_t start;
        // The number of characters outside the marked part. "Redo x now" has 10 characters and
        // fixed is 9, so the marked part is 1 long. After "Paste" goes in, the length is 14 and
        // the marked part 5, which is how "Cut" can replace it with the same start and fixed.
        std::int32_t fixed;
        const char* stripped;
        const char* labelled;  // with "Paste", then again with "Cut"
        const char* relabelled;
    } cases[] = {
        {"", true, 1, 0, "", "Paste", "Cut"},
        {"Undo", false, 0, -1, "Undo", nullptr, nullptr},
        {"Undo <<<", true, 6, 5, "Undo ", "Undo Paste", "Undo Cut"},
        {"Undo <<<>>>", true, 6, 5, "Undo ", "Undo Paste", "Undo Cut"},
        {"ab<<<c>>>", true, 3, 2, "abc", "abPaste", "abCut"},
        {"Redo <<<x>>> now", true, 6, 9, "Redo x now", "Redo Paste now", "Redo Cut now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RString255 text(c.text);
        std::int32_t start = -1;
        std::int32_t fixed = -1;
        EXPECT_EQ(RApplication::ParseReplaceMarkers(text, start, fixed), c.found);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(fixed, c.fixed);
        EXPECT_STREQ(text.CStr(), c.stripped);
        if (!c.labelled) {
            // A text without markers yields start 0 and fixed -1, and a replacement with those
            // values must be refused.
            EXPECT_FALSE(RApplication::ReplaceMarkedPart(text, RString255("Paste"), start, fixed));
            continue;
        }
        EXPECT_TRUE(RApplication::ReplaceMarkedPart(text, RString255("Paste"), start, fixed));
        EXPECT_STREQ(text.CStr(), c.labelled);
        // The second replacement reuses start and fixed unchanged, which works only because both
        // describe the text around the marked part and not the label itself.
        EXPECT_TRUE(RApplication::ReplaceMarkedPart(text, RString255("Cut"), start, fixed));
        EXPECT_STREQ(text.CStr(), c.relabelled);
    }
}

TEST_F(ApplicationDispatchTest, FileTypesAreReadFromTheirResourceAndDamageFails) {
    using B = std::vector<std::uint8_t>;
    const B good = {0, 2,                                                  // two entries
                    'T', 'E', 'X', 'T', 'T', 'e', 'x', 't', 0,             // type, name
                    0, 1, 0, 0, 0, 9,                                      // one skipped value
                    0, 2, 'T', 'X', 'T', ' ', 'A', 'I', ' ', ' ',          // two extensions
                    'E', 'P', 'S', 'F', 0, 0, 0, 0, 1, 'E', 'P', 'S', 'F'};  // no name, no skip, one extension
    // The zero bytes after the 32 letters would complete a valid entry, so this case can fail only
    // through a limit on the name's length. A name of 31 letters is the longest an RString31
    // holds.
    B longName = {0, 1, 'T', 'E', 'X', 'T'};
    longName.insert(longName.end(), 32, 'n');
    longName.insert(longName.end(), {0, 0, 0, 0, 0});
    const struct {
        const char* name;
        B data;
    } damaged[] = {
        {"negative count", {0xFF, 0xFF}},
        {"lying count", {0, 9, 'T', 'E', 'X', 'T', 0, 0, 0, 0, 0}},
        {"name without its NUL", longName},
        {"skip count beyond the data", {0, 1, 'T', 'E', 'X', 'T', 0, 0, 3, 0, 0, 0, 0}},
        {"negative skip count", {0, 1, 'T', 'E', 'X', 'T', 0, 0xFF, 0xFE, 0, 0, 0, 0}},
        {"extension count beyond the data", {0, 1, 'T', 'E', 'X', 'T', 0, 0, 0, 0, 2, 'T', 'X', 'T', ' '}},
        {"no entries at all", {0}},
    };
    std::vector<rescomp::RResourceEntry> entries;
    // The sound resource gets id 1000 and the damaged ones 2000 plus their index, so the loop
    // further down finds each case by the same index.
    entries.push_back({FourCharCode("FTYP"), 1000, false, "", good});
    for (std::size_t i = 0; i < std::size(damaged); ++i)
        entries.push_back({FourCharCode("FTYP"), static_cast<std::int16_t>(2000 + i), false, "", damaged[i].data});
    RTemporaryResourceFile file(entries);

    RFileTypeList list;
    application_.ReadFileTypes(1000, &list);
    ASSERT_EQ(list.Count(), 2);
    RString31 name;
    list.At(1)->GetName(name);
    EXPECT_STREQ(name.CStr(), "Text");
    EXPECT_EQ(list.At(1)->GetType().code, FourCharCode("TEXT"));
    ASSERT_EQ(list.At(1)->ExtensionCount(), 2);
    // Trailing spaces in the resource come back as zero bytes: 'TXT ' becomes TXT and one zero,
    // 'AI  ' becomes AI and two.
    EXPECT_EQ(list.At(1)->ExtensionAt(1), FourCharCode("TXT\0"));
    EXPECT_EQ(list.At(1)->ExtensionAt(2), FourCharCode("AI\0\0"));
    // An extension keeps three characters at most, so EPSF is cut to EPS and its fourth byte
    // becomes zero.
    EXPECT_EQ(list.At(2)->ExtensionAt(1), FourCharCode("EPS\0"));

    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        SCOPED_TRACE(damaged[i].name);
        RFileTypeList out;
        // RTryCatch hands back the error that was raised, so each kind of damage must end in
        // kErrGeneral and not in a list that is quietly too short.
        EXPECT_EQ(RTryCatch([&] { application_.ReadFileTypes(static_cast<std::int16_t>(2000 + i), &out); }),
                  kErrGeneral);
    }
    RFileTypeList out;
    // A resource that does not exist raises another error than a damaged one, so callers can tell
    // the two apart. A nil list raises the same error as the missing resource.
    EXPECT_EQ(RTryCatch([&] { application_.ReadFileTypes(3000, &out); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([&] { application_.GetFileTypes(0, nullptr); }), kErrNilPointer);
}

TEST_F(ApplicationDispatchTest, TheFileTypeOfferedAndTheShellsDialogs) {
    RTemporaryResourceFile types(R"(resource 'FTYP' 1000 { types = [
        { type = 'KtFi'  name = "Drawing"  skipped = []  extensions = ['KTF '] },
        { type = 'TEXT'  name = "Text"  skipped = []  extensions = ['TXT '] } ] })");
    RFileTypeList list;
    RFourCharCode type;
    bool flag = true;
    application_.ChooseFileType(20, &list, type, flag);
    EXPECT_EQ(type.code, FourCharCode("TEXT"));  // the default, listed
    // PICT is in no entry of the resource, so this default cannot be offered and the choice falls
    // back to the first entry.
    application_.SetDefaultFileType(20, RFourCharCode(FourCharCode("PICT")));
    RFileTypeList again;
    application_.ChooseFileType(20, &again, type, flag);
    EXPECT_EQ(type.code, FourCharCode("KtFi"));  // not listed: the first entry's

    // Open: the chosen file is appended; `****` takes the type from the file.
    platform_.openAnswers = {{"/tmp/picked.ktf", FourCharCode("****")}, {"", 0}};
    RPtrList files;
    // The type passed in is overwritten with the result. The file's extension gives KTF padded
    // with a zero byte, not the KtFi of the list entry.
    EXPECT_TRUE(application_.ChooseFilesToOpen(20, &files, type, 0, nullptr, 0));
    ASSERT_EQ(files.Count(), 1);
    auto* picked = static_cast<RFile*>(files.At(1));
    EXPECT_EQ(type.code, FourCharCode("KTF\0"));
    EXPECT_EQ(picked->GetTag().code, FourCharCode("VXRE"));
    EXPECT_FALSE(application_.ChooseFilesToOpen(20, &files, type, 0, nullptr, 0));
    EXPECT_EQ(files.Count(), 1);
    // The list holds bare pointers, so the file that was appended is the caller's to delete.
    delete picked;

    platform_.saveAnswers = {{"/tmp/saved.txt", FourCharCode("****")}};
    RTestFile target;
    type = RFourCharCode(FourCharCode("TEXT"));
    EXPECT_TRUE(application_.ChooseSaveFile(30, &list, target, type, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(type.code, FourCharCode("TXT\0"));
    // The single save answer is used up, so this second call counts as cancelled.
    EXPECT_FALSE(application_.ChooseSaveFile(30, &list, target, type, nullptr, nullptr, nullptr, nullptr));

    // An empty list offers nothing.
    RTemporaryResourceFile none(R"(resource 'FTYP' 1000 { types = [] })");
    RFileTypeList empty;
    // The file opened last is searched first, so its empty FTYP 1000 hides the one from the start
    // of the test. With no entry to fall back on, the choice raises an error.
    EXPECT_EQ(RTryCatch([&] { application_.ChooseFileType(20, &empty, type, flag); }), kErrTooLong);
}

TEST_F(ApplicationDispatchTest, RemovingAWindowDeletesItsQueuedEvents) {
    // The two integers only lend distinct addresses. The window list and the queue must compare
    // these pointers and never look behind them.
    int first = 0;
    int second = 0;
    auto* window = reinterpret_cast<RWindow*>(&first);
    auto* other = reinterpret_cast<RWindow*>(&second);
    application_.AddWindow(window);
    // Adding a window twice keeps one entry, hence a count of 2 after three calls.
    application_.AddWindow(window);
    application_.AddWindow(other);
    EXPECT_EQ(application_.Windows().Count(), 2);
    for (RWindow* w : {window, other, window}) {
        auto* event = new CountedEvent(REventKind::kUpdate);
        event->window = w;
        application_.QueueCommand(event);
    }
    application_.RemoveWindow(window);
    // Two of the three queued events name the removed window and are deleted with it; the one for
    // the other window stays queued.
    EXPECT_EQ(gEventsDeleted, 2);
    EXPECT_EQ(application_.QueuedCount(), 1);
    EXPECT_EQ(application_.Windows().Count(), 1);
    EXPECT_EQ(platform_.shellLog, (std::vector<std::string>{"window removed"}));
}

TEST_F(ApplicationDispatchTest, FailureReportsAreSilentForTheCancel) {
    RResourceFile* data = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(data, nullptr);
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = data;
    application_.ReportFailure(kErrSilent, kCancelMessage);
    EXPECT_TRUE(platform_.dialogs.empty());
    // The core's slot reaches the application's report.
    seam::ReportFailure(kErrNoMemory, 0);
    // This check must stop the test when it fails, because the next line indexes the first dialog.
    ASSERT_EQ(platform_.dialogs.size(), 1u);
    EXPECT_NE(std::find(platform_.dialogs[0].itemTexts.begin(), platform_.dialogs[0].itemTexts.end(),
                        "There is not enough memory."),
              platform_.dialogs[0].itemTexts.end());
    // About: DLOG 3800 with the application's name, run until dismissed.
    application_.About();
    ASSERT_EQ(platform_.dialogs.size(), 2u);
    EXPECT_EQ(platform_.dialogs[1].log, (std::vector<std::string>{"run modal"}));
    EXPECT_EQ(platform_.dialogs[1].itemTexts.at(1), "Kestrin");
    EXPECT_TRUE(platform_.dialogs[1].deleted);
    // A thread's failure is reported on the application's turn.
    // (Another error than the last: a repeat within moments only beeps.)
    seam::PostThreadFailureCommand(kErrIO, 0);
    EXPECT_EQ(platform_.dialogs.size(), 2u);
    application_.ProcessNextCommand();
    EXPECT_EQ(platform_.dialogs.size(), 3u);
    // The former resource file is made current again before the close, so the global does not
    // point to a closed file.
    gCurrentResourceFile = saved;
    CloseResourceFile(data);
}

// The application replaces three of core's slots while it lives. This test uses its own
// application instead of the fixture, because it has to look at the slots before construction and
// after destruction.
TEST(ApplicationServices, TheApplicationPutsCoresSlotsBack) {
    RTestPlatform platform;
    // Read after the test platform is in place, so these are the very values the application finds
    // and must put back.
    const seam::ReportFailureFn report = seam::ReportFailure;
    const seam::ShowAlertFn alert = seam::ShowAlert;
    const seam::PostThreadFailureCommandFn post = seam::PostThreadFailureCommand;
    {
        DispatchApplication application;
        EXPECT_NE(seam::ReportFailure, report);
        EXPECT_NE(seam::ShowAlert, alert);
        EXPECT_NE(seam::PostThreadFailureCommand, post);
        EXPECT_TRUE(seam::ApplicationIsActive());
        // The query slot follows the application's flag from one call to the next, not the state
        // it had when the slot was installed.
        application.SetActiveFlag(false);
        EXPECT_FALSE(seam::ApplicationIsActive());
    }
    EXPECT_EQ(seam::ReportFailure, report);
    EXPECT_EQ(seam::ShowAlert, alert);
    EXPECT_EQ(seam::PostThreadFailureCommand, post);
}

}  // namespace
