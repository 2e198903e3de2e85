/*
 * Runs a strip of tab buttons whose selection decides which page a separate host view shows. Once
 * the view tree is read, the strip is built from a view resource, filled from a tab resource and
 * laid out; buttons cannot be added before the inner bar has been found. A click passes from the
 * button's tracker as a control-hit command to the strip, which loads the page, moves the
 * highlight and then swaps the pages, undoing the change if it fails early. The current tab's
 * number, matched against button identifiers that follow positions from 1, is the state shared by
 * selecting, scrolling, drawing and keys. A derived strip keeps its pages alive and shows or hides
 * them instead.
 */
#include "framework/documents/tabs_view.h"

#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/documents/progress.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"
#include "framework/views/key_codes.h"
#include "framework/views/scroll_view.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"
#include "framework/windows/window.h"

KESTRIN_REGISTER_CLASS(TTabsView, "TTabsView");
KESTRIN_REGISTER_CLASS(RShowHideTabView, "RShowHideTabView");

namespace {

// Keys of the keyboard tabs.
// A tab is its bold title and this much wider; its button leaves this much
// of the view's height below it; a new button starts this wide.
constexpr std::int32_t kTabTitleMargin = 8;
constexpr std::int32_t kTabBottomGap = 4;
// A provisional width: LayoutTabs replaces it with the measured one, so a tab added without
// relayout keeps 60 until the next layout.
constexpr std::int32_t kNewTabWidth = 60;
// How far inside the strip's edge a scrolled-to tab comes to lie.
constexpr std::int32_t kScrollMargin = 2;
// DrawTextInRect options: one line, vertically centred, "&" marks the
// accelerator; and one line with "&".
constexpr std::int16_t kKeyboardTitleOptions = 2 | 4 | 8;
constexpr std::int16_t kTabTitleOptions = 2 | 8;
constexpr std::int16_t kCentred = 1;
constexpr std::int16_t kPenCopy = 4;
constexpr std::int16_t kPenSolid = 0;
constexpr std::int16_t kPenDotted = 2;
// Corner sizes for the two tab shapes. The fill and the outline of one shape must use the same
// value, or the fill would not meet the outline at the corners.
constexpr std::int16_t kPlainCorner = 4;
constexpr std::int16_t kBevelCorner = 3;
// A plain tab's outline reaches this far below the button, so that only its
// upper corners show.
constexpr std::int16_t kPlainOutlineDrop = 20;

RView* HostOfTabView(RView& view) {
    auto* tabs = dynamic_cast<TTabsView*>(&view);
    return tabs ? tabs->HostView() : nullptr;
}

// The variable exists so that the assignment runs during static initialisation; the hook then
// answers for any view, with nil for one that is not a TTabsView.
const bool gTabViewHostInstalled = [] {
    gTabViewHost = HostOfTabView;
    return true;
}();

// The pen stays set on the port afterwards, so callers finish with ResetPen or set another colour
// before they draw on.
void SetPenColour(RPort& port, const RColorRGB16& colour) {
    port.SetPen(kPenCopy, kPenSolid, 1, colour.red, colour.green, colour.blue);
}

}  // namespace

// ---- RHeldView -----------------------------------------------------------------------------

void RHeldView::Set(RView* view) {
    if (ref_) ref_->Release();
    ref_ = nullptr;
    if (!view) return;
    // One count is taken here and given back by the next Set. What is held is the reference
    // object, so the view may be deleted by others; callers go through Get and test for nil.
    ref_ = view->GetViewRef();
    ref_->AddRef();
}

RView* RHeldView::Get() const { return ref_ ? ref_->View() : nullptr; }

// ---- TTabsView: tabs -----------------------------------------------------------------------

TTabsView::~TTabsView() = default;

// Both options are handed over when the button is made; changing the strip's fields later does not
// reach buttons that already exist.
TNonPlatformButton* TTabsView::MakeTabButton() { return new TTabButton(keyboardTabs_ != 0, flatTabs_ != 0); }

// Searches by identifier, not by position. Nil means no bar yet, no button with this id, or a
// subview that is not a control, so callers must test the result.
RControl* TTabsView::TabButton(std::int32_t id) {
    if (!tabBar_) return nullptr;
    for (std::int32_t i = 1; i <= tabBar_->SubviewCount(); ++i) {
        RView* button = tabBar_->SubviewAt(i);
        if (static_cast<std::int32_t>(button->Identifier().code) == id) return dynamic_cast<RControl*>(button);
    }
    return nullptr;
}

// An id of -1 appends the tab and numbers it count + 1. With `insert`, any other id is a position,
// clamped to 1 through count + 1, and the whole row is renumbered afterwards. Without `insert` the
// id is stored as given and the tab goes to the end.
void TTabsView::AddTab(std::int32_t id, std::int16_t pageViewId, const RString& title, bool relayout, bool insert) {
    RaiseIfNull(tabBar_);
    TNonPlatformButton* button = MakeTabButton();
    RaiseIfNull(button);
    // The button deletes itself when it cannot join the strip, so it is the
    // last button only once it has joined.
    button->InitNonPlatformButton(tabBar_, {0, 0}, {Size().v - kTabBottomGap, kNewTabWidth}, kSizeStored, kSizeStored,
                                  title);
    lastButton_ = button;
    auto* tab = dynamic_cast<TTabButton*>(button);
    if (tab) tab->SetCapitalize(capitalizeTitles_ != 0);
    const std::int32_t count = static_cast<std::int32_t>(tabRecords_.size());
    const std::int32_t buttonId = id == -1 ? count + 1 : id;
    button->SetIdentifier(RFourCharCode(static_cast<std::uint32_t>(buttonId)));
    RTabRecord record;
    record.id = buttonId;
    record.pageViewId = pageViewId;
    // The record's title has a fixed capacity, so a longer title is cut here, while the button was
    // given the whole one.
    record.title.AssignBytes(title.CStr(), std::min(title.Length(), record.title.Capacity()));
    if (insert && id != -1) {
        // Until RenumberTabs runs, the new button must not share an id with the tab it displaces.
        // Otherwise, inserting at 2 while tab 2 is current would make the new button the current
        // one.
        button->SetIdentifier(RFourCharCode(static_cast<std::uint32_t>(-1)));
        const std::int32_t at = std::clamp(id, 1, count + 1);
        tabRecords_.insert(tabRecords_.begin() + (at - 1), record);
        // The new button is last: the buttons from position `at` up to it go
        // behind it.
        std::vector<RView*> behind;
        // Inserting at 2 into A B C first gives A B C N. Positions 2 and 3, B and C, are
        // collected, removed and added again, which gives A N B C. They are collected before any
        // removal because removing shifts the positions.
        for (std::int32_t i = at; i < tabBar_->SubviewCount(); ++i) behind.push_back(tabBar_->SubviewAt(i));
        for (RView* view : behind) tabBar_->RemoveSubview(view);
        for (RView* view : behind) tabBar_->AddSubview(view);
    } else {
        tabRecords_.push_back(record);
    }
    if (RView* host = HostView(); host && tab) {
        const RColorRGB16 fill = host->BackgroundColor();
        tab->SetFillColour(fill);
        // White in all three channels asks for the plain outline; any other host background leaves
        // the bevelled one.
        tab->SetPlain(fill.red == 0xFFFF && fill.green == 0xFFFF && fill.blue == 0xFFFF);
    }
    if (insert) RenumberTabs();
    if (relayout) LayoutTabs();
    UpdateScrollArrows();
}

// The resource is a 16-bit count, then for each tab a 16-bit page view id and a length-prefixed
// title. A missing resource leaves the strip without tabs and raises nothing. Layout is left to
// the caller, so the row is measured once and not after every tab.
void TTabsView::ReadTabs(std::int16_t resourceId) {
    std::unique_ptr<RResourceHandle> handle = FetchResource(kTabsResourceType, resourceId);
    if (!handle) return;
    // The stream (and the resource data with it) goes on every way out; the
    // tabs added before a failure stay.
    RResourceStream stream(std::move(handle));
    std::uint16_t count = 0;
    stream.ReadBigEndianShort(count);
    // Read as signed: a count of 0x8000 or more becomes negative and the loop does not run.
    const auto tabs = static_cast<std::int16_t>(count);
    for (std::int32_t i = 1; i <= tabs; ++i) {
        std::uint16_t page = 0;
        stream.ReadBigEndianShort(page);
        RString255 text;
        stream.ReadLengthPrefixedString(text);
        AdaptResourceString(text);
        // A title keeps what fits its 63 bytes.
        const RString63 title(text.CStr(), std::min<std::int32_t>(text.Length(), 63));
        // The signed conversion matters: a stored 0xFFFF becomes -1, which LoadPageView takes as a
        // tab without a page.
        AddTab(i, static_cast<std::int16_t>(page), title, false, false);
        SetTabState(i, false);
    }
}

// Makes identifiers and record ids equal to positions from 1 again, and moves currentTab_ along
// with its button. If no button carries the current id, currentTab_ stays as it is.
void TTabsView::RenumberTabs() {
    if (!tabBar_) return;
    // Stops a second match after currentTab_ has been rewritten. With old ids 1, -1, 2, 3 and tab
    // 2 current, the third button matches and currentTab_ becomes 3; without the flag the fourth,
    // whose old id is 3, would match too and make it 4.
    bool currentFound = false;
    for (std::int32_t i = 1; i <= tabBar_->SubviewCount(); ++i) {
        RView* button = tabBar_->SubviewAt(i);
        const auto old = static_cast<std::int32_t>(button->Identifier().code);
        button->SetIdentifier(RFourCharCode(static_cast<std::uint32_t>(i)));
        if (!currentFound && old == currentTab_) {
            currentTab_ = i;
            currentFound = true;
        }
    }
    for (std::size_t i = 0; i < tabRecords_.size(); ++i) tabRecords_[i].id = static_cast<std::int32_t>(i + 1);
}

void TTabsView::LayoutTabs() {
    if (!tabBar_) return;
    RTextStyle style = LookAndFeel().systemTextStyle;
    style.SetStyle(RTextStyle::kBold);
    RPort* port = DrawingPort();
    // TextWidth measures with the port's current font, so the bold style must be set before the
    // loop.
    port->SetFont(style);
    std::int32_t x = 0;
    // Titles are measured bold whether selected or not, so the row keeps its
    // layout as the selection moves.
    for (std::int32_t i = 1; i <= tabBar_->SubviewCount(); ++i) {
        RView* view = tabBar_->SubviewAt(i);
        auto* button = dynamic_cast<TNonPlatformButton*>(view);
        const std::int32_t textWidth = button ? port->TextWidth(button->Title()) : 0;
        // A title 70 wide gives a tab of 78. One of 10 gives 18, which is raised to minTabWidth_
        // when that is larger.
        const std::int32_t width = std::max<std::int32_t>(textWidth + kTabTitleMargin, minTabWidth_);
        view->MoveResize({0, x, Size().v - kTabBottomGap, x + width}, false);
        x += width;
    }
}

// The mark is separate from the selection: it changes the colour of the title, not the highlight
// or the current tab. An unchanged state returns early and so causes no redraw.
void TTabsView::SetTabState(std::int32_t id, bool on) {
    auto* tab = dynamic_cast<TTabButton*>(TabButton(id));
    if (!tab || tab->IsMarked() == on) return;
    tab->SetMarked(on);
    tab->Invalidate();
}

// Looked up anew on every call, below the strip's superview, so no pointer to the host can go
// stale. Callers must expect nil.
RView* TTabsView::HostView() { return Superview() ? Superview()->FindViewById(hostId_) : nullptr; }

RView* TTabsView::LoadPageView(std::int32_t id) {
    const auto found =
        std::find_if(tabRecords_.begin(), tabRecords_.end(), [&](const RTabRecord& record) { return record.id == id; });
    if (found == tabRecords_.end() || found->pageViewId == -1) return nullptr;
    // The page is made without a superview, so it belongs to the caller until TabChanged adds it
    // to the host.
    return GetViewLoader().NewView(Document(), nullptr, found->pageViewId, {0, 0}, true);
}

// ---- TTabsView: visibility and scrolling ---------------------------------------------------

RRect TTabsView::FrameIn(RView& button, RView& view) {
    // Converts through window coordinates, so the two views need not be parent and child, and the
    // scroll offsets on both sides are taken into account. The result is in the local coordinates
    // of `view`.
    const RRect e = button.Extent();
    const RPoint topLeft = view.WindowToLocalPoint(button.LocalToWindow({e.top, e.left}));
    const RPoint bottomRight = view.WindowToLocalPoint(button.LocalToWindow({e.bottom, e.right}));
    return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

bool TTabsView::IsTabFullyVisible(RView& button) {
    RScrollView* scroller = button.FindScroller(false);
    // Nothing scrolls the tab out of sight.
    if (!scroller) return true;
    const RRect r = FrameIn(button, *scroller);
    const RRect e = scroller->Extent();
    // Touching the edge still counts as visible, but a tab wider than the scroller can never pass.
    // A tab that fails this test is not drawn at all, not even in part.
    return r.top >= e.top && r.left >= e.left && r.bottom <= e.bottom && r.right <= e.right;
}

void TTabsView::ScrollTabs(bool toLeft) {
    RView* bar = FindViewById(RFourCharCode(kTabBarIdentifier));
    RaiseIfNull(bar);
    RPoint origin = bar->LocalOrigin();
    const std::int32_t count = tabBar_ ? tabBar_->SubviewCount() : 0;
    // Positions of the first and last whole tabs, counted from 1; 0 stands for none.
    std::int32_t first = 0;
    std::int32_t last = 0;
    for (std::int32_t i = 1; i <= count; ++i)
        if (IsTabFullyVisible(*tabBar_->SubviewAt(i))) {
            if (first == 0) first = i;
            last = i;
        }
    if (toLeft) {
        // The tab before the first whole one; with none whole, the last one
        // that starts left of the visible part. The left arrow never scrolls right.
        std::int32_t previous = first >= 2 ? first - 1 : 0;
        if (first == 0)
            for (std::int32_t i = 1; i <= count; ++i)
                if (FrameIn(*tabBar_->SubviewAt(i), *bar).left < bar->Extent().left) previous = i;
        if (previous == 0) return;
        const std::int32_t left = FrameIn(*tabBar_->SubviewAt(previous), *bar).left;
        // The new origin lies 2 to the left of the tab: a tab starting at 120 gives 118, and the
        // first tab, at 0, gives -2.
        origin.h = left > 0 ? left - kScrollMargin : -kScrollMargin;
    } else {
        // Nothing lies beyond the last tab. With an empty strip both values are 0, so this also
        // returns before a tab is asked for.
        if (last >= count) return;
        const std::int32_t right = FrameIn(*tabBar_->SubviewAt(last + 1), *bar).right;
        // Puts the tab's right edge 2 inside the bar's: a tab ending at 250 in a bar 200 wide
        // gives an origin of 52. A negative result becomes 0.
        origin.h = std::max(right - bar->Size().h + kScrollMargin, 0);
    }
    bar->SetLocalOrigin(origin, false);
    // The whole bar is redrawn, because scrolling also changes which tabs are whole and therefore
    // drawn.
    bar->Invalidate();
}

void TTabsView::ScrollCurrentTabIntoView() {
    RView* button = TabButton(currentTab_);
    if (!button || IsTabFullyVisible(*button)) return;
    // A button was found, so tabBar_ cannot be nil here. The tab is aligned to the right edge
    // whichever side it was hidden on; a tab ending at 90 in a bar 200 wide would give -108 and so
    // gets origin 0.
    RPoint origin = tabBar_->LocalOrigin();
    origin.h = std::max(FrameIn(*button, *tabBar_).right - tabBar_->Size().h + kScrollMargin, 0);
    tabBar_->SetLocalOrigin(origin, false);
    tabBar_->Invalidate();
    UpdateScrollArrows();
}

void TTabsView::UpdateScrollArrows() {
    if (!scrollArrows_ || !tabBar_) return;
    const auto update = [&](std::uint32_t arrowId, RView* end) {
        RView* arrow = FindViewById(RFourCharCode(arrowId));
        if (!arrow) return;
        // An arrow works while the tab at its end of the row is not wholly visible. When the whole
        // row fits, or there is no tab, both arrows are dimmed.
        const bool hidden = end && !IsTabFullyVisible(*end);
        arrow->SetEnabled(hidden);
        arrow->SetDimmed(!hidden, true, true);
    };
    update(kTabLeftArrowIdentifier, TabButton(1));
    update(kTabRightArrowIdentifier, tabBar_->SubviewAt(tabBar_->SubviewCount()));
}

// ---- TTabsView: selecting ------------------------------------------------------------------

void TTabsView::SelectTab(std::int32_t id) {
    if (id != currentTab_) {
        // The page loads before anything changes, so a page that cannot be
        // read leaves the tab, its highlight and the page shown as they were.
        if (pagesOn_) {
            preloadedPage_.reset(LoadPageView(id));
            preloadedFor_ = id;
        }
        const std::int32_t old = currentTab_;
        RControl* oldButton = TabButton(old);
        RControl* button = TabButton(id);
        // Noted before anything changes, so that the failure handler can put back the states it
        // found rather than assume them. The target is kept for the same reason.
        const bool oldWasOn = oldButton && oldButton->IsHilited();
        const bool newWasOn = button && button->IsHilited();
        RApplication* application = Application();
        REventHandler* target = application ? application->GetTarget() : nullptr;
        RView* page = currentPage_.Get();
        bool changing = false;
        RGuarded(
            [&] {
                // Highlights change without redrawing here; the DrawNow after the guarded part
                // paints the result at once.
                if (oldButton) oldButton->SetHilite(false, false);
                currentTab_ = id;
                if (button) {
                    if (keyboardTabs_) button->MakeTarget();
                    button->SetHilite(true, false);
                }
                // Set just before TabChanged, so the handler can tell the stages apart. A failure
                // earlier is undone in every case; one inside TabChanged is undone only if pages
                // are on and the page held is still the old one.
                changing = true;
                TabChanged(id, old);
            },
            [&](RFailureFrame& failure) {
                // A failure (memory) before the page changed puts the tab, the
                // highlight and the target back; one after it leaves the new
                // tab with its page.
                preloadedPage_.reset();
                if (!changing || (pagesOn_ && currentPage_.Get() == page)) {
                    if (button) button->SetHilite(newWasOn, false);
                    if (oldButton) oldButton->SetHilite(oldWasOn, false);
                    currentTab_ = old;
                    if (application && target && application->GetTarget() != target) application->SetTarget(target);
                }
                // Raised again after the state is restored, so the caller still learns of the
                // failure and the drawing below is skipped.
                RaiseError(failure.error, failure.message);
            });
        // Frees a preloaded page that TabChanged did not take over.
        preloadedPage_.reset();
        // Must live across DrawNow, which may move the drawing focus; the focus goes back when
        // this block ends, before the strip scrolls.
        RSaveFocus focus;
        DrawNow();
    }
    ScrollCurrentTabIntoView();
}

void TTabsView::TabChanged(std::int32_t newId, std::int32_t oldId) {
    if (!pagesOn_) return;
    // Takes over the page SelectTab loaded for this id, or loads one if there is none. The
    // unique_ptr frees it on the early return below and on a failure before release.
    std::unique_ptr<RView> page(preloadedFor_ == newId && preloadedPage_ ? preloadedPage_.release()
                                                                         : LoadPageView(newId));
    RView* host = HostView();
    if (!page || !host) {
        currentTab_ = oldId;
        return;
    }
    // What can fail (the page's reference, a place among the host's
    // subviews) comes before the old page goes, so a failure leaves that page
    // in place and frees the new one.
    RHeldView held;
    held.Set(page.get());
    page->SetSize(host->Size(), false);
    host->AddSubview(page.get());
    RView* installed = page.release();
    RView* previous = currentPage_.Get();
    PageRemoving(oldId, previous);
    // The holder is asked again instead of using `previous`, since PageRemoving has run in
    // between. Deleting nil does nothing, which covers the first selection.
    delete currentPage_.Get();
    PageInstalled(currentTab_, installed);
    currentPage_.Set(installed);
    host->Invalidate();
    // A page without a help id leaves the window's as it was, unlike RShowHideTabView, which then
    // sets -1.
    if (RWindow* window = OwningWindow())
        if (RView* helped = installed->FindHelpId()) window->SetHelpId(helped->HelpId());
}

void TTabsView::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    auto* view = dynamic_cast<RView*>(source);
    switch (number) {
        case kCommandControlHit:
            if (view && tabBar_ && view->Superview() == tabBar_)
                SelectTab(static_cast<std::int32_t>(view->Identifier().code));
            // Sent upwards for every control hit, with the strip as its source: also when the
            // current tab was clicked again or the control is not in the bar. It follows the
            // selection, so receivers see the new current tab.
            RView::ProcessCommand(kCommandTabChanged, this, data);
            return;
        case kCommandScrollTabs:
            if (scrollArrows_) {
                // Any source other than the left arrow, including none, scrolls to the right.
                ScrollTabs(view && view->Identifier() == RFourCharCode(kTabLeftArrowIdentifier));
                UpdateScrollArrows();
            }
            return;
        default:
            RView::ProcessCommand(number, source, data);
    }
}

// Wraps round at both ends: with three tabs, next goes from 3 to 1 and previous from 1 to 3. This
// relies on ids being equal to positions, from 1 to the number of buttons.
void TTabsView::SelectNeighbour(bool next) {
    const std::int32_t n = tabBar_ ? tabBar_->SubviewCount() : 0;
    if (n == 0) return;
    // Before any tab is current, the first key goes to an end of the row.
    const bool none = currentTab_ < 1 || currentTab_ > n;
    if (next)
        SelectTab(none || currentTab_ >= n ? 1 : currentTab_ + 1);
    else
        SelectTab(none || currentTab_ <= 1 ? n : currentTab_ - 1);
}

bool TTabsView::ProcessKeyDown(REvent& event) {
    if (!keyboardTabs_) return RView::ProcessKeyDown(event);
    switch (event.character) {
        case kKeyTab:
            // A Tab without Control goes on to RView's handling; with Control it selects the next
            // tab, and with Shift as well the previous one.
            if (!event.IsControlKeyDown()) break;
            SelectNeighbour(!event.IsShiftKeyDown());
            return true;
        case kKeyLeft:
            SelectNeighbour(false);
            return true;
        case kKeyRight:
            SelectNeighbour(true);
            return true;
        default:
            break;
    }
    return RView::ProcessKeyDown(event);
}

// ---- TTabsView: the view -------------------------------------------------------------------

void TTabsView::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    const RLookAndFeel& look = LookAndFeel();
    if (SizeDeterminer(0) == kSizeFromFrame) {
        std::int16_t h = 0;
        auto v = static_cast<std::int16_t>(look.tabStripHeight);
        ScaleToDialogUnits(h, v);
        RRect frame;
        GetFrameRect(frame);
        // The bottom edge stays and the top moves: a bottom of 100 and a scaled height of 24 give
        // a top of 76, so the strip still meets the content below it.
        frame.top = frame.bottom - v;
        MoveResize(frame, false);
    }
    const std::int16_t stripId = !scrollArrows_                                    ? kTabStripPlainView
                                 : (look.optionBits & kTabStripAlternateBits) != 0 ? kTabStripAlternateView
                                                                                   : kTabStripView;
    RView* strip = GetViewLoader().NewView(nullptr, this, stripId, {0, 0}, true);
    // The strip was loaded with this view as its superview, so the search from here finds the bar
    // inside it. AddTab raises without it, hence the lookup before ReadTabs.
    tabBar_ = FindViewById(RFourCharCode(kTabBarIdentifier));
    RaiseIfNull(tabBar_);
    // The strip and its bar take this view's height but keep their own widths from the resource.
    strip->SetSize({Size().v, strip->Size().h}, false);
    tabBar_->SetSize({Size().v, tabBar_->Size().h}, false);
    ReadTabs(static_cast<std::int16_t>(UserLong()));
    LayoutTabs();
    if (keyboardTabs_) {
        RView* host = HostView();
        RaiseIfNull(host);
        auto* frame = new RTabContentDrawer;
        frame->SetOwned(true);
        // Until AddDrawer succeeds the host does not have the drawer, so a failure must delete it
        // here before it is passed on.
        RGuarded([&] { host->AddDrawer(frame, kTabContentDrawerPhase, false); },
                 [&](RFailureFrame& failure) {
                     delete frame;
                     RaiseError(failure.error, failure.message);
                 });
        flatTabs_ = look.flatTabs;
    }
}

void TTabsView::Show() {
    RView::Show();
    LayoutTabs();
    UpdateScrollArrows();
}

void TTabsView::NativeWindowChanged(RNativeWindow* window) {
    RView::NativeWindowChanged(window);
    LayoutTabs();
    if (window) {
        // Selecting the tab that is already current loads and swaps nothing; it just scrolls that
        // tab into view.
        SelectTab(currentTab_);
        Invalidate();
    }
}

void TTabsView::MoveResize(const RRect& frame, bool redraw) {
    RRect old;
    GetFrameRect(old);
    RView::MoveResize(frame, redraw);
    RRect now;
    GetFrameRect(now);
    // Compares the frame actually reached, not the one asked for, so a call that changes nothing
    // causes no redraw.
    if (now == old) return;
    UpdateScrollArrows();
    Invalidate();
}

void TTabsView::DrawTree(const RRect& area) {
    // The buttons are drawn first, because the base line below goes over the lower ends of their
    // faces.
    RView::DrawTree(area);
    if (!Focus(true)) return;
    RPort* port = DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    const std::int32_t row = Size().v - 1;
    std::int32_t start = 0;
    if (!flatTabs_ && look.threeD) {
        start = 1;
        SetPenColour(*port, look.bevelHighlight);
    } else {
        port->ResetPen();
    }
    const auto line = [&](std::int32_t from, std::int32_t to) {
        const RPoint16 a = LocalToPort({row, from});
        const RPoint16 b = LocalToPort({row, to});
        port->DrawLine(a.h, a.v, b.h, b.v);
    };
    line(start, Size().h);
    // The current tab opens onto the content below it.
    if (RView* button = TabButton(currentTab_); button && IsTabFullyVisible(*button)) {
        RView* host = HostView();
        SetPenColour(*port, host ? host->BackgroundColor() : look.buttonFace);
        const RRect r = FrameIn(*button, *this);
        // Draws over the base line in the host's colour, from the tab's left edge (at least 1) to
        // one short of its right: a tab from 0 to 78 clears 1 to 77, so it seems to run into the
        // page.
        line(std::max(r.left, 1), r.right - 1);
    }
    port->ResetPen();
}

// ---- TTabsView: hover selection ------------------------------------------------------------

RView* TTabsView::FindViewAt(std::int32_t kind, RPoint point, void* extra) {
    RView* found = RView::FindViewAt(kind, point, extra);
    if (!hoverSelect_ || found == extra) return found;
    // The tab last chosen by hovering is not chosen again while the pointer stays on it.
    if (found == hoverTab_.Get()) return this;
    const std::uint32_t start = seam::CurrentTicks();
    RPoint16 mouse;
    seam::GetMouseScreenPosition(mouse);
    const RRect16 square{ClampToShort(mouse.v - kTabHoverSlop), ClampToShort(mouse.h - kTabHoverSlop), ClampToShort(mouse.v + kTabHoverSlop),
                         ClampToShort(mouse.h + kTabHoverSlop)};
    // Waits here until the ticks have passed or the button is released; both lead to the
    // selection. Leaving the small square round the starting point returns nil and selects
    // nothing.
    while (seam::IsButtonStillDown() && seam::CurrentTicks() <= start + kTabHoverTicks) {
        RPoint16 now;
        seam::GetMouseScreenPosition(now);
        if (now.h < square.left || now.h >= square.right || now.v < square.top || now.v >= square.bottom)
            return nullptr;
    }
    hoverTab_.Set(found);
    // Takes the same way as a click, so ProcessCommand still checks that the view found is a
    // button of the bar.
    if (found) ProcessCommand(kCommandControlHit, found, nullptr);
    UpdateNow();
    return this;
}

bool TTabsView::PermitHook(std::int32_t, RPoint, void*) {
    // Forgets the last hovered tab, so FindViewAt can select the same one again.
    if (hoverSelect_) hoverTab_.Set(nullptr);
    return true;
}

// ---- TTabButton ----------------------------------------------------------------------------

TTabButton::TTabButton(bool keyboardTab, bool plain) : plain_(plain ? 1 : 0), keyboardTab_(keyboardTab ? 1 : 0) {
    SetRaisedFace(false);
    // This is the command TTabsView::ProcessCommand answers by selecting the tab.
    SetCommandNumber(kCommandControlHit);
    SetClipToVisible(true);
    SetTextStyle(LookAndFeel().systemTextStyle);
}

void TTabButton::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    TNonPlatformButton::ProcessCommand(number, number == kCommandTabButtonOwn ? this : source, data);
}

// Goes straight to RView's handling, past whatever TNonPlatformButton does with keys.
bool TTabButton::ProcessKeyDown(REvent& event) { return RView::ProcessKeyDown(event); }

// Among keyboard tabs just the highlighted one accepts the target, so the row acts as a single
// stop.
bool TTabButton::CanBeTarget() { return keyboardTab_ ? IsHilited() : TNonPlatformButton::CanBeTarget(); }

void TTabButton::DrawHilite() { SetHilite(true, true); }

RRect16 TTabButton::ContentPortRect() {
    RRect content;
    ContentRect(content);
    return LocalToPortRect(content);
}

RRect16 TTabButton::TitleRect(const RRect16& content) const {
    RRect16 r = content;
    // Only the top and left move: a content of 0, 0, 20, 78 with offsets 2 and 3 becomes 2, 3, 20,
    // 78.
    r.top = ClampToShort(r.top + TitleTop());
    r.left = ClampToShort(r.left + TitleLeft());
    return r;
}

void TTabButton::DrawTree(const RRect& area) {
    if (!TTabsView::IsTabFullyVisible(*this)) return;
    TNonPlatformButton::DrawTree(area);
}

void TTabButton::DrawContent(const RRect&) {
    if (!TTabsView::IsTabFullyVisible(*this)) return;
    const RRect16 r = ContentPortRect();
    // The face reaches below the button, so only its upper corners show.
    RRect16 face = r;
    face.bottom = ClampToShort(face.bottom + Size().v);
    DrawFace(*DrawingPort(), face, false);
    DrawTitle(Title(), TitleRect(r));
}

void TTabButton::ClickHook(RPoint point, REvent*, RPoint16) { PostCommand(new TTabButtonTracker(*this, point)); }

RView* TTabButton::FindViewAt(std::int32_t kind, RPoint point, void* extra) {
    TNonPlatformButton::FindViewAt(kind, point, extra);
    // The base's answer is dropped: the button answers for any point and view inside it.
    return this;
}

void TTabButton::SetHilite(bool on, bool redraw) {
    // Keeps adding and removing the highlight drawer in pairs; a repeated call would otherwise add
    // it twice.
    if (IsHilited() == on) return;
    // Set before any drawing, because DrawTitle reads the flag to choose the bold style.
    SetHiliteFlag(on);
    if (keyboardTab_) return;
    if (gHiliteDrawer) {
        if (on)
            AddDrawer(gHiliteDrawer, kHiliteDrawerPhase, false);
        else
            RemoveDrawer(gHiliteDrawer, false);
    }
    if (redraw && HasVisibleArea()) DrawTitle(Title(), TitleRect(ContentPortRect()));
}

void TTabButton::DrawTitle(const RString& text, const RRect16& rect) {
    if (!TTabsView::IsTabFullyVisible(*this)) return;
    RPort* port = DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    RTextStyle style = TextStyle();
    // Changes a local copy, so the button's own style stays plain. LayoutTabs measured the title
    // bold, so the wider text fits.
    if (IsHilited() && !keyboardTab_) style.SetStyle(static_cast<std::uint8_t>(style.Style() | RTextStyle::kBold));
    port->SetFont(style);
    port->SetForeColor(marked_ ? look.bevelShadow : look.bevelDarkShadow);
    RString255 title(text);
    if (capitalize_) {
        // Changed in place: the title keeps the look it was first drawn with.
        title.Capitalize();
        // Compares addresses: the capitalised text is stored only when the title drawn is the
        // button's own, not a text passed in from elsewhere.
        if (&text == &Title()) SetTitle(title);
    }
    if (keyboardTab_) {
        RRect16 inner = rect;
        inner.Inset({3, 3});
        port->DrawTextInRect(inner, title, kCentred, kKeyboardTitleOptions);
        RApplication* application = Application();
        // The dotted outline marks the keyboard target and needs all of these: the tab is
        // highlighted, the look-and-feel lets any control be the target, and this button is it.
        if (IsHilited() && look.anyControlTakesTarget && application && application->GetTarget() == this) {
            port->SetPen(kPenCopy, kPenDotted, 1, 0, 0, 0);
            port->OutlineRect(inner);
        }
    } else if (!title.IsEmpty()) {
        RRect16 face = rect;
        if (HasRaisedFace()) {
            face.top = ClampToShort(face.top + 2);
            face.left = ClampToShort(face.left + 2);
            face.bottom = ClampToShort(face.bottom - 3);
            face.right = ClampToShort(face.right - 3);
        } else {
            face.Inset({2, 2});
        }
        // Clears the old title first, since a bold one would show round the narrower plain one.
        // The text is then centred in the full rectangle, not in the smaller cleared one.
        port->FillRectColor(face, fillColour_.red, fillColour_.green, fillColour_.blue);
        port->DrawTextInRect(rect, title, kCentred, kTabTitleOptions);
    }
    if (marked_) port->SetForeColor(look.bevelDarkShadow);
}

void TTabButton::DrawFace(RPort& port, const RRect16& rect, bool) {
    const RLookAndFeel& look = LookAndFeel();
    const RColorRGB16& fill = fillColour_;
    port.ResetPen();
    if (plain_) {
        RRect16 outline = rect;
        outline.bottom = ClampToShort(outline.bottom + kPlainOutlineDrop);
        port.FillRoundedRect(outline, fill.red, fill.green, fill.blue, kPlainCorner);
        port.OutlineRoundedRect(outline, kPlainCorner);
        return;
    }
    const std::int16_t top = rect.top;
    const std::int16_t left = rect.left;
    const std::int16_t bottom = rect.bottom;
    const std::int16_t right = rect.right;
    if (!IsHilited()) port.DrawLine(ClampToShort(left + 1), ClampToShort(bottom - 1), ClampToShort(right - 1), ClampToShort(bottom - 1));
    port.FillRoundedRect(rect, fill.red, fill.green, fill.blue, kBevelCorner);
    SetPenColour(port, look.bevelHighlight);
    port.OutlineRoundedRect(rect, kBevelCorner);
    // The highlight outline runs round all four sides, so the right edge is drawn after it. With a
    // right of 78 the shadow lies at 76 and the default pen's line at 77, each starting a little
    // lower to follow the rounded corner.
    SetPenColour(port, look.bevelShadow);
    port.DrawLine(ClampToShort(right - 2), ClampToShort(top + 1), ClampToShort(right - 2), ClampToShort(bottom - 1));
    port.ResetPen();
    port.DrawLine(ClampToShort(right - 1), ClampToShort(top + 2), ClampToShort(right - 1), ClampToShort(bottom - 1));
}

// ---- TTabButtonTracker ---------------------------------------------------------------------

TTabButtonTracker::TTabButtonTracker(TTabButton& button, RPoint anchor)
    : RControlTracker(button, anchor), button_(button), savedHilite_(button.IsHilited()) {}

RMouseAction* TTabButtonTracker::TrackStep(std::int32_t phase, RPoint, RPoint, RPoint& current, bool) {
    if (button_.IsDimmed()) return this;
    switch (phase) {
        case 0:
            // Kept so that dragging off the button, or releasing outside it, restores what was
            // there: a tab already selected stays highlighted, another goes back to plain.
            savedHilite_ = button_.IsHilited();
            button_.SetHilite(true, true);
            break;
        case 1:
            button_.SetHilite(button_.HitTestPoint(current) ? true : savedHilite_, true);
            break;
        case 2:
            if (button_.HitTestPoint(current))
                button_.DispatchCommand(button_.GetCommandNumber(), &button_, nullptr);
            else
                button_.SetHilite(savedHilite_, true);
            break;
        default:
            break;
    }
    return this;
}

// ---- RShowHideTabView ----------------------------------------------------------------------

RShowHideTabView::RShowHideTabView() {
    // Without arrows AfterTreeRead picks the plain strip, and with keyboard tabs it insists on a
    // host view.
    SetScrollArrows(false);
    SetKeyboardTabs(true);
}

void RShowHideTabView::AddPage(RView* page) {
    // Pages match tabs by the order of these calls: the first page added belongs to tab 1. The
    // pages are referred to, not owned, and each holder stays in place when the vector grows.
    pages_.push_back(std::make_unique<RHeldView>());
    pages_.back()->Set(page);
}

RView* RShowHideTabView::PageAt(std::int32_t index) const {
    if (index < 1 || index > PageCount()) return nullptr;
    return pages_[static_cast<std::size_t>(index - 1)]->Get();
}

void RShowHideTabView::SelectTab(std::int32_t id) {
    // The page being left must accept its contents first; if it refuses, the tab, the highlight
    // and the page all stay. A pageIndex_ of 0 means that no page has been shown yet.
    if (pageIndex_ != 0)
        if (RView* page = PageAt(pageIndex_); page && !page->ValidateTree()) return;
    TTabsView::SelectTab(id);
}

void RShowHideTabView::TabChanged(std::int32_t newId, std::int32_t) {
    if (pageIndex_ != 0)
        if (RView* shown = PageAt(pageIndex_)) {
            shown->SetShown(false, false);
            // The qualified call sets the event handler's own state and bypasses any override in
            // the page's class. A hidden page must not go on handling events.
            shown->REventHandler::SetEnabled(false);
        }
    if (newId >= 1 && newId <= PageCount()) {
        pageIndex_ = newId;
        if (RView* page = PageAt(newId)) {
            if (RWindow* window = OwningWindow()) {
                RView* helped = page->FindHelpId();
                // -1 replaces the help id of the page shown before, so it does not linger on a
                // page that has none.
                window->SetHelpId(helped ? helped->HelpId() : -1);
            }
            page->SetShown(true, false);
            page->REventHandler::SetEnabled(true);
        }
    }
    // Both pages were switched without redrawing, so this one pass paints the change.
    if (RView* host = HostView()) host->DrawNow();
}
