// Lines, polylines, polygons, rectangles, ellipses and single pixels.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/winapi/gdi_internal.h"

namespace gdi {
namespace {

// Dash patterns of styled one-pixel pens, in pixels: on, off.
bool StyleOn(int style, int64_t step) {
    // A dash cycle draws steps 0 to 5 and skips 6 and 7. Both patterns repeat within 8 steps,
    // which DrawLine relies on when it stores the phase.
    switch (style) {
        case PS_DOT: return (step % 2) == 0;
        case PS_DASH: return (step % 8) < 6;
        default: return true;
    }
}

// Pixel i of the line from (x0, y0) towards (x1, y1): the major coordinate
// steps by one, the minor one is the exact value rounded, halves towards the
// start. Calls plot(x, y, i) for the steps first .. last (inclusive) that may
// touch the rectangle [minX, maxX] x [minY, maxY].
template <class Plot>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t steps, int64_t minX, int64_t maxX,
              int64_t minY, int64_t maxY, Plot plot) {
    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    // On an exact diagonal x counts as major, and both coordinates then move on every step.
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // Only the steps whose major coordinate lies in the rectangle matter.
    const int64_t m0 = xMajor ? x0 : y0, ms = xMajor ? sx : sy;
    const int64_t lo = xMajor ? minX : minY, hi = xMajor ? maxX : maxY;
    // The step count comes from the caller, who thereby decides about the end pixel: the major
    // distance leaves it out, one more takes it in.
    int64_t first = 0, last = steps - 1;
    // Clipping narrows the range of i and keeps the start point, so the rounding and the dash
    // phase stay those of the whole line. Going right from x = -100 with minX 0, the first step is
    // 100.
    if (ms > 0) {
        first = std::max(first, lo - m0);
        last = std::min(last, hi - m0);
    } else {
        first = std::max(first, m0 - hi);
        last = std::min(last, m0 - lo);
    }
    for (int64_t i = first; i <= last; ++i) {
        // This is i * minor / major, rounded. With major 4 and minor 2, step 1 gives (4 + 3) / 8 =
        // 0 and step 3 gives (12 + 3) / 8 = 1. The 128-bit product leaves room for distant end
        // points, and a single point, whose major distance is 0, must not reach the division.
        const int64_t k =
            major == 0 ? 0
                       : static_cast<int64_t>((__int128{2} * i * minor + major - 1) / (__int128{2} * major));
        const int64_t x = xMajor ? x0 + sx * i : x0 + sx * k;
        const int64_t y = xMajor ? y0 + sy * k : y0 + sy * i;
        // The range of i bounds the major coordinate alone, so the minor one has to be tested at
        // each step.
        if (y >= minY && y <= maxY && x >= minX && x <= maxX) plot(x, y, i);
    }
}

// A set of device pixels gathered before writing, so that overlapping pieces
// of one primitive write each pixel once (which keeps XOR drawing reversible).
struct PixelSet {
    // Runs by row, each with its end exclusive. They may overlap and lie in any order until Write
    // sorts them.
    std::map<int64_t, std::vector<std::pair<int, int>>> rows;
    void Add(int64_t y, int64_t x0, int64_t x1) {
        // Clamping keeps the narrowing to int below from overflowing. A row is created just for a
        // non-empty run, so Write can take front() without a check.
        x0 = std::max<int64_t>(x0, INT_MIN / 2);
        x1 = std::min<int64_t>(x1, INT_MAX / 2);
        if (x0 < x1) rows[y].emplace_back(static_cast<int>(x0), static_cast<int>(x1));
    }
    void Write(DC& dc, const Paint& paint) {
        for (auto& [y, runs] : rows) {
            std::sort(runs.begin(), runs.end());
            int64_t start = runs.front().first, end = runs.front().second;
            for (const auto& [a, b] : runs) {
                // Runs that overlap or touch are joined: [0, 3), [2, 5) and [8, 9) are written as
                // [0, 5) and [8, 9).
                if (a > end) {
                    FillRun(dc, y, start, end, paint);
                    start = a;
                }
                end = std::max<int64_t>(end, b);
            }
            // The last joined run has no successor to trigger its writing.
            FillRun(dc, y, start, end, paint);
        }
    }
};

// Expects a colour that has been through MatchColor already; no matching happens here.
Paint SolidPaint(COLORREF matched) {
    Paint paint;
    paint.null = false;
    paint.colors.push_back(matched);
    return paint;
}

// True also guarantees that dc.pen is not null, and callers dereference it on that strength.
bool PenVisible(const DC& dc) { return dc.pen && dc.pen->style != PS_NULL; }

// One line with the DC's pen in device coordinates; `includeLast` draws the
// end pixel too. Wide pens stamp a round dab of their width on every pixel.
void DrawLine(DC& dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool includeLast) {
    if (!PenVisible(dc)) return;
    const Pen& pen = *dc.pen;
    const Surface& surface = dc.Target();
    // From x = 2 to x = 5 there are three steps, pixels 2, 3 and 4. Leaving out the end lets the
    // next segment of a chain draw the shared pixel once.
    const int64_t steps = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0)) + (includeLast ? 1 : 0);
    const COLORREF color = MatchColor(dc, pen.color);
    if (pen.width <= 1) {
        const bool styled = pen.style == PS_DOT || pen.style == PS_DASH;
        const COLORREF back = MatchColor(dc, dc.bkColor);
        // The phase left by the previous segment, so dashes run on around corners.
        const long base = dc.styleStep;
        WalkLine(x0, y0, x1, y1, steps, 0, surface.width - 1, 0, surface.height - 1,
                 [&](int64_t x, int64_t y, int64_t i) {
                     if (!styled || StyleOn(pen.style, base + i))
                         PlotPixel(dc, x, y, color);
                     else if (dc.bkMode == OPAQUE)
                         PlotPixel(dc, x, y, back);
                 });
        // The whole length counts, clipped parts included, so the pattern continues as if
        // everything had been visible. From phase 0, a segment of 13 steps leaves phase 5.
        if (styled) dc.styleStep = static_cast<long>((base + steps) % 8);
        return;
    }
    const int w = pen.width;
    // An even width puts the centre of the dab between two pixels. Width 4 has a centre of 0.5 and
    // rows -1 to 2, which cover 2, 4, 4 and 2 pixels; width 3 has its centre at 0 and rows -1 to
    // 1.
    const double radius = w / 2.0;
    const double centre = (w - 1) / 2.0 - (w - 1) / 2;  // 0 or 0.5
    PixelSet set;
    // A wide line takes in its end pixel whatever includeLast says, so the dabs of joined segments
    // meet in a round corner. The bounds are widened by w because a dab centred just off the
    // surface can still reach into it.
    WalkLine(x0, y0, x1, y1, steps + (includeLast ? 0 : 1), -w, surface.width - 1 + w, -w,
             surface.height - 1 + w, [&](int64_t x, int64_t y, int64_t) {
                 for (int oy = -(w - 1) / 2; oy <= w / 2; ++oy) {
                     const double ry = oy - centre;
                     const double half = std::sqrt(std::max(0.0, radius * radius - ry * ry));
                     const int64_t from = static_cast<int64_t>(std::ceil(centre - half));
                     const int64_t to = static_cast<int64_t>(std::floor(centre + half));
                     set.Add(y + oy, x + from, x + to + 1);
                 }
             });
    set.Write(dc, SolidPaint(color));
}

void DrawClosedOutline(DC& dc, const POINT* points, int count) {
    for (int i = 0; i < count; ++i) {
        // The modulo closes the figure: with four points the last side runs from point 3 to point
        // 0. A side omits its end pixel, which the next side draws as its start.
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % count];
        DrawLine(dc, dc.DevX(a.x), dc.DevY(a.y), dc.DevX(b.x), dc.DevY(b.y), false);
    }
}

void FillPolygons(DC& dc, const POINT* points, const INT* counts, int polygons) {
    const Paint paint = RealiseBrush(dc, dc.brush);
    if (paint.null) return;
    std::vector<std::array<int, 3>> runs;
    // All polygons go into a single scan, so the fill mode also governs where they overlap each
    // other. The points stay logical and the DC's offsets are passed beside them.
    ScanPolygonsInto(Polygons{points, counts, polygons, dc.OffsetX(), dc.OffsetY()},
                     dc.fillMode == WINDING, 0, dc.Target().height, runs);
    for (const auto& [y, x0, x1] : runs) FillRun(dc, y, x0, x1, paint);
}

struct Box {
    // Device coordinates with right and bottom exclusive; 64 bits leave room for growing or
    // shrinking by a pen width.
    int64_t left, top, right, bottom;
};

Box DeviceBox(DC& dc, int left, int top, int right, int bottom) {
    // The corners may come in either order, so a rectangle given from right to left yields the
    // same box.
    Box box{dc.DevX(std::min(left, right)), dc.DevY(std::min(top, bottom)), dc.DevX(std::max(left, right)),
            dc.DevY(std::max(top, bottom))};
    if (!PenVisible(dc)) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        --box.right;
        --box.bottom;
    }
    return box;
}

// Row spans of the ellipse inscribed in the box: pixels whose centre is inside.
bool EllipseSpan(const Box& box, int64_t y, int64_t& x0, int64_t& x1) {
    const double a = (box.right - box.left) / 2.0, b = (box.bottom - box.top) / 2.0;
    // An empty or inverted box ends here, before the division by b. The inner box of a wide frame
    // can well be inverted.
    if (a <= 0 || b <= 0) return false;
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double v = (y + 0.5 - cy) / b;
    if (v * v > 1.0) return false;
    const double half = a * std::sqrt(1.0 - v * v);
    // A pixel belongs to the row when its centre, x + 0.5, is within half of cx. In a 4 x 4 box at
    // the origin, row 0 has v = -0.75 and half = 1.32, which gives the span [1, 3). The results
    // mean something only when the function returns true.
    x0 = static_cast<int64_t>(std::ceil(cx - half - 0.5));
    x1 = static_cast<int64_t>(std::floor(cx + half - 0.5)) + 1;
    return x0 < x1;
}

// Rows of a rounded rectangle: pixels whose centre is inside the box with its
// corners cut by quarters of the a x b radii ellipse. Radii as large as half
// the box give exactly the ellipse's rows.
bool RoundSpan(const Box& box, double a, double b, int64_t y, int64_t& x0, int64_t& x1) {
    if (box.right <= box.left || box.bottom <= box.top) return false;
    const double halfW = (box.right - box.left) / 2.0, halfH = (box.bottom - box.top) / 2.0;
    if (a >= halfW && b >= halfH) return EllipseSpan(box, y, x0, x1);
    // Each radius is capped by itself, so a shape may have fully round ends and still keep
    // straight sides.
    a = std::min(a, halfW);
    b = std::min(b, halfH);
    const double yc = y + 0.5;
    if (yc <= box.top || yc >= box.bottom) return false;
    double inset = 0;
    // A radius of zero or less leaves the inset at 0 and the corner square. DrawRounded passes
    // such radii when the pen is at least as wide as the corner.
    if (a > 0 && b > 0) {
        double dy = 0;
        if (yc < box.top + b)
            dy = (box.top + b - yc) / b;
        else if (yc > box.bottom - b)
            dy = (yc - (box.bottom - b)) / b;
        if (dy > 1.0) return false;
        // The inset falls from nearly a at the edge of the box to 0 where the curve meets the
        // straight side. With both radii 4, the first row has dy = 0.875 and an inset of 2.06, so
        // two pixels are cut from each end.
        inset = a - a * std::sqrt(1.0 - dy * dy);
    }
    x0 = static_cast<int64_t>(std::ceil(box.left + inset - 0.5));
    x1 = static_cast<int64_t>(std::floor(box.right - inset - 0.5)) + 1;
    return x0 < x1;
}

// Fills and frames a rounded box as Ellipse does an ellipse.
void DrawRounded(DC& dc, const Box& box, double a, double b) {
    const Paint fill = RealiseBrush(dc, dc.brush);
    const bool framed = PenVisible(dc);
    const int64_t w = framed ? dc.pen->width : 0;
    // The frame is what lies between the outer and the inner shape. The inner radii shrink by the
    // same w, which keeps the corner curves of both around common centres.
    const Box inner{box.left + w, box.top + w, box.right - w, box.bottom - w};
    const Paint frame = framed ? SolidPaint(MatchColor(dc, dc.pen->color)) : Paint{};
    // Clipping the rows first keeps the cost of a huge box down to the height of the surface.
    const int64_t top0 = std::max<int64_t>(box.top, 0);
    const int64_t bottom0 = std::min<int64_t>(box.bottom, dc.Target().height);
    for (int64_t y = top0; y < bottom0; ++y) {
        int64_t x0 = 0, x1 = 0, i0 = 0, i1 = 0;
        if (!RoundSpan(box, a, b, y, x0, x1)) continue;
        if (!framed) {
            FillRun(dc, y, x0, x1, fill);
        } else if (!RoundSpan(inner, a - w, b - w, y, i0, i1)) {
            // The inner shape has no pixels on this row, so the row belongs wholly to the top or
            // bottom of the frame.
            FillRun(dc, y, x0, x1, frame);
        } else {
            FillRun(dc, y, x0, i0, frame);
            FillRun(dc, y, i0, i1, fill);
            FillRun(dc, y, i1, x1, frame);
        }
    }
}

// A logical rectangle in device pixels, right and bottom exclusive, empty
// when right <= left or bottom <= top.
bool DeviceRect(DC& dc, const RECT& rect, Box& box) {
    // The edges are not put in order as DeviceBox does, so a reversed rectangle counts as empty.
    box = Box{dc.DevX(rect.left), dc.DevY(rect.top), dc.DevX(rect.right), dc.DevY(rect.bottom)};
    return box.left < box.right && box.top < box.bottom;
}

// Paints device rows [top, bottom) x [left, right) with the paint as PATCOPY
// does (the DC's ROP2 mode does not apply).
void CopyPaint(DC& dc, const Box& box, const Paint& paint) {
    // FillRun finds the mode in the DC, so it is swapped there for the duration. No return may be
    // added before the restore, or the caller's DC would keep the wrong mode.
    const int saved = std::exchange(dc.rop2, R2_COPYPEN);
    const int64_t top = std::max<int64_t>(box.top, 0), bottom = std::min<int64_t>(box.bottom, dc.Target().height);
    for (int64_t y = top; y < bottom; ++y) FillRun(dc, y, box.left, box.right, paint);
    dc.rop2 = saved;
}

// A brush handle or, as Windows takes it, a system colour index + 1.
Brush* BrushOf(HBRUSH handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // COLOR_WINDOW is 5, so a caller passes 6 and gets the brush for index 5. Zero is not in the
    // range and goes to the handle lookup.
    if (value > 0 && value <= 64) return SysColorBrush(static_cast<int>(value) - 1);
    return Find<Brush>(handle, Kind::Brush);
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    // Copied out before the next line overwrites it.
    if (previous) *previous = dc->position;
    dc->position = POINT{x, y};
    // Restarts the dash pattern. LineTo does not, so a chain of LineTo calls after one move
    // carries a single pattern.
    dc->styleStep = 0;
    return TRUE;
}

BOOL WINAPI LineTo(HDC handle, int x, int y) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    // The end pixel of a thin line is left to the next LineTo, which starts from it.
    DrawLine(*dc, dc->DevX(dc->position.x), dc->DevY(dc->position.y), dc->DevX(x), dc->DevY(y), false);
    // Kept in logical units and converted when a line is drawn, so a change of the DC's offsets in
    // between also moves the start of the next line.
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI Polyline(HDC handle, const POINT* points, int count) {
    DC* dc = FindDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    // A metafile DC takes the points as they are, before any conversion to device pixels.
    if (dc->kind == DcKind::Metafile) return MetafilePoly(*dc, false, points, count);
    // Neither reads nor moves the current position, and the styled pattern carries on from segment
    // to segment.
    for (int i = 0; i + 1 < count; ++i)
        DrawLine(*dc, dc->DevX(points[i].x), dc->DevY(points[i].y), dc->DevX(points[i + 1].x),
                 dc->DevY(points[i + 1].y), false);
    return TRUE;
}

BOOL WINAPI Polygon(HDC handle, const POINT* points, int count) {
    DC* dc = FindDC(handle);
    if (!dc || !points || count < 2) return FALSE;
    if (dc->kind == DcKind::Metafile) return MetafilePoly(*dc, true, points, count);
    const INT counts[1] = {count};
    // The fill comes first so that the outline lies on top where the two share pixels.
    FillPolygons(*dc, points, counts, 1);
    DrawClosedOutline(*dc, points, count);
    return TRUE;
}

BOOL WINAPI PolyPolygon(HDC handle, const POINT* points, const INT* counts, int polygons) {
    DC* dc = FindDC(handle);
    if (!dc || !points || !counts || polygons < 1) return FALSE;
    // All counts are checked before anything is drawn, so a bad one leaves the surface untouched.
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 2) return FALSE;
    FillPolygons(*dc, points, counts, polygons);
    // The points of all polygons lie back to back, and counts tells where the next one starts.
    const POINT* polygon = points;
    for (int i = 0; i < polygons; ++i) {
        DrawClosedOutline(*dc, polygon, counts[i]);
        polygon += counts[i];
    }
    return TRUE;
}

BOOL WINAPI Rectangle(HDC handle, int left, int top, int right, int bottom) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    const Box box = DeviceBox(*dc, left, top, right, bottom);
    // An empty box draws nothing but still counts as success.
    if (box.left >= box.right || box.top >= box.bottom) return TRUE;
    const Paint fill = RealiseBrush(*dc, dc->brush);
    if (!PenVisible(*dc)) {
        for (int64_t y = box.top; y < box.bottom; ++y) FillRun(*dc, y, box.left, box.right, fill);
        return TRUE;
    }
    const Pen& pen = *dc->pen;
    if (pen.style == PS_DOT || pen.style == PS_DASH) {
        // A styled frame runs clockwise from the top-left corner.
        for (int64_t y = box.top + 1; y < box.bottom - 1; ++y) FillRun(*dc, y, box.left + 1, box.right - 1, fill);
        // These corners are logical because DrawClosedOutline converts them itself; taking them
        // from box would apply the offset twice.
        const POINT corners[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        // The pattern starts afresh, so the frame does not depend on what was drawn before it.
        dc->styleStep = 0;
        DrawClosedOutline(*dc, corners, 4);
        return TRUE;
    }
    // Solid pens frame the inside of the box with their width.
    const int64_t w = pen.width;
    const Paint frame = SolidPaint(MatchColor(*dc, pen.color));
    for (int64_t y = box.top; y < box.bottom; ++y) {
        // Rows near the top and bottom are all frame, and so is every row of a box too narrow to
        // have an inside. With width 2 and columns 0 to 9, a middle row has frame at 0-1 and 8-9
        // and fill at 2-7.
        if (y < box.top + w || y >= box.bottom - w || box.right - box.left <= 2 * w) {
            FillRun(*dc, y, box.left, box.right, frame);
            continue;
        }
        // The three runs meet without overlapping, so a drawing mode such as XOR acts once on each
        // pixel.
        FillRun(*dc, y, box.left, box.left + w, frame);
        FillRun(*dc, y, box.left + w, box.right - w, fill);
        FillRun(*dc, y, box.right - w, box.right, frame);
    }
    return TRUE;
}

BOOL WINAPI Ellipse(HDC handle, int left, int top, int right, int bottom) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    const Box box = DeviceBox(*dc, left, top, right, bottom);
    const Paint fill = RealiseBrush(*dc, dc->brush);
    const bool framed = PenVisible(*dc);
    const int64_t w = framed ? dc->pen->width : 0;
    // Shrinking the box by the pen width on all sides gives the ellipse that the brush fills; the
    // pen gets the rest of the outer one.
    const Box inner{box.left + w, box.top + w, box.right - w, box.bottom - w};
    const Paint frame = framed ? SolidPaint(MatchColor(*dc, dc->pen->color)) : Paint{};
    const int64_t top0 = std::max<int64_t>(box.top, 0);
    const int64_t bottom0 = std::min<int64_t>(box.bottom, dc->Target().height);
    for (int64_t y = top0; y < bottom0; ++y) {
        int64_t x0 = 0, x1 = 0, i0 = 0, i1 = 0;
        if (!EllipseSpan(box, y, x0, x1)) continue;
        if (!framed) {
            FillRun(*dc, y, x0, x1, fill);
        } else if (!EllipseSpan(inner, y, i0, i1)) {
            // In a 10 x 10 box with a pen of width 1, row 0 spans [3, 7) and misses the inner
            // ellipse, so all of it is frame.
            FillRun(*dc, y, x0, x1, frame);
        } else {
            // Row 5 of the same box spans [0, 10) with the inner part at [1, 9), which leaves one
            // frame pixel at either end.
            FillRun(*dc, y, x0, i0, frame);
            FillRun(*dc, y, i0, i1, fill);
            FillRun(*dc, y, i1, x1, frame);
        }
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC handle, int x, int y, COLORREF color) {
    DC* dc = FindDC(handle);
    if (!dc) return CLR_INVALID;
    const int64_t dx = dc->DevX(x), dy = dc->DevY(y);
    // This test has to precede At, since the coordinates are narrowed to int there.
    if (!dc->Visible(dx, dy)) return CLR_INVALID;
    // The caller gets back the colour as stored, which on a shallow surface may differ from the
    // one asked for.
    const COLORREF stored = MatchColor(*dc, color);
    dc->Target().TouchPixel(dx, dy);
    dc->Target().At(static_cast<int>(dx), static_cast<int>(dy)) = stored;
    return stored;
}

COLORREF WINAPI GetPixel(HDC handle, int x, int y) {
    DC* dc = FindDC(handle);
    if (!dc) return CLR_INVALID;
    const int64_t dx = dc->DevX(x), dy = dc->DevY(y);
    if (!dc->Visible(dx, dy)) return CLR_INVALID;
    return dc->Target().At(static_cast<int>(dx), static_cast<int>(dy));
}

BOOL WINAPI RoundRect(HDC handle, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    const Box box = DeviceBox(*dc, left, top, right, bottom);
    // The corner sizes are full widths of the ellipse, so 9 gives a radius of 4.5, and their sign
    // is ignored. Converting to double first lets abs take even INT_MIN.
    DrawRounded(*dc, box, std::abs(static_cast<double>(cornerWidth)) / 2.0,
                std::abs(static_cast<double>(cornerHeight)) / 2.0);
    return TRUE;
}

BOOL WINAPI Arc(HDC handle, int left, int top, int right, int bottom, int startX, int startY, int endX, int endY) {
    DC* dc = FindDC(handle);
    if (!dc) return FALSE;
    // An arc has no fill, so without a visible pen there is nothing to draw. Below this line
    // dc->pen may be used.
    if (!PenVisible(*dc)) return TRUE;
    const Box box = DeviceBox(*dc, left, top, right, bottom);
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    // Angles counterclockwise as the eye sees them (y grows downwards).
    auto angle = [&](double x, double y) { return std::atan2(cy - y, x - cx); };
    const double start = angle(static_cast<double>(dc->DevX(startX)), static_cast<double>(dc->DevY(startY)));
    const double end = angle(static_cast<double>(dc->DevX(endX)), static_cast<double>(dc->DevY(endY)));
    constexpr double kTurn = 6.283185307179586;
    // Counterclockwise distance from the start angle. fmod keeps the sign of its argument, so a
    // negative result gets a full turn added: from start 3 to angle -3 is -6 + 6.283 = 0.283.
    auto sweep = [&](double a) {
        const double d = std::fmod(a - start, kTurn);
        return d < 0 ? d + kTurn : d;
    };
    // Equal angles mean the full ellipse; their range is 0 and would otherwise select next to
    // nothing.
    const bool whole = start == end;
    const double range = sweep(end);
    const int64_t w = dc->pen->width;
    const Box inner{box.left + w, box.top + w, box.right - w, box.bottom - w};
    const Paint pen = SolidPaint(MatchColor(*dc, dc->pen->color));
    const int64_t top0 = std::max<int64_t>(box.top, 0);
    const int64_t bottom0 = std::min<int64_t>(box.bottom, dc->Target().height);
    for (int64_t y = top0; y < bottom0; ++y) {
        int64_t x0 = 0, x1 = 0, i0 = 0, i1 = 0;
        if (!EllipseSpan(box, y, x0, x1)) continue;
        // Without an inner span the whole row is rim, and i0 and i1 must not be consulted.
        const bool hollow = EllipseSpan(inner, y, i0, i1);
        // The loop below costs an arctangent per pixel, so the span is cut to the surface's
        // neighbourhood first.
        x0 = std::max<int64_t>(x0, -1);
        x1 = std::min<int64_t>(x1, dc->Target().width + 1);
        for (int64_t x = x0; x < x1; ++x) {
            if (hollow && x >= i0 && x < i1) continue;
            // The angle is taken at the pixel's centre, so the ends of a wide arc are cut along
            // rays from the middle of the ellipse.
            if (whole || sweep(angle(x + 0.5, y + 0.5)) <= range) FillRun(*dc, y, x, x + 1, pen);
        }
    }
    return TRUE;
}

BOOL WINAPI LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, LPARAM data) {
    if (!proc) return FALSE;
    // Widened before subtracting, since the distance between two ints can exceed an int. The count
    // leaves out the end point.
    const int64_t steps = std::max(std::llabs(int64_t{x2} - x1), std::llabs(int64_t{y2} - y1));
    // Bounds beyond the int range, so nothing is clipped and the callback sees each step in order
    // from the start.
    constexpr int64_t kFar = int64_t{1} << 40;
    WalkLine(x1, y1, x2, y2, steps, -kFar, kFar, -kFar, kFar, [&](int64_t x, int64_t y, int64_t) {
        proc(static_cast<int>(x), static_cast<int>(y), data);
    });
    return TRUE;
}

int WINAPI FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DC* dc = FindDC(handle);
    Brush* brush = BrushOf(brushHandle);
    if (!dc || !rect || !brush) return 0;
    Box box;
    // An empty rectangle paints nothing, yet the call reports success.
    if (DeviceRect(*dc, *rect, box)) CopyPaint(*dc, box, RealiseBrush(*dc, brush));
    return 1;
}

int WINAPI FrameRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    DC* dc = FindDC(handle);
    Brush* brush = BrushOf(brushHandle);
    if (!dc || !rect || !brush) return 0;
    Box box;
    if (!DeviceRect(*dc, *rect, box)) return 1;
    const Paint paint = RealiseBrush(*dc, brush);
    // The two rows take the corners and the columns fit between them. A rectangle 5 wide and 4
    // high gets 5 + 5 + 2 + 2 = 14 pixels.
    CopyPaint(*dc, Box{box.left, box.top, box.right, box.top + 1}, paint);
    CopyPaint(*dc, Box{box.left, box.bottom - 1, box.right, box.bottom}, paint);
    CopyPaint(*dc, Box{box.left, box.top + 1, box.left + 1, box.bottom - 1}, paint);
    CopyPaint(*dc, Box{box.right - 1, box.top + 1, box.right, box.bottom - 1}, paint);
    return 1;
}

BOOL WINAPI InvertRect(HDC handle, const RECT* rect) {
    DC* dc = FindDC(handle);
    if (!dc || !rect) return FALSE;
    // DSTINVERT needs no brush and undoes itself when the same rectangle is inverted again. PatBlt
    // wants a size, hence the differences.
    return PatBlt(handle, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL WINAPI DrawFocusRect(HDC handle, const RECT* rect) {
    DC* dc = FindDC(handle);
    if (!dc || !rect) return FALSE;
    Box box;
    if (!DeviceRect(*dc, *rect, box)) return TRUE;
    // Every other pixel of the frame, counted from the device origin, is
    // inverted; each pixel once, so drawing it again restores it.
    auto invert = [&](int64_t x, int64_t y) {
        // Parity comes from device coordinates, not from the rectangle's corner. A frame with its
        // corner at (0, 0) inverts (0, 0), (2, 0) and (0, 2) and skips (1, 0).
        if (((x + y) & 1) != 0 || !dc->Visible(x, y)) return;
        dc->Target().TouchPixel(x, y);
        COLORREF& pixel = dc->Target().At(static_cast<int>(x), static_cast<int>(y));
        // The complement also flips the bits above the colour, so they are masked off.
        pixel = ~pixel & kRgbMask;
    };
    const Surface& surface = dc->Target();
    // These limits just shorten the loops. The sides are still placed by box, so a frame partly
    // off the surface does not shift.
    const int64_t left = std::max<int64_t>(box.left, -1), right = std::min<int64_t>(box.right, surface.width + 1);
    const int64_t top = std::max<int64_t>(box.top, -1), bottom = std::min<int64_t>(box.bottom, surface.height + 1);
    for (int64_t x = left; x < right; ++x) {
        invert(x, box.top);
        // In a box one row high, top and bottom are the same line, and a second inversion would
        // cancel the first.
        if (box.bottom - 1 > box.top) invert(x, box.bottom - 1);
    }
    // Starts and stops one row inside, since the corners were inverted with the top and bottom.
    for (int64_t y = std::max(top, box.top + 1); y < std::min(bottom, box.bottom - 1); ++y) {
        invert(box.left, y);
        if (box.right - 1 > box.left) invert(box.right - 1, y);
    }
    return TRUE;
}

BOOL WINAPI ExtFloodFill(HDC handle, int x, int y, COLORREF color, UINT type) {
    DC* dc = FindDC(handle);
    if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
    const int64_t sx = dc->DevX(x), sy = dc->DevY(y);
    if (!dc->Visible(sx, sy)) return FALSE;
    Surface& surface = dc->Target();
    // The surface holds matched colours, so the requested one must be matched too before the two
    // can be compared.
    const COLORREF target = MatchColor(*dc, color) & kRgbMask;
    auto belongs = [&](int px, int py) {
        const bool same = (surface.At(px, py) & kRgbMask) == target;
        // A surface fill spreads over the given colour, a border fill over everything except it.
        return type == FLOODFILLSURFACE ? same : !same;
    };
    if (!belongs(static_cast<int>(sx), static_cast<int>(sy))) return FALSE;
    const Paint paint = RealiseBrush(*dc, dc->brush);
    if (paint.null) return TRUE;
    // The area is found first and painted afterwards, so a brush of the
    // area's own colour ends the fill as well.
    std::vector<bool> inside(surface.pixels.size(), false);
    std::vector<std::pair<int, int>> stack{{static_cast<int>(sx), static_cast<int>(sy)}};
    auto at = [&](int px, int py) { return static_cast<size_t>(py) * surface.width + px; };
    while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        // A pixel can be stacked several times, or be covered by a run after it was stacked, so it
        // is tested when popped. Visible goes first because the other two tests index by the
        // coordinates.
        if (!dc->Visible(px, py) || inside[at(px, py)] || !belongs(px, py)) continue;
        // Grows the seed into a horizontal run, then stacks the pixels above and below. Diagonal
        // neighbours are not followed, so a thin diagonal line can hold the fill back.
        int from = px, to = px;
        while (dc->Visible(from - 1, py) && !inside[at(from - 1, py)] && belongs(from - 1, py)) --from;
        while (dc->Visible(to + 1, py) && !inside[at(to + 1, py)] && belongs(to + 1, py)) ++to;
        for (int i = from; i <= to; ++i) {
            inside[at(i, py)] = true;
            if (py > 0) stack.emplace_back(i, py - 1);
            if (py + 1 < surface.height) stack.emplace_back(i, py + 1);
        }
    }
    for (int py = 0; py < surface.height; ++py)
        for (int px = 0; px < surface.width; ++px)
            if (inside[at(px, py)]) {
                const COLORREF c = paint.At(px, py);
                // A marker for pixels the brush does not paint, not a colour to store.
                if (c == kLeaveDest) continue;
                surface.TouchPixel(px, py);
                surface.At(px, py) = c;
            }
    return TRUE;
}

BOOL WINAPI DrawEdge(HDC handle, LPRECT rect, UINT edge, UINT flags) {
    DC* dc = FindDC(handle);
    if (!dc || !rect) return FALSE;
    // Work goes on in a copy, and the caller's rectangle changes just for BF_ADJUST.
    RECT r = *rect;
    auto line = [&](const RECT& part, int colorIndex) {
        Box box;
        // An empty part is skipped here, such as the top side of a rectangle one pixel wide.
        if (DeviceRect(*dc, part, box)) CopyPaint(*dc, box, SolidPaint(MatchColor(*dc, GetSysColor(colorIndex))));
    };
    // One edge: the top and left sides in one colour, the bottom and right in
    // the other, which also takes the top-right and bottom-left corners.
    auto border = [&](int topLeft, int bottomRight) {
        if (r.right <= r.left || r.bottom <= r.top) return;
        if (flags & BF_TOP) line(RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
        if (flags & BF_LEFT) line(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
        if (flags & BF_BOTTOM) line(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        if (flags & BF_RIGHT) line(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        // Shrinks after all sides are drawn, as they share the same r, and just on the sides asked
        // for. With all four, (0, 0, 10, 10) becomes (1, 1, 9, 9), and a second border leaves (2,
        // 2, 8, 8).
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    };
    const bool mono = (flags & BF_MONO) != 0, flat = (flags & BF_FLAT) != 0;
    const UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER), inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    // Mono overrides flat, and flat overrides the raised or sunken look. If both outer bits are
    // set, raised wins.
    if (outer) {
        if (mono)
            border(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        else if (flat)
            border(COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        else if (outer & BDR_RAISEDOUTER)
            border(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else
            border(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    }
    // Has to follow the outer border, which has already moved r inwards.
    if (inner) {
        if (mono)
            border(COLOR_WINDOW, COLOR_WINDOW);
        else if (flat)
            border(COLOR_BTNFACE, COLOR_BTNFACE);
        else if (inner & BDR_RAISEDINNER)
            border(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        else
            border(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    // Fills what the borders left over, so its size depends on how many were drawn.
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top) line(r, mono ? COLOR_WINDOW : COLOR_BTNFACE);
    // Hands back the area inside the borders, where the caller can go on drawing.
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}
