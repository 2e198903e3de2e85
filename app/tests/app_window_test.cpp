// The drawing window: its rulers bound after the tree is read (and again
// after a resize), its title text, its bottom-line buttons, closing one view
// of several, and the placement of new windows on the frame's client area.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/kestrin_application.h"
#include "app/shell/kestrin_document.h"
#include "app/tests/app_support.h"
#include "app/views/main_view.h"
#include "app/views/main_window.h"
#include "app/views/rulers.h"
#include "core/failure_frames.h"
#include "drawing/geom/view_mapping.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"
#include "framework/handlers/commands.h"
#include "framework/views/scroll_view.h"

namespace window_test {

// Runs the body at the first idle turn.
using WindowApplication = app_test::IdleApplication;

// Drives real drawing windows on the headless platform and checks their layout, titles and
// closing. Each test hands Run a body, which the application calls once at its first idle turn;
// there NewDrawing makes a document, WindowOf picks one of its windows, and FindIn reaches the
// views inside. The checks have to sit in the body, because the documents and windows belong to an
// application that is shut down before Run returns.
class WindowTest : public app_test::AppTest {
protected:
    WindowTest() {
        platform_.events.push_back(nullptr);
        platform_.events.push_back(nullptr);
    }
    // A failed ASSERT in the body leaves only the body, since it is a function of its own; Run and
    // Shutdown still finish, and the test goes on after this call.
    void Run(std::function<void(WindowApplication&)> body) {
        auto* application = new WindowApplication(std::move(body));
        application->Run();
        application->Shutdown();
    }
    // EXPECT is used because ASSERT can't return from a function with a result. RTryCatch gives 0
    // when nothing failed, and callers still check the pointer.
    static TKestrinDocument* NewDrawing(WindowApplication& app) {
        EXPECT_EQ(RTryCatch([&] { app.NewDocument(kCommandNew); }), 0);
        return static_cast<TKestrinDocument*>(app.Documents().Last());
    }
    // Windows count from 1. The result is null when the window is of another class.
    static TMainKestrinWindow* WindowOf(TKestrinDocument& document, std::int32_t k) {
        return dynamic_cast<TMainKestrinWindow*>(document.DrawingWindowAt(k));
    }
    static std::string TitleOf(RWindow* window) {
        RString255 title;
        window->GetTitle(title);
        return title.CStr();
    }
};

// The array reference takes exactly four characters and the terminator, so a shorter identifier
// must be padded, as in "PSt ", or it won't compile.
RView* FindIn(RView& root, const char (&id)[5]) { return root.FindViewById(RFourCharCode(FourCharCode(id))); }

// Follows the binding through its stages: after the window is built, after a scroll, after a
// resize, and with one ruler taken out.
TEST_F(WindowTest, TheRulersAreBoundToTheCanvasAndMustBeThere) {
    Run([&](WindowApplication& app) {
        TKestrinDocument* document = NewDrawing(app);
        ASSERT_NE(document, nullptr);
        TMainKestrinWindow* window = WindowOf(*document, 1);
        ASSERT_NE(window, nullptr);
        TMainKestrinView* view = window->MainView();
        ASSERT_NE(view, nullptr);
        auto* h = dynamic_cast<THRulerView*>(FindIn(*window, "hrul"));
        auto* v = dynamic_cast<TVRulerView*>(FindIn(*window, "vrul"));
        ASSERT_NE(h, nullptr);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(h->BoundEditingView(), view->EditingView());
        EXPECT_EQ(v->BoundEditingView(), view->EditingView());
        EXPECT_EQ(view->EditingView()->rulersShown, 1u);
        // The rulers are as long as the extent and scroll with the canvas.
        EXPECT_EQ(h->Size().h, view->ScrollExtent().h);
        EXPECT_EQ(v->Size().v, view->ScrollExtent().v);
        auto* hScroller = dynamic_cast<RScrollView*>(h->Superview());
        auto* vScroller = dynamic_cast<RScrollView*>(v->Superview());
        ASSERT_NE(hScroller, nullptr);
        ASSERT_NE(vScroller, nullptr);
        // Each ruler follows the canvas on its own axis only: the upper one on h, the side one on
        // v.
        EXPECT_EQ(hScroller->ScrollPosition().h, view->ScrollPosition().h);
        EXPECT_EQ(vScroller->ScrollPosition().v, view->ScrollPosition().v);
        // RPoint takes v first. The two axes move by different amounts and in opposite directions,
        // so a ruler that followed the wrong axis would show.
        view->SetLocalOrigin(RPoint{view->ScrollPosition().v - 40, view->ScrollPosition().h + 24}, false);
        EXPECT_EQ(hScroller->ScrollPosition().h, view->ScrollPosition().h);
        EXPECT_EQ(vScroller->ScrollPosition().v, view->ScrollPosition().v);
        // A resize binds again, and a tree without its vertical ruler fails.
        RRect frame;
        // The same frame is passed back in, so the resize changes no size and only its rebinding
        // is under test.
        window->GetFrameRect(frame);
        EXPECT_EQ(RTryCatch([&] { window->MoveResize(frame, false); }), 0);
        // The ruler leaves its parent before it is deleted, so the tree keeps no pointer to a dead
        // view when the next resize searches it.
        vScroller->RemoveSubview(v);
        delete v;
        // The missing ruler must come out as failure -5, caught here, and not pass silently.
        EXPECT_EQ(RTryCatch([&] { window->MoveResize(frame, false); }), -5);
    });
}

// The view moves by 16 each way when the rulers go, so its scrolling has to make up for it. A
// point 50 below the view's top with rulers must be 66 below it without them to stay put in the
// window.
TEST_F(WindowTest, HidingTheRulersKeepsTheDrawingInPlace) {
    Run([&](WindowApplication& app) {
        TKestrinDocument* document = NewDrawing(app);
        ASSERT_NE(document, nullptr);
        TMainKestrinView* view = WindowOf(*document, 1)->MainView();
        ASSERT_NE(view, nullptr);
        TEditingView& ev = *view->EditingView();
        // A document point's place in the window, before and after.
        const auto windowPointOf = [&](FloatPoint p) {
            // Compared in window coordinates, because local ones change along with the view's own
            // place. The device point's y goes first, as RPoint is v, h.
            const DevicePoint d = DocumentToDevice(ev, p);
            return view->LocalToWindow(RPoint{d.y, d.x} + view->LocalOrigin());
        };
        const FloatPoint corner{100.0f, 200.0f};
        const RPoint before = windowPointOf(corner);
        // The command is a toggle: this call hides the rulers and the same one below brings them
        // back.
        ASSERT_TRUE(view->ProcessMenuCommand(1151));
        EXPECT_EQ(ev.rulersShown, 0u);
        EXPECT_FALSE(FindIn(*view->OwningWindow(), "hrul")->IsShownInTree());
        EXPECT_EQ(view->Location(), (RPoint{0, 0}));
        EXPECT_EQ(windowPointOf(corner), before);
        ASSERT_TRUE(view->ProcessMenuCommand(1151));
        EXPECT_EQ(ev.rulersShown, 1u);
        EXPECT_EQ(view->Location(), (RPoint{16, 16}));
        EXPECT_EQ(windowPointOf(corner), before);
    });
}

TEST_F(WindowTest, TheTitleTextEndsAtTheBuffersLastByte) {
    Run([&](WindowApplication& app) {
        TKestrinDocument* document = NewDrawing(app);
        ASSERT_NE(document, nullptr);
        TMainKestrinWindow* window = WindowOf(*document, 1);
        TEditingView& ev = *window->MainView()->EditingView();
        // Leaves the buffer without a terminator, the case where reading it as a C string would
        // run past its end.
        std::fill(std::begin(ev.title), std::end(ev.title), 'x');
        RString255 text;
        window->GetTitleText(text);
        // GetTitleText writes into the view's own buffer: the last byte becomes the terminator,
        // whatever stood there.
        EXPECT_EQ(ev.title[TEditingView::kTitleSize - 1], '\0');
        EXPECT_EQ(text.Length(), 255);
        // The bytes after the new terminator are still 'x', so this also shows that the text stops
        // at the first terminator.
        std::snprintf(ev.title, sizeof ev.title, "Page 2");
        window->GetTitleText(text);
        EXPECT_STREQ(text.CStr(), "Page 2");
    });
}

// The seam takes a plain function, which can't capture a local, so the calls are logged in a
// static. It outlives a test and must be cleared before use.
std::vector<std::string>& WindowTargetLog() {
    static std::vector<std::string> log;
    return log;
}
void RecordTarget(EditingViewOwner*) { WindowTargetLog().push_back("target"); }

TEST_F(WindowTest, TheBottomLineButtons) {
    Run([&](WindowApplication& app) {
        TKestrinDocument* document = NewDrawing(app);
        ASSERT_NE(document, nullptr);
        TMainKestrinWindow* window = WindowOf(*document, 1);
        TEditingView& ev = *window->MainView()->EditingView();
        // Put in place after the drawing is made, so that only calls caused by the buttons are
        // counted.
        RSeamOverride<seam::OwnerServiceFn> target(seam::MakeTarget, RecordTarget);
        WindowTargetLog().clear();
        RView* define = FindIn(*window, "DefP");
        ASSERT_NE(define, nullptr);
        // On a stroke page the pattern button does nothing; elsewhere it
        // defines the selected boxes and retargets the canvas.
        ev.pageMode = 1;
        window->ProcessCommand(kControlHitCommand, define, nullptr);
        EXPECT_TRUE(WindowTargetLog().empty());
        ev.pageMode = 0;
        window->ProcessCommand(kControlHitCommand, define, nullptr);
        EXPECT_EQ(WindowTargetLog().size(), 1u);
        // A stop deleted where none can go still marks the document changed.
        document->SetChangeCount(0);
        // A bare view outside the window's tree is enough, since the window is given the sender
        // and tells the button by its identifier.
        RView del;
        del.SetIdentifier(RFourCharCode(kDeleteStopButtonId));
        window->ProcessCommand(kControlHitCommand, &del, nullptr);
        EXPECT_EQ(document->GetChangeCount(), 1);
    });
}

// Showing the button shifts its neighbours by its width w, and hiding it takes the same w back.
// With a button 40 wide at h 100, the status view goes to h 140, and the bottom line and the
// scroller's left margin each grow by 40.
TEST_F(WindowTest, TheDefinitionButtonMakesRoomBesideTheStatusView) {
    Run([&](WindowApplication& app) {
        TKestrinDocument* document = NewDrawing(app);
        ASSERT_NE(document, nullptr);
        TMainKestrinWindow* window = WindowOf(*document, 1);
        RView* button = FindIn(*window, "DefP");
        RView* status = FindIn(*window, "PSt ");
        RView* bottom = FindIn(*window, "BOTL");
        auto* scroller = dynamic_cast<RScrollView*>(FindIn(*window, "VIEW"));
        ASSERT_TRUE(button && status && bottom && scroller);
        // The button must start hidden, or the first call would find it shown and move nothing.
        ASSERT_FALSE(button->Shown());
        const RPoint statusAt = status->Location();
        const std::int32_t bottomWidth = bottom->Size().h;
        const std::int32_t inset = scroller->BarMargins().left;
        const std::int32_t w = button->Size().h;
        ArrangeStrokeDefButton(window, button, true);
        EXPECT_TRUE(button->Shown());
        EXPECT_EQ(status->Location(), (RPoint{button->Location().v, button->Location().h + w}));
        EXPECT_EQ(bottom->Size().h, bottomWidth + w);
        EXPECT_EQ(scroller->BarMargins().left, inset + w);
        // Already shown: nothing moves again.
        ArrangeStrokeDefButton(window, button, true);
        // A second shift would give bottomWidth + 2w here.
        EXPECT_EQ(bottom->Size().h, bottomWidth + w);
        ArrangeStrokeDefButton(window, button, false);
        EXPECT_EQ(status->Location(), statusAt);
        EXPECT_EQ(bottom->Size().h, bottomWidth);
        EXPECT_EQ(scroller->BarMargins().left, inset);
    });
}

// Views are numbered in their titles only while there are several, and closing one renumbers those
// after it.
TEST_F(WindowTest, ClosingOneViewOfSeveralRetitlesTheOthers) {
    Run([&](WindowApplication& app) {
        TKestrinDocument* document = NewDrawing(app);
        ASSERT_NE(document, nullptr);
        RString255 name;
        document->GetName(name);
        const std::string plain = name.CStr();
        ASSERT_TRUE(document->ProcessMenuCommand(kCommandNewView));
        ASSERT_TRUE(document->ProcessMenuCommand(kCommandNewView));
        ASSERT_EQ(document->DrawingWindowCount(), 3);
        EXPECT_EQ(TitleOf(document->DrawingWindowAt(2)), plain + " [2]");
        // The first view closes: the chain starts at the second's folder.
        TMainKestrinWindow* first = WindowOf(*document, 1);
        // Fetched before the close, because the second window becomes number 1 afterwards.
        Folder* secondFolder = WindowOf(*document, 2)->MainView()->EditingView()->CurrentPage();
        first->RequestClose();
        ASSERT_EQ(app.Documents().Count(), 1);
        ASSERT_EQ(document->DrawingWindowCount(), 2);
        EXPECT_EQ(document->FirstFolder(), secondFolder);
        // The new head of the chain must not point back to the closed view's folder.
        EXPECT_EQ(secondFolder->previous, nullptr);
        EXPECT_EQ(TitleOf(document->DrawingWindowAt(1)), plain + " [1]");
        // This was the third window, titled [3] until the first one closed.
        EXPECT_EQ(TitleOf(document->DrawingWindowAt(2)), plain + " [2]");
        WindowOf(*document, 2)->RequestClose();
        ASSERT_EQ(document->DrawingWindowCount(), 1);
        EXPECT_EQ(document->FirstFolder()->next, nullptr);
        EXPECT_EQ(TitleOf(document->DrawingWindowAt(1)), plain);
        // The last view closes the document itself.
        WindowOf(*document, 1)->RequestClose();
        EXPECT_EQ(app.Documents().Count(), 0);
    });
}

TEST_F(WindowTest, NewWindowsCascadeInRowsOfPortraitPages) {
    // One client area and the places expected in it; the rectangle is top, left, bottom, right.
    struct Row {
        RRect16 client;
        // Where windows 1 to 3 go (top, left) and their sizes (height, width).
        RPoint at[3];
        RPoint size[3];
    };
    // In both rows top plus height is 696, so the bottom edge stays put: 20 + 676, 52 + 644, 84 +
    // 612. The width is 676 * 8 / 11 = 491, rounded down, or the client's 300 where that is less.
    const Row rows[] = {
        // A wide client: 676 high, 8/11 of it wide; the next 32 to the right.
        {{0, 0, 700, 1000}, {{20, 0}, {20, 32}, {20, 64}}, {{676, 491}, {676, 491}, {676, 491}}},
        // A narrow one: the client's width, and every next window a row
        // lower and 32 shorter.
        {{0, 0, 700, 300}, {{20, 0}, {52, 0}, {84, 0}}, {{676, 300}, {644, 300}, {612, 300}}},
    };
    for (const Row& row : rows) {
        // Set before Run, as the windows are placed while it runs. Each row gets an application of
        // its own, so its cascade starts from the first place again.
        platform_.mdiClientRect = row.client;
        Run([&](WindowApplication& app) {
            for (int k = 0; k < 3; ++k) {
                TKestrinDocument* document = NewDrawing(app);
                ASSERT_NE(document, nullptr);
                // Each drawing is a new document, so its window is number 1 every time; k counts
                // the places in the cascade.
                RWindow* window = document->DrawingWindowAt(1);
                EXPECT_EQ(window->Location(), row.at[k]) << k << " of client " << row.client.right;
                EXPECT_EQ(window->Size(), row.size[k]) << k << " of client " << row.client.right;
            }
        });
    }
    // Twenty windows on a small client keep a usable size: a full client
    // starts again at its top-left.
    platform_.mdiClientRect = RRect16{0, 0, 200, 120};
    Run([&](WindowApplication& app) {
        // Twenty rows 32 apart would end at 20 + 19 * 32 = 628, far below a client 200 high, so
        // the cascade has to start over several times.
        for (int k = 0; k < 20; ++k) {
            TKestrinDocument* document = NewDrawing(app);
            ASSERT_NE(document, nullptr);
            RWindow* window = document->DrawingWindowAt(1);
            // At least 1 is asked for even if the window's own lower limit is 0, so a height
            // shrunk to nothing fails.
            EXPECT_GE(window->Size().v, std::max<std::int32_t>(window->SizeLimits().top, 1)) << k;
            EXPECT_GT(window->Size().h, 0) << k;
            EXPECT_GE(window->Location().v, 20) << k;
            EXPECT_LT(window->Location().v, 200) << k;
        }
    });
}

}  // namespace window_test
