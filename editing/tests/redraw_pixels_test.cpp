// The redraw timer's area drawn, on pixels: what the document changed is
// drawn once the timer has invalidated it and the owner draws the area.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/model/path_comp.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/editing_view.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace {

constexpr int kRedrawWidth = 200;
constexpr int kRedrawHeight = 150;

// A filled box with no stroke, from (x0, y0) to (x1, y1) in document points.
std::unique_ptr<PathComp> RedrawBox(float x0, float y0, float x1, float y1, COLORREF fill) {
    const FloatPoint points[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    auto path = std::make_unique<PathComp>();
    path->InitFromPoints(PathComp::kPolyline, 4, points, nullptr, nullptr, true);
    path->attr.SetFillRGBBytes(GetRValue(fill), GetGValue(fill), GetBValue(fill));
    path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    return path;
}

// One character a pixel sampled every 10 pixels: '.' white, 'r', 'g', 'b'
// the colours the three boxes draw with, '?' anything else.
std::string RedrawMask(const xBmp& bmp, COLORREF red, COLORREF green, COLORREF blue) {
    std::string mask;
    for (int y = 5; y < bmp.height; y += 10) {
        for (int x = 5; x < bmp.width; x += 10) {
            const COLORREF c = bmp.GetPixel(x, y);
            mask += c == RGB(255, 255, 255) ? '.'
                    : c == red              ? 'r'
                    : c == green            ? 'g'
                    : c == blue             ? 'b'
                                            : '?';
        }
        mask += '\n';
    }
    return mask;
}

class RedrawPixelsTest : public EditingTest {};

TEST_F(RedrawPixelsTest, TheTimersAreaIsDrawnWithTheDocumentsObjects) {
    TestViewOwner owner(kRedrawWidth, kRedrawHeight);
    TEditingView view;
    view.SetOwner(&owner);
    view.ResetState(1);
    // One pixel per point, document y 150 on the top row.
    view.angle = 0;
    view.originX = 0.0f;
    view.originY = static_cast<float>(kRedrawHeight);
    // Device boxes: red (10, 10)-(60, 60), green (80, 40)-(140, 100), blue
    // (150, 100)-(190, 140); the blue one overlaps nothing.
    std::vector<std::unique_ptr<PathComp>> boxes;
    boxes.push_back(RedrawBox(10, 90, 60, 140, RGB(200, 0, 0)));
    boxes.push_back(RedrawBox(80, 50, 140, 110, RGB(0, 150, 0)));
    boxes.push_back(RedrawBox(150, 10, 190, 50, RGB(0, 0, 200)));
    GraphComp* head = nullptr;
    view.objects = CompList(&head);
    for (auto& box : boxes) view.objects.Append(box.get());

    // The document changed under the three boxes; the timer tells the owner.
    view.drawing.pending.Add(RECT{10, 10, 60, 60});
    view.drawing.pending.Add(RECT{80, 40, 140, 100});
    view.drawing.pending.Add(RECT{150, 100, 190, 140});
    RTimer* timer = view.redrawTimer.get();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->FireIfDue(timer->DueTick() + 1));
    ASSERT_EQ(owner.invalidated.size(), 1u);
    const RRect16 area = owner.invalidated[0];
    EXPECT_EQ(area, (RRect16{-1, -1, 151, 201}));  // the bounds grown by 11 pixels

    // The owner draws the area into a white bitmap port.
    PushBitmapPort(kRedrawWidth, kRedrawHeight, 3);
    FillBitmapRectWithRop(RECT{0, 0, kRedrawWidth, kRedrawHeight}, WHITENESS);
    view.drawing.Draw(view, RECT{area.left, area.top, area.right, area.bottom});
    ASSERT_NE(gCurrentPort.bmp, nullptr);
    EXPECT_EQ(RedrawMask(*gCurrentPort.bmp, boxes[0]->attr.FillColorRef(), boxes[1]->attr.FillColorRef(),
                         boxes[2]->attr.FillColorRef()),
              "....................\n"
              ".rrrrr..............\n"
              ".rrrrr..............\n"
              ".rrrrr..............\n"
              ".rrrrr..gggggg......\n"
              ".rrrrr..gggggg......\n"
              "........gggggg......\n"
              "........gggggg......\n"
              "........gggggg......\n"
              "........gggggg......\n"
              "...............bbbb.\n"
              "...............bbbb.\n"
              "...............bbbb.\n"
              "...............bbbb.\n"
              "....................\n");
    destroyport();
    view.objects = CompList();
    for (auto& box : boxes) box->prev = box->next = nullptr;
}

}  // namespace
