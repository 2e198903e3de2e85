// The handler chain, behaviors, commands and the command queue.
#include <gtest/gtest.h>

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
#include "framework/tests/support/test_platform.h"

namespace {

// Shared by the logging behaviors and handlers, so one list shows the order in which an operation
// passes between them. The fixture empties it for each test, and tests empty it again before the
// step they check.
std::vector<std::string> gHandlerLog;

// Reads four characters without checking the length, so shorter names are padded with spaces, as
// in "b1  ".
RFourCharCode CodeOf(const char* text) {
    return RFourCharCode(std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
                         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint8_t(text[3]));
}

// A behavior that logs each operation it sees and passes it on.
class LoggingBehavior final : public RBehavior {
public:
    // The identifier keeps all four characters while the log name stops at the first space, so "b1
    // " is logged as "b1". A name without a space is kept whole.
    explicit LoggingBehavior(const char* name) : RBehavior(CodeOf(name)), name_(std::string(name).substr(0, std::string(name).find(' '))) {}
    bool ProcessControlKey(REvent& e) override {
        Log("control", false);
        return RBehavior::ProcessControlKey(e);
    }
    void ProcessCommand(std::int32_t n, RObject* s, void* d) override {
        Log("command", false);
        RBehavior::ProcessCommand(n, s, d);
    }
    bool ProcessKeyDown(REvent& e) override {
        Log("down", false);
        return RBehavior::ProcessKeyDown(e);
    }
    bool ProcessKeyUp(REvent& e) override {
        Log("up", false);
        return RBehavior::ProcessKeyUp(e);
    }
    bool ProcessMenuCommand(std::int32_t n) override {
        Log("menu", false);
        return RBehavior::ProcessMenuCommand(n);
    }
    void ProcessSetupMenus() override {
        Log("setup", false);
        RBehavior::ProcessSetupMenus();
    }
    bool PreviewEvent(REvent& e) override {
        Log("preview", false);
        return RBehavior::PreviewEvent(e);
    }
    bool CursorHook(RPoint16 p) override {
        Log("cursor", false);
        return RBehavior::CursorHook(p);
    }
    // Unlike the other overrides this one does not call the base. The answer false says that no
    // work is pending, so the time of this idle counts towards the behavior's frequency.
    bool Idle(std::int16_t phase) override {
        Log("idle " + std::to_string(phase), false);
        return false;
    }

private:
    bool Log(const std::string& what, bool answer) {
        gHandlerLog.push_back(name_ + " " + what);
        return answer;
    }
    std::string name_;
};

// A handler that logs what reaches its own processing.
class LoggingHandler : public RCommandHandler {
public:
    explicit LoggingHandler(std::string name) : name_(std::move(name)) {}
    // Logs before calling the base, so the entry comes ahead of whatever the next handler does.
    // The source is kept as it arrives here, after dispatching may have replaced a null one.
    void ProcessCommand(std::int32_t n, RObject* source, void* d) override {
        gHandlerLog.push_back(name_ + " command " + std::to_string(n));
        lastSource = source;
        RCommandHandler::ProcessCommand(n, source, d);
    }
    bool ProcessKeyDown(REvent& e) override {
        gHandlerLog.push_back(name_ + " down");
        return RCommandHandler::ProcessKeyDown(e);
    }
    bool ProcessToolChange(std::int16_t a, std::int16_t b) override {
        gHandlerLog.push_back(name_ + " tool");
        return RCommandHandler::ProcessToolChange(a, b);
    }
    // Answering true means that work is pending: the idle is not recorded as done, and the handler
    // is called again at the next chance instead of after its full frequency.
    bool Idle(std::int16_t phase) override {
        gHandlerLog.push_back(name_ + " idle " + std::to_string(phase));
        return busy;
    }
    // Zero lets the target go. Any other value stops the change and comes back through
    // ReportValidationError.
    std::int16_t ValidateBeforeResign() override { return refusal; }
    void ReportValidationError(std::int16_t code) override { reported = code; }
    RObject* lastSource = nullptr;
    std::int16_t refusal = 0;
    std::int16_t reported = 0;
    bool busy = false;

private:
    std::string name_;
};

// The application under test: records the operations the rest of the
// application will give.
class TestApplication final : public RApplication {
public:
    // The report is stored before the optional failure, so a test can see it even when reporting
    // itself fails.
    void ReportFailure(std::int16_t error, std::int32_t message) override {
        reports.push_back({error, message});
        if (failReport) RaiseError(failReport, 0);
    }
    bool IsModal() override { return modal; }
    void CloseAll() override {
        ++closeAlls;
        if (closeFailure) RaiseError(closeFailure, 0);
    }
    void DispatchEvent(REvent& event) override { events.push_back(static_cast<int>(event.kind)); }
    // Keeps the first file as a document would and leaves the rest.
    void OpenDocuments(std::int32_t number, RPtrList* files, std::uint32_t fileType) override {
        opened.clear();
        for (std::int32_t i = 1; i <= files->Count(); ++i) {
            RString1023 path;
            static_cast<RFile*>(files->At(i))->GetPath(path);
            opened.push_back(path.CStr());
        }
        openedAs = {number, fileType};
        // Takes the first file off the list and frees it, as the new owner. This happens before
        // the optional failure, so in both cases the caller's list is one shorter and holds only
        // files that are still alive.
        delete static_cast<RFile*>(files->PopFirst());
        if (openFailure) RaiseError(openFailure, 0);
    }
    std::vector<std::pair<std::int16_t, std::int32_t>> reports;
    std::vector<int> events;
    std::int16_t failReport = 0;
    std::int16_t closeFailure = 0;
    std::int16_t openFailure = 0;
    std::vector<std::string> opened;
    std::pair<std::int32_t, std::uint32_t> openedAs;
    bool modal = false;
    int closeAlls = 0;
};

// Time stands still until a test moves it, so differences in ticks are exact.
std::uint32_t gNow = 100;
std::uint32_t TestTicks() { return gNow; }

class HandlerTest : public testing::Test {
protected:
    HandlerTest() { gHandlerLog.clear(); }
    // Replaces the tick source for as long as the fixture lives. As the first member it is in
    // place before the application is made and is removed after the application has gone.
    RSeamOverride<seam::CurrentTicksFn> ticks_{seam::CurrentTicks, TestTicks};
    // Outlives the application, which deletes the commands still queued.
    std::vector<std::string> log;
    // Makes the application's shell, and outlives it.
    RTestPlatform platform_;
    // The last member, so it is destroyed first. Commands still queued then write their deletion
    // into log, which must still exist.
    TestApplication application_;
};

// Dispatching starts at the first enabled behavior, each behavior passes the call on through its
// base class, and the owner comes last. Key up, control key, menu and set-up show no owner entry
// because LoggingHandler does not log them; for these the answer shows how the chain ended.
TEST_F(HandlerTest, DispatchSkipsDisabledBehaviorsAndEndsAtTheOwner) {
    LoggingHandler handler("owner");
    handler.AddBehavior(new LoggingBehavior("b1  "));
    auto* middle = new LoggingBehavior("b2  ");
    middle->SetEnabled(false);
    handler.AddBehavior(middle);
    handler.AddBehavior(new LoggingBehavior("b3  "));
    REvent event;
    const struct {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> log;
    } cases[] = {
        {"key down", [&] { EXPECT_TRUE(handler.DispatchKeyDown(event)); }, {"b1 down", "b3 down", "owner down"}},
        {"key up", [&] { EXPECT_FALSE(handler.DispatchKeyUp(event)); }, {"b1 up", "b3 up"}},
        {"control key", [&] { EXPECT_TRUE(handler.DispatchControlKey(event)); }, {"b1 control", "b3 control"}},
        {"menu", [&] { EXPECT_FALSE(handler.DispatchMenuCommand(5)); }, {"b1 menu", "b3 menu"}},
        {"setup", [&] { handler.DispatchSetupMenus(); }, {"b1 setup", "b3 setup"}},
        {"command", [&] { handler.DispatchCommand(7, nullptr, nullptr); }, {"b1 command", "b3 command", "owner command 7"}},
        {"tool change", [&] { EXPECT_TRUE(handler.DispatchToolChange(1, 2)); }, {"owner tool"}},
        // Seen by behaviors only: the owner never gets them.
        {"preview", [&] { EXPECT_FALSE(handler.FirstEnabledBehavior()->PreviewEvent(event)); },
         {"b1 preview", "b3 preview"}},
        {"cursor", [&] { EXPECT_FALSE(handler.FirstEnabledBehavior()->CursorHook(RPoint16{})); },
         {"b1 cursor", "b3 cursor"}},
    };
    for (const auto& c : cases) {
        gHandlerLog.clear();
        c.call();
        EXPECT_EQ(gHandlerLog, c.log) << c.name;
    }
    EXPECT_EQ(handler.lastSource, &application_);  // a nil source becomes the application
    // Finding by identifier also gives disabled behaviors, although dispatching skips them.
    EXPECT_EQ(handler.FindBehavior(RFourCharCode(FourCharCode("b2  "))), middle);
    // Removing the middle one links the first to the third both ways.
    handler.RemoveBehavior(middle);
    EXPECT_EQ(handler.GetBehaviors()->GetNext()->Identifier(), RFourCharCode(FourCharCode("b3  ")));
    EXPECT_EQ(handler.GetBehaviors()->GetNext()->Previous(), handler.GetBehaviors());
    EXPECT_EQ(middle->Owner(), nullptr);
    // A removed behavior no longer has an owner, so the caller must free it.
    delete middle;
}

// This handler has no next handler and no behaviors, so each answer is the default at the end of
// the chain: key down, control key, tool change and AllowsCommand give true, key up and menu
// commands false.
TEST_F(HandlerTest, TheEndOfTheChainAnswersItsDefaults) {
    LoggingHandler alone("alone");
    REvent event;
    EXPECT_TRUE(alone.ProcessKeyDown(event));
    EXPECT_TRUE(alone.ProcessControlKey(event));
    EXPECT_FALSE(alone.ProcessKeyUp(event));
    EXPECT_FALSE(alone.ProcessMenuCommand(3));
    EXPECT_TRUE(alone.ProcessToolChange(1, 2));
    EXPECT_TRUE(alone.AllowsCommand(3));
    // A command queued on it is dropped, freed when it frees itself.
    alone.QueueCommand(new RCommand(5, &alone, false, false, nullptr));
    EXPECT_EQ(application_.QueuedCount(), 0);

    // A resource handler with a behavior count of -1 reads no behaviors.
    const std::uint8_t bytes[] = {'v', 'i', 'e', 'w', 0, 0, 0, 0, 10, 0xFF, 0xFF};
    RResourceDataStream stream(bytes, sizeof bytes);
    LoggingHandler read("read");
    read.Read(stream);
    EXPECT_EQ(read.Identifier(), RFourCharCode(FourCharCode("view")));
    EXPECT_FALSE(read.IsEnabled());
    EXPECT_EQ(read.IdleFrequency(), 10);
    EXPECT_EQ(read.GetBehaviors(), nullptr);
}

TEST_F(HandlerTest, TargetsResignBeforeTheNewOneBecomesTarget) {
    LoggingHandler first("first");
    LoggingHandler second("second");
    first.SetNextHandler(&application_);
    second.SetNextHandler(&application_);
    EXPECT_TRUE(first.MakeTarget());
    // Making the first handler the target has logged as well. Only the change from first to second
    // is compared: the old target gets 27 before the new one gets 26.
    gHandlerLog.clear();
    EXPECT_TRUE(second.MakeTarget());
    EXPECT_EQ(gHandlerLog, (std::vector<std::string>{"first command 27", "second command 26"}));
    EXPECT_TRUE(second.IsTarget());
    // With a refusal of -50 the change fails, the code is reported to the handler that refused,
    // and it stays the target.
    second.refusal = -50;
    EXPECT_FALSE(first.MakeTarget());
    EXPECT_EQ(second.reported, -50);
    EXPECT_TRUE(second.IsTarget());
    // The target must not stay on a handler that is about to leave the stack. The refusal is
    // lifted first, since otherwise the move back to the application would fail too.
    second.refusal = 0;
    application_.SetTarget(&application_);
}

// The handler idles every 10 ticks and its second behavior every 5, each with its own record of
// when it last ran. The disabled first behavior never logs but still has to lead on to the second.
TEST_F(HandlerTest, IdleWaitsForItsFrequencyUnlessWorkIsPending) {
    LoggingHandler handler("h");
    auto* behavior = new LoggingBehavior("b   ");
    behavior->SetEnabled(false);  // the first behavior idles the chain even when disabled
    auto* second = new LoggingBehavior("c   ");
    second->SetIdleFrequency(5);
    handler.AddBehavior(behavior);
    handler.AddBehavior(second);
    handler.SetIdleFrequency(10);
    EXPECT_EQ(handler.NextIdleTime(), 100);  // never idled: now
    // Both run at 100, so the behavior is due at 105 and the handler at 110. The idle at 109
    // leaves those times alone: both still run at 110. Being busy at 110 and 111, the handler
    // still counts from 100 and runs again at 112, which is recorded, so at 113 neither is due.
    const struct {
        std::uint32_t now;
        std::int16_t phase;
        bool busy;
        std::vector<std::string> log;
    } steps[] = {
        {100, kIdleContinues, false, {"c idle 1", "h idle 1"}},
        {104, kIdleContinues, false, {}},
        {105, kIdleContinues, false, {"c idle 1"}},
        {109, kIdleBegins, false, {"c idle 0", "h idle 0"}},  // phases 0 and 2 are never held back
        {110, kIdleContinues, true, {"c idle 1", "h idle 1"}},
        {111, kIdleContinues, true, {"h idle 1"}},            // busy: no tick recorded
        {112, kIdleContinues, false, {"h idle 1"}},
        {113, kIdleContinues, false, {}},
    };
    for (const auto& s : steps) {
        gNow = s.now;
        handler.busy = s.busy;
        gHandlerLog.clear();
        handler.HandleIdle(s.phase);
        EXPECT_EQ(gHandlerLog, s.log) << s.now;
    }
    EXPECT_EQ(handler.NextIdleTime(), 115);  // the second behavior's 110 + 5 is the least
    // Once neither has a frequency there is no next time to take the least of, and the result is
    // the same marker.
    handler.SetIdleFrequency(kNeverIdle);
    second->SetIdleFrequency(kNeverIdle);
    EXPECT_EQ(handler.NextIdleTime(), kNeverIdle);
}

// A lower priority value comes out first. Command 4 has 10 and leads, 1 and 3 share 64 and keep
// the order in which they arrived, and 2 has 95 and comes last.
TEST_F(HandlerTest, TheQueueKeepsPriorityThenArrivalOrder) {
    const std::int32_t priorities[] = {64, 95, 64, 10};
    std::vector<RCommandBase*> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(new RCommandBase(i + 1, nullptr, nullptr));
        made.back()->SetPriority(priorities[i]);
        application_.QueueCommand(made.back());
    }
    std::vector<std::int32_t> order;
    // NextCommand takes the command out of the queue and leaves it to the caller to free. Null
    // ends the loop when the queue is empty.
    while (RCommandBase* command = application_.NextCommand()) {
        order.push_back(command->Number());
        delete command;
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{4, 1, 3, 2}));

    // An event loop command is not used up by being fetched. It goes back into the queue behind
    // commands of the same priority, so the others get their turn. It must not be deleted here,
    // because the queue still holds it.
    auto* loop = new REventLoopCommand(0);
    application_.QueueCommand(loop);
    auto* a = new RCommandBase(7, nullptr, nullptr);
    auto* b = new RCommandBase(8, nullptr, nullptr);
    a->SetPriority(95);
    b->SetPriority(95);
    application_.QueueCommand(a);
    application_.QueueCommand(b);
    EXPECT_EQ(application_.NextCommand(), loop);  // and back behind the two
    // Positions count from 1, so the third place is behind a and b.
    EXPECT_EQ(application_.QueuedAt(3), loop);
    EXPECT_EQ(application_.LastQueuedTick(), gNow);
}

// A command that records what happens to it.
class RecordedCommand final : public RCommand {
public:
    RecordedCommand(std::int32_t number, RCommandHandler* handler, bool canUndo, std::vector<std::string>& log)
        : RCommand(number, handler, canUndo, true, nullptr), log_(log) {}
    // Makes the moment of deletion visible in the log. The log is held by reference and must
    // outlive the command, even one that is still queued when the application goes.
    ~RecordedCommand() override { log_.push_back(std::to_string(Number()) + " deleted"); }
    // Logged before the failure is raised, so a failing command still shows that it was started.
    void Perform() override {
        log_.push_back(std::to_string(Number()) + " perform");
        if (failure) RaiseError(failure, 0);
    }
    void UndoIt() override { log_.push_back(std::to_string(Number()) + " undo"); }
    void RedoIt() override { log_.push_back(std::to_string(Number()) + " redo"); }
    void Commit() override { log_.push_back(std::to_string(Number()) + " commit"); }
    void Finish() override { log_.push_back(std::to_string(Number()) + " finish"); }
    std::int16_t failure = 0;

private:
    std::vector<std::string>& log_;
};

// A command that can be undone stays with the handler as its last command. The next one first has
// it committed, finished and deleted, and only then performs, which is why all entries of 40 come
// before 41.
TEST_F(HandlerTest, ExecutingCommitsTheLastAndUndoTwiceRedoes) {
    LoggingHandler handler("h");
    handler.SetNextHandler(&application_);
    auto* first = new RecordedCommand(40, &handler, true, log);
    handler.ExecuteCommand(first);
    EXPECT_EQ(handler.GetLastCommand(), first);
    handler.ExecuteCommand(new RecordedCommand(41, &handler, true, log));
    EXPECT_EQ(log, (std::vector<std::string>{"40 perform", "40 commit", "40 finish", "40 deleted", "41 perform"}));
    log.clear();
    // The menu command only puts the undo in the queue; nothing changes until the next command is
    // processed. The first round undoes 41 and clears its done state, and the second finds it not
    // done and redoes it.
    EXPECT_TRUE(handler.DispatchMenuCommand(kUndoCommand));  // posts the undo command
    application_.ProcessNextCommand();
    EXPECT_FALSE(handler.GetLastCommand()->Done());
    handler.DispatchMenuCommand(kUndoCommand);
    application_.ProcessNextCommand();
    EXPECT_TRUE(handler.GetLastCommand()->Done());
    EXPECT_EQ(log, (std::vector<std::string>{"41 undo", "41 redo"}));

    // A failure with message 0 comes back with the command's number.
    auto* failing = new RecordedCommand(20, &handler, false, log);
    failing->failure = -50;
    std::int32_t message = 0;
    RGuarded([&] { handler.ExecuteCommand(failing); }, [&](RFailureFrame& frame) { message = frame.message; });
    EXPECT_EQ(message, 20);
}

TEST_F(HandlerTest, FailuresOfProcessingAndHandlersThatGo) {
    // At depth 0 a failure is reported, error 0 never; a failing report beeps.
    application_.SetNestingDepth(0);
    // There is no handler here, so the application alone deals with the failure.
    auto* failing = new RecordedCommand(30, nullptr, false, log);
    failing->failure = -50;
    application_.QueueCommand(failing);
    application_.ProcessNextCommand();
    auto* silent = new RecordedCommand(31, nullptr, false, log);
    silent->failure = kErrSilent;
    application_.QueueCommand(silent);
    application_.ProcessNextCommand();
    // Two commands failed but only one report exists, since kErrSilent is passed over. The
    // assertion must hold before the first report is read.
    ASSERT_EQ(application_.reports.size(), 1u);
    EXPECT_EQ(application_.reports[0], (std::pair<std::int16_t, std::int32_t>{-50, 30}));
    EXPECT_EQ(application_.NestingDepth(), 0);

    // Inside a nested loop the failure reaches the outer frame.
    application_.SetNestingDepth(1);
    auto* nested = new RecordedCommand(32, nullptr, false, log);
    nested->failure = -43;
    application_.QueueCommand(nested);
    // The error comes out of ProcessNextCommand instead of being reported, and the nesting depth
    // is still 1 afterwards.
    EXPECT_EQ(RTryCatch([&] { application_.ProcessNextCommand(); }), -43);
    EXPECT_EQ(application_.NestingDepth(), 1);

    // A deleted handler takes its queued commands with it.
    auto* handler = new LoggingHandler("gone");
    application_.QueueCommand(new RecordedCommand(33, handler, false, log));
    application_.QueueCommand(new RecordedCommand(34, nullptr, false, log));
    // Removes the entries of the earlier commands, so what follows is due to deleting the handler
    // alone.
    log.clear();
    delete handler;
    EXPECT_EQ(log, (std::vector<std::string>{"33 deleted"}));
    EXPECT_EQ(application_.QueuedCount(), 2);  // 34 and the menu set-up request
}

// While the application is modal, CloseAll is not even called. After that a failure in CloseAll
// passes through to the caller and the quitting state is taken back. The final count of one covers
// both attempts.
TEST_F(HandlerTest, QuitIsRefusedWhileModalAndUndoneByAFailure) {
    application_.modal = true;
    RQuitCommand(36).Perform();
    EXPECT_EQ(application_.closeAlls, 0);
    application_.modal = false;
    application_.closeFailure = -50;
    EXPECT_EQ(RTryCatch([] { RQuitCommand(36).Perform(); }), -50);
    EXPECT_FALSE(application_.IsQuitting());
    EXPECT_EQ(application_.closeAlls, 1);
}

// The command opens copies: the caller's list and specifications stay its
// own, and the copies the application leaves are freed with the command (the
// leak checker of the debug build sees any that are not).
TEST_F(HandlerTest, OpeningDocumentsWorksOnTheCommandsOwnCopies) {
    RTestPlatform platform;
    // These files live on the stack, so nothing that takes the list may free them. The command
    // must make copies to be able to give files away.
    RTestFile first, second;
    first.SetPath(RString255("/a/one.vxr"), false);
    second.SetPath(RString255("/a/two.vxr"), false);
    RPtrList files;
    files.Append(&first);
    files.Append(&second);
    {
        ROpenDocumentsCommand command(43, &files, 0x56585245);
        EXPECT_NE(command.Files().At(1), &first);
        // Renamed after the command was made. The old path still being opened shows that the
        // copying takes place in the constructor and not in Perform.
        first.SetPath(RString255("/a/renamed.vxr"), false);
        command.Perform();
        EXPECT_EQ(application_.opened, (std::vector<std::string>{"/a/one.vxr", "/a/two.vxr"}));
        EXPECT_EQ(application_.openedAs, (std::pair<std::int32_t, std::uint32_t>{43, 0x56585245}));
        // Two copies were made and the application took the first, so one is left for the command
        // to free.
        EXPECT_EQ(command.Files().Count(), 1);
    }
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(files.At(1), &first);

    // The failure comes after the first copy has been taken. The command then holds only the
    // second, and deleting it must not touch the file already freed.
    application_.openFailure = -30009;
    auto* queued = new ROpenDocumentsCommand(20, &files, 0);
    EXPECT_EQ(RTryCatch([&] { queued->Perform(); }), -30009);
    delete queued;

    // A null list is allowed and gives a command with no files.
    RFileListCommand empty(21, nullptr);
    EXPECT_EQ(empty.Files().Count(), 0);
}

// Uses no fixture, because the fixture would make a platform. Copying the file then has no factory
// to ask, and the constructor itself raises the error.
TEST(StandardCommandsWithoutPlatform, AFileListNeedsTheFileFactory) {
    RTestFile file;
    RPtrList files;
    files.Append(&file);
    EXPECT_EQ(RTryCatch([&] { RFileListCommand(22, &files); }), kErrNilPointer);
}

TEST_F(HandlerTest, TooltipsWaitMoreThanThirtyTicksInsideTheirRectangle) {
    RTestPlatform platform;
    auto* tip = new RToolTipBehavior;
    application_.AddBehavior(tip);
    EXPECT_EQ(tip->IdleFrequency(), 10);
    platform.mousePosition = RPoint16{20, 10};  // h, v
    // The rectangle is given as top, left, bottom, right and the mouse as h, v. It holds h from 20
    // to 39 and v from 10 to 29, since the right and bottom edges are outside. The wait is counted
    // from tick 100.
    application_.ShowToolTipFor(nullptr, RRect16{10, 20, 30, 40}, RString15("Pen"), 100);
    const struct {
        std::uint32_t now;
        RPoint16 mouse;
        std::vector<std::string> log;
    } steps[] = {
        {130, {20, 10}, {}},                    // 30 ticks: not yet
        {131, {40, 10}, {}},                    // right edge: outside
        {131, {39, 29}, {"show -1 -1 Pen"}},    // inside, 31 ticks
        {140, {39, 29}, {}},
        {150, {20, 30}, {"hide"}},              // bottom edge: left the rectangle
    };
    // Asking for a tip may already have reached the platform log, so it starts empty here.
    platform.toolTipLog.clear();
    for (const auto& s : steps) {
        gNow = s.now;
        platform.mousePosition = s.mouse;
        platform.toolTipLog.clear();
        // Called directly and not through HandleIdle, so the behavior's frequency of 10 does not
        // hold back the calls at 130 and 131.
        tip->Idle(kIdleContinues);
        EXPECT_EQ(platform.toolTipLog, s.log) << s.now;
    }
    // The switch off: requests go nowhere; cancelling always hides.
    application_.SetShowToolTips(false);
    platform.toolTipLog.clear();
    application_.ShowToolTipFor(nullptr, RRect16{0, 0, 5, 5}, RString15("x"), 0);
    application_.CancelToolTip(false);
    EXPECT_EQ(platform.toolTipLog, (std::vector<std::string>{"hide"}));
}

// An object that records the change notices it gets.
class NoticeRecorder final : public RObject {
public:
    void Changed(std::int32_t what, void*) override { notices.push_back(what); }
    std::vector<std::int32_t> notices;
};

// A command that refuses to be queued, or counts as a user action.
class QueueProbe final : public RCommandBase {
public:
    // Fixes both answers for the life of the command, so each queueing rule can be tried by
    // itself.
    QueueProbe(bool queue, bool user) : RCommandBase(9, nullptr, nullptr), queue_(queue), user_(user) {}
    bool ShouldQueue() const override { return queue_; }
    bool IsUserAction() const override { return user_; }

private:
    bool queue_;
    bool user_;
};

// A plain function takes the place of the beep, so the count has to be a global. The test sets it
// to zero before use.
int gBeeps = 0;
void CountBeep(std::int16_t) { ++gBeeps; }

TEST_F(HandlerTest, NoticesFailedUndoQueueingRulesAndBeeps) {
    LoggingHandler handler("h");
    handler.SetNextHandler(&application_);
    NoticeRecorder recorder;
    // A command that causes a change notifies with its number, then 101 once undone.
    auto* change = new RCommand(44, &handler, true, true, &recorder);
    handler.ExecuteCommand(change);
    // Performed directly and not queued, so the change is undone before the next line. The
    // recorder then holds the command's own number followed by the undo number.
    RUndoCommand(kUndoCommand, &handler).Perform();
    EXPECT_EQ(recorder.notices, (std::vector<std::int32_t>{44, kUndoCommand}));

    // A failed undo leaves the last command committed and not done.
    auto* failing = new RecordedCommand(45, &handler, true, log);
    handler.ExecuteCommand(failing);
    // Executing the next command commits this one, which would also free it. With the flag off it
    // stays alive, and the test deletes it further down.
    failing->SetFreeWhenDone(false);
    struct FailingUndo final : RCommand {
        using RCommand::RCommand;
        void UndoIt() override { RaiseError(-50, 0); }
    };
    auto* undoable = new FailingUndo(46, &handler, true, false, nullptr);
    handler.ExecuteCommand(undoable);
    // Keeps the command alive after its failed undo, so that its done state can still be read.
    undoable->SetFreeWhenDone(false);
    log.clear();
    EXPECT_EQ(RTryCatch([&] { RUndoCommand(kUndoCommand, &handler).Perform(); }), -50);
    EXPECT_FALSE(undoable->Done());
    EXPECT_EQ(handler.GetLastCommand(), undoable);  // it does not free itself, so it stays
    delete failing;

    // ShouldQueue false: neither queued nor deleted; a user action stamps its tick.
    QueueProbe refused(false, false);
    application_.QueueCommand(&refused);
    EXPECT_EQ(application_.QueuedCount(), 0);
    gNow = 500;
    application_.QueueCommand(new QueueProbe(true, true));
    EXPECT_EQ(application_.LastUserActionTick(), 500u);

    // A report that fails in turn beeps.
    RSeamOverride<seam::AlertBeepFn> beep(seam::AlertBeep, CountBeep);
    gBeeps = 0;
    // Only at depth 0 is the failure reported; deeper it would leave ProcessNextCommand as an
    // error and no beep would follow.
    application_.SetNestingDepth(0);
    application_.failReport = -108;
    auto* broken = new RecordedCommand(47, nullptr, false, log);
    broken->failure = -50;
    while (application_.QueuedCount() > 0) delete application_.NextCommand();
    // The queue has been emptied, so the next command processed is this one. Its -50 leads to a
    // report, the report raises -108, and the beep is what remains.
    application_.QueueCommand(broken);
    application_.ProcessNextCommand();
    EXPECT_EQ(gBeeps, 1);
}

}  // namespace
