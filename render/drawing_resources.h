// The drawing resources: the one program-wide set of pens, brushes, the
// dither scratch bitmap, a scratch region, the application palette and the
// handle and mark icons that every drawing routine shares.
//
// The start-up code makes the one instance and deletes it at exit:
//
//     gDrawingResources = new TDrawingResources();  // port layer, named colours, records
//     gDrawingResources->LoadHandleBitmaps();
//     ...
//     delete gDrawingResources;                     // "spotclr.dat" saved, port layer shut down
//     gDrawingResources = nullptr;
//
// Construction brings up the port layer (InitPortLayer) and the named colours
// with the colour model (StartNamedColors); the destructor saves the named
// colours and shuts the port layer down. Both fill and clear gPortResources,
// what the port layer reads of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drawing/color/named_color.h"
#include "drawing/geom/transform_store.h"
#include "platform/winapi/winapi.h"

struct xPen;
struct xBrush;

class TDrawingResources {
  public:
    static constexpr int kIconCount = 9;
    // The 'icl8' resources of the icons, in field order.
    static constexpr std::int16_t kIconResourceIds[kIconCount] = {4500, 4501, 4502, 5000, 5010,
                                                                  5020, 5030, 4512, 4510};
    static constexpr std::uint32_t kMaxPaletteEntries = 236;
    static constexpr COLORREF kSelectionColor = 0x0000FF;  // red
    // The selection-handle bitmap: a 3 x 3 grid of 9 x 9 cells.
    static constexpr int kHandleCell = 9;
    static constexpr int kHandleBitmapSize = 3 * kHandleCell;

    // The spot colour file and the way it is opened (tests pass their own).
    explicit TDrawingResources(const char* spotColorPath = kSpotColorFileName,
                               SpotColorFileAccess open = OpenSpotColorFile);
    ~TDrawingResources();
    TDrawingResources(const TDrawingResources&) = delete;
    TDrawingResources& operator=(const TDrawingResources&) = delete;

    // The icons from their resources (MakeIconBitmap), an icon that cannot be
    // read staying nil, and the selection-handle bitmap (nil when it cannot
    // be made).
    void LoadHandleBitmaps();
    // Deletes every icon and the handle bitmap that exist.
    void DeleteHandleBitmaps();
    // The colour of a pixel of the handle bitmap (cell row-major from the
    // top left, then x and y inside the 9 x 9 cell).
    static COLORREF HandlePixel(int cell, int x, int y);

    // Keeps a copy of at most 236 logical entries and the palette's handle
    // (which stays its maker's) and hands both to the port layer; a nil handle
    // clears the palette fields.
    void SetApplicationPalette(HPALETTE handle, const PALETTEENTRY* entries, std::uint32_t count);
    // Whether the screen was a palette display at construction.
    bool IsPaletteDisplay() const { return paletteDisplay_; }

    // The drawing iteration's layer highlight: the selection pen, control pen
    // and selection brush in the layer's colour, and the red ones back.
    void UseHighlightColor(COLORREF color);
    void RestoreSelectionColors();

    // Fields in their order; a record whose allocation failed, or whose stock
    // object the platform did not give, is nil.
    HGLOBAL scratchBitmap = nullptr;  // packed 8 x 8, 24 bits: the dither brushes' scratch
    xPen* blackPen = nullptr;
    xPen* whitePen = nullptr;
    xPen* nullPen = nullptr;  // current pen at stack depth 0
    xPen* lightGreyPen = nullptr;
    xPen* greyPen = nullptr;
    xPen* greyDottedPen = nullptr;
    xPen* cyanDottedPen = nullptr;
    xPen* redDottedPen = nullptr;
    xPen* cyanPen = nullptr;
    xPen* redPen = nullptr;
    xPen* bluePen = nullptr;
    xPen* selectionPen = nullptr;
    xPen* controlPen = nullptr;
    // The tools' feedback pens. Those drawn in exclusive-or are not black
    // (black would change nothing).
    xPen* handlePen = nullptr;           // anchor marks and control-point circles (XOR)
    xPen* handleLinePen = nullptr;       // the line from a control point to its anchor (XOR)
    xPen* outlinePen = nullptr;          // outlines of objects being moved (XOR)
    xPen* marqueePen = nullptr;          // the selection marquee (XOR, dotted)
    xPen* markerPen = nullptr;           // anchor and repeat markers
    xPen* definitionBoxPen = nullptr;    // the stroke definition box (XOR, dotted)
    xPen* definitionArrowPen = nullptr;  // its direction arrow (XOR)
    xBrush* whiteBrush = nullptr;
    xBrush* blackBrush = nullptr;
    xBrush* hollowBrush = nullptr;  // current brush at stack depth 0
    xBrush* redBrush = nullptr;
    xBrush* blueBrush = nullptr;
    xBrush* lightGreyBrush = nullptr;
    xBrush* darkGreyBrush = nullptr;
    xBrush* selectionBrush = nullptr;
    HRGN emptyRegion = nullptr;  // (0, 0, 0, 0): a scratch clip region
    // The application palette: nil handle and no entries unless the display
    // has a palette.
    std::unique_ptr<PALETTEENTRY[]> paletteEntries;
    std::uint32_t paletteEntryCount = 0;
    HPALETTE palette = nullptr;
    HBITMAP icons[kIconCount] = {};
    // 27 x 27, 32 bits: the nine selection-handle cells.
    HBITMAP handleBitmap = nullptr;
    std::int32_t limits[2] = {9999, 9999};
    std::int32_t viewBookkeeping = 0;
    TransformHandle sharedTransform;

  private:
    void PublishToPortLayer();

    std::string spotColorPath_;
    SpotColorFileAccess open_ = nullptr;
    bool paletteDisplay_ = false;
};

// The one instance; nil before start-up and after exit.
extern TDrawingResources* gDrawingResources;
