// Tab views: a row of folder tabs above a content area.
//
// TTabsView reads its strip and its tabs once its own tree has been read
// (AfterTreeRead):
//   1. a vertical determiner of 2 takes the look-and-feel's tab-strip height
//      (in dialog units), keeping the bottom edge;
//   2. the strip is View 554 without scroll arrows, else 553 when the
//      look-and-feel's option bits 2 or 4 are set, else 552; its `TABS` (-5
//      when missing) is the scrolling view the tab buttons live in, and the
//      strip and `TABS` take the tab view's height;
//   3. the tabs come from the TABS resource whose id is the view's userLong
//      (none when there is no such resource) and are laid out: each is as
//      wide as its bold title + 8, at least the minimum width;
//   4. keyboard tabs need the host view (-5 without it), which gets the tab
//      content frame at phase 95.
//
// Selecting a tab (a click, the keyboard, or the pointer resting on it while
// the button is held) highlights its button, loads its page from its View
// resource into the host (the superview's view `hostId`, pages on only),
// sends command 45 to the next handler and scrolls the tab into view. A page
// that fails to load leaves the tab, the highlight and the old page as they
// were; a tab without a page (-1) keeps the previous current tab.
//
// TABS resource (big-endian): i16 count (0 or less: no tabs), then per tab an
// i16 page View id (-1: none) and a title (length byte and bytes, adapted,
// cut to 63 bytes). Reading is bounded by the resource: data that ends early
// raises -1 and keeps the tabs read so far.
//
// Invariant after reading: the tab records, the subviews of `TABS` and the
// identifiers 1..n are in the same order.
//
// RShowHideTabView shows and hides pages that already exist, by tab number;
// its owner fills the page list (AddPage). A page that does not validate
// keeps its tab.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rstring.h"
#include "framework/controls/control.h"
#include "framework/controls/drawn_button.h"
#include "framework/views/view.h"

class RViewRef;

inline constexpr std::uint32_t kTabsViewTypeCode = FourCharCode("tabv");
inline constexpr std::uint32_t kTabButtonTypeCode = FourCharCode("shtb");
inline constexpr std::uint32_t kTabsResourceType = FourCharCode("TABS");
inline constexpr std::uint32_t kTabBarIdentifier = FourCharCode("TABS");
inline constexpr std::uint32_t kTabHostIdentifier = FourCharCode("HOST");
inline constexpr std::uint32_t kTabLeftArrowIdentifier = FourCharCode("LEFT");
inline constexpr std::uint32_t kTabRightArrowIdentifier = FourCharCode("RGHT");
// The current tab before any is selected: no tab has this identifier.
inline constexpr std::int32_t kNoCurrentTab = static_cast<std::int32_t>(FourCharCode("zzzz"));
// The tab changed (to the next handler, the tab view as the source); the
// arrows scroll the row.
inline constexpr std::int32_t kCommandTabChanged = 45;
inline constexpr std::int32_t kCommandScrollTabs = 7;
// A command a tab button passes on as its own.
inline constexpr std::int32_t kCommandTabButtonOwn = 9805;
// The strips: with arrows (two looks) and without.
inline constexpr std::int16_t kTabStripView = 552;
inline constexpr std::int16_t kTabStripAlternateView = 553;
inline constexpr std::int16_t kTabStripPlainView = 554;
// Option bits of the look-and-feel that choose the alternate strip.
inline constexpr std::uint16_t kTabStripAlternateBits = 2 | 4;
inline constexpr std::int8_t kTabContentDrawerPhase = 95;
inline constexpr std::int16_t kDefaultMinTabWidth = 50;
// Hover selection: how long the pointer rests, and how far it may wander.
inline constexpr std::uint32_t kTabHoverTicks = 30;
inline constexpr std::int16_t kTabHoverSlop = 3;

// One tab: its identifier, the View resource of its page (-1 none), its title.
struct RTabRecord {
    std::int32_t id = 0;
    std::int16_t pageViewId = -1;
    RString63 title;
};

// A counted weak hold on a view (nil once the view is gone).
class RHeldView {
public:
    RHeldView() = default;
    ~RHeldView() { Set(nullptr); }
    RHeldView(const RHeldView&) = delete;
    RHeldView& operator=(const RHeldView&) = delete;
    void Set(RView* view);
    RView* Get() const;

private:
    RViewRef* ref_ = nullptr;
};

class TTabsView : public RView {
public:
    TTabsView() = default;
    ~TTabsView() override;

    // ---- Own operations.
    // A TTabButton(keyboardTabs, flatTabs); subclasses may make other
    // buttons (TNonPlatformButtons).
    virtual TNonPlatformButton* MakeTabButton();
    // Makes the tab the current one (see the header); a page's failure to
    // load changes nothing and goes on.
    virtual void SelectTab(std::int32_t id);
    virtual void GetCurrentTab(std::int32_t& id) { id = currentTab_; }
    // The tab's marked state (its title's colour).
    virtual void SetTabState(std::int32_t id, bool on);
    virtual void SetCurrentTabState(bool on) { SetTabState(currentTab_, on); }
    // A new tree from the tab's page View resource (free, at {0, 0}); nil
    // for no such tab or no page. The caller owns it.
    virtual RView* LoadPageView(std::int32_t id);
    // The superview's view `hostId`; nil without a superview or such a view.
    virtual RView* HostView();
    virtual void PageInstalled(std::int32_t&, RView*) {}
    virtual void PageRemoving(std::int32_t&, RView*) {}
    // Pages on: the loaded page replaces the previous one in the host.
    virtual void TabChanged(std::int32_t newId, std::int32_t oldId);
    // Hover selection forgets the tab it chose last.
    virtual bool PermitHook(std::int32_t kind, RPoint point, void* extra);

    // One tab: id -1 numbers it after the last; insert puts it at position id.
    void AddTab(std::int32_t id, std::int16_t pageViewId, const RString& title, bool relayout, bool insert);
    void ReadTabs(std::int16_t resourceId);
    void LayoutTabs();
    void RenumberTabs();
    void ScrollTabs(bool toLeft);
    void ScrollCurrentTabIntoView();
    void UpdateScrollArrows();
    // Its extent lies inside its nearest scrolling view's (edges included).
    static bool IsTabFullyVisible(RView& button);
    // The button of a tab among the strip's buttons; nil when none.
    RControl* TabButton(std::int32_t id);

    // ---- What the tab view changes of the view.
    // 3 from a tab button selects it and goes on as 45; 7 scrolls the row.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    // Keyboard tabs: Ctrl+Tab (with Shift backwards) and the arrows move between tabs, wrapping.
    bool ProcessKeyDown(REvent& event) override;
    std::uint32_t TypeCode() override { return kTabsViewTypeCode; }
    void AfterTreeRead(RDocument* document) override;
    void Show() override;
    void NativeWindowChanged(RNativeWindow* window) override;
    void MoveResize(const RRect& frame, bool redraw) override;
    void DrawContent(const RRect&) override {}
    // The view, then the line under the tabs, broken under the current one.
    void DrawTree(const RRect& area) override;
    // Hover selection (see the header).
    RView* FindViewAt(std::int32_t kind, RPoint point, void* extra) override;

    // ---- Fields (the classes that derive from it set them).
    bool HoverSelect() const { return hoverSelect_ != 0; }
    void SetHoverSelect(bool on) { hoverSelect_ = on ? 1 : 0; }
    std::int32_t CurrentTab() const { return currentTab_; }
    void SetCurrentTabField(std::int32_t id) { currentTab_ = id; }
    RFourCharCode HostId() const { return hostId_; }
    void SetHostId(RFourCharCode code) { hostId_ = code; }
    RView* TabBar() const { return tabBar_; }
    // The strip's `TABS`, for a strip made in code.
    void SetTabBar(RView* bar) { tabBar_ = bar; }
    RView* CurrentPage() const { return currentPage_.Get(); }
    const std::vector<RTabRecord>& TabRecords() const { return tabRecords_; }
    bool PagesOn() const { return pagesOn_ != 0; }
    void SetPagesOn(bool on) { pagesOn_ = on ? 1 : 0; }
    bool ScrollArrows() const { return scrollArrows_ != 0; }
    void SetScrollArrows(bool on) { scrollArrows_ = on ? 1 : 0; }
    bool FlatTabs() const { return flatTabs_ != 0; }
    void SetFlatTabs(bool on) { flatTabs_ = on ? 1 : 0; }
    bool KeyboardTabs() const { return keyboardTabs_ != 0; }
    void SetKeyboardTabs(bool on) { keyboardTabs_ = on ? 1 : 0; }
    std::int16_t MinTabWidth() const { return minTabWidth_; }
    void SetMinTabWidth(std::int16_t width) { minTabWidth_ = width; }
    bool CapitalizeTitles() const { return capitalizeTitles_ != 0; }
    void SetCapitalizeTitles(bool on) { capitalizeTitles_ = on ? 1 : 0; }
    RView* HoverTab() const { return hoverTab_.Get(); }
    TNonPlatformButton* LastButton() const { return lastButton_; }

private:
    // Previous and next of the current tab, wrapping over the strip's buttons.
    void SelectNeighbour(bool next);
    // A tab's frame in the given view's coordinates.
    static RRect FrameIn(RView& button, RView& view);

    std::uint8_t hoverSelect_ = 1;
    std::int32_t currentTab_ = kNoCurrentTab;
    RFourCharCode hostId_{kTabHostIdentifier};
    RView* tabBar_ = nullptr;
    RHeldView currentPage_;
    std::vector<RTabRecord> tabRecords_;
    std::uint8_t pagesOn_ = 0;
    std::uint8_t scrollArrows_ = 1;
    std::uint8_t flatTabs_ = 0;
    std::uint8_t keyboardTabs_ = 0;
    std::int16_t minTabWidth_ = kDefaultMinTabWidth;
    std::uint8_t capitalizeTitles_ = 1;
    RHeldView hoverTab_;
    TNonPlatformButton* lastButton_ = nullptr;
    // The page SelectTab loaded before anything changed, for TabChanged.
    std::unique_ptr<RView> preloadedPage_;
    std::int32_t preloadedFor_ = 0;
};

// A tab's button: drawn as a folder tab, selected while hilited, bold when
// selected (ordinary tabs), with the focus mark on the selected keyboard tab
// that is the target. Nothing draws unless the tab is fully visible in the
// strip. Space, Return and Enter do not press it.
class TTabButton : public TNonPlatformButton {
public:
    // Flat face, command 3, clipped to its visible area, the look-and-feel's
    // system text style.
    TTabButton(bool keyboardTab, bool plain);

    // 9805 goes on with the button as its source; then the control's path.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    bool ProcessKeyDown(REvent& event) override;
    // A keyboard tab only while selected.
    bool CanBeTarget() override;
    std::uint32_t TypeCode() override { return kTabButtonTypeCode; }
    void DrawHilite() override;
    void DrawContent(const RRect& area) override;
    void DrawTree(const RRect& area) override;
    // Posts a TTabButtonTracker.
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    // The view's search, then the button itself.
    RView* FindViewAt(std::int32_t kind, RPoint point, void* extra) override;
    // Ordinary tabs take the shared hilite drawer at 122 while selected and
    // redraw their title at once (with redraw).
    void SetHilite(bool on, bool redraw) override;
    void DrawTitle(const RString& text, const RRect16& rect) override;
    void DrawFace(RPort& port, const RRect16& rect, bool pressed) override;

    void GetTitle(RString& text) const { text = Title(); }
    bool IsMarked() const { return marked_ != 0; }
    void SetMarked(bool on) { marked_ = on ? 1 : 0; }
    bool IsPlain() const { return plain_ != 0; }
    void SetPlain(bool on) { plain_ = on ? 1 : 0; }
    const RColorRGB16& FillColour() const { return fillColour_; }
    void SetFillColour(const RColorRGB16& colour) { fillColour_ = colour; }
    bool Capitalizes() const { return capitalize_ != 0; }
    void SetCapitalize(bool on) { capitalize_ = on ? 1 : 0; }
    bool IsKeyboardTab() const { return keyboardTab_ != 0; }

private:
    // The content rectangle in port coordinates, and the title's within it.
    RRect16 ContentPortRect();
    RRect16 TitleRect(const RRect16& content) const;

    std::uint8_t marked_ = 1;
    std::uint8_t plain_ = 0;
    RColorRGB16 fillColour_;
    std::uint8_t capitalize_ = 0;
    std::uint8_t keyboardTab_ = 0;
};

// The click tracker of a tab button: the hilite follows the pointer from the
// state it had when the click began; a release inside sends the button's
// command, one outside puts the hilite back. Nothing while it is dimmed.
class TTabButtonTracker final : public RControlTracker {
public:
    TTabButtonTracker(TTabButton& button, RPoint anchor);
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;

private:
    TTabButton& button_;
    bool savedHilite_ = false;
};

class RShowHideTabView : public TTabsView {
public:
    // No scroll arrows; keyboard tabs.
    RShowHideTabView();

    // Nothing while the shown page does not validate.
    void SelectTab(std::int32_t id) override;
    // Hides the shown page; shows page `newId` when there is one (its help id
    // becomes the window's); draws the host at once.
    void TabChanged(std::int32_t newId, std::int32_t oldId) override;

    // Appends a page (not owned: it belongs to the view tree).
    void AddPage(RView* page);
    std::int32_t PageCount() const { return static_cast<std::int32_t>(pages_.size()); }
    // 1-based; nil outside or when the page is gone.
    RView* PageAt(std::int32_t index) const;
    std::int32_t PageIndex() const { return pageIndex_; }

private:
    std::int32_t pageIndex_ = 0;
    std::vector<std::unique_ptr<RHeldView>> pages_;
};
