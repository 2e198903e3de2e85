// The editing view's drawing pass: the document's objects drawn into the
// off-screen picture (or straight into the current port without one), with
// lenses, clipping groups, the grid and the page frame, interrupted by user
// input and resumed by a later update; and the rasterizing of the document
// into a bitmap at any resolution.
//
// TEditingViewDrawing is the record of the editing view's picture cache
// (TEditingViewCache) and the drawing fields; the editing view holds one and
// derives from ViewTransform, which each operation takes as the view
// mapping. The editing layer reaches the tool, the window update and the
// document's paper through render/seams.h.
//
// Recipe: the owner sets the grid, the view mode and the display mode word;
// the main view calls Draw with its port pushed. A pass that input stops
// leaves its area pending (InvalidateArea of the owning view without the
// picture), and the next Draw draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/geom/float_point.h"
#include "render/picture_cache.h"

class GraphComp;
class RStream;
class xBmp;
struct PaintRoutine;

// A lens met on the way down: the routine index it applies and the lens.
struct DrawEffect {
    std::int16_t index = 0;
    GraphComp* lens = nullptr;
};
using DrawEffectList = std::vector<DrawEffect>;

// The lens routines: 0 magnify (1.3 about the bounds' centre, the prims
// cyan, magenta and yellow 128), 1 shrink (0.8) and dim, 2 dim (colours
// 2 / 3), 3 grey, 4 none.
inline constexpr int kDrawEffectCount = 5;
extern const PaintRoutine kDrawEffects[kDrawEffectCount];

// The display mode word that draws with flags 0 and ignores the layers'
// display modes.
inline constexpr std::uint16_t kDrawIgnoringLayerModes = 0x6000;

// DrawObjects' interrupt modes.
enum DrawInterrupt : int {
    kNoInterrupt = 0,     // neither polls nor watches the user's break
    kPollInput = 1,       // stops when input waits (PollDrawInterrupt)
    kWatchUserBreak = 2,  // animates the busy cursor and stops on the user's break
};

// Rasterize's flags.
namespace rasterflag {
inline constexpr std::uint32_t kModeMask = 3;   // 0, 1: the given scale; 2, 3: fit the objects
inline constexpr std::uint32_t kFitMode = 2;
inline constexpr std::uint32_t kCopyToView = 4;
inline constexpr std::uint32_t kMarkers = 8;
}  // namespace rasterflag

class TEditingViewDrawing : public TEditingViewCache {
public:
    // Draws the rectangle of the window (all zero: the whole view) from the
    // picture where it is valid and through a drawing pass where it is not.
    // A failure inside the pass is absorbed: ports, pens and brushes return
    // to their depths, the picture stays (with its valid region not grown).
    void Draw(ViewTransform& view, const RECT& rect);
    // Draws the objects from `first` (groups entered, hidden layers skipped)
    // over the update area: -1 when the list was drawn to its end, otherwise
    // the number of objects drawn before it stopped. Objects before `start`
    // (when given) are skipped; drawing ends before `stop` once an object was
    // counted. `effects` holds effectCount lenses applying to the objects;
    // the pass appends the lenses it meets (the caller frees the list).
    std::int32_t DrawObjects(ViewTransform& view, TUpdateRects& area, GraphComp* start, GraphComp* stop,
                             std::int32_t effectCount, DrawEffectList& effects, GraphComp* first,
                             std::uint16_t displayMode, int interruptMode);
    // The page frame (view mode 1, or the option "showpaper" at 1); nothing,
    // and no pen pushed, otherwise.
    void DrawPaperFrame(ViewTransform& view, const RECT& rect);
    // Every selected path of the document (all levels) gets a lens fill with
    // kDrawEffects[index]; an index of 5 or more changes nothing.
    void SetDrawEffect(ViewTransform& view, int index);

    // Draws the document (from `first`, or the document's first object) at
    // the resolutions into a new bitmap of width x height pixels whose
    // top-left is the document point `origin`, with the full drawing pass;
    // with a stream, also writes it as a BMP file reduced by the factor. The
    // view's mapping is put back. Nil when no bitmap could be made; the user's
    // Esc (with showProgress) raises the cancel failure, the bitmap freed.
    std::unique_ptr<xBmp> RasterizeToImage(ViewTransform& view, RStream* stream, FloatPoint origin, double dpiX,
                                           double dpiY, std::int32_t width, std::int32_t height, GraphComp* first,
                                           std::int32_t reduction, bool showProgress, std::int32_t bytesPerPixel);
    // Draws the top-level objects from `first` at the scale (document y 0 on
    // the bitmap's bottom row) or fitted into the bitmap (rasterflag::), with
    // the markers and the copy into the view when asked, and writes an "EM"
    // preview block reduced by the factor to the stream unless the user broke
    // off or the mode is 2. Nil when the fit finds nothing to draw.
    std::unique_ptr<xBmp> Rasterize(ViewTransform& view, RStream* stream, std::int32_t width, std::int32_t height,
                                    double scale, std::uint32_t flags, GraphComp* first, std::int32_t reduction);

    // Fields of the drawing pass.
    std::int32_t drawDepth = 0;        // nesting of DrawObjects
    std::int32_t objectCount = 0;      // objects drawn in the current pass
    std::uint32_t progressTime = 0;    // GetTickCount of the last progress copy
    std::int32_t interruptedPosition = -1;
    std::uint16_t displayMode = 0;     // the drawing flags handed to the objects
    bool gridOn = false;
    double gridSpacing = 0.0;          // points
    std::uint16_t viewMode = 0;        // 1 while the view edits a stroke definition

private:
    void DrawGrid(ViewTransform& view, const RECT& rect);
    // The copy of U to the window below the picture during a long pass.
    void CopyProgress(const RECT& viewBounds, const TUpdateRects& area);
    bool drawingIntoPicture_ = false;
};
