// The application's event dispatch, menu commands, failure reports, file
// types and file dialogs, and its documents and windows lists.
#include <memory>

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/documents/clipboard_services.h"
#include "framework/documents/document.h"
#include "framework/documents/document_services.h"
#include "framework/documents/mac_dialog.h"
#include "framework/documents/menus.h"
#include "framework/documents/printable_document.h"
#include "framework/handlers/application.h"
#include "framework/handlers/behavior.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/standard_commands.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/shell.h"
#include "framework/seams.h"
#include "framework/views/key_codes.h"

namespace {

constexpr std::int16_t kDefaultArrowCursor = 1;
constexpr std::uint32_t kFileTypesType = FourCharCode("FTYP");
// The longest display name of a file type, without its NUL.
constexpr std::int32_t kFileTypeNameMax = 31;
// The smallest entry: type, an empty name's NUL and the two counts.
constexpr std::int32_t kSmallestFileTypeEntry = 4 + 1 + 2 + 2;

// Edges are half-open: left and top belong to the rectangle, right and bottom do not. With left 0
// and right 100, h 99 is inside and h 100 is outside.
bool InRect(const RRect16& rect, RPoint16 point) {
    return point.h >= rect.left && point.h < rect.right && point.v >= rect.top && point.v < rect.bottom;
}

// A count of the resource's 32-bit values, checked against what is left.
std::int32_t ReadValueCount(RResourceDataStream& stream) {
    // The 16 bits are taken as signed, so 0xFFFF reads as -1 and is refused. The product is
    // compared in 64 bits, and an accepted count is at most 32767, so callers can multiply it by 4
    // in 32 bits without overflow.
    std::uint16_t raw = 0;
    stream.ReadBigEndianShort(raw);
    const std::int32_t count = static_cast<std::int16_t>(raw);
    if (count < 0 || std::int64_t{count} * 4 > stream.Remaining()) RaiseError(kErrGeneral, 0);
    return count;
}

// An extension code as the file types keep it: the fourth character always
// goes, the third and the second when they are blanks.
std::uint32_t ExtensionFromResource(std::uint32_t code) {
    // 'TXT ' (0x54585420) becomes 0x54585400. 'C' with three blanks (0x43202020) becomes
    // 0x43202000, then 0x43200000, then 0x43000000. A blank second character is cleared without
    // touching the third, so 0x41204243 gives 0x41004200.
    code &= 0xFFFFFF00u;
    if (((code >> 8) & 0xFF) == ' ') code &= 0xFFFF0000u;
    if (((code >> 16) & 0xFF) == ' ') code &= 0xFF00FFFFu;
    return code;
}

// An entry is a four-character type, a NUL-terminated name, a counted list of 32-bit values that
// is passed over, and a counted list of extensions. The unique_ptr frees a half-read entry when a
// read or a check raises, so the list receives complete entries.
void ReadFileTypeEntry(RResourceDataStream& stream, RFileTypeList& list) {
    auto type = std::make_unique<RFileType>();
    std::uint32_t code = 0;
    stream.ReadFourCharCode(code);
    type->SetType(RFourCharCode(code));
    RString31 name;
    for (;;) {
        char c = 0;
        stream.ReadChar(c);
        if (c == 0) break;
        // The check comes after the NUL test and before the append. A name of exactly 31
        // characters therefore passes, and a 32nd character raises instead of running past the
        // string's capacity.
        if (name.Length() == kFileTypeNameMax) RaiseError(kErrGeneral, 0);
        name.AppendChar(static_cast<std::uint8_t>(c));
    }
    type->SetName(name);
    // The bytes must be skipped even though the values are not kept, since the extension count
    // follows directly after them. ReadValueCount has already made sure that this many bytes are
    // left.
    stream.SkipBytes(ReadValueCount(stream) * 4);
    const std::int32_t extensions = ReadValueCount(stream);
    for (std::int32_t i = 0; i < extensions; ++i) {
        std::uint32_t extension = 0;
        stream.ReadBigEndianLong(extension);
        type->AddExtension(ExtensionFromResource(extension));
    }
    list.Add(std::move(type));
}

// Pointer lists hold void pointers, so FreeAll needs this cast back to RFile for the right
// destructor to run.
void DeleteFile(void* file) { delete static_cast<RFile*>(file); }

}  // namespace

// ---- Dispatch -----------------------------------------------------------------------

void RApplication::DispatchEvent(REvent& event) {
    // The first enabled behavior sees the event before the application does, and a true result
    // from PreviewEvent keeps it from HandleEvent. The caller must not touch the event afterwards
    // if it was marked to be freed when done.
    RGuarded(
        [&] {
            RBehavior* behavior = FirstEnabledBehavior();
            if (!behavior || !behavior->PreviewEvent(event)) HandleEvent(&event);
            // The flag is read after handling because handlers change it: a menu command or key up
            // sets it, an update or menu set-up clears it.
            if (event.MenuUpdate()) RequestMenuSetup();
        },
        [&](RFailureFrame& frame) {
            // The event has no other owner: it goes on a failure too.
            if (event.ShouldFreeWhenDone()) delete &event;
            // The event may already be deleted here, so its menu flag cannot be consulted and the
            // set-up is requested in any case. RTryCatch keeps a failure of that request from
            // replacing the one being reported.
            RTryCatch([&] { RequestMenuSetup(); });
            RaiseError(frame.error, frame.message);
        });
    if (event.ShouldFreeWhenDone()) delete &event;
}

void RApplication::HandleEvent(REvent* event) {
    if (!event) return;
    // The numeric value is needed for the range test below, which runs ahead of the switch; a kind
    // from 5 to 13 never reaches the cases.
    const auto kind = static_cast<std::int32_t>(event->kind);
    // Mouse downs and the window events 5 to 13 go to the event's window.
    if (event->kind == REventKind::kMouseDown || (kind >= 5 && kind <= 13)) {
        HandleWindowEvent(*event);
        return;
    }
    switch (event->kind) {
    case REventKind::kMenuCommand: HandleMenuCommandEvent(*event); break;
    case REventKind::kMouseUp: break;
    case REventKind::kKeyDown:
    case REventKind::kAutoKey: HandleKeyDown(*event); break;
    case REventKind::kKeyUp: HandleKeyUp(*event); break;
    case REventKind::kUpdate:
    case REventKind::kIconicUpdate: HandleUpdate(*event); break;
    case REventKind::kWindowActivated:
    case REventKind::kWindowDeactivated: HandleActivateEvent(*event); break;
    case REventKind::kMouseMoved: HandleMouseMoved(*event); break;
    case REventKind::kCursorUpdate:
        // Cleared before the cursor is adjusted, so a request made during the adjustment can queue
        // a new event.
        cursorUpdatePending_ = false;
        AdjustCursor();
        break;
    case REventKind::kApplicationActivated:
    case REventKind::kApplicationDeactivated: HandleAppActivation(*event); break;
    case REventKind::kDisplaySizeChanged: HandleDisplayChange(*event); break;
    case REventKind::kMenuSetup:
        SetupMenus();
        // Without this, DispatchEvent could answer each menu set-up by requesting another one.
        event->SetMenuUpdate(false);
        break;
    default: HandleUnknownEvent(*event); break;
    }
}

void RApplication::HandleMenuCommandEvent(REvent& event) {
    seam::SetCursorById(kDefaultArrowCursor);
    // A set-up still waiting runs first, so the command meets current enabling.
    if (TakeQueuedEvents(REventKind::kMenuSetup, nullptr) > 0) SetupMenus();
    // The target is fetched after any pending set-up has run. A command that it does not allow is
    // dropped here without an alert, and the menu flag stays as it was.
    REventHandler* target = GetTarget();
    if (target->AllowsCommand(event.command)) {
        target->DispatchMenuCommand(event.command);
        event.SetMenuUpdate(true);
    }
}

// One table, built on the first call and shared by reference, links the application to the window
// code. A slot may be empty, so test it before calling through it, as the callers here do.
RWindowSlots& WindowSlots() {
    static RWindowSlots slots;
    return slots;
}

void RApplication::HandleWindowEvent(REvent& event) {
    // While something is modal, an event for a window other than ModalWindow() ends here with a
    // beep and is not passed on.
    if (IsModal() && event.window != ModalWindow()) {
        Beep(10);
        return;
    }
    if (event.window && WindowSlots().handleEvent) WindowSlots().handleEvent(*event.window, event);
    else HandleUnknownEvent(event);
}

void RApplication::HandleKeyDown(REvent& event) {
    REventHandler* target = GetTarget();
    // Control keys take their own route and return early, so neither the AllowsCommand test nor
    // the cursor adjustment below applies to them.
    if (event.IsControlKeyDown()) {
        target->DispatchControlKey(event);
        return;
    }
    if ((event.character != 0 || event.keyCode != 0) && target->AllowsCommand(event.command))
        target->DispatchKeyDown(event);
    AdjustCursor();
}

void RApplication::HandleKeyUp(REvent& event) {
    // Set before the dispatch, so a change that the target makes to the flag is what DispatchEvent
    // later reads.
    event.SetMenuUpdate(true);
    GetTarget()->DispatchKeyUp(event);
    AdjustCursor();
}

void RApplication::HandleUpdate(REvent& event) {
    // Redrawing is no reason to set the menus up again, so the flag is cleared before painting.
    event.SetMenuUpdate(false);
    if (event.window && WindowSlots().paint) WindowSlots().paint(*event.window, event.kind == REventKind::kIconicUpdate);
    else HandleUnknownEvent(event);
}

void RApplication::HandleActivateEvent(REvent& event) {
    const RWindowSlots& slots = WindowSlots();
    // The window goes to isListed as a bare pointer and is dereferenced only once that has
    // accepted it. Keep this order: activate takes a reference and needs a live window.
    if (event.window && slots.isListed && slots.activate && slots.isListed(event.window))
        slots.activate(*event.window, event.kind == REventKind::kWindowActivated);
    else
        HandleUnknownEvent(event);
}

void RApplication::HandleMouseMoved(REvent& event) {
    // A move with either button held is ignored. Otherwise the handlers from the target along the
    // NextHandler chain get idle time first, and then the cursor is settled: by the window if it
    // is listed and its slot returns true, else as the arrow.
    if (event.leftButton || event.rightButton) return;
    for (REventHandler* handler = GetTarget(); handler; handler = handler->NextHandler())
        handler->HandleIdle(kIdleContinues);
    const RWindowSlots& slots = WindowSlots();
    if (event.window && slots.isListed && slots.adjustCursor && slots.isListed(event.window) &&
        slots.adjustCursor(*event.window, event.where, false, &event))
        return;
    seam::SetCursorById(kDefaultArrowCursor);
}

void RApplication::HandleAppActivation(REvent& event) {
    // For activation events the character field carries a yes-or-no flag, which SetActive hands on
    // to the clipboard.
    SetActive(event.kind == REventKind::kApplicationActivated, event.character != 0);
}

void RApplication::HandleDisplayChange(REvent& event) {
    // The old size is saved before the fields change, as displayChanged needs both. If 1024 is
    // stored and 1024 arrives, 1025 is stored; a further 1024 then differs and is stored as it is.
    const RPoint16 old{displayWidth_, displayHeight_};
    // The same width as stored still counts as a change: it is stored one higher.
    displayWidth_ = event.globalWhere.h == displayWidth_ ? static_cast<std::int16_t>(displayWidth_ + 1)
                                                         : event.globalWhere.h;
    displayHeight_ = event.globalWhere.v;
    // Both slots receive the stored size, including a width raised by one, and displayChanged runs
    // before the docks are laid out.
    if (WindowSlots().displayChanged) WindowSlots().displayChanged(old, {displayWidth_, displayHeight_});
    if (WindowSlots().relayoutDocks) WindowSlots().relayoutDocks({displayWidth_, displayHeight_});
}

// Chooses the cursor by mouse position instead of by an event. The window under the mouse decides
// first; if it declines, the arrow is set only within the frame's client area, and elsewhere the
// cursor is left alone.
void RApplication::AdjustCursor() {
    RPoint16 mouse;
    seam::GetMouseScreenPosition(mouse);
    if (RWindow* window = seam::FindWindowAtPoint(mouse))
        if (WindowSlots().adjustCursor && WindowSlots().adjustCursor(*window, mouse, true, nullptr)) return;
    RRect16 client;
    shell_->GetFrameClientRect(client);
    if (InRect(client, mouse)) seam::SetCursorById(kDefaultArrowCursor);
}

void RApplication::RequestCursorUpdate() {
    // At most one cursor update waits at a time; HandleEvent clears the flag when that update is
    // handled.
    if (cursorUpdatePending_) return;
    RGuarded(
        [&] {
            auto* event = new REvent(this);
            event->kind = REventKind::kCursorUpdate;
            event->time = 0;
            QueueCommand(event);
            // Set only after queueing has succeeded. A failure leaves it false, so a later request
            // can try again instead of waiting for an event that was never queued.
            cursorUpdatePending_ = true;
        },
        [&](RFailureFrame& frame) {
            // Running out of memory is swallowed, since a missed cursor update can be requested
            // again. Other failures go on to the caller.
            if (frame.error != kErrNoMemory) RaiseError(frame.error, frame.message);
        });
}

void RApplication::SetupMenus() {
    if (!IsActive()) return;
    // Everything starts disabled and the target's handlers then enable what applies, so a command
    // that no handler enables stays disabled. EnableSubmenuItems must come after the dispatch for
    // the same reason. An inactive application leaves its menus untouched.
    DisableAllMenuItems();
    // The toolbars collect the commands' states with the bar, not with a
    // context menu's pop-up bar.
    const RApplicationUnitSlots& slots = ApplicationUnitSlots();
    // Both slots are required, so that an update which is begun can also be ended.
    const bool toolbars = !PopUpMenuBar() && slots.beginToolEnableUpdate && slots.endToolEnableUpdate;
    if (toolbars) slots.beginToolEnableUpdate();
    SetUndoText(true, -1);
    GetTarget()->DispatchSetupMenus();
    EnableSubmenuItems();
    if (toolbars) slots.endToolEnableUpdate();
}

void RApplication::SetupMenusAfter(REvent& event) {
    if (event.MenuUpdate()) SetupMenus();
}

bool RApplication::ProcessKeyDown(REvent& event) {
    // The help key opens help directly and other keys go to the shell. The result is true in both
    // cases.
    if (event.character == kKeyHelp)
        seam::ShowHelp(kMenuHelpFirst, 0);
    else
        shell_->DispatchPlatformEvent(event);
    return true;
}

// Returns true when the number is dealt with here and otherwise gives the base class's answer.
// Recent files and Window menu items are tried before the fixed commands, and one that is declined
// falls through to the tests below.
bool RApplication::ProcessMenuCommand(std::int32_t number) {
    if (number >= kMenuItemCommandBase &&
        HandleRecentFileCommand(static_cast<std::int16_t>((number - kMenuItemCommandBase) >> 8),
                                static_cast<std::int16_t>(number & 0xFF)))
        return true;
    // An item of the Window menu that a window holds shows that window.
    constexpr std::int32_t kWindowMenuItems = 0x8000 + kWindowMenuId * 256;
    // The result is meaningful only within the range tested next: kWindowMenuItems + 3 gives item
    // 3, and items 1 to 255 are accepted. A firstWindowItem_ of -1 removes the lower limit that
    // keeps the menu's other items out.
    const auto windowItem = static_cast<std::int16_t>(number - kWindowMenuItems);
    if (number > kWindowMenuItems && number < kWindowMenuItems + 256 &&
        (firstWindowItem_ == -1 || windowItem >= firstWindowItem_) && WindowSlots().showWindowOfMenuItem &&
        WindowSlots().showWindowOfMenuItem(windowItem))
        return true;
    if (number == kCommandAbout) {
        QueueCommand(new RAboutCommand(number));
    } else if ((number >= kCommandNewFirst && number <= kCommandNewLast) || number == kCommandNewExtra) {
        QueueCommand(new RNewDocumentCommand(number));
    } else if (number >= kCommandOpenFirst && number <= kCommandOpenLast) {
        RPtrList files;
        RFourCharCode type;
        RGuarded(
            [&] {
                // When the user cancels, no command is queued, yet the number still counts as
                // handled.
                if (ChooseFilesToOpen(number, &files, type, 0, this, 0))
                    QueueCommand(new ROpenDocumentsCommand(number, &files, type.code));
            },
            [&](RFailureFrame& frame) {
                // This function owns the records in the list, so they are freed before the failure
                // is passed on.
                files.FreeAll(DeleteFile);
                RaiseError(frame.error, frame.message);
            });
        // The command keeps copies of its own.
        files.FreeAll(DeleteFile);
    } else if (number == kCommandTogglePanel) {
        TogglePanelWindow();
    } else if (number == kCommandToolbarsDialog && WindowSlots().runToolbarsDialog) {
        WindowSlots().runToolbarsDialog();
    } else if (number == kCommandClose && FrontWindow() && WindowSlots().requestClose) {
        // Without a front window Close goes on as any other number.
        WindowSlots().requestClose(*FrontWindow());
    } else if (number == kCommandQuit) {
        QueueCommand(new RQuitCommand(number));
    } else if (number == kCommandCascade || number == kCommandTile || number == kCommandArrangeIcons ||
               number == kCommandWindowArrangement) {
        QueueCommand(new RWindowMenuCommand(number));
    } else if (number == kCommandApplicationHook) {
        ApplicationHook();
    } else {
        // Help is shown, and the number goes on as every other does.
        if (number >= kMenuHelpFirst && number <= kMenuHelpLast)
            seam::ShowHelp(static_cast<std::int16_t>(number), 0);
        // Help numbers also arrive here after their topic has been shown, so the base class still
        // gets to process them.
        return RCommandHandler::ProcessMenuCommand(number);
    }
    return true;
}

void RApplication::SetActive(bool active, bool flag) {
    // Stored first, so the three notifications below run with the new state already in place.
    active_ = active;
    ActivationChanged(active);
    CancelToolTip(active);
    ClipboardActivationChanged(active, flag);
}

bool RApplication::IsModal() {
    // ModalWindow() alone is not enough, as the window it returns need not be modal; the isModal
    // slot decides. Native dialogs are asked about separately.
    if (RWindow* window = ModalWindow(); window && WindowSlots().isModal && WindowSlots().isModal(*window)) return true;
    return seam::IsNativeModalDialogUp();
}

void RApplication::RefreshWindows(bool all) {
    if (WindowSlots().invalidateAll) WindowSlots().invalidateAll(all);
}

void RApplication::UpdateAllWindows() {
    if (WindowSlots().updateAll) WindowSlots().updateAll();
}
RWindow* RApplication::FrontWindow() { return shell_->FrontmostWindow(); }
// This is the shell's FrontWindow(), whereas the application's FrontWindow() above is the shell's
// FrontmostWindow(). The two are not interchangeable.
RWindow* RApplication::ModalWindow() { return shell_->FrontWindow(); }
void RApplication::WindowMenuCommand(std::int32_t number) {
    shell_->WindowMenuCommand(static_cast<std::int16_t>(number));
}

// ---- Text markers -------------------------------------------------------------------

bool RApplication::ParseReplaceMarkers(RString& text, std::int32_t& start, std::int32_t& fixedLength) {
    // Removes the markers and reports where the marked part starts, counting from 1, and how many
    // characters lie outside it. An empty text counts as marked throughout.
    if (text.IsEmpty()) {
        start = 1;
        fixedLength = 0;
        return true;
    }
    const std::int32_t open = text.Find(RString15("<<<"), 1);
    if (open == 0) {
        // A start of 0 means that there is no marked part, and ReplaceMarkedPart refuses it.
        // fixedLength is not written in this case.
        start = 0;
        return false;
    }
    text.Delete(open, 3);
    start = open;
    const std::int32_t close = text.Find(RString15(">>>"), 1);
    if (close == 0) {
        // Without a closing marker the marked part runs to the end: "ab<<<X" becomes "abX" with
        // start 3 and fixedLength 2.
        fixedLength = start - 1;
    } else {
        text.Delete(close, 3);
        // "ab<<<X>>>cd" is "abX>>>cd" once the opening marker is gone, so start is 3 and close is
        // 4. The text becomes "abXcd" and fixedLength is 5 - 4 + 3 = 4, the length of "ab" and
        // "cd".
        fixedLength = text.Length() - close + start;
    }
    return true;
}

bool RApplication::ReplaceMarkedPart(RString& text, const RString& replacement, std::int32_t start,
                                     std::int32_t fixedLength) {
    if (start <= 0) return false;
    if (fixedLength == 0) {
        text = replacement;
        return true;
    }
    // What exceeds the fixed length is the current marked part. For "abXcd" with start 3 and
    // fixedLength 4, one character goes, and inserting "12" gives "ab12cd". The same start and
    // fixedLength stay valid for the next replacement, whatever its length.
    text.Delete(start, text.Length() - fixedLength);
    text.Insert(replacement, start);
    return true;
}

// ---- Failures and dialogs -------------------------------------------------------------

void RApplication::ReportFailure(std::int16_t error, std::int32_t message) {
    // A cancel by the user is not reported.
    if (IsCancel(error, message)) return;
    RLowMemoryHandler handler = nullptr;
    void* refcon = nullptr;
    MemGetLowMemoryHandler(&handler, &refcon);
    // The low-memory handler is off while the alert is up, so it cannot be called from within the
    // failure report. It is put back on both the normal and the failure path.
    MemSetLowMemoryHandler(nullptr, nullptr);
    RGuarded([&] { ShowErrorAlert(error, message); },
             [&](RFailureFrame& frame) {
                 MemSetLowMemoryHandler(handler, refcon);
                 RaiseError(frame.error, frame.message);
             });
    MemSetLowMemoryHandler(handler, refcon);
}

std::unique_ptr<RMacDialog> RApplication::LoadNamedDialog(std::int16_t which) {
    auto dialog = std::make_unique<RMacDialog>();
    RString255 name;
    GetApplicationName(name);
    // The parameter texts are set before the dialog is loaded. The caller owns the dialog that is
    // returned.
    dialog->SetParamTexts(name, RString255(), RString255());
    dialog->LoadDialog(StartupDialogId(which));
    return dialog;
}

// The temporary pointer keeps the dialog alive until Run returns and then frees it.
void RApplication::About() { LoadNamedDialog(1)->Run(); }

// ---- File types and file dialogs ------------------------------------------------------

void RApplication::ReadFileTypes(std::int16_t id, RFileTypeList* list) {
    RaiseIfNull(list);
    std::unique_ptr<RResourceHandle> handle = FetchResource(kFileTypesType, id);
    RaiseIfNull(handle.get());
    // The stream takes over the handle, so the resource is released with it even when an entry
    // raises.
    RResourceStream stream(std::move(handle));
    std::uint16_t raw = 0;
    stream.ReadBigEndianShort(raw);
    const std::int32_t count = static_cast<std::int16_t>(raw);
    // An entry takes at least 9 bytes, so a count of 10 needs 90 bytes left. This turns down
    // impossible counts early; the entries still check their own contents. If a later entry
    // raises, those already added stay in the list.
    if (count < 0 || std::int64_t{count} * kSmallestFileTypeEntry > stream.Remaining()) RaiseError(kErrGeneral, 0);
    for (std::int32_t i = 0; i < count; ++i)
        ReadFileTypeEntry(stream, *list);
}

void RApplication::GetFileTypes(std::int32_t, RFileTypeList* list) {
    RaiseIfNull(list);
    // The kind is ignored here: one resource supplies the file types for every kind.
    ReadFileTypes(kApplicationFileTypesId, list);
}

void RApplication::ChooseFileType(std::int32_t kind, RFileTypeList* list, RFourCharCode& type, bool& flag) {
    flag = false;
    type = defaultFileType_;
    GetFileTypes(kind, list);
    // The default type is kept if it is a registered kind or appears in the list just read.
    // Otherwise the first entry is used, and an empty list raises. List positions count from 1.
    if (IsRegisteredFileKind(type) || list->FindByType(type)) return;
    if (list->Count() == 0) RaiseError(kErrTooLong, 0);
    type = list->At(1)->GetType();
}

RFile* RApplication::DefaultFileSpec(std::int32_t) {
    // The caller owns the new record; ChooseFilesToOpen puts it in a unique_ptr at once.
    RFile* file = seam::NewPlatformFileSpec();
    RaiseIfNull(file);
    file->SetTag(creator_);
    return file;
}

bool RApplication::ChooseFilesToOpen(std::int32_t number, RPtrList* list, RFourCharCode& type, std::int16_t filter,
                                     void* filterData, std::int16_t option) {
    CloseStartupDialog();
    RFileTypeList types;
    bool flag = false;
    ChooseFileType(number, &types, type, flag);
    std::unique_ptr<RFile> file(DefaultFileSpec(number));
    const bool chosen = shell_->OpenFileDialog(static_cast<std::int16_t>(number), &types, *file, type, flag, filter,
                                               filterData, option);
    // Runs before the test for a cancel, so the type in effect when the dialog closes becomes the
    // default even if no file was chosen.
    SetDefaultFileType(number, type);
    if (!chosen) return false;
    // Any-type is replaced by the chosen file's own type only after the default is stored, so the
    // default remains any-type.
    if (type.code == kAnyType) file->GetFileType(type);
    // Ownership passes to the list here. Until then the unique_ptr frees the record on a cancel or
    // a failure.
    list->Append(file.release());
    return true;
}

bool RApplication::ChooseSaveFile(std::int16_t number, RFileTypeList* types, RFile& file, RFourCharCode& type,
                                  RSaveOptionsHook optionsHook, void* optionsData, RSaveItemHook itemHook,
                                  void* itemData) {
    const bool chosen = shell_->SaveFileDialog(number, types, file, type, optionsHook, optionsData, itemHook, itemData);
    if (chosen && type.code == kAnyType) file.GetFileType(type);
    return chosen;
}

// ---- Documents and windows ------------------------------------------------------------

RDocument* RApplication::MakeDocument(std::int32_t, RFile* file, RFourCharCode) {
    // This version ignores the kind and the requested type. The file is null for a new document.
    return new RPrintableDocument(file, RFourCharCode(FourCharCode("????")));
}

void RApplication::NewDocument(std::int32_t number) {
    // Declared outside the guarded part so that the failure branch can reach a document that was
    // only partly set up.
    RDocument* document = nullptr;
    RGuarded(
        [&] {
            const std::int32_t kind = KindForCommand(number, nullptr);
            document = MakeDocument(kind, nullptr, RFourCharCode(kAnyType));
            RaiseIfNull(document);
            document->SetKind(kind);
            document->InitNewContents();
            document->MakeWindows(0);
            RString255 name;
            document->MakeUntitledName(name);
            document->SetName(name);
            // The windows are made first and shown last, when the contents and the name are
            // already in place.
            document->ShowWindows(false);
            InvalidateWindowMenu();
        },
        [&](RFailureFrame& frame) {
            // No question is asked about a document that never was.
            if (document) {
                document->SetChangeCount(0);
                // A failure while closing must not replace the one that caused it, hence the
                // RTryCatch.
                RTryCatch([&] { document->CloseAndFree(); });
            }
            RaiseError(frame.error, frame.message);
        });
}

// Takes over the file records in the list and leaves it empty on success and on failure alike. The
// first file that fails ends the whole run, and the files after it are not opened.
void RApplication::OpenDocuments(std::int32_t number, RPtrList* files, std::uint32_t fileType) {
    RaiseIfNull(files);
    RGuarded(
        [&] {
            while (!files->IsEmpty()) {
                auto* file = static_cast<RFile*>(files->First());
                if (RDocument* open = FindDocumentForFile(*file)) {
                    open->SelectWindows(number, 0);
                    // The record leaves the list before it is deleted; otherwise FreeAll could
                    // free it a second time after a later failure.
                    files->RemoveAt(1);
                    DeleteFile(file);
                    continue;
                }
                if (!CanOpen(number, file)) RaiseError(kErrUnsupportedFormat, 0);
                const std::int32_t kind = KindForCommand(number, file);
                RDocument* document = MakeDocument(kind, file, RFourCharCode(fileType));
                // The record is still in the list at this point, so the outer failure branch frees
                // it.
                if (!document) RaiseError(kErrUnsupportedFormat, 0);
                // The document owns the file record from here on.
                files->RemoveAt(1);
                // The failure branch needs a record of its own to take the file off the recent
                // list, because closing the document also ends the life of the one it owns.
                RFile* recent = seam::NewPlatformFileSpec();
                RGuarded(
                    [&] {
                        RaiseIfNull(recent);
                        recent->Assign(*file);
                        RFile* copy = seam::NewPlatformFileSpec();
                        RaiseIfNull(copy);
                        copy->Assign(*file);
                        // The file joins the recent list before it is read, so a failed read has
                        // to take it off again, as the branch below does.
                        AddRecentFile(copy, RFourCharCode(fileType));
                        document->SetKind(kind);
                        document->ReadFromFile(RFourCharCode(fileType), 0);
                        document->MakeWindows(0);
                        document->ShowWindows(false);
                    },
                    [&](RFailureFrame& frame) {
                        document->SetChangeCount(0);
                        RTryCatch([&] { document->CloseAndFree(); });
                        if (recent) RemoveRecentFile(*recent);
                        delete recent;
                        RaiseError(frame.error, frame.message);
                    });
                delete recent;
            }
        },
        [&](RFailureFrame& frame) {
            files->FreeAll(DeleteFile);
            RaiseError(frame.error, frame.message);
        });
    files->FreeAll(DeleteFile);
}

RDocument* RApplication::FindDocumentForFile(RFile& file) {
    // Positions count from 1. The first document that recognises the file is returned, or null if
    // none does.
    for (std::int32_t i = 1; i <= documents_.Count(); ++i) {
        auto* document = static_cast<RDocument*>(documents_.At(i));
        if (document->IsFile(file)) return document;
    }
    return nullptr;
}

void RApplication::CloseAll() {
    // The clipboard is rendered while the documents are still open.
    RenderClipboardBeforeClosing();
    WritePreferences();
    for (std::int32_t i = documents_.Count(); i >= 1; --i) {
        // Closing one document can take others off the list. If five are open and closing the
        // fifth leaves two, positions 4 and 3 are skipped and the loop goes on at 2.
        if (i > documents_.Count()) continue;
        static_cast<RDocument*>(documents_.At(i))->CloseAndFree();
    }
    // Documents go first; this loop then closes the windows that are still listed, with the same
    // guard against a shrinking list.
    for (std::int32_t i = windows_.Count(); i >= 1; --i) {
        if (i > windows_.Count()) continue;
        docsvc::CloseWindow(*static_cast<RWindow*>(windows_.At(i)));
    }
}

void RApplication::AddDocument(RDocument* document) {
    if (document) documents_.Append(document);
}

void RApplication::RemoveDocument(RDocument* document) {
    documents_.Remove(document);
    InvalidateWindowMenu();
}

void RApplication::AddWindow(RWindow* window) {
    // IndexOf gives 0 for a window that is not listed, so adding the same window twice keeps a
    // single entry.
    if (window && windows_.IndexOf(window) == 0) windows_.Append(window);
    InvalidateWindowMenu();
}

void RApplication::DetachWindow(RWindow* window) {
    // Takes the window off the list only. Unlike RemoveWindow, it leaves queued events and the
    // panel pointer alone.
    windows_.Remove(window);
    InvalidateWindowMenu();
}

void RApplication::AfterInitialize() {
    // If the look does not call for a panel or no slot can open one, panelWindow_ is not assigned,
    // and the panel methods test it for null.
    if (!LookAndFeel().opensPanelWindow || !WindowSlots().openWindow) return;
    panelWindow_ = WindowSlots().openWindow(kPanelWindowViewId);
    if (panelWindow_ && WindowSlots().setShown) WindowSlots().setShown(*panelWindow_, true);
}

void RApplication::TogglePanelWindow() {
    const RWindowSlots& slots = WindowSlots();
    if (!panelWindow_ || !slots.setShown || !slots.isShown) return;
    slots.setShown(*panelWindow_, !slots.isShown(*panelWindow_));
    if (slots.statusBarShownChanged) slots.statusBarShownChanged();
}

RWindow* RApplication::GetPanelWindow() {
    const RWindowSlots& slots = WindowSlots();
    // A panel that exists but is hidden is reported as null, as is one whose state cannot be asked
    // for.
    return panelWindow_ && slots.isShown && slots.isShown(*panelWindow_) ? panelWindow_ : nullptr;
}

void RApplication::RemoveWindow(RWindow* window) {
    // Forgetting the panel here keeps TogglePanelWindow and GetPanelWindow from using a window
    // that is gone.
    if (window == panelWindow_) panelWindow_ = nullptr;
    windows_.Remove(window);
    InvalidateWindowMenu();
    // Queued events that name this window are taken out, so none is dispatched to it after its
    // removal.
    if (window) TakeQueuedEvents(REventKind::kNone, window);
    // The pointer's value serves only as an identifier here; the window is not dereferenced.
    shell_->NotifyOne(reinterpret_cast<std::intptr_t>(window));
}
