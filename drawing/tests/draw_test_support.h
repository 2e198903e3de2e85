// Shared set-up of the component drawing tests (one copy: the test sources
// are compiled together in unity batches): the port layer with the drawing
// resources, an unrotated view, small paths, and a memory-context port.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/path_comp.h"
#include "platform/winapi/winapi_testing.h"
#include "render/clip.h"
#include "render/drawing_resources.h"
#include "render/port.h"
#include "render/tests/render_fixture.h"

// One device pixel per point (or `scale`), document y = height on the top
// row, no rotation.
struct FlatView : ViewTransform {
    explicit FlatView(float height, double scale = 1.0) {
        angle = 0;
        xScale = yScale = scale;
        originX = 0.0f;
        originY = height;
    }
};

// A closed polyline path through the document points.
inline std::unique_ptr<PathComp> PolyPath(const std::vector<FloatPoint>& points, bool closed = true) {
    auto path = std::make_unique<PathComp>();
    path->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr,
                         nullptr, closed);
    return path;
}

inline std::unique_ptr<PathComp> FilledPath(const std::vector<FloatPoint>& points, COLORREF fill) {
    auto path = PolyPath(points);
    path->attr.SetFillRGBBytes(GetRValue(fill), GetGValue(fill), GetBValue(fill));
    path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    return path;
}

inline std::unique_ptr<PathComp> StrokedPath(const std::vector<FloatPoint>& points, COLORREF stroke, float width,
                                             bool closed = false) {
    auto path = PolyPath(points, closed);
    path->attr.SetStrokeRGBBytes(GetRValue(stroke), GetGValue(stroke), GetBValue(stroke));
    path->attr.strokeWidth = width;
    return path;
}

// The port layer with the drawing resources; bitmap canvases from
// RenderTest, memory-context ports from ResourcesTest.
class DrawTest : public ResourcesTest {
protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        gDrawAbort = false;
    }
    void TearDown() override {
        gDrawAbort = false;
        ResourcesTest::TearDown();
    }

    void PushSurface(int width, int height) {
        PushWhiteSurface(width, height);
        size_ = DeviceRect{0, 0, width, height};
    }
    // A white 3-byte bitmap port with the stacks empty.
    void PushWhiteBitmap(int width, int height) {
        PushBitmapPort(width, height, 3);
        FillBitmapRectWithRop(RECT{0, 0, width, height}, WHITENESS);
        size_ = DeviceRect{0, 0, width, height};
    }
    // Draws the component over the whole port last pushed.
    void Draw(GraphComp& c, ViewTransform& view, std::uint32_t flags = 0) const {
        c.DrawComp(&view, size_.left, size_.top, size_.right, size_.bottom, flags, nullptr, -1);
    }

    DeviceRect size_;
};

// One call of the port's switchable primitives with the pen and brush it
// found: 'R' rectangle, 'E' ellipse, 'P' polygon and 'Y' polyline (box: the
// first point), 'L' a line from the last move (box: its two ends).
struct PortCall {
    char kind;
    RECT box;
    xPen* pen;
    xBrush* brush;
};

// Captures the calls of the primitives instead of drawing them while it
// lives (one at a time; memory-context ports, where the framed shapes go
// through the primitives too).
class PortCallRecorder {
public:
    PortCallRecorder() : saved_(xRectangle, xEllipse, xPolygon, xPolyline, xMoveTo, xLineTo) {
        Calls().clear();
        xRectangle = [](HDC, int l, int t, int r, int b) { return Record('R', RECT{l, t, r, b}); };
        xEllipse = [](HDC, int l, int t, int r, int b) { return Record('E', RECT{l, t, r, b}); };
        xPolygon = [](HDC, const POINT* p, int n) { return n > 0 ? Record('P', RECT{p[0].x, p[0].y, p[0].x, p[0].y}) : TRUE; };
        xPolyline = [](HDC, const POINT* p, int n) { return n > 0 ? Record('Y', RECT{p[0].x, p[0].y, p[0].x, p[0].y}) : TRUE; };
        xMoveTo = [](HDC, int x, int y, LPPOINT) {
            Position() = POINT{x, y};
            return TRUE;
        };
        xLineTo = [](HDC, int x, int y) {
            Record('L', RECT{Position().x, Position().y, x, y});
            Position() = POINT{x, y};
            return TRUE;
        };
    }
    ~PortCallRecorder() { std::tie(xRectangle, xEllipse, xPolygon, xPolyline, xMoveTo, xLineTo) = saved_; }
    PortCallRecorder(const PortCallRecorder&) = delete;
    PortCallRecorder& operator=(const PortCallRecorder&) = delete;

    static std::vector<PortCall>& Calls() {
        static std::vector<PortCall> calls;
        return calls;
    }
    // The kinds of the calls in order.
    static std::string Kinds(const std::vector<PortCall>& calls) {
        std::string s;
        for (const PortCall& c : calls) s += c.kind;
        return s;
    }

private:
    static BOOL Record(char kind, RECT box) {
        Calls().push_back({kind, box, gCurrentPort.pen, gCurrentPort.brush});
        return TRUE;
    }
    static POINT& Position() {
        static POINT position;
        return position;
    }
    std::tuple<RectangleFn, EllipseFn, PolyFn, PolyFn, MoveToFn, LineToFn> saved_;
};
