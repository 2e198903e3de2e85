/*
 * Creates, publishes and frees the shared drawing tools. The constructor works in dependency
 * order: palette and scratch bitmap first, then the port layer that reads them, then the named
 * colours, then pens and brushes. PublishToPortLayer copies six raw values into gPortResources, so
 * a change to one of those fields has to be followed by another call to it. The destructor clears
 * that shared view before it frees anything, and shuts the port layer down after the named colours
 * are finished.
 */
#include "render/drawing_resources.h"

#include <algorithm>
#include <new>

#include "render/icon_bitmap.h"
#include "render/packed_dib.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/seams.h"

TDrawingResources* gDrawingResources = nullptr;

namespace {

// Records of stock objects; nil when the platform does not give the object.
xPen* StockPenRecord(int index, COLORREF color) {
    HGDIOBJ object = GetStockObject(index);
    if (object == nullptr) return nullptr;
    // The record borrows the stock handle instead of creating one, which is why these records must
    // go through FreeStockRecord and not DeleteRecord.
    xPen* pen = new (std::nothrow) xPen();
    if (pen == nullptr) return nullptr;
    pen->handle = static_cast<HPEN>(object);
    pen->color = color;
    pen->style = index == NULL_PEN ? PS_NULL : PS_SOLID;
    MakeDitherPattern(pen->tile, color, 0, 0, true);
    return pen;
}

xBrush* StockBrushRecord(int index, COLORREF color) {
    HGDIOBJ object = GetStockObject(index);
    if (object == nullptr) return nullptr;
    xBrush* brush = new (std::nothrow) xBrush();
    if (brush == nullptr) return nullptr;
    brush->handle = static_cast<HBRUSH>(object);
    brush->color = color;
    brush->hollow = index == NULL_BRUSH;
    MakeDitherPattern(brush->tile, color, 0, 0, false);
    return brush;
}

xPen* NewPen(COLORREF color, int style = PS_SOLID) {
    return new (std::nothrow) xPen(style, 1, color, 0, 0);
}
xBrush* NewBrush(COLORREF color) {
    return new (std::nothrow) xBrush(color, 0, 0);
}

// Stock records are freed without their object (which GDI keeps anyway).
template <class Record>
void FreeStockRecord(Record*& record) {
    // Clearing the handle first keeps the delete from reaching the stock object. The test is
    // needed because the record is nil when its creation failed.
    if (record) record->handle = nullptr;
    delete record;
    record = nullptr;
}

// For records that own their GDI object. Taking the field by reference lets it be reset, so no
// dangling pointer stays behind; a nil record is accepted.
template <class Record>
void DeleteRecord(Record*& record) {
    delete record;
    record = nullptr;
}

}  // namespace

TDrawingResources::TDrawingResources(const char* spotColorPath, SpotColorFileAccess open)
    : spotColorPath_(spotColorPath ? spotColorPath : ""), open_(open) {
    // 1. Whether the screen has a palette; the platform layer's palette then.
    if (HDC screen = GetDC(nullptr)) {
        paletteDisplay_ = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
        ReleaseDC(nullptr, screen);
    }
    // Stays false when GetDC gave nothing, and the palette fields then keep their empty defaults.
    if (paletteDisplay_) {
        const seam::PlatformPaletteInfo info = seam::PlatformPalette();
        // This already publishes, but before InitPortLayer and before the scratch bitmap exists,
        // so the call after InitPortLayer is still needed.
        SetApplicationPalette(info.handle, info.entries, info.entryCount);
    }
    // 2. The dither brushes' scratch bitmap.
    scratchBitmap = CreatePackedDib(8, 8, 24);
    // 3. The port layer, which then sees the palette and the scratch bitmap.
    InitPortLayer();
    // The null pen and hollow brush are still nil in this first round; the second call below hands
    // them over.
    PublishToPortLayer();
    // 4. The named colours and the colour model.
    StartNamedColors(spotColorPath_.c_str(), open_);
    // 5. Pens and brushes, in this order.
    blackPen = StockPenRecord(BLACK_PEN, 0x000000);
    whitePen = StockPenRecord(WHITE_PEN, 0xFFFFFF);
    nullPen = StockPenRecord(NULL_PEN, 0x000000);
    lightGreyPen = NewPen(0xC0C0C0);
    greyPen = NewPen(0x808080);
    greyDottedPen = NewPen(0x808080, PS_DOT);
    // A COLORREF holds blue in the high byte and red in the low one (0x00BBGGRR), so 0xFFFF00 is
    // cyan and 0x0000FF is red.
    cyanDottedPen = NewPen(0xFFFF00, PS_DOT);
    redDottedPen = NewPen(0x0000FF, PS_DOT);
    cyanPen = NewPen(0xFFFF00);
    redPen = NewPen(0x0000FF);
    bluePen = NewPen(0xFF0000);
    selectionPen = NewPen(kSelectionColor);
    controlPen = NewPen(kSelectionColor, PS_DOT);
    handlePen = NewPen(0xFFFFFF);
    handleLinePen = NewPen(0xC0C0C0);
    outlinePen = NewPen(0xFFFFFF);
    marqueePen = NewPen(0x808080, PS_DOT);
    markerPen = NewPen(0x0000FF);
    definitionBoxPen = NewPen(0xFFFF00, PS_DOT);
    definitionArrowPen = NewPen(0xFFFF00);
    blackBrush = StockBrushRecord(BLACK_BRUSH, 0x000000);
    whiteBrush = StockBrushRecord(WHITE_BRUSH, 0xFFFFFF);
    lightGreyBrush = StockBrushRecord(LTGRAY_BRUSH, 0xC0C0C0);
    darkGreyBrush = StockBrushRecord(DKGRAY_BRUSH, 0x404040);
    hollowBrush = StockBrushRecord(NULL_BRUSH, 0x000000);
    redBrush = NewBrush(0x0000FF);
    blueBrush = NewBrush(0xFF0000);
    selectionBrush = NewBrush(kSelectionColor);
    // Needed again because nullPen and hollowBrush have been made since the last call.
    PublishToPortLayer();
    // 6. The scratch region; the limits and the shared transform are set by
    // their initialisers.
    emptyRegion = CreateRectRgn(0, 0, 0, 0);
}

TDrawingResources::~TDrawingResources() {
    // 1. Records, region, scratch bitmap, palette copy. The port layer stops
    // seeing them first.
    gPortResources = PortResources{};
    FreeStockRecord(blackPen);
    FreeStockRecord(whitePen);
    FreeStockRecord(nullPen);
    // The fields are plain pointers, so a pen added to the constructor with NewPen must be added
    // to this list too, or it leaks.
    for (xPen** pen : {&lightGreyPen, &greyPen, &greyDottedPen, &cyanDottedPen, &redDottedPen, &cyanPen,
                       &redPen, &bluePen, &selectionPen, &controlPen, &handlePen, &handleLinePen, &outlinePen,
                       &marqueePen, &markerPen, &definitionBoxPen, &definitionArrowPen})
        DeleteRecord(*pen);
    FreeStockRecord(whiteBrush);
    FreeStockRecord(blackBrush);
    FreeStockRecord(hollowBrush);
    FreeStockRecord(lightGreyBrush);
    FreeStockRecord(darkGreyBrush);
    for (xBrush** brush : {&redBrush, &blueBrush, &selectionBrush})
        DeleteRecord(*brush);
    if (emptyRegion) DeleteObject(emptyRegion);
    emptyRegion = nullptr;
    // A packed DIB is a block of global memory, not a GDI object, hence GlobalFree and not
    // DeleteObject.
    if (scratchBitmap) GlobalFree(scratchBitmap);
    scratchBitmap = nullptr;
    paletteEntries.reset();
    paletteEntryCount = 0;
    // The handle is only forgotten here, not deleted, because this class never owned it.
    palette = nullptr;
    // 2. The icons.
    DeleteHandleBitmaps();
    // 3. The named colours: saved (never losing the old file), then freed
    // with the colour model.
    FinishNamedColors(spotColorPath_.c_str(), open_);
    // 4. The port layer; the shared transform.
    ShutdownPortLayer();
    sharedTransform.Release();
}

COLORREF TDrawingResources::HandlePixel(int cell, int x, int y) {
    constexpr COLORREF kClear = 0xFFFFFF, kFrame = 0x000000, kCorner = 0xFFFFFF, kSide = 0x000000;
    // A 7 x 7 square with a 1-pixel margin: corner handles hollow (white
    // inside), side handles filled, the centre a cross.
    if (x < 1 || y < 1 || x > kHandleCell - 2 || y > kHandleCell - 2) return kClear;
    // Cell 4 has to be caught before the parity test below, which would treat it as a corner. The
    // margin test above has already cut the arms of the cross to pixels 1 to 7.
    if (cell == 4) return x == kHandleCell / 2 || y == kHandleCell / 2 ? kFrame : kClear;
    const bool edge = x == 1 || y == 1 || x == kHandleCell - 2 || y == kHandleCell - 2;
    if (edge) return kFrame;
    // Counting row by row, the corners are cells 0, 2, 6 and 8 and the sides 1, 3, 5 and 7, so
    // parity tells them apart.
    return cell % 2 == 0 ? kCorner : kSide;
}

void TDrawingResources::LoadHandleBitmaps() {
    for (int i = 0; i < kIconCount; ++i) {
        // Icons already loaded are kept, so a repeated call leaks nothing and only retries those
        // that are nil.
        if (icons[i] == nullptr) icons[i] = MakeIconBitmap(kIconResourceIds[i]);
    }
    if (handleBitmap == nullptr) {
        // Rows of 32-bit pixels (blue, green, red, unused), the top row first.
        std::uint8_t bits[kHandleBitmapSize * kHandleBitmapSize * 4] = {};
        for (int y = 0; y < kHandleBitmapSize; ++y)
            for (int x = 0; x < kHandleBitmapSize; ++x) {
                // For x = 20, y = 10 the cell is 1 * 3 + 2 = 5, with x = 2 and y = 1 inside it:
                // the top edge of a side handle, so black.
                const COLORREF c = HandlePixel((y / kHandleCell) * 3 + x / kHandleCell, x % kHandleCell,
                                               y % kHandleCell);
                std::uint8_t* p = bits + (y * kHandleBitmapSize + x) * 4;
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        // CreateBitmap copies the pixels, so the local array may go away on return. It expects
        // rows aligned to 16 bits, which 27 * 4 = 108 bytes satisfies without padding.
        handleBitmap = CreateBitmap(kHandleBitmapSize, kHandleBitmapSize, 1, 32, bits);
    }
}

void TDrawingResources::DeleteHandleBitmaps() {
    for (HBITMAP& icon : icons) {
        if (icon) DeleteObject(icon);
        // Resetting to nil makes a second call harmless and lets LoadHandleBitmaps build the
        // bitmaps again.
        icon = nullptr;
    }
    if (handleBitmap) DeleteObject(handleBitmap);
    handleBitmap = nullptr;
}

void TDrawingResources::SetApplicationPalette(HPALETTE handle, const PALETTEENTRY* entries,
                                              std::uint32_t count) {
    // The old copy is freed before the new one is made, so entries must not point into
    // paletteEntries.
    paletteEntries.reset();
    paletteEntryCount = 0;
    palette = handle;
    if (handle && entries && count > 0) {
        const std::uint32_t n = std::min(count, kMaxPaletteEntries);
        paletteEntries.reset(new (std::nothrow) PALETTEENTRY[n]);
        // When the allocation fails the handle is kept with a count of 0, so the count never
        // promises entries that are not there.
        if (paletteEntries) {
            std::copy(entries, entries + n, paletteEntries.get());
            paletteEntryCount = n;
        }
    }
    // Runs on every path, since gPortResources still holds the address of the array freed above.
    PublishToPortLayer();
}

// Replaces the records themselves, so callers must read the three fields again afterwards and not
// keep old pointers. None of the three is in gPortResources, so nothing needs publishing.
void TDrawingResources::UseHighlightColor(COLORREF color) {
    for (xPen** pen : {&selectionPen, &controlPen})
        DeleteRecord(*pen);
    DeleteRecord(selectionBrush);
    selectionPen = NewPen(color);
    controlPen = NewPen(color, PS_DOT);
    selectionBrush = NewBrush(color);
}

void TDrawingResources::RestoreSelectionColors() {
    UseHighlightColor(kSelectionColor);
}

// Lends pointers without passing ownership: what they point to must outlive its stay in
// gPortResources.
void TDrawingResources::PublishToPortLayer() {
    gPortResources.palette = palette;
    gPortResources.paletteEntries = paletteEntries.get();
    gPortResources.paletteEntryCount = paletteEntryCount;
    gPortResources.nullPen = nullPen;
    gPortResources.hollowBrush = hollowBrush;
    gPortResources.ditherScratch = scratchBitmap;
}
