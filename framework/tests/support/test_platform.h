// The headless test platform: doubles of the abstract platform classes that
// record what the framework asks and answer from scripts, and the installer
// that puts them into the factory and service slots for the length of a test.
//
//     RTestPlatform platform;                 // installs; the destructor restores
//     platform.dialogAnswers = {2};           // the next modal dialog answers item 2
//     platform.modifierKeys = 4;              // Alt held
//     ... code under test ...
//     platform.dialogs.back()->itemTexts      // what the last dialog was given
//
// Later subsystems add the doubles their own code needs here.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/rstring.h"
#include "core/seams.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/platform/image.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/platform/shell.h"
#include "framework/platform/text_style.h"
#include "framework/seams.h"
#include "framework/tests/support/test_clipboard.h"
#include "framework/tests/support/test_color_dialog.h"
#include "framework/tests/support/test_controls.h"
#include "framework/tests/support/test_dir_iterator.h"
#include "framework/tests/support/test_menus.h"

class RMacDialog;
class REvent;
class RWindow;

// An in-memory image of 1, 8 or 32 bits a pixel with a colour table. 32-bit
// pixels are stored blue, green, red, spare (the high byte of each component);
// depth 0 (compatible with the screen) is 32. Allocate gives a 1-bit image
// white and black, an 8-bit one the standard table (seam::GetStandardColorTable).
class RTestImage final : public RImage {
public:
    void Allocate(std::int16_t depth, std::int32_t width, std::int32_t height, bool deviceBitmap) override;
    void SetColorTable(const RColorRGB16* colors, std::int16_t count) override;
    void GetColorTable(RColorRGB16* colors, std::int16_t& count) override;
    void GetColorEntry(RColorRGB16& color, std::int16_t index) override;
    void SetColorEntry(std::int16_t index, const RColorRGB16& color) override;
    std::uint8_t* LockPixels(std::int32_t& rowStride) override;
    void UnlockPixels() override;
    void Dimensions(std::int32_t& width, std::int32_t& height, std::int16_t& depth) override;
    void PixelOrder(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, std::uint8_t& spare) override;

    // The pixel's colour (through the colour table below 32 bits); black outside.
    RColorRGB16 ColorAt(std::int32_t h, std::int32_t v) const;
    // The raw pixel value (an index below 32 bits).
    std::uint32_t ValueAt(std::int32_t h, std::int32_t v) const;
    // Stores the colour: below 32 bits the first table entry of that colour
    // (entry 0 when none is equal). Outside the image nothing happens.
    void SetColorAt(std::int32_t h, std::int32_t v, const RColorRGB16& color);
    std::int32_t lockCount = 0;

private:
    std::int16_t depth_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t stride_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<RColorRGB16> colors_;
};

// A port that logs every call as a line of text and draws lines and
// rectangles into an attached RTestImage (Windows' rules: right and bottom
// edges excluded, a line leaves out its last pixel). DrawImage of an
// RTestImage with transfer mode 0 copies its colours pixel by pixel, at the
// size both rectangles share.
//
// Its text metric is fixed: every byte is size / 2 pixels wide, one more in
// bold, for the style of the last SetFont (12-point plain at first).
class RTestPort final : public RPort {
public:
    bool PixelAt(RColorRGB16& color, std::int16_t h, std::int16_t v) override;
    void SetPen(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red, std::uint16_t green,
                std::uint16_t blue) override;
    void ResetPen() override;
    void DrawLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV) override;
    void MovePen(std::int16_t h, std::int16_t v) override;
    void DrawLineTo(std::int16_t h, std::int16_t v) override;
    void OutlineRect(const RRect16& rect) override;
    // Logged only (the windows' and controls' calls).
    void ClearArea(const RRect16& rect) override;
    void InvertArea(const RRect16& rect) override;
    void FillRectColor(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue) override;
    // Logged only (the dim pattern is the platform's).
    void GrayArea(const RRect16& rect) override;
    // Logged only.
    void CopyFromPort(RPort& other, const RRect16& rect) override;
    // Logged only (the tab buttons' faces).
    void FillRoundedRect(const RRect16& rect, std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                         std::int16_t corner) override;
    void OutlineRoundedRect(const RRect16& rect, std::int16_t corner) override;
    void DrawTextInRect(const RRect16& rect, const RString& text, std::int16_t justification,
                        std::int16_t options) override;
    std::int16_t TextWidth(const RString& text) override;
    void SetFont(const RTextStyle& style) override;
    void DrawImage(RImage& image, const RRect16& source, const RRect16& destination, std::int16_t mode) override;
    RImage* AttachImage(RImage* image, std::int16_t originH, std::int16_t originV) override;
    bool HasImage() override;
    void PutPixel(std::int16_t h, std::int16_t v, const RColorRGB16& color) override;
    // Logged only: "FillPolygon h v h v ... rrrr gggg bbbb" and "ResetBrush".
    void FillPolygon(const RPolygon& polygon, std::uint16_t red, std::uint16_t green, std::uint16_t blue) override;
    void ResetBrush() override;

    // The width the metric gives a text in the current font.
    std::int16_t MetricWidth(std::int32_t bytes) const;
    std::vector<std::string> log;

private:
    void Log(const std::string& line) { log.push_back(line); }
    void Plot(std::int32_t h, std::int32_t v);
    void Line(std::int32_t fromH, std::int32_t fromV, std::int32_t toH, std::int32_t toV);
    RTestImage* target_ = nullptr;
    RPoint16 origin_;
    RPoint16 pen_;
    RTextStyle font_;
};

// What a test dialog template was given; the platform keeps it after the
// template is deleted.
struct RTestDialogRecord {
    // The item texts as of the last Run, with the SetItemText calls since.
    std::vector<std::string> itemTexts;
    // "run modal", "run modeless", "close", "set 2 text".
    std::vector<std::string> log;
    bool deleted = false;
};

// A dialog template that keeps the item texts it was given and answers Run
// from the platform's script.
class RTestPlatform;
class RTestDialogTemplate final : public RDialogTemplate {
public:
    RTestDialogTemplate(RTestPlatform& platform, RMacDialog& dialog, RTestDialogRecord& record)
        : platform_(platform), dialog_(dialog), record_(record) {}
    ~RTestDialogTemplate() override { record_.deleted = true; }

    std::int16_t Run(bool modal) override;
    void Close() override;
    void SetItemText(std::int16_t item, const RString& text) override;

private:
    RTestPlatform& platform_;
    RMacDialog& dialog_;
    RTestDialogRecord& record_;
};

// A file specification over the stand-in's file calls and core's file streams,
// on real files: it creates exclusively (CreateNew), renames over an existing
// file in one step, refuses to make a read-only file writable (-45), and
// answers the free sectors and sector size the platform sets.
class RTestFile final : public RFile {
public:
    void SetPath(const RString& path, bool folder) override;
    void Assign(const RFile& other) override;
    std::int16_t MaxNameLength() override { return maxNameLength; }
    void CloseStream() override;
    void Create() override;
    void Delete() override;
    RFileStream* OpenStream(std::int32_t bufferSize, std::int16_t access) override;
    bool Exists() override;
    std::int32_t GetSize() override;
    void GetPath(RString& path) override { path = path_; }
    void GetName(RString& name) override;
    void GetFolderPath(RString& path) override;
    void GetBaseName(RString& name) override;
    void SetBaseName(const RString& name) override;
    void GetFullPath(RString& path) override { path = path_; }
    void SetExtension(const RString& extension) override;
    std::int32_t GetSizeOrZero() override;
    void Sync() override {}
    bool SameFile(RFile& other) override;
    void Rename(const RString& path) override;
    std::uint32_t ExtensionCode() override;
    void SetExtensionCode(std::uint32_t code) override;
    RFourCharCode GetTag() override { return tag_; }
    void SetTag(RFourCharCode tag) override { tag_ = tag; }
    void SetPermission(std::int16_t mode) override;
    RFileStream* OpenedStream() override { return stream_.get(); }
    RFileStream* OpenedWriteStream() override { return stream_.get(); }
    std::int16_t GetPermission() override { return permission_; }
    bool IsFolder() override { return FolderFlag(); }
    RFile* NewDataFileSpec() override;
    // ---- Documents' files.
    bool CreateNew() override;
    std::uint32_t BytesPerSector() override;
    std::uint32_t FreeSectors() override;

    std::int16_t maxNameLength = 250;

private:
    // Positions of the name's start and of the extension's dot (0-based; the
    // dot at the path's length when there is none).
    std::int32_t NameStart() const;
    std::int32_t DotAt() const;
    RString255 path_;
    RFourCharCode tag_;
    std::int16_t permission_ = 0;
    std::unique_ptr<RFileStream> stream_;
};

// The scripted shell: hands out the platform's events, answers its start
// and memory questions, file dialogs and frame, and logs its calls in the
// platform's shellLog. The application that made it owns it.
class RTestShell final : public RShell {
public:
    explicit RTestShell(RTestPlatform& platform);
    ~RTestShell() override;

    // The platform's frontWindow.
    RWindow* FrontmostWindow() override;
    RWindow* FrontWindow() override;
    void FrameResized(const RRect16& insets) override;
    bool OpenFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type, bool flag,
                        std::int16_t filter, void* filterData, std::int16_t option) override;
    // Logs "save dialog <number> <the file's name>", then what each hook
    // given answers (the options hook at stage 2, the item hook at stage 1
    // with the chosen path).
    bool SaveFileDialog(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                        RSaveOptionsHook optionsHook, void* optionsData, RSaveItemHook itemHook,
                        void* itemData) override;
    void NotifyTwo(std::intptr_t, std::intptr_t) override {}
    // The next scripted event; with the script at its end, the run's end
    // (the application's quitting flag) and nil.
    REvent* FetchEvent(std::int16_t wait) override;
    void WindowMenuCommand(std::int16_t number) override;
    void Init() override;
    void SystemColorsChanged() override;
    void Shutdown() override;
    bool MayStart() override;
    void FillLookAndFeel(RLookAndFeel& record) override;
    void NotifyNone() override {}
    void ShowFrame() override;
    void LayoutFrame(const RRect16& rect, bool flag) override;
    void GetFrameNormalRect(RRect16& rect) override;
    void GetFrameClientRect(RRect16& rect) override;
    void SetFrameState(std::int16_t state) override;
    std::int16_t FrameState() override;
    RFile* ProgramFileSpec() override;
    RFile* WorkingFileSpec() override;
    void VersionNumbers(std::int16_t& major, std::int16_t& minor) override;
    void VersionString(RString& text) override;
    std::int16_t MemoryStatus(bool starting) override;
    void DispatchPlatformEvent(REvent& event) override;
    void NotifyOne(std::intptr_t value) override;

private:
    void Log(const std::string& line);
    RTestPlatform& platform_;
    std::unique_ptr<RFile> program_;
    std::unique_ptr<RFile> working_;
};

// ---- Documents: the windows and menus that documents and the recent-file
// items reach through documents/document_services.h, installed for the
// object's lifetime. Windows are records handed out as RWindow pointers (the
// documents only pass them back); a closed window leaves its document as a
// real one does when it is destroyed. Menus are item lists by id.
class RDocument;
struct RTestDocumentWindow {
    std::int32_t number = 0;
    std::string title;
    bool visible = true;
    bool showsOnOpen = true;
    bool active = false;
    bool closed = false;
    RDocument* document = nullptr;
    std::int16_t windowMenuItem = 0;
};
struct RTestMenuItem {
    std::string text;
    std::int32_t command = 0;
    bool separator = false;
    bool enabled = false;
};
class RTestDocumentServices {
public:
    RTestDocumentServices();
    ~RTestDocumentServices();
    RTestDocumentServices(const RTestDocumentServices&) = delete;
    RTestDocumentServices& operator=(const RTestDocumentServices&) = delete;

    // A new window (numbered from 1) attached to the document: AddWindow and,
    // as a real window does, the document's name as its title.
    RWindow* NewWindow(RDocument* document, bool visible = true);
    RTestDocumentWindow& Record(RWindow* window);
    // "show 1", "close 2", "select 1", "title 1 <text>", "redraw 1", "forget 1".
    std::vector<std::string> log;
    std::map<std::int16_t, std::vector<RTestMenuItem>> menus;
    // The commands enabled since the last clear.
    std::set<std::int32_t> enabledCommands;
    // The texts of a menu's items, separators as "-".
    std::vector<std::string> MenuTexts(std::int16_t menuId) const;

    static RTestDocumentServices* Current();

private:
    std::deque<RTestDocumentWindow> windows_;
    RTestDocumentServices* previous_ = nullptr;
    std::unique_ptr<struct RSavedDocumentSlots> saved_;
};

// Dialog base units that the platform answers while the object lives.
class RDialogBaseUnitsScope {
public:
    RDialogBaseUnitsScope(std::int16_t width, std::int16_t height) { Set(width, height); }
    void Set(std::int16_t width, std::int16_t height) {
        width_ = width;
        height_ = height;
    }

private:
    static void Answer(std::int16_t& width, std::int16_t& height) {
        width = width_;
        height = height_;
    }
    static inline std::int16_t width_ = 8;
    static inline std::int16_t height_ = 16;
    RSeamOverride<seam::GetDialogBaseUnitsFn> slot_{seam::GetDialogBaseUnits, Answer};
};

// ---- Native windows ----------------------------------------------------------
// The native window of a framework window: it records what it is told as
// lines ("dirty t l b r" and "clean ..." in the window's coordinates, the
// port rectangle moved by the drawing origin, "scroll t l b r dh dv", "origin h v",
// "clip t l b r", "offset clip h v", "exclude ...", "set clip ...", "show 1
// 0" (visible, activate), "move t l b r", "front", "title <text>", "update
// now", "begin paint", "end paint", "grow box ...", "floating 1"), keeps its
// title, visibility, update region (the enclosing rectangle of what is marked
// dirty; a clean rectangle that covers it clears it, so does EndRepaint),
// clip and a recording port, and converts screen points by screenOrigin.
class RTestNativeWindow final : public RNativeWindow {
public:
    RTestNativeWindow(RTestPlatform& platform, const RWindowAttributes& attributes, RWindow& window);
    ~RTestNativeWindow() override;

    void ScrollArea(const RRect16& rect, std::int16_t dh, std::int16_t dv) override;
    void MarkDirty(const RRect16& rect) override;
    void MarkClean(const RRect16& rect) override;
    void SetDrawingOrigin(std::int16_t h, std::int16_t v) override;
    void SetShowState(bool visible, bool activate) override;
    void ContentRect(RRect16& rect) override;
    void MoveAndSize(const RRect16& rect) override;
    void SetTitle(const RString& title) override;
    void GetTitle(RString& title) override;
    bool IsVisible() override { return visible; }
    void BringToFront() override;
    void ClipToRect(const RRect16& rect) override;
    void ExcludeRect(const RRect16& rect) override;
    void OffsetClip(RPoint16 offset) override;
    void ClipBounds(RRect16& rect) override { rect = clip; }
    void SetClipRect(const RRect16& rect) override;
    void UpdateRect(RRect16& rect) override { rect = update; }
    void UpdateNow() override;
    void BeginRepaint() override;
    void RestoreRepaintClip() override {}
    void EndRepaint() override;
    void DrawGrowBox(const RRect16& rect) override;
    void ScreenToLocal(RPoint16& point) override;
    void LocalToScreen(RPoint16& point) override;
    void SetFloatingState(bool floating) override;
    // "parent frame" or "parent desktop".
    void SwitchParent(bool toFrame) override;
    RPort* DrawingPort() override { return &port; }

    RWindow& window;
    std::vector<std::string> log;
    bool visible = false;
    RRect16 update;
    RRect16 clip{-32767, -32767, 32767, 32767};
    RPoint16 origin;
    // Where the window's local (0, 0) lies on the screen.
    RPoint16 screenOrigin;
    RTestPort port;

private:
    void Log(const std::string& line) { log.push_back(line); }
    RRect16 ToWindow(const RRect16& rect) const;
    RTestPlatform& platform_;
    RString255 title_;
};

class RTestPlatform {
public:
    RTestPlatform();
    ~RTestPlatform();
    RTestPlatform(const RTestPlatform&) = delete;
    RTestPlatform& operator=(const RTestPlatform&) = delete;

    // The installed platform (nil when none).
    static RTestPlatform* Current();

    // What the next modal dialogs answer, first first; 1 when empty.
    std::deque<std::int16_t> dialogAnswers;
    // Raised by the next dialog Run when not 0.
    std::int16_t dialogRunFailure = 0;
    // NewPlatformDialog answers nil while set.
    bool refuseDialogs = false;
    std::uint16_t modifierKeys = 0;
    // One record per dialog template made, in order.
    std::deque<RTestDialogRecord> dialogs;
    // Scripted input: what the button, mouse and modifier queries answer now
    // (a test sets them step by step).
    bool buttonDown = false;
    RPoint16 mousePosition;
    // Each mouse query takes the next position of the script into
    // mousePosition, each query of whether the button is still down the next
    // answer into buttonDown; an empty script leaves them as they are.
    std::deque<RPoint16> mouseScript;
    std::deque<bool> buttonScript;
    // "show h v text" and "hide", one line per tooltip call.
    std::vector<std::string> toolTipLog;
    std::int32_t portsMade = 0;
    std::int32_t imagesMade = 0;
    // Allocate calls of test images (each resource read and conversion makes one).
    std::int32_t imageAllocations = 0;
    std::int32_t filesMade = 0;

    // ---- The scripted shell.
    // The events FetchEvent hands out, first first (the platform's until
    // then); a nil entry is a turn without an event. Once the script is
    // empty the run ends.
    std::deque<REvent*> events;
    // The wait value of every FetchEvent.
    std::vector<std::int16_t> waits;
    bool mayStart = true;
    // What MemoryStatus answers at start (true) and afterwards.
    std::int16_t startMemoryStatus = 0;
    std::int16_t memoryStatus = 0;
    RRect16 frameRect{20, 20, 748, 1004};
    RRect16 frameClientRect{0, 0, 768, 1024};
    std::int16_t frameState = 2;
    // The program's path; empty: "kestrin.exe" in the temporary folder. The
    // working file is the program unless set.
    std::string programPath;
    std::string workingPath;
    // What the Open and Save dialogs answer, first first: the chosen path
    // and type (a type of 0 keeps the one offered); an empty path or an
    // empty script is a cancel.
    struct RFileAnswer {
        std::string path;
        std::uint32_t type = 0;
    };
    std::deque<RFileAnswer> openAnswers;
    std::deque<RFileAnswer> saveAnswers;
    // The shell's calls and the services it stands beside (cursor, help,
    // the missing-file message), one line each: "init", "look and feel",
    // "may start", "memory status 1", "colors", "show frame", "fetch 10",
    // "cursor 1", "help 150", "missing <path>", "shutdown", ...
    std::vector<std::string> shellLog;
    // The number of shells made, and of shells deleted.
    std::int32_t shellsMade = 0;
    std::int32_t shellsDeleted = 0;
    // NewPlatformShell answers nil while set.
    bool refuseShell = false;
    // A folder of its own, made on first use and removed with the platform.
    const std::string& TemporaryFolder();
    // The command-line document handed to the application at start; empty when none.
    std::string commandLineDocument;

    // ---- Native windows (the windows' doubles).
    // The native windows alive, oldest first; how many were made and deleted.
    std::vector<RTestNativeWindow*> nativeWindows;
    std::int32_t windowsMade = 0;
    std::int32_t windowsDeleted = 0;
    // NewPlatformWindow answers nil while set.
    bool refuseWindows = false;
    // What the shell answers as its front window.
    RWindow* frontWindow = nullptr;
    // The desktop and the frame's client area (GetDesktopBounds, GetMDIClientRect).
    RRect16 desktopRect{0, 0, 768, 1024};
    RRect16 mdiClientRect{0, 0, 700, 1000};
    // The native window of a framework window; nil when it has none.
    RTestNativeWindow* NativeWindowOf(const RWindow& window) const;

    // ---- Menu bars, pop-up menus and the printer (test_menus.h).
    RTestMenuDoubles menus;

    // ---- The clipboard (test_clipboard.h).
    RTestClipboardStore clipboard;

    // ---- Native controls and text edits (test_controls.h).
    RTestControlDoubles controls;

    // ---- The colour dialog (test_color_dialog.h): scripted colours or a cancel.
    RTestColorDialog colorDialog;

    // ---- Documents' files: what every test file answers for the room on its disk.
    std::uint32_t freeSectors = 1u << 20;
    std::uint32_t sectorSize = 512;

private:
    static RNativeWindow* NewTestWindow(const RWindowAttributes& attributes, RWindow& window);
    static void TestDesktopBounds(RRect16& rect);
    static void TestMDIClientRect(RRect16& rect);
    RSeamOverride<seam::NewPlatformWindowFn> window_{seam::NewPlatformWindow, NewTestWindow};
    RSeamOverride<seam::GetRectFn> desktop_{seam::GetDesktopBounds, TestDesktopBounds};
    RSeamOverride<seam::GetRectFn> mdiClient_{seam::GetMDIClientRect, TestMDIClientRect};
    RSeamOverride<seam::NewPlatformDirIteratorFn> dirIterator_{seam::NewPlatformDirIterator, NewTestDirIterator};

    std::string temporaryFolder_;
    RSeamOverride<seam::NewPlatformDialogFn> dialog_;
    RSeamOverride<seam::NewPlatformPortFn> port_;
    RSeamOverride<seam::NewPlatformImageFn> image_;
    RSeamOverride<seam::NewPlatformFileSpecFn> file_;
    RSeamOverride<seam::GetModifierKeysFn> modifiers_;
    RSeamOverride<seam::ButtonQueryFn> leftButton_;
    RSeamOverride<seam::ButtonQueryFn> stillDown_;
    RSeamOverride<seam::GetMouseScreenPositionFn> mouse_;
    RSeamOverride<seam::ShowToolTipFn> showTip_;
    RSeamOverride<seam::HideToolTipFn> hideTip_;
    RSeamOverride<seam::NewPlatformShellFn> shell_;
    RSeamOverride<seam::SetCursorByIdFn> cursor_;
    RSeamOverride<seam::ShowHelpFn> help_;
    RSeamOverride<seam::ShowMissingDataFileMessageFn> missing_;
    RSeamOverride<seam::TakeCommandLineDocumentFn> commandLine_;
    RTestPlatform* previous_ = nullptr;
};

// A CurrentTicks that moves on by one at every read, for the code that
// busy-waits on the clock; installed for its own lifetime.
class RSteppingTicks {
public:
    RSteppingTicks();
    std::uint32_t Reads() const;

private:
    RSeamOverride<seam::CurrentTicksFn> ticks_;
};
