// The toolbar list, the program-wide tool, the tool keys and the toolbar
// windows of View 10000.
#include "framework/toolbars/tool_list.h"

#include <vector>

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/look_and_feel.h"
#include "framework/toolbars/toolbar_view.h"
#include "framework/views/view_loader.h"
#include "framework/windows/docking.h"
#include "framework/windows/window.h"

// Keeps one selected tool in step across the listed toolbars and turns keys into tool changes.
// SelectTool asks the application's target through AskToolChange, then passes the choice to the
// toolbars; CurrentTool reads it back from the first toolbar that has one, so no second copy of
// the selection is stored here. Enabling, marking and key searches walk the same list.
// TToolKeyBehavior feeds SelectTool from the keyboard, and OpenToolbarWindow fills a new window
// from a toolbar resource. The initializer at the end hands the application its entry points.
RPtrList* gToolbarList = nullptr;

namespace {

constexpr std::uint16_t kBlank = 32;
// The look-and-feel option that makes every tool key switch for good and
// the space bar toggle the tool.
constexpr std::uint16_t kPermanentToolKeysOption = 2;
constexpr std::int16_t kDockTopSide = 2;

std::int16_t gToolOverride = 0;
std::int16_t gSpaceTool = 0;
std::int16_t gPopupToolbarId = 0;

// The listed toolbars as they stand: selecting may redraw, and nothing
// drawn should change the list under the walk.
std::vector<TToolbarView*> Toolbars() {
    std::vector<TToolbarView*> toolbars;
    // Readers treat a list that was not made yet as empty instead of creating it.
    if (!gToolbarList) return toolbars;
    // The list counts from 1, and its IndexOf answers 0 for a toolbar that is not in it.
    for (std::int32_t i = 1; i <= gToolbarList->Count(); ++i)
        toolbars.push_back(static_cast<TToolbarView*>(gToolbarList->At(i)));
    return toolbars;
}

bool PermanentToolKeys() { return (LookAndFeel().optionBits & kPermanentToolKeysOption) != 0; }

}  // namespace

RPtrList& ToolbarList() {
    if (!gToolbarList) gToolbarList = new RPtrList;
    return *gToolbarList;
}

void CreateToolbarList() { ToolbarList(); }

void RemoveFromToolbarList(TToolbarView* toolbar) {
    if (gToolbarList) gToolbarList->Remove(toolbar);
}

std::int16_t CurrentTool() {
    if (gToolOverride != 0) return gToolOverride;
    for (TToolbarView* toolbar : Toolbars())
        if (toolbar->GetCurrentTool() != 0) return toolbar->GetCurrentTool();
    return 0;
}

bool AskToolChange(std::int16_t tool) {
    // Read before the override is set; afterwards CurrentTool would answer the new tool as the old
    // one.
    const std::int16_t old = CurrentTool();
    bool allowed = true;
    RGuarded(
        [&] {
            RApplication* application = Application();
            if (!application) return;
            gToolOverride = tool;
            allowed = application->GetTarget()->DispatchToolChange(old, tool);
            gToolOverride = 0;
        },
        [&](RFailureFrame& frame) {
            // A failure skips the reset above, so the override is cleared here before the error
            // goes on; otherwise CurrentTool would keep answering the refused tool.
            gToolOverride = 0;
            if (!IsCancel(frame.error, frame.message)) RaiseError(frame.error, frame.message);
            allowed = false;
        });
    return allowed;
}

void SelectTool(std::int16_t tool, bool redraw) {
    // Tool 0 is selected without asking, so clearing the selection cannot be refused here.
    if (tool != 0 && !AskToolChange(tool)) return;
    const std::vector<TToolbarView*> toolbars = Toolbars();
    for (TToolbarView* toolbar : toolbars)
        if (tool != 0 && toolbar->HoldsTool(tool, false)) toolbar->SelectTool(tool, redraw);
    // The second pass clears the toolbars that did not take the tool. With tool 5 in toolbar A and
    // tool 3 selected in B, A takes 5 first and B then gets 0. If no toolbar holds 5 as a tool,
    // they all end with 0.
    for (TToolbarView* toolbar : toolbars)
        if (tool == 0 || toolbar->GetCurrentTool() != tool) toolbar->SelectTool(0, redraw);
}

void SetToolEnabled(std::int16_t tool, bool enabled) {
    for (TToolbarView* toolbar : Toolbars())
        if (toolbar->HoldsTool(tool, true)) toolbar->SetToolEnabled(tool, enabled);
}

void SetToolState(std::int16_t tool, bool enabled, bool state) {
    for (TToolbarView* toolbar : Toolbars())
        if (toolbar->HoldsTool(tool, true)) toolbar->SetToolState(tool, enabled, state);
}

void BeginToolEnableUpdate() {
    for (TToolbarView* toolbar : Toolbars()) toolbar->BeginEnableUpdate();
}

void EndToolEnableUpdate() {
    for (TToolbarView* toolbar : Toolbars()) toolbar->EndEnableUpdate();
}

bool FindToolByKey(std::int16_t key, std::int16_t& tool, std::int32_t& command) {
    for (TToolbarView* toolbar : Toolbars())
        if (toolbar->FindToolByKey(key, tool, command)) return true;
    return false;
}

bool SameToolbarName(const RString& a, const RString& b) {
    const char* x = a.CStr();
    const char* y = b.CStr();
    // "Draw:1" and "Draw:2" agree at the colon, and "Draw" agrees with "Drawing" because the loop
    // ends after four characters. An empty name agrees with every name.
    for (std::int32_t i = 0; i < a.Length() && i < b.Length(); ++i) {
        if (x[i] == ':' || y[i] == ':') return true;
        if (x[i] != y[i]) return false;
    }
    return true;
}

bool HasSiblingToolbar(TToolbarView* toolbar) {
    for (TToolbarView* other : Toolbars())
        if (other != toolbar && SameToolbarName(other->Name(), toolbar->Name())) return true;
    return false;
}

bool IsToolInOtherToolbar(const RString& name, std::int16_t tool) {
    // Toolbars whose names agree are passed over, so a toolbar that is read again does not lose
    // its buttons to itself or a sibling.
    for (TToolbarView* toolbar : Toolbars())
        if (!SameToolbarName(toolbar->Name(), name) && toolbar->HoldsTool(tool, true)) return true;
    return false;
}

void SetSpaceTool(std::int16_t tool) { gSpaceTool = tool; }
std::int16_t SpaceTool() { return gSpaceTool; }
bool ToolbarsShown() { return false; }

void SetPopupToolbarId(std::int16_t id) { gPopupToolbarId = id; }
std::int16_t PopupToolbarId() { return gPopupToolbarId; }

// ---- Toolbar windows --------------------------------------------------------------------

TToolIdList* OpenToolbarWindow(std::int16_t id) {
    RView* view = GetViewLoader().OpenWindow(kToolbarWindowViewId, nullptr);
    auto* window = dynamic_cast<RWindow*>(view);
    if (!window) {
        delete view;
        RaiseError(kErrNilPointer, 0);
    }
    auto* toolbar = dynamic_cast<TToolbarView*>(window->FindViewById(RFourCharCode(kToolbarSubviewIdentifier)));
    if (!toolbar) {
        delete window;
        RaiseError(kErrNilPointer, 0);
    }
    auto* list = new TToolIdList;
    // The list and the window belong to this function until loading succeeds; a failure deletes
    // both before the error is passed on.
    RGuarded(
        [&] {
            // LoadTBAR adds to the sections it finds, so buttons the toolbar already has must go
            // first.
            toolbar->ClearSections();
            toolbar->LoadTBAR(id, list);
            toolbar->ArrangeForSide(kToolbarSideVertical);
        },
        [&](RFailureFrame& frame) {
            delete list;
            delete window;
            RaiseError(frame.error, frame.message);
        });
    // This can be tested only after loading, which sets the toolbar's name and buttons. The list
    // is returned even when the window goes.
    if (HasSiblingToolbar(toolbar) || toolbar->ButtonCount() == 0) {
        // The window takes its toolbar along, out of the toolbar list.
        delete window;
        return list;
    }
    if (auto* dockable = dynamic_cast<RDockableWindow*>(window)) DockManager().Dock(*dockable, kDockTopSide, false);
    if (!ToolbarsShown()) window->UpdateVisibleArea();
    return list;
}

void PreloadToolbar(std::int16_t id) { delete OpenToolbarWindow(id); }

// ---- The tool keys ----------------------------------------------------------------------

bool TToolKeyBehavior::ProcessControlKey(REvent& event) {
    if (gSpaceTool != 0 && event.kind == REventKind::kKeyDown && event.character == kBlank) {
        SelectToolByKey(event, gSpaceTool);
        return true;
    }
    return RBehavior::ProcessControlKey(event);
}

bool TToolKeyBehavior::ProcessKeyDown(REvent& event) {
    if (event.kind != REventKind::kKeyDown || event.altKey) return RBehavior::ProcessKeyDown(event);
    std::uint16_t key = event.character != 0 ? event.character : static_cast<std::uint16_t>(event.keyCode & 0xFF);
    // Letters are searched in lower case: 'V' (86) becomes 'v' (118), with or without Shift.
    if (key >= 'A' && key <= 'Z') key = static_cast<std::uint16_t>(key - 'A' + 'a');
    // The space bar toggles: with tool 5 current, the first press remembers 5 and selects 0, and
    // the next finds no tool and brings 5 back.
    if (PermanentToolKeys() && key == kBlank) {
        const std::int16_t current = CurrentTool();
        if (current != 0) {
            if (remembered_ == 0) remembered_ = current;
            SelectTool(0, true);
        } else if (remembered_ != 0) {
            const std::int16_t back = remembered_;
            remembered_ = 0;
            SelectTool(back, true);
        }
        return true;
    }
    std::int16_t tool = 0;
    std::int32_t command = 0;
    if (FindToolByKey(static_cast<std::int16_t>(key), tool, command)) {
        if (IsCommandCode(command)) {
            if (RApplication* application = Application()) application->GetTarget()->DispatchMenuCommand(command);
        } else {
            SelectToolByKey(event, tool);
        }
        return true;
    }
    return RBehavior::ProcessKeyDown(event);
}

bool TToolKeyBehavior::ProcessKeyUp(REvent& event) {
    // Releasing a key that carries a character ends the spring-loading, whichever key selected the
    // tool.
    if (event.character >= kBlank && !PermanentToolKeys()) {
        const std::int16_t back = remembered_;
        remembered_ = 0;
        if (back != 0) SelectTool(back, true);
    }
    return RBehavior::ProcessKeyUp(event);
}

void TToolKeyBehavior::SelectToolByKey(REvent& event, std::int16_t tool) {
    const std::int16_t current = CurrentTool();
    if (tool == current) return;
    if (!event.shiftKey && !PermanentToolKeys()) {
        // Only the first key of a chain stores the tool to return to. From tool 3, holding the
        // keys for 5 and then 7 keeps 3 remembered, and the release goes back to 3. When no tool
        // was current, 0 is stored and the new tool stays.
        if (remembered_ == 0) remembered_ = current;
    } else {
        remembered_ = 0;
    }
    SelectTool(tool, true);
}

// ---- What the application starts with --------------------------------------------------

namespace {

RBehavior* MakeToolKeyBehavior() { return new TToolKeyBehavior; }

// The constant exists to run this lambda during static initialization, which fills the slots
// without a call from elsewhere.
const bool gToolbarSlotsFilled = [] {
    RApplicationUnitSlots& slots = ApplicationUnitSlots();
    slots.createToolbarList = CreateToolbarList;
    slots.makeToolKeyBehavior = MakeToolKeyBehavior;
    slots.beginToolEnableUpdate = BeginToolEnableUpdate;
    slots.endToolEnableUpdate = EndToolEnableUpdate;
    return true;
}();

}  // namespace
