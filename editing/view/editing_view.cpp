/*
 * Keeps the state of an editing view, manages its pages and routes its mouse and key input to the
 * current tool. gEditingView names the view the tool works in, and gDefaultEditingView stands in
 * when that view leaves. The mouse entries share a pattern: drop the event while the view is busy,
 * push the view's port, record the snapped document point in the tool, then pass on the device
 * point. buttonState pairs presses with releases (0 none, 1 main button, 3 second button), and a
 * tool's clickState tells a fresh press from one inside a sequence of clicks. Selection changes
 * made here are bracketed by SuspendTool and ResumeTool.
 */
#include "editing/view/editing_view.h"

#include <cmath>

#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_hit.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/text/selection_summary.h"
#include "editing/core/ed_state.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "render/input_tests.h"
#include "render/port.h"
#include "render/seams.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"

TEditingView* gEditingView = nullptr;
TEditingView* gDefaultEditingView = nullptr;

TEditingView::TEditingView() {
    resetWord1 = 1;
    resetWord2 = 1;
    owner = nullptr;
    pageMode = -1;
    cachedTransform1.Release();
    cachedTransform2.Release();
    contentChanged = 1;
}

namespace {

// gEditingView never stays nil while the default view exists.
void FallBackToDefaultView(const TEditingView* leaving) {
    // Does nothing unless the leaving view is the current one. When the default view itself leaves
    // there is nothing to fall back to, so the pointer becomes null.
    if (gEditingView == leaving) gEditingView = gDefaultEditingView == leaving ? nullptr : gDefaultEditingView;
}

}  // namespace

TEditingView::~TEditingView() {
    // The tool is deactivated first, while gEditingView still names this view and its members are
    // intact.
    if (gEditingView == this) SuspendTool();
    // The timer's callback was given a raw pointer to this view, so the timer must go before the
    // view does.
    redrawTimer.reset();
    FallBackToDefaultView(this);
    if (gDefaultEditingView == this) gDefaultEditingView = nullptr;
}

void TEditingView::Detach() {
    if (gEditingView != this) return;
    SuspendTool();
    FallBackToDefaultView(this);
}

void TEditingView::ResumeTool() {
    if (gToolBox && gToolBox->CurrentTool()) gToolBox->CurrentTool()->Activate(this);
}

void TEditingView::SuspendTool() {
    if (gToolBox && gToolBox->CurrentTool()) gToolBox->CurrentTool()->Deactivate();
}

void TEditingView::ResetState(int newPageCount) {
    pageMode = 0;
    resetWord1 = 1;
    resetWord2 = 1;
    resetWord3 = 1;
    contentChanged = 1;
    cachedTransform1.Release();
    cachedTransform2.Release();
    ForgetTransforms();
    modifiers = 0;
    // -1 lies outside the view, so SetCursorAt does not mistake the first real pointer position
    // for an unmoved one.
    lastPointerX = -1;
    lastPointerY = -1;
    xScale = 1.0;
    yScale = 1.0;
    rulerUnit = 72.0;
    angle = kUnsetViewAngle;
    // Pages come before the lines below, which read the object list, the undo list and the paper
    // size from the current page. A paper 612 wide, for example, puts centreX at 306.
    CreatePages(newPageCount);
    // The view works in the current page's list; the middle of its paper is
    // the centre (without a document there is no paper to centre).
    const DocInfo* document = CurrentDocInfo();
    const Folder* page = CurrentPage();
    objects = page && page->currentList ? CompList(page->currentList) : CompList();
    undoList = document ? document->undoList : nullptr;
    centreX = document ? static_cast<float>(document->paperWidth * 0.5) : 0.5f;
    centreY = document ? static_cast<float>(document->paperHeight * 0.5) : 0.5f;
    redrawTimer.reset();
    // The timer gets this view as its data. A view reset with a page count of 0 has no timer.
    if (newPageCount != 0) redrawTimer = std::make_unique<RTimer>(1, &TEditingView::RedrawTimerFired, this);
    gridSpacing = seam::OptionValue("gridspace");
    snapToNode = static_cast<std::int32_t>(seam::OptionValue("SnapToNode"));
    snapToGrid = static_cast<std::int32_t>(seam::OptionValue("SnapToGrid"));
    previewMode = static_cast<std::uint16_t>(seam::OptionValue("previewmode"));
    gridOn = static_cast<std::int32_t>(seam::OptionValue("gridon"));
    edState = nullptr;
}

bool TEditingView::RedrawTimerFired(RTimer*, void* data) {
    auto* view = static_cast<TEditingView*>(data);
    RECT bounds{};
    view->drawing.pending.Bounds(&bounds);
    // The box starts as zeros and an empty one is skipped, so a tick with nothing pending
    // invalidates nothing. Otherwise the one box around all pending areas is invalidated,
    // including the gaps between them.
    if (bounds.right > bounds.left && bounds.bottom > bounds.top)
        view->InvalidateArea(DeviceRect{bounds.left, bounds.top, bounds.right, bounds.bottom}, 0, false);
    return true;
}

// ---- Pages ----

namespace {

// Whether the chain is the one in the slot or holds it in a component's
// children, at any depth (an empty child chain is found by its slot).
bool ChainHoldsSlot(GraphComp** chain, GraphComp** slot) {
    if (chain == slot) return true;
    // Depth first, stopping at the first match. Addresses of slots are compared, not the
    // components they point to, so the caller must pass the very slot the list lives in, and chain
    // must not be null.
    for (GraphComp* c = *chain; c; c = c->next)
        if (GraphComp** children = ChildSlot(c); children && ChainHoldsSlot(children, slot)) return true;
    return false;
}

}  // namespace

void TEditingView::CreatePages(int count) {
    ReleasePages();
    // A single page is shown at once. With three or more, pages 0 and 1 are set up below under the
    // numbers -1 and -2, and the view starts on page 2: a count of 5 gives currentPage 2.
    currentPage = count == 1 ? 0 : 2;
    firstTabShown = currentPage;
    // A count below 1 (the default view's) leaves no pages, and no page
    // count that a walk over the pages could trust.
    pageCount = static_cast<std::int16_t>(count < 1 ? 0 : count);
    if (count < 1) return;
    for (int i = 0; i < count; ++i) {
        pages.push_back(new Folder);
        pages.back()->view = this;
    }
    if (count < 3) {
        pages[0]->NewUntitledFolder(FirstFreeUntitledNumber());
    } else {
        pages[0]->NewUntitledFolder(-1);
        pages[1]->NewUntitledFolder(-2);
    }
}

// Finds the lowest number no page's document uses: with 0, 1 and 3 taken the result is 2. Pages
// without a document and negative numbers do not count, and -1 means that all 256 are taken.
int TEditingView::FirstFreeUntitledNumber() const {
    bool used[256] = {};
    for (const Folder* page : pages) {
        const std::int32_t number = page && page->document ? page->document->UntitledNumber() : -1;
        if (number >= 0) used[number] = true;
    }
    for (int n = 0; n < 256; ++n)
        if (!used[n]) return n;
    return -1;
}

// Returns true only when the view really moved to another page. A null list, the list already
// shown, a list inside the document shown and a list found on no page all give false and change
// nothing.
bool TEditingView::ShowPageOfList(GraphComp** head) {
    if (!head || head == objects.head) return false;
    // A list of the document shown needs no other page.
    if (DocInfo* shown = CurrentDocInfo(); shown && ChainHoldsSlot(&shown->objects, head)) return false;
    // pages.size() stands for "not found"; the loop ends as soon as found holds a real index.
    std::size_t found = pages.size();
    for (std::size_t i = 0; i < pages.size() && found == pages.size(); ++i) {
        const DocInfo* document = pages[i] ? pages[i]->document : nullptr;
        if (!document || static_cast<std::int32_t>(i) == currentPage) continue;
        if (ChainHoldsSlot(&pages[i]->document->objects, head)) found = i;
    }
    if (found == pages.size()) return false;
    if (Folder* leaving = CurrentPage()) {
        // The leaving page stores the view's state first, because RestoreView below loads the
        // other page's state into the same view.
        leaving->SaveView(this);
        if (leaving->mode == Folder::kModeStrokePage && leaving->document && leaving->document->strokeDefinition)
            leaving->document->strokeDefinition->ComputeBounds();
    }
    pages[found]->RestoreView(this);
    Refresh();
    currentPage = static_cast<std::int16_t>(found);
    if (gToolBox && gToolBox->CurrentTool()) gToolBox->CurrentTool()->Reactivate();
    InvalidateAll();
    return true;
}

int TEditingView::ClosePagesInside(GraphComp** list) {
    // Without this test a null list would match every page that has no current list.
    if (!list) return 0;
    int released = 0;
    for (Folder* page : pages) {
        if (!page) continue;
        const bool inside = page->currentList == list || (page->document && &page->document->objects == list);
        if (!inside) continue;
        // The folder is released but stays in pages, so the indices of the other pages, and
        // currentPage with them, keep their meaning.
        page->Release();
        // The list goes with its group: the released page must not keep it.
        page->currentList = nullptr;
        ++released;
    }
    return released;
}

// ---- Activation and the selection ----

namespace {

// The view's port for the tool's drawing, pushed for the length of an entry.
class ViewPortScope {
public:
    explicit ViewPortScope(TEditingView* view) : view_(view) { PushEditingViewPort(view); }
    ~ViewPortScope() { ReleaseViewPort(seam::EditingViewMainView(view_)); }
    // A copy would release the port a second time for a single push.
    ViewPortScope(const ViewPortScope&) = delete;
    ViewPortScope& operator=(const ViewPortScope&) = delete;

private:
    TEditingView* view_;
};

bool OwnerVisible(const TEditingView& view) { return view.Owner() && view.Owner()->IsVisible(); }

// A press still open in the view ends at its last pointer: a last move and a
// release without pressure.
void FinishOpenPress(TEditingView& view) {
    Tool* tool = TEditingView::TheTool();
    if (!tool || tool->active == 0 || !OwnerVisible(view)) return;
    ViewPortScope port(&view);
    // MouseDrag also sets the view's modifiers to 0, so the press ends as if no key were held. The
    // tool is fetched afresh for the release in case the move changed it.
    view.MouseDrag(0, view.lastPointerX, view.lastPointerY, 0, 3);
    ToolMouseUp(TEditingView::TheTool(), view.lastPointerX, view.lastPointerY, 0);
}

}  // namespace

Tool* TEditingView::TheTool() { return gToolBox ? gToolBox->ActiveTool() : nullptr; }

bool TEditingView::Busy() const {
    // The view's own state wins over the global one; with neither, the view counts as not busy.
    const EdState* state = edState ? edState : gEdState;
    return state && state->busy != 0;
}

// Deactivating ends an open press and suspends the tool but leaves gEditingView as it is; Detach
// and the destructor are what replace it.
void TEditingView::Activate(bool active) {
    if (!active) {
        if (gEditingView != this) return;
        FinishOpenPress(*this);
        SuspendTool();
        seam::SetPannerTarget(nullptr);
    } else if (gEditingView != this) {
        TEditingView* previous = gEditingView;
        // The default view stands in while no document view is current.
        const bool wasCurrent = previous && previous != gDefaultEditingView;
        // The old view's press must end while gEditingView still names that view, so this comes
        // before the assignment below.
        if (previous) FinishOpenPress(*previous);
        gEditingView = this;
        if (gEdState) gEdState->currentView = this;
        // Coming from no view or from the default view, the tool is activated with this view;
        // coming from another document view it is only reactivated.
        if (!wasCurrent) {
            ResumeTool();
        } else if (gToolBox && gToolBox->CurrentTool()) {
            gToolBox->CurrentTool()->Reactivate();
        }
        // Update draws the tool's feedback in the current view alone, so both views are redrawn:
        // this one gains the marks and the previous one loses them.
        if (OwnerVisible(*this)) InvalidateArea(ViewBounds(), 1, false);
        if (previous && OwnerVisible(*previous)) previous->InvalidateArea(previous->ViewBounds(), 1, false);
    }
    if (!active) return;
    // Every activation, also of the current view: the panner follows the
    // view, the current paint takes the page document's definitions and the
    // palettes show its selection.
    seam::SetPannerTarget(owner);
    if (gEdState && CurrentDocInfo()) AddCopiesFor(this, gEdState->currentAttributes);
    SyncPalettes();
}

void TEditingView::SyncPalettes() {
    CollectSelectionAttributes(nullptr);
    // Only the top level of the list is walked, so a component selected inside a group is not
    // collected by itself. The palettes follow afterwards because they depend on what was
    // collected.
    for (GraphComp* c = objects.First(); c; c = c->next)
        if (c->IsSelected()) CollectSelectionAttributes(c);
    seam::SyncPaintPalette(false);
    seam::MarkTextPaletteForRefresh(false);
    seam::UpdateLayerList();
}

bool TEditingView::AddObject(GraphComp* component) {
    if (!currentLayer) {
        objects.Append(component);
        return true;
    }
    // On false the component has been put in no list and the caller still has to deal with it.
    if (seam::CurrentLayerRefusesObjects()) return false;
    currentLayer->Append(component);
    return true;
}

void TEditingView::SelectAll(bool select) {
    // The tool is taken down around the change, so it starts again from the new selection instead
    // of keeping feedback made for the old one.
    SuspendTool();
    objects.SelectAllEditable(this, select);
    ResumeTool();
}

DeviceRect TEditingView::SelectionDeviceBounds() {
    DeviceRect bounds{0, 0, 0, 0};
    bool any = false;
    CompIter walk;
    for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        if (!c->IsSelected()) continue;
        if (!c->BoundsValid()) c->ComputeBounds();
        const DeviceRect r = c->GetDeviceBounds(gEditingView ? gEditingView : this);
        // An all-zero box counts as empty. Joining it would stretch the result to the origin: a
        // selection from 100 to 200 would come out as 0 to 200.
        if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) continue;
        if (!any) {
            bounds = r;
            any = true;
        } else {
            bounds.left = std::min(bounds.left, r.left);
            bounds.top = std::min(bounds.top, r.top);
            bounds.right = std::max(bounds.right, r.right);
            bounds.bottom = std::max(bounds.bottom, r.bottom);
        }
    }
    return bounds;
}

// ---- Input ----

void TEditingView::MouseDown(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (buttonState != 0 || Busy() || !gToolBox) return;
    modifiers = static_cast<std::int16_t>(GetToolModifiers());
    ViewPortScope port(this);
    buttonState = 1;
    SnapPoint(&x, &y);
    Tool* tool = TheTool();
    if (tool->clickState == 0) {
        // The modifiers held may call for another tool during this press. restoreTool is then the
        // one MouseUp switches back to, and null means no switch; the tool is therefore fetched
        // again on the next line.
        restoreTool = gToolBox->ToolForModifiers(static_cast<std::uint16_t>(modifiers), true);
        ToolMouseDown(TheTool(), modifiers, x, y, pressure);
    } else {
        // A press inside a click sequence continues the open operation with the same tool, without
        // looking at the modifiers for a switch.
        tool->clickState = 1;
        ToolMouseDownAgain(tool, x, y, pressure);
    }
}

void TEditingView::MouseDrag(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure,
                             int phase) {
    Tool* tool = TheTool();
    if (!tool || tool->active == 0 || Busy()) return;
    ViewPortScope port(this);
    modifiers = static_cast<std::int16_t>(modifierArg);
    if (tool->WantsSnap()) SnapPoint(&x, &y);
    // Kept for the calls that have no pointer of their own: FinishOpenPress, Update and KeyDown
    // use this position.
    lastPointerX = static_cast<std::int16_t>(x);
    lastPointerY = static_cast<std::int16_t>(y);
    tool->Track(x, y, pressure, phase);
}

void TEditingView::MouseUp(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (buttonState != 1 || Busy() || !gToolBox) return;
    // Cleared before the test for an inactive tool, since otherwise a release the tool ignores
    // would leave the view refusing every later press.
    buttonState = 0;
    SnapPoint(&x, &y);
    Tool* tool = TheTool();
    if (tool->active == 0) return;
    ViewPortScope port(this);
    if (tool->clickState == 0) {
        ToolMouseUp(tool, x, y, pressure);
        if (restoreTool) {
            gToolBox->SwitchToTool(restoreTool);
            restoreTool = nullptr;
        }
    } else if (tool->clickState == 10) {
        ToolMouseDownAgain(tool, x, y, pressure);
    } else {
        // The release of a click inside a sequence: the next press decides.
        tool->clickState = 9;
    }
}

void TEditingView::DoubleClick(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (buttonState != 0 || Busy() || !gToolBox) return;
    modifiers = static_cast<std::int16_t>(modifierArg);
    ViewPortScope port(this);
    Tool* tool = TheTool();
    // For the pencil the second press of a double click is an ordinary press, so quick successive
    // strokes are all drawn. For other tools it ends an open click sequence, and outside one it is
    // ignored.
    if (tool == gToolBox->RowTool(ToolRow::kPencil)) {
        MouseDown(modifierArg, x, y, pressure);
    } else if (tool->clickState != 0) {
        ToolMouseUp(tool, x, y, 0);
    }
}

void TEditingView::SecondButtonDown(std::int32_t modifierArg, std::int32_t x, std::int32_t y, std::int32_t) {
    if (buttonState != 0 || Busy() || !gToolBox) return;
    Tool* tool = TheTool();
    Tool* second = gToolBox->SecondButtonTool(tool == gToolBox->RowTool(ToolRow::kFreehandPen));
    if (!second) return;
    modifiers = static_cast<std::int16_t>(modifierArg);
    // With the mouse captured, the release reaches this window even when the pointer has left it;
    // SecondButtonUp gives the capture back.
    if (owner && owner->NativeWindow()) SetCapture(owner->NativeWindow());
    buttonState = 3;
    SnapPoint(&x, &y);
    // Inside a click sequence the button is a click for the current tool, and no other tool is
    // switched in.
    if (tool->clickState != 0) {
        tool->SecondClick(x, y, 0);
        return;
    }
    if (tool->active != 0) return;
    // The switch deactivates the tool and activates the second-button tool
    // with the current view.
    restoreTool = gToolBox->SwitchToTool(second);
    ToolMouseDown(TheTool(), modifiers, x, y, 0);
}

void TEditingView::SecondButtonUp(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    if (buttonState != 3 || Busy() || !gToolBox) return;
    Tool* tool = TheTool();
    // The second-button tool may itself be current by now, so the row no longer tells which
    // variant was chosen at the press; either one will do.
    if (!gToolBox->SecondButtonTool(false) && !gToolBox->SecondButtonTool(true)) return;
    buttonState = 0;
    ReleaseCapture();
    if (tool->active == 0 || tool->clickState != 0) return;
    SnapPoint(&x, &y);
    ToolMouseUp(tool, x, y, 0);
    // The switch back suspends the second-button tool and resumes the other.
    gToolBox->SwitchToTool(restoreTool);
    restoreTool = nullptr;
}

void TEditingView::SetCursorAt(std::int32_t modifierArg, std::int32_t x, std::int32_t y) {
    cachedBounds = ViewBounds();
    modifiers = static_cast<std::int16_t>(modifierArg);
    // Repeated messages for an unmoved pointer stop here, before any snapping or hit testing.
    if (x == lastPointerX && y == lastPointerY) return;
    lastPointerX = static_cast<std::int16_t>(x);
    lastPointerY = static_cast<std::int16_t>(y);
    Tool* tool = TheTool();
    if (!tool) return;
    ViewPortScope port(this);
    SnapPoint(&x, &y);
    if (!Busy() && tool->active != 0) {
        // Pressure -1: a move without the button, inside an operation of
        // several clicks.
        tool->Track(x, y, -1, 3);
    } else {
        tool->Hover(x, y);
    }
}

void TEditingView::IdleTool(std::int32_t dx, std::int32_t dy) {
    Tool* tool = TheTool();
    if (!tool || tool->active == 0 || Busy()) return;
    ViewPortScope port(this);
    tool->ViewScrolled(dx, dy);
}

void TEditingView::Update(const RECT& rect) {
    // The drawing goes first so that the tool's marks end up on top of it. Views other than the
    // current one stop after this step.
    drawing.RedrawSelection(*this, rect, true);
    if (gEditingView != this) return;
    Tool* tool = TheTool();
    if (!tool) return;
    tool->DrawFeedback(rect.left, rect.top, rect.right, rect.bottom);
    if (!Busy() && tool->active != 0) tool->Track(lastPointerX, lastPointerY, 2, 0);
}

// Despite the pointers, x and y are only read. The snapped place goes to the current tool's
// documentPoint, and the device point the caller passes on stays unsnapped. A node hit wins over
// the grid.
void TEditingView::SnapPoint(std::int32_t* x, std::int32_t* y) {
    const DevicePoint16 device{static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
    FloatPoint d = DeviceToDocument(*this, device);
    bool onNode = false;
    if (snapToNode) {
        // Topmost first, into groups and layers.
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups | walk::kFromEnd); c; c = walk.Prev()) {
            if (!(c->TypeCode() & 0x10)) continue;
            PathHit hit;
            if (c->HitTest(this, *x, *y, 0x18, &hit)) {
                d = FloatPoint{hit.x, hit.y};
                onNode = true;
                break;
            }
        }
    }
    if (snapToGrid && !onNode) {
        // A spacing of zero or less would break the division below, so 1 is used instead.
        const double g = gridSpacing > 0.0 ? gridSpacing : 1.0;
        // A turned view snaps in its own frame, the one the screen shows,
        // turned as the mapping to the device turns.
        double c = 1.0;
        double sn = 0.0;
        if (angle != 0) {
            const SinCos sc = LookupSinCos(angle);
            c = sc.cos;
            sn = sc.sin;
        }
        double fx = d.x * c - d.y * sn;
        double fy = d.x * sn + d.y * c;
        const double gx = std::floor(fx / g + 0.5) * g;
        const double gy = std::floor(fy / g + 0.5) * g;
        const double gridDeviceX = std::floor((gx - originX) * xScale + 0.5);
        const double gridDeviceY = std::floor((originY - gy) * yScale + 0.5);
        if (std::fabs(gridDeviceX - *x) < 5.0) fx = gx;
        if (std::fabs(gridDeviceY - *y) < 5.0) fy = gy;
        // Turns the point back by the same angle, undoing the rotation above; with angle 0 it
        // changes nothing.
        d = FloatPoint{static_cast<float>(fx * c + fy * sn), static_cast<float>(fy * c - fx * sn)};
    }
    if (Tool* tool = TheTool()) tool->documentPoint = d;
}

// ---- Keys ----

namespace {

constexpr std::uint32_t kAnyModifier = kModifierShift | kModifierControl | kModifierAlt;

// The tool group a letter selects with no modifiers held; -1 for none.
int GroupOfLetter(std::int32_t letter, std::int16_t pageMode) {
    switch (letter) {
        case 'S': return 0;
        case 'N': return 1;
        case 'Q':
        case 'X': return 2;
        // M and A depend on the page mode: in mode 1 M selects nothing and A selects group 11, in
        // other modes it is the reverse, with M giving group 3.
        case 'M': return pageMode != 1 ? 3 : -1;
        case 'Z': return 4;
        case 'H': return 5;
        case 'L': return 7;
        case 'W': return 8;
        case 'D': return 9;
        case 'B': return 10;
        case 'A': return pageMode == 1 ? 11 : -1;
        case 'P': return 12;
        case 'R': return 13;
        case 'T': return 14;
        case 'G': return 15;
        default: return -1;
    }
}

// KeyDown consumes these keys even when the modifiers held leave no command for them, as with
// Shift+S. Only capital letters match, so the key must be upper-cased first.
bool IsTableKey(std::int32_t key) {
    if (key >= '0' && key <= '9') return true;
    switch (key) {
        case 'S': case 'N': case 'Q': case 'X': case 'M': case 'Z': case 'H': case 'L': case 'W': case 'D':
        case 'B': case 'A': case 'P': case 'R': case 'T': case 'G': case 'K': case '/': case '[': case ']':
            return true;
        default:
            return key == TEditingView::kSpecialKey + VK_DELETE || key == TEditingView::kSpecialKey + VK_BACK;
    }
}

bool Held(int virtualKey) { return TestKeyChord(TEditingView::kSpecialKey + virtualKey, 0, 0); }

}  // namespace

int TEditingView::KeyDown(std::int32_t key) {
    if (Busy()) {
        // While the view is busy Escape only raises the break flag, and it is reported as
        // unhandled like every other key.
        if (key == kSpecialKey + VK_ESCAPE) gUserBreak = 1;
        return 0;
    }
    modifiers = static_cast<std::int16_t>(GetToolModifiers());
    const std::uint32_t held = static_cast<std::uint16_t>(modifiers) & kAnyModifier;
    if (Tool* tool = TheTool()) {
        // The tool sees the key before it is upper-cased and before any shortcut, so a tool that
        // takes text gets the letter as typed and can keep it from switching tools.
        if (tool->KeyDown(key, modifiers, lastPointerX, lastPointerY) != 0) return 1;
    }
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (IsTableKey(key)) {
        if (held == 0) {
            const int group = GroupOfLetter(key, pageMode);
            // The order of this chain matters for A: Control+A selects all and Control+Shift+A
            // inverts the selection, while A with Shift alone zooms to fit. Z selects a tool
            // without modifiers and zooms to the selection with any.
            if (group >= 0 && gToolBox) gToolBox->SelectTool(group, false);
        } else if (key == 'A' && (held & kModifierControl)) {
            if (held & kModifierShift) {
                SuspendTool();
                objects.InvertSelection(this, false);
                ResumeTool();
            } else {
                SelectAll(true);
            }
        } else if (key == 'Z') {
            ZoomToSelection(false);
        } else if (key == 'A' && held == kModifierShift) {
            ZoomToFitAll();
        }
        // A separate test, not part of the chain above, so Delete and Backspace work whatever
        // modifiers are held. The selection is collected again afterwards because the palettes
        // still describe it as it was before the command.
        if (key == kSpecialKey + VK_DELETE || key == kSpecialKey + VK_BACK) {
            gAttrDiffMask = 0;
            DoArrangeCommand(6);
            CollectSelectionAttributes(nullptr);
            for (GraphComp* c = objects.First(); c; c = c->next)
                if (c->IsSelected()) CollectSelectionAttributes(c);
            seam::SyncPaintPalette(false);
            seam::MarkTextPaletteForRefresh(false);
        }
        if (key == 'K') MakeCompound();
        if (key == '/') {
            SetUndoAction(55);
            SuspendTool();
            ReversePaths();
            ResumeTool();
        }
        if (key >= '0' && key <= '9') {
            // Shift reaches the second ten: 3 applies stroke 3, Shift+3 applies 13 and
            // Control+Shift+3 assigns 13, so n runs from 0 to 19.
            const int n = key - '0' + ((held & kModifierShift) ? 10 : 0);
            if (held & kModifierControl)
                AssignQuickStroke(n);
            else
                ApplyQuickStroke(n);
        }
        return 1;
    }
    // Keys without a letter command: the physical keys held decide.
    if (Held(VK_PRIOR)) {
        DoArrangeCommand(1);
        return 1;
    }
    if (Held(VK_NEXT)) {
        DoArrangeCommand(2);
        return 1;
    }
    // Home and End are reported as handled but do nothing.
    if (Held(VK_HOME) || Held(VK_END)) return 1;
    // The codes are 0 up, 1 down, 2 left and 3 right. With several arrows held the first in this
    // order wins, so left beats up; with none the key is reported as unhandled.
    const int direction = Held(VK_LEFT) ? 2 : Held(VK_RIGHT) ? 3 : Held(VK_UP) ? 0 : Held(VK_DOWN) ? 1 : -1;
    if (direction < 0) return 0;
    const bool shift = (held & kModifierShift) != 0;
    if (held & kModifierAlt)
        ScrollByKey(direction, shift);
    else
        NudgeSelection(direction, shift);
    return 1;
}
