// The dock manager: the dock list, the band layout, docking a window, the
// bands under a point, the saved layout and the toolbars pop-up.
#include "framework/windows/docking.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/tagged_text.h"
#include "framework/documents/menu_item_list.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/seams.h"

namespace {

// These codes form the saved layout: RDockStateRecord and RDockLayoutRecord read what Write and
// WriteDockStateBlock store, so a changed code makes layouts already saved lose that field.
constexpr std::uint32_t kNameKey = FourCharCode("name");
constexpr std::uint32_t kDockWindowKey = FourCharCode("dwin");
constexpr std::uint32_t kShownKey = FourCharCode("shwn");
constexpr std::uint32_t kSideKey = FourCharCode("dsts");
constexpr std::uint32_t kLastSideKey = FourCharCode("stsl");
constexpr std::uint32_t kFloatingKey = FourCharCode("ubnd");
constexpr std::uint32_t kDockedKey = FourCharCode("dbnd");
constexpr std::uint32_t kNormalKey = FourCharCode("nbnd");
// A new row or column on the side's first window.
constexpr std::int32_t kNewLine = 10000;
constexpr std::int32_t kCoordinateLimit = 32767;

std::int32_t ClampCoordinate(std::int32_t value) { return std::clamp(value, -kCoordinateLimit, kCoordinateLimit); }

void WriteRect(RStream& stream, std::uint32_t key, const RRect& r) {
    const std::int32_t values[4] = {r.top, r.left, r.bottom, r.right};
    WriteTaggedList(stream, RFourCharCode(key), 4, values);
}

RRect ReadRect(RStream& stream) {
    std::int32_t values[4] = {};
    ReadTaggedList(stream, 4, values);
    return {ClampCoordinate(values[0]), ClampCoordinate(values[1]), ClampCoordinate(values[2]),
            ClampCoordinate(values[3])};
}

std::int16_t SideFrom(std::int32_t value, std::int16_t otherwise) {
    // Tested in 32 bits before narrowing; 65537 cut to a short first would read as 1.
    return value >= kDockFloating && value <= kDockBottom ? static_cast<std::int16_t>(value) : otherwise;
}

// The `dwin` block's keys into a state.
class RDockStateRecord final : public RTaggedRecord {
public:
    void ReadField(RFourCharCode key, RStream& stream) override {
        switch (key.code) {
        case kShownKey: state.shown = ReadTaggedBool(stream); break;
        case kSideKey: state.side = SideFrom(ReadTaggedLong(stream), kDockFloating); break;
        case kLastSideKey: {
            const std::int16_t side = SideFrom(ReadTaggedLong(stream), kDockTop);
            // Floating is no place to dock again: ToggleDocked on a floating window would then go
            // from floating to floating.
            state.lastSide = side == kDockFloating ? kDockTop : side;
            break;
        }
        case kFloatingKey: state.floating = ReadRect(stream); break;
        case kDockedKey: state.docked = ReadRect(stream); break;
        case kNormalKey: state.normal = ReadRect(stream); break;
        default: RTaggedRecord::ReadField(key, stream); break;
        }
    }
    RDockState state;
};

// The `dock` block: each name with the `dwin` block that follows it.
class RDockLayoutRecord final : public RTaggedRecord {
public:
    struct Entry {
        RString255 name;
        RDockState state;
    };
    void ReadField(RFourCharCode key, RStream& stream) override {
        if (key.code == kNameKey) {
            name_ = ReadTaggedString(stream);
            named_ = true;
        } else if (key.code == kDockWindowKey) {
            // Read even when no name came before, so the stream moves past the block. The name is
            // used up afterwards, so one name cannot serve two states.
            const RDockState state = ReadDockStateBlock(stream);
            // A state without a name before it has no window to go to.
            if (named_) entries.push_back({name_, state});
            named_ = false;
        } else {
            RTaggedRecord::ReadField(key, stream);
        }
    }
    std::vector<Entry> entries;

private:
    RString255 name_;
    bool named_ = false;
};

RDockableWindow* FindByTitle(RDockManager& manager, const RString& name) {
    for (std::int32_t i = 1; i <= manager.Count(); ++i)
        if (StringsEqual(DockTitle(*manager.At(i)), name)) return manager.At(i);
    return nullptr;
}

// Half-open, as pixels are.
bool Inside(const RRect& r, RPoint p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// Where a side's next window goes. For the right and bottom sides it holds the outer edge, from
// which the window's width or height is taken off.
struct RCursor {
    std::int32_t row = 0;
    std::int32_t column = 0;
};

}  // namespace

RDockManager* gDockManager = nullptr;
RWindow* gStartDockWindow = nullptr;

std::int16_t DockSideLayoutMode(std::int16_t side) {
    switch (side) {
    case kDockLeft:
    case kDockRight: return kLayoutVertical;
    case kDockTop:
    case kDockBottom: return kLayoutHorizontal;
    default: return kLayoutFloating;
    }
}

RDockManager& DockManager() {
    if (!gDockManager) gDockManager = new RDockManager;
    return *gDockManager;
}

void DeleteDockManager() {
    delete gDockManager;
    gDockManager = nullptr;
}

RPoint DockClientSize() {
    RApplication* application = Application();
    if (!application) return {};
    return {application->FrameClientHeight(), application->FrameClientWidth()};
}

// The colon and what follows are dropped: "Tools:2" gives "Tools". This name also identifies the
// window in the saved layout.
RString255 DockTitle(RWindow& window) {
    RString255 title;
    window.GetTitle(title);
    std::int32_t n = 0;
    while (n < title.Length() && title.CStr()[n] != ':') ++n;
    return RString255(title.CStr(), n);
}

// ---- The dock manager ---------------------------------------------------------------

RDockManager::RDockManager() {
    std::int16_t h = 0;
    std::int16_t v = kDockBandThickness;
    ScaleToDialogUnits(h, v);
    thickness_ = v;
}

RDockManager::~RDockManager() {
    // Clears the global so that a dockable window destroyed later does not call a dead manager.
    if (gDockManager == this) gDockManager = nullptr;
}

void RDockManager::MoveToEnd(RDockableWindow& window) {
    list_.Remove(&window);
    list_.Append(&window);
}

void RDockManager::InsertBefore(RDockableWindow& window, RWindow* target) {
    list_.Remove(&window);
    auto* dockable = dynamic_cast<RDockableWindow*>(target);
    // Looked up after the removal, so the index fits the shortened list: moving A before C in A B
    // C finds C at 2 and gives B A C. A target that is nil, the window itself, not dockable or
    // always docked sends the window to the end.
    const std::int32_t at = dockable && dockable != &window && !dockable->IsAlwaysDocked() ? list_.IndexOf(dockable) : 0;
    if (at > 0) list_.InsertAt(at, &window);
    else list_.Append(&window);
}

// Walks the windows in list order and lets each take a strip off the free area, starting a new row
// or column when one is full. Both passes work out the same positions: the first only reports the
// bands to the application as insets, the second moves the docked windows.
void RDockManager::Layout(RPoint clientSize, bool insetsOnly) {
    const RLookAndFeel& look = LookAndFeel();
    const std::int32_t height = clientSize.v;
    const std::int32_t width = clientSize.h;
    const std::int32_t m = look.newLook ? 1 : 0;
    RRect free{m, m, height, width};
    RCursor left{0, 0};
    RCursor top{0, kNewLine};
    RCursor right{kNewLine, width - 1};
    RCursor bottom{height - 1, kNewLine};
    // The list may not change while the windows move.
    std::vector<RDockableWindow*> windows;
    for (std::int32_t i = 1; i <= list_.Count(); ++i) windows.push_back(At(i));
    for (RDockableWindow* window : windows) {
        if (!window->TakesPartInLayout()) continue;
        const RPoint size = window->Size();
        const std::int32_t h = size.v;
        const std::int32_t w = size.h;
        RPoint at;
        switch (window->DockSide()) {
        case kDockLeft:
            // With 300 high and no margin, two left windows 200 high and 30 wide come to (0, 0)
            // and, as 200 + 200 passes 300, to a new column at (0, 30); free.left ends at 60.
            if (left.row + h > free.bottom) left = {free.top, free.left};
            at = {left.row, left.column};
            free.left = std::max(free.left, left.column + w);
            left.row += h;
            top.column = std::max(top.column, free.left);
            bottom.column = std::max(bottom.column, free.left);
            break;
        case kDockTop:
            if (top.column + w > free.right) top = {free.top, free.left};
            at = {top.row, top.column};
            free.top = std::max(free.top, top.row + h);
            top.column += w;
            // Later left and right windows start below this row, so the order in the list settles
            // who gets the corner.
            left.row = std::max(left.row, free.top);
            right.row = std::max(right.row, free.top);
            break;
        case kDockRight:
            if (right.row + h > free.bottom) right = {free.top, free.right};
            at = {right.row, right.column - w};
            free.right = std::min(free.right, at.h);
            right.row += h;
            break;
        case kDockBottom:
            if (bottom.column + w > free.right) bottom = {free.bottom, free.left};
            // Rows at the bottom are stacked upwards: row is the lower edge and the height is
            // taken off it.
            at = {bottom.row - h, bottom.column};
            free.bottom = std::min(free.bottom, look.newLook ? at.v : at.v - 1);
            bottom.column += w;
            break;
        default: continue;
        }
        if (!insetsOnly && window->IsDocked() && !(window->Location() == at)) {
            window->MoveResize({at.v, at.h, at.v + h, at.h + w}, true);
            window->Invalidate();
        }
    }
    if (!insetsOnly) return;
    const std::int32_t d = look.threeD ? (look.newLook ? -1 : 1) : 0;
    // The look's one-unit correction applies only to a side that holds something; an unused side
    // keeps its plain value.
    const RRect insets{free.top + (free.top != m ? d : 0), free.left + (free.left != m ? d : 0),
                       height - free.bottom + (free.bottom != height ? d : 0),
                       width - free.right + (free.right != width ? d : 0)};
    if (RApplication* application = Application()) application->SetFrameClientInsets(insets.ToRect16());
}

void RDockManager::Relayout(RPoint clientSize) {
    // The frame gets its insets before the windows move. Both passes use the size passed in, and
    // so agree.
    Layout(clientSize, true);
    Layout(clientSize, false);
}

void RDockManager::Relayout() { Relayout(DockClientSize()); }

// Chooses a first offset and size and lets the window place itself. The right and bottom sides
// start one band in from the far edge, so a width of 800 and a thickness of 26 give 774; the
// relayout then finds the real position.
void RDockManager::Dock(RDockableWindow& window, std::int16_t side, bool relayout) {
    const RPoint client = DockClientSize();
    RPoint offset;
    if (side == kDockRight) offset.h = client.h - thickness_;
    else if (side == kDockBottom) offset.v = client.v - thickness_;
    RPoint16 size;
    FitSizeForSide(window, DockSideLayoutMode(side), size, false);
    window.PlaceForSide(side, offset, size);
    if (relayout) Relayout(client);
}

std::int16_t RDockManager::HitSide(RPoint16 screenPoint) {
    RApplication* application = Application();
    if (!application) return kDockFloating;
    RRect16 area16;
    switch (application->FrameShowState()) {
    // State 3 has no bands at all, state 2 measures them from the screen's bounds.
    case 3: return kDockFloating;
    case 2: seam::GetScreenBounds(area16); break;
    default: application->GetFrameRect(area16); break;
    }
    RRect area;
    area.SetFromRect16(area16);
    area.top = area.bottom - application->FrameClientHeight();
    const std::int32_t t = thickness_;
    // Each band reaches one thickness to both sides of its edge: a left edge at 100 with 20
    // catches 80 to 119. Where bands overlap in a corner the first in this order wins, so top
    // comes before left.
    const RRect bands[4] = {
        {area.top - t, area.left, area.top + t, area.right},
        {area.top, area.left - t, area.bottom, area.left + t},
        {area.top, area.right - t, area.bottom, area.right + t},
        {area.bottom - t, area.left, area.bottom + t, area.right},
    };
    const std::int16_t sides[4] = {kDockTop, kDockLeft, kDockRight, kDockBottom};
    const RPoint point{screenPoint.v, screenPoint.h};
    for (int i = 0; i < 4; ++i)
        if (Inside(bands[i], point)) return sides[i];
    return kDockFloating;
}

void RDockManager::Write(RStream& stream) {
    BeginTaggedBlock(stream, RFourCharCode(kDockBlockTag));
    // Written in list order, which Read rebuilds with MoveToEnd.
    for (std::int32_t i = 1; i <= list_.Count(); ++i) {
        WriteTaggedString(stream, RFourCharCode(kNameKey), DockTitle(*At(i)));
        At(i)->WriteDockState(stream);
    }
    EndTaggedBlock(stream);
}

void RDockManager::Read(RStream& stream) {
    RDockLayoutRecord layout;
    layout.Read(stream);
    // ApplyDockState only sets this mark, so the marks of an earlier layout have to go first.
    for (std::int32_t i = 1; i <= list_.Count(); ++i) At(i)->SetInSavedLayout(false);
    for (const RDockLayoutRecord::Entry& entry : layout.entries) {
        RDockableWindow* window = FindByTitle(*this, entry.name);
        if (!window) continue;
        window->ApplyDockState(entry.state);
        // Named windows line up at the end in saved order; those the layout does not know stay in
        // front.
        MoveToEnd(*window);
    }
    // A copy, so that the walk does not depend on the list while windows are shown and hidden.
    // Windows without the mark are hidden, including those the layout does not name.
    std::vector<RDockableWindow*> windows;
    for (std::int32_t i = 1; i <= list_.Count(); ++i) windows.push_back(At(i));
    for (RDockableWindow* window : windows) {
        if (window->InSavedLayout() && !window->IsShownInTree()) window->Show();
        else if (!window->InSavedLayout() && window->IsShownInTree()) window->SetShown(false, true);
    }
    Relayout();
}

void RDockManager::ToolbarPopup(RPoint16 point) {
    RMenuItemList items(kToolbarsMenuId);
    const std::int16_t fixed = items.CountItems();
    std::vector<RDockableWindow*> windows;
    for (std::int32_t i = 1; i <= list_.Count(); ++i) {
        windows.push_back(At(i));
        items.AppendItem(DockTitle(*At(i)), 0, At(i)->IsShownInTree(), true);
    }
    const std::int16_t chosen = seam::PopUpMenuAtPoint(items, nullptr, point.h, point.v, true, true);
    if (chosen <= 0) return;
    if (chosen > fixed) {
        // Menu numbers start at 1 and the fixed items come first: with 3 fixed items, choice 5 is
        // windows[1].
        RDockableWindow* window = windows[static_cast<std::size_t>(chosen - fixed - 1)];
        // The window may have gone while the menu was open.
        if (!Contains(window)) return;
        if (window->IsShownInTree()) window->SetShown(false, true);
        else window->Show();
        return;
    }
    if (RApplication* application = Application())
        application->GetTarget()->DispatchMenuCommand(items.GetItemCommand(chosen));
}

// ---- The saved state of one window -------------------------------------------------------

RDockState ReadDockStateBlock(RStream& stream) {
    RDockStateRecord record;
    record.Read(stream);
    return record.state;
}

void WriteDockStateBlock(RStream& stream, const RDockState& state) {
    BeginTaggedBlock(stream, RFourCharCode(kDockWindowKey));
    // A field without a value is written with its default, so the block holds the full set of
    // keys. An empty floating frame makes PlaceForSide work out a new one.
    WriteTaggedBool(stream, RFourCharCode(kShownKey), state.shown.value_or(false));
    WriteTaggedLong(stream, RFourCharCode(kSideKey), state.side.value_or(kDockFloating));
    WriteTaggedLong(stream, RFourCharCode(kLastSideKey), state.lastSide.value_or(kDockTop));
    WriteRect(stream, kFloatingKey, state.floating.value_or(RRect{}));
    WriteRect(stream, kDockedKey, state.docked.value_or(RRect{}));
    WriteRect(stream, kNormalKey, state.normal.value_or(RRect{}));
    EndTaggedBlock(stream);
}

// ---- Sizes for a side ------------------------------------------------------------------------

void FitSizeForSide(RDockableWindow& window, std::int16_t mode, RPoint16& size, bool apply) {
    // Kept because size is overwritten, while applying needs the incoming value.
    const RPoint16 given = size;
    const std::int16_t thickness = DockManager().Thickness();
    const RPoint own = window.Size();
    RPoint16 proposal = given;
    // A band proposes its full length and the common thickness, unless the window keeps its own
    // size across the band.
    if (mode == kLayoutHorizontal) {
        proposal = {kDockBandLength,
                    window.SizeDeterminer(0) == kSizeKeepsOwn ? ClampToShort(own.v) : thickness};
    } else if (mode == kLayoutVertical) {
        proposal = {window.SizeDeterminer(1) == kSizeKeepsOwn ? ClampToShort(own.h) : thickness,
                    kDockBandLength};
    } else if (given == RPoint16{}) {
        // A floating window asked without a size starts from its last normal frame.
        const RPoint normal = window.NormalBounds().Size();
        proposal = {ClampToShort(normal.h), ClampToShort(normal.v)};
    }
    window.PreferredSize(mode, proposal, apply);
    size = proposal;
    // The window gets the size passed in, not the fitted one handed back in size.
    if (apply) window.SetSizeWithoutFit({given.v, given.h});
}

// ---- Repainting and the window of the start ----------------------------------------------------

void UpdateDockableWindows(bool all) {
    // Leaves without creating a manager, as a new one would have no windows to repaint.
    if (!gDockManager) return;
    for (std::int32_t i = 1; i <= gDockManager->Count(); ++i) {
        RDockableWindow* window = gDockManager->At(i);
        if (all || !window->SkipsUpdate()) window->UpdateNow();
    }
}
