/*
 * Exercises PlaceNativeControl on real windows: a control is moved from the repository window into
 * a native window at its view's frame, and parked again when the native window and context are
 * null. The fixture supplies the windows, a context with a shifted origin and a view that needs no
 * document. The cases then check the resulting rectangles, the clipping host, the keyboard focus
 * and the pending repaint area. They share the shell state, the input state and the application's
 * target, so what a case changes there matters to the next.
 */
#include "core/four_char_code.h"
#include "framework/views/view.h"
#include "platform/win32/control_placement.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/tests/win32_support.h"

namespace win32_test {
namespace {

// A view at a known place of its port: its extent is its frame there.
class RPlacedView final : public RView {
public:
    RPlacedView(RPoint origin, RPoint size, std::uint32_t type = kViewTypeCode) : type_(type) {
        SetFrameFields(RPoint{}, size);
        SetLocalOriginField(origin);
        UpdateVisibleArea();
    }
    std::uint32_t TypeCode() override { return type_; }

private:
    std::uint32_t type_;
};

// Control and host start as children of the repository window, the place where parked controls are
// expected. Version 400 is the starting point; the table of frames changes it per case.
class ControlPlacement : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        Win32ShellState().windowsVersion = 400;
        native_ = MakeNative();
        control_ = MakeNative(WS_CHILD | WS_VISIBLE, RepositoryWindow());
        host_ = MakeNative(WS_CHILD | WS_VISIBLE, RepositoryWindow());
        dc_ = GetDC(native_);
        // The drawing origin the view's focus gives its window's context.
        SetViewportOrgEx(dc_, 5, 7, nullptr);
    }
    void TearDown() override {
        // A case may have made view_ the target. It is a member of this fixture, so the
        // application has to let go of it before it is destroyed.
        App().SetTarget(nullptr);
        ReleaseDC(native_, dc_);
        Win32InputState().paintSuppressed = 0;
        Win32Test::TearDown();
    }
    // Where the window is in the client area of its parent.
    RECT InParent(HWND window) {
        // GetWindowRect answers screen coordinates. Mapping from the null window, which means the
        // screen, converts the two corners as two points.
        RECT rect{};
        GetWindowRect(window, &rect);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    // Top 20, left 30, 10 high, 40 wide.
    RPlacedView view_{RPoint{20, 30}, RPoint{10, 40}};
    HWND native_ = nullptr;
    HWND control_ = nullptr;
    HWND host_ = nullptr;
    HDC dc_ = nullptr;
};

// The view's left 30 and top 20 plus the origin (5, 7) give 35 and 27; width and height stay 40
// and 10.
TEST_F(ControlPlacement, APlacedControlSitsAtTheViewsFrameOffsetByTheDrawingOrigin) {
    PlaceNativeControl(control_, control_, view_, native_, dc_, 0, false, false, false);
    EXPECT_EQ(GetParent(control_), native_);
    const RECT rect = InParent(control_);
    EXPECT_EQ(rect.left, 35);
    EXPECT_EQ(rect.top, 27);
    EXPECT_EQ(rect.right - rect.left, 40);
    EXPECT_EQ(rect.bottom - rect.top, 10);

    PlaceNativeControl(control_, control_, view_, nullptr, nullptr, 0, false, false, false);
    EXPECT_EQ(GetParent(control_), RepositoryWindow());
}

TEST_F(ControlPlacement, AHostedControlIsClippedToTheVisibleAreaAndParkedWithItsHost) {
    // The clip is given in logical coordinates, so the origin turns it into 30, 22, 65, 35 in the
    // window. The host takes exactly that box, 35 x 13. The control keeps its place at 35, 27,
    // which is 5, 5 inside the host, and its full width of 40; the host's edge cuts off what
    // reaches past 65.
    IntersectClipRect(dc_, 25, 15, 60, 28);
    PlaceNativeControl(host_, control_, view_, native_, dc_, 0, false, false, false);
    EXPECT_EQ(GetParent(host_), native_);
    EXPECT_EQ(GetParent(control_), host_);
    const RECT host = InParent(host_);
    EXPECT_EQ(host.left, 30);
    EXPECT_EQ(host.top, 22);
    EXPECT_EQ(host.right - host.left, 35);
    EXPECT_EQ(host.bottom - host.top, 13);
    const RECT inside = InParent(control_);
    EXPECT_EQ(inside.left, 5);
    EXPECT_EQ(inside.top, 5);
    EXPECT_EQ(inside.right - inside.left, 40);

    PlaceNativeControl(host_, control_, view_, nullptr, nullptr, 0, false, false, false);
    EXPECT_EQ(GetParent(host_), RepositoryWindow());
    EXPECT_EQ(GetParent(control_), RepositoryWindow());
}

// From 4.00 on a scroll bar is one pixel shorter along its length: 35 + 100 - 1 = 134. For a
// drop-down list the extra value replaces the view's height: 27 + 90 = 117. In a host the list
// also grows by 2 to the left, top and right, while its height stays 90: 25 + 90 = 115.
TEST_F(ControlPlacement, ScrollBarsAndDropDownListsAdjustTheirFrames) {
    struct Case {
        const char* name;
        RPoint size;  // height, width
        std::uint32_t type;
        bool hosted;
        std::int16_t extra;
        int version;
        RECT expected;  // in the native window, the host's view for hosted cases
    } cases[] = {
        {"horizontal scroll bar", {16, 100}, FourCharCode("ssbr"), false, 0, 400, {35, 27, 134, 43}},
        {"vertical scroll bar", {100, 16}, FourCharCode("ssbr"), false, 0, 400, {35, 27, 51, 126}},
        {"scroll bar before 4.00", {16, 100}, FourCharCode("ssbr"), false, 0, 351, {35, 27, 135, 43}},
        {"drop-down list", {20, 60}, kViewTypeCode, false, 90, 400, {35, 27, 95, 117}},
        {"hosted drop-down list", {20, 60}, kViewTypeCode, true, 90, 400, {33, 25, 97, 115}},
    };
    for (const Case& c : cases) {
        Win32ShellState().windowsVersion = c.version;
        RPlacedView view(RPoint{20, 30}, c.size, c.type);
        HWND outer = c.hosted ? host_ : control_;
        PlaceNativeControl(outer, control_, view, native_, dc_, c.extra, false, false, false);
        RECT rect = InParent(control_);
        if (c.hosted) {
            // A hosted control is measured from its host, so the host's position is added to
            // compare both kinds in the native window's coordinates.
            const RECT host = InParent(host_);
            rect = RECT{rect.left + host.left, rect.top + host.top, rect.right + host.left, rect.bottom + host.top};
        }
        EXPECT_EQ(rect.left, c.expected.left) << c.name;
        EXPECT_EQ(rect.top, c.expected.top) << c.name;
        EXPECT_EQ(rect.right, c.expected.right) << c.name;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.name;
        // Parks the windows again, so the next case starts from the repository as the first one
        // did.
        PlaceNativeControl(outer, control_, view, nullptr, nullptr, 0, false, false, false);
    }
}

// The last argument asks for the focus in all of these calls, yet it moves to the control just
// when the view is the target and the application is active.
TEST_F(ControlPlacement, TheFocusMovesOnlyForTheActiveApplicationsTarget) {
    SetFocus(native_);
    PlaceNativeControl(control_, control_, view_, native_, dc_, 0, false, false, true);
    EXPECT_EQ(GetFocus(), native_);  // not the target

    App().SetTarget(&view_);
    App().SetActiveFlag(false);
    PlaceNativeControl(control_, control_, view_, native_, dc_, 0, false, false, true);
    EXPECT_EQ(GetFocus(), native_);  // not active

    App().SetActiveFlag(true);
    PlaceNativeControl(control_, control_, view_, native_, dc_, 0, false, false, true);
    EXPECT_EQ(GetFocus(), control_);
    // Paint messages flow again once the focus has moved, so the window repaints.
    EXPECT_EQ(Win32InputState().paintSuppressed, 0);
    EXPECT_EQ(ControlFocusFlag(), 0);

    PlaceNativeControl(control_, control_, view_, nullptr, nullptr, 0, false, false, true);
    EXPECT_EQ(GetFocus(), native_);  // the parent the control left
    EXPECT_EQ(Win32InputState().paintSuppressed, 0);

    Win32ShellState().frame = MakeNative();
    // The control is placed again first, so that it holds the focus when it is parked. With the
    // eighth argument true the focus then goes to the frame and not to the parent.
    PlaceNativeControl(control_, control_, view_, native_, dc_, 0, false, false, true);
    PlaceNativeControl(control_, control_, view_, nullptr, nullptr, 0, false, true, true);
    EXPECT_EQ(GetFocus(), Win32ShellState().frame);
}

TEST_F(ControlPlacement, TheNativeWindowKeepsWhatWasDueForRepainting) {
    ValidateRect(native_, nullptr);
    // Well clear of the control, which covers 35, 27 to 75, 37, and the sole area pending after
    // ValidateRect. Placing may add to the update area, so the checks below ask that it still
    // contains this rectangle, not that it equals it.
    RECT due{100, 80, 120, 100};
    InvalidateRect(native_, &due, FALSE);
    PlaceNativeControl(control_, control_, view_, native_, dc_, 0, false, false, false);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(native_, &update, FALSE));
    EXPECT_LE(update.left, 100);
    EXPECT_LE(update.top, 80);
    EXPECT_GE(update.right, 120);
    EXPECT_GE(update.bottom, 100);
}

}  // namespace
}  // namespace win32_test
