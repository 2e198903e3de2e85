// Window states, workspaces and the workspace manager.
#include "framework/windows/workspaces.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/object.h"
#include "framework/documents/document_services.h"
#include "framework/handlers/application.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/view_text.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/docking.h"
#include "framework/windows/window.h"

// Records how windows, the application's frame and the docking layout are arranged, stores that as
// tagged text and puts it back later. Saving builds a fresh workspace, captures the frame and then
// the windows into it, and appends it to a list. Applying sets layout and frame first, then pairs
// existing windows with saved states, and finally asks the application to open windows for the
// states left over. The manager keeps a user list and an application list; saving, deleting,
// applying by index and finding by name work on the one `current_` points at, which reading and
// writing switch for a while.
KESTRIN_REGISTER_CLASS(TWSListView, "TWSListView");
KESTRIN_REGISTER_CLASS(TWSSaveDlgBehavior, "TWSSaveDlgBehavior");

const char* const kSystemPalettesName = "System Palettes";
const char* const kDefaultDocumentName = "Default Document";
RWorkspaceManager* gWorkspaceManager = nullptr;

namespace {

constexpr std::uint32_t kTypeKey = FourCharCode("type");
constexpr std::uint32_t kLeftKey = FourCharCode("locH");
constexpr std::uint32_t kTopKey = FourCharCode("locV");
constexpr std::uint32_t kWidthKey = FourCharCode("sizH");
constexpr std::uint32_t kHeightKey = FourCharCode("sizV");
constexpr std::uint32_t kWorkspaceFloatingKey = FourCharCode("flot");
constexpr std::uint32_t kWorkspaceShownKey = FourCharCode("shwn");
constexpr std::uint32_t kStateKey = FourCharCode("stat");
constexpr std::uint32_t kExtraKey = FourCharCode("exin");
constexpr std::uint32_t kWorkspaceNameKey = FourCharCode("name");
constexpr std::uint32_t kWindowsKey = FourCharCode("wind");
constexpr std::uint32_t kFrameBottomKey = FourCharCode("afrb");
constexpr std::uint32_t kFrameLeftKey = FourCharCode("afrl");
constexpr std::uint32_t kFrameRightKey = FourCharCode("afrr");
constexpr std::uint32_t kFrameTopKey = FourCharCode("afrt");
constexpr std::uint32_t kFrameStateKey = FourCharCode("apst");
constexpr std::uint32_t kExtentHKey = FourCharCode("sszh");
constexpr std::uint32_t kExtentVKey = FourCharCode("sszv");
constexpr std::uint32_t kVersionKey = FourCharCode("vers");
constexpr std::uint32_t kToolbarStateKey = FourCharCode("TbSt");
constexpr std::uint32_t kToolbarFlagKey = FourCharCode("TbSw");
constexpr std::uint32_t kDockKey = FourCharCode("dock");
constexpr std::uint32_t kListKey = FourCharCode("wlst");
constexpr std::int16_t kFrameMinimised = 3;
constexpr std::int16_t kFrameMaximised = 2;

// Clamps to the 32-bit range before the cast, so a sum such as 3000000000 becomes INT32_MAX
// instead of wrapping to a negative number.
std::int16_t Short(std::int64_t value) { return ClampToShort(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX))); }

std::vector<std::uint8_t> BytesOf(RMemoryStream& stream) {
    const std::string text = stream.Text();
    // The copy runs by the string's length, so a zero byte inside the contents does not end it.
    return {text.begin(), text.end()};
}

// The raw block's bytes, of any length.
std::vector<std::uint8_t> ReadRawBlock(RStream& stream) {
    RMemoryStream contents;
    std::int32_t size = 0;
    ReadTaggedBlockRaw(stream, contents, &size);
    return BytesOf(contents);
}

void WriteRawBlock(RStream& stream, std::uint32_t key, const std::vector<std::uint8_t>& bytes) {
    RMemoryStream contents;
    // An empty vector may have a null data pointer, so nothing is written for it; the block itself
    // still goes out, with empty contents.
    if (!bytes.empty()) contents.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    WriteTaggedBlockRaw(stream, RFourCharCode(key), contents);
}

// A memory stream over bytes that outlive it.
struct RBytesStream {
    // For an empty vector the stream gets the address of `empty` with length 0, since data() may
    // then be null. The vector must not be resized while the stream is in use.
    explicit RBytesStream(std::vector<std::uint8_t>& bytes)
        : stream(bytes.empty() ? static_cast<void*>(&empty) : bytes.data(), static_cast<std::int32_t>(bytes.size()),
                 RStream::kModeRead) {}
    // Declared before `stream`, so it outlives the stream that may point at it.
    char empty = 0;
    RMemoryStream stream;
};

// Compares "has a document" with "document mode". In mode 1 a window with a document gives true ==
// true and is taken; in mode 0 the same window gives true == false and is left out.
bool TakenByMode(std::int16_t mode, RWindow& window) {
    if (mode == kWorkspaceModeBoth) return true;
    return (window.Document() != nullptr) == (mode == kWorkspaceModeDocument);
}

// Walks from the front window backwards and returns the first document met, so palettes lying in
// front of a document window are passed over. Null without an application or a document window.
RDocument* FrontDocument() {
    RApplication* application = Application();
    for (RWindow* window = application ? application->FrontWindow() : nullptr; window;
         window = seam::NextWindowBehind(window))
        if (window->Document()) return window->Document();
    return nullptr;
}

// The listed windows in workspaces whose document is none or the given one.
template <class Step>
void ForEachWorkspaceWindow(RDocument*& document, bool adoptFirst, Step step) {
    RPtrList* list = GetWindowList();
    if (!list) return;
    // The windows are copied out before the first step runs, so the walk does not index the live
    // list while steps show, hide or change windows.
    std::vector<RWindow*> windows;
    for (std::int32_t i = 1; i <= list->Count(); ++i) windows.push_back(static_cast<RWindow*>(list->At(i)));
    for (RWindow* window : windows) {
        if (!window->InWorkspace()) continue;
        RDocument* own = window->Document();
        // `document` is a reference, so the adopted document also reaches the caller. With windows
        // of document A, of none and of document B, and a null document: adopting takes the first
        // two and leaves the caller with A; not adopting takes only the second.
        if (own && !document && adoptFirst) document = own;
        if (own && own != document) continue;
        step(*window);
    }
}

// A `wlst` of `work` blocks, parsed whole before anything is kept.
class RWorkspaceListRecord final : public RTaggedRecord {
public:
    explicit RWorkspaceListRecord(RWorkspaceManager& owner) : owner_(owner) {}
    void ReadField(RFourCharCode key, RStream& stream) override {
        if (key.code == kListKey) ReadMatching(RFourCharCode(kWorkspaceTag), stream, nullptr);
        else RTaggedRecord::ReadField(key, stream);
    }
    void ReadMatchingField(RFourCharCode, RStream& stream, void*) override {
        auto workspace = std::make_unique<RWindowInfoList>(&owner_);
        // Set before reading because the constructor presets the current version; a `vers` field
        // in the block then overrides it.
        workspace->version = kOldWorkspaceVersion;
        workspace->Read(stream);
        // Reached only when the whole block has been read, so a workspace whose reading raised an
        // error is not collected.
        read.push_back(std::move(workspace));
    }
    RWorkspaceList read;

private:
    RWorkspaceManager& owner_;
};

}  // namespace

// ---- One window's state ------------------------------------------------------------------

std::unique_ptr<RWindowState> RWindowState::Clone() const {
    // Copies field by field; a field added to the class must be added here too, or stored copies
    // lose it silently.
    auto copy = std::make_unique<RWindowState>();
    copy->attributes = attributes;
    copy->matched = matched;
    copy->windowId = windowId;
    copy->shown = shown;
    copy->extra = extra;
    return copy;
}

void RWindowState::ReadField(RFourCharCode key, RStream& stream) {
    RRect16& b = attributes.bounds;
    switch (key.code) {
    // The code travels as a signed long; the casts here and in WriteFields keep its 32 bits
    // unchanged, even when the top one is set.
    case kTypeKey: windowId = RFourCharCode(static_cast<std::uint32_t>(ReadTaggedLong(stream))); break;
    case kLeftKey: b.left = Short(ReadTaggedLong(stream)); break;
    case kTopKey: b.top = Short(ReadTaggedLong(stream)); break;
    // The record keeps edges, the text keeps sizes: locH 10 and sizH 300 give right 310. The sum
    // is made in 64 bits so that a huge size cannot overflow before Short clamps it.
    case kWidthKey: b.right = Short(std::int64_t{b.left} + ReadTaggedLong(stream)); break;
    case kHeightKey: b.bottom = Short(std::int64_t{b.top} + ReadTaggedLong(stream)); break;
    case kWorkspaceFloatingKey: attributes.floating = ReadTaggedBool(stream) ? 1 : 0; break;
    case kWorkspaceShownKey: shown = ReadTaggedBool(stream) ? 1 : 0; break;
    case kStateKey: attributes.showState = Short(ReadTaggedLong(stream)); break;
    case kExtraKey: extra = ReadRawBlock(stream); break;
    default: RTaggedRecord::ReadField(key, stream); break;
    }
}

void RWindowState::WriteFields(RStream& stream) {
    const RRect16& b = attributes.bounds;
    WriteTaggedLong(stream, RFourCharCode(kTypeKey), static_cast<std::int32_t>(windowId.code));
    // Locations must go out before the sizes, because ReadField adds each size to the edge it
    // already has.
    WriteTaggedLong(stream, RFourCharCode(kLeftKey), b.left);
    WriteTaggedLong(stream, RFourCharCode(kTopKey), b.top);
    // Subtracted as 32-bit values: a span from -32768 to 32767 is 65535, too large for a short.
    WriteTaggedLong(stream, RFourCharCode(kWidthKey), std::int32_t{b.right} - b.left);
    WriteTaggedLong(stream, RFourCharCode(kHeightKey), std::int32_t{b.bottom} - b.top);
    WriteTaggedBool(stream, RFourCharCode(kWorkspaceFloatingKey), attributes.floating != 0);
    WriteTaggedBool(stream, RFourCharCode(kWorkspaceShownKey), shown != 0);
    WriteTaggedLong(stream, RFourCharCode(kStateKey), attributes.showState);
    // No block is written for empty extra state; on reading, `extra` then stays empty and
    // ApplyState skips ReadExtraState.
    if (!extra.empty()) WriteRawBlock(stream, kExtraKey, extra);
}

// ---- One workspace ---------------------------------------------------------------------------

RWindowInfoList::RWindowInfoList(RWorkspaceManager* owner_) : owner(owner_) {
    // Without an application the member initialisers stand. A workspace being read keeps these
    // defaults for each frame key its block lacks.
    if (RApplication* application = Application()) {
        application->DefaultFrameRect(frameBounds);
        frameState = application->DefaultFrameShowState();
    }
}

// `windows` is left out on purpose: it holds unowned pointers that have a meaning only during
// Apply. The name is copied as well, so a caller that wants another must set it afterwards.
std::unique_ptr<RWindowInfoList> RWindowInfoList::Clone() const {
    auto copy = std::make_unique<RWindowInfoList>(owner);
    copy->name = name;
    for (const auto& state : states) copy->states.push_back(state->Clone());
    copy->frameBounds = frameBounds;
    copy->frameState = frameState;
    copy->extentH = extentH;
    copy->extentV = extentV;
    copy->version = version;
    copy->toolbarState = toolbarState;
    copy->toolbarFlag = toolbarFlag;
    copy->hasDockLayout = hasDockLayout;
    copy->dockLayout = dockLayout;
    return copy;
}

void RWindowInfoList::CaptureFrame() {
    RApplication* application = Application();
    if (!application) return;
    application->GetFrameRect(frameBounds);
    frameState = application->FrameShowState();
    // A workspace saved while the frame is minimised (3) is kept as 1, so applying it does not
    // minimise the frame again.
    if (frameState == kFrameMinimised) frameState = 1;
}

// Appends to `states` without clearing them, so it expects a fresh workspace. Document windows are
// limited to those of the frontmost document; windows of other documents are not recorded.
void RWindowInfoList::Capture(std::int16_t mode) {
    RDocument* document = FrontDocument();
    // The layout is taken in every mode, though Apply uses it only in modes 0 and 2. Without a
    // dock manager `hasDockLayout` stays false, and no `dock` block is written.
    if (gDockManager) {
        RMemoryStream stream;
        gDockManager->Write(stream);
        dockLayout = BytesOf(stream);
        hasDockLayout = true;
    }
    ForEachWorkspaceWindow(document, false, [&](RWindow& window) {
        if (!TakenByMode(mode, window)) return;
        auto state = std::make_unique<RWindowState>();
        window.CaptureWindowState(*state);
        state->windowId = window.GetWindowId();
        state->shown = window.IsShownInTree() ? 1 : 0;
        RMemoryStream extra;
        window.WriteExtraState(extra);
        state->extra = BytesOf(extra);
        states.push_back(std::move(state));
    });
}

void RWindowInfoList::ApplyState(RWindow& window, RWindowState& state) {
    window.ApplyWindowState(state);
    window.ClearCentring();
    if (!state.extra.empty()) {
        RBytesStream extra(state.extra);
        window.ReadExtraState(extra.stream);
    }
    // Visibility comes last, so a window is shown only after its attributes and extra state are in
    // place, and only a real change calls Show or SetShown.
    if (window.IsShownInTree() != (state.shown != 0)) {
        if (state.shown) window.Show();
        else window.SetShown(false, true);
    }
}

void RWindowInfoList::Apply(std::int16_t mode, RDocument* document) {
    RApplication* application = Application();
    if (mode == kWorkspaceModeApplication || mode == kWorkspaceModeBoth) {
        if (hasDockLayout) {
            RBytesStream layout(dockLayout);
            // The captured bytes begin with the dock manager's own tag, which is consumed here
            // before its Read. Any other tag raises the error before the frame or a window has
            // been touched.
            if (!(ReadTag(layout.stream) == RFourCharCode(kDockKey))) RaiseError(kErrIO, 0);
            DockManager().Read(layout.stream);
        }
        if (application) {
            // A frame that is maximised and is to stay so is not laid out again; in every other
            // case the bounds are set before the show state.
            if (!(frameState == kFrameMaximised && application->FrameShowState() == kFrameMaximised))
                application->LayoutFrame(frameBounds, true);
            application->SetFrameShowState(frameState);
        }
    }
    // The marks survive from an earlier Apply; left set, they would keep a state from being paired
    // or opened this time.
    for (auto& state : states) state->matched = 0;
    windows.Clear();
    // A null `document` becomes that of the first workspace window that has one, and this document
    // is later passed to OpenWindowForState.
    ForEachWorkspaceWindow(document, true, [&](RWindow& window) { windows.Append(&window); });
    for (std::int32_t i = 1; i <= windows.Count(); ++i) {
        auto* window = static_cast<RWindow*>(windows.At(i));
        RWindowState* found = nullptr;
        // The first unmatched state with the window's id is taken, so equal ids pair off in order:
        // with two such windows and three states, states 1 and 2 are paired and state 3 is left
        // for opening.
        for (auto& state : states)
            if (!state->matched && state->windowId == window->GetWindowId()) {
                found = state.get();
                break;
            }
        // Marked before the mode test, so a state whose window exists but falls outside the mode
        // is not opened a second time below.
        if (found) found->matched = 1;
        if (!TakenByMode(mode, *window)) continue;
        // A window without a saved state is hidden, not closed.
        if (found) ApplyState(*window, *found);
        else if (window->IsShownInTree()) window->SetShown(false, true);
    }
    if (!application) return;
    // There is no window to test against the mode yet, so the mode is handed to the application,
    // which may return null to open nothing.
    for (auto& state : states) {
        if (state->matched) continue;
        if (RWindow* opened = application->OpenWindowForState(mode, document, *state, windows))
            ApplyState(*opened, *state);
    }
}

void RWindowInfoList::ReadField(RFourCharCode key, RStream& stream) {
    switch (key.code) {
    case kWorkspaceNameKey: name = ReadTaggedString(stream); break;
    // `wind` holds a run of `winf` blocks; ReadMatchingField turns each one into a state.
    case kWindowsKey: ReadMatching(RFourCharCode(kWindowStateTag), stream, nullptr); break;
    case kFrameBottomKey: frameBounds.bottom = Short(ReadTaggedLong(stream)); break;
    case kFrameLeftKey: frameBounds.left = Short(ReadTaggedLong(stream)); break;
    case kFrameRightKey: frameBounds.right = Short(ReadTaggedLong(stream)); break;
    case kFrameTopKey: frameBounds.top = Short(ReadTaggedLong(stream)); break;
    case kFrameStateKey: frameState = Short(ReadTaggedLong(stream)); break;
    case kExtentHKey: extentH = ReadTaggedLong(stream); break;
    case kExtentVKey: extentV = ReadTaggedLong(stream); break;
    case kVersionKey: version = Short(ReadTaggedLong(stream)); break;
    case kToolbarStateKey: toolbarState = Short(ReadTaggedLong(stream)); break;
    case kToolbarFlagKey: toolbarFlag = ReadTaggedLong(stream) != 0 ? 1 : 0; break;
    case kDockKey:
        dockLayout = ReadRawBlock(stream);
        hasDockLayout = true;
        break;
    default: RTaggedRecord::ReadField(key, stream); break;
    }
}

void RWindowInfoList::ReadMatchingField(RFourCharCode, RStream& stream, void*) {
    auto state = std::make_unique<RWindowState>();
    state->Read(stream);
    // Added only after its Read has returned, so a half-read state does not enter the list.
    states.push_back(std::move(state));
}

void RWindowInfoList::WriteFields(RStream& stream) {
    WriteTaggedString(stream, RFourCharCode(kWorkspaceNameKey), name);
    BeginTaggedBlock(stream, RFourCharCode(kWindowsKey));
    for (auto& state : states) state->Write(stream);
    EndTaggedBlock(stream);
    WriteTaggedLong(stream, RFourCharCode(kFrameBottomKey), frameBounds.bottom);
    WriteTaggedLong(stream, RFourCharCode(kFrameLeftKey), frameBounds.left);
    WriteTaggedLong(stream, RFourCharCode(kFrameRightKey), frameBounds.right);
    WriteTaggedLong(stream, RFourCharCode(kFrameTopKey), frameBounds.top);
    // Repeats the rule of CaptureFrame because a state read from a stream is stored as it came and
    // may still be 3.
    WriteTaggedLong(stream, RFourCharCode(kFrameStateKey), frameState == kFrameMinimised ? 1 : frameState);
    WriteTaggedLong(stream, RFourCharCode(kExtentHKey), extentH);
    WriteTaggedLong(stream, RFourCharCode(kExtentVKey), extentV);
    // Writes the version the record holds: a workspace read without `vers` goes back out as 300,
    // not 350.
    WriteTaggedLong(stream, RFourCharCode(kVersionKey), version);
    WriteTaggedLong(stream, RFourCharCode(kToolbarStateKey), toolbarState);
    WriteTaggedLong(stream, RFourCharCode(kToolbarFlagKey), toolbarFlag);
    if (hasDockLayout) WriteRawBlock(stream, kDockKey, dockLayout);
}

// ---- The workspace manager -----------------------------------------------------------------

RWorkspaceManager& WorkspaceManager() {
    if (!gWorkspaceManager) gWorkspaceManager = new RWorkspaceManager;
    return *gWorkspaceManager;
}

void DeleteWorkspaceManager() {
    // The pointer is cleared after the delete, so TWSListView then reports no rows and the next
    // WorkspaceManager() call makes a new, empty manager.
    delete gWorkspaceManager;
    gWorkspaceManager = nullptr;
}

template <class Body>
void RWorkspaceManager::WithList(RWorkspaceList& list, Body body) {
    // Saved per call, so nested uses unwind correctly. On failure the handler must restore the
    // list before it raises the same error again, since the line after RGuarded is not reached
    // then.
    RWorkspaceList* saved = current_;
    current_ = &list;
    RGuarded(body, [&](RFailureFrame& failure) {
        current_ = saved;
        RaiseError(failure.error, failure.message);
    });
    current_ = saved;
}

void RWorkspaceManager::ReadChunk(RFourCharCode tag, RStream& stream) {
    RWorkspaceList* list = tag.code == kApplicationWorkspacesTag ? &application_
                           : tag.code == kUserWorkspacesTag      ? &user_
                                                                 : nullptr;
    if (!list) return;
    WithList(*list, [&] {
        // The block is parsed into a separate record first, so an error leaves the list as it was.
        // The workspaces are then appended to those already there; nothing is replaced.
        RWorkspaceListRecord record(*this);
        record.Read(stream);
        for (auto& workspace : record.read) current_->push_back(std::move(workspace));
        UpdateWorkspaceMenu();
    });
}

void RWorkspaceManager::WriteListBlock(RStream& stream, std::uint32_t tag, RWorkspaceList& list) {
    // Two nested blocks, the shape ReadChunk expects: the list's tag outside, `wlst` with the
    // `work` blocks inside.
    BeginTaggedBlock(stream, RFourCharCode(tag));
    BeginTaggedBlock(stream, RFourCharCode(kListKey));
    for (auto& workspace : list) workspace->Write(stream);
    EndTaggedBlock(stream);
    EndTaggedBlock(stream);
}

void RWorkspaceManager::Write(RStream& stream) {
    WriteListBlock(stream, kUserWorkspacesTag, user_);
    WithList(application_, [&] {
        // A cleared flag skips the capture for one write only: that write keeps the stored "System
        // Palettes" and sets the flag again for the next.
        if (captureFlag_) {
            const RString31 palettes(kSystemPalettesName);
            // The old entry is removed first because SaveWorkspace only appends. The application
            // list must be current here, so that the capture lands in it and is not also stored as
            // "Default Document".
            std::erase_if(application_, [&](const auto& w) { return StringsEqual(w->name, palettes); });
            SaveWorkspace(palettes, kWorkspaceModeApplication);
        } else {
            captureFlag_ = 1;
        }
        WriteListBlock(stream, kApplicationWorkspacesTag, application_);
    });
}

void RWorkspaceManager::StoreAsDefaultDocument(const RWindowInfoList& workspace) {
    // The copy first: the workspace may be the one it replaces.
    const RString31 name(kDefaultDocumentName);
    std::unique_ptr<RWindowInfoList> copy = workspace.Clone();
    copy->name = name;
    // This may destroy the object `workspace` refers to, so neither this method nor its callers
    // may use it afterwards.
    std::erase_if(application_, [&](const auto& w) { return StringsEqual(w->name, name); });
    application_.push_back(std::move(copy));
}

// Equal names are not replaced: saving the same name twice leaves two entries, and FindByName
// returns the later one.
void RWorkspaceManager::SaveWorkspace(const RString& name, std::int16_t mode) {
    auto workspace = std::make_unique<RWindowInfoList>(this);
    workspace->name = name;
    workspace->CaptureFrame();
    workspace->Capture(mode);
    // The reference stays valid after the move, because the list takes over the pointer and the
    // object keeps its place on the heap.
    RWindowInfoList& saved = *workspace;
    current_->push_back(std::move(workspace));
    UpdateWorkspaceMenu();
    if (current_ != &application_) StoreAsDefaultDocument(saved);
}

void RWorkspaceManager::DeleteWorkspace(std::int32_t index) {
    // The check also covers the 0 that FindByName returns for an absent name. Index 1 is the first
    // element, hence the - 1 below.
    if (index < 1 || index > static_cast<std::int32_t>(current_->size())) return;
    current_->erase(current_->begin() + (index - 1));
    UpdateWorkspaceMenu();
}

void RWorkspaceManager::ApplyWorkspace(std::int32_t index, std::int16_t mode, RDocument* document) {
    if (index < 1 || index > static_cast<std::int32_t>(current_->size())) return;
    RWindowInfoList& workspace = *(*current_)[static_cast<std::size_t>(index - 1)];
    workspace.Apply(mode, document);
    // Only mode 2 covers both kinds of window, so only then does the applied workspace become the
    // default. It may be the very entry being replaced, so it is not touched after this call.
    if (mode == kWorkspaceModeBoth) StoreAsDefaultDocument(workspace);
    if (RApplication* application = Application()) application->InvalidateWindowMenu();
}

std::int32_t RWorkspaceManager::FindByName(const RString& name) const {
    std::int32_t found = 0;
    // The loop does not stop at a match: for the names A, B, A, looking up A gives 3.
    for (std::size_t i = 0; i < current_->size(); ++i)
        if (StringsEqual((*current_)[i]->name, name)) found = static_cast<std::int32_t>(i + 1);
    return found;
}

// Searches the application list directly, whichever list is current, and takes the last match.
// Mode 0 leaves windows that have a document as they are. False when there is no such workspace.
bool RWorkspaceManager::ApplySystemPalettes() {
    const RString31 palettes(kSystemPalettesName);
    RWindowInfoList* found = nullptr;
    for (auto& workspace : application_)
        if (StringsEqual(workspace->name, palettes)) found = workspace.get();
    if (!found) return false;
    found->Apply(kWorkspaceModeApplication, nullptr);
    return true;
}

void RWorkspaceManager::UpdateWorkspaceMenu() {
    // A menu id of -1 means there is no menu to keep up to date.
    if (menuId_ == -1) return;
    // Deletes from the end so that the remaining item numbers do not shift: with 5 items, 5 and
    // then 4 go and the 3 fixed ones stay.
    for (std::int16_t count = docsvc::MenuItemCount(menuId_); count > kWorkspaceMenuFixedItems; --count)
        docsvc::DeleteMenuItem(menuId_, count);
    std::int16_t after = kWorkspaceMenuFixedItems;
    // Lists the user's workspaces even while the application list is current. The first goes in
    // after item 3, the next after item 4, which keeps the list's order.
    for (auto& workspace : user_) docsvc::InsertMenuItem(menuId_, after++, workspace->name, false);
}

// ---- The list view and the save dialog's behavior -----------------------------------------------

std::int32_t TWSListView::RowCount() const {
    // Looks at the global instead of calling WorkspaceManager(), so drawing the list does not
    // create a manager.
    return gWorkspaceManager ? static_cast<std::int32_t>(gWorkspaceManager->CurrentList().size()) : 0;
}

RString31 TWSListView::RowText(std::int32_t row) const {
    if (row < 0 || row >= RowCount()) return {};
    // Rows count from 0 while the manager's indexes count from 1: row 0 is workspace 1.
    return gWorkspaceManager->CurrentList()[static_cast<std::size_t>(row)]->name;
}

void TWSListView::DrawContent(const RRect&) {
    RPort* port = DrawingPort();
    if (!port) return;
    const RRect16 extent = PortExtentRect();
    for (std::int32_t row = 0; row < RowCount(); ++row) {
        // With the extent's top at 0, row 2 runs from 32 to 48. The area passed in is not
        // consulted; every row is drawn each time.
        const auto top = static_cast<std::int16_t>(extent.top + row * kRowHeight);
        port->DrawTextInRect({top, extent.left, static_cast<std::int16_t>(top + kRowHeight), extent.right}, RowText(row),
                             0, 0);
    }
}

void TWSSaveDlgBehavior::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    // A source that is not an event handler gives null, and the command then goes on as usual.
    auto* sender = dynamic_cast<REventHandler*>(source);
    if (number == kCommandDismissingButton && sender && sender->Identifier() == RFourCharCode(kOkButtonIdentifier))
        if (auto* owner = dynamic_cast<RView*>(Owner()))
            if (RView* field = owner->FindViewById(RFourCharCode(kWorkspaceNameIdentifier))) {
                // A field that shows no text cannot tell: the button acts.
                RString255 text;
                // Returning here keeps the command from RBehavior. Only a length of 0 counts as
                // empty, so a name made of spaces passes; a missing owner or field lets the
                // command through too.
                if (GetViewText(*field, text) && text.Length() == 0) return;
            }
    RBehavior::ProcessCommand(number, source, data);
}
