// The MDI client: creating, activating, maximising, minimising, arranging
// and destroying children, and the frame's and children's default procedures.

#include <string>
#include <vector>

#include "platform/winapi/tests/user_support.h"
#include "platform/winapi/user_internal.h"

namespace {

using namespace user_test;

// Drives an MDICLIENT window through messages and compares what it, its children and the frame
// report afterwards. The fixture registers a frame class and a child class, creates a frame with
// one client in it and publishes the client's handle here, where the frame's procedure can reach
// it. Children are made with WM_MDICREATE, and their procedure records the watched messages before
// handing them on. The expected rectangles rest on the 600 by 400 client of SetUp, which holds
// until the frame is resized.
HWND gMdiTestClient = nullptr;
// The value from the latest child's creation record. NewChild("One", 0x1234) leaves 0x1234 here,
// and the next child overwrites it, so it has to be read in between.
LPARAM gMdiTestCreateValue = 0;

// The default frame procedure needs the MDI client's handle to pass on commands that carry a
// child's id and to fit the client into a resized frame.
LRESULT CALLBACK MdiTestFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefFrameProcA(window, gMdiTestClient, message, wParam, lParam);
}

LRESULT CALLBACK MdiTestChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The creation record of WM_MDICREATE arrives with the child's creation.
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The cast holds for windows made through WM_MDICREATE, where lpCreateParams points to the
        // MDI record. Windows of this class must not be made with CreateWindowExA and some other
        // parameter.
        gMdiTestCreateValue = static_cast<const MDICREATESTRUCTA*>(create->lpCreateParams)->lParam;
    }
    // Recorded before the default procedure runs, so a message stands ahead of those its own
    // handling sends.
    if (IsWatched(message)) Log().push_back(Seen{window, message, wParam, lParam});
    return DefMDIChildProcA(window, message, wParam, lParam);
}

class UserMdi : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        WNDCLASSA info;
        info.lpfnWndProc = MdiTestFrameProc;
        info.lpszClassName = "MdiTestFrame";
        ASSERT_NE(RegisterClassA(&info), 0);
        info.lpfnWndProc = MdiTestChildProc;
        info.lpszClassName = "MdiTestChild";
        ASSERT_NE(RegisterClassA(&info), 0);
        // CreateWindowExA calls MdiTestFrameProc before it returns, so the handle of an earlier
        // client must be gone by then.
        gMdiTestClient = nullptr;
        frame_ = CreateWindowExA(0, "MdiTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        CLIENTCREATESTRUCT record;
        // Children are numbered from here up: 30000, 30001 and so on. A WM_COMMAND to the frame
        // with such an id means the child.
        record.idFirstChild = 30000;
        client_ = CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 400,
                                  frame_, reinterpret_cast<HMENU>(1), nullptr, &record);
        ASSERT_NE(client_, nullptr);
        gMdiTestClient = client_;
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped at a failed assertion, so there may be no frame.
        // Destroying it takes the client and the children along, and that comes first because a
        // class can't be unregistered while it has windows.
        if (IsWindow(frame_)) DestroyWindow(frame_);
        gMdiTestClient = nullptr;
        EXPECT_TRUE(UnregisterClassA("MdiTestFrame", nullptr));
        EXPECT_TRUE(UnregisterClassA("MdiTestChild", nullptr));
        UserTest::TearDown();
    }
    // Returns the handle that WM_MDICREATE answers with. The record can live on the stack, since
    // SendMessageA returns after the creation is over. Position 10, 10 and size 200 by 150 give
    // the {10, 10, 210, 160} expected after a restore.
    HWND NewChild(const char* title, LPARAM value = 0, DWORD style = 0) {
        MDICREATESTRUCTA record;
        record.szClass = "MdiTestChild";
        record.szTitle = title;
        record.x = record.y = 10;
        record.cx = 200;
        record.cy = 150;
        record.style = style;
        record.lParam = value;
        return reinterpret_cast<HWND>(SendMessageA(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&record)));
    }
    HWND Active(BOOL* maximized = nullptr) {
        return reinterpret_cast<HWND>(SendMessageA(client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    }
    // The window rectangle in the client's coordinates.
    RECT InClient(HWND child) {
        RECT rect;
        GetWindowRect(child, &rect);
        // A RECT lies in memory as two POINTs, so a count of 2 converts both corners. The null
        // window stands for the screen.
        MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    std::string FrameTitle() {
        char text[128] = {};
        GetWindowTextA(frame_, text, sizeof(text));
        return text;
    }
    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(UserMdi, CreatingChildrenNumbersThemAndActivatesTheNewestTellingBoth) {
    Watched() = {WM_MDIACTIVATE, WM_NCACTIVATE};
    HWND first = NewChild("One", 0x1234);
    EXPECT_EQ(gMdiTestCreateValue, 0x1234);
    HWND second = NewChild("Two");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetDlgCtrlID(first), 30000);
    EXPECT_EQ(GetDlgCtrlID(second), 30001);
    EXPECT_EQ(GetParent(second), client_);
    EXPECT_EQ(GetWindowLongA(second, GWL_EXSTYLE) & WS_EX_MDICHILD, static_cast<LONG>(WS_EX_MDICHILD));
    EXPECT_TRUE(IsWindowVisible(second));
    EXPECT_EQ(Active(), second);
    EXPECT_EQ(GetTopWindow(client_), second);
    const std::vector<Seen> seen = Take();
    // The first pair is the first child's own activation. Creating the second adds four entries:
    // the loser is told before the winner, and each gets WM_NCACTIVATE before WM_MDIACTIVATE. The
    // parameters are left out here and checked by index below.
    const std::vector<Seen> expected = {{first, WM_NCACTIVATE},  {first, WM_MDIACTIVATE}, {first, WM_NCACTIVATE},
                                        {first, WM_MDIACTIVATE}, {second, WM_NCACTIVATE}, {second, WM_MDIACTIVATE}};
    EXPECT_EQ(seen, expected);
    // The second activation: wParam the child losing it, lParam the one gaining it, to both.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[3].wParam, reinterpret_cast<WPARAM>(first));
    EXPECT_EQ(seen[3].lParam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(seen[5].lParam, reinterpret_cast<LPARAM>(second));

    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
    EXPECT_EQ(Active(), first);
    EXPECT_EQ(GetTopWindow(client_), first);
    // The frame's command of a child's id activates that child; others do nothing.
    SendMessageA(frame_, WM_COMMAND, 30001, 0);
    EXPECT_EQ(Active(), second);
    SendMessageA(frame_, WM_COMMAND, 30005, 0);
    EXPECT_EQ(Active(), second);
}

TEST_F(UserMdi, MaximisingTitlesTheFrameAndCarriesOverToNewChildrenUntilRestored) {
    HWND first = NewChild("One");
    // Starts as the opposite of the expected answer, so a flag that was not written would show.
    BOOL maximized = TRUE;
    EXPECT_EQ(Active(&maximized), first);
    EXPECT_FALSE(maximized);
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(first), 0);
    EXPECT_EQ(Active(&maximized), first);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(IsZoomed(first));
    EXPECT_EQ(FrameTitle(), "Frame - [One]");
    EXPECT_EQ(user_internal::MdiMaximizedChildOfFrame(frame_), first);
    // The whole non-client area lies outside the client: the client area is the MDI client's.
    RECT area;
    GetClientRect(first, &area);
    EXPECT_EQ(area.right, 600);
    EXPECT_EQ(area.bottom, 400);

    // Created while the first is maximised, it takes that state over and the first returns to its
    // normal size.
    HWND second = NewChild("Two");
    EXPECT_TRUE(IsZoomed(second));
    EXPECT_FALSE(IsZoomed(first));
    EXPECT_EQ(FrameTitle(), "Frame - [Two]");
    SetWindowTextA(second, "Two b");
    EXPECT_EQ(FrameTitle(), "Frame - [Two b]");

    SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(second), 0);
    EXPECT_FALSE(IsZoomed(second));
    EXPECT_EQ(FrameTitle(), "Frame");
    EXPECT_EQ(user_internal::MdiMaximizedChildOfFrame(frame_), nullptr);
    // This child was maximised from its creation, yet the record's position was kept as its normal
    // one: 10 + 200 = 210 and 10 + 150 = 160.
    EXPECT_TRUE(SameRect(InClient(second), RECT{10, 10, 210, 160}));

    // The system commands of the children do the same.
    SendMessageA(first, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_EQ(Active(&maximized), first);
    EXPECT_TRUE(maximized);
    SendMessageA(first, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(Active(&maximized), first);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(FrameTitle(), "Frame");
}

TEST_F(UserMdi, MinimisedChildrenLineUpAlongTheBottomAndPassTheActivationOn) {
    HWND first = NewChild("One");
    HWND second = NewChild("Two");
    HWND third = NewChild("Three");
    // The newest child is active, so minimising it has to hand the activation on. Once the first
    // is minimised too, the second is the one left at normal size.
    SendMessageA(third, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessageA(first, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(first));
    EXPECT_TRUE(IsIconic(third));
    const int width = GetSystemMetrics(SM_CXMINIMIZED);
    const int height = GetSystemMetrics(SM_CYMINIMIZED);
    // In creation order, from the bottom left.
    EXPECT_TRUE(SameRect(InClient(first), RECT{0, 400 - height, width, 400}));
    EXPECT_TRUE(SameRect(InClient(third), RECT{width, 400 - height, 2 * width, 400}));
    EXPECT_EQ(Active(), second);
    // Restoring one gives the row back to the other.
    SendMessageA(first, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(Active(), first);
    EXPECT_TRUE(SameRect(InClient(first), RECT{10, 10, 210, 160}));
    // The arrangement fills the slot of the restored child: the third moves from x = width to x =
    // 0.
    SendMessageA(client_, WM_MDIICONARRANGE, 0, 0);
    EXPECT_TRUE(SameRect(InClient(third), RECT{0, 400 - height, width, 400}));
}

TEST_F(UserMdi, CascadeAndTilePlaceOneToFourChildren) {
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    struct Case {
        int children;
        UINT message;
        WPARAM how;
        // By creation order; the newest is active and on top.
        std::vector<RECT> rects;
    };
    // Worked from the 600 by 400 client. In a cascade of n, each child is n - 1 steps smaller than
    // the client and starts one step further in than the one before, so the newest ends at 600,
    // 400. Tiling starts at the top left with the newest: of three vertical tiles it gets the left
    // column, and the others split the right one at 200. Four make a two by two grid, filled down
    // the columns when vertical and along the rows when horizontal.
    const Case cases[] = {
        {1, WM_MDICASCADE, 0, {{0, 0, 600, 400}}},
        {2, WM_MDICASCADE, 0, {{0, 0, 600 - step, 400 - step}, {step, step, 600, 400}}},
        {3, WM_MDICASCADE, 0,
         {{0, 0, 600 - 2 * step, 400 - 2 * step},
          {step, step, 600 - step, 400 - step},
          {2 * step, 2 * step, 600, 400}}},
        {1, WM_MDITILE, MDITILE_VERTICAL, {{0, 0, 600, 400}}},
        {2, WM_MDITILE, MDITILE_VERTICAL, {{300, 0, 600, 400}, {0, 0, 300, 400}}},
        {3, WM_MDITILE, MDITILE_VERTICAL, {{300, 200, 600, 400}, {300, 0, 600, 200}, {0, 0, 300, 400}}},
        {4, WM_MDITILE, MDITILE_VERTICAL,
         {{300, 200, 600, 400}, {300, 0, 600, 200}, {0, 200, 300, 400}, {0, 0, 300, 200}}},
        {2, WM_MDITILE, MDITILE_HORIZONTAL, {{0, 200, 600, 400}, {0, 0, 600, 200}}},
        {3, WM_MDITILE, MDITILE_HORIZONTAL, {{300, 200, 600, 400}, {0, 200, 300, 400}, {0, 0, 600, 200}}},
        {4, WM_MDITILE, MDITILE_HORIZONTAL,
         {{300, 200, 600, 400}, {0, 200, 300, 400}, {300, 0, 600, 200}, {0, 0, 300, 200}}},
    };
    for (const Case& c : cases) {
        std::vector<HWND> children;
        for (int i = 0; i < c.children; ++i) children.push_back(NewChild("Child"));
        // A maximised child is restored before the arrangement.
        SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children.back()), 0);
        EXPECT_TRUE(SendMessageA(client_, c.message, c.how, 0));
        for (int i = 0; i < c.children; ++i) {
            const RECT got = InClient(children[static_cast<size_t>(i)]);
            const RECT& want = c.rects[static_cast<size_t>(i)];
            EXPECT_TRUE(SameRect(got, want)) << "case of " << c.children << " children, message " << c.message
                                             << " " << c.how << ", child " << i << ": " << got.left << ","
                                             << got.top << "," << got.right << "," << got.bottom;
        }
        EXPECT_FALSE(IsZoomed(children.back()));
        // The same client serves the whole table, so it has to be empty before the next case and
        // before the final cascade, which expects FALSE without children.
        for (HWND child : children) SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    }
    EXPECT_FALSE(SendMessageA(client_, WM_MDICASCADE, 0, 0));
}

TEST_F(UserMdi, DestroyingTheActiveChildActivatesTheNextAndRenumbers) {
    HWND first = NewChild("One");
    HWND second = NewChild("Two");
    HWND third = NewChild("Three");
    // Raises the second, so the order from the top is second, third, first, and the third is next
    // in line when the second goes.
    SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second), 0);
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(second), 0);
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(second), 0);
    EXPECT_FALSE(IsWindow(second));
    BOOL maximized = FALSE;
    EXPECT_EQ(Active(&maximized), third);
    // The maximised state goes on to the child that takes over.
    EXPECT_TRUE(maximized);
    EXPECT_EQ(FrameTitle(), "Frame - [Three]");
    EXPECT_EQ(GetDlgCtrlID(first), 30000);
    // Its id was 30002; the ids close up when a child in front of it goes.
    EXPECT_EQ(GetDlgCtrlID(third), 30001);
    // SC_CLOSE closes, and a child's WM_CLOSE destroys it through the client.
    SendMessageA(third, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(third));
    EXPECT_EQ(Active(), first);
    EXPECT_EQ(FrameTitle(), "Frame - [One]");
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(first), 0);
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(FrameTitle(), "Frame");
}

TEST_F(UserMdi, NextWindowCyclesThroughEveryChild) {
    HWND first = NewChild("One");
    HWND second = NewChild("Two");
    HWND third = NewChild("Three");
    std::vector<HWND> order;
    for (int i = 0; i < 3; ++i) {
        // With lParam 0 the active child goes behind the others. From the top the order starts as
        // third, second, first, becomes second, first, third, then first, third, second, and the
        // third step restores the start.
        SendMessageA(client_, WM_MDINEXT, 0, 0);
        order.push_back(Active());
    }
    EXPECT_EQ(order, (std::vector<HWND>{second, first, third}));
    // A nonzero lParam goes backwards and raises the child at the bottom, here the first.
    // SC_NEXTWINDOW then steps forward from it to the third.
    SendMessageA(client_, WM_MDINEXT, 0, 1);
    EXPECT_NE(Active(), third);
    SendMessageA(Active(), WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
    EXPECT_EQ(Active(), third);
}

TEST_F(UserMdi, TheFramesSizeFillsItsClientAreaWithTheMdiClient) {
    // Until now the client has kept the 600 by 400 of its creation; the frame's new size makes the
    // default procedure refit it.
    SetWindowPos(frame_, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frameClient;
    GetClientRect(frame_, &frameClient);
    RECT clientRect;
    GetWindowRect(client_, &clientRect);
    MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&clientRect), 2);
    EXPECT_TRUE(SameRect(clientRect, frameClient));
    // A maximised child follows the client's new size.
    HWND child = NewChild("One");
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    SetWindowPos(frame_, nullptr, 0, 0, 600, 350, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(frame_, &frameClient);
    RECT childArea;
    GetClientRect(child, &childArea);
    EXPECT_EQ(childArea.right, frameClient.right);
    EXPECT_EQ(childArea.bottom, frameClient.bottom);
}

}  // namespace
