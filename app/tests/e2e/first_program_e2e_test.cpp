// The first program as a person uses it: a drawing given on the command line
// opens in its window and is drawn; Ctrl+A selects everything, Right nudges
// it, Ctrl+S saves it in place and Ctrl+Q quits; the saved file holds both
// rectangles a point to the right, and a second start reads its preferences.
#include <X11/keysym.h>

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
    // is put aside as damaged.
    {
        KestrinRun run(server, folder, {drawing});
        ASSERT_TRUE(run.WaitForWindow()) << run.ErrorOutput();
        run.PointAt(512, 400);
        run.Keys({XK_Control_L}, XK_q);
        EXPECT_EQ(run.WaitForExit(), 0) << run.ErrorOutput();
    }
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
