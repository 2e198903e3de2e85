// RWinShell: start-up, the event fetch, the frame window's placement, the MDI
// window menu, the version resource and the end.

#include "platform/win32/shell.h"

#include <clocale>
#include <cstring>
#include <memory>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/ptr_list.h"
#include "core/memory_manager.h"
#include "core/rstring.h"
#include "core/threads.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/handlers/standard_commands.h"
#include "framework/platform/file.h"
#include "framework/platform/look_and_feel.h"
#include "framework/seams.h"
#include "platform/win32/entry.h"
#include "platform/win32/events.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/seams.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/tooltips.h"

namespace {

// Set by the constructor, so the shell built last is the current one; the destructor clears it
// only if it still names the shell being destroyed.
RWinShell* gShell = nullptr;

// The path names one fixed translation block. A resource that keeps its strings under another
// block counts as having no product version.
constexpr char kProductVersionQuery[] = "\\StringFileInfo\\040904E4\\ProductVersion";
constexpr std::size_t kModuleFileBuffer = 1024;
constexpr std::size_t kDroppedNameBuffer = 257;  // names of up to 256 bytes
// Compared in bytes with the available page file by MemoryStatus.
constexpr SIZE_T kLowAddressSpace = 100000;
constexpr std::int16_t kLowMemoryStatus = 34;

// The unhandled-exception filter, as recorded with the system. It is never
// called here (a fault ends the program as any Linux program ends); were it
// called, a breakpoint goes on to the debugger and every other fault ends the
// program rather than resuming in code that may have half run.
LONG ProgramExceptionFilter(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

// Multiplying by 0x101 repeats the byte in both halves, so 0 stays 0, 0x80 becomes 0x8080 and 255
// becomes 65535, the full 16-bit range.
RColorRGB16 SystemColor(int index) {
    const COLORREF color = GetSysColor(index);
    auto widen = [](unsigned byte) { return static_cast<std::uint16_t>(byte * 0x101u); };
    return RColorRGB16{widen(GetRValue(color)), widen(GetGValue(color)), widen(GetBValue(color))};
}

// One conversion of a sscanf pattern: %d skips white space and reads a signed
// decimal (held within 16 bits), %c takes the next byte as it is.
struct RScanCursor {
    // The next unread byte. The readers below move it only when they succeed.
    const char* at;
    bool Integer(std::int16_t& out) {
        const char* p = at;
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        bool negative = false;
        // A sign must be followed directly by a digit; "- 5" fails and leaves the cursor where it
        // was.
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        if (*p < '0' || *p > '9') return false;
        // The sum is kept in 64 bits and stops growing once it reaches the 32-bit limit, while the
        // loop still consumes the remaining digits. The later narrowing keeps the low 16 bits, so
        // 70000 is stored as 4464.
        std::int64_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (value < 0x7FFFFFFF) value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
        // As an int read by sscanf and stored into a 16-bit field.
        out = static_cast<std::int16_t>(static_cast<std::int32_t>(negative ? -value : value));
        at = p;
        return true;
    }
    bool Char(char& out) {
        if (!*at) return false;
        out = *at++;
        return true;
    }
    bool Literal(char c) {
        if (*at != c) return false;
        ++at;
        return true;
    }
};

}  // namespace

// A null text gives the presets. A pattern need not reach the end of the text, so anything after a
// full match is ignored.
RVersionParse ParseProductVersion(const char* text) {
    RVersionParse result;
    if (!text) return result;
    // Each pattern: 'd' an integer into the next field, 'c' a byte, '.' a dot.
    struct RPattern {
        const char* steps;
        std::int16_t RVersionParse::*fields[5];  // nil where the step is the byte
    };
    using P = RVersionParse;
    const RPattern patterns[] = {
        {"d.d.dcd", {&P::major, &P::minor, &P::patch, nullptr, &P::build}},  // %d.%d.%d%c%d
        {"d.d.c.d", {&P::major, &P::minor, nullptr, &P::build}},           // %d.%d.%c.%d
        {"d.d.dc", {&P::major, &P::minor, &P::patch, nullptr}},             // %d.%d.%d%c
        {"d.d.d", {&P::major, &P::minor, &P::patch}},                       // %d.%d.%d
        {"d.dcd", {&P::major, &P::minor, nullptr, &P::build}},              // %d.%d%c%d
        {"d.dc", {&P::major, &P::minor, nullptr}},                          // %d.%d%c
        {"d.d", {&P::major, &P::minor}},                                    // %d.%d
    };
    for (const RPattern& pattern : patterns) {
        // Each pattern starts from fresh presets, so that fields read by a pattern that failed
        // halfway do not leak into the next.
        RVersionParse read;
        RScanCursor cursor{text};
        int field = 0;
        bool complete = true;
        for (const char* step = pattern.steps; *step && complete; ++step) {
            if (*step == '.') {
                complete = cursor.Literal('.');
            } else if (*step == 'd') {
                // The field index moves on for numbers and for the byte but not for dots, which is
                // why the field lists hold a nil at the byte's place.
                complete = cursor.Integer(read.*pattern.fields[field]);
                ++field;
            } else {
                complete = cursor.Char(read.stage);
                ++field;
            }
        }
        if (complete) return read;
    }
    // The last resort: a leading number is the major version.
    RScanCursor cursor{text};
    // If no number leads the text, the major version keeps its preset of 1.
    cursor.Integer(result.major);
    return result;
}

// ---- The shell -----------------------------------------------------------------------

RWinShell::RWinShell(RApplication* application) : application_(application) { gShell = this; }

// The shell owns the two file records made in Init; the application is only borrowed.
RWinShell::~RWinShell() {
    delete programFile_;
    delete workingFile_;
    if (gShell == this) gShell = nullptr;
}

RWinShell* RWinShell::Current() { return gShell; }

RWindow* RWinShell::FrontmostWindow() { return seam::NextWindowBehind(nullptr); }
RWindow* RWinShell::FrontWindow() { return FrontmostWindow(); }

// Gives the MDI client what the insets leave of the frame's client area. With a client area of 800
// by 600 and insets of 30 at the top and 20 at the bottom, it is placed at (0, 30) with a size of
// 800 by 550.
void RWinShell::FrameResized(const RRect16& insets) {
    RWin32ShellState& state = Win32ShellState();
    RECT client{};
    GetClientRect(state.frame, &client);
    // The etched line along the top of the client area is drawn again.
    const RECT line{0, -1, client.right, 1};
    InvalidateRect(state.frame, &line, FALSE);
    if (state.mdiClient)
        MoveWindow(state.mdiClient, insets.left, insets.top, client.right - insets.right - insets.left,
                   client.bottom - insets.bottom - insets.top, TRUE);
    state.frameResized = true;
}

bool RWinShell::OpenFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type, bool,
                               std::int16_t, void*, std::int16_t) {
    RString255 title;
    GetMenuCommandText(number, title);
    return RunFileDialog(false, title.CStr(), types, file, type);
}

bool RWinShell::SaveFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                               RSaveOptionsHook, void*, RSaveItemHook, void*) {
    RString255 title;
    // For Close and Quit no menu text is fetched, and the dialog is handed an empty title.
    if (number != kCommandClose && number != kCommandQuit) GetMenuCommandText(number, title);
    return RunFileDialog(true, title.CStr(), types, file, type);
}

void RWinShell::NotifyTwo(std::intptr_t, std::intptr_t) {}
void RWinShell::NotifyNone() {}
bool RWinShell::MayStart() { return true; }

// Brings up the services, the frame window and everything hung on it. A failure leaves by raising,
// with the steps before it already done; Shutdown holds the matching releases.
void RWinShell::Init() {
    RWin32ShellState& state = Win32ShellState();
    SetUnhandledExceptionFilter(ProgramExceptionFilter);
    // Critical errors and failed file opens are returned to the calling code instead of stopping
    // the program with a system message box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // With a previous instance nothing further is set up: there is no frame, and the file records
    // stay null.
    if (state.previousInstance) return;
    StartPlatformServices();
    InitSystemFonts();

    WNDCLASSA frameClass;
    frameClass.style = CS_DBLCLKS;
    frameClass.lpfnWndProc = FrameWindowProc;
    frameClass.hInstance = state.instance;
    frameClass.hIcon = LoadIconA(state.instance, "AppIcon");
    frameClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A window class takes a system colour index plus one in place of a brush handle; without the
    // one, Windows would use the neighbouring colour.
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
    frameClass.lpszClassName = kFrameClassName;
    // Without its class there is no frame: the start stops and says so.
    if (!RegisterClassA(&frameClass)) RaiseError(kErrGeneral, kFrameClassMessage);

    char path[kModuleFileBuffer] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    programFile_ = seam::NewPlatformFileSpec();
    RaiseIfNull(programFile_);
    RString1023 programPath;
    programPath = path;
    programFile_->SetPath(programPath, false);
    application_->OpenResourceFiles();
    workingFile_ = seam::NewPlatformFileSpec();
    RaiseIfNull(workingFile_);
    // The working record starts equal to the program's but is a separate object, so the destructor
    // can delete both.
    workingFile_->Assign(*programFile_);

    RString255 title;
    application_->GetApplicationName(title);
    // Under Win32s a second start looks for the first one's frame by class and title, brings it
    // forward and then cancels itself.
    if (IsWin32s()) {
        if (HWND first = FindWindowA(kFrameClassName, title.CStr())) {
            if (!IsIconic(first)) {
                // Making the window topmost and at once not topmost raises it above the others
                // without leaving it pinned there. The flags make Windows ignore the zero position
                // and size.
                SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetWindowPos(first, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            } else {
                ShowWindow(first, SW_RESTORE);
            }
            RaiseCancel();
        }
    }

    state.frame = CreateWindowExA(0, kFrameClassName, title.CStr(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  state.instance, nullptr);
    if (!state.frame) RaiseError(kErrGeneral, kFrameWindowMessage);
    // Creation messages have been handled by the time CreateWindowExA returns, so a child made
    // during them can be found here. Without one this is null, which FrameResized checks for.
    state.mdiClient = GetWindow(state.frame, GW_CHILD);

    seam::BindVideoForWindows();
    if (IsDoubleByteSystem()) std::setlocale(LC_CTYPE, "jpn");
    DragAcceptFiles(state.frame, TRUE);
    state.backgroundBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    RegisterControlClasses();
    RegisterToolTipClass();
    // The periods are 400 and 40 milliseconds. The timer messages also wake the blocking
    // GetMessageA in FetchEvent, so the event loop keeps turning while the user does nothing.
    SetTimer(state.frame, kMenuTrackingTimer, 400, nullptr);
    SetTimer(state.frame, kFrameworkTimer, 40, nullptr);
    if (state.windowsVersion < 400) BindCtl3d();
    state.messageFilterHook = SetWindowsHookExA(WH_MSGFILTER, MsgFilterHook, nullptr, 0);
    RegisterColorButtonClass();
}

// Releases what Init set up. Handles are cleared once released, so the checks on them do not
// release the same object twice.
void RWinShell::Shutdown() {
    RWin32ShellState& state = Win32ShellState();
    seam::UnbindVideoForWindows();
    // Tells the help program that this window no longer needs it; the call names the frame, so it
    // comes before the frame is destroyed.
    WinHelpA(state.frame, "", HELP_QUIT, 0);
    if (state.messageFilterHook) UnhookWindowsHookEx(state.messageFilterHook);
    state.messageFilterHook = nullptr;
    UnregisterControlClasses();
    UnregisterDialogItemClasses();
    UnregisterWindowClasses();
    UnregisterToolTipClass();
    UnbindCtl3d();
    if (state.backgroundBrush) DeleteObject(state.backgroundBrush);
    state.backgroundBrush = nullptr;
    ClearCaptureFlag();
    StopPlatformServices();
    DeleteAllImages();
    win32::ShutdownPortLayer();
    // A class cannot go while its window exists; the frame goes first.
    if (state.frame && IsWindow(state.frame)) {
        KillTimer(state.frame, kMenuTrackingTimer);
        KillTimer(state.frame, kFrameworkTimer);
        DestroyWindow(state.frame);
    }
    state.frame = nullptr;
    state.mdiClient = nullptr;
    UnregisterClassA(kFrameClassName, state.instance);
    // The WM_QUIT posted here makes a later FetchEvent return null.
    PostQuitMessage(0);
}

// Takes at most one message from the queue. A null result does not mean the end: it also stands
// for an empty queue, a message dealt with here and an event found not valid. A returned event
// passes to the caller.
REvent* RWinShell::FetchEvent(std::int16_t wait) {
    QueueLeftoverCommandLineNames();
    RWin32ShellState& state = Win32ShellState();
    MSG message;
    // Blocking in GetMessageA would starve threads that are ready to run, so the queue is only
    // peeked at while there are some, or when the caller asks for no wait.
    if ((gThreadManager && gThreadManager->HasReadyThreads()) || wait == 0) {
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            const HWND capture = GetCapture();
            // With nothing queued, a worker thread gives up its turn, but not while a control is
            // being tracked or a window other than the frame holds the mouse capture.
            if (!Win32InputState().trackingControl && !(capture && capture != state.frame) && gThreadManager) {
                if (auto* thread = dynamic_cast<RWorkerThread*>(gThreadManager->CurrentThread())) thread->YieldNow();
            }
            return nullptr;
        }
    } else {
        GetMessageA(&message, nullptr, 0, 0);
    }
    if (message.message == WM_QUIT) return nullptr;
    ApplyMenuAccelerators(message);
    switch (message.message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_MOUSEACTIVATE:
    case WM_NCHITTEST:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_COMMAND:
    case WM_INITMENU:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_MDIACTIVATE: {
        const RWinMessage record{message.hwnd, message.message, message.wParam, message.lParam,
                                 message.time,  message.pt.x,    message.pt.y};
        RTranslation how;
        // The translation answers two separate questions: whether Windows should also process the
        // message, and whether there is an event for the framework. A message can be both
        // dispatched and returned.
        RWinEvent* event = MakeEventFromMessage(record, true, &how);
        if (how.handToWindows) {
            // The copy as the translation left it (a character's wParam may have changed).
            MSG copy = message;
            if (event) copy.wParam = event->message.wParam;
            TranslateMessage(&copy);
            DispatchMessageA(&copy);
        }
        if (!event) return nullptr;
        // The valid mark is read only after the dispatch above. An event without it is deleted
        // here, since the caller never sees it.
        if (event->valid) return event;
        delete event;
        return nullptr;
    }
    case WM_DROPFILES:
        // Files dropped on the frame become open commands here, and the message is not dispatched
        // to a window procedure.
        QueueDroppedFiles(reinterpret_cast<HDROP>(message.wParam));
        return nullptr;
    default:
        // Everything not listed above, timer messages among them, goes straight to its window
        // procedure and yields no event.
        TranslateMessage(&message);
        DispatchMessageA(&message);
        return nullptr;
    }
}

void RWinShell::QueueDroppedFiles(HDROP drop) {
    std::vector<std::unique_ptr<RFile>> files;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[kDroppedNameBuffer] = {};
        DragQueryFileA(drop, i, name, sizeof(name));
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        if (!file) continue;
        RString255 path;
        path = name;
        file->SetPath(path, false);
        files.push_back(std::move(file));
    }
    // The drop handle is no longer valid after this, so all names have been read before it.
    DragFinish(drop);
    std::vector<RFile*> list;
    // The list holds borrowed pointers. The records are deleted when this function returns, so
    // nothing queued may still refer to them.
    for (auto& file : files) list.push_back(file.get());
    QueueOpenCommands(list.data(), static_cast<std::int32_t>(list.size()));
}

// Queues one open command for each group. If three files share a command but have the types TEXT,
// PICT and TEXT, two commands result: the first and third file together, then the second alone.
void RWinShell::QueueOpenCommands(RFile** files, std::int32_t count) {
    // Groups by (open command, file type), in the order of each group's first file.
    struct RGroup {
        std::int32_t command = 0;
        std::uint32_t type = 0;
        std::vector<RFile*> files;
    };
    std::vector<RGroup> groups;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t command = application_->OpenCommandFor(files[i]);
        RFourCharCode type;
        files[i]->GetFileType(type);
        RGroup* group = nullptr;
        for (RGroup& existing : groups)
            if (existing.command == command && existing.type == type.code) group = &existing;
        if (!group) {
            groups.push_back(RGroup{command, type.code, {}});
            // The pointer is taken after the push, because growing the vector may move the groups.
            // It is used only within this pass of the loop, so a later push cannot leave it
            // dangling.
            group = &groups.back();
        }
        group->files.push_back(files[i]);
    }
    for (RGroup& group : groups) {
        RPtrList list;
        for (RFile* file : group.files) list.Append(file);
        // The command keeps its own copies of the file records; the list is only borrowed.
        RCommandBase* open = nullptr;
        // If building the command fails, the borrowed list is emptied and the error raised again.
        // Groups already queued stay queued, and those after it are not reached.
        RGuarded([&] { open = new ROpenDocumentsCommand(group.command, &list, group.type); },
                 [&](RFailureFrame& frame) {
                     list.Clear();
                     RaiseError(frame.error, frame.message);
                 });
        list.Clear();
        application_->QueueCommand(open);
    }
}

// Runs at the start of each FetchEvent, so files left over from the command line are queued before
// the next message is taken; with none left it returns at once.
void RWinShell::QueueLeftoverCommandLineNames() {
    std::vector<std::unique_ptr<RFile>> files = TakeLeftoverCommandLineFiles();
    if (files.empty()) return;
    std::vector<RFile*> list;
    for (auto& file : files) list.push_back(file.get());
    QueueOpenCommands(list.data(), static_cast<std::int32_t>(list.size()));
}

void RWinShell::WindowMenuCommand(std::int16_t number) {
    const HWND client = Win32ShellState().mdiClient;
    switch (number) {
    case kCommandCascade:
        SendMessageA(client, WM_MDICASCADE, 0, 0);
        // Cascading and tiling move and resize the document windows, so the application refreshes
        // them; arranging icons skips this.
        application_->RefreshWindows(false);
        break;
    case kCommandTile:
        // Holding Control picks the horizontal tiling.
        SendMessageA(client, WM_MDITILE, IsControlKeyDown() ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
        application_->RefreshWindows(false);
        break;
    case kCommandArrangeIcons:
        SendMessageA(client, WM_MDIICONARRANGE, 0, 0);
        break;
    default:
        break;
    }
}

// Replaces the brush made in Init with one of the new colour. Without the three-dimensional look
// the background is white, whatever the system's button colour is.
void RWinShell::SystemColorsChanged() {
    RWin32ShellState& state = Win32ShellState();
    if (state.backgroundBrush) DeleteObject(state.backgroundBrush);
    state.backgroundBrush = CreateSolidBrush(LookAndFeel().threeD ? GetSysColor(COLOR_BTNFACE) : RGB(255, 255, 255));
}

void RWinShell::FillLookAndFeel(RLookAndFeel& record) {
    const bool newShell = Win32ShellState().windowsVersion >= 400;
    record.nativeLook = 1;
    record.threeD = 1;
    record.buttonRowPlacement = 1;
    record.buttonRowViewBase = 500;
    // The sizes here are starting values that ScaleToDialogUnits changes in place, so they are
    // copied to the record only after the call.
    std::int16_t width = 80;
    std::int16_t height = 23;
    ScaleToDialogUnits(width, height);
    record.buttonWidth = static_cast<std::uint16_t>(width);
    record.buttonHeight = static_cast<std::uint16_t>(height);
    record.tabMinimumWidth = 60;
    record.tabStripHeight = 26;
    record.tabMaximumWidth = 80;
    record.editFieldHeight = 20;
    record.systemTextStyle = RTextStyle("", 12, 0);
    std::int16_t scrollBar = 16;
    // The scaling works on a pair; the scroll bar needs only the first value, so the second is a
    // dummy.
    std::int16_t unused = 0;
    ScaleToDialogUnits(scrollBar, unused);
    record.scrollBarWidth = static_cast<std::uint16_t>(scrollBar);
    record.viewBackground = SystemColor(COLOR_BTNFACE);
    record.buttonFace = SystemColor(COLOR_BTNFACE);
    record.bevelHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
    record.bevelShadow = SystemColor(COLOR_BTNSHADOW);
    // The dark shadow and light colours are asked for only from version 400 on. Before that, black
    // and the button face take their place.
    record.bevelDarkShadow = newShell ? SystemColor(COLOR_3DDKSHADOW) : RColorRGB16{0, 0, 0};
    record.bevelLight = newShell ? SystemColor(COLOR_3DLIGHT) : SystemColor(COLOR_BTNFACE);
    record.selection = SystemColor(COLOR_HIGHLIGHT);
    record.selectedText = SystemColor(COLOR_HIGHLIGHTTEXT);
    record.buttonShadowText = SystemColor(COLOR_BTNSHADOW);
    record.disabledText = SystemColor(COLOR_GRAYTEXT);
    record.buttonText = SystemColor(COLOR_BTNTEXT);
    record.menu = SystemColor(COLOR_MENU);
    record.unusedMetric = 3;
    record.newLook = newShell ? 1 : 0;
    record.saveChangesAlertId = 231;
    record.saveChangesUsesItem10 = 1;
    record.prefsInIniFile = 1;
    record.treeLines = 1;
    record.listRowIconBase = 610;
    record.unusedSwitch1 = 1;
    record.unusedSwitch2 = 1;
    record.optionBits = 0;
    record.startupOption = 1;
    record.progressInPlace = 1;
    record.segmentedProgress = 1;
    record.flatTabs = 0;
    record.movieOption = newShell ? 1 : 0;
    record.anyControlTakesTarget = 1;
    record.iconResourceCode = RFourCharCode(FourCharCode("WINr"));
}

void RWinShell::ShowFrame() {
    const HWND frame = Win32ShellState().frame;
    if (frame && !IsWindowVisible(frame)) ShowWindow(frame, SW_SHOW);
}

void RWinShell::LayoutFrame(const RRect16& rect, bool) {
    RWin32ShellState& state = Win32ShellState();
    // A minimised or maximised frame is not moved, since that would disturb its present state; the
    // rectangle is only remembered.
    if (!IsIconic(state.frame) && !IsZoomed(state.frame))
        MoveWindow(state.frame, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    // Kept also while minimised or maximised, so that restoring uses it.
    state.frameNormalRect = rect;
    // Read after the move, so the application learns the extent the frame really has now, which
    // for a minimised or maximised frame does not follow from the rectangle.
    RECT client{};
    GetClientRect(state.frame, &client);
    application_->SetFrameClientExtent(static_cast<std::int16_t>(client.right), static_cast<std::int16_t>(client.bottom));
}

void RWinShell::GetFrameNormalRect(RRect16& rect) { rect = Win32ShellState().frameNormalRect; }
void RWinShell::GetFrameClientRect(RRect16& rect) { rect = Win32ShellState().frameClientRect; }

// Uses the same numbers as FrameState: 1 normal, 2 maximised, 3 minimised. The request goes as a
// system command, so the frame's window procedure handles it as if the user had chosen it; any
// other number raises an error.
void RWinShell::SetFrameState(std::int16_t state) {
    const HWND frame = Win32ShellState().frame;
    switch (state) {
    // Restoring a frame that was minimised while maximised brings it back maximised, so FrameState
    // may then answer 2 and not 1.
    case 1: SendMessageA(frame, WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case 2:
        if (!IsZoomed(frame)) SendMessageA(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        break;
    case 3:
        if (!IsIconic(frame)) SendMessageA(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        break;
    default: RaiseError(kErrGeneral, 0);
    }
}

std::int16_t RWinShell::FrameState() {
    const HWND frame = Win32ShellState().frame;
    if (IsIconic(frame)) return 3;
    if (IsZoomed(frame)) return 2;
    return 1;
}

RFile* RWinShell::ProgramFileSpec() { return programFile_; }
RFile* RWinShell::WorkingFileSpec() { return workingFile_; }

namespace {

// The product version text of the program's version resource; false without one.
bool ReadProductVersion(RFile* program, RString& text) {
    if (!program) return false;
    RString1023 path;
    program->GetFullPath(path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.CStr(), &handle);
    // A size of zero means that the file has no version resource or cannot be read.
    if (size == 0) return false;
    bool found = false;
    void* block = MemAllocate(size);
    // The guard lets the block be freed below even when something inside raises. The found mark is
    // set last, so a failed assignment still answers false.
    RTryCatch([&] {
        LPVOID value = nullptr;
        UINT length = 0;
        if (GetFileVersionInfoA(path.CStr(), handle, size, block) &&
            VerQueryValueA(block, kProductVersionQuery, &value, &length) && value) {
            // The value points into the block, so it has to be read before MemFree.
            text = static_cast<const char*>(value);
            found = true;
        }
    });
    MemFree(block);
    return found;
}

}  // namespace

// Without a readable version the presets come through: major 1 and zero for the rest.
void RWinShell::FullVersionNumbers(std::int16_t& major, std::int16_t& minor, char& stage, std::int16_t& build) {
    RString255 text;
    RVersionParse parsed;
    if (ReadProductVersion(programFile_, text)) parsed = ParseProductVersion(text.CStr());
    major = parsed.major;
    // Folds minor and patch into one number: 4.5.2 gives 52 and 4.5 gives 50. Only the last digit
    // of the patch counts, so 4.5.12 also gives 52.
    minor = static_cast<std::int16_t>(parsed.minor * 10 + parsed.patch % 10);
    stage = parsed.stage;
    build = parsed.build;
}

void RWinShell::VersionNumbers(std::int16_t& major, std::int16_t& minor) {
    char stage = 0;
    std::int16_t build = 0;
    FullVersionNumbers(major, minor, stage, build);
}

void RWinShell::VersionString(RString& text) {
    // Stays as the answer when the version resource cannot be read.
    text = "????";
    RString255 version;
    if (ReadProductVersion(programFile_, version)) text = version;
}

std::int16_t RWinShell::MemoryStatus(bool) {
    MEMORYSTATUS status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return status.dwAvailPageFile < kLowAddressSpace ? kLowMemoryStatus : 0;
}

// Rebuilds the system message from the copy kept in the event and sends it to its window. Events
// that did not come from a Windows message are ignored.
void RWinShell::DispatchPlatformEvent(REvent& event) {
    auto* winEvent = dynamic_cast<RWinEvent*>(&event);
    if (!winEvent) return;
    const RWinMessage& copy = winEvent->message;
    MSG message{};
    message.hwnd = copy.window;
    message.message = copy.message;
    message.wParam = copy.wParam;
    message.lParam = copy.lParam;
    message.time = copy.time;
    message.pt = POINT{copy.x, copy.y};
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

// ---- The hook and the version --------------------------------------------------------

LRESULT MsgFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_MENU && message && message->message == WM_KEYDOWN &&
        (message->wParam == VK_LEFT || message->wParam == VK_RIGHT)) {
        // With Control held the arrow is swallowed: a nonzero result tells the menu loop that the
        // message has been dealt with.
        if (GetKeyState(VK_CONTROL) < 0) return 1;
        RMenuHoverTracking& hover = MenuHoverTracking();
        if (hover.active && hover.bar) {
            // Closing the open menu lets the tracking move to its neighbour.
            hover.rememberedKey = static_cast<int>(message->wParam);
            // The messages are posted, so the menu closes after this hook has returned; the arrow
            // is remembered first so that it is there when the tracking goes on.
            PostMessageA(hover.bar, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageA(hover.bar, WM_KEYUP, VK_ESCAPE, 0x8000);
            return 1;
        }
    }
    // Whatever was not swallowed goes on to the next hook in the chain.
    return CallNextHookEx(Win32ShellState().messageFilterHook, code, wParam, lParam);
}

// The size field must be filled in before the call. If the query fails, the answer is false and
// the start goes on as on a full Windows.
bool IsWin32s() {
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = sizeof(info);
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32s;
}
