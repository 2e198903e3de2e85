// The editing view's rasterizing: the document drawn into a bitmap of its
// own at a resolution, or fitted into it, with the view's mapping borrowed
// and put back.
#include <algorithm>
#include <cmath>

#include "core/failure_frames.h"
#include "drawing/geom/view_transform.h"
#include "drawing/image/preview_codec.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/graph_comp.h"
#include "drawing/format/object_format.h"
#include "drawing/seams.h"
#include "render/clip.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/port_bits.h"
#include "render/seams.h"
#include "render/view_drawing.h"
#include "render/xbmp.h"

namespace {

// The fit keeps to this part of the page (points).
constexpr double kFitMaxX = 960.0;
constexpr double kFitMaxY = 600.0;
// The markers of Rasterize: five squares of this colour.
constexpr COLORREF kMarkerColor = 0x00993333;  // red 51, green 51, blue 153

// Only the horizontal scale is kept: both scales get it back.
class BorrowedMapping {
public:
    explicit BorrowedMapping(ViewTransform& view)
        : view_(view), scale_(view.xScale), originX_(view.originX), originY_(view.originY), angle_(view.angle) {
        view.angle = 0;
    }
    ~BorrowedMapping() {
        view_.xScale = view_.yScale = scale_;
        view_.originX = originX_;
        view_.originY = originY_;
        view_.angle = angle_;
    }
    BorrowedMapping(const BorrowedMapping&) = delete;
    BorrowedMapping& operator=(const BorrowedMapping&) = delete;

private:
    ViewTransform& view_;
    double scale_;
    float originX_, originY_;
    std::uint16_t angle_;
};

// The bitmap port pushed for the drawing; destroyed unless its bitmap is
// taken.
class PushedBitmapPort {
public:
    PushedBitmapPort(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel)
        : depth_(gPortStack.depth) {
        PushBitmapPort(width, height, bytesPerPixel);
        pushed_ = gPortStack.depth > depth_;
    }
    ~PushedBitmapPort() {
        if (!pushed_) return;
        // Ports the drawing left above this one go first.
        RestorePortState(PortState{PenStackDepth(), BrushStackDepth(), depth_ + 1});
        destroyport();
    }
    PushedBitmapPort(const PushedBitmapPort&) = delete;
    PushedBitmapPort& operator=(const PushedBitmapPort&) = delete;

    bool HasBitmap() const { return pushed_ && gCurrentPort.bmp && gCurrentPort.bmp->HasPixels(); }
    // The port popped into a record; its bitmap passes to the caller.
    xPort Pop() {
        pushed_ = false;
        return PopPort();
    }

private:
    int depth_;
    bool pushed_ = false;
};

void ShowBusyStill() {
    if (seam::ShowBusySlot) seam::ShowBusySlot(0);
}

}  // namespace

std::unique_ptr<xBmp> TEditingViewDrawing::RasterizeToImage(ViewTransform& view, RStream* stream, FloatPoint origin,
                                                            double dpiX, double dpiY, std::int32_t width,
                                                            std::int32_t height, GraphComp* first,
                                                            std::int32_t reduction, bool showProgress,
                                                            std::int32_t bytesPerPixel) {
    std::unique_ptr<xBmp> result;
    bool stopped = false;
    {
        BorrowedMapping mapping(view);
        view.xScale = dpiX / 72.0;
        view.yScale = dpiY / 72.0;
        view.originX = origin.x;
        view.originY = origin.y;
        // The reduction works on 3-byte bitmaps.
        const std::int32_t bytes = reduction > 1 || bytesPerPixel <= 0 ? 3 : bytesPerPixel;
        PushedBitmapPort port(width, height, bytes);
        if (!port.HasBitmap()) return nullptr;
        drawDepth = 0;
        gDrawAbort = false;
        FillRectWithRop(RECT{0, 0, width, height}, WHITENESS);
        if (showProgress) seam::BeginBusy("Rasterizing.. Hit [Esc] to abort.");
        TUpdateRects area;
        area.Add(RECT{0, 0, width, height});
        DrawEffectList effects;
        const std::int32_t drawn =
            DrawObjects(view, area, nullptr, nullptr, 0, effects, first ? first : seam::EditingViewFirstObject(&view),
                        kDrawIgnoringLayerModes, showProgress ? kWatchUserBreak : kNoInterrupt);
        effects.clear();
        seam::EndBusy();
        if (drawn == -1) {
            result.reset(port.Pop().bmp);
            if (stream) WritePreviewImage(result.get(), *stream, reduction, true);
        } else {
            stopped = true;  // the port goes with its bitmap
        }
    }
    if (stopped) RaiseCancel();
    return result;
}

std::unique_ptr<xBmp> TEditingViewDrawing::Rasterize(ViewTransform& view, RStream* stream, std::int32_t width,
                                                     std::int32_t height, double scale, std::uint32_t flags,
                                                     GraphComp* first, std::int32_t reduction) {
    BorrowedMapping mapping(view);
    if (!first) first = seam::EditingViewFirstObject(&view);
    const std::uint32_t mode = flags & rasterflag::kModeMask;
    if (mode & rasterflag::kFitMode) {
        double left = 0, bottom = 0, right = 0, top = 0;
        UnionBoundsOfChain(first, left, bottom, right, top);
        if (right < left) return nullptr;
        left = std::max(left, 0.0);
        bottom = std::max(bottom, 0.0);
        right = std::min(right, kFitMaxX);
        top = std::min(top, kFitMaxY);
        // Objects wholly outside the part the fit keeps leave no extent to
        // fit: the scale would be negative or infinite.
        if (right <= left || top <= bottom) return nullptr;
        scale = std::min(width / (right - left), height / (top - bottom));
        view.originX = static_cast<float>(left);
        view.originY = static_cast<float>(height / scale + bottom);
    } else {
        // A scale that maps nothing to pixels draws nothing.
        if (!(scale > 0.0) || !std::isfinite(scale)) return nullptr;
        view.originX = 0.0f;
        view.originY = static_cast<float>(height / scale);
    }
    view.xScale = view.yScale = scale;

    std::unique_ptr<xBmp> result;
    xPort record{};
    {
        PushedBitmapPort port(width, height, 3);
        if (!port.HasBitmap()) return nullptr;
        FillRectWithRop(RECT{0, 0, width, height}, WHITENESS);
        const RECT whole{0, 0, width, height};
        ClipToRect(&whole, nullptr);
        gDrawAbort = false;
        ShowBusyStill();
        for (GraphComp* c = first; c; c = c->next) {
            if (seam::UserBreak()) break;
            if (gDrawAbort) continue;
            c->DrawComp(&view, 0, 0, width, height, 0, nullptr, -1);
        }
        if (flags & rasterflag::kMarkers) {
            PushNewBrush(kMarkerColor, 0, 0);
            for (std::int32_t i = 0; i < 5; ++i) {
                const std::int32_t x = 24 + i * width / 5;
                xRectangle(gCurrentPort.deviceContext, x - 18, 6, x, 24);
            }
            PopBrush();
        }
        record = port.Pop();
        result.reset(record.bmp);
    }
    if (flags & rasterflag::kCopyToView) {
        const RECT v = seam::EditingViewBounds(&view);
        PushEditingViewPort(&view);
        PushPort(record);
        CopyBits(static_cast<std::int16_t>(v.left), static_cast<std::int16_t>(v.top),
                 static_cast<std::int16_t>(std::min<LONG>(width, v.right - v.left)),
                 static_cast<std::int16_t>(std::min<LONG>(height, v.bottom - v.top)), 0, 0, SRCCOPY, 0);
        PopPort();
        ReleaseViewPort(seam::EditingViewMainView(&view));
    }
    if (!seam::UserBreak() && stream && mode != rasterflag::kFitMode)
        WritePreviewImage(result.get(), *stream, reduction, false);
    seam::EndBusy();
    return result;
}
