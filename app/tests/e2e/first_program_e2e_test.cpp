// The first program as a person uses it: a drawing given on the command line
// opens in its window and is drawn; Ctrl+A selects everything, Right nudges
// it, Ctrl+S saves it in place and Ctrl+Q quits; the saved file holds both
// rectangles a point to the right, and a second start reads its preferences.
// Then the canvas: R chooses the Rectangle tool, a drag on the canvas draws
// a rectangle whose corners are the dragged points through the view's
// mapping, and Ctrl+S saves it; a second-button drag selects everything and
// leaves the Rectangle tool current. The window's rulers hide and show, its
// units box cycles the unit, and a second view opens and closes.
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "app/tests/e2e/e2e_harness.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/document/doc_info.h"

namespace {

using kestrin_e2e::KestrinRun;
using kestrin_test::XvfbDisplay;

constexpr const char* kScreen = "1024x768x24";
constexpr int kMaskStep = 16;

// A filled rectangle without a stroke, in document points.
PathComp* FilledBox(float x0, float y0, float x1, float y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const FloatPoint points[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    auto* path = new PathComp();
    path->InitFromPoints(PathComp::kPolyline, 4, points, nullptr, nullptr, true);
    path->attr.SetFillRGBBytes(r, g, b);
    path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    return path;
}

void AppendToLayer(DocInfo& document, GraphComp* component) {
    GraphComp** slot = ChildSlot(document.objects);
    GraphComp* previous = nullptr;
    while (*slot) {
        previous = *slot;
        slot = &(*slot)->next;
    }
    *slot = component;
    component->prev = previous;
}

// The two rectangles' left edges, in the order they were read.
std::vector<float> LeftEdges(DocInfo& document) {
    std::vector<float> edges;
    for (GraphComp* c = document.objects ? *ChildSlot(document.objects) : nullptr; c; c = c->next) {
        FloatPoint min, max;
        c->GetBounds(min, max, 0);
        edges.push_back(min.x);
    }
    return edges;
}

void WriteDrawing(const std::string& path) {
    DocInfo document("drawing.kst", true);
    AppendToLayer(document, FilledBox(100, 300, 250, 450, 220, 0, 0));
    AppendToLayer(document, FilledBox(300, 200, 400, 350, 0, 0, 220));
    ASSERT_EQ(RTryCatch([&] {
                  RFileStream stream(path.c_str(), RStream::kModeWrite, 4096);
                  document.Write(stream);
                  stream.Close();
              }),
              0);
    document.Clear();
}

// The document's top-level objects' bounds, in the order they were read.
std::vector<std::pair<FloatPoint, FloatPoint>> ReadBounds(const std::string& path) {
    DocInfo document("drawing.kst", false);
    std::vector<std::pair<FloatPoint, FloatPoint>> bounds;
    EXPECT_EQ(RTryCatch([&] {
                  RFileStream stream(path.c_str(), RStream::kModeRead, 4096);
                  document.Read(stream);
              }),
              0);
    // Layers and loose objects (a new object may go to the top level).
    const auto add = [&](GraphComp* c) {
        FloatPoint min, max;
        c->GetBounds(min, max, 0);
        bounds.emplace_back(min, max);
    };
    for (GraphComp* top = document.objects; top; top = top->next) {
        GraphComp** children = ChildSlot(top);
        if (!children) {
            add(top);
            continue;
        }
        for (GraphComp* c = *children; c; c = c->next) add(c);
    }
    document.Clear();
    return bounds;
}

// The top-left screen pixel of the red rectangle (a box of the drawing whose
// document corners are known), found on a full-resolution shot; {-1, -1}
// when none shows.
std::pair<int, int> FirstRedPixel(const XvfbDisplay::Shot& shot) {
    int left = -1;
    int top = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const COLORREF c = shot.At(x, y);
            if (GetRValue(c) > 160 && GetGValue(c) < 60 && GetBValue(c) < 60) {
                if (top == -1) top = y;
                if (left == -1 || x < left) left = x;
            }
        }
    return {left, top};
}

// The top-left screen pixel of the blue box's inside; {-1, -1} when none
// shows.
std::pair<int, int> FirstBluePixel(const XvfbDisplay::Shot& shot) {
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const COLORREF c = shot.At(x, y);
            if (GetBValue(c) > 160 && GetRValue(c) < 60 && GetGValue(c) < 60) return {x, y};
        }
    return {-1, -1};
}

// The canvas's top-left screen pixel: from a white point inside it, the
// first pixels that are not white to the left and above (the rulers' edges).
std::pair<int, int> CanvasCorner(const XvfbDisplay::Shot& shot, int x, int y) {
    const auto white = [&](int px, int py) { return shot.At(px, py) == RGB(255, 255, 255); };
    int left = x;
    while (left > 0 && white(left - 1, y)) --left;
    int top = y;
    while (top > 0 && white(x, top - 1)) --top;
    return {left, top};
}

// The dark pixels of a screen area, one character each ('K' dark, '.' the
// rest): what the rulers' ticks and numbers look like.
std::string DarkMask(const XvfbDisplay::Shot& shot) {
    std::string mask;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const COLORREF c = shot.At(x, y);
            mask += GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80 ? 'K' : '.';
        }
        mask += '\n';
    }
    return mask;
}

std::size_t CountOf(const std::string& mask, char c) { return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), c)); }

std::vector<float> ReadEdges(const std::string& path) {
    DocInfo document("drawing.kst", false);
    std::vector<float> edges;
    EXPECT_EQ(RTryCatch([&] {
                  RFileStream stream(path.c_str(), RStream::kModeRead, 4096);
                  document.Read(stream);
              }),
              0);
    edges = LeftEdges(document);
    document.Clear();
    return edges;
}

TEST(FirstProgramEndToEnd, OpensDrawsNudgesSavesAndQuits) {
    XvfbDisplay server(kScreen);
    if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
    const std::string folder = kestrin_e2e::MakeWorkingFolder("kestrin-e2e");
    ASSERT_FALSE(folder.empty());
    const std::string drawing = folder + "/drawing.kst";
    WriteDrawing(drawing);
    const std::vector<float> before = ReadEdges(drawing);
    ASSERT_EQ(before.size(), 2u);

    {
        KestrinRun run(server, folder, {drawing});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForWindow()) << run.ErrorOutput();
        kestrin_e2e::KeepScreen(server, folder, "first_window");
        const std::string golden = kestrin_e2e::ReadGolden("first_window.txt");
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(run.WaitForMask(golden, kMaskStep), golden);
        // Keys go to the window under the pointer: the middle of the screen.
        run.PointAt(512, 400);
        run.Keys({XK_Control_L}, XK_a);
        run.Keys({}, XK_Right);
        run.Keys({XK_Control_L}, XK_s);
        run.Keys({XK_Control_L}, XK_q);
        EXPECT_EQ(run.WaitForExit(), 0) << run.ErrorOutput();
    }
    const std::vector<float> after = ReadEdges(drawing);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_FLOAT_EQ(after[0], before[0] + 1.0f);
    EXPECT_FLOAT_EQ(after[1], before[1] + 1.0f);

    // The second start reads the preferences the first one wrote: nothing
    // is put aside as damaged. R chooses the Rectangle tool and a drag on
    // the canvas draws one.
    int dragFrom[2] = {0, 0};
    int dragTo[2] = {0, 0};
    int originX = 0;
    int originY = 0;
    {
        KestrinRun run(server, folder, {drawing});
        ASSERT_TRUE(run.WaitForWindow()) << run.ErrorOutput();
        ASSERT_TRUE(run.WaitForStableScreen());
        // The view's mapping at zoom 1, read off the red box (document
        // corner (101, 450) after the nudge, y growing upwards).
        const auto [left, top] = FirstRedPixel(server.ScreenshotRoot());
        ASSERT_GE(left, 0);
        originX = left - 101;
        originY = top + 450;
        // Right of the red box and above the blue one: empty canvas.
        dragFrom[0] = left + 250;
        dragFrom[1] = top - 150;
        dragTo[0] = dragFrom[0] + 80;
        dragTo[1] = dragFrom[1] + 80;
        run.PointAt(dragFrom[0], dragFrom[1]);
        run.Keys({}, XK_r);
        run.DragFromTo(dragFrom[0], dragFrom[1], dragTo[0], dragTo[1]);
        ASSERT_TRUE(run.WaitForStableScreen());
        kestrin_e2e::KeepScreen(server, folder, "canvas_rectangle");
        const std::string golden = kestrin_e2e::ReadGolden("canvas_rectangle.txt");
        ASSERT_FALSE(golden.empty());
        // The boxes stay where they were; the new rectangle's outline and its
        // selection handles, looked at closely around the drag.
        EXPECT_EQ(run.WaitForMask(golden, kMaskStep), golden);
        const std::string closeUp = kestrin_e2e::ReadGolden("canvas_rectangle_close.txt");
        ASSERT_FALSE(closeUp.empty());
        EXPECT_EQ(kestrin_e2e::ColourMask(server.ScreenshotRoot(dragFrom[0] - 10, dragFrom[1] - 10, 100, 100), 2),
                  closeUp);
        run.Keys({XK_Control_L}, XK_s);
        run.Keys({XK_Control_L}, XK_q);
        EXPECT_EQ(run.WaitForExit(), 0) << run.ErrorOutput();
    }
    const auto bounds = ReadBounds(drawing);
    ASSERT_EQ(bounds.size(), 3u);
    const auto [min, max] = bounds[2];
    EXPECT_NEAR(min.x, dragFrom[0] - originX, 1.0);
    EXPECT_NEAR(max.x, dragTo[0] - originX, 1.0);
    EXPECT_NEAR(max.y, originY - dragFrom[1], 1.0);
    EXPECT_NEAR(min.y, originY - dragTo[1], 1.0);

    // A second-button drag around everything selects it all (Right then
    // nudges all three objects), and the Rectangle tool stays current: the
    // next drag draws a fourth rectangle.
    int screenLeft = 1 << 20, screenTop = 1 << 20, screenRight = -(1 << 20), screenBottom = -(1 << 20);
    for (const auto& [low, high] : bounds) {
        screenLeft = std::min(screenLeft, originX + static_cast<int>(low.x));
        screenRight = std::max(screenRight, originX + static_cast<int>(high.x));
        screenTop = std::min(screenTop, originY - static_cast<int>(high.y));
        screenBottom = std::max(screenBottom, originY - static_cast<int>(low.y));
    }
    // Right of the first drag: empty canvas.
    const int secondFrom[2] = {dragTo[0] + 20, dragFrom[1]};
    const int secondTo[2] = {dragTo[0] + 70, dragFrom[1] + 50};
    {
        KestrinRun run(server, folder, {drawing});
        ASSERT_TRUE(run.WaitForWindow()) << run.ErrorOutput();
        ASSERT_TRUE(run.WaitForStableScreen());
        const auto [left, top] = FirstRedPixel(server.ScreenshotRoot());
        ASSERT_EQ(left - 101, originX);
        ASSERT_EQ(top + 450, originY);
        const auto blueBefore = FirstBluePixel(server.ScreenshotRoot());
        ASSERT_GE(blueBefore.first, 0);
        run.PointAt(screenLeft - 15, screenTop - 15);
        run.Keys({}, XK_r);
        run.DragFromTo(screenLeft - 15, screenTop - 15, screenRight + 15, screenBottom + 15, 3);
        // The second button's release opens the canvas's context menu where
        // the button came up: Escape closes it.
        ASSERT_TRUE(run.WaitForStableScreen());
        kestrin_e2e::KeepScreen(server, folder, "context_menu");
        // The menu's face just below and right of the release, on what was
        // white canvas.
        EXPECT_NE(server.ScreenshotRoot().At(screenRight + 15 + 20, screenBottom + 15 + 8), RGB(255, 255, 255));
        run.Keys({}, XK_Escape);
        run.Keys({}, XK_Right);
        ASSERT_TRUE(run.WaitForStableScreen());
        // The drawing may have scrolled under the marquee, by whole scroll
        // units of 16 pixels: the blue box shows by how many (its selection
        // outline and the nudge move its inside by a few pixels only).
        const auto [blueLeft, blueTop] = FirstBluePixel(server.ScreenshotRoot());
        ASSERT_GE(blueLeft, 0);
        const auto units = [](int pixels) { return static_cast<int>(std::lround(pixels / 16.0)) * 16; };
        originX += units(blueLeft - blueBefore.first);
        originY += units(blueTop - blueBefore.second);
        run.DragFromTo(secondFrom[0], secondFrom[1], secondTo[0], secondTo[1]);
        ASSERT_TRUE(run.WaitForStableScreen());
        run.Keys({XK_Control_L}, XK_s);
        run.Keys({XK_Control_L}, XK_q);
        EXPECT_EQ(run.WaitForExit(), 0) << run.ErrorOutput();
    }
    const auto moved = ReadBounds(drawing);
    ASSERT_EQ(moved.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(moved[i].first.x, bounds[i].first.x + 1.0f, 0.01) << i;
        EXPECT_NEAR(moved[i].first.y, bounds[i].first.y, 0.01) << i;
    }
    EXPECT_NEAR(moved[3].first.x, secondFrom[0] - originX, 1.0);
    EXPECT_NEAR(moved[3].second.x, secondTo[0] - originX, 1.0);
    EXPECT_NEAR(moved[3].second.y, originY - secondFrom[1], 1.0);
    EXPECT_NEAR(moved[3].first.y, originY - secondTo[1], 1.0);

    // The window: Ctrl+R hides the rulers and shows them again with the
    // drawing in place; the units box cycles the rulers' unit (one click
    // changes the ticks, three more bring the inches back); New View opens
    // a second window on the drawing and Ctrl+F4 closes it again.
    {
        KestrinRun run(server, folder, {drawing});
        ASSERT_TRUE(run.WaitForWindow()) << run.ErrorOutput();
        ASSERT_TRUE(run.WaitForStableScreen());
        const auto [redLeft, redTop] = FirstRedPixel(server.ScreenshotRoot());
        ASSERT_GE(redLeft, 0);
        // Above the red box and right of its left edge: empty canvas.
        const std::pair<int, int> corner = CanvasCorner(server.ScreenshotRoot(), redLeft + 10, redTop - 20);
        const int canvasLeft = corner.first;
        const int canvasTop = corner.second;
        run.PointAt(redLeft + 10, redTop - 20);
        const std::string drawn = kestrin_e2e::ColourMask(server.ScreenshotRoot(), kMaskStep);
        run.Keys({XK_Control_L}, XK_r);
        ASSERT_TRUE(run.WaitForStableScreen());
        kestrin_e2e::KeepScreen(server, folder, "rulers_hidden");
        EXPECT_EQ(kestrin_e2e::ColourMask(server.ScreenshotRoot(), kMaskStep), drawn);
        // Where the horizontal ruler was, the canvas shows.
        EXPECT_EQ(CanvasCorner(server.ScreenshotRoot(), redLeft + 10, redTop - 20).second, canvasTop - 16);
        run.Keys({XK_Control_L}, XK_r);
        ASSERT_TRUE(run.WaitForStableScreen());
        EXPECT_EQ(kestrin_e2e::ColourMask(server.ScreenshotRoot(), kMaskStep), drawn);
        // The units box sits where the rulers meet (16 pixels each, as the
        // window's template lays them out).
        const auto ruler = [&] { return DarkMask(server.ScreenshotRoot(canvasLeft, canvasTop - 16, 300, 16)); };
        const std::string inches = ruler();
        ASSERT_GT(CountOf(inches, 'K'), 0u);
        run.ClickAt(canvasLeft - 8, canvasTop - 8);
        ASSERT_TRUE(run.WaitForStableScreen());
        kestrin_e2e::KeepScreen(server, folder, "rulers_centimetres");
        EXPECT_NE(ruler(), inches);
        for (int i = 0; i < 3; ++i) run.ClickAt(canvasLeft - 8, canvasTop - 8);
        ASSERT_TRUE(run.WaitForStableScreen());
        EXPECT_EQ(ruler(), inches);
        // New View: a second window over the first, 32 pixels to the right.
        run.PointAt(redLeft + 10, redTop - 20);
        run.Keys({XK_Control_L}, XK_e);
        ASSERT_TRUE(run.WaitForStableScreen());
        kestrin_e2e::KeepScreen(server, folder, "new_view");
        const auto [secondLeft, secondTop] = FirstRedPixel(server.ScreenshotRoot(redLeft + 1, 0, 600, 760));
        // The second view keeps the first one's zoom and centre, within a
        // pixel of rounding.
        EXPECT_NEAR(redLeft + 1 + secondLeft - redLeft, 32, 2);
        EXPECT_NEAR(secondTop, redTop, 1);
        run.Keys({XK_Control_L}, XK_F4);
        ASSERT_TRUE(run.WaitForStableScreen());
        EXPECT_EQ(kestrin_e2e::ColourMask(server.ScreenshotRoot(), kMaskStep), drawn);
        run.Keys({XK_Control_L}, XK_s);
        run.Keys({XK_Control_L}, XK_q);
        EXPECT_EQ(run.WaitForExit(), 0) << run.ErrorOutput();
    }
    EXPECT_EQ(ReadBounds(drawing).size(), 4u);

    bool keptAside = false;
    bool prefsWritten = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".bad") != std::string::npos) keptAside = true;
        if (name == "kestrin.ini") prefsWritten = true;
    }
    EXPECT_TRUE(prefsWritten);
    EXPECT_FALSE(keptAside);
    // KESTRIN_E2E_KEEP keeps the working folder to look at.
    if (!std::getenv("KESTRIN_E2E_KEEP")) std::filesystem::remove_all(folder);
}

}  // namespace
