/*
 * Keeps the current pen and brush on two fixed-size stacks and builds the platform object and the
 * palette tile that every coloured pen or brush record carries. A push, set or pop changes the
 * stack, then calls a MakeCurrent function, which stores the record in gCurrentPort and, on a
 * device port with a context, selects its GDI object. Entries pushed by PushNewPen and
 * PushNewBrush are owned and deleted when popped; the others stay with the caller and must outlive
 * their time on the stack. Tiles and pattern brushes share one dither scheme, so both take the
 * same phase arguments.
 */
#include "render/pen_brush.h"

#include <algorithm>
#include <new>

#include "core/failure_frames.h"
#include "drawing/seams.h"
#include "render/color_cube.h"
#include "render/packed_dib.h"
#include "render/port.h"

namespace {

// The C++ remainder takes the sign of the dividend, so a negative phase needs correcting before it
// can index a table: -3 with modulus 8 gives -3, then 5.
int Mod(int value, int modulus) {
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// Components below 25 become 0, the others lose 25.
int DitherBase(int c) { return c < 25 ? 0 : c - 25; }

// Cube colours have components 0, 51, 102, 153, 204 or 255; dividing by 51 gives their level from
// 0 to 5 with no remainder.
bool IsCubeColor(int r, int g, int b) { return r % 51 == 0 && g % 51 == 0 && b % 51 == 0; }

template <class Record>
struct RecordStack {
    // The owned flag decides whether Pop deletes the record; it is kept per entry, so borrowed and
    // owned records can be mixed on one stack.
    struct Entry {
        Record* record = nullptr;
        bool owned = false;
    };
    Entry entries[kPenStackSize] = {};
    // Index of the top entry, so -1 means empty and kPenStackSize - 1 means full.
    int depth = -1;
};

RecordStack<xPen> gPens;
RecordStack<xBrush> gBrushes;

// A record without a platform object (the mask records) selects the stock
// null pen or hollow brush: on a device port it must paint nothing, not go on
// with whatever the context held before.
void MakePenCurrent(xPen* pen) {
    gCurrentPort.pen = pen;
    if (gCurrentPort.IsDevicePort() && gCurrentPort.deviceContext != nullptr) {
        HGDIOBJ object = nullptr;
        if (pen) object = pen->handle ? static_cast<HGDIOBJ>(pen->handle) : GetStockObject(NULL_PEN);
        SelectObject(gCurrentPort.deviceContext, object);
    }
}

void MakeBrushCurrent(xBrush* brush) {
    gCurrentPort.brush = brush;
    if (gCurrentPort.IsDevicePort() && gCurrentPort.deviceContext != nullptr) {
        HGDIOBJ object = nullptr;
        if (brush) object = brush->handle ? static_cast<HGDIOBJ>(brush->handle) : GetStockObject(NULL_BRUSH);
        SelectObject(gCurrentPort.deviceContext, object);
    }
}

template <class Record>
void Push(RecordStack<Record>& stack, Record* record, bool owned, void (*makeCurrent)(Record*)) {
    // With a size of 10 the last usable depth is 9. An owned record is deleted before the failure
    // is reported, because no entry would ever hold it. The code below relies on FailureOccurred
    // not returning.
    if (stack.depth >= kPenStackSize - 1) {
        if (owned) delete record;
        FailureOccurred();
    }
    ++stack.depth;
    stack.entries[stack.depth] = {record, owned};
    makeCurrent(record);
}

template <class Record>
void Set(RecordStack<Record>& stack, Record* record, void (*makeCurrent)(Record*)) {
    // Overwriting an owned entry would lose the pointer through which Pop deletes the record, so
    // replacement is limited to borrowed ones.
    if (stack.depth < 0 || stack.entries[stack.depth].owned) FailureOccurred();
    stack.entries[stack.depth].record = record;
    makeCurrent(record);
}

template <class Record>
void Pop(RecordStack<Record>& stack, Record* atBottom, void (*makeCurrent)(Record*)) {
    if (stack.depth < 0) FailureOccurred();
    // The record below, or atBottom when the last entry goes, becomes current before the top one
    // is deleted: GDI objects must not be deleted while they are selected into a context.
    makeCurrent(stack.depth > 0 ? stack.entries[stack.depth - 1].record : atBottom);
    typename RecordStack<Record>::Entry top = stack.entries[stack.depth];
    stack.entries[stack.depth] = {};
    --stack.depth;
    if (top.owned) delete top.record;
}

}  // namespace

// Fills the tile with cube palette indices, choosing between neighbouring levels per pixel by
// adding a position-dependent offset to each component. The phases shift the pattern and may be
// negative.
void MakeDitherPattern(DitherTile tile, COLORREF color, int phaseX, int phaseY, bool exact) {
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    if (exact && IsCubeColor(r, g, b)) {
        std::fill(tile, tile + 32, CubePaletteIndex(r / 51, g / 51, b / 51));
        return;
    }
    const int br = DitherBase(r), bg = DitherBase(g), bb = DitherBase(b);
    for (int row = 0; row < 8; ++row) {
        // Tile rows run against the rows of the offset table: with phase 0, tile row 0 uses table
        // row 7 and tile row 7 uses table row 0.
        const int ditherRow = Mod(phaseY + 7 - row, 8);
        for (int k = 0; k < 4; ++k) {
            const int d = kDitherOffsets[ditherRow][Mod(phaseX + k, 4)];
            // Component 128 has base 103, which gives level 2 until the offset reaches 26, where
            // 129 / 43 is 3. The cap at 255 keeps the level at 5, the highest in the cube; a sum
            // of 258 would give 6.
            tile[row * 4 + k] = CubePaletteIndex(std::min(255, br + d) / 43, std::min(255, bg + d) / 43,
                                                 std::min(255, bb + d) / 43);
        }
    }
}

HBRUSH NewDitherBrush(COLORREF color, int phaseX, int phaseY) {
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    void* scratch = gPortResources.ditherScratch ? GlobalLock(gPortResources.ditherScratch) : nullptr;
    if (gPortResources.palette == nullptr || scratch == nullptr || IsCubeColor(r, g, b)) {
        // The lock may have succeeded even though a solid brush is chosen, for instance for a cube
        // colour, so it is balanced here.
        if (scratch) GlobalUnlock(gPortResources.ditherScratch);
        return CreateSolidBrush(PALETTERGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
    }
    const int br = DitherBase(r), bg = DitherBase(g), bb = DitherBase(b);
    std::uint8_t* bits = PackedDibBits(scratch);
    const std::uint32_t rowSize = PackedDibRowSize(8, 24);
    for (int row = 0; row < 8; ++row) {
        const int ditherRow = Mod(phaseY + 7 - row, 8);
        std::uint8_t* p = bits + row * rowSize;
        // The brush is 8 pixels wide but the offsets repeat after 4, so each row holds the same
        // four pixels twice.
        for (int k = 0; k < 8; ++k) {
            const int d = kDitherOffsets[ditherRow][Mod(phaseX + k, 4)];
            // Pixels of a 24-bit DIB are stored blue, green, red. Multiplying the level by 51
            // turns it back into a component, so level 3 becomes 153.
            p[3 * k + 0] = static_cast<std::uint8_t>(std::min(255, bb + d) / 43 * 51);
            p[3 * k + 1] = static_cast<std::uint8_t>(std::min(255, bg + d) / 43 * 51);
            p[3 * k + 2] = static_cast<std::uint8_t>(std::min(255, br + d) / 43 * 51);
        }
    }
    // CreateDIBPatternBrush takes the global memory handle rather than a pointer, so the lock is
    // released first.
    GlobalUnlock(gPortResources.ditherScratch);
    return CreateDIBPatternBrush(gPortResources.ditherScratch, DIB_RGB_COLORS);
}

xPen::xPen(int style_, int width_, COLORREF color_, int phaseX, int phaseY)
    : color(color_), style(style_), width(width_) {
    // The mask drops whatever the high byte of the colour held, and 2 in its place makes the
    // palette-relative form that PALETTERGB produces.
    handle = CreatePen(style, width, 0x02000000u | (color & 0xFFFFFF));
    MakeDitherPattern(tile, color, phaseX, phaseY, true);
}

xPen::~xPen() { ReleaseHandle(); }

// Clearing the handle makes a second call harmless, including the one from the destructor after an
// explicit release.
void xPen::ReleaseHandle() {
    if (handle) DeleteObject(handle);
    handle = nullptr;
}

xBrush::xBrush(COLORREF color_, int phaseX, int phaseY) : color(color_) {
    handle = NewDitherBrush(color, phaseX, phaseY);
    // With exact false even a cube colour is dithered in the tile, though its GDI brush is solid:
    // component 51 has base 26 and stays at level 0 until the offset reaches 17.
    MakeDitherPattern(tile, color, phaseX, phaseY, false);
}

xBrush::~xBrush() { ReleaseHandle(); }

void xBrush::ReleaseHandle() {
    if (handle) DeleteObject(handle);
    handle = nullptr;
}

namespace {

// A record of colour 0 and its dither pattern, without a platform object.
template <class Record>
Record* MaskRecord() {
    // The static belongs to the template instance, so there is one record for pens and another for
    // brushes.
    static Record record;
    MakeDitherPattern(record.tile, 0, 0, 0, true);
    return &record;
}

}  // namespace

xPen* MaskPen() {
    static xPen* const pen = MaskRecord<xPen>();
    return pen;
}

xBrush* MaskBrush() {
    static xBrush* const brush = MaskRecord<xBrush>();
    return brush;
}

void PushPen(xPen* pen) { Push(gPens, pen, false, MakePenCurrent); }
void SetPen(xPen* pen) { Set(gPens, pen, MakePenCurrent); }
void PushNewPen(int style, int width, COLORREF color, int phase) {
    // Checked before the allocation, so a full stack creates no record and no GDI pen.
    if (gPens.depth >= kPenStackSize - 1) FailureOccurred();
    Push(gPens, new (std::nothrow) xPen(style, width, color, phase, phase), true, MakePenCurrent);
}
void PopPen() { Pop(gPens, gPortResources.nullPen, MakePenCurrent); }
// The argument is a value saved from PenStackDepth: -1 empties the stack, and a depth at or above
// the present one pops nothing.
void PopPensTo(int depth) {
    while (gPens.depth > depth) PopPen();
}
int PenStackDepth() { return gPens.depth; }
// Null on an empty stack, although the port's own pen is then gPortResources.nullPen once a pen
// has been popped.
xPen* CurrentPen() { return gPens.depth >= 0 ? gPens.entries[gPens.depth].record : nullptr; }

void PushBrush(xBrush* brush) { Push(gBrushes, brush, false, MakeBrushCurrent); }
void SetBrush(xBrush* brush) { Set(gBrushes, brush, MakeBrushCurrent); }
void PushNewBrush(COLORREF color, int phaseX, int phaseY) {
    if (gBrushes.depth >= kPenStackSize - 1) FailureOccurred();
    Push(gBrushes, new (std::nothrow) xBrush(color, phaseX, phaseY), true, MakeBrushCurrent);
}
void PopBrush() { Pop(gBrushes, gPortResources.hollowBrush, MakeBrushCurrent); }
void PopBrushesTo(int depth) {
    while (gBrushes.depth > depth) PopBrush();
}
int BrushStackDepth() { return gBrushes.depth; }
xBrush* CurrentBrush() { return gBrushes.depth >= 0 ? gBrushes.entries[gBrushes.depth].record : nullptr; }

// The record takes ownership of the brush, which is deleted with it by FreeBrushRecord. A record
// made here keeps its default colour and tile; only the handle is set.
void SetBrushRecordHandle(xBrush** slot, HBRUSH brush) {
    if (brush == nullptr) {
        FreeBrushRecord(slot);
        return;
    }
    if (*slot == nullptr) *slot = new xBrush();
    (*slot)->handle = brush;
}

void FreeBrushRecord(xBrush** slot) {
    delete *slot;
    *slot = nullptr;
}
